#include "runtime/common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/common/output_file.h"
#include "runtime/common/text_escape.h"

int atomic_file_sync_dir_of(const char* path) {
  char dir[1024];
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    std::strcpy(dir, ".");
  } else {
    size_t n = size_t(slash - path);
    if (n == 0) n = 1;  // the root directory
    if (n >= sizeof(dir)) return 0;
    std::memcpy(dir, path, n);
    dir[n] = 0;
  }
  const int fd = open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 0;
  const int ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

int atomic_file_close_synced(FILE* stream) {
  if (!stream) return 0;
  int ok = std::fflush(stream) == 0;
  if (ok) ok = fsync(fileno(stream)) == 0;
  if (std::fclose(stream) != 0) ok = 0;
  return ok;
}

int atomic_file_rename(const char* from, const char* to) {
  if (std::rename(from, to) != 0) return 0;
  // The rename itself is durable only once the directory entry is on disk.
  atomic_file_sync_dir_of(to);
  return 1;
}

int atomic_file_write(const char* path, const void* data, size_t size) {
  return atomic_file_write_as("file", path, data, size);
}

int atomic_file_write_as(const char* tag, const char* path, const void* data, size_t size) {
  if (!output_check(tag, path)) return 0;
  char tmp[1100];
  FILE* f = output_temp_create(path, tmp, sizeof tmp);
  if (!f) {
    const int err = errno;
    // A name the folder does not take is the target's own fault: no
    // temporary file was tried for it.
    if (err == ENAMETOOLONG && !output_name_fits(path))
      std::fprintf(stderr, "[%s] cannot write %s: %s\n", tag, EscapedText<>(path).c_str(),
                   std::strerror(err));
    else
      std::fprintf(stderr, "[%s] cannot create a temporary file for %s: %s\n", tag,
                   EscapedText<>(path).c_str(), output_temp_why(err));
    return 0;
  }
  // The line names the step that failed first: a write or sync that fails
  // never reaches the rename.
  const char* failed = nullptr;
  int err = 0;
  if ((size != 0 && std::fwrite(data, 1, size, f) != size) || std::fflush(f) != 0) {
    failed = "writing";
    err = errno;
  }
  if (!atomic_file_close_synced(f) && !failed) {
    failed = "syncing";
    err = errno;
  }
  int replaced = 0;
  if (!failed) {
    replaced = output_replace(tag, tmp, path);
    if (replaced == 1) return 1;
    failed = "renaming the temporary file over";
    err = errno;
  }
  char left[sizeof tmp + 128];
  const int kept = output_temp_remove(tmp, left, sizeof left);
  if (replaced == 0)  // a refusal has said why in its own line
    std::fprintf(stderr, "[%s] failed while %s %s: %s%s\n", tag, failed,
                 EscapedText<>(path).c_str(), std::strerror(err ? err : EIO), left);
  else if (kept)
    output_temp_left_say(tag, tmp, kept);
  return 0;
}
