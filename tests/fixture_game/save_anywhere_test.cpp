// Save states that load anywhere, on the fixture game: one play passes the
// places a player saves at (title, options page, pre-game picture, level 1
// standing, in a jump, with objects on screen, paused, the sub-area, the
// continue screen and the level-select screen), saves a file at each and
// records the next 600 frames (picture hash and machine digest) with a
// fixed input. Then, from each of those places (the live machine put back
// there through the in-process rollback blob), every other place's file is
// loaded. With the forced interpreter the same 600 frames must follow (the
// picture and the machine digest of each). Natively every load must take
// and the game run on at the saved place without a dispatch miss; the
// routines that were open at the save finish in the interpreter, which keeps
// its own time, so the frames after a native load drift from the original
// run's (the count of frames that still match is printed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/ram.h"
#include "persist/native_save.h"
#include "persist/rollback.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/tick_types.h"
#include "runtime/interp/floor.h"
#include "tests/fixture_game/image/frame_runner.h"

namespace {

constexpr u32 kFollow = 600;

s32 var(u32 address) { return s32(fg::ram32(address)); }
s32 x() { return var(ram::player_slot(0, ram::slot::WorldX)); }
s32 y() { return var(ram::player_slot(0, ram::slot::WorldY)); }

struct Frame {
  u64 hash, digest;
  bool operator==(const Frame& o) const { return hash == o.hash && digest == o.digest; }
};

// The input of the frames that follow a place: level places walk and jump,
// menus stand still.
u16 follow_pad(bool play, u32 k) {
  if (!play) return 0;
  return u16(kPadRight | ((k % 80) < 30 ? kPadB : 0));
}

struct Place {
  std::string name;
  bool play;
  std::string file;
  std::vector<u8> blob;  // the live machine at the place
  std::vector<Frame> follow;
};

class Tour {
 public:
  explicit Tour(bool interpreted) : interpreted_(interpreted) {
    char tmpl[] = "/tmp/qvl_anywhere_XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : "/tmp";
    if (interpreted) setenv("QUARVEL_FORCE_INTERP", "1", 1);
    else unsetenv("QUARVEL_FORCE_INTERP");
    floor_reset();
    fg::runner_boot();
  }
  ~Tour() {
    for (const Place& p : places) std::remove(p.file.c_str());
    rmdir(dir_.c_str());
    unsetenv("QUARVEL_FORCE_INTERP");
    fg::runner_finish();
    floor_reset();
  }

  void hold(u16 pad, u32 n) {
    for (u32 i = 0; i < n; ++i) ASSERT_TRUE(fg::runner_frames(1, pad));
  }
  bool until(u16 pad, const std::function<bool()>& done, u32 limit = 3000) {
    for (u32 i = 0; i < limit && !done(); ++i)
      if (!fg::runner_frames(1, pad)) return false;
    return done();
  }

  std::vector<u8> blob() {
    std::vector<u8> b(rb_state_size());
    b.resize(rb_state_save(b.data(), b.size()));
    return b;
  }
  void restore(const std::vector<u8>& b) { ASSERT_EQ(rb_state_load(b.data(), b.size()), 1); }

  std::vector<Frame> run_follow(bool play, u32 n = kFollow) {
    std::vector<Frame> out;
    for (u32 k = 0; k < n; ++k) {
      if (!fg::runner_frames(1, follow_pad(play, k))) break;
      out.push_back({fg::runner_frame_hash(), fg::runner_state_digest()});
    }
    return out;
  }

  // Saves here (a deferred save is run out), keeps the machine and records
  // what follows.
  void place(const std::string& name, bool play) {
    SCOPED_TRACE(name);
    Place p{name, play, dir_ + "/" + name + ".bin", {}, {}};
    const int saved = native_save(p.file.c_str());
    ASSERT_NE(saved, 0);
    for (u32 i = 0; i < kNativeSaveDeferFrames + 2 && native_save_pending(); ++i)
      ASSERT_TRUE(fg::runner_frames(1));
    ASSERT_EQ(native_save_pending(), nullptr);
    ASSERT_EQ(access(p.file.c_str(), R_OK), 0) << "no file for " << name;
    p.blob = blob();
    p.follow = run_follow(play);
    ASSERT_EQ(p.follow.size(), kFollow);
    restore(p.blob);
    places.push_back(p);
  }

