// Runs the built runner as a user would, in a process of its own: a copy of
// the executable in a fresh temporary directory (it keeps its files beside
// itself), the command run through the shell with its output captured.
// The including test defines QVL_RUNNER_PATH (see tests/host/CMakeLists.txt).
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fixture_image.h"

#ifndef QVL_RUNNER_PATH
#error "QVL_RUNNER_PATH must name the built runner"
#endif

inline std::string sandbox_read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct SandboxRun {
  int status;  // exit status, -1 when the runner did not exit normally
  std::string out;
  std::string err;
};

class RunnerSandbox {
 public:
  RunnerSandbox() {
    char tmpl[] = "/tmp/qvl_sandbox_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir_ = tmpl;
    const std::string cmd = "cp '" QVL_RUNNER_PATH "' '" + dir_ + "/quarvel'";
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  ~RunnerSandbox() {
    const std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
  }
  RunnerSandbox(const RunnerSandbox&) = delete;
  RunnerSandbox& operator=(const RunnerSandbox&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  bool write_image(const std::string& name, const unsigned char* blob, std::size_t size) const {
    FixtureImage img;
    img.put_blob(blob, size);
    return img.save(path(name));
  }
  void write_text(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // env: "NAME=value ..."; args: the command line after the program name;
  // wrapper: a command put in front of the runner (timeout, xvfb-run).
  SandboxRun run(const std::string& env, const std::string& args, const std::string& wrapper = "") const {
    const std::string out = path("stdout.txt"), err = path("stderr.txt");
    const std::string cmd = "cd '" + dir_ + "' && " + wrapper + " env " + env + " ./quarvel " + args + " >'" +
                            out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(cmd.c_str());
    SandboxRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = sandbox_read_file(out);
    r.err = sandbox_read_file(err);
    return r;
  }

 private:
  std::string dir_;
};

// Occurrences of needle in text.
inline int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}
