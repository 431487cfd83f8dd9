#include "runtime/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "runtime/common/atomic_file.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"

namespace {

struct Protected {
  bool set;
  dev_t dev;
  ino_t ino;
};

Protected g_protected = {false, 0, 0};

const char* g_temp_redirect = nullptr;

bool is_protected(const struct stat& st) {
  return g_protected.set && st.st_dev == g_protected.dev && st.st_ino == g_protected.ino;
}

// Why a file of this type and identity cannot be an output; nullptr when it can.
const char* refusal(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link, not a regular file";
  if (S_ISDIR(st.st_mode)) return "it is a directory, not a regular file";
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(st.st_mode)) return "it is a character device, not a regular file";
  if (S_ISBLK(st.st_mode)) return "it is a block device, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "it is a socket, not a regular file";
  if (!S_ISREG(st.st_mode)) return "it is a special file, not a regular file";
  if (is_protected(st)) return "it is the ROM image";
  return nullptr;
}

void print_refusal(const char* tag, const char* path, const char* why) {
  std::fprintf(stderr, "[%s] refusing to write %s: %s\n", tag, EscapedText<>(path).c_str(), why);
}

std::FILE* fdopen_or_close(int fd, const char* mode) {
  std::FILE* f = fdopen(fd, mode);
  if (!f) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return f;
}

}  // namespace

const char* file_kind_name(unsigned mode) {
  const mode_t m = mode_t(mode);
  if (S_ISREG(m)) return "regular file";
  if (S_ISDIR(m)) return "directory";
  if (S_ISLNK(m)) return "symbolic link";
  if (S_ISFIFO(m)) return "FIFO";
  if (S_ISCHR(m)) return "character device";
  if (S_ISBLK(m)) return "block device";
  if (S_ISSOCK(m)) return "socket";
  return "special file";
}

int output_protect_file(const char* path) {
  g_protected.set = false;
  if (!path) return 1;
  struct stat st {};
  if (stat(path, &st) != 0) return 0;
  g_protected = {true, st.st_dev, st.st_ino};
  return 1;
}

int output_is_protected(const char* path) {
  struct stat st {};
  if (!path || !*path || stat(path, &st) != 0) return 0;
  return is_protected(st) ? 1 : 0;
}

const char* output_refusal(const char* path) {
  struct stat st {};
  if (lstat(path, &st) != 0) return nullptr;  // nothing there (or unreachable: the open says why)
  return refusal(st);
}

int output_check(const char* tag, const char* path) {
  if (const char* why = output_refusal(path)) {
    print_refusal(tag, path, why);
    return 0;
  }
  return 1;
}

namespace {

// The bytes of path that name its folder, its last '/' included (0: the
// current folder).
std::size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? std::size_t(slash + 1 - path) : 0;
}

// The longest file name the folder that holds path takes (dir_len bytes of
// path name it, its final '/' included); NAME_MAX when it cannot be asked.
long folder_name_max(const char* path, std::size_t dir_len) {
  char dir[1024];
  if (dir_len == 0) {
    std::strcpy(dir, ".");
  } else if (dir_len < sizeof dir) {
    std::memcpy(dir, path, dir_len);
    dir[dir_len] = '\0';
  } else {
    return NAME_MAX;
  }
  errno = 0;
  const long max = pathconf(dir, _PC_NAME_MAX);
  if (max > 0) return max;
  return errno == 0 ? LONG_MAX : NAME_MAX;  // -1 without an error: no limit
}

// Names the temporary file of try number attempt in tmp (cap bytes):
// "<path>.tmp" first, then "<path>.<pid>.<n>.tmp", each only while it is a
// name the folder takes; else (or when short is set) a short name of its own
// beside path, "quarvel.<pid>.<n>.tmp". Returns snprintf's count.
int temp_name(char* tmp, std::size_t cap, const char* path, std::size_t dir_len, long name_max,
              int attempt, bool short_name) {
  const long pid = long(getpid());
  if (!short_name) {
    const int n = attempt == 0 ? std::snprintf(tmp, cap, "%s.tmp", path)
                               : std::snprintf(tmp, cap, "%s.%ld.%d.tmp", path, pid, attempt);
    if (n < 0 || std::size_t(n) - dir_len <= std::size_t(name_max)) return n;
  }
  return std::snprintf(tmp, cap, "%.*squarvel.%ld.%d.tmp", int(dir_len), path, pid, attempt);
}

}  // namespace

