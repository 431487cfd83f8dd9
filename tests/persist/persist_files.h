// File helpers of the persistence tests: a temporary directory standing for
// the executable's, whole-file reads and writes, and the two ways a write
// can fail part-way (a full device, a file-size limit).
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/common/output_file.h"
#include "runtime/common/paths.h"
#include "tests/persist/file_bytes.h"
#include "tests/support/exe_dir.h"

namespace pf {

using test_dirs::ExeDir;

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A writer that goes through a temporary file meets a full device: the
// temporary file is /dev/full, where every flush fails. (A link planted at
// the temporary name is no longer followed, so the output layer's hook
// stands in for it.)
struct FullDevice {
  FullDevice() { output_temp_redirect_for_test("/dev/full"); }
  ~FullDevice() { output_temp_redirect_for_test(nullptr); }
};

// Writes past `bytes` fail with EFBIG while this lives (the signal that
// would end the process is ignored).
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    lim.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
  }
  rlimit old;
  sighandler_t old_handler;
};

inline bool contains(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

}  // namespace pf
