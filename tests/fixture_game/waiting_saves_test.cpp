// Saves that wait for a point the game can be resumed from, on the fixture
// game in level 1 (where a frame usually ends inside the play loop's work):
// several wait at once and are all written; a load asked for after a save
// comes after that save is written; the save-state menu says "SAVING" until
// the file exists and writes the slot's thumbnail after it, from the frame
// the save was taken in. Also the files whose stack pointer leaves no room
// for a call in work RAM, refused natively and under the forced interpreter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/ram.h"
#include "persist/dumps.h"
#include "persist/native_save.h"
#include "persist/rewind.h"
#include "persist/state_digest.h"
#include "persist/state_menu.h"
#include "runtime/bus/memory.h"
#include "runtime/common/crc32.h"
#include "runtime/common/le.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/tick_types.h"
#include "runtime/interp/floor.h"
#include "runtime/sound/audio_queue.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/persist/file_bytes.h"
#include "tests/persist/persist_files.h"

namespace {

constexpr size_t kCpu = 40;
constexpr size_t kA7 = kCpu + 60;
constexpr size_t kFrameCount = kCpu + 76;

s32 world_x() { return s32(fg::ram32(ram::player_slot(0, ram::slot::WorldX))); }

// Start, the pre-game picture, then a few frames into level 1.
void into_level() {
  ASSERT_TRUE(fg::runner_frames(40));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(200));
  ASSERT_EQ(fg::ram32(ram::LevelNumber), 1u);
}

// Walks right until a save asked for now has to wait for its point.
void until_a_save_waits() {
  for (int i = 0; i < 50; ++i) {
    ResumePoint p;
    const char* why = "";
    if (!resume_point_find(&p, &why)) return;
    ASSERT_TRUE(fg::runner_frames(1, kPadRight));
  }
  FAIL() << "every frame of level play ended at a known point";
}

// A frame the host would describe: one colour, so that a thumbnail made
// from it shows which frame it came from.
u32 g_frame_pixels[320 * 224];
void test_frame(ScreenshotFrame* out) { *out = {g_frame_pixels, 320, 224, 320}; }

std::vector<u8> digest_bytes() {
  StateDigest d;
  rb_state_digest(&d);
  std::vector<u8> out(8 * (kDigestPartCount + 2));
  le_store64(out.data(), d.combined);
  for (u32 i = 0; i < kDigestPartCount; ++i) le_store64(&out[8 + 8 * i], d.part[i]);
  le_store64(&out[8 * (kDigestPartCount + 1)], machine_state_digest(nullptr));
  return out;
}

// Whether the menu's overlay shows text at (x, y) in colour: every pixel
// of the text's glyphs has it.
bool drawn(const char* text, int x, int y, u32 colour) {
  const u32* pixels = nullptr;
  int w = 0, h = 0;
  if (!state_menu_render(&pixels, &w, &h)) return false;
  static u32 mask[kOverlayWidth * kOverlayHeight];
  std::memset(mask, 0, sizeof mask);
  overlay_text(mask, w, h, x, y, text, 1, 1);
  int set = 0;
  for (int i = 0; i < w * h; ++i) {
    if (!mask[i]) continue;
    ++set;
    if (pixels[i] != colour) return false;
  }
  return set > 0;
}

timespec mtime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

class WaitingSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QUARVEL_FORCE_INTERP");
    floor_reset();
    fg::runner_boot();
    rewind_init((dir_.path() + "/").c_str(), 0, 60, 6);
    screenshot_set_source(test_frame);
  }
  void TearDown() override {
    screenshot_set_source(nullptr);
    rewind_shutdown();
    fg::runner_force_interpreter(false);
    fg::runner_finish();
    floor_reset();
  }
  pf::ExeDir dir_;
};

TEST_F(WaitingSaves, TwoSavesAskedTogetherAreBothWritten) {
  into_level();
  until_a_save_waits();
  testing::internal::CaptureStderr();
  ASSERT_EQ(native_save("a.bin"), 2);
  ASSERT_EQ(native_save("b.bin"), 2);
  EXPECT_EQ(native_save_waiting_count(), 2u);
  ASSERT_TRUE(fg::runner_frames(1, kPadRight));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(native_save_waiting_count(), 0u) << err;
  const std::vector<u8> a = pf::read_file(dir_ / "a.bin");
  const std::vector<u8> b = pf::read_file(dir_ / "b.bin");
  ASSERT_GT(a.size(), kNativeSaveFixedSize) << err;
  EXPECT_EQ(a, b);  // taken at the same point
  EXPECT_LT(err.find("[SAVE] saved " + (dir_ / "a.bin")), err.find("[SAVE] saved " + (dir_ / "b.bin")));
  testing::internal::CaptureStderr();
  EXPECT_EQ(native_load("b.bin"), 1);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(fg::runner_frames(30, kPadRight));
}

