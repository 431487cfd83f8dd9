// enemy_hit_check: the enemies against the player's shots and attack boxes,
// with the stated bounds, damage, kills and scores, and against its 68000
// version from random states.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/collision/routines.h"
#include "game/ram.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

QVL_FIXTURE_BLOB(enemy_hit_check);
QVL_FIXTURE_BLOB(sfx_play_counter);

namespace {

// The 68000 routine's entry, run by dh::run alongside the native game::enemy_hit_check; every test
// expects the run's difference string to be empty.
constexpr u32 kEntry = 0x009470;
// Read as a word holding the number of sound calls; the long four bytes further on holds the
// effect number of the call, which StatedCases expects to be 0.
constexpr u32 kSfxCalls = 0xFF9000;  // the stand-in's call count (word)
constexpr u32 kEnemy = ram::EnemyList;

// A player shot as place writes it into a 48-byte entry: x at 8, y at 12 and the timer at 32. A
// hit sets the timer to 50, the first value the routine no longer tests.
struct Shot {
  s32 x, y, timer;
};

// The fields place writes into a 144-byte player slot: x at 8, y at 12, facing at 52, form at 88
// and the attack flag at 104.
struct Player {
  u32 form, facing, attack;
  s32 x, y;
};

// One table row: the enemy's kind, hit points and hit flag, the shots, the player in the tested
// slot and CurrentSlot, then the expected hit points, hit flag, kill flag, Slot0Score, sound count
// and each shot's timer afterwards.
struct Case {
  const char* what;
  u32 kind;
  s32 hp;
  u32 hit_flag;
  std::vector<Shot> shots;
  Player player;
  u32 current_slot;
  s32 hp_after;
  u32 hit_flag_after, killed, score, sfx;
  std::vector<s32> timers_after;
};

// Form 2 has no attack box and does not double damage, so a row using it sees only the effect of
// its shots.
const Player kIdle{2, 0, 0, 0, 0};

// The enemy: x 100, y 100, 16 x 16 (box 100..114 both ways).
const Case kCases[] = {
    {"a shot whose x + 8 is the enemy's x hits", 1, 1, 0, {{92, 100, 0}}, kIdle, 0, 0, 1, 1, 100, 1, {50}},
    {"one pixel further left it misses", 1, 1, 0, {{91, 100, 0}}, kIdle, 0, 1, 0, 0, 0, 0, {0}},
    {"a shot at x + width - 2 hits", 1, 1, 0, {{114, 100, 0}}, kIdle, 0, 0, 1, 1, 100, 1, {50}},
    {"one pixel further right it misses", 1, 1, 0, {{115, 100, 0}}, kIdle, 0, 1, 0, 0, 0, 0, {0}},
    {"y bounds: 92 hits", 2, 1, 0, {{100, 92, 0}}, kIdle, 0, 0, 1, 1, 150, 1, {50}},
    {"y bounds: 91 misses", 2, 1, 0, {{100, 91, 0}}, kIdle, 0, 1, 0, 0, 0, 0, {0}},
    {"y bounds: 115 misses", 2, 1, 0, {{100, 115, 0}}, kIdle, 0, 1, 0, 0, 0, 0, {0}},
    {"timer 49 is tested", 3, 2, 0, {{100, 100, 49}}, kIdle, 0, 1, 1, 0, 0, 1, {50}},
    {"timer 50 is not", 3, 2, 0, {{100, 100, 50}}, kIdle, 0, 2, 0, 0, 0, 0, {50}},
    {"a negative timer is tested", 3, 1, 0, {{100, 100, -7}}, kIdle, 0, 0, 1, 1, 500, 1, {50}},
    {"no hit points: no hit, no score", 1, 0, 0, {{100, 100, 0}}, {1, 0, 1, 80, 90}, 0, 0, 0, 0, 0, 0, {0}},
    {"hit flag set: no hit", 1, 1, 3, {{100, 100, 0}}, {1, 0, 1, 80, 90}, 0, 1, 3, 0, 0, 0, {0}},
    {"two shots: only the first hits", 3, 3, 0, {{100, 100, 0}, {101, 101, 0}}, kIdle, 0, 2, 1, 0, 0, 1, {50, 0}},
    {"form 3 doubles a shot's damage", 1, 2, 0, {{100, 100, 0}}, {3, 0, 1, 0, 0}, 0, 0, 1, 1, 100, 1, {50}},
    {"a shot and a form-1 attack: two hit points, two sounds", 3, 2, 0, {{100, 100, 0}},
     {1, 0, 1, 90, 90}, 0, 0, 1, 1, 500, 2, {50}},
    {"a kill of kind 4 scores nothing", 4, 1, 0, {{100, 100, 0}}, kIdle, 0, 0, 1, 1, 0, 1, {50}},
    {"form 0 facing 0: box reaches ex + 2 from px 65", 1, 1, 0, {}, {0, 0, 1, 65, 100}, 0, 0, 1, 1, 100, 0, {}},
    {"form 0 facing 0: px 64 misses", 1, 1, 0, {}, {0, 0, 1, 64, 100}, 0, 1, 0, 0, 0, 0, {}},
    {"form 0 facing 1: px at the enemy's x hits", 1, 1, 0, {}, {0, 1, 1, 100, 100}, 0, 0, 1, 1, 100, 0, {}},
    {"form 0 facing 1: px one left misses", 1, 1, 0, {}, {0, 1, 1, 99, 100}, 0, 1, 0, 0, 0, 0, {}},
    {"form 0 facing 2 never hits", 1, 1, 0, {}, {0, 2, 1, 100, 100}, 0, 1, 0, 0, 0, 0, {}},
    {"form 0 without an attack under way", 1, 1, 0, {}, {0, 1, 0, 100, 100}, 0, 1, 0, 0, 0, 0, {}},
    {"form 0: py + 22 below ey misses", 1, 1, 0, {}, {0, 1, 1, 100, 77}, 0, 1, 0, 0, 0, 0, {}},
    {"form 1: px + 38 reaches ex + 2", 1, 1, 0, {}, {1, 5, 1, 64, 100}, 0, 0, 1, 1, 100, 1, {}},
    {"form 1: px 63 misses", 1, 1, 0, {}, {1, 5, 1, 63, 100}, 0, 1, 0, 0, 0, 0, {}},
    {"form 1: py - 12 at ey + eh hits", 1, 1, 0, {}, {1, 0, 1, 100, 126}, 0, 0, 1, 1, 100, 1, {}},
    {"form 1: py 127 misses", 1, 1, 0, {}, {1, 0, 1, 100, 127}, 0, 1, 0, 0, 0, 0, {}},
    {"forms 2 to 4 have no attack box", 1, 1, 0, {}, {4, 0, 1, 100, 100}, 0, 1, 0, 0, 0, 0, {}},
    {"CurrentSlot 1: slot 1 attacks, slot 0 scores", 1, 1, 0, {}, {0, 1, 1, 100, 100}, 1, 0, 1, 1, 100, 0, {}},
};

// Loads the routine together with the counting sfx_play; place calls it first, so each row starts
// from a fresh load.
void load() { wf::load({WF_BLOB(enemy_hit_check), WF_BLOB(sfx_play_counter)}); }

void place(const Case& c) {
  load();
  dh::set_ram32(ram::EnemyCount, 1);
  dh::set_ram32(kEnemy + 8, 100);
  dh::set_ram32(kEnemy + 12, 100);
  dh::set_ram32(kEnemy + 16, c.kind);
  dh::set_ram32(kEnemy + 28, 16);
  dh::set_ram32(kEnemy + 32, 16);
  dh::set_ram32(kEnemy + 48, u32(c.hp));
  // A marker value: StatedCases expects offset 68 to be cleared to 0 on a kill and left at 77
  // otherwise.
  dh::set_ram32(kEnemy + 68, 77);
  dh::set_ram32(kEnemy + 80, c.hit_flag);
  dh::set_ram32(ram::PlayerShotCount, u32(c.shots.size()));
  for (size_t j = 0; j < c.shots.size(); ++j) {
    const u32 s = ram::PlayerShotList + 48 * u32(j);
    dh::set_ram32(s + 8, u32(c.shots[j].x));
    dh::set_ram32(s + 12, u32(c.shots[j].y));
    dh::set_ram32(s + 32, u32(c.shots[j].timer));
  }
  dh::set_ram32(ram::CurrentSlot, c.current_slot);
  // The slot that is not tested carries an attack that would hit.
  for (u32 slot = 0; slot < 2; ++slot) {
    const u32 p = ram::PlayerSlots + 144 * slot;
    // The untested slot gets a form-1 attack at 100,100, which would hit the enemy. In the
    // CurrentSlot 1 row this attack sits in slot 0, so a hit taken from the wrong slot changes the
    // results.
    const Player& pl = slot == c.current_slot ? c.player : Player{1, 0, 1, 100, 100};
    dh::set_ram32(p + 8, u32(pl.x));
    dh::set_ram32(p + 12, u32(pl.y));
    dh::set_ram32(p + 52, pl.facing);
    dh::set_ram32(p + 88, pl.form);
    dh::set_ram32(p + 104, pl.attack);
  }
}

// Traced for the first row: the shot at x 92 reaches 92 + 8 = 100, the enemy's x. One hit point
// goes, the kill flag is set, the kind-1 kill scores 100, one sound plays and the shot's timer
// becomes 50.
TEST(EnemyHitCheck, StatedCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    place(c);
    const dh::Outcome o = dh::run(kEntry, &game::enemy_hit_check);
    EXPECT_EQ(o.difference, "");
    EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
    EXPECT_EQ(s32(dh::ram32(kEnemy + 48)), c.hp_after);
    EXPECT_EQ(dh::ram32(kEnemy + 80), c.hit_flag_after);
    EXPECT_EQ(dh::ram32(kEnemy + 96), c.killed);
    EXPECT_EQ(dh::ram32(kEnemy + 68), c.killed ? 0u : 77u);
    EXPECT_EQ(dh::ram32(ram::Slot0Score), c.score);
    // Even with CurrentSlot 1 the score lands in Slot0Score; the word 144 bytes further on, in
    // slot 1's record, must stay 0.
    EXPECT_EQ(dh::ram32(ram::Slot0Score + 144), 0u);
    EXPECT_EQ(dh::ram16(kSfxCalls), c.sfx);
    if (c.sfx) {
      EXPECT_EQ(dh::ram32(kSfxCalls + 4), 0u);  // effect 0
    }
    // In the two-shot row the first hit sets the hit flag, so the second shot is never tested and
    // its timer stays 0.
    for (size_t j = 0; j < c.timers_after.size(); ++j)
      EXPECT_EQ(s32(dh::ram32(ram::PlayerShotList + 48 * u32(j) + 32)), c.timers_after[j]) << j;
  }
}

