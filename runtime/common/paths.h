// Files the program keeps beside its own executable.
#pragma once
#include <cstddef>

constexpr std::size_t kPathBufferSize = 512;
// Room the executable's directory must leave for the longest file name the
// program places beside it (slot files, evidence files, logs).
constexpr std::size_t kPathNameRoom = 96;

// Fills the executable's directory (with its final '/') from /proc/self/exe.
// Returns 1 on success; 0 when the path cannot be read (the directory falls
// back to "./"); -1 when it is too long for the 512-byte buffers, which the
// program must treat as fatal: every file name beside it would be cut short.
// Prints its own failure line. Safe to call more than once.
int paths_init();
// The executable's directory including the final separator, "./" when it is
// unknown. Fills itself on first use.
const char* exe_dir();
// exe_dir() followed by name, in one shared buffer that the next call
// overwrites; callers copy the result. A result that would not fit is never
// cut short (that would name another file): the buffer becomes "" instead,
// which no open call accepts, and one line is printed.
const char* path_beside_exe(const char* name);

// The last directory separator ('/' or '\\') of path, or null when it has
// none: the file name begins after it.
const char* path_last_separator(const char* path);

// Pure helper: the directory part (through the last '/' or '\\') of a module
// path into out (size cap); "./" when there is no separator. Returns 0 when
// the directory does not fit in cap bytes with its terminator.
int paths_dir_of(const char* module_path, char* out, std::size_t cap);
// Test hook: overrides the directory used by path_beside_exe (nullptr goes
// back to the executable's own). Returns 0 when it is too long.
int paths_set_exe_dir_for_test(const char* dir);
