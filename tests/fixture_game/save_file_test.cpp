// The save file on the fixture game: its layout, a round trip, the deferred
// save, failed saves that keep the previous slot, and refused files (cut,
// damaged, of the earlier layout, with values no 68000 holds, for another
// game image) that leave the machine exactly as it was. Also the loader's
// fixed-seed mutation run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/ram.h"
#include "persist/native_save.h"
#include "persist/rollback.h"
#include "persist/state_digest.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/crc32.h"
#include "runtime/common/le.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/engine/tick_types.h"
#include "runtime/interp/floor.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/ym2612.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/persist/file_bytes.h"
#include "tests/persist/persist_files.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_names.h"

namespace {

constexpr size_t kResume = 16, kCpu = 40, kSched = 133, kRam = 301, kMachine = 65837,
                 kFm = 156421;

std::vector<u8> picture() {
  StateDigest d;
  rb_state_digest(&d);
  std::vector<u8> out(8 * (kDigestPartCount + 3));
  le_store64(out.data(), d.combined);
  for (u32 i = 0; i < kDigestPartCount; ++i) le_store64(&out[8 + 8 * i], d.part[i]);
  le_store64(&out[8 * (kDigestPartCount + 1)], machine_state_digest(nullptr));
  le_store64(&out[8 * (kDigestPartCount + 2)], audio_queue_pending());
  return out;
}

// The CRC of a file whose body a test changed on purpose.
void reseal(std::vector<u8>& f) {
  le_store32(&f[12], crc32_update(0, f.data() + 16, f.size() - 16));
}

class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QUARVEL_FORCE_INTERP");
    floor_reset();
    fg::runner_boot();
    ASSERT_TRUE(fg::runner_frames(40));  // the title, waiting for the blank
  }
  void TearDown() override {
    fg::runner_finish();
    floor_reset();
  }
  // Saves and runs a deferred save out; the file's bytes.
  std::vector<u8> save(const std::string& name) {
    const int r = native_save(name.c_str());
    EXPECT_NE(r, 0);
    for (u32 i = 0; i < kNativeSaveDeferFrames + 2 && native_save_pending(); ++i)
      fg::runner_frames(1);
    return pf::read_file(dir_ / name);
  }
  pf::ExeDir dir_;
};

TEST_F(SaveFile, LayoutAtTheTitle) {
  testing::internal::CaptureStderr();
  ASSERT_EQ(native_save("s.bin"), 1);  // the title waits for the blank: no deferral
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(err, "[SAVE] saved " + (dir_ / "s.bin") + "\n")) << err;
  const std::vector<u8> f = pf::read_file(dir_ / "s.bin");
  ASSERT_GE(f.size(), kNativeSaveFixedSize);
  EXPECT_EQ(std::memcmp(f.data(), "QROWNS4\0", 8), 0);
  EXPECT_EQ(le_load32(&f[8]), f.size() - 16);
  EXPECT_EQ(le_load32(&f[12]), crc32_update(0, f.data() + 16, f.size() - 16));
  const u32 n = le_load32(&f[kFm]);
  EXPECT_EQ(n, kYmStateBytes);
  EXPECT_EQ(f.size(), kNativeSaveFixedSize + n);  // no sound writes pending between frames
  // In wait_next_vblank's status loops: a read or one of their instructions.
  const u32 kind = le_load32(&f[kResume]), pc = le_load32(&f[kResume + 4]);
  EXPECT_TRUE(kind == kResumeAtRead || kind == kResumeAtInsn) << kind;
  EXPECT_GE(pc, 0x001212u);
  EXPECT_LT(pc, 0x00122Eu);
  EXPECT_EQ(le_load32(&f[kResume + 12]), resume_rom_crc32());
  EXPECT_EQ(le_load32(&f[kResume + 16]), 0xFFFFFFFFu);  // between frames
  EXPECT_EQ(le_load32(&f[kCpu + 8]), g_regs.d[2]);
  EXPECT_EQ(le_load64(&f[kSched]), le_load64(&f[kCpu + 76]));
  EXPECT_EQ(std::memcmp(&f[kRam], g_work_ram.bytes, 65536), 0);
  EXPECT_EQ(std::memcmp(&f[kMachine], g_machine.vdp.vram, 65536), 0);
}

