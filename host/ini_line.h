// Line reading shared by settings.ini and debug.ini.
#pragma once
#include <cstddef>
#include <cstdio>

// Reads the next line into buf (cap bytes, cap >= 2). A line longer than the
// buffer keeps its first cap - 1 characters and the rest of it is skipped, so
// its tail is never read as a line of its own. *at_start is true before the
// first call; a UTF-8 byte-order mark at the start of the file is skipped.
// Returns false at the end of the file.
bool ini_line_read(FILE* f, char* buf, std::size_t cap, bool* at_start);
