// The temporary names a whole-file writer tries beside its target, in the
// order it tries them, for tests that take every one of them beforehand.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/common/output_file.h"

namespace test_files {

// "<path>.tmp", then "<path>.<pid>.<n>.tmp" for each later try of this
// process's.
inline std::vector<std::string> temp_names_beside(const std::string& path) {
  std::vector<std::string> names = {path + ".tmp"};
  const std::string pid = std::to_string(getpid());
  for (int n = 1; n < kOutputTempTries; ++n)
    names.push_back(path + "." + pid + "." + std::to_string(n) + ".tmp");
  return names;
}

}  // namespace test_files
