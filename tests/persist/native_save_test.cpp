#include "persist/native_save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "persist/save_file.h"
#include "runtime/common/le.h"
#include "runtime/sound/ym2612.h"
#include "tests/persist/persist_files.h"
#include "tests/persist/persist_harness.h"

namespace {

int g_history_clears = 0;
void count_history_clear() { ++g_history_clears; }

class NativeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    rb_state_shutdown();
    ph::start();
    for (u32 i = 0; i < 6; ++i) ASSERT_TRUE(ph::tick(i));
    g_history_clears = 0;
    native_set_history_clear(count_history_clear);
  }
  void TearDown() override { native_set_history_clear(nullptr); }

  // Everything a refused load must leave alone.
  struct Picture {
    StateDigest rollback;
    u64 machine;
    u64 pending;
  };
  static Picture picture() {
    return {ph::digest(), machine_state_digest(nullptr), audio_queue_pending()};
  }
  static void expect_same(const Picture& a, const Picture& b, const std::string& what) {
    EXPECT_TRUE(ph::same(a.rollback, b.rollback))
        << what << " changed " << ph::differing(a.rollback, b.rollback);
    EXPECT_EQ(a.machine, b.machine) << what;
    EXPECT_EQ(a.pending, b.pending) << what;
  }

  pf::ExeDir dir_;
};

// The harness's game is C++ code with no 68000 position: a save waits for
// one and is given up after the bound, writing nothing; the machine runs on.
TEST_F(NativeSave, ASaveWithoutAPositionIsDeferredThenRefused) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_save("native_save_3.bin"), 2);
  const std::string path = dir_ / "native_save_3.bin";
  EXPECT_EQ(std::string(native_save_pending() ? native_save_pending() : ""), path);
  for (u32 i = 0; i < kNativeSaveDeferFrames; ++i) ASSERT_TRUE(ph::tick(6 + i));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(err, "[SAVE] deferred " + path + ": ")) << err;
  EXPECT_TRUE(pf::contains(err, "[SAVE] refused " + path + ": ")) << err;
  EXPECT_EQ(native_save_pending(), nullptr);
  EXPECT_FALSE(pf::exists(path));
  EXPECT_FALSE(pf::exists(path + ".tmp"));
}

// Files of the earlier layouts (one could not say where the game stood, the
// next not which interrupts a mid-frame line had made due) are refused by
// their magic, before anything is read.
TEST_F(NativeSave, TheEarlierLayoutsAreRefused) {
  const struct {
    const char* magic;
    size_t size;
    const char* why;
  } cases[] = {
      {"QROWNS2", 156297 + kYmStateBytes, "a save of an earlier layout (QROWNS2)"},
      {"QROWNS3", kNativeSaveFixedSize + kYmStateBytes, "a save of an earlier layout (QROWNS3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magic);
    std::vector<u8> old(c.size, 0);
    std::memcpy(old.data(), c.magic, 8);
    ASSERT_TRUE(pf::write_file(dir_ / "old.bin", old));
    const Picture before = picture();
    testing::internal::CaptureStderr();
    EXPECT_EQ(native_load("old.bin"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pf::contains(err, "[LOAD] " + (dir_ / "old.bin") + " refused: " + c.why)) << err;
    expect_same(before, picture(), "old layout");
    EXPECT_EQ(g_history_clears, 0);
  }
}

TEST_F(NativeSave, PathRule) {
  struct Case {
    const char* given;
    std::string resolved;
  };
  const Case cases[] = {
      {"native_save_3.bin", dir_ / "native_save_3.bin"},
      {"saves/x.bin", dir_ / "saves/x.bin"},
      {"", dir_.path() + "/"},
      {"C:x.bin", "C:x.bin"},
      {"d:x.bin", "d:x.bin"},
      {"/x.bin", "/x.bin"},
      {"\\x.bin", "\\x.bin"},
  };
  for (const Case& c : cases) {
    char out[kSavePathSize];
    ASSERT_EQ(save_path_resolve(c.given, out), 1) << c.given;
    EXPECT_EQ(std::string(out), c.resolved) << c.given;
  }
  char out[kSavePathSize];
  EXPECT_EQ(save_path_resolve(("/" + std::string(600, 'a')).c_str(), out), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
