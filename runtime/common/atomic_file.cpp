#include "runtime/common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  char tmp[1024];
  const size_t n = std::strlen(path);
  if (n + 5 > sizeof(tmp)) {
    std::fprintf(stderr, "[file] path too long for an atomic replace: %s\n", path);
    return 0;
  }
  std::memcpy(tmp, path, n);
  std::memcpy(tmp + n, ".tmp", 5);
  FILE* f = std::fopen(tmp, "wb");
  if (!f) {
    std::fprintf(stderr, "[file] cannot create %s: %s\n", tmp, std::strerror(errno));
    return 0;
  }
  int ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (!atomic_file_close_synced(f)) ok = 0;
  if (ok && atomic_file_rename(tmp, path)) return 1;
  std::fprintf(stderr, "[file] cannot replace %s: %s\n", path, std::strerror(errno));
  std::remove(tmp);
  return 0;
}
