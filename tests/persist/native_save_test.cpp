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

TEST_F(NativeSave, FileLayoutAndSize) {
  testing::internal::CaptureStderr();
  ASSERT_EQ(native_save("native_save_3.bin"), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string path = dir_ / "native_save_3.bin";
  EXPECT_TRUE(pf::contains(err, "[SAVE] saved " + path + "\n")) << err;
  EXPECT_FALSE(pf::exists(path + ".tmp"));
  const std::vector<u8> f = pf::read_file(path);
  // The FM block's own length word, and the model's state length.
  ASSERT_GE(f.size(), 156225u);
  const u32 n = le_load32(&f[156221]);
  EXPECT_EQ(n, kYmStateBytes);
  EXPECT_EQ(f.size(), 156297u + n);
  EXPECT_EQ(std::memcmp(f.data(), "QROWNS2\0", 8), 0);
  EXPECT_EQ(le_load32(&f[8 + 8]), g_regs.d[2]);  // D2 of the CpuBlock
  EXPECT_EQ(std::memcmp(&f[101], g_work_ram.bytes, 65536), 0);
  EXPECT_EQ(std::memcmp(&f[65637], g_machine.vdp.vram, 65536), 0);
  EXPECT_EQ(le_load64(&f[156213]), u64(video_frame_count));
}

TEST_F(NativeSave, RoundTripRestoresTheMachine) {
  audio_queue_reset();
  ASSERT_EQ(native_save("slot.bin"), 1);
  const StateDigest saved = ph::digest();
  const u64 saved_machine = machine_state_digest(nullptr);
  for (u32 i = 6; i < 12; ++i) ASSERT_TRUE(ph::tick(i));
  ASSERT_NE(machine_state_digest(nullptr), saved_machine);
  audio_queue_push(3, 4, 0x9F);  // a pending write of the abandoned timeline

  testing::internal::CaptureStderr();
  ASSERT_EQ(native_load("slot.bin"), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(err, "[LOAD] loaded " + (dir_ / "slot.bin") + "\n")) << err;
  EXPECT_EQ(machine_state_digest(nullptr), saved_machine);
  const StateDigest loaded = ph::digest();
  for (u32 p : {u32(kDigestCpu), u32(kDigestRam), u32(kDigestVdp), u32(kDigestBus), u32(kDigestFm),
                u32(kDigestPsg), u32(kDigestEvq)})
    EXPECT_EQ(loaded.part[p], saved.part[p]) << digest_part_name(int(p));
  EXPECT_EQ(audio_queue_pending(), 0u);
  EXPECT_EQ(g_history_clears, 1);
  // The game fiber goes on from where it was, on the loaded memory.
  ASSERT_TRUE(ph::tick(30));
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

TEST_F(NativeSave, SaveIntoAMissingDirectoryFailsToOpen) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_save("nodir/x.bin"), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(err, "[SAVE] failed to open " + (dir_ / "nodir/x.bin") + "\n")) << err;
}

TEST_F(NativeSave, AFailedSaveKeepsThePreviousSlot) {
  ASSERT_EQ(native_save("native_save_1.bin"), 1);
  const std::string path = dir_ / "native_save_1.bin";
  const std::vector<u8> previous = pf::read_file(path);
  for (u32 i = 6; i < 9; ++i) ASSERT_TRUE(ph::tick(i));

  for (int way = 0; way < 2; ++way) {
    testing::internal::CaptureStderr();
    int result;
    if (way == 0) {
      pf::FullDevice full;
      result = native_save("native_save_1.bin");
    } else {
      pf::FileSizeLimit limit(100000);
      result = native_save("native_save_1.bin");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0) << way;
    EXPECT_TRUE(pf::contains(err, "[SAVE] failed while writing " + path + "\n")) << err;
    EXPECT_FALSE(pf::contains(err, "[SAVE] saved")) << err;
    EXPECT_EQ(pf::read_file(path), previous) << way;
    EXPECT_FALSE(pf::exists(path + ".tmp")) << way;
  }
  // A good save replaces it.
  ASSERT_EQ(native_save("native_save_1.bin"), 1);
  EXPECT_NE(pf::read_file(path), previous);
}

TEST_F(NativeSave, RefusedFilesLeaveTheMachineUnchanged) {
  ASSERT_EQ(native_save("good.bin"), 1);
  const std::vector<u8> good = pf::read_file(dir_ / "good.bin");
  const u64 n = le_load32(&good[156221]);
  for (u32 i = 6; i < 10; ++i) ASSERT_TRUE(ph::tick(i));
  audio_queue_push(9, 4, 0x9F);

  struct Case {
    std::string what;
    std::vector<u8> bytes;
    const char* line;
  };
  std::vector<Case> cases;
  const char* failed = "[LOAD] failed/truncated ";
  const char* foreign = " is not an own-backend save (old format?)\n";
  // Cut at every block boundary and inside each block.
  for (u64 cut :
       {u64(8), u64(60), u64(101), u64(30000), u64(65637), u64(100000), u64(156213), u64(156221),
        u64(156225), u64(156245 + n), u64(156245 + n + 20), u64(156297 + n - 1)})
    cases.push_back({"cut at " + std::to_string(cut),
                     std::vector<u8>(good.begin(), good.begin() + long(cut)), failed});
  {
    std::vector<u8> b = good;
    b.push_back(0);
    cases.push_back({"one trailing byte", b, failed});
  }
  {
    std::vector<u8> b = good;
    b[65637 + 65782] = 0xFF;  // VDP line past the frame
    cases.push_back({"machine block refused", b, failed});
  }
  {
    std::vector<u8> b = good;
    le_store32(&b[156221], 5);  // an FM state of another length
    cases.push_back({"FM block refused", b, failed});
  }
  cases.push_back({"empty file", {}, foreign});
  cases.push_back(
      {"seven bytes of magic", std::vector<u8>(good.begin(), good.begin() + 7), foreign});
  {
    std::vector<u8> b = good;
    std::memcpy(b.data(), "QROWNS1\0", 8);
    cases.push_back({"foreign magic", b, foreign});
  }

  for (const Case& c : cases) {
    const std::string path = dir_ / "bad.bin";
    ASSERT_TRUE(pf::write_file(path, c.bytes));
    const Picture before = picture();
    testing::internal::CaptureStderr();
    EXPECT_EQ(native_load("bad.bin"), 0) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string expected = c.line == failed ? failed + path + "\n" : path + c.line;
    EXPECT_TRUE(pf::contains(err, expected)) << c.what << ": " << err;
    expect_same(before, picture(), c.what);
    EXPECT_EQ(g_history_clears, 0) << c.what;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_load("missing.bin"), 0);
  EXPECT_TRUE(pf::contains(testing::internal::GetCapturedStderr(),
                           "[LOAD] empty/missing " + (dir_ / "missing.bin") + "\n"));
  // The machine still runs after all that.
  ASSERT_TRUE(ph::tick(40));
}

}  // namespace
