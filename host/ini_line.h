// Line reading shared by settings.ini and debug.ini.
#pragma once
#include <cstddef>
#include <cstdio>

// Reads the next line into buf (cap bytes, cap >= 2) without its line end:
// a line feed and the carriage return right before it, if any, or the end
// of the file ("ab\r\n" and "ab\n" give "ab"; a carriage return elsewhere,
// even last in the file, stays in the line and counts in its length:
// "ab\r\r\n" gives "ab\r").
// *at_start is true before the first call; a UTF-8 byte-order mark at the
// start of the file is skipped. A line of more than cap - 1 characters is
// read to its end and handed back empty with *too_long set: cut, its value
// would be one the file does not hold, and its tail is never read as a line
// of its own. A line comes back the same, or marked too long, whatever the
// cap: only its length decides which. Returns false at the end of the file.
bool ini_line_read(FILE* f, char* buf, std::size_t cap, bool* at_start, bool* too_long);
