#include "persist/native_save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "persist/rb_probe.h"
#include "persist/save_file.h"
#include "runtime/engine/resume.h"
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

std::vector<std::pair<u32, int>> g_ended;
void note_end(u32 number, int written) { g_ended.push_back({number, written}); }

// Several saves wait at once, each under its own path, in order; each one is
// given up with its own line after its own bound, and the listeners are told
// exactly once. None replaces another.
TEST_F(NativeSave, SeveralSavesWaitAndEachEndsWithItsLine) {
  g_ended.clear();
  deferred_save_listen(note_end);
  testing::internal::CaptureStderr();
  ASSERT_EQ(native_save("a.bin"), 2);
  const u32 a = deferred_save_last();
  ASSERT_EQ(native_save("b.bin"), 2);
  const u32 b = deferred_save_last();
  for (u32 i = 0; i < 30; ++i) ASSERT_TRUE(ph::tick(6 + i));
  ASSERT_EQ(native_save("a.bin"), 2);  // the same path again: a save of its own
  const u32 a2 = deferred_save_last();
  EXPECT_EQ(native_save_waiting_count(), 3u);
  EXPECT_EQ(native_save_waiting("b.bin"), 1);
  EXPECT_EQ(native_save_waiting("c.bin"), 0);
  EXPECT_EQ(std::string(native_save_pending()), dir_ / "a.bin");
  for (u32 i = 30; i < kNativeSaveDeferFrames - 1; ++i) ASSERT_TRUE(ph::tick(6 + i));
  EXPECT_TRUE(g_ended.empty());
  ASSERT_TRUE(ph::tick(6 + kNativeSaveDeferFrames));
  // The first two reached their bound together; the third waits on.
  EXPECT_EQ(g_ended, (std::vector<std::pair<u32, int>>{{a, 0}, {b, 0}}));
  EXPECT_EQ(native_save_waiting_count(), 1u);
  for (u32 i = 0; i < 30; ++i) ASSERT_TRUE(ph::tick(200 + i));
  const std::string err = testing::internal::GetCapturedStderr();
  deferred_save_unlisten(note_end);
  EXPECT_EQ(g_ended, (std::vector<std::pair<u32, int>>{{a, 0}, {b, 0}, {a2, 0}}));
  EXPECT_EQ(native_save_waiting_count(), 0u);
  EXPECT_TRUE(pf::contains(err, "[SAVE] deferred " + (dir_ / "b.bin") + ": 1 earlier save(s) wait"))
      << err;
  const std::string refused_a = "[SAVE] refused " + (dir_ / "a.bin") + ": ";
  const size_t first = err.find(refused_a);
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_NE(err.find(refused_a, first + 1), std::string::npos) << err;  // once per save
  EXPECT_LT(first, err.find("[SAVE] refused " + (dir_ / "b.bin") + ": "));
  EXPECT_FALSE(pf::contains(err, "replaced")) << err;
  EXPECT_FALSE(pf::exists(dir_ / "a.bin"));
  EXPECT_FALSE(pf::exists(dir_ / "b.bin"));
}

// A load asked for while saves wait lets the game run until each of them is
// written or given up, and only then loads: no save is dropped by it.
TEST_F(NativeSave, ALoadFinishesTheWaitingSavesFirst) {
  testing::internal::CaptureStderr();
  ASSERT_EQ(native_save("a.bin"), 2);
  ASSERT_EQ(native_save("b.bin"), 2);
  const u32 before = tick_counter_get();
  EXPECT_EQ(native_load("missing.bin"), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(native_save_waiting_count(), 0u);
  // The harness's game never stands at a known point: the bound ran out.
  EXPECT_EQ(tick_counter_get() - before, kNativeSaveDeferFrames);
  const size_t a = err.find("[SAVE] refused " + (dir_ / "a.bin") + ": ");
  const size_t b = err.find("[SAVE] refused " + (dir_ / "b.bin") + ": ");
  const size_t load = err.find("[LOAD] empty/missing " + (dir_ / "missing.bin"));
  ASSERT_NE(a, std::string::npos) << err;
  ASSERT_NE(b, std::string::npos) << err;
  ASSERT_NE(load, std::string::npos) << err;
  EXPECT_LT(a, b);
  EXPECT_LT(b, load);
  // Nothing waits: a load runs no frame.
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_load("missing.bin"), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(tick_counter_get() - before, kNativeSaveDeferFrames);
}

// The rollback probe plays frames of the past again: a waiting save must
// neither be taken from them nor count them towards its bound.
TEST_F(NativeSave, TheProbesReplayIsNoFrameOfAWaitingSave) {
  setenv("QUARVEL_RB_PROBE", "10:8", 1);
  rb_probe_reset_for_test();
  testing::internal::CaptureStderr();
  ASSERT_EQ(native_save("p.bin"), 2);
  u32 live = 0;
  for (; live < kNativeSaveDeferFrames - 1; ++live) {
    rb_probe_arm();
    ASSERT_TRUE(ph::tick(6 + live));
    rb_probe();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("QUARVEL_RB_PROBE");
  EXPECT_GT(rb_probe_counters().passes, 5u);
  EXPECT_EQ(rb_probe_counters().divergences, 0u);
  EXPECT_EQ(native_save_waiting_count(), 1u) << err;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ph::tick(6 + live));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(native_save_waiting_count(), 0u);
  rb_probe_reset_for_test();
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
