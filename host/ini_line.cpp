#include "host/ini_line.h"

#include "runtime/common/text_escape.h"

bool ini_line_read(FILE* f, char* buf, std::size_t cap, bool* at_start, bool* too_long,
                   IniLineMarks* marks) {
  *too_long = false;
  *marks = IniLineMarks{};
  if (cap < 2) return false;
  std::size_t n = 0;
  bool any = false;
  bool cr_held = false;  // a CR past the room: the line end if a line feed follows
  bool after_cr = false;  // the last byte of the line was a CR
  auto add = [&](int c) {
    any = true;
    if (c == 0) marks->nul = true;
    if (after_cr && c != '\r') marks->inner_cr = true;
    after_cr = c == '\r';
    if (n < cap - 1 && !cr_held)
      buf[n++] = char(c);
    else if (c == '\r' && !cr_held)
      cr_held = true;
    else
      *too_long = true;
  };
  int c = 0;
  bool ahead = false;  // c holds a byte already read
  if (*at_start) {
    *at_start = false;
    // Editors on some systems put a byte-order mark before the first section.
    static const int kMark[3] = {0xEF, 0xBB, 0xBF};
    int k = 0;
    while (k < 3 && (c = std::fgetc(f)) == kMark[k]) ++k;
    if (k < 3) {
      for (int i = 0; i < k; ++i) add(kMark[i]);
      ahead = true;
    }
  }
  for (;;) {
    if (!ahead) c = std::fgetc(f);
    ahead = false;
    if (c == EOF) {
      // A held CR with no line feed after it is the line's own, and it had
      // no room.
      if (cr_held) *too_long = true;
      break;
    }
    if (c == '\n') {
      any = true;
      // The CR of a CR LF line end is the byte right before the LF: the
      // held one if there is one (then a stored CR is the line's own),
      // else the last one stored.
      if (!cr_held && n > 0 && buf[n - 1] == '\r') --n;
      break;
    }
    add(c);
  }
  if (*too_long) n = 0;
  buf[n] = '\0';
  return any;
}

IniLineUse ini_line_check(FILE* report, const char* file, int number, std::size_t cap,
                          bool too_long, const IniLineMarks& marks) {
  const char* why = nullptr;
  IniLineUse use = kIniLineIgnored;
  char long_why[48];
  if (number == 1 && marks.inner_cr) {
    why =
        "a carriage return inside the line (lines end in LF or CR LF, not CR alone); the file "
        "is not read";
    use = kIniFileRefused;
  } else if (marks.nul) {
    why = "a NUL byte inside the line; ignored";
  } else if (too_long) {
    std::snprintf(long_why, sizeof long_why, "longer than %zu characters; ignored", cap - 1);
    why = long_why;
  } else {
    return kIniLineRead;
  }
  if (report)
    std::fprintf(report, "[settings] %s line %d: %s\n", EscapedText<>(file).c_str(), number, why);
  return use;
}
