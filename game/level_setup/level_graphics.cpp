// The tiles and palettes of a level: load_level_graphics picks the uploads by
// the player's form and the level number, the two palette routines fill the
// four colour lines.
#include "game/kit/gen.h"
#include "game/level_setup/graphics_and_hooks.h"
#include "game/ram.h"
#include "game/system/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace gen;

namespace {

constexpr u32 kLoadTiles = 0x001E90;
constexpr u32 kLoadPaletteLine = 0x001654;
constexpr u32 kSlot0Form = ram::player_slot(0, ram::slot::Form);

struct Upload {
  u32 site;
  u32 source;
  u32 first;
  u32 count;
};

// Every level block: its uploads (the first one loads A2), its palette, and
// how the block's level numbers are tested.
enum class LevelTest : u8 { kEqualD0, kRangeD0, kEqualD1 };

struct LevelBlock {
  LevelTest test;
  u32 level;  // the number compared, or the first of a range of two
  u32 uploads;
  Upload upload[5];
  u32 palette;
  u32 sub_site;
};

constexpr LevelBlock kLevelBlocks[] = {
    {LevelTest::kEqualD0, 1, 4,
     {{0x00D6CC, 0x041898, 0x020, 588}, {0x00D6DE, 0x00F394, 0x130, 16},
      {0x00D6F4, 0x00F594, 0x124, 12}, {0x00D706, 0x00FB94, 0x140, 8}},
     0x046218, 0x00D730},
    {LevelTest::kRangeD0, 2, 4,
     {{0x00D766, 0x0465D8, 0x020, 380}, {0x00D778, 0x010594, 0x16C, 12},
      {0x00D78E, 0x00F594, 0x178, 12}, {0x00D7A0, 0x010794, 0x184, 24}},
     0x049558, 0x00D7CA},
    {LevelTest::kRangeD0, 4, 2,
     {{0x00D7FE, 0x04DF18, 0x020, 224}, {0x00D810, 0x011394, 0x0F4, 12}},
     0x04FB18, 0x00D83A},
    {LevelTest::kRangeD0, 6, 4,
     {{0x00D870, 0x053AD8, 0x020, 328}, {0x00D882, 0x011D94, 0x150, 8},
      {0x00D898, 0x00F594, 0x15C, 12}, {0x00D8AA, 0x011F94, 0x14C, 4}},
     0x0563D8, 0x00D8D4},
    {LevelTest::kEqualD1, 8, 4,
     {{0x00D906, 0x014594, 0x020, 260}, {0x00D918, 0x011D94, 0x0FC, 8},
      {0x00D92E, 0x00F594, 0x104, 12}, {0x00D940, 0x012794, 0x110, 20}},
     0x016614, 0x00D96A},
    {LevelTest::kEqualD1, 9, 5,
     {{0x00D99C, 0x016634, 0x020, 324}, {0x00D9AE, 0x011D94, 0x13C, 8},
      {0x00D9C4, 0x00F594, 0x144, 12}, {0x00D9D6, 0x013194, 0x150, 20},
      {0x00D9EC, 0x073718, 0x527, 8}},
     0x018EB4, 0x00DA16},
    {LevelTest::kEqualD1, 10, 5,
     {{0x00DA48, 0x018ED4, 0x020, 324}, {0x00DA5A, 0x011D94, 0x13C, 8},
      {0x00DA70, 0x00F594, 0x144, 12}, {0x00DA82, 0x013194, 0x150, 20},
      {0x00DA98, 0x073718, 0x527, 8}},
     0x01B754, 0x00DAC2},
    {LevelTest::kEqualD1, 11, 5,
     {{0x00DAF4, 0x01B774, 0x020, 292}, {0x00DB06, 0x011D94, 0x11C, 8},
      {0x00DB1C, 0x00F594, 0x124, 12}, {0x00DB2E, 0x013B94, 0x130, 20},
      {0x00DB44, 0x073918, 0x527, 8}},
     0x01DBF4, 0x00DB6E},
    {LevelTest::kEqualD1, 12, 4,
     {{0x00DBA0, 0x01DC14, 0x020, 216}, {0x00DBB2, 0x011D94, 0x0DC, 8},
      {0x00DBC8, 0x00F594, 0x0E4, 12}, {0x00DBDA, 0x073918, 0x527, 8}},
     0x01F714, 0x00DC04},
};

constexpr Upload kFormSets[4] = {
    {0x00D4AA, 0x06E138, 0x3D4, 120},
    {0x00D4E0, 0x06F058, 0x3D4, 121},
    {0x00D516, 0x06FF78, 0x3D4, 95},
    {0x00D54C, 0x070B58, 0x3D4, 108},
};

constexpr Upload kCommon[7] = {
    {0x00D56C, 0x0718D8, 0x44D, 21}, {0x00D57E, 0x071B78, 0x462, 42},
    {0x00D594, 0x0720B8, 0x48C, 21}, {0x00D5A6, 0x072358, 0x4A1, 90},
    {0x00D5BC, 0x072E98, 0x4FB, 32}, {0x00D5CE, 0x073298, 0x51B, 36},
    {0x00D5E4, 0x03F7F8, 0x53F, 52},
};

constexpr Upload kSubArea = {0, 0x046238, 0x020, 28};
constexpr u32 kSubAreaPalette = 0x0465B8;

// The enemy sets: the first through A2, the others static.
constexpr Upload kEnemySets[5] = {
    {0x00D608, 0x03FE98, 0x53F, 52}, {0x00D62C, 0x040518, 0x53F, 20},
    {0x00D650, 0x040798, 0x53F, 52}, {0x00D678, 0x040E18, 0x53F, 64},
    {0x00D6A0, 0x041618, 0x53F, 20},
};

enum class Call : u8 { kStatic, kThroughA2, kLoadA2 };

// One load_tiles call: mode, count, first tile and source pushed (the mode
// by the caller's choice of form), then the call. `pushed` counts the
// argument bytes for the RTS. Returns true when an unwind is under way.
bool upload(const Upload& u, Call call, bool after_pair, s32* pushed) {
  if (after_pair) {
    sp() += 28;  // LEA 28(A7),A7: the mode slot of the pair's first upload
    charge(8);
    wr32(sp(), 0);  // CLR.L (A7)
    vk::nz(0, kL);
    charge(20);
    *pushed += 12;
  } else {
    vk::clr_push();  // CLR.L -(A7): the mode
    charge(22);
    *pushed += 16;
  }
  vk::pea(u.count);  // PEA count.W
  charge(16);
  vk::pea(u.first);  // PEA first.W
  charge(16);
  vk::move_push(u.source);  // MOVE.L #source,-(A7)
  charge(20);
  if (call == Call::kStatic) return gen::call(u.site, u.site + 6, kLoadTiles, load_tiles, 20);
  if (call == Call::kLoadA2) {
    a(2) = kLoadTiles;  // MOVEA.L #$001E90,A2
    charge(12);
  }
  return gen::call_dynamic(u.site, u.site + 2, a(2), 16);
}

// LEA n(A7),A7
inline void release(u32 n) {
  sp() += n;
  charge(8);
}

// The uploads of a block made in pairs: the second of a pair pushes below
// the first; a third takes the first's slots back (see upload()).
bool upload_block(const Upload* list, u32 n, s32* pushed) {
  for (u32 i = 0; i < n; ++i) {
    const Call call = i == 0 ? Call::kLoadA2 : Call::kThroughA2;
    if (upload(list[i], call, i >= 2 && i % 2 == 0, pushed)) return true;
  }
  return false;
}

// MOVE.L LevelNumber,D0; SUBQ.L #first,D0; MOVEQ #1,D1; CMP.L D0,D1; BCS:
// true for LevelNumber first or first + 1.
bool level_in_pair(u32 first, bool release_between) {
  d(0) = rd32(ram::LevelNumber);
  vk::nz(d(0), kL);
  charge(20);
  d(0) = sub(kL, d(0), first);
  charge(8);
  if (release_between) release(16);
  move_d(1, kL, 1);
  charge(4);
  cmp(kL, d(1), d(0));
  charge(6);
  charge(10);  // BCS
  return !cc_cs();
}

// MOVEQ #n,Dr; CMP.L LevelNumber,Dr; BNE
bool level_is(int r, u32 n) {
  move_d(r, kL, n);
  charge(4);
  cmp(kL, d(r), rd32(ram::LevelNumber));
  charge(22);
  charge(10);
  return cc_eq();
}

// MOVEQ #adder,D0; ADD.L LevelNumber,D0; MOVEQ #1,D1; CMP.L D0,D1; BCS
bool level_in_pair_by_add(u32 minus_first) {
  move_d(0, kL, minus_first);
  charge(4);
  d(0) = add(kL, d(0), rd32(ram::LevelNumber));
  charge(22);
  move_d(1, kL, 1);
  charge(4);
  cmp(kL, d(1), d(0));
  charge(6);
  charge(10);  // BCS
  return !cc_cs();
}

// MOVE.L #imm,LevelPalette
inline void write_palette(u32 address) {
  wr32(ram::LevelPalette, address);
  vk::nz(address, kL);
  charge(28);
}

}  // namespace