// SAVE then LOAD of the same name in one go: the load reads the file the
// save has just written, not the older one under that name.
TEST_F(WaitingSaves, ALoadAfterASaveLoadsWhatThatSaveWrote) {
  into_level();
  testing::internal::CaptureStderr();
  ASSERT_NE(native_save("s.bin"), 0);
  for (int i = 0; i < 5 && native_save_waiting_count(); ++i) ASSERT_TRUE(fg::runner_frames(1));
  const std::vector<u8> old = pf::read_file(dir_ / "s.bin");
  ASSERT_FALSE(old.empty());
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(fg::runner_frames(1, kPadRight));
  until_a_save_waits();
  const s32 x_asked = world_x();
  ASSERT_EQ(native_save("s.bin"), 2);
  ASSERT_EQ(native_load("s.bin"), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::vector<u8> now = pf::read_file(dir_ / "s.bin");
  ASSERT_GT(now.size(), kNativeSaveFixedSize);
  EXPECT_GT(le_load64(&now[kFrameCount]), le_load64(&old[kFrameCount]) + 50);
  const size_t saved = err.rfind("[SAVE] saved " + (dir_ / "s.bin"));
  const size_t loaded = err.find("[LOAD] loaded " + (dir_ / "s.bin"));
  ASSERT_NE(loaded, std::string::npos) << err;
  EXPECT_LT(saved, loaded) << err;
  // The game stands where the save was asked for, not 60 frames back.
  EXPECT_LE(std::abs(world_x() - x_asked), 4);
  EXPECT_FALSE(pf::contains(err, "dropped")) << err;
}

TEST_F(WaitingSaves, TheMenuSaysSavingUntilTheFileExists) {
  into_level();
  for (u32& p : g_frame_pixels) p = 0xFF3366CCu;
  until_a_save_waits();
  ASSERT_EQ(slot_menu_open(), 1);
  state_menu_move(1);  // slot 2
  testing::internal::CaptureStderr();
  ASSERT_EQ(slot_menu_save(), 2);
  const std::string slot = dir_ / "native_save_2.bin";
  EXPECT_STREQ(g_state_menu.status, "SLOT 2 SAVING...");
  EXPECT_EQ(slot_saving(2), 1);
  EXPECT_FALSE(pf::exists(slot));
  EXPECT_FALSE(pf::exists(slot + ".thumb"));  // no picture for a file that is not there
  EXPECT_EQ(g_state_menu.slot_exists[1], 0);
  // What the menu shows: "SAVING" on slot 2's card (the second card of the
  // first row) and the foot line.
  EXPECT_TRUE(drawn("SAVING", 20 + 207 + 39, 68 + 44, 0xFFF2F1EAu));
  EXPECT_TRUE(drawn("SLOT 2 SAVING...", 22, 421, 0xFFF6C66Bu));
  EXPECT_FALSE(drawn("EMPTY", 20 + 207 + 43, 68 + 44, 0xFFF2F1EAu));
  // The menu's pass lets one frame run: the save is taken in it.
  EXPECT_EQ(native_save_settle(1), 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(pf::exists(slot)) << err;
  ASSERT_TRUE(pf::exists(slot + ".thumb")) << err;
  EXPECT_EQ(slot_saving(2), 0);
  EXPECT_STREQ(g_state_menu.status, "SLOT 2 SAVED");
  EXPECT_EQ(g_state_menu.slot_exists[1], 1);
  ASSERT_EQ(g_state_menu.slot_thumb_valid[1], 1);
  EXPECT_EQ(g_state_menu.slot_thumbs[1][45 * 128 + 64], 0xFF3366CCu);  // the frame's picture
  EXPECT_TRUE(drawn("SLOT 2 SAVED", 22, 421, 0xFFF6C66Bu));
  EXPECT_FALSE(drawn("SAVING", 20 + 207 + 39, 68 + 44, 0xFFF2F1EAu));
  const timespec s = mtime(slot), t = mtime(slot + ".thumb");
  EXPECT_TRUE(t.tv_sec > s.tv_sec || (t.tv_sec == s.tv_sec && t.tv_nsec >= s.tv_nsec));
  state_menu_close();
}

// Shift+F2 then Shift+F3 before the next frame (the keys' path: the save,
// then the slot's thumbnail): both slots are written, and neither thumbnail
// exists before its save file does.
TEST_F(WaitingSaves, TwoSlotKeysInOneFrameWriteBothSlotsAndTheirPictures) {
  into_level();
  for (u32& p : g_frame_pixels) p = 0xFF55AA11u;
  until_a_save_waits();
  testing::internal::CaptureStderr();
  for (int slot : {2, 3}) {
    ASSERT_EQ(native_save(("native_save_" + std::to_string(slot) + ".bin").c_str()), 2);
    slot_thumbnail_write(slot);
  }
  for (int slot : {2, 3}) {
    EXPECT_FALSE(pf::exists(dir_ / ("native_save_" + std::to_string(slot) + ".bin.thumb")));
    EXPECT_EQ(slot_saving(slot), 1);
  }
  ASSERT_TRUE(fg::runner_frames(1, kPadRight));
  const std::string err = testing::internal::GetCapturedStderr();
  for (int slot : {2, 3}) {
    const std::string path = dir_ / ("native_save_" + std::to_string(slot) + ".bin");
    EXPECT_TRUE(pf::exists(path)) << err;
    const std::vector<u8> thumb = pf::read_file(path + ".thumb");
    ASSERT_EQ(thumb.size(), size_t(kSlotThumbSize)) << err;
    EXPECT_EQ(le_load32(&thumb[8 + 4 * (45 * 128 + 64)]), 0xFF55AA11u);
  }
}

// S on slot 2 and Return on slot 1 in one visit: slot 2 is written, with
// its thumbnail, before slot 1 is loaded.
TEST_F(WaitingSaves, SaveThenLoadInOneMenuVisit) {
  into_level();
  testing::internal::CaptureStderr();
  ASSERT_NE(native_save("native_save_1.bin"), 0);
  for (int i = 0; i < 5 && native_save_waiting_count(); ++i) ASSERT_TRUE(fg::runner_frames(1));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(fg::runner_frames(1, kPadRight));
  until_a_save_waits();
  ASSERT_EQ(slot_menu_open(), 1);
  state_menu_move(1);
  ASSERT_EQ(slot_menu_save(), 2);
  state_menu_move(-1);
  EXPECT_EQ(state_menu_activate(), 1);  // loaded: the menu closes
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string two = dir_ / "native_save_2.bin", one = dir_ / "native_save_1.bin";
  EXPECT_TRUE(pf::exists(two)) << err;
  EXPECT_TRUE(pf::exists(two + ".thumb")) << err;
  const size_t saved = err.find("[SAVE] saved " + two);
  const size_t loaded = err.find("[LOAD] loaded " + one);
  ASSERT_NE(saved, std::string::npos) << err;
  ASSERT_NE(loaded, std::string::npos) << err;
  EXPECT_LT(saved, loaded);
  EXPECT_EQ(state_menu_mode(), kStateMenuClosed);
}

// A stack pointer with no room below it in work RAM for a call (the game
// keeps its interrupt hooks at the bottom of work RAM) cannot be resumed:
// such a file is refused before anything changes, and the game runs on.
// Before, it was loaded and the first interrupt ran main-program code that
// waited for a blank inside the handler, and the instruction watchdog ended
// the run.
class StackRoom : public WaitingSaves, public ::testing::WithParamInterface<bool> {};

TEST_P(StackRoom, AStackWithoutRoomForACallIsRefused) {
  if (GetParam()) {
    fg::runner_force_interpreter(true);
    fg::runner_boot();
  }
  into_level();
  testing::internal::CaptureStderr();
  ASSERT_NE(native_save("good.bin"), 0);
  for (int i = 0; i < 5 && native_save_waiting_count(); ++i) ASSERT_TRUE(fg::runner_frames(1));
  testing::internal::GetCapturedStderr();
  const std::vector<u8> good = pf::read_file(dir_ / "good.bin");
  ASSERT_GT(good.size(), kNativeSaveFixedSize);
  ASSERT_TRUE(fg::runner_frames(20, kPadRight));
  for (const u32 a7 : {0x00FF0000u, 0xFFFF0000u, 0x00FF0002u, 0x00FF0008u, 0x00FF003Cu,
                       0x00400000u, 0x00000100u}) {
    SCOPED_TRACE(a7);
    std::vector<u8> bad = good;
    le_store32(&bad[kA7], a7);
    le_store32(&bad[12], crc32_update(0, bad.data() + 16, bad.size() - 16));
    ASSERT_TRUE(pf::write_file(dir_ / "bad.bin", bad));
    const std::vector<u8> before = digest_bytes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(native_load("bad.bin"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pf::contains(err, "[LOAD] " + (dir_ / "bad.bin") +
                                      " refused: a stack pointer without room for a call in work RAM\n"))
        << err;
    EXPECT_EQ(digest_bytes(), before);
  }
  // The game goes on, and a file with room loads and plays.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(fg::runner_frames(300, kPadRight));
  EXPECT_EQ(native_load("good.bin"), 1);
  ASSERT_TRUE(fg::runner_frames(60, kPadRight));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(pf::contains(err, "[RESUME]")) << err;
}

INSTANTIATE_TEST_SUITE_P(NativeAndInterpreted, StackRoom, ::testing::Values(false, true));

}  // namespace
