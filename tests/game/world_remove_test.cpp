// The remove routines of the five object lists and the player slot reset:
// each against its 68000 version in the interpreter, and the net effects on
// the records, including a full list, whose removal never writes past the
// room the list has in work RAM.
#include <gtest/gtest.h>

#include <vector>

#include "game/objects/routines.h"
#include "game/ram.h"
#include "runtime/bus/bus_access.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(world_remove);

namespace {

struct List {
  const char* name;
  u32 entry;
  NativeRoutine routine;
  u32 base, size, count, room;
};

const List kLists[] = {
    {"pickups", 0x00707C, &game::remove_pickup, ram::PickupList, ram::PickupSize,
     ram::PickupCount, ram::PickupRoom},
    {"enemies", 0x00769E, &game::remove_enemy, ram::EnemyList, ram::EnemySize, ram::EnemyCount,
     ram::EnemyRoom},
    {"enemy shots", 0x007BA0, &game::remove_enemy_shot, ram::EnemyShotList, ram::EnemyShotSize,
     ram::EnemyShotCount, ram::EnemyShotRoom},
    {"player shots", 0x007C3C, &game::remove_player_shot, ram::PlayerShotList,
     ram::PlayerShotSize, ram::PlayerShotCount, ram::PlayerShotRoom},
    {"platforms", 0x0080D0, &game::remove_platform, ram::PlatformList, ram::PlatformSize,
     ram::PlatformCount, ram::PlatformRoom},
};

void load_fixture() {
  FixtureImage img;
  img.put_blob(fixture_world_remove, fixture_world_remove_size);
  dh::load(img);
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x01020304u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF2000u + 0x10u * u32(r);
}

u32 pattern(u32 record, u32 k) { return 0xA0000000u | record << 12 | k; }

// Records 0..live-1 and, for a full list, the bytes after it carry patterns;
// records past the count are zero, as the game keeps them.
void fill(const List& l, s32 count, u32 live) {
  for (u32 r = 0; r < live; ++r)
    for (u32 k = 0; k < l.size; k += 4) dh::set_ram32(l.base + r * l.size + k, pattern(r, k));
  dh::set_ram32(l.count, u32(count));
}

std::vector<u8> snapshot() {
  return std::vector<u8>(g_work_ram.bytes, g_work_ram.bytes + kWorkRamSize);
}

u32 at(const std::vector<u8>& ram, u32 a) {
  a &= 0xFFFF;
  return u32(ram[a]) << 24 | u32(ram[a + 1]) << 16 | u32(ram[a + 2]) << 8 | ram[a + 3];
}

// What a removal leaves, as the lists are described: records n..m-1 take
// the former records n+1..m and record m is zeroed (for the player-shot list
// 48 bytes of the enemy-shot list at record m are zeroed instead); nothing
// when n lies past the count. The mends: a negative n names no record, a
// record at or past the room is never written, and the last record of a full
// list is cleared rather than filled from the bytes after the list.
std::vector<u8> expected(const List& l, const std::vector<u8>& before, s32 n, s32 count) {
  std::vector<u8> ram = before;
  auto put = [&ram](u32 a, u32 v) {
    a &= 0xFFFF;
    for (int b = 0; b < 4; ++b) ram[a + b] = u8(v >> (24 - 8 * b));
  };
  if (n < 0 || n > count) return ram;
  const s32 m = count < s32(l.room) ? count : s32(l.room);
  const bool player_shots = l.base == ram::PlayerShotList;
  for (s32 i = n; i <= m; ++i) {
    const u32 rec = l.base + u32(i) * l.size;
    if (i < m) {
      for (u32 k = 0; k < l.size; k += 4)
        put(rec + k, i + 1 < s32(l.room) ? at(before, rec + l.size + k) : 0);
    } else if (player_shots) {
      for (u32 k = 0; k < 48; k += 4) {
        const u32 a = ram::EnemyShotList + 40 * u32(i) + k;
        if (a < ram::EnemyShotList + 40 * ram::EnemyShotRoom) put(a, 0);
      }
    } else if (m < s32(l.room)) {
      for (u32 k = 0; k < l.size; k += 4) put(rec + k, 0);
    }
  }
  return ram;
}

struct Case {
  const char* what;
  s32 count;
  u32 live;  // records filled with patterns
  s32 n;
};

const Case kCases[] = {
    {"last entry", 4, 4, 3},       {"middle entry", 5, 5, 2},  {"first entry", 3, 3, 0},
    {"at the count", 3, 3, 3},     {"beyond the count", 3, 3, 4},
    {"count 0", 0, 0, 0},          {"count negative", -1, 2, 0},
    {"negative index", 3, 3, -1},  {"full list, first", -2, 0, 0},
    {"full list, last", -2, 0, -3}, {"count past the room", -4, 0, 2},
};

TEST(WorldRemove, EveryListAgainstItsCodeAndTheStatedNetEffect) {
  for (const List& l : kLists)
    for (const Case& c0 : kCases) {
      Case c = c0;
      // Full-list cases: -2 means a count equal to the room, -3 the last
      // record, -4 a count beyond the room.
      if (c.count == -2) {
        c.count = s32(l.room);
        c.live = l.room;
      } else if (c.count == -4) {
        c.count = s32(l.room) + 3;
        c.live = l.room;
      }
      if (c.n == -3) c.n = s32(l.room) - 1;
      SCOPED_TRACE(testing::Message() << l.name << ": " << c.what);
      load_fixture();
      // The enemy-shot list (which player-shot removals zero in part) and
      // the bytes after the list hold markers.
      const u32 after = l.base + l.room * l.size;
      if (l.base == ram::PlayerShotList)
        for (u32 k = 0; k < 40 * 20 + 4; k += 4)
          dh::set_ram32(ram::EnemyShotList + k, 0xE5000000u | k);
      for (u32 k = 0; k < 16; k += 4) dh::set_ram32(after + k, 0x5A5A0000u | k);
      fill(l, c.count, c.live);
      const std::vector<u8> before = snapshot();
      dh::push_args({u32(c.n)});
      const u32 a7 = g_regs.a[7] - 4;
      const dh::Outcome o = dh::run(l.entry, l.routine);
      EXPECT_EQ(o.difference, "");
      EXPECT_EQ(o.native->regs.a[7], a7);
      for (int r = 2; r < 8; ++r) EXPECT_EQ(o.native->regs.d[r], 0x01020304u * u32(r + 1));
      for (int r = 2; r < 7; ++r) EXPECT_EQ(o.native->regs.a[r], 0x00FF2000u + 0x10u * u32(r));
      std::vector<u8> want = expected(l, before, c.n, c.count);
      // The return address the harness pushed lies on the stack.
      for (u32 a = 0xFFF000; a < 0x1000000; ++a) want[a & 0xFFFF] = o.native->ram.bytes[a & 0xFFFF];
      for (u32 a = 0; a < kWorkRamSize; ++a)
        if (want[a] != o.native->ram.bytes[a]) {
          ADD_FAILURE() << std::hex << "byte $" << (0xFF0000 | a) << ": want $" << int(want[a])
                        << ", got $" << int(o.native->ram.bytes[a]);
          break;
        }
      // The count is never written, and the variable after the list keeps its value.
      EXPECT_EQ(at(snapshot(), l.count), u32(c.count));
      EXPECT_EQ(dh::ram32(after), 0x5A5A0000u);
    }
}

TEST(WorldRemove, TheLastLiveRecordTakesTheZeroRecordAfterIt) {
  // n = m - 1 with zero past the count: after the caller's decrement the
  // list is one shorter and still followed by zeros.
  load_fixture();
  fill(kLists[0], 2, 2);
  dh::push_args({1});
  dh::run(0x00707C, &game::remove_pickup);
  for (u32 k = 0; k < 40; k += 4) {
    EXPECT_EQ(dh::ram32(ram::PickupList + k), pattern(0, k));
    EXPECT_EQ(dh::ram32(ram::PickupList + 40 + k), 0u);
    EXPECT_EQ(dh::ram32(ram::PickupList + 80 + k), 0u);
  }
}

TEST(WorldRemove, PlayerShotRemovalZeroesEnemyShotBytes) {
  // PlayerShotCount 3, n = 1: player-shot records 1 and 2 take 2 and 3,
  // record 3 stays, and $FF9A36-$FF9A65 become 0 whatever EnemyShotCount is.
  load_fixture();
  const List& l = kLists[3];
  fill(l, 3, 4);
  dh::set_ram32(ram::EnemyShotCount, 0);
  for (u32 a = 0xFF9A30; a < 0xFF9A70; a += 4) dh::set_ram32(a, 0x11111111);
  dh::push_args({1});
  const dh::Outcome o = dh::run(l.entry, l.routine);
  EXPECT_EQ(o.difference, "");
  for (u32 k = 0; k < 48; k += 4) {
    EXPECT_EQ(dh::ram32(l.base + 48 + k), pattern(2, k));
    EXPECT_EQ(dh::ram32(l.base + 96 + k), pattern(3, k));
    EXPECT_EQ(dh::ram32(l.base + 144 + k), pattern(3, k));
  }
  for (u32 a = 0xFF9A30; a < 0xFF9A70; ++a)
    EXPECT_EQ(dh::ram8(a), (a >= 0xFF9A36 && a < 0xFF9A66) ? 0u : 0x11u) << std::hex << a;
}

std::vector<u32> g_writes;

void note_write(u32 address, u8, u32) {
  const u32 a = address & 0xFFFFFF;
  if (a >= ram::EnemyList && a < ram::EnemyList + 104 && (a - ram::EnemyList) % 4 == 0)
    g_writes.push_back(a - ram::EnemyList);
}

TEST(WorldRemove, EnemyRecordsMoveWithTwoPairsSwapped) {
  load_fixture();
  fill(kLists[1], 1, 1);
  dh::push_args({0});
  g_writes.clear();
  bus_set_write_observer(&note_write);
  dh::run_native(&game::remove_enemy);
  bus_set_write_observer(nullptr);
  const std::vector<u32>& offsets = g_writes;
  const std::vector<u32> want = {0,  4,  8,  12, 16, 20, 24, 28, 32, 40, 36, 44, 48,
                                 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 100, 96};
  EXPECT_EQ(offsets, want);
}

TEST(WorldRemove, EmptyingAListByRemovingRecordZero) {
  // The set-up's emptying loop: remove record 0 while the count is above 0.
  load_fixture();
  const List& l = kLists[2];
  fill(l, 4, 4);
  while (s32(dh::ram32(l.count)) > 0) {
    dh::push_args({0});
    const dh::Outcome o = dh::run(l.entry, l.routine);
    ASSERT_EQ(o.difference, "");
    g_regs.a[7] += 8;
    dh::set_ram32(l.count, dh::ram32(l.count) - 1);
  }
  for (u32 r = 0; r < 5; ++r)
    for (u32 k = 0; k < 40; k += 4) EXPECT_EQ(dh::ram32(l.base + 40 * r + k), 0u);
}

// ---- reset_player_slot -----------------------------------------------------

struct SlotCase {
  u32 state, plus60, form, health;
  u32 health_after, form_after;
};

TEST(PlayerSlotReset, HealthAndFormByStateAndTheLongAt60) {
  const SlotCase kCases[] = {
      {1, 0, 3, 7, 0, 0},            // state 1, +60 >= 0: both lost
      {1, 5, 0, 7, 0, 0},
      {1, 0xFFFFFFFF, 3, 7, 10, 3},  // +60 negative: health 10 for a form
      {1, 0xFFFFFFFF, 0, 7, 7, 0},   // ... and kept without one
      {2, 0, 3, 7, 10, 3},           // other states
      {0, 0, 0, 4, 4, 0},
  };
  for (u32 slot = 0; slot < 2; ++slot)
    for (const SlotCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << "slot " << slot << " state " << c.state << " +60 "
                                      << c.plus60 << " form " << c.form);
      load_fixture();
      const u32 p = ram::PlayerSlots + 144 * slot;
      const u32 other = ram::PlayerSlots + 144 * (1 - slot);
      for (u32 k = 0; k < 144; k += 4) {
        dh::set_ram32(p + k, 0x33000000u | k);
        dh::set_ram32(other + k, 0x44000000u | k);
      }
      dh::set_ram32(p + 92, c.state);
      dh::set_ram32(p + 60, c.plus60);
      dh::set_ram32(p + 88, c.form);
      dh::set_ram32(p + 56, c.health);
      dh::push_args({slot});
      const dh::Outcome o = dh::run(0x006CA0, &game::reset_player_slot);
      EXPECT_EQ(o.difference, "");
      EXPECT_EQ(dh::ram32(p + 56), c.health_after);
      EXPECT_EQ(dh::ram32(p + 88), c.form_after);
      EXPECT_EQ(dh::ram32(p + 92), 0u);
      for (u32 k : {60u, 96u, 120u, 132u, 136u}) EXPECT_EQ(dh::ram32(p + k), k == 60 ? c.plus60 : 0x33000000u | k);
      for (u32 k = 0; k < 144; k += 4) {
        const bool kept = k == 56 || k == 60 || k == 88 || k == 96 || k == 120 || k == 132 || k == 136;
        if (!kept) {
          EXPECT_EQ(dh::ram32(p + k), 0u) << k;
        }
        EXPECT_EQ(dh::ram32(other + k), 0x44000000u | k);
      }
      EXPECT_EQ(o.native->regs.d[1], slot);
      EXPECT_EQ(o.native->regs.a[0], p);
    }
}

}  // namespace