void load_level_graphics() {
  s32 pushed = 0;
  vk::move_push(a(2));  // MOVE.L A2,-(A7)
  charge(12);
  wr32(ram::CurrentSlot, 0);  // CLR.L CurrentSlot
  vk::nz(0, kL);
  charge(28);

  // The player's sprite set, by slot 0's form.
  tst(rd32(kSlot0Form), kL);
  charge(20);
  charge(10);
  if (cc_eq()) {
    if (upload(kFormSets[0], Call::kStatic, false, &pushed)) return;
    release(16);
  }
  for (u32 k = 1; k <= 3; ++k) {
    d(0) = rd32(ram::CurrentSlot);
    vk::nz(d(0), kL);
    charge(20);
    d(1) = d(0);
    vk::nz(d(1), kL);
    charge(4);
    d(1) = shift(kShiftLsl, kL, d(1), 3);
    charge(14);
    d(1) = add(kL, d(1), d(0));
    charge(8);
    d(1) = shift(kShiftLsl, kL, d(1), 4);
    charge(16);
    a(0) = d(1);
    charge(4);
    a(0) += kSlot0Form;
    charge(16);
    const int r = k == 2 ? 1 : 0;
    move_d(r, kL, k);
    charge(4);
    cmp(kL, d(r), rd32(a(0)));
    charge(14);
    charge(10);
    if (cc_eq()) {
      if (upload(kFormSets[k], Call::kStatic, false, &pushed)) return;
      release(16);
    }
  }

  // The common object tiles; the last one's arguments go with the first
  // enemy test.
  if (upload_block(kCommon, 7, &pushed)) return;

  // The enemy set of the level's group.
  if (level_in_pair(4, true)) {
    if (upload(kEnemySets[0], Call::kThroughA2, false, &pushed)) return;
    release(16);
  }
  if (level_in_pair(6, false)) {
    if (upload(kEnemySets[1], Call::kStatic, false, &pushed)) return;
    release(16);
  }
  if (level_is(0, 8)) {
    if (upload(kEnemySets[2], Call::kStatic, false, &pushed)) return;
    release(16);
  }
  if (level_in_pair_by_add(u32(-9))) {
    if (upload(kEnemySets[3], Call::kStatic, false, &pushed)) return;
    release(16);
  }
  if (level_in_pair_by_add(u32(-11))) {
    if (upload(kEnemySets[4], Call::kStatic, false, &pushed)) return;
    release(16);
  }

  // The level's background and animation pictures, its palette, and the
  // sub-area's tiles over the first background tiles.
  for (const LevelBlock& b : kLevelBlocks) {
    bool match = false;
    switch (b.test) {
      case LevelTest::kEqualD0: match = level_is(0, b.level); break;
      case LevelTest::kRangeD0: match = level_in_pair(b.level, false); break;
      case LevelTest::kEqualD1: match = level_is(1, b.level); break;
    }
    if (!match) continue;
    if (upload_block(b.upload, b.uploads, &pushed)) return;
    write_palette(b.palette);
    release(b.uploads == 5 ? 16 : 32);
    const int r = b.test == LevelTest::kEqualD0 ? 1 : 0;
    move_d(r, kL, 2);
    charge(4);
    cmp(kL, d(r), rd32(ram::LevelResult));
    charge(22);
    charge(10);
    if (cc_eq()) {
      Upload sub = kSubArea;
      sub.site = b.sub_site;
      if (upload(sub, Call::kThroughA2, false, &pushed)) return;
      write_palette(kSubAreaPalette);
      release(16);
    }
  }

  a(2) = pop32();  // MOVEA.L (A7)+,A2
  charge(12);
  rts(-pushed);
}

