#include "host/ini_line.h"

#include <cstring>

bool ini_line_read(FILE* f, char* buf, std::size_t cap, bool* at_start) {
  if (cap < 2 || !std::fgets(buf, int(cap), f)) return false;
  std::size_t n = std::strlen(buf);
  const bool whole = (n > 0 && buf[n - 1] == '\n');
  if (*at_start) {
    *at_start = false;
    // Editors on some systems put a byte-order mark before the first section.
    if (n >= 3 && std::memcmp(buf, "\xEF\xBB\xBF", 3) == 0) {
      std::memmove(buf, buf + 3, n - 2);
      n -= 3;
    }
  }
  if (!whole) {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  return true;
}
