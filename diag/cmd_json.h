// Text helpers of the command server: field lookup in request lines (by key
// search, never by parsing JSON), the growable reply text, and the one JSON
// string escaper every echoed text goes through.
#pragma once
#include <cstddef>

#include "runtime/common/types.h"

// A reply under construction. Starts with 4,096 bytes, grows by doubling.
// When a growth fails the buffer keeps its text, marks itself failed and
// refuses every later append, so the handler can answer with an error.
struct JsonBuffer {
  char* data;       // always NUL-terminated while non-null
  size_t length;    // characters, without the NUL
  size_t capacity;  // bytes allocated
  bool failed;      // an allocation failed; the text is incomplete
};

constexpr size_t kJsonBufferInitial = 4096;

// 1 when the initial block could be had (else the buffer is failed, empty).
int json_buffer_init(JsonBuffer* b);
void json_buffer_free(JsonBuffer* b);
// Makes room for extra more characters plus the NUL. 1 on success.
int json_buffer_reserve(JsonBuffer* b, size_t extra);
// printf-style append; returns the formatted length, or a negative value
// when formatting or growing failed (nothing is appended then).
int json_printf(JsonBuffer* b, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends n bytes as a quoted string of lower-case hex digit pairs.
int json_hex_blob(JsonBuffer* b, const u8* bytes, int n);
// Appends text as the contents of a JSON string (without the quotes).
int json_append_escaped(JsonBuffer* b, const char* text);

// Escapes text into out (capacity cap, always NUL-terminated) as the inside
// of a JSON string: backslash and quote get a backslash, control bytes become
// \u00XX. Stops before an escape that would not fit. Returns the length.
size_t json_escape(char* out, size_t cap, const char* text);

// Integer field: the first "name" anywhere in the line, then spaces and
// colons, then an optional '-' and digits. A value past the 32-bit range
// saturates. Anything else (absent, quoted, true, ...) gives fallback.
s32 json_get_int(const char* line, const char* name, s32 fallback);
// What json_get_string found.
enum class JsonText {
  kAbsent,   // no such field, or not a string; out is ""
  kWhole,    // out holds the whole value
  kTooLong,  // longer than size - 1 characters; out is "", never a cut value
};
// String field: as above, then a double quote; the value runs up to the next
// quote (no escape processing) or the end of the line. It is copied into out
// (size bytes with its NUL) only when the whole of it fits: a cut name would
// name another file, and a cut word could match one it is not.
JsonText json_get_string(const char* line, const char* name, char* out, int size);
// Position just after the first "name" and its spaces and colons, or null.
const char* json_find_value(const char* line, const char* name);
// The hex-address rule: optional 0x/0X, then hex digits up to the first
// other character, as an unsigned 32-bit value (saturating; 0 without any).
u32 json_parse_hex_u32(const char* text);
