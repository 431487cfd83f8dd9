// Save states that load anywhere, on the fixture game: one play passes the
// places a player saves at (title, options page, pre-game picture, level 1
// standing, in a jump, with objects on screen, paused, the sub-area, the
// continue screen and the level-select screen), saves a file at each and
// records the next 600 frames (picture hash and machine digest) with a
// fixed input. Then, from each of those places (the live machine put back
// there through the in-process rollback blob), every other place's file is
// loaded, and the same 600 frames must follow (the picture and the machine
// digest of each), without a dispatch miss or a stop: natively (the
// routines that were open at the save finish in the interpreter at the
// native routines' charges) and with the forced interpreter. Saves that wait
// for a position are taken inside a frame, after some line's 68000 slice,
// so the table also covers loads that play the rest of a frame. Saves taken
// after a load, while the routines open at the first save still run in the
// interpreter, load as exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/ram.h"
#include "persist/native_save.h"
#include "persist/rollback.h"
#include "runtime/bus/bus_access.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/tick_types.h"
#include "runtime/interp/floor.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/support/temp_dir.h"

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

// QUARVEL_ANYWHERE_TRACE=<place>: a debugging aid for a native load that
// does not follow. Records every charge from the save at the place in the
// original run and from the load of its file elsewhere, and prints the
// first charge where the two differ (instructions, cycles and bus accesses
// since the save; the resumed side's 68000 position).
struct ChargeStep {
  u64 insn, ring;
  u32 frame_cycles, acc, pc, native_pc, native_kind;
};
std::vector<ChargeStep>* g_steps = nullptr;
// Where the save took the machine: the trace's length at the first slice
// end where a position is known (what a deferred save waits for).
size_t g_save_mark = 0;
bool g_marked = false;
void (*g_save_hook)(u32) = nullptr;
void marking_slice_end(u32 line) {
  ResumePoint p;
  const char* why = "";
  if (!g_marked && resume_point_find(&p, &why)) {
    g_save_mark = g_steps->size();
    g_marked = true;
    std::printf("[trace] saved at line %u: acc %u fc %u kind %u pc %06X\n", line, g_sched.cycle_acc,
                g_sched.frame_cycles, p.kind, p.pc);
  }
  g_save_hook(line);
}
const char* trace_name() { return std::getenv("QUARVEL_ANYWHERE_TRACE"); }
void record_charge() {
  if (g_steps->size() < 4000000)
    g_steps->push_back({g_insn_count, g_bus_ring.total, g_sched.frame_cycles, g_sched.cycle_acc,
                        g_regs.pc, g_native_resume_pc, g_native_resume_kind});
}
void trace_start(std::vector<ChargeStep>* steps) {
  g_steps = steps;
  g_charge_observer = record_charge;
  charge_gate_refresh();
}
void trace_stop() {
  g_charge_observer = nullptr;
  charge_gate_refresh();
  g_steps = nullptr;
}

void trace_compare(const std::string& name, const std::vector<ChargeStep>& all, size_t mark,
                   const std::vector<ChargeStep>& b) {
  if (all.size() <= mark || b.empty()) return;
  const std::vector<ChargeStep> a(all.begin() + long(mark), all.end());
  size_t i = 0;
  auto same = [&](size_t k) {
    return a[k].insn - a[0].insn == b[k].insn - b[0].insn &&
           a[k].ring - a[0].ring == b[k].ring - b[0].ring &&
           a[k].frame_cycles == b[k].frame_cycles && a[k].acc == b[k].acc;
  };
  while (i < a.size() && i < b.size() && same(i)) ++i;
  std::printf("[trace] %s: %zu and %zu charges, first difference at %zu\n", name.c_str(), a.size(),
              b.size(), i);
  const char* shown = std::getenv("QUARVEL_ANYWHERE_TRACE_SHOW");
  const size_t more = shown ? size_t(std::atoi(shown)) : 4;
  for (size_t k = i > 12 ? i - 12 : 0; k < i + more && k < a.size() && k < b.size(); ++k)
    std::printf(
        "[trace] %6zu  orig insn %6llu ring %6llu fc %8u acc %8u npc %06X/%u | "
        "resumed insn %6llu ring %6llu fc %8u acc %8u pc %06X npc %06X/%u\n",
        k, (unsigned long long)(a[k].insn - a[0].insn), (unsigned long long)(a[k].ring - a[0].ring),
        a[k].frame_cycles, a[k].acc, a[k].native_pc, a[k].native_kind,
        (unsigned long long)(b[k].insn - b[0].insn), (unsigned long long)(b[k].ring - b[0].ring),
        b[k].frame_cycles, b[k].acc, b[k].pc, b[k].native_pc, b[k].native_kind);
}
struct Place {
  std::string name;
  bool play;
  std::string file;
  std::vector<u8> blob;  // the live machine at the place
  std::vector<Frame> follow;
  std::vector<ChargeStep> trace;  // QUARVEL_ANYWHERE_TRACE
  size_t trace_mark = 0;
};

