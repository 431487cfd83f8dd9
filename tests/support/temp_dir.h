// A fresh directory, <base>/<prefix>_XXXXXX, for the life of the object;
// removed afterwards with everything in it. The test fails when the
// directory cannot be made or removed.
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_dirs {

class TempDir {
 public:
  explicit TempDir(const char* prefix = "qvl_tmp", const std::string& base = "/tmp") {
    std::string tmpl = base + "/" + prefix + "_XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      ADD_FAILURE() << "cannot make " << tmpl << ": " << std::strerror(errno);
      return;
    }
    path_ = tmpl;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Without a trailing slash; empty when the directory could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_dirs
