#include "host/ini_line.h"

bool ini_line_read(FILE* f, char* buf, std::size_t cap, bool* at_start, bool* too_long) {
  *too_long = false;
  if (cap < 2) return false;
  std::size_t n = 0;
  bool any = false;
  bool cr_held = false;  // a CR past the room: the line end if a line feed follows
  auto add = [&](int c) {
    any = true;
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
