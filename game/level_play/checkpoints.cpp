// The checkpoint step of play_level. The per-level lines are compiled into
// the code as immediates, one block of six checks per level; the table below
// holds them in block order, and the constant registers follow the code's
// own rotation through D1, D4, D0 so that the registers the step leaves
// behind are the ones the 68000 code leaves.
#include "game/kit/gen.h"
#include "game/level_play/play_level.h"
#include "game/ram.h"

namespace game {

using namespace gen;

namespace {

struct LevelLines {
  s32 set1, lock1, set2, lock2, set3, lock3;
};

constexpr LevelLines kLines[12] = {
    {1103, 1104, 2111, 2112, 3167, 3168}, {1375, 1136, 2143, 2144, 3183, 3184},
    {1135, 1136, 2143, 2144, 3135, 3136}, {1359, 1088, 2239, 2128, 3167, 3168},
    {1119, 1120, 2239, 2128, 3167, 3168}, {1119, 1120, 2143, 2144, 3167, 3168},
    {1119, 1120, 2143, 2144, 3167, 3168}, {1103, 1104, 2127, 2128, 3167, 3168},
    {1199, 1120, 2143, 2144, 3167, 3168}, {1119, 1120, 2143, 2144, 3167, 3168},
    {1119, 1120, 2143, 2144, 3167, 3168}, {1119, 1120, 2143, 2144, 3167, 3168},
};

// Right-edge adjustments: the level, the register its number is loaded
// into, the adjustment and whether it fits a MOVEQ.
struct Adjustment {
  u32 level;
  int reg;
  s32 pixels;
};
constexpr Adjustment kAdjustments[6] = {{2, 4, -16},  {3, 0, -408}, {5, 4, -392},
                                        {8, 0, -16},  {10, 4, -288}, {12, 0, -320}};

// The rotation of the level blocks' constant registers.
constexpr int kRotation[3] = {1, 4, 0};

// MOVEQ #v,Dn
inline void moveq(int n, s32 v) {
  move_d(n, kL, u32(v));
  charge(4);
}

// MOVE.L Dn,abs.l
inline void store(u32 address, int n) {
  wr32(address, d(n));
  tst(d(n), kL);
  charge(20);
}

// CMP.L abs.l,Dn
inline void compare_with(int n, u32 address) {
  cmp(kL, d(n), rd32(address));
  charge(22);
}

// The seven-instruction read of the current slot's world x address into A0,
// then CMPI.L #v,(A0).
void compare_slot_x(s32 v) {
  d(0) = rd32(ram::CurrentSlot);  // MOVE.L CurrentSlot,D0
  tst(d(0), kL);
  charge(20);
  d(1) = d(0);  // MOVE.L D0,D1
  tst(d(1), kL);
  charge(4);
  d(1) = shift(kShiftLsl, kL, d(1), 3);
  charge(14);
  d(1) = add(kL, d(1), d(0));
  charge(8);
  d(1) = shift(kShiftLsl, kL, d(1), 4);
  charge(16);
  a(0) = d(1);  // MOVEA.L D1,A0
  charge(4);
  a(0) += ram::player_slot(0, ram::slot::WorldX);  // ADDA.L #$FF87CE,A0
  charge(16);
  cmp(kL, rd32(a(0)), u32(v));
  charge(20);
}

// Bcc: charged 10 taken or not; returns whether it is taken.
inline bool branch(bool taken) {
  charge(10);
  return taken;
}

}  // namespace

void play_level_checkpoint_step() {
  // Right-edge adjustment in D1.
  moveq(1, 0);
  for (const Adjustment& adj : kAdjustments) {
    moveq(adj.reg, s32(adj.level));
    compare_with(adj.reg, ram::LevelNumber);
    if (branch(cc_ne())) continue;
    move_d(1, kL, u32(adj.pixels));
    charge(adj.pixels >= -128 ? 4 : 12);  // MOVEQ or MOVE.L #imm
  }

  // Left lock: the view at the map's left end.
  wr32(ram::LeftScrollLock, 0);  // CLR.L
  tst(0, kL);
  charge(28);
  tst(rd32(ram::CameraX), kL);
  charge(20);
  if (!branch(cc_gt())) {
    moveq(4, 1);
    store(ram::LeftScrollLock, 4);
  }

  // Right lock: the view past the map's width less a screen, plus the
  // level's adjustment.
  wr32(ram::RightScrollLock, 0);
  tst(0, kL);
  charge(28);
  move_d(0, kL, rd32(ram::MapWidth));
  charge(20);
  d(0) = shift(kShiftLsl, kL, d(0), 4);
  charge(16);
  d(0) = add(kL, d(0), d(1));
  charge(8);
  d(0) = add(kL, d(0), u32(-320));  // ADDI.L #-320,D0
  charge(16);
  compare_with(0, ram::CameraX);
  if (!branch(cc_ge())) {
    moveq(0, 1);
    store(ram::RightScrollLock, 0);
  }

  // The level blocks; only the block of LevelNumber runs its checks.
  u32 next = 0;  // position in the register rotation
  for (u32 level = 1; level <= 12; ++level, next += 11) {
    auto reg = [&](u32 k) { return kRotation[(next + k) % 3]; };
    moveq(reg(0), s32(level));
    compare_with(reg(0), ram::LevelNumber);
    if (branch(cc_ne())) continue;  // BNE.W past the block
    const LevelLines& l = kLines[level - 1];

    // Set 1: past the line and no checkpoint yet.
    compare_slot_x(l.set1);
    if (!branch(cc_le())) {
      tst(rd32(ram::CheckpointIndex), kL);
      charge(20);
      if (!branch(cc_gt())) {
        moveq(reg(1), 1);
        store(ram::CheckpointIndex, reg(1));
      }
    }
    // Lock 1: at or left of the line after a restart from checkpoint 1.
    compare_slot_x(l.lock1);
    if (!branch(cc_gt())) {
      moveq(reg(2), 1);
      compare_with(reg(2), ram::StartCheckpoint);
      if (!branch(cc_ne())) store(ram::LeftScrollLock, reg(2));
    }
    // Set 2 and set 3: past the line with the checkpoint before it at most.
    // Lock 2 and lock 3 as lock 1.
    const s32 sets[2] = {l.set2, l.set3};
    const s32 locks[2] = {l.lock2, l.lock3};
    for (u32 k = 2; k <= 3; ++k) {
      const u32 base = 3 + 4 * (k - 2);
      compare_slot_x(sets[k - 2]);
      if (!branch(cc_le())) {
        moveq(reg(base), s32(k - 1));
        compare_with(reg(base), ram::CheckpointIndex);
        if (!branch(cc_lt())) {
          moveq(reg(base + 1), s32(k));
          store(ram::CheckpointIndex, reg(base + 1));
        }
      }
      compare_slot_x(locks[k - 2]);
      if (!branch(cc_gt())) {
        moveq(reg(base + 2), s32(k));
        compare_with(reg(base + 2), ram::StartCheckpoint);
        if (!branch(cc_ne())) {
          moveq(reg(base + 3), 1);
          store(ram::LeftScrollLock, reg(base + 3));
        }
      }
    }
  }
}

}  // namespace game
