// player_pickup_check: the current player against the pickups, the enemies,
// the enemy shots and the platforms. Cases as the collision rules give them
// (boxes, rewards, launched pickups, the health meter, form changes and
// catches, pushes, landings and rides), the fixed call sites, the capacity
// of the pickup list, and the routine against its 68000 version from many
// random states.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/collision/routines.h"
#include "game/ram.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/scheduler.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

// Builds player states in RAM, runs player_pickup_check through the diff harness from kEntry, and
// checks RAM words, the sound-call counter and the drawn health icons afterwards. Each run starts
// from load(), which hands the blobs declared here to wf::load and resets both player slots and
// the four list counts. The put_* helpers then produce Poke lists that apply() writes in order.
// Case tables pair those inputs with expected words, and run_cases drives every table the same
// way. Separate tests cover slot ownership, per-site call counts, stack carry and return, and 400
// seeded random states.
QVL_FIXTURE_BLOB(player_pickup_check);
QVL_FIXTURE_BLOB(enemy_hit_check);
QVL_FIXTURE_BLOB(sfx_play_counter);  // counts the sound calls
QVL_FIXTURE_BLOB(world_remove);
QVL_FIXTURE_BLOB(video_tiles);

namespace {

// Entry address handed to dh::run with the native routine in every run of this file.
constexpr u32 kEntry = 0x008CF8;
// Read as a 16-bit word after each table case and compared with Case::sounds, the number of sound
// calls that case expects.
constexpr u32 kSfxCalls = 0xFF9000;  // the stand-in's call count (word)
// Slot 0's health word, kept apart from S(): the second-slot test shows a pickup changes this word
// even when slot 1 is current.
constexpr u32 kSlot0Health = 0xFF87FE;

// One 32-bit RAM word, used both as a write to make before the run (Case::set) and as a value to
// find after it (Case::expect).
struct Poke {
  u32 address;
  u32 value;
};
using Pokes = std::vector<Poke>;

// Always slot 0; tests that use slot 1 call ram::player_slot directly.
u32 S(u32 field) { return ram::player_slot(0, field); }
// Each list is a packed array whose stride is its record size, so pickup(2, 16) is PickupList + 40
// * 2 + 16 = PickupList + 96.
u32 pickup(u32 i, u32 field) { return ram::PickupList + 40 * i + field; }
u32 enemy(u32 i, u32 field) { return ram::EnemyList + 104 * i + field; }
u32 shot(u32 i, u32 field) { return ram::EnemyShotList + 40 * i + field; }
u32 platform(u32 i, u32 field) { return ram::PlatformList + 52 * i + field; }

// A pickup at (x, y) of a kind, with its timers.
Pokes put_pickup(u32 i, u32 kind, s32 x, s32 y, u32 anim = 0, u32 launch = 0) {
  // Fields 24 and 32 get nonzero fill values and field 36 starts at 0. The kind-1 case can then
  // see field 36 become 1 and field 20 become 50 when a pickup is collected but kept.
  return {{pickup(i, 8), u32(x)}, {pickup(i, 12), u32(y)}, {pickup(i, 16), kind},
          {pickup(i, 20), anim}, {pickup(i, 24), 0x2424}, {pickup(i, 28), launch},
          {pickup(i, 32), 0x3232}, {pickup(i, 36), 0}};
}
// Only the listed fields are written. The defaults give a 16 x 16 enemy with one hit point and
// gate 0, the shape the contact boxes in kContactCases are measured with.
Pokes put_enemy(u32 i, s32 x, s32 y, u32 kind = 1, s32 hp = 1, u32 gate = 0, u32 w = 16,
                u32 h = 16) {
  return {{enemy(i, 8), u32(x)}, {enemy(i, 12), u32(y)}, {enemy(i, 16), kind},
          {enemy(i, 28), w}, {enemy(i, 32), h}, {enemy(i, 48), u32(hp)}, {enemy(i, 76), gate}};
}
// Field 24 is the vertical speed the "falling shot" case sets to 2. The random test passes a bool
// there, so it gets only 0 or 1.
Pokes put_shot(u32 i, s32 x, s32 y, u32 kind = 1, u32 speed_y = 0) {
  return {{shot(i, 8), u32(x)}, {shot(i, 12), u32(y)}, {shot(i, 24), speed_y},
          {shot(i, 32), kind}};
}
// Field 36 starts at 7 so a case can tell a written 0 or 1 from no write. Kind 1 leaves it at 7,
// while kinds 3 and 4 set it to 1 when ridden and 0 otherwise. Field 48 starts at 0, so a kind-2
// platform can be seen marked spent.
Pokes put_platform(u32 i, s32 x, s32 y, u32 kind, u32 phase = 0) {
  return {{platform(i, 8), u32(x)}, {platform(i, 12), u32(y)}, {platform(i, 24), kind},
          {platform(i, 32), phase}, {platform(i, 36), 7}, {platform(i, 48), 0}};
}
// Takes the left list by value and appends the right one, so chains like Pokes{...} +
// put_pickup(...) + put_enemy(...) keep their order. Where two pokes hit one address, the later
// one wins when applied.
Pokes operator+(Pokes a, const Pokes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The player at (100, 100) in form 1 with health 5; the lists empty.
void load() {
  wf::load({WF_BLOB(player_pickup_check), WF_BLOB(enemy_hit_check), WF_BLOB(sfx_play_counter), WF_BLOB(world_remove),
            WF_BLOB(video_tiles)});
  // The plane width of 64 matches the row stride icons() uses to find name-table cells. These two
  // are 16-bit writes; everything else in load() is 32-bit.
  dh::set_ram16(ram::PlaneSize, 64);
  dh::set_ram16(ram::PlaneSize + 2, 32);
  dh::set_ram32(ram::CurrentSlot, 0);
  for (u32 s = 0; s < 2; ++s)
    for (u32 k = 0; k < 144; k += 4) dh::set_ram32(ram::player_slot(s, k), 0);
  dh::set_ram32(S(8), 100);
  dh::set_ram32(S(12), 100);
  dh::set_ram32(S(88), 1);
  dh::set_ram32(kSlot0Health, 5);
  dh::set_ram32(ram::SfxOption, 1);
  dh::set_ram32(ram::FallStep, 4);
  dh::set_ram32(ram::JumpExtension, 0x40);
  for (u32 a : {ram::PickupCount, ram::EnemyCount, ram::EnemyShotCount, ram::PlatformCount})
    dh::set_ram32(a, 0);
}

// Writes strictly in vector order, which is what makes a later poke override an earlier one to the
// same address.
void apply(const Pokes& pokes) {
  for (const Poke& p : pokes) dh::set_ram32(p.address, p.value);
}

// Health icons drawn: name-table words $A4A0 in columns 4-8 of rows 1-2.
u32 icons(const dh::State& st) {
  // Only ten cells are looked at, five in each of two rows, so the largest count is 10, the health
  // cap the cases expect.
  u32 n = 0;
  for (u32 row = 1; row <= 2; ++row)
    for (u32 col = 4; col <= 8; ++col) {
      // Cells are two bytes wide, so row 1 column 4 is 0xC000 + 2 * (4 + 64) = 0xC088. The word
      // matches only with 0xA4 in the first byte and 0xA0 in the second.
      const u32 a = 0xC000 + 2 * (col + row * 64);
      if (st.machine.vdp.vram[a] == 0xA4 && st.machine.vdp.vram[a + 1] == 0xA0) ++n;
    }
  return n;
}

// sounds and icons default to 0, so a case that omits them still asserts that no sound call was
// counted and no icon cell holds the pattern.
struct Case {
  const char* what;
  Pokes set;
  Pokes expect;
  u32 sounds = 0;
  u32 icons = 0;
};

// With the player at (100, 100), a pickup at (100, 122) has P.y = py + 22 and is taken, while
// (100, 123) is not. A taken pickup leaves the list, so the count drops to 0, except kind 1, which
// stays with animation 50. In the two-pickup case both kind-3 pickups go, health goes 5 + 2 + 2 =
// 9 with nine icons and two sounds, and the far kind-9 pickup moves to index 0, leaving count 1. A
// kind-1 that triggers a launch adds three kind-3 pickups after the kept one, so the count goes 1
// to 4, or 5 with the kind-2 award.
const Case kPickupCases[] = {
    // Box edges: P.y in py - 10 .. py + 22, P.x in px - 8 .. px + 18.
    {"P.y = py + 22 touches", Pokes{{ram::PickupCount, 1}} + put_pickup(0, 9, 100, 122),
     {{ram::PickupCount, 0}}, 1},
    {"P.y = py + 23 does not", Pokes{{ram::PickupCount, 1}} + put_pickup(0, 9, 100, 123),
     {{ram::PickupCount, 1}}},
    {"P.y = py - 10 touches", Pokes{{ram::PickupCount, 1}} + put_pickup(0, 9, 100, 90),
     {{ram::PickupCount, 0}}, 1},
    {"P.y = py - 11 does not", Pokes{{ram::PickupCount, 1}} + put_pickup(0, 9, 100, 89),
     {{ram::PickupCount, 1}}},
    {"P.x = px + 18 touches", Pokes{{ram::PickupCount, 1}} + put_pickup(0, 9, 118, 100),
     {{ram::PickupCount, 0}}, 1},
    {"P.x = px + 19 does not", Pokes{{ram::PickupCount, 1}} + put_pickup(0, 9, 119, 100),
     {{ram::PickupCount, 1}}},
    {"P.x = px - 8 touches", Pokes{{ram::PickupCount, 1}} + put_pickup(0, 9, 92, 100),
     {{ram::PickupCount, 0}}, 1},
    {"P.x = px - 9 does not", Pokes{{ram::PickupCount, 1}} + put_pickup(0, 9, 91, 100),
     {{ram::PickupCount, 1}}},
    // Timers.
    {"launch timer 1 is not collectable", Pokes{{ram::PickupCount, 1}} +
     put_pickup(0, 9, 100, 100, 0, 1), {{ram::PickupCount, 1}}},
    {"launch timer 24 is not collectable", Pokes{{ram::PickupCount, 1}} +
     put_pickup(0, 9, 100, 100, 0, 24), {{ram::PickupCount, 1}}},
    {"launch timer 25 is collectable", Pokes{{ram::PickupCount, 1}} +
     put_pickup(0, 9, 100, 100, 0, 25), {{ram::PickupCount, 0}}, 1},
    {"an animating pickup is not collectable", Pokes{{ram::PickupCount, 1}} +
     put_pickup(0, 1, 100, 100, 3), {{ram::PickupCount, 1}, {S(120), 0}}},
    {"no sound unless SfxOption is 1", Pokes{{ram::PickupCount, 1}, {ram::SfxOption, 2}} +
     put_pickup(0, 9, 100, 100), {{ram::PickupCount, 0}}, 0},
    // Kind 1.
    {"kind 1: score, count, collected, kept with animation 50",
     Pokes{{ram::PickupCount, 1}} + put_pickup(0, 1, 100, 100),
     {{ram::PickupCount, 1}, {S(120), 50}, {S(132), 1}, {S(136), 0}, {pickup(0, 36), 1},
      {pickup(0, 20), 50}, {pickup(1, 16), 0}}, 1},
    {"kind 1 in form 3 counts for form 3", Pokes{{ram::PickupCount, 1}, {S(88), 3}} +
     put_pickup(0, 1, 100, 100), {{S(132), 1}, {S(136), 1}}, 1},
    {"the fifth kind-1 pickup launches three kind-3 pickups",
     Pokes{{ram::PickupCount, 1}, {S(132), 4}} + put_pickup(0, 1, 100, 90),
     {{ram::PickupCount, 4}, {S(132), 5},
      {pickup(1, 16), 3}, {pickup(1, 8), 100}, {pickup(1, 12), 90}, {pickup(1, 24), 0},
      {pickup(1, 28), 1}, {pickup(1, 32), 0},
      {pickup(2, 16), 3}, {pickup(2, 8), 104}, {pickup(2, 12), 90}, {pickup(2, 32), 1},
      {pickup(3, 16), 3}, {pickup(3, 8), 96}, {pickup(3, 12), 90}, {pickup(3, 32), 2},
      {pickup(4, 16), 0}}, 1},
    {"the tenth also awards a kind-2 pickup and clears the form-3 count",
     Pokes{{ram::PickupCount, 1}, {S(132), 9}, {S(136), 7}} + put_pickup(0, 1, 100, 90),
     {{ram::PickupCount, 5}, {S(136), 0}, {pickup(4, 16), 2}, {pickup(4, 8), 100},
      {pickup(4, 12), 90}, {pickup(4, 24), 0}, {pickup(4, 28), 1}}, 1},
    {"in form 3 the award needs a form-3 count of 20",
     Pokes{{ram::PickupCount, 1}, {S(88), 3}, {S(132), 9}, {S(136), 19}} +
     put_pickup(0, 1, 100, 90), {{ram::PickupCount, 5}, {S(136), 0}, {pickup(4, 16), 2}}, 1},
    {"in form 3 a form-3 count of 6 gives no award",
     Pokes{{ram::PickupCount, 1}, {S(88), 3}, {S(132), 9}, {S(136), 5}} +
     put_pickup(0, 1, 100, 90), {{ram::PickupCount, 4}, {S(136), 6}, {pickup(4, 16), 0}}, 1},
    {"the 100th: count 0, a life, no launch, still the award",
     Pokes{{ram::PickupCount, 1}, {S(132), 99}, {S(60), 3}} + put_pickup(0, 1, 100, 90),
     {{ram::PickupCount, 2}, {S(132), 0}, {S(60), 4}, {pickup(1, 16), 2}}, 1},
    // Kinds 2 and 3, the health of slot 0 and its meter.
    {"kind 2 outside form 3 asks for a form change",
     Pokes{{ram::PickupCount, 1}} + put_pickup(0, 2, 100, 100),
     {{ram::PickupCount, 0}, {S(128), 1}, {kSlot0Health, 5}}, 1},
    {"kind 2 in form 3: a life, full health, ten icons",
     Pokes{{ram::PickupCount, 1}, {S(88), 3}, {S(60), 2}} + put_pickup(0, 2, 100, 100),
     {{ram::PickupCount, 0}, {S(128), 0}, {S(60), 3}, {kSlot0Health, 10}}, 1, 10},
    {"kind 3 in form 0 only scores", Pokes{{ram::PickupCount, 1}, {S(88), 0}} +
     put_pickup(0, 3, 100, 100), {{ram::PickupCount, 0}, {S(120), 500}, {kSlot0Health, 5}}, 1},
    {"kind 3: +2 health and the meter", Pokes{{ram::PickupCount, 1}} +
     put_pickup(0, 3, 100, 100), {{S(120), 500}, {kSlot0Health, 7}}, 1, 7},
    {"kind 3 at health 9 stops at 10", Pokes{{ram::PickupCount, 1}, {kSlot0Health, 9}} +
     put_pickup(0, 3, 100, 100), {{kSlot0Health, 10}}, 1, 10},
    {"kind 3 at health -5: no meter", Pokes{{ram::PickupCount, 1}, {kSlot0Health, u32(-5)}} +
     put_pickup(0, 3, 100, 100), {{kSlot0Health, u32(-3)}}, 1, 0},
    {"kind 3 at health -1: one icon", Pokes{{ram::PickupCount, 1}, {kSlot0Health, u32(-1)}} +
     put_pickup(0, 3, 100, 100), {{kSlot0Health, 1}}, 1, 1},
    {"two touching pickups are both taken in one pass",
     Pokes{{ram::PickupCount, 3}} + put_pickup(0, 3, 100, 100) + put_pickup(1, 3, 104, 100) +
     put_pickup(2, 9, 300, 100),
     {{ram::PickupCount, 1}, {S(120), 1000}, {pickup(0, 8), 300}}, 2, 9},
    // A full list takes no launched pickup (the bytes after it stay).
    {"24 pickups: the fifth kind-1 launches one, the list is full",
     Pokes{{ram::PickupCount, 24}, {S(132), 4}, {0xFF95DA, 0x11111111}, {0xFF95DE, 0x22222222},
           {0xFF95E2, 0x33333333}} + put_pickup(0, 1, 100, 90),
     {{ram::PickupCount, 25}, {pickup(24, 16), 3}, {pickup(24, 8), 100}, {0xFF95DA, 0x11111111},
      {0xFF95DE, 0x22222222}, {0xFF95E2, 0x33333333}}, 1},
    {"25 pickups: the tenth kind-1 launches and awards nothing",
     Pokes{{ram::PickupCount, 25}, {S(132), 9}, {S(136), 3}, {0xFF95DA, 0x11111111},
           {0xFF95E6, 0x44444444}, {0xFF95EA, 0x55555555}} + put_pickup(0, 1, 100, 90),
     {{ram::PickupCount, 25}, {S(132), 10}, {S(136), 0}, {0xFF95DA, 0x11111111},
      {0xFF95E6, 0x44444444}, {0xFF95EA, 0x55555555}}, 1},
};

// The cases read S(128) as the form-change request: 2 after an enemy or shot touch, 1 after a
// kind-2 pickup. They read S(92) as caught and S(80) as the hit guard. An enemy at (92, 100) is px
// - 8 and touches, while (91, 100) misses. An enemy with 0 hit points, or a kind-5 enemy whose
// gate is above 150, never touches. Once a touch sets S(128), the shot loop is skipped; a second
// touching enemy catches instead.
const Case kContactCases[] = {
    // A 16 x 16 enemy touches while E.y in py - 14 .. py + 22, E.x in px - 8 .. px + 12.
    {"an enemy at py + 22 changes the form", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 100, 122),
     {{S(128), 2}, {S(80), 1}, {S(92), 0}}},
    {"an enemy at py + 23 does not touch", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 100, 123),
     {{S(128), 0}, {S(80), 0}}},
    {"an enemy at py - 14 touches", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 100, 86),
     {{S(128), 2}}},
    {"an enemy at py - 15 does not", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 100, 85),
     {{S(128), 0}}},
    {"an enemy at px + 12 touches", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 112, 100),
     {{S(128), 2}}},
    {"an enemy at px + 13 does not", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 113, 100),
     {{S(128), 0}}},
    {"an enemy at px - 8 touches", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 92, 100),
     {{S(128), 2}}},
    {"an enemy at px - 9 does not", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 91, 100),
     {{S(128), 0}}},
    {"no hit points, no contact", Pokes{{ram::EnemyCount, 1}} + put_enemy(0, 100, 100, 1, 0),
     {{S(128), 0}, {S(92), 0}}},
    {"kind 5 touches at gate 150", Pokes{{ram::EnemyCount, 1}} +
     put_enemy(0, 100, 100, 5, 1, 150), {{S(128), 2}}},
    {"kind 5 does not at gate 151", Pokes{{ram::EnemyCount, 1}} +
     put_enemy(0, 100, 100, 5, 1, 151), {{S(128), 0}}},
    {"form 0 is caught", Pokes{{ram::EnemyCount, 1}, {S(88), 0}, {S(64), 9}, {S(68), 8}} +
     put_enemy(0, 100, 100), {{S(92), 1}, {S(64), 0}, {S(68), 0}, {S(128), 0}, {S(80), 0}}},
    {"a pending form change is caught", Pokes{{ram::EnemyCount, 1}, {S(128), 1}, {S(64), 9}} +
     put_enemy(0, 100, 100), {{S(92), 1}, {S(64), 0}, {S(128), 1}}},
    {"two enemies: the form change, then caught",
     Pokes{{ram::EnemyCount, 2}, {S(64), 9}} + put_enemy(0, 100, 100) + put_enemy(1, 104, 100),
     {{S(128), 2}, {S(80), 1}, {S(92), 1}, {S(64), 0}}},
    {"a hit guard skips both loops",
     Pokes{{ram::EnemyCount, 1}, {ram::EnemyShotCount, 1}, {S(80), 3}} +
     put_enemy(0, 100, 100) + put_shot(0, 100, 100), {{S(128), 0}, {S(92), 0}}},
    {"a form change in the enemy loop skips the shot loop",
     Pokes{{ram::EnemyCount, 1}, {ram::EnemyShotCount, 1}} + put_enemy(0, 100, 100) +
     put_shot(0, 100, 100), {{S(128), 2}, {S(92), 0}}},
    // A shot touches while H.y in py - 6 .. py + 22 and H.x in px .. px + 12.
    {"a shot at py + 22", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 100, 122), {{S(128), 2}}},
    {"a shot at py + 23", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 100, 123), {{S(128), 0}}},
    {"a shot at py - 6", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 100, 94), {{S(128), 2}}},
    {"a shot at py - 7", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 100, 93), {{S(128), 0}}},
    {"a shot at px + 12", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 112, 100), {{S(128), 2}}},
    {"a shot at px + 13", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 113, 100), {{S(128), 0}}},
    {"a shot at px", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 100, 100), {{S(128), 2}}},
    {"a shot at px - 1", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 99, 100), {{S(128), 0}}},
    {"a kind-2 shot does not hurt", Pokes{{ram::EnemyShotCount, 1}} + put_shot(0, 100, 100, 2),
     {{S(128), 0}}},
    {"a falling shot does not hurt", Pokes{{ram::EnemyShotCount, 1}} +
     put_shot(0, 100, 100, 1, 2), {{S(128), 0}}},
    {"a shot catches a player in form 0", Pokes{{ram::EnemyShotCount, 1}, {S(88), 0}} +
     put_shot(0, 100, 100), {{S(92), 1}}},
};