TEST_F(SaveFile, RoundTripAndADeferredSaveInLevelPlay) {
  // Into level 1: there a frame ends inside the play loop's work, so the
  // save is taken inside the next frame, where the game waits for the blank.
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(200));
  ASSERT_EQ(fg::ram32(ram::LevelNumber), 1u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_save("play.bin"), 2);
  EXPECT_NE(native_save_pending(), nullptr);
  EXPECT_FALSE(pf::exists(dir_ / "play.bin"));
  ASSERT_TRUE(fg::runner_frames(1, kPadRight));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(err, "[SAVE] deferred " + (dir_ / "play.bin") + ": ")) << err;
  EXPECT_TRUE(pf::contains(err, "[SAVE] saved " + (dir_ / "play.bin") + "\n")) << err;
  EXPECT_EQ(native_save_pending(), nullptr);
  const std::vector<u8> f = pf::read_file(dir_ / "play.bin");
  ASSERT_GT(f.size(), kNativeSaveFixedSize);
  EXPECT_LT(le_load32(&f[kResume + 16]), 262u);  // taken inside the frame
  const s32 x_saved = s32(fg::ram32(ram::player_slot(0, ram::slot::WorldX)));
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(fg::runner_frames(1, kPadLeft));
  testing::internal::CaptureStderr();
  ASSERT_EQ(native_load("play.bin"), 1);
  const std::string loaded = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(loaded, "[LOAD] loaded " + (dir_ / "play.bin") + "\n")) << loaded;
  // The load played the rest of the frame the file was taken in; the game
  // goes on in level 1 from the saved place, walking right, with every
  // call found.
  EXPECT_EQ(fg::ram32(ram::LevelNumber), 1u);
  const s32 x_loaded = s32(fg::ram32(ram::player_slot(0, ram::slot::WorldX)));
  EXPECT_LE(std::abs(x_loaded - x_saved), 4);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(fg::runner_frames(1, kPadRight));
  const std::string ran = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(pf::contains(ran, "dispatch miss")) << ran;
  EXPECT_FALSE(pf::contains(ran, "[RESUME]")) << ran;
  EXPECT_EQ(unique_miss_count(), 0u);
  EXPECT_GT(s32(fg::ram32(ram::player_slot(0, ram::slot::WorldX))), x_loaded + 40);
  // A resumed game saves again (the file may wait for a point again).
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save("again.bin").empty());
  testing::internal::GetCapturedStderr();
}

