#include "runtime/common/std_fds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Which of descriptors 0, 1 and 2 were closed when the program started.
struct StdFdsAtStart {
  bool closed[3];
};
StdFdsAtStart g_std_fds_at_start{};

}  // namespace

void std_fds_hold() {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    g_std_fds_at_start.closed[fd] = true;
    // The lower descriptors are open (or held) by now, so the lowest free
    // number open() hands out is fd itself. Not closed on exec: a child
    // the runner starts finds the same three.
    const int held = open("/dev/null", O_RDWR);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

bool std_fd_was_closed(int fd) { return fd >= 0 && fd < 3 && g_std_fds_at_start.closed[fd]; }

bool stdout_printed_whole(char* why, std::size_t cap) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int err = errno;
  if (std_fd_was_closed(1)) {
    std::snprintf(why, cap, "standard output is closed");
    return false;
  }
  if (flushed && !std::ferror(stdout)) return true;
  // A write that failed before the flush has left its mark on the stream
  // but not its reason.
  std::snprintf(why, cap, "%s", !flushed && err ? std::strerror(err) : "a write to it failed");
  return false;
}