// The player at (100, 100); FallStep 4; JumpExtension $40.
const Case kPlatformCases[] = {
    {"an empty list leaves JumpExtension", Pokes{{ram::JumpExtension, 0x40}},
     {{ram::JumpExtension, 0x40}, {S(8), 100}, {S(12), 100}}},
    {"push to the left at px = L.x - 16", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 116, 100, 1), {{S(8), 98}, {S(12), 100}}},
    {"push to the left at px = L.x - 18", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 118, 100, 1), {{S(8), 98}}},
    {"no push at px = L.x - 19", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 119, 100, 1), {{S(8), 100}}},
    {"push to the right at px = L.x + 10", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 90, 100, 1), {{S(8), 102}}},
    {"push to the right at px = L.x", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 116, 1), {{S(8), 102}}},
    {"no push at py = L.y + 17", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 83, 1), {{S(8), 100}}},
    {"a landing at py = L.y - 28", Pokes{{ram::PlatformCount, 1}, {S(64), 7}} +
     put_platform(0, 100, 128, 1),
     {{S(12), 96}, {S(76), 1}, {S(32), 1}, {S(64), 0}, {platform(0, 32), 1},
      {platform(0, 48), 0}, {ram::JumpExtension, 0x40}}},
    {"a landing at py = L.y - 32 and px = L.x - 22", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 122, 132, 1), {{S(12), 96}, {S(76), 1}}},
    {"no landing at py = L.y - 33", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 133, 1), {{S(12), 100}, {S(76), 0}}},
    {"a landing keeps speed 50", Pokes{{ram::PlatformCount, 1}, {S(64), 50}} +
     put_platform(0, 100, 128, 1), {{S(64), 50}}},
    {"a landing clears speed 49", Pokes{{ram::PlatformCount, 1}, {S(64), 49}} +
     put_platform(0, 100, 128, 1), {{S(64), 0}}},
    {"a move flag keeps the speed", Pokes{{ram::PlatformCount, 1}, {S(64), 3}, {S(72), 1}} +
     put_platform(0, 100, 128, 1), {{S(64), 3}}},
    {"a jumping player gets no stand flag", Pokes{{ram::PlatformCount, 1}, {S(28), 1}} +
     put_platform(0, 100, 128, 1), {{S(76), 1}, {S(32), 0}}},
    {"a kind-2 platform landed on at timer 0 is spent", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 128, 2), {{platform(0, 32), 1}, {platform(0, 48), 1}}},
    {"a running timer is left alone", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 128, 2, 5), {{S(12), 96}, {platform(0, 32), 5}, {platform(0, 48), 0}}},
    {"kind 2 at timer 15 is not solid", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 128, 2, 15), {{S(12), 100}, {platform(0, 36), 7}}},
    {"kind 2 at timer 14 is", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 128, 2, 14), {{S(12), 96}}},
    {"an extended landing on kind 1 adds 8", Pokes{{ram::PlatformCount, 1}, {S(140), 1}} +
     put_platform(0, 100, 128, 1), {{ram::JumpExtension, 0x48}}},
    {"two platforms lift twice", Pokes{{ram::PlatformCount, 2}, {S(140), 1}} +
     put_platform(0, 100, 128, 1) + put_platform(1, 100, 124, 1),
     {{S(12), 92}, {ram::JumpExtension, 0x50}}},
    {"riding a kind-3 platform", Pokes{{ram::PlatformCount, 1}, {S(40), 1}, {S(64), 5}} +
     put_platform(0, 100, 128, 3),
     {{S(12), 96}, {S(76), 1}, {S(32), 1}, {S(40), 0}, {S(64), 0}, {platform(0, 36), 1}}},
    {"riding reaches px = L.x + 24 and py = L.y - 30", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 76, 130, 4), {{S(12), 96}, {platform(0, 36), 1}}},
    {"not riding at py = L.y - 31: the flag is cleared", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 131, 4), {{S(12), 100}, {platform(0, 36), 0}}},
    {"not riding at py = L.y - 25", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 125, 3), {{S(12), 100}, {platform(0, 36), 0}}},
    {"kind 1 has no riding flag", Pokes{{ram::PlatformCount, 1}} +
     put_platform(0, 100, 150, 1), {{platform(0, 36), 7}}},
    {"platforms run after a catch", Pokes{{ram::EnemyCount, 1}, {ram::PlatformCount, 1},
     {S(88), 0}} + put_enemy(0, 100, 100) + put_platform(0, 116, 100, 1),
     {{S(92), 1}, {S(8), 98}}},
};

