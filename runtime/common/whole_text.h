// Text from outside (requests, options, the environment, files, names made
// from them) that goes into a buffer of fixed size is held whole or not at
// all: a name cut to fit names another file, and a cut value can match
// something that was never asked for.
#pragma once
#include <cstddef>

// Copies text (null reads as "") into out, cap bytes with its NUL, and
// returns true. When the whole of it does not fit, out becomes "" (when cap
// is not 0) and false comes back.
bool copy_whole(char* out, std::size_t cap, const char* text);

// snprintf that never leaves a cut result: true when the whole formatted
// text fitted; otherwise out becomes "" (when cap is not 0) and false.
bool format_whole(char* out, std::size_t cap, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The one line, on stderr, for a value that is too long for its place:
//   [tag] <setting> is too long (<n> bytes, at most <limit>): <value>; <outcome>
// with the value escaped (text_escape.h). A value longer than a message
// shows whole (kShownPathBytes) is named by its length alone:
//   [tag] <setting> is too long (<n> bytes, at most <limit>); <outcome>
void say_too_long(const char* tag, const char* setting, const char* value, std::size_t limit,
                  const char* outcome);
// The length-only form, for a value of n bytes that was not kept.
void say_length_too_long(const char* tag, const char* setting, std::size_t n, std::size_t limit,
                         const char* outcome);

// The longest path the system opens (PATH_MAX less its NUL) and the longest
// name of one file or directory in it (NAME_MAX).
constexpr std::size_t kSystemPathBytes = 4095;
constexpr std::size_t kSystemNameBytes = 255;

// For a path handed to the system as it is, with no buffer of ours between:
// true when the system can take it. Otherwise one line on stderr, with the
// value shown as say_too_long shows it, and false:
//   [tag] <setting> is too long (<n> bytes, at most 4095): <value>; <outcome>
//   [tag] <setting> names a file or directory of <n> bytes (at most 255): <value>; <outcome>
bool system_path_fits(const char* tag, const char* setting, const char* path,
                      const char* outcome);
