/*
 * Checks atomic_file_write and its step functions in a fresh temporary directory per test: a write
 * replaces the content and leaves no .tmp file, a refusal leaves the target alone and creates
 * nothing, and the close, rename and directory-sync steps return 1 on success and 0 otherwise.
 */
#include "runtime/common/atomic_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/text_files.h"

namespace {

using text_files::read_file;
using text_files::exists;

class AtomicFile : public ::testing::Test {
 protected:
  // An empty path means the directory could not be made, so each test stops here.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  test_dirs::TempDir dir_{"qvl_atomic"};
};

TEST_F(AtomicFile, WritesAndReplacesWithoutLeavingTheTemporaryFile) {
  const std::string p = dir_ / "save.bin";
  ASSERT_EQ(atomic_file_write(p.c_str(), "first", 5), 1);
  EXPECT_EQ(read_file(p), "first");
  ASSERT_EQ(atomic_file_write(p.c_str(), "second!", 7), 1);
  EXPECT_EQ(read_file(p), "second!");
  EXPECT_FALSE(exists(p + ".tmp"));
  // A null buffer with length zero is accepted and empties the file.
  ASSERT_EQ(atomic_file_write(p.c_str(), nullptr, 0), 1);
  EXPECT_EQ(read_file(p), "");
}

TEST_F(AtomicFile, FailureLeavesTheTargetAlone) {
  const std::string p = dir_ / "keep.bin";
  ASSERT_EQ(atomic_file_write(p.c_str(), "old", 3), 1);
  // The target's name is taken by a directory: refused before anything is
  // created.
  const std::string d = dir_ / "adir";
  ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(atomic_file_write(d.c_str(), "new", 3), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[file] refusing to write " + d + ": it is a directory, not a regular file\n");
  EXPECT_FALSE(exists(d + ".tmp"));
  // A directory that does not exist: nothing is created.
  const std::string missing = dir_ / "no/such/file";
  testing::internal::CaptureStderr();
  EXPECT_EQ(atomic_file_write(missing.c_str(), "x", 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[file] cannot create"), std::string::npos);
  // Neither refusal touched keep.bin.
  EXPECT_EQ(read_file(p), "old");
}

TEST_F(AtomicFile, StreamAndRenameSteps) {
  // A null stream counts as a failure and returns 0.
  EXPECT_EQ(atomic_file_close_synced(nullptr), 0);
  const std::string tmp = dir_ / "a.tmp", p = dir_ / "a";
  FILE* f = std::fopen(tmp.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("text\n", f);
  EXPECT_EQ(atomic_file_close_synced(f), 1);
  EXPECT_EQ(atomic_file_rename(tmp.c_str(), p.c_str()), 1);
  EXPECT_EQ(read_file(p), "text\n");
  // The temporary name is gone after the first rename, so a second rename returns 0.
  EXPECT_EQ(atomic_file_rename(tmp.c_str(), p.c_str()), 0);  // already moved
  EXPECT_EQ(atomic_file_sync_dir_of(p.c_str()), 1);
  // Syncing fails when the parent directory does not exist.
  EXPECT_EQ(atomic_file_sync_dir_of((dir_ / "none/x").c_str()), 0);
}

}  // namespace
