// A temporary directory holding a copy of the built runner, in which a test
// starts the real program as a process (SDL's dummy drivers, files beside
// the executable in the sandbox) and reads what it printed and wrote. The
// runner starts in a clean environment (tests/support/clean_env.h) and the
// case's own variables; a test that builds its own command line puts
// kCleanEnv in front of them too. Include only from tests whose target
// defines QVL_RUNNER_PATH.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/clean_env.h"
#include "tests/support/temp_dir.h"

#ifndef QVL_RUNNER_PATH
#error "QVL_RUNNER_PATH must name the built runner"
#endif

inline std::string sandbox_read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> sandbox_lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class RunnerSandbox {
 public:
  // The runner's copy goes into the new directory or, given one, into a
  // subdirectory of it (made, however deep).
  explicit RunnerSandbox(const char* prefix = "qvl_run", const std::string& subdir = "")
      : dir_(prefix), home_(dir_.path() + subdir) {
    if (dir_.path().empty()) std::abort();
    std::error_code ec;
    if (!subdir.empty() && !std::filesystem::create_directories(home_, ec)) std::abort();
    std::string cmd = "cp '" QVL_RUNNER_PATH "' '" + path("quarvel") + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  RunnerSandbox(const RunnerSandbox&) = delete;
  RunnerSandbox& operator=(const RunnerSandbox&) = delete;

  const std::string& dir() const { return home_; }
  std::string path(const std::string& name) const { return home_ + "/" + name; }
  std::string out() const { return sandbox_read_file(path("stdout.txt")); }
  std::string err() const { return sandbox_read_file(path("stderr.txt")); }

  // Exit status of the runner started with these environment assignments and
  // arguments in the sandbox, nothing of the caller's environment but
  // kCleanEnv's; -1 when it did not exit normally. wrapper is a command put in
  // front of it (timeout, xvfb-run), which starts in the clean environment too
  // and may add to it (xvfb-run's DISPLAY).
  int run(const std::string& env, const std::string& args, const std::string& wrapper = "") const {
    std::string cmd = "cd '" + dir() + "' && " + kCleanEnv + " " + wrapper + " env " + env +
                      " ./quarvel " + args + " >'" + path("stdout.txt") + "' 2>'" +
                      path("stderr.txt") + "' </dev/null";
    int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

 private:
  test_dirs::TempDir dir_;
  std::string home_;
};
