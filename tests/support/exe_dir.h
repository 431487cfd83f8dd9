// A fresh temporary directory standing for the executable's (the one
// path_beside_exe uses) for the life of the object; removed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/common/paths.h"

namespace test_dirs {

class ExeDir {
 public:
  explicit ExeDir(const char* prefix = "qvl_exe") {
    std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
    EXPECT_FALSE(path_.empty());
    EXPECT_EQ(paths_set_exe_dir_for_test((path_ + "/").c_str()), 1);
  }
  ~ExeDir() {
    paths_set_exe_dir_for_test(nullptr);
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  ExeDir(const ExeDir&) = delete;
  ExeDir& operator=(const ExeDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_dirs