class Tour {
 public:
  explicit Tour(bool interpreted) : interpreted_(interpreted) {
    if (interpreted) setenv("QUARVEL_FORCE_INTERP", "1", 1);
    else unsetenv("QUARVEL_FORCE_INTERP");
    floor_reset();
    fg::runner_boot();
  }
  ~Tour() {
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
    Place p{name, play, dir_ / (name + ".bin"), {}, {}, {}, 0};
    const bool tracing = trace_name() && name == trace_name();
    if (tracing) trace_start(&p.trace);
    g_marked = false;
    const int saved = native_save(p.file.c_str());
    ASSERT_NE(saved, 0);
    if (tracing && g_slice_end_hook) {
      g_save_hook = g_slice_end_hook;
      g_slice_end_hook = marking_slice_end;
    }
    for (u32 i = 0; i < kNativeSaveDeferFrames + 2 && native_save_pending(); ++i)
      ASSERT_TRUE(fg::runner_frames(1));
    ASSERT_EQ(native_save_pending(), nullptr);
    if (tracing) {
      p.trace_mark = g_marked ? g_save_mark : 0;
      ASSERT_TRUE(fg::runner_frames(3, follow_pad(play, 0)));
      trace_stop();
    }
    ASSERT_EQ(access(p.file.c_str(), R_OK), 0) << "no file for " << name;
    p.blob = blob();
    p.follow = run_follow(play);
    ASSERT_EQ(p.follow.size(), kFollow);
    restore(p.blob);
    places.push_back(p);
  }

  bool interpreted_;
  test_dirs::TempDir dir_{"qvl_anywhere"};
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
  const u32 follow = kFollow;
  Tour t(interpreted);
  tour(&t);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(t.places.size(), 10u);
  auto trace_load = [&](const Place& from, const Place& to) {
    t.restore(from.blob);
    std::vector<ChargeStep> resumed;
    trace_start(&resumed);
    EXPECT_EQ(native_load(to.file.c_str()), 1);
    t.run_follow(to.play, 3);
    trace_stop();
    trace_compare(to.name, to.trace, to.trace_mark, resumed);
  };
  if (const char* name = trace_name()) {
    for (const Place& p : t.places)
      if (p.name == name) trace_load(p.name == "title" ? t.places[1] : t.places[0], p);
  }
  testing::internal::CaptureStderr();
  auto load_and_compare = [&](const Place& from, const Place& to) {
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
    EXPECT_EQ(first, follow) << "first differing frame after the load (pictures equal: " << hashes
                             << " of " << follow << ")";
  };
  for (const Place& from : t.places)
    for (const Place& to : t.places)
      if (&from != &to && !trace_name()) load_and_compare(from, to);
  // Saves taken by a game that a load had resumed (its outer routines in
  // the interpreter) load as exactly: each place's file is loaded, played
  // for 40 frames and saved again, and that file loaded at the next place.
  const size_t n = t.places.size();
  for (size_t i = 0; i < n; ++i) {
    const Place to = t.places[i];
    t.restore(t.places[(i + 1) % n].blob);
    ASSERT_EQ(native_load(to.file.c_str()), 1);
    for (u32 k = 0; k < 40; ++k) ASSERT_TRUE(fg::runner_frames(1, follow_pad(to.play, k)));
    t.place(to.name + "-again", to.play);
    if (::testing::Test::HasFatalFailure()) break;
    if (trace_name() && t.places.back().name == trace_name())
      trace_load(t.places[(i + 2) % n], t.places.back());
    else if (!trace_name())
      load_and_compare(t.places[(i + 2) % n], t.places.back());
  }
  testing::internal::GetCapturedStderr();
}

TEST(SaveAnywhere, EveryPlaceFromEveryOtherNative) { every_pair(false); }
TEST(SaveAnywhere, EveryPlaceFromEveryOtherInterpreted) { every_pair(true); }

}  // namespace