// A count of 0 or a negative count visits no enemy. The hit point and shot timer placed from
// kCases[0] stay as they were, even though that row's shot would hit.
TEST(EnemyHitCheck, NoEnemiesChangesNothing) {
  for (s32 count : {0, -2}) {
    Case c = kCases[0];
    place(c);
    dh::set_ram32(ram::EnemyCount, u32(count));
    const dh::Outcome o = dh::run(kEntry, &game::enemy_hit_check);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(kEnemy + 48), 1u);
    EXPECT_EQ(dh::ram32(ram::PlayerShotList + 32), 0u);
  }
}

// The fixed seed 1402 makes any failing round repeatable; only the native-against-68000 comparison
// is checked.
TEST(EnemyHitCheck, MatchesItsCodeFromRandomStates) {
  std::mt19937 rng(1402);
  for (int round = 0; round < 300; ++round) {
    load();
    const u32 enemies = rng() % 5, shots = rng() % 4;
    dh::set_ram32(ram::EnemyCount, enemies);
    dh::set_ram32(ram::PlayerShotCount, shots);
    for (u32 i = 0; i < enemies; ++i) {
      // Enemy entries are 104 bytes apart; up to four are filled.
      const u32 e = kEnemy + 104 * i;
      dh::set_ram32(e + 8, 80 + rng() % 50);
      dh::set_ram32(e + 12, 80 + rng() % 50);
      // Kinds 1 to 6 reach past the four kinds the table scores.
      dh::set_ram32(e + 16, 1 + rng() % 6);
      dh::set_ram32(e + 28, 16);
      dh::set_ram32(e + 32, rng() % 2 ? 16 : 32);
      // Hit points 0 to 3 include enemies with none left, and about one enemy in four already has
      // its hit flag set.
      dh::set_ram32(e + 48, rng() % 4);
      dh::set_ram32(e + 80, rng() % 4 == 0);
    }
    for (u32 j = 0; j < shots; ++j) {
      const u32 s = ram::PlayerShotList + 48 * j;
      dh::set_ram32(s + 8, 70 + rng() % 70);
      dh::set_ram32(s + 12, 70 + rng() % 70);
      // Timers 40 to 59 straddle 50, the first value the routine skips.
      dh::set_ram32(s + 32, 40 + rng() % 20);
    }
    dh::set_ram32(ram::CurrentSlot, rng() % 2);
    for (u32 slot = 0; slot < 2; ++slot) {
      const u32 p = ram::PlayerSlots + 144 * slot;
      dh::set_ram32(p + 8, 60 + rng() % 80);
      dh::set_ram32(p + 12, 60 + rng() % 80);
      dh::set_ram32(p + 52, rng() % 3);
      dh::set_ram32(p + 88, rng() % 5);
      dh::set_ram32(p + 104, rng() % 2);
      // place leaves offset 120 unset; here it takes a random long as well.
      dh::set_ram32(p + 120, rng());
    }
    const dh::Outcome o = dh::run(kEntry, &game::enemy_hit_check);
    ASSERT_EQ(o.difference, "") << "round " << round;
  }
}

}  // namespace