namespace {

// MOVE.L #source,-(A7) and the line: CLR.L -(A7) for 0, PEA n.W otherwise.
void push_palette_args(u32 line, u32 source) {
  vk::move_push(source);
  charge(20);
  if (line == 0) {
    vk::clr_push();
    charge(22);
  } else {
    vk::pea(line);
    charge(16);
  }
}

}  // namespace

void blank_palettes() {
  constexpr u32 kBlank = 0x074C08;
  constexpr u32 kSites[4] = {0x00DC28, 0x00DC34, 0x00DC40, 0x00DC4C};
  vk::move_push(a(2));
  charge(12);
  for (u32 line = 0; line < 4; ++line) {
    push_palette_args(line, kBlank);
    if (line == 0) {
      a(2) = kLoadPaletteLine;
      charge(12);
    }
    GEN_CALL_DYNAMIC(kSites[line], kSites[line] + 2, a(2), 16);
  }
  sp() += 32;
  charge(8);
  a(2) = pop32();
  charge(12);
  rts(-32);
}

void load_level_palettes() {
  vk::move_push(a(2));
  charge(12);
  push_palette_args(1, 0x06F038);
  a(2) = kLoadPaletteLine;
  charge(12);
  GEN_CALL_DYNAMIC(0x00DC68, 0x00DC6A, a(2), 16);
  {
    const u32 palette = rd32(ram::LevelPalette);  // MOVE.L LevelPalette,-(A7)
    vk::move_push(palette);
    charge(28);
    vk::clr_push();
    charge(22);
  }
  GEN_CALL_DYNAMIC(0x00DC72, 0x00DC74, a(2), 16);
  push_palette_args(2, 0x03FE78);
  GEN_CALL_DYNAMIC(0x00DC7E, 0x00DC80, a(2), 16);
  push_palette_args(3, 0x059B18);
  GEN_CALL_DYNAMIC(0x00DC8A, 0x00DC8C, a(2), 16);
  sp() += 32;
  charge(8);
  a(2) = pop32();
  charge(12);
  rts(-32);
}

}  // namespace game
