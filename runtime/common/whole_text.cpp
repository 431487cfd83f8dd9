/*
 * Keeps outside text either whole in its buffer or out of it: copy_whole and format_whole leave an
 * empty string and return false rather than a cut result. The say_ functions print the one stderr
 * line for a refused value, escaped through EscapedText unless it is longer than kShownPathBytes.
 * system_path_fits checks a path for the system by its whole length first, then by each name
 * between slashes.
 */
#include "runtime/common/whole_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/common/text_escape.h"

bool copy_whole(char* out, std::size_t cap, const char* text) {
  const char* t = text ? text : "";
  const std::size_t n = std::strlen(t);
  // The NUL needs its own byte: text of 7 bytes fits only a cap of 8 or more.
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
  // vsnprintf returns the length the whole text needed, or a negative value on an error, so only n
  // below cap means nothing was cut.
  if (n >= 0 && std::size_t(n) < cap) return true;
  if (cap) out[0] = '\0';
  return false;
}

namespace {

// "[tag] <setting> <what>: <value>; <outcome>", the value escaped, or left
// out when it is longer than a message shows whole.
void say_value(const char* tag, const char* setting, const char* what, const char* value,
               const char* outcome) {
  const char* v = value ? value : "";
  // A longer value is left out, since EscapedText<> would cut it.
  if (std::strlen(v) > kShownPathBytes)
    std::fprintf(stderr, "[%s] %s %s; %s\n", tag, setting, what, outcome);
  else
    std::fprintf(stderr, "[%s] %s %s: %s; %s\n", tag, setting, what, EscapedText<>(v).c_str(),
                 outcome);
}

}  // namespace

void say_too_long(const char* tag, const char* setting, const char* value, std::size_t limit,
                  const char* outcome) {
  char what[96];
  std::snprintf(what, sizeof what, "is too long (%zu bytes, at most %zu)",
                std::strlen(value ? value : ""), limit);
  say_value(tag, setting, what, value, outcome);
}

void say_length_too_long(const char* tag, const char* setting, std::size_t n, std::size_t limit,
                         const char* outcome) {
  std::fprintf(stderr, "[%s] %s is too long (%zu bytes, at most %zu); %s\n", tag, setting, n,
               limit, outcome);
}

bool system_path_fits(const char* tag, const char* setting, const char* path,
                      const char* outcome) {
  const char* p = path ? path : "";
  if (std::strlen(p) > kSystemPathBytes) {
    say_too_long(tag, setting, p, kSystemPathBytes, outcome);
    return false;
  }
  // strcspn gives each name's length up to the next slash, and runs of slashes are skipped:
  // "a//bc/" yields names of 1 and 2 bytes.
  for (const char* name = p; *name;) {
    const std::size_t n = std::strcspn(name, "/");
    if (n > kSystemNameBytes) {
      char what[96];
      std::snprintf(what, sizeof what, "names a file or directory of %zu bytes (at most %zu)", n,
                    kSystemNameBytes);
      say_value(tag, setting, what, p, outcome);
      return false;
    }
    name += n;
    while (*name == '/') ++name;
  }
  return true;
}
