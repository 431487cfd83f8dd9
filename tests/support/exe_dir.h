// A fresh temporary directory standing for the executable's (the one
// path_beside_exe uses) for the life of the object; removed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "runtime/common/paths.h"
#include "tests/support/temp_dir.h"

namespace test_dirs {

class ExeDir {
 public:
  explicit ExeDir(const char* prefix = "qvl_exe", const std::string& base = "/tmp")
      : dir_(prefix, base) {
    EXPECT_EQ(paths_set_exe_dir_for_test((dir_.path() + "/").c_str()), 1);
  }
  ~ExeDir() { paths_set_exe_dir_for_test(nullptr); }
  ExeDir(const ExeDir&) = delete;
  ExeDir& operator=(const ExeDir&) = delete;
  std::string operator/(const std::string& name) const { return dir_ / name; }
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

}  // namespace test_dirs