TEST_F(SaveFile, AFailedSaveKeepsThePreviousSlot) {
  const std::vector<u8> previous = save("native_save_1.bin");
  ASSERT_FALSE(previous.empty());
  ASSERT_TRUE(fg::runner_frames(3));
  const std::string path = dir_ / "native_save_1.bin";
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
    // The reason: the full device's, or the size limit's.
    const std::string why = std::strerror(way == 0 ? ENOSPC : EFBIG);
    EXPECT_TRUE(pf::contains(err, "[SAVE] failed while writing " + path + ": " + why + "\n"))
        << err;
    EXPECT_EQ(pf::read_file(path), previous) << way;
    EXPECT_FALSE(pf::exists(path + ".tmp")) << way;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_save("nodir/x.bin"), 0);
  EXPECT_TRUE(pf::contains(testing::internal::GetCapturedStderr(),
                           "[SAVE] failed to open " + (dir_ / "nodir/x.bin") + ": " +
                               std::strerror(ENOENT) + "\n"));
  // Every temporary name beside the slot taken: that, not the slot, is
  // what the line names.
  const std::vector<std::string> taken = test_files::temp_names_beside(path);
  for (const std::string& name : taken) ASSERT_TRUE(pf::write_file(name, {1}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_save("native_save_1.bin"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[SAVE] failed to open " + path + ": no temporary name beside it was free\n");
  EXPECT_EQ(pf::read_file(path), previous);
  for (const std::string& name : taken) EXPECT_EQ(pf::read_file(name), std::vector<u8>{1});
}

TEST_F(SaveFile, RefusedFilesLeaveTheMachineUnchanged) {
  const std::vector<u8> good = save("good.bin");
  ASSERT_GE(good.size(), kNativeSaveFixedSize);
  ASSERT_TRUE(fg::runner_frames(4));

  struct Case {
    std::string what;
    std::vector<u8> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  auto edit = [&](const std::string& what, const char* reason, auto&& change, bool sealed) {
    std::vector<u8> b = good;
    change(b);
    if (sealed) reseal(b);
    cases.push_back({what, b, reason});
  };
  for (size_t cut : {size_t(7), size_t(16), size_t(100), size_t(kMachine), good.size() - 1})
    cases.push_back({"cut at " + std::to_string(cut),
                     std::vector<u8>(good.begin(), good.begin() + long(cut)),
                     cut < 8 ? "not a save state" : "truncated"});
  edit("one trailing byte", "trailing bytes", [](std::vector<u8>& b) { b.push_back(0); }, false);
  cases.push_back({"empty", {}, "empty/missing"});
  edit("foreign magic", "not a save state", [](std::vector<u8>& b) { b[6] = '9'; }, false);
  edit("earlier layout", "earlier layout", [](std::vector<u8>& b) { b[6] = '2'; }, false);
  // Any damage to the body: the checksum.
  for (size_t at : {size_t(kResume + 4), size_t(kCpu + 64), size_t(kRam + 0x5000), size_t(kFm + 100),
                    good.size() - 3})
    edit("bit flipped at " + std::to_string(at), "checksum mismatch",
         [at](std::vector<u8>& b) { b[at] ^= 0x10; }, false);
  // Values no 68000 run holds, with a checksum that matches.
  edit("SR bit 6", "SR holds bits", [](std::vector<u8>& b) { b[kCpu + 64] |= 0x40; }, true);
  edit("SR $FFFF", "SR holds bits", [](std::vector<u8>& b) { le_store16(&b[kCpu + 64], 0xFFFF); },
       true);
  edit("odd A7", "odd A7", [](std::vector<u8>& b) { b[kCpu + 60] |= 1; }, true);
  edit("odd PC", "odd PC", [](std::vector<u8>& b) { b[kCpu + 68] |= 1; }, true);
  edit("frame count 2^64-1", "frame count",
       [](std::vector<u8>& b) {
         le_store64(&b[kCpu + 76], ~0ull);
         le_store64(&b[kSched], ~0ull);
       },
       true);
  edit("frame counts disagree", "disagree", [](std::vector<u8>& b) { b[kSched] ^= 1; }, true);
  edit("handler running", "interrupt handler", [](std::vector<u8>& b) { b[kSched + 60] = 1; },
       true);
  edit("odd resume position", "outside the game's code",
       [](std::vector<u8>& b) { b[kResume + 4] |= 1; }, true);
  edit("resume position past the image", "outside the game's code",
       [](std::vector<u8>& b) { le_store32(&b[kResume + 4], 0xFFFFFE); }, true);
  edit("no resume position", "no resume position",
       [](std::vector<u8>& b) { le_store32(&b[kResume], 0); }, true);
  edit("another game image", "another game image",
       [](std::vector<u8>& b) { b[kResume + 12] ^= 1; }, true);
  edit("frame line 262", "frame line", [](std::vector<u8>& b) { le_store32(&b[kResume + 16], 262); },
       true);
  edit("VDP line past the frame", "cannot hold",
       [](std::vector<u8>& b) { b[kMachine + 65782] = 0xFF; }, true);
  edit("FM state of another length", "cannot hold",
       [](std::vector<u8>& b) { le_store32(&b[kFm], 5); }, true);

  for (const Case& c : cases) {
    ASSERT_TRUE(pf::write_file(dir_ / "bad.bin", c.bytes));
    const std::vector<u8> before = picture();
    testing::internal::CaptureStderr();
    EXPECT_EQ(native_load("bad.bin"), 0) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pf::contains(err, "[LOAD] ")) << c.what << ": " << err;
    EXPECT_TRUE(pf::contains(err, c.reason)) << c.what << ": " << err;
    EXPECT_EQ(picture(), before) << c.what;
  }
  // The machine still runs, and the good file still loads.
  ASSERT_TRUE(fg::runner_frames(10));
  ASSERT_TRUE(pf::write_file(dir_ / "bad.bin", good));
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_load("bad.bin"), 1);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(fg::runner_frames(10));
}

TEST_F(SaveFile, FixedSeedMutations) {
  const std::vector<u8> good = save("good.bin");
  ASSERT_TRUE(fg::runner_frames(4));
  const std::vector<u8> live = save("live.bin");
  ASSERT_FALSE(good.empty());
  ASSERT_FALSE(live.empty());
  const std::vector<mutation::Field> fields = {
      {0, 8},           {8, 4},           {12, 4},          {kResume, 4},      {kResume + 4, 4},
      {kResume + 16, 4}, {kCpu + 60, 4},  {kCpu + 64, 2},   {kCpu + 68, 4},    {kCpu + 76, 8},
      {kSched + 60, 4}, {kSched + 80, 4}, {kMachine + 65768, 1}, {kFm, 4}};
  // Half of the inputs keep a matching checksum, so that the value checks
  // behind it are reached too.
  u32 turn = 0;
  mutation::Loader l;
  l.load = [&](const std::vector<u8>& b) {
    std::vector<u8> in = b;
    if (b != live && (++turn & 1) && in.size() > 16) reseal(in);
    if (!pf::write_file(dir_ / "in.bin", in)) return 0;
    return native_load("in.bin");
  };
  l.save = [&] {
    native_save("out.bin");
    return pf::read_file(dir_ / "out.bin");
  };
  l.state = picture;
  l.run = [] { fg::runner_frames(3); };
  mutation::Mutator m(0x5A7E);
  testing::internal::CaptureStderr();
  const mutation::Tally t = mutation::drive(m, good, live, fields, 200, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.refused, 0);
  EXPECT_GT(t.accepted, 0);
}

}  // namespace