// Every case starts from load(), so cases never depend on each other. SCOPED_TRACE tags each
// failure with the case text. EXPECT rather than ASSERT lets all mismatches in a table be reported
// in one run.
void run_cases(const Case* cases, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    load();
    apply(c.set);
    // The outcome's difference string must be empty. Its native register state is then checked for
    // preserved callee-saved registers before the expected words are read.
    const dh::Outcome o = dh::run(kEntry, &game::player_pickup_check);
    EXPECT_EQ(o.difference, "");
    EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
    // Expected words are compared as 32-bit values, and a failing address is printed in hex.
    for (const Poke& p : c.expect)
      EXPECT_EQ(dh::ram32(p.address), p.value) << std::hex << p.address;
    EXPECT_EQ(dh::ram16(kSfxCalls), c.sounds);
    EXPECT_EQ(icons(*o.native), c.icons);
  }
}

// Each table is a separate test, so a failure names the group as well as the traced case.
TEST(PlayerPickupCheck, Pickups) {
  run_cases(kPickupCases, std::size(kPickupCases));
}
TEST(PlayerPickupCheck, EnemiesAndShots) { run_cases(kContactCases, std::size(kContactCases)); }
TEST(PlayerPickupCheck, Platforms) { run_cases(kPlatformCases, std::size(kPlatformCases)); }

