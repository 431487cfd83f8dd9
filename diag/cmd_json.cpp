#include "diag/cmd_json.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int json_buffer_init(JsonBuffer* b) {
  b->data = static_cast<char*>(std::malloc(kJsonBufferInitial));
  b->length = 0;
  b->failed = b->data == nullptr;
  b->capacity = b->data ? kJsonBufferInitial : 0;
  if (b->data) b->data[0] = '\0';
  return b->data ? 1 : 0;
}

void json_buffer_free(JsonBuffer* b) {
  std::free(b->data);
  b->data = nullptr;
  b->length = b->capacity = 0;
}

int json_buffer_reserve(JsonBuffer* b, size_t extra) {
  if (b->failed) return 0;
  // The +1 keeps room for the NUL terminator. For example, length 4000 plus extra 200 needs 4201
  // bytes, so a 4096-byte block doubles once to 8192.
  const size_t need = b->length + extra + 1;
  if (need <= b->capacity) return 1;
  size_t cap = b->capacity ? b->capacity : kJsonBufferInitial;
  while (cap < need) {
    // Doubling past SIZE_MAX / 2 would wrap, so the buffer is marked failed instead of getting a
    // smaller block.
    if (cap > SIZE_MAX / 2) {
      b->failed = true;
      return 0;
    }
    cap *= 2;
  }
  char* grown = static_cast<char*>(std::realloc(b->data, cap));
  if (!grown) {
    b->failed = true;
    return 0;
  }
  b->data = grown;
  b->capacity = cap;
  return 1;
}

int json_printf(JsonBuffer* b, const char* format, ...) {
  if (b->failed) return -1;
  va_list ap;
  va_start(ap, format);
  va_list measure;
  // The first vsnprintf consumes its va_list, so measuring uses a copy and ap stays usable for the
  // real write.
  va_copy(measure, ap);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0 || !json_buffer_reserve(b, size_t(n))) {
    va_end(ap);
    return n < 0 ? n : -1;
  }
  // The size n + 1 lets vsnprintf write the terminating NUL into the byte that json_buffer_reserve
  // set aside.
  std::vsnprintf(b->data + b->length, size_t(n) + 1, format, ap);
  va_end(ap);
  b->length += size_t(n);
  return n;
}

int json_hex_blob(JsonBuffer* b, const u8* bytes, int n) {
  if (n < 0) n = 0;
  // Two quotes plus two digits per byte need 2n + 2 characters. Reserving 2n + 4 leaves room for
  // the NUL written after the closing quote.
  if (!json_buffer_reserve(b, 2 * size_t(n) + 4)) return -1;
  static const char kDigits[] = "0123456789abcdef";
  char* p = b->data + b->length;
  *p++ = '"';
  for (int i = 0; i < n; ++i) {
    *p++ = kDigits[bytes[i] >> 4];
    *p++ = kDigits[bytes[i] & 15];
  }
  *p++ = '"';
  *p = '\0';
  b->length += 2 * size_t(n) + 2;
  return 2 * n + 2;
}

namespace {
// Escaped length of one byte and its text in out (at least 7 bytes).
int escape_one(unsigned char c, char* out) {
  if (c == '"' || c == '\\') {
    out[0] = '\\';
    out[1] = char(c);
    return 2;
  }
  if (c < 0x20 || c == 0x7F) {
    std::snprintf(out, 7, "\\u%04x", unsigned(c));
    return 6;
  }
  out[0] = char(c);
  return 1;
}
}  // namespace

size_t json_escape(char* out, size_t cap, const char* text) {
  if (cap == 0) return 0;
  size_t len = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    char piece[8];
    const int k = escape_one(*p, piece);
    // An escape that would leave no byte for the NUL stops the copy, so an escape is never split.
    // With cap 4 and the text a", the 'a' and the two-byte \" fit (1 + 2 + 1 = 4), giving length
    // 3.
    if (len + size_t(k) + 1 > cap) break;
    std::memcpy(out + len, piece, size_t(k));
    len += size_t(k);
  }
  out[len] = '\0';
  return len;
}

int json_append_escaped(JsonBuffer* b, const char* text) {
  const size_t n = std::strlen(text ? text : "");
  // Six output characters per input byte is the largest escape, so the reserve and the cap passed
  // to json_escape never cut the text.
  if (!json_buffer_reserve(b, 6 * n)) return -1;
  const size_t k = json_escape(b->data + b->length, 6 * n + 1, text);
  b->length += k;
  return int(k);
}

const char* json_find_value(const char* line, const char* name) {
  if (!line || !name) return nullptr;
  const size_t nl = std::strlen(name);
  for (const char* p = std::strchr(line, '"'); p; p = std::strchr(p + 1, '"')) {
    // The key must be enclosed in quotes on both sides, so a search for "start" does not match
    // "startx". In {"id": 3}, v lands on the 3.
    if (std::strncmp(p + 1, name, nl) == 0 && p[1 + nl] == '"') {
      const char* v = p + nl + 2;
      while (*v == ' ' || *v == ':') ++v;
      return v;
    }
  }
  return nullptr;
}

s32 json_get_int(const char* line, const char* name, s32 fallback) {
  const char* v = json_find_value(line, name);
  if (!v) return fallback;
  const bool negative = *v == '-';
  if (negative) ++v;
  if (*v < '0' || *v > '9') return fallback;
  // Saturate instead of wrapping: a huge size must never turn small.
  long long value = 0;
  for (; *v >= '0' && *v <= '9'; ++v) {
    value = value * 10 + (*v - '0');
    // The value is capped at 2^31 while digits are read. With -2147483649 it stays at 0x80000000
    // and gives INT32_MIN, and 3000000000 gives INT32_MAX.
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  if (negative) return value >= 0x80000000LL ? INT32_MIN : s32(-value);
  return value > INT32_MAX ? INT32_MAX : s32(value);
}

JsonText json_get_string(const char* line, const char* name, char* out, int size) {
  if (size < 1) return JsonText::kAbsent;
  out[0] = '\0';
  const char* v = json_find_value(line, name);
  if (!v || *v != '"') return JsonText::kAbsent;
  ++v;
  size_t n = 0;
  while (v[n] && v[n] != '"') ++n;
  // out was already set to "" above, so a value that is too long never leaves a partial copy.
  if (n > size_t(size) - 1) return JsonText::kTooLong;
  std::memcpy(out, v, n);
  out[n] = '\0';
  return JsonText::kWhole;
}

u32 json_parse_hex_u32(const char* text) {
  if (!text) return 0;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  u64 value = 0;
  for (;; ++text) {
    int d;
    const char c = *text;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    value = value * 16 + u64(d);
    // Clamping after each digit keeps a long run of digits from wrapping. For example, 123456789
    // (nine hex digits) gives 0xFFFFFFFF.
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  return u32(value);
}
