// Line reading shared by settings.ini and debug.ini.
#pragma once
#include <cstddef>
#include <cstdio>

// What a line holds besides its text, seen over the whole line however long:
// a NUL byte, which would end the text short of what the file says, and a
// carriage return followed by more than carriage returns and the line end,
// which is where a file whose lines end in CR alone ends its lines.
struct IniLineMarks {
  bool nul = false;
  bool inner_cr = false;
};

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
// cap: only its length decides which. *marks says what else the line holds.
// Returns false at the end of the file.
bool ini_line_read(FILE* f, char* buf, std::size_t cap, bool* at_start, bool* too_long,
                   IniLineMarks* marks);

enum IniLineUse {
  kIniLineRead,     // the line is read as it stands
  kIniLineIgnored,  // the line does not count; the next one is read
  kIniFileRefused,  // nothing of the file counts
};

// Whether line `number` of `file`, as ini_line_read handed it back from a
// buffer of cap bytes, is read at all; what does not count is named in one
// "[settings] <file> line N: ..." line on report (none when null):
// - a first line with a carriage return inside it is how a file whose lines
//   end in CR alone reads: the whole file as one line, which would be taken
//   as whatever its start is (a comment, a section header) with the rest
//   lost unseen. Such a file is refused whole;
// - a NUL byte: the text would end there and be read as a value the file
//   does not hold;
// - a line too long for the buffer.
// A carriage return inside any later line is the line's own character: the
// reader of its key or value names what it cannot take.
IniLineUse ini_line_check(FILE* report, const char* file, int number, std::size_t cap,
                          bool too_long, const IniLineMarks& marks);