// Score, lives and counters belong to the current slot; health to slot 0.
TEST(PlayerPickupCheck, SecondSlotChangesTheFirstSlotsHealth) {
  // Slot 1 becomes current at (100, 100) in form 2, and slot 0 is moved to x = 400. Only slot 1's
  // box can reach the kind-3 pickup.
  load();
  dh::set_ram32(ram::CurrentSlot, 1);
  dh::set_ram32(ram::player_slot(1, 8), 100);
  dh::set_ram32(ram::player_slot(1, 12), 100);
  dh::set_ram32(ram::player_slot(1, 88), 2);
  dh::set_ram32(S(8), 400);  // slot 0 far away
  // Field 56 of slot 1 is set to 1 and must still be 1 after the run.
  dh::set_ram32(ram::player_slot(1, 56), 1);
  apply(Pokes{{ram::PickupCount, 1}} + put_pickup(0, 3, 100, 100));
  const dh::Outcome o = dh::run(kEntry, &game::player_pickup_check);
  EXPECT_EQ(o.difference, "");
  // The 500 points go to slot 1 and none to slot 0, while slot 0's health rises from 5 to 7.
  EXPECT_EQ(dh::ram32(ram::player_slot(1, 120)), 500u);
  EXPECT_EQ(dh::ram32(S(120)), 0u);
  EXPECT_EQ(dh::ram32(kSlot0Health), 7u);
  EXPECT_EQ(dh::ram32(ram::player_slot(1, 56)), 1u);
}

