/*
 * Finds the running executable's directory once, from /proc/self/exe, and builds file names beside
 * it. paths_init fills g_exe_dir and caches its result; exe_dir and path_beside_exe call it on
 * first use. path_beside_exe writes into one shared buffer that each call overwrites. Every
 * failure leaves the directory as "./". The test hook either sets the directory directly or resets
 * the cache and runs paths_init again.
 */
#include "runtime/common/paths.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/common/text_escape.h"

namespace {
// Directory with its final separator: "./" until paths_init succeeds, and after any failure.
char g_exe_dir[kPathBufferSize] = "./";
char g_path_buf[kPathBufferSize];
bool g_filled = false;
// What the first paths_init returned (1, 0 or -1), given back to every later call.
int g_status = 0;
}  // namespace

const char* path_last_separator(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  // Whichever separator comes later wins: for "a/b\c" it is the backslash, so the name is "c".
  return back && (!slash || back > slash) ? back : slash;
}

int paths_dir_of(const char* module_path, char* out, std::size_t cap) {
  if (cap < 3) return 0;
  const char* cut = path_last_separator(module_path);
  if (!cut) {
    std::memcpy(out, "./", 3);
    return 1;
  }
  // n counts the directory through its separator: "/opt/q/run" has its cut at index 6, so n = 7
  // and out is "/opt/q/".
  std::size_t n = static_cast<std::size_t>(cut - module_path) + 1;
  if (n + 1 > cap) {
    std::memcpy(out, "./", 3);
    return 0;
  }
  std::memcpy(out, module_path, n);
  out[n] = '\0';
  return 1;
}

int paths_init() {
  if (g_filled) return g_status;
  g_filled = true;
  // readlink neither terminates its result nor says it was cut short except
  // by filling the whole buffer, so read into one byte more than we allow.
  char module[kPathBufferSize + 1];
  ssize_t n = readlink("/proc/self/exe", module, sizeof(module));
  if (n <= 0) {
    std::fprintf(stderr, "[paths] cannot read the executable's path; using ./\n");
    std::memcpy(g_exe_dir, "./", 3);
    g_status = 0;
    return 0;
  }
  // A path of 512 bytes or more cannot fit a 512-byte buffer with its terminator; 513 also means
  // readlink may have cut it short.
  if (static_cast<std::size_t>(n) > kPathBufferSize - 1) {
    std::fprintf(stderr,
                 "[paths] executable path is longer than %zu characters; "
                 "move the program to a shorter directory\n",
                 kPathBufferSize - 1);
    std::memcpy(g_exe_dir, "./", 3);
    g_status = -1;
    return -1;
  }
  module[n] = '\0';
  char dir[kPathBufferSize];
  // The directory must leave kPathNameRoom bytes free: with 512 and 96, directories of up to 415
  // bytes pass.
  if (!paths_dir_of(module, dir, sizeof(dir)) ||
      std::strlen(dir) + kPathNameRoom >= kPathBufferSize) {
    // Report the directory's own length (through its final '/'), which is
    // what the user has to shorten, not that of the whole program path.
    const char* last = std::strrchr(module, '/');
    const std::size_t dir_len = last ? std::size_t(last - module) + 1 : std::strlen(module);
    std::fprintf(stderr,
                 "[paths] executable directory is too long (%zu characters, at most %zu); "
                 "move the program to a shorter directory\n",
                 dir_len, kPathBufferSize - 1 - kPathNameRoom);
    std::memcpy(g_exe_dir, "./", 3);
    g_status = -1;
    return -1;
  }
  std::memcpy(g_exe_dir, dir, std::strlen(dir) + 1);
  g_status = 1;
  return 1;
}

const char* exe_dir() {
  if (!g_filled) paths_init();
  return g_exe_dir;
}

const char* path_beside_exe(const char* name) {
  const char* dir = exe_dir();
  int n = std::snprintf(g_path_buf, sizeof(g_path_buf), "%s%s", dir, name ? name : "");
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof(g_path_buf)) {
    std::fprintf(stderr, "[paths] file name too long beside the executable: %s\n",
                 EscapedText<>(name ? name : "").c_str());
    g_path_buf[0] = '\0';
  }
  return g_path_buf;
}

int paths_set_exe_dir_for_test(const char* dir) {
  if (!dir) {
    // Clearing g_filled makes paths_init read /proc/self/exe again instead of returning the cached
    // status.
    g_filled = false;
    return paths_init();
  }
  std::size_t n = std::strlen(dir);
  if (n + 1 > sizeof(g_exe_dir)) return 0;
  std::memcpy(g_exe_dir, dir, n + 1);
  g_filled = true;
  g_status = 1;
  return 1;
}