namespace {

// The two calls of sfx_play come from their fixed sites: the return
// addresses pushed for a shot hit and for a form-1 attack hit.
TEST(EnemyHitCheck, CallsFromTheStatedSites) {
  // A kCases-style row plus the number of sound calls expected to return to each of the two
  // addresses below.
  struct T {
    Case c;
    u32 at_shot, at_attack;
  };
  const T cases[] = {
      {{"shot", 3, 3, 0, {{100, 100, 0}}, kIdle, 0, 2, 1, 0, 0, 1, {50}}, 1, 0},
      {{"form 1", 3, 3, 0, {}, {1, 0, 1, 90, 90}, 0, 2, 1, 0, 0, 1, {}}, 0, 1},
      {{"both", 3, 3, 0, {{100, 100, 0}}, {1, 0, 1, 90, 90}, 0, 1, 1, 0, 0, 2, {50}}, 1, 1},
  };
  for (const T& t : cases) {
    SCOPED_TRACE(t.c.what);
    // Each address gets its own fresh place, so the calls counted in one run never carry into the
    // other.
    for (u32 ret : {0x009546u, 0x009646u}) {
      place(t.c);
      // Counts the calls made while the native routine runs whose return address equals ret; the
      // "both" row expects one at each site and hit points going from 3 to 1.
      const u32 calls = wf::calls_returning_to(ret, &game::enemy_hit_check);
      EXPECT_EQ(calls, ret == 0x009546u ? t.at_shot : t.at_attack) << std::hex << ret;
    }
  }
}

}  // namespace