// Every call is made from its fixed site.
TEST(PlayerPickupCheck, CallsFromTheStatedSites) {
  // A return address and the number of calls the run should make that return there.
  struct Site {
    u32 ret;
    u32 calls;
  };
  // Pickup 0 (the tenth kind 1) launches and awards, pickups 1 (kind 2 in
  // form 3) and 2 (kind 3) each draw ten icons and are removed; the launched
  // ones are not collectable yet.
  const Site sites[] = {{0x008D9A, 3}, {0x008E24, 1}, {0x008EBC, 1},
                        {0x008FBA, 10}, {0x00904A, 10}, {0x009068, 2}};
  // The same setup is run once per site. Form 3 with counts 9 and 19 makes pickup 0 the tenth
  // kind-1, and its form-3 count reaches 19 + 1 = 20, which earns the award.
  for (const Site& s : sites) {
    SCOPED_TRACE(testing::Message() << std::hex << s.ret);
    load();
    apply(Pokes{{ram::PickupCount, 3}, {S(88), 3}, {S(132), 9}, {S(136), 19}} +
          put_pickup(0, 1, 100, 100) + put_pickup(1, 2, 100, 100) + put_pickup(2, 3, 100, 100));
    // Counts the calls whose return address equals s.ret during one run of the native routine.
    const u32 calls = wf::calls_returning_to(s.ret, &game::player_pickup_check);
    EXPECT_EQ(calls, s.calls);
  }
}

