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

// Every kind of file by its type bits: its name, and why it cannot be an
// output (nullptr for a regular file, the one kind that can).
#define QVL_NOT_REGULAR(name) "it is a " name ", not a regular file"
struct FileKind {
  mode_t type;
  const char* name;
  const char* refusal;
};
constexpr FileKind kFileKinds[] = {
    {S_IFREG, "regular file", nullptr},
    {S_IFDIR, "directory", QVL_NOT_REGULAR("directory")},
    {S_IFLNK, "symbolic link", QVL_NOT_REGULAR("symbolic link")},
    {S_IFIFO, "FIFO", QVL_NOT_REGULAR("FIFO")},
    {S_IFCHR, "character device", QVL_NOT_REGULAR("character device")},
    {S_IFBLK, "block device", QVL_NOT_REGULAR("block device")},
    {S_IFSOCK, "socket", QVL_NOT_REGULAR("socket")},
};
constexpr FileKind kSpecialFile = {0, "special file", QVL_NOT_REGULAR("special file")};
#undef QVL_NOT_REGULAR

const FileKind& file_kind(mode_t mode) {
  for (const FileKind& k : kFileKinds)
    if ((mode & S_IFMT) == k.type) return k;
  return kSpecialFile;
}

// Why a file of this type and identity cannot be an output; nullptr when it can.
const char* refusal(const struct stat& st) {
  if (const char* why = file_kind(st.st_mode).refusal) return why;
  if (is_protected(st)) return "it is the ROM image";
  return nullptr;
}

void print_refusal(const char* tag, const char* path, const char* why) {
  std::fprintf(stderr, "[%s] refusing to write %s: %s\n", tag, EscapedText<>(path).c_str(), why);
}

// Closes fd for a failure whose errno the caller still has to report.
void close_keeping_errno(int fd) {
  const int err = errno;
  close(fd);
  errno = err;
}

std::FILE* fdopen_or_close(int fd, const char* mode) {
  std::FILE* f = fdopen(fd, mode);
  if (!f) close_keeping_errno(fd);
  return f;
}

}  // namespace

const char* file_kind_name(unsigned mode) { return file_kind(mode_t(mode)).name; }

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

// The longest file name the folder that holds path takes (dir_len bytes
// of path name it, its final '/' included): its stated limit, LONG_MAX when
// it states none, with *stated set; NAME_MAX, *stated clear, when it cannot
// be asked. Some file systems state more than they take, so a name within
// it may still be refused.
long folder_name_max(const char* path, std::size_t dir_len, bool* stated) {
  *stated = false;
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
  if (max <= 0 && errno != 0) return NAME_MAX;
  *stated = true;
  return max > 0 ? max : LONG_MAX;  // pathconf's -1 without an error: no limit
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
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%ld.%d.tmp", pid, attempt);
  return output_short_name(tmp, cap, path, suffix);
}

}  // namespace

std::size_t output_folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? std::size_t(slash + 1 - path) : 0;
}

int output_short_name(char* out, std::size_t cap, const char* path, const char* suffix) {
  return std::snprintf(out, cap, "%.*squarvel.%s", int(output_folder_length(path)), path, suffix);
}

int output_name_fits(const char* path) {
  const std::size_t dir_len = output_folder_length(path);
  bool stated = false;
  const long name_max = folder_name_max(path, dir_len, &stated);
  return std::strlen(path) - dir_len <= std::size_t(name_max) ? 1 : 0;
}

std::FILE* output_temp_create(const char* path, char* tmp, std::size_t cap) {
  const std::size_t dir_len = output_folder_length(path);
  bool stated = false;
  const long name_max = folder_name_max(path, dir_len, &stated);
  if (stated && std::strlen(path) - dir_len > std::size_t(name_max)) {
    if (cap) tmp[0] = '\0';
    errno = ENAMETOOLONG;
    return nullptr;
  }
  // Set once the folder has refused a name its limit said it takes.
  bool short_name = false;
  std::FILE* f = nullptr;
  int err = 0;
  for (int attempt = 0; attempt < kOutputTempTries; ++attempt) {
    err = output_long_then_short(&short_name, [&](bool short_form) {
      const int n = temp_name(tmp, cap, path, dir_len, name_max, attempt, short_form);
      if (n < 0 || std::size_t(n) >= cap) return ENAMETOOLONG;
      const int fd =
          g_temp_redirect
              ? open(g_temp_redirect, O_WRONLY | O_CLOEXEC | O_NOCTTY)
              : open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd >= 0) f = fdopen_or_close(fd, "wb");
      return f ? 0 : errno;
    });
    if (f) return f;
    if (err != EEXIST || g_temp_redirect) break;
  }
  if (cap) tmp[0] = '\0';
  errno = err;
  return nullptr;
}

