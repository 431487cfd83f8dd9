#include "runtime/common/whole_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/common/text_escape.h"

bool copy_whole(char* out, std::size_t cap, const char* text) {
  const char* t = text ? text : "";
  const std::size_t n = std::strlen(t);
  if (n >= cap) {
    if (cap) out[0] = '\0';
    return false;
  }
  std::memcpy(out, t, n + 1);
  return true;
}

bool format_whole(char* out, std::size_t cap, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(out, cap, format, ap);
  va_end(ap);
  if (n >= 0 && std::size_t(n) < cap) return true;
  if (cap) out[0] = '\0';
  return false;
}

void say_too_long(const char* tag, const char* setting, const char* value, std::size_t limit,
                  const char* outcome) {
  const char* v = value ? value : "";
  const std::size_t n = std::strlen(v);
  if (n > kShownPathBytes)
    std::fprintf(stderr, "[%s] %s is too long (%zu bytes, at most %zu); %s\n", tag, setting, n,
                 limit, outcome);
  else
    std::fprintf(stderr, "[%s] %s is too long (%zu bytes, at most %zu): %s; %s\n", tag, setting, n,
                 limit, EscapedText<>(v).c_str(), outcome);
}