// The 12 bytes of locals go with LEA both ways and the argument pushes are
// released with ADDQ or LEA: the carry never rises above 0 and the routine
// returns to its caller.
TEST(PlayerPickupCheck, LocalsLeaveTheStackCarryAlone) {
  // The two pickups and one platform take the run through the pickup loop, a launch, a removal and
  // a landing.
  load();
  apply(Pokes{{ram::PickupCount, 2}, {S(88), 3}, {S(132), 4}, {ram::PlatformCount, 1}} +
        put_pickup(0, 1, 100, 100) + put_pickup(1, 2, 100, 100) + put_platform(0, 100, 128, 1));
  // The scheduler carry and the unwind flag are cleared first, so any nonzero value afterwards
  // comes from this run.
  g_sched.tail_stack_carry = 0;
  unwind_active() = 0;
  // a[7] is read before the run; it must end exactly 4 below this value.
  const u32 sp = g_regs.a[7];
  dh::run_native(&game::player_pickup_check);
  EXPECT_EQ(unwind_active(), 0u);
  EXPECT_EQ(g_sched.tail_stack_carry, 0);
  EXPECT_EQ(g_regs.a[7], sp - 4);
  // S(140) is 0, so the kind-1 landing adds nothing to JumpExtension, unlike the platform case
  // with S(140) = 1, which ends at 0x48.
  EXPECT_EQ(dh::ram32(ram::JumpExtension), 0x40u);  // it reached the platform loop's end
  EXPECT_EQ(dh::ram32(S(12)), 96u);
}