const char* output_temp_why(int err) {
  return err == EEXIST ? "no temporary name beside it was free" : std::strerror(err);
}

int output_temp_remove(const char* tmp, char* left, std::size_t cap) {
  if (cap) left[0] = '\0';
  if (!tmp[0] || std::remove(tmp) == 0 || errno == ENOENT) return 0;
  const int err = errno;
  std::snprintf(left, cap, "; its temporary file %s could not be removed (%s)",
                EscapedText<>(tmp).c_str(), std::strerror(err));
  return err;
}

void output_temp_left_say(const char* tag, const char* tmp, int err) {
  std::fprintf(stderr, "[%s] cannot remove the temporary file %s: %s\n", tag,
               EscapedText<>(tmp).c_str(), std::strerror(err));
}

void output_temp_redirect_for_test(const char* path) { g_temp_redirect = path; }

int output_replace(const char* tag, const char* tmp, const char* path) {
  if (!output_check(tag, path)) return -1;
  return atomic_file_rename(tmp, path);
}

namespace {

// "[tag] <failed>: <why>; <off>", the path where failed has its "%s" (after
// it when it has none).
void print_failure(const char* tag, const char* failed, const char* path, const char* why,
                   const char* off) {
  const char* mark = std::strstr(failed, "%s");
  const int head = mark ? int(mark - failed) : int(std::strlen(failed));
  const char* tail = mark ? mark + 2 : "";
  std::fprintf(stderr, "[%s] %.*s%s%s%s: %s%s%s\n", tag, head, failed, mark ? "" : " ",
               EscapedText<>(path).c_str(), tail, why, off ? "; " : "", off ? off : "");
}

}  // namespace

std::FILE* output_stream_open(const char* tag, const char* path, bool append, const char* failed,
                              const char* off) {
  if (!tag) tag = "output";
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  const auto refuse = [&](const char* why) -> std::FILE* {
    print_refusal(tag, path, why);
    return nullptr;
  };
  const auto fail = [&]() -> std::FILE* {
    const int err = errno;
    if (failed) print_failure(tag, failed, path, std::strerror(err), off);
    errno = err;
    return nullptr;
  };
  if (const char* why = output_refusal(path)) return refuse(why);
  // Not truncated by the open: what is there is looked at first.
  const int fd = open(
      path,
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0),
      0666);
  if (fd < 0) {
    // ELOOP is O_NOFOLLOW's answer for a link at the last name (one that
    // appeared since the check), but also the system's for a loop of links
    // in the folder part, which is its reason to say.
    const int err = errno;
    struct stat st {};
    if (err == ELOOP && lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
      return refuse(file_kind(S_IFLNK).refusal);
    errno = err;
    return fail();
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close_keeping_errno(fd);
    return fail();
  }
  if (const char* why = refusal(st)) {
    close(fd);
    return refuse(why);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!append && ftruncate(fd, 0) != 0) {
    close_keeping_errno(fd);
    return fail();
  }
  std::FILE* f = fdopen_or_close(fd, append ? "ab" : "wb");
  return f ? f : fail();
}

std::FILE* output_log_open(const char* tag, const char* path, const char* off) {
  return output_stream_open(tag, path, false, "cannot open %s", off);
}

int output_stream_flush(const char* tag, const char* path, std::FILE* stream) {
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  const int err = errno;
  if (flushed && !std::ferror(stream)) return 1;
  print_failure(tag ? tag : "output", "failed to write %s", path ? path : "",
                !flushed && err ? std::strerror(err) : "an earlier write failed", nullptr);
  errno = err;
  return 0;
}

int output_stream_close(const char* tag, const char* path, std::FILE* stream) {
  if (!stream) return 1;
  const bool flushed = output_stream_flush(tag, path, stream) != 0;
  // The flush has said any failure; a close that fails after it is another.
  const bool closed = std::fclose(stream) == 0;
  if (flushed && !closed) {
    const int err = errno;
    print_failure(tag ? tag : "output", "failed to write %s", path ? path : "", std::strerror(err),
                  nullptr);
    errno = err;
  }
  return flushed && closed ? 1 : 0;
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
    close_keeping_errno(fd);
    return fail(errno);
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
