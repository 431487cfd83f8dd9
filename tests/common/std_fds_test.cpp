// The standard descriptors as the program found them, each case in a child
// process of its own: the test's descriptors are closed and reopened there
// only.
#include "runtime/common/std_fds.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

struct ChildResult {
  int status;        // the child's exit status, -1 when it did not exit
  std::string text;  // what it wrote into its report pipe
};

// Runs body in a child with descriptor report open for its report; the
// child exits with what body returns.
ChildResult in_child(const std::function<int(int report)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, "pipe failed"};
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The report goes above the three, so that closing them leaves it.
    const int report = fcntl(fds[1], F_DUPFD, 10);
    close(fds[1]);
    _exit(body(report));
  }
  close(fds[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(chunk, std::size_t(n));
  }
  close(fds[0]);
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text};
}

void report_text(int report, const char* text) {
  const ssize_t n = write(report, text, std::strlen(text));
  (void)n;
}

TEST(StdFds, ClosedOnesAreHeldAndRemembered) {
  const struct {
    const char* name;
    bool closed[3];
  } cases[] = {
      {"none", {false, false, false}},      {"stdin", {true, false, false}},
      {"stdout", {false, true, false}},     {"stderr", {false, false, true}},
      {"out and err", {false, true, true}}, {"all three", {true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult r = in_child([&](int report) {
      for (int fd = 0; fd < 3; ++fd)
        if (c.closed[fd]) close(fd);
      std_fds_hold();
      // What a run opens next must not take one of the three numbers.
      const int next = open("/dev/zero", O_RDONLY);
      struct stat null_st {};
      stat("/dev/null", &null_st);
      bool held = true;
      for (int fd = 0; fd < 3; ++fd) {
        struct stat st {};
        if (c.closed[fd])
          held =
              held && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null_st.st_rdev;
      }
      char line[80];
      std::snprintf(line, sizeof line, "closed=%d%d%d%d next=%d held=%d", std_fd_was_closed(0),
                    std_fd_was_closed(1), std_fd_was_closed(2), std_fd_was_closed(3),
                    next >= 3 ? 3 : next, held);
      report_text(report, line);
      return 0;
    });
    ASSERT_EQ(r.status, 0);
    std::string want = "closed=";
    for (bool closed : c.closed) want += closed ? '1' : '0';
    EXPECT_EQ(r.text, want + "0 next=3 held=1");
  }
}

TEST(StdFds, StdoutPrintedWholeSaysWhyNot) {
  const struct {
    const char* name;
    const char* target;  // what descriptor 1 is; nullptr: closed at start
    bool whole;
    const char* why;
  } cases[] = {
      {"a file", "/dev/null", true, ""},
      {"a full device", "/dev/full", false, "No space left on device"},
      {"closed at start", nullptr, false, "standard output is closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult r = in_child([&](int report) {
      if (c.target) {
        const int fd = open(c.target, O_WRONLY);
        dup2(fd, 1);
        close(fd);
      } else {
        close(1);
      }
      std_fds_hold();
      std::fputs("a line the reader is owed\n", stdout);
      char why[128] = "";
      const bool whole = stdout_printed_whole(why, sizeof why);
      report_text(report, why);
      return whole ? 0 : 1;
    });
    EXPECT_EQ(r.status, c.whole ? 0 : 1);
    EXPECT_EQ(r.text, c.why);
  }
}

}  // namespace