// Each round checks only that the run reports no difference and keeps callee-saved registers; the
// values themselves are not predicted.
TEST(PlayerPickupCheck, MatchesItsCodeFromRandomStates) {
  // A fixed seed makes the 400 rounds repeat exactly, so a failing round number can be rerun.
  std::mt19937 rng(2303);
  // near(c, span) draws from c - span to c + span. With near(100, 4), rng() % 9 gives 0..8, and
  // the result is 96..104.
  auto near = [&](s32 c, s32 span) { return u32(c + s32(rng() % u32(2 * span + 1)) - span); };
  for (int round = 0; round < 400; ++round) {
    load();
    const u32 current = rng() % 2;
    dh::set_ram32(ram::CurrentSlot, current);
    for (u32 s = 0; s < 2; ++s) {
      const u32 base = ram::player_slot(s, 0);
      dh::set_ram32(base + 8, near(100, 4));
      dh::set_ram32(base + 12, near(100, 4));
      // Each of these flags is nonzero in about one round in four and then takes 1 or 2, which
      // exercises the jump, move, hit-guard, form-change and extension branches.
      for (u32 f : {28u, 72u, 80u, 128u, 140u}) dh::set_ram32(base + f, rng() % 4 == 0 ? rng() % 3 : 0);
      dh::set_ram32(base + 64, near(50, 12));
      dh::set_ram32(base + 88, rng() % 4);
      dh::set_ram32(base + 132, rng() % 100);
      // The form-3 count 17..21 straddles the 20 that a tenth kind-1 in form 3 needs, as shown by
      // the award cases.
      dh::set_ram32(base + 136, 17 + rng() % 5);
      dh::set_ram32(base + 60, rng() % 5);
    }
    // Health from -2 to 12 covers the negative values that draw no meter and the values that the
    // cap of 10 clips.
    dh::set_ram32(kSlot0Health, near(5, 7));
    dh::set_ram32(ram::SfxOption, rng() % 3);
    dh::set_ram32(ram::FallStep, rng() % 6);
    // Up to 25 pickups, so the full-list paths from the capacity cases also come up at random.
    const u32 pickups = rng() % 26;
    dh::set_ram32(ram::PickupCount, pickups);
    for (u32 i = 0; i < pickups; ++i)
      apply(put_pickup(i, rng() % 5, s32(near(105, 20)), s32(near(105, 20)),
                       rng() % 4 == 0 ? rng() % 60 : 0, rng() % 4 == 0 ? rng() % 30 : 0));
    const u32 enemies = rng() % 6;
    dh::set_ram32(ram::EnemyCount, enemies);
    // Hit points of -1, 0 or 1 and gates from 140 to 159 straddle the no-hit-point and gate-150
    // limits from the contact cases.
    for (u32 i = 0; i < enemies; ++i)
      apply(put_enemy(i, s32(near(100, 20)), s32(near(100, 24)), 1 + rng() % 6,
                      s32(rng() % 3) - 1, 140 + rng() % 20, 8 + rng() % 24, 8 + rng() % 40));
    const u32 shots = rng() % 6;
    dh::set_ram32(ram::EnemyShotCount, shots);
    for (u32 i = 0; i < shots; ++i)
      apply(put_shot(i, s32(near(104, 12)), s32(near(106, 20)), 1 + rng() % 2, rng() % 3 == 0));
    const u32 platforms = rng() % 6;
    dh::set_ram32(ram::PlatformCount, platforms);
    for (u32 i = 0; i < platforms; ++i)
      apply(put_platform(i, s32(near(100, 26)), s32(near(120, 30)), 1 + rng() % 4,
                         rng() % 3 == 0 ? rng() % 20 : 0));
    const dh::Outcome o = dh::run(kEntry, &game::player_pickup_check);
    // ASSERT stops at the first bad round and reports its number, since later rounds would add
    // nothing to that failure.
    ASSERT_EQ(o.difference, "") << "round " << round;
    ASSERT_TRUE(wf::callee_saved_kept(o.native->regs)) << "round " << round;
  }
}

}  // namespace
