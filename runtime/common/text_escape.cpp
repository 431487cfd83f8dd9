#include "runtime/common/text_escape.h"

#include <algorithm>

namespace {

// utf8_char_bytes for a text of which avail bytes may be looked at: a
// sequence that runs past them is no character here.
std::size_t char_bytes_in(const unsigned char* p, std::size_t avail) {
  if (avail == 0) return 1;
  const std::size_t n = std::size_t(utf8_sequence_bytes(p[0]));
  if (n == 1 || n > avail) return 1;
  const unsigned lo = p[0] == 0xE0 ? 0xA0 : (p[0] == 0xF0 ? 0x90 : 0x80);
  const unsigned hi = p[0] == 0xED ? 0x9F : (p[0] == 0xF4 ? 0x8F : 0xBF);
  if (p[1] < lo || p[1] > hi) return 1;
  for (std::size_t i = 2; i < n; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 1;
  }
  return n;
}

// The next piece of text as messages show it: a whole character copied, or
// one byte escaped. A C1 control is two bytes of valid UTF-8 that some
// terminals obey, so each of its bytes is escaped; a byte that starts no
// character is escaped alone, and what follows it is looked at afresh.
// Returns the bytes written to out (at most 4); *used the bytes of text.
std::size_t next_piece(const unsigned char* p, std::size_t avail, char* out, std::size_t* used) {
  const std::size_t n = char_bytes_in(p, avail);
  const bool c1 = n == 2 && p[0] == 0xC2 && p[1] < 0xA0;
  if (n > 1 && !c1) {
    std::memcpy(out, p, n);
    *used = n;
    return n;
  }
  *used = 1;
  const unsigned char b = p[0];
  const char* named = b == '\\'   ? "\\\\"
                      : b == '\t' ? "\\t"
                      : b == '\r' ? "\\r"
                      : b == '\n' ? "\\n"
                                  : nullptr;
  if (named) {
    std::memcpy(out, named, 2);
    return 2;
  }
  if (b >= 0x20 && b < 0x7F) {
    out[0] = char(b);
    return 1;
  }
  static const char kHex[] = "0123456789abcdef";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHex[b >> 4];
  out[3] = kHex[b & 15];
  return 4;
}

}  // namespace

int utf8_sequence_bytes(unsigned char lead) {
  if (lead < 0xC2 || lead > 0xF4) return 1;
  return lead < 0xE0 ? 2 : (lead < 0xF0 ? 3 : 4);
}

int utf8_char_bytes(const char* text) {
  // A NUL is never a continuation byte, so no more than the text is looked at.
  return int(char_bytes_in(reinterpret_cast<const unsigned char*>(text), strnlen(text, 4)));
}

int text_has_control(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const std::size_t bytes = std::strlen(text);
  char piece[4];
  for (std::size_t i = 0; i < bytes;) {
    std::size_t used = 0;
    const std::size_t shown = next_piece(p + i, bytes - i, piece, &used);
    // A piece longer than its bytes is an escape; a backslash's is the one
    // escape that stands for a printable byte.
    if (shown > used && p[i] != '\\') return 1;
    i += used;
  }
  return 0;
}

int text_escape(char* out, std::size_t cap, const char* text, std::size_t bytes) {
  if (cap == 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  char piece[4];
  // Whether the whole text fits decides how much room a cut leaves.
  std::size_t total = 0;
  for (std::size_t i = 0; i < bytes;) {
    std::size_t used = 0;
    total += next_piece(p + i, bytes - i, piece, &used);
    i += used;
  }
  const bool whole = total < cap;
  // A cut shows its mark even where no character fits before it: as many
  // of its dots as the buffer holds.
  static const char kCut[] = "...";
  const std::size_t dots = whole ? 0 : std::min(cap - 1, sizeof kCut - 1);
  const std::size_t room = cap - 1 - dots;
  std::size_t len = 0;
  for (std::size_t i = 0; i < bytes;) {
    std::size_t used = 0;
    const std::size_t n = next_piece(p + i, bytes - i, piece, &used);
    if (len + n > room) break;
    std::memcpy(out + len, piece, n);
    len += n;
    i += used;
  }
  std::memcpy(out + len, kCut, dots);
  len += dots;
  out[len] = 0;
  return whole ? 1 : 0;
}