  bool interpreted_;
  std::string dir_;
  std::vector<Place> places;
};

// The tour of the places, each reached from the one before (the sub-area
// and the level select branch off from earlier places).
void tour(Tour* t) {
  t->hold(0, 40);
  t->place("title", false);
  t->hold(kPadDown, 1);
  t->hold(0, 1);
  t->hold(kPadStart, 1);
  ASSERT_TRUE(t->until(0, [] { return fg::runner_text(7, 8, 5) == "MUSIC"; }));
  t->hold(0, 10);
  t->place("options", false);
  t->hold(kPadC, 1);
  t->hold(0, 30);
  t->hold(kPadStart, 1);
  ASSERT_TRUE(t->until(0, [] { return fg::runner_text(2, 17, 9) == "GET READY"; }));
  t->hold(0, 5);
  t->place("pregame", false);
  t->hold(kPadStart, 1);
  ASSERT_TRUE(t->until(0, [] {
    return var(ram::LevelResult) == 0 && var(ram::LevelTimer) == 200 && var(ram::LevelNumber) == 1;
  }));
  t->hold(0, 30);
  t->place("standing", true);
  const std::vector<u8> standing = t->places.back().blob;
  const s32 ground = y();
  t->hold(kPadB, 8);
  ASSERT_LT(y(), ground);
  t->place("jump", true);
  // Along level 1 to the objects from column 80 on (jumping what stops the
  // walk).
  // Walks right until x reaches target, jumping whatever stops the walk
  // for six frames.
  auto walk_right_to = [&](s32 target) {
    s32 last = x();
    u32 still = 0;
    for (u32 i = 0; i < 3000 && x() < target; ++i) {
      if (still >= 6) {
        t->hold(kPadRight | kPadB, 40);
        still = 0;
      }
      t->hold(kPadRight, 1);
      still = x() <= last ? still + 1 : 0;
      last = x();
    }
  };
  walk_right_to(1300);
  ASSERT_GE(x(), 1300);
  t->place("objects", true);
  t->hold(kPadStart, 2);
  t->hold(0, 10);
  ASSERT_EQ(var(ram::GamePaused), 1);
  t->place("paused", false);
  for (u16 button : {kPadC, kPadUp, kPadC, kPadUp})
    for (int press = 0; press < 3; ++press) {
      t->hold(button, 1);
      t->hold(0, 1);
    }
  ASSERT_TRUE(t->until(0, [] { return fg::ram32(ram::InputHook) == 0x00E8C4u; }, 200));
  t->hold(0, 5);
  t->place("level-select", false);
  // The sub-area: back to level 1's start, to the door at columns 55-56.
  t->restore(standing);
  walk_right_to(886);
  ASSERT_TRUE(t->until(0, [&] { return y() == ground; }, 120));
  ASSERT_TRUE(t->until(kPadDown, [] { return var(ram::LevelResult) != 0; }, 10));
  ASSERT_TRUE(t->until(0, [] { return var(ram::LevelResult) == 0 && var(ram::LevelTimer) == 200; }));
  t->hold(0, 30);
  ASSERT_EQ(var(ram::SubAreaFlag), 1);
  t->place("sub-area", true);
  // Out of lives as the attempt ends: the continue screen.
  fg::set_ram32(ram::player_slot(0, ram::slot::Counter), 0xFFFFFFFF);
  fg::set_ram32(ram::LevelResult, 1);
  ASSERT_TRUE(t->until(0, [] { return fg::runner_text(4, 1, 8) == "CONTINUE"; }));
  t->hold(0, 10);
  t->place("continue", false);
}

void every_pair(bool interpreted) {
  const u32 follow = interpreted ? kFollow : 120;
  Tour t(interpreted);
  tour(&t);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(t.places.size(), 10u);
  testing::internal::CaptureStderr();
  for (const Place& from : t.places) {
    for (const Place& to : t.places) {
      if (&from == &to) continue;
      SCOPED_TRACE("saved at " + to.name + ", loaded at " + from.name);
      t.restore(from.blob);
      const u32 misses = unique_miss_count();
      ASSERT_EQ(native_load(to.file.c_str()), 1);
      const std::vector<Frame> got = t.run_follow(to.play, follow);
      ASSERT_EQ(got.size(), follow);
      EXPECT_EQ(unique_miss_count(), misses);
      EXPECT_EQ(game_parked(), 0);
      u32 first = follow, hashes = 0;
      for (u32 k = 0; k < follow; ++k) {
        if (!(got[k] == to.follow[k]) && first == follow) first = k;
        hashes += got[k].hash == to.follow[k].hash;
      }
      if (interpreted)
        EXPECT_EQ(first, follow) << "first differing frame after the load";
      else
        std::printf("[anywhere] native: saved at %s, loaded at %s: pictures equal %u of %u\n",
                    to.name.c_str(), from.name.c_str(), hashes, follow);
    }
  }
  testing::internal::GetCapturedStderr();
}

TEST(SaveAnywhere, EveryPlaceFromEveryOtherNative) { every_pair(false); }
TEST(SaveAnywhere, EveryPlaceFromEveryOtherInterpreted) { every_pair(true); }

}  // namespace
