// Standard error through a pipe while the object lives, for tests that run
// under a file size limit: the limit cuts a captured file, not a pipe.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

class PipedStderr {
 public:
  PipedStderr() {
    std::fflush(stderr);
    if (pipe(fds_) != 0) return;
    saved_ = dup(2);
    dup2(fds_[1], 2);
    close(fds_[1]);
  }
  ~PipedStderr() { take(); }
  PipedStderr(const PipedStderr&) = delete;
  PipedStderr& operator=(const PipedStderr&) = delete;

  // What was written; standard error is as before.
  std::string take() {
    if (saved_ < 0) return "";
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    close(fds_[0]);
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};