int output_name_fits(const char* path) {
  const std::size_t dir_len = folder_length(path);
  return std::strlen(path) - dir_len <= std::size_t(folder_name_max(path, dir_len)) ? 1 : 0;
}

std::FILE* output_temp_create(const char* path, char* tmp, std::size_t cap) {
  const std::size_t dir_len = folder_length(path);
  const long name_max = folder_name_max(path, dir_len);
  // Set once the folder has refused a name its limit said it takes.
  bool short_name = false;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int n = temp_name(tmp, cap, path, dir_len, name_max, attempt, short_name);
    if (n < 0 || std::size_t(n) >= cap) {
      if (cap) tmp[0] = '\0';
      errno = ENAMETOOLONG;
      return nullptr;
    }
    if (g_temp_redirect) {
      const int fd = open(g_temp_redirect, O_WRONLY | O_CLOEXEC | O_NOCTTY);
      return fd >= 0 ? fdopen_or_close(fd, "wb") : nullptr;
    }
    const int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fdopen_or_close(fd, "wb");
    if (errno == ENAMETOOLONG && !short_name) {
      short_name = true;
      --attempt;
      continue;
    }
    if (errno != EEXIST) break;
  }
  const int err = errno;
  if (cap) tmp[0] = '\0';
  errno = err;
  return nullptr;
}

void output_temp_redirect_for_test(const char* path) { g_temp_redirect = path; }

int output_replace(const char* tag, const char* tmp, const char* path) {
  if (!output_check(tag, path)) return -1;
  return atomic_file_rename(tmp, path);
}

std::FILE* output_stream_open(const char* tag, const char* path, bool append) {
  if (!output_check(tag, path)) {
    errno = EPERM;
    return nullptr;
  }
  // Not truncated by the open: what is there is looked at first.
  const int fd = open(
      path,
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0),
      0666);
  if (fd < 0) {
    if (errno == ELOOP) {  // a link appeared since the check
      print_refusal(tag, path, "it is a symbolic link, not a regular file");
      errno = ELOOP;
    }
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return nullptr;
  }
  if (const char* why = refusal(st)) {
    close(fd);
    print_refusal(tag, path, why);
    errno = EPERM;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!append && ftruncate(fd, 0) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return nullptr;
  }
  return fdopen_or_close(fd, append ? "ab" : "wb");
}

std::FILE* output_log_open(const char* tag, const char* path, const char* off) {
  std::FILE* f = output_stream_open(tag, path, false);
  if (!f && errno != EPERM)
    std::fprintf(stderr, "[%s] cannot open %s: %s; %s\n", tag, EscapedText<>(path).c_str(),
                 std::strerror(errno), off);
  return f;
}

std::FILE* output_setting_log_open(const char* tag, const char* setting, const char* path,
                                   const char* off) {
  if (!path || !*path || !system_path_fits(tag, setting, path, off)) return nullptr;
  return output_log_open(tag, path, off);
}

std::FILE* input_file_open(const char* path, char* why, std::size_t why_cap, long long* size_out) {
  if (why_cap) why[0] = '\0';
  if (size_out) *size_out = 0;
  auto fail = [&](int err) -> std::FILE* {
    std::snprintf(why, why_cap, "%s", std::strerror(err));
    errno = err;
    return nullptr;
  };
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return fail(err);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    std::snprintf(why, why_cap, "it is a %s, not a regular file", file_kind_name(st.st_mode));
    errno = EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = fdopen_or_close(fd, "rb");
  if (!f) return fail(errno);
  if (size_out) *size_out = (long long)st.st_size;
  return f;
}
