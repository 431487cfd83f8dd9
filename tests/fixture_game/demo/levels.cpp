// The demo's levels: the block maps that lay the level tiles out along the
// fixture's tile-code maps (ground where the codes say ground, the wall,
// the ledge, the door, the pit, the level's end), the tiles of each level's
// background set and of the sub-area's room, the animated pictures and a
// colour scheme per level.
//
// A block word b draws tiles 4b - 4 .. 4b - 1 of the background set (top
// left, top right, bottom left, bottom right); the sub-area's 28 tiles are
// loaded over the set's first ones, so blocks 1-7 are the room's. Blocks
// from 48 on are animated in some levels; the maps use 1-47 only. A
// sub-area's block map ends right before tile codes that the object
// spawner reads into, so its words keep both bytes off the codes 5-20.
#include <cstdio>
#include <string>

#include "tests/fixture_game/demo/art.h"
#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/image/level_data.h"

namespace demo {

namespace {

// Colour indices of every level palette (line 0 of play).
enum Ground : u8 {
  kSkyTop = 1,
  kSkyMid = 2,
  kSkyLow = 3,
  kStar = 4,
  kFar = 5,
  kFarLight = 6,
  kGrassDark = 7,
  kGrass = 8,
  kEarthDark = 9,
  kEarth = 10,
  kStone = 11,
  kBrick = 12,
  kMortar = 13,
  kWood = 14,
  kAccent = 15,
};

// The blocks (see the file comment for their numbers).
enum Block : u16 {
  kRoomWall = 1,
  kRoomFloor = 2,
  kRoomPillar = 3,
  kRoomExit = 4,
  kEarthA = 5,  // 5-7: earth in the room's tiles, used in the levels only
  kEarthB = 6,
  kEarthC = 7,
  kSky1 = 8,
  kSky2 = 9,
  kSky3 = 10,
  kSkyStar = 11,
  kCloudL = 12,
  kCloudR = 13,
  kHillL = 14,
  kHillR = 15,
  kHillFill = 16,
  kHillTop = 17,
  kGrassTop = 18,
  kGrassFlowers = 19,
  kEarthPlain = 20,
  kWall = 21,
  kWallTop = 22,
  kLedge = 23,
  kDoorL = 24,
  kDoorR = 25,
  kPitEdgeL = 26,  // ground left of a pit
  kPitEdgeR = 27,  // ground right of a pit
  kPitSideL = 28,  // earth with the pit on its right
  kPitSideR = 29,
  kPitDark = 30,
  kSlope = 31,
  kGoalPost = 32,
  kGoalLamp = 33,
  kCheckpoint = 34,
  kBush = 35,
  kRoomBack = 36,   // 36-39: the room's back wall and its lamp, in the level set
  kRoomLamp = 37,
  kRoomBeam = 38,
  kRoomShadow = 39,
  kBlocks = 40,
};

u32 hash(u32 a, u32 b) {
  u32 x = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return x;
}

// Draws block b into a 16 x 16 canvas.
Canvas block_picture(u16 b) {
  Canvas c(16, 16);
  auto bricks = [&](u8 brick, u8 mortar, int h) {
    c.rect(0, 0, 16, 16, brick);
    for (int y = 0; y < 16; y += h) {
      c.rect(0, y, 16, 1, mortar);
      const int shift = (y / h) % 2 ? 4 : 12;
      for (int y2 = y; y2 < y + h; ++y2) c.set(shift, y2, mortar);
    }
  };
  auto earth = [&](u32 seed) {
    c.rect(0, 0, 16, 16, kEarth);
    for (int i = 0; i < 10; ++i) {
      const u32 r = hash(seed, u32(i));
      c.set(int(r % 16), int((r >> 8) % 16), (i % 3) ? kEarthDark : kStone);
    }
  };
  auto grass_top = [&](int from, int to) {
    c.rect(from, 0, to - from, 5, kGrass);
    for (int x = from; x < to; ++x) {
      c.set(x, 5, (x % 3) ? kGrass : kGrassDark);
      if (x % 4 == 1) c.set(x, 6, kGrassDark);
      if (x % 5 == 2) c.set(x, 0, kGrassDark);
    }
  };
  auto sky = [&](u8 colour) { c.rect(0, 0, 16, 16, colour); };
  switch (b) {
    case kRoomWall:
      bricks(kBrick, kMortar, 4);
      break;
    case kRoomFloor:
      c.rect(0, 0, 16, 16, kStone);
      c.rect(0, 0, 16, 2, kMortar);
      c.rect(0, 8, 16, 1, kEarthDark);
      c.rect(7, 0, 1, 8, kEarthDark);
      c.rect(15, 8, 1, 8, kEarthDark);
      break;
    case kRoomPillar:
      c.rect(0, 0, 16, 16, kStone);
      c.rect(2, 0, 12, 16, kMortar);
      c.rect(4, 0, 2, 16, kStone);
      c.rect(10, 0, 2, 16, kStone);
      break;
    case kRoomExit:
      c.rect(0, 0, 16, 16, kStone);
      c.rect(2, 2, 12, 14, kEarthDark);
      c.rect(0, 0, 16, 2, kAccent);
      for (int y = 4; y < 16; y += 3) c.rect(4, y, 8, 1, kWood);  // a ladder down
      c.rect(4, 3, 1, 13, kWood);
      c.rect(11, 3, 1, 13, kWood);
      break;
    case kEarthA:
    case kEarthB:
    case kEarthC:
    case kEarthPlain:
      earth(b);
      break;
    case kSky1:
      sky(kSkyTop);
      break;
    case kSky2:
      sky(kSkyMid);
      break;
    case kSky3:
      sky(kSkyLow);
      break;
    case kSkyStar:
      sky(kSkyTop);
      c.set(5, 4, kStar), c.set(4, 4, kSkyMid), c.set(6, 4, kSkyMid), c.set(5, 3, kSkyMid), c.set(5, 5, kSkyMid);
      c.set(12, 11, kStar);
      break;
    case kCloudL:
      sky(kSkyTop);
      c.ellipse(13, 10, 9, 4, kStar);
      c.ellipse(14, 7, 6, 4, kStar);
      c.rect(5, 13, 11, 1, kFarLight);
      break;
    case kCloudR:
      sky(kSkyTop);
      c.ellipse(2, 10, 9, 4, kStar);
      c.ellipse(1, 7, 5, 4, kStar);
      c.rect(0, 13, 11, 1, kFarLight);
      break;
    case kHillL:
      sky(kSkyLow);
      for (int x = 0; x < 16; ++x) c.rect(x, 15 - x, 1, x + 1, kFar);
      break;
    case kHillR:
      sky(kSkyLow);
      for (int x = 0; x < 16; ++x) c.rect(x, x, 1, 16 - x, kFar);
      break;
    case kHillTop:
      sky(kSkyLow);
      c.ellipse(8, 16, 8, 8, kFar);
      c.set(8, 9, kFarLight), c.set(7, 10, kFarLight);
      break;
    case kHillFill:
      c.rect(0, 0, 16, 16, kFar);
      c.set(3, 5, kFarLight), c.set(11, 9, kFarLight), c.set(7, 13, kFarLight);
      break;
    case kGrassTop:
      earth(b);
      grass_top(0, 16);
      break;
    case kGrassFlowers:
      earth(b);
      grass_top(0, 16);
      c.set(3, 2, kAccent), c.set(10, 1, kAccent), c.set(13, 3, kStar);
      break;
    case kWall:
      bricks(kBrick, kMortar, 4);
      c.rect(0, 0, 1, 16, kEarthDark);
      c.rect(15, 0, 1, 16, kEarthDark);
      break;
    case kWallTop:
      bricks(kBrick, kMortar, 4);
      c.rect(0, 0, 16, 3, kStone);
      c.rect(0, 3, 16, 1, kEarthDark);
      c.rect(0, 0, 1, 16, kEarthDark);
      c.rect(15, 0, 1, 16, kEarthDark);
      break;
    case kLedge:
      // A plank shelf on two brackets, sky behind.
      sky(kSkyLow);
      c.rect(0, 0, 16, 5, kWood);
      c.rect(0, 0, 16, 1, kAccent);
      c.rect(0, 5, 16, 1, kEarthDark);
      c.line(3, 6, 6, 10, kEarthDark);
      c.line(12, 6, 9, 10, kEarthDark);
      break;
    case kDoorL:
    case kDoorR: {
      // A wooden trapdoor in the ground, a handle on its middle.
      earth(b);
      c.rect(0, 0, 16, 12, kWood);
      c.rect(0, 0, 16, 1, kAccent);
      for (int x = 3; x < 16; x += 5) c.rect(x, 1, 1, 11, kEarthDark);
      c.rect(0, 12, 16, 1, kEarthDark);
      if (b == kDoorL) c.rect(0, 0, 1, 13, kEarthDark), c.rect(13, 5, 3, 2, kStar);
      else c.rect(15, 0, 1, 13, kEarthDark), c.rect(0, 5, 3, 2, kStar);
      break;
    }
    case kPitEdgeL:
      earth(b);
      grass_top(0, 16);
      c.rect(14, 0, 2, 16, kEarthDark);
      break;
    case kPitEdgeR:
      earth(b);
      grass_top(0, 16);
      c.rect(0, 0, 2, 16, kEarthDark);
      break;
    case kPitSideL:
      earth(b);
      c.rect(14, 0, 2, 16, kEarthDark);
      break;
    case kPitSideR:
      earth(b);
      c.rect(0, 0, 2, 16, kEarthDark);
      break;
    case kPitDark:
      c.rect(0, 0, 16, 16, kEarthDark);
      c.set(4, 6, kEarth), c.set(11, 12, kEarth);
      break;
    case kSlope:
      sky(kSkyLow);
      for (int x = 0; x < 16; ++x) {
        const int top = 12 - x * 10 / 16;
        c.rect(x, top, 1, 16 - top, kEarth);
        c.rect(x, top, 1, 2, kGrass);
      }
      break;
    case kGoalPost:
      sky(kSkyLow);
      c.rect(6, 0, 4, 16, kEarthDark);
      c.rect(7, 0, 1, 16, kStone);
      break;
    case kGoalLamp:
      sky(kSkyLow);
      c.disc(8, 8, 7, kStar);
      c.disc(8, 8, 4, kAccent);
      c.rect(4, 0, 8, 2, kEarthDark);
      c.rect(6, 13, 4, 3, kEarthDark);
      break;
    case kCheckpoint:
      sky(kSkyLow);
      c.rect(3, 0, 2, 16, kWood);
      c.rect(5, 1, 9, 6, kAccent);
      c.rect(5, 7, 4, 1, kAccent);
      break;
    case kBush:
      sky(kSkyLow);
      c.ellipse(8, 12, 8, 6, kGrassDark);
      c.ellipse(6, 10, 4, 3, kGrass);
      c.set(10, 9, kAccent);
      break;
    case kRoomBack:
      bricks(kEarthDark, kBrick, 8);
      break;
    case kRoomLamp:
      bricks(kEarthDark, kBrick, 8);
      c.disc(8, 7, 5, kAccent);
      c.disc(8, 7, 2, kStar);
      c.rect(7, 12, 2, 4, kWood);
      break;
    case kRoomBeam:
      c.rect(0, 0, 16, 16, kWood);
      c.rect(0, 14, 16, 2, kEarthDark);
      c.rect(0, 0, 16, 1, kAccent);
      break;
    case kRoomShadow:
      c.rect(0, 0, 16, 16, kEarthDark);
      break;
    default:
      sky(kSkyMid);
      break;
  }
  return c;
}

void put_block(u16 b, std::vector<u8>* out) {
  const Canvas c = block_picture(b);
  put_tile(c, 0, 0, out);
  put_tile(c, 8, 0, out);
  put_tile(c, 0, 8, out);
  put_tile(c, 8, 8, out);
}

// A background set of count tiles: the level blocks 8 .. 39 in their
// places, blocks 1-7 too (the room's, for a level that shows its set before
// the sub-area's tiles arrive), and past them the sky again, star by star.
std::vector<u8> background_set(u32 count) {
  std::vector<u8> out;
  for (u32 t = 0; t < count; t += 4) {
    const u16 b = u16(t / 4 + 1);
    put_block(b < kBlocks ? b : u16(b % 3 ? kSky1 : kSkyStar), &out);
  }
  out.resize(size_t(count) * 32);
  return out;
}

std::vector<u8> sub_area_set() {
  std::vector<u8> out;
  for (u16 b = 1; b <= 7; ++b) put_block(b, &out);
  return out;
}

// An animated picture: frames of the night sky with a star that twinkles.
std::vector<u8> animation_picture(u32 address, u32 count) {
  std::vector<u8> out;
  for (u32 t = 0; t < count; ++t) {
    Canvas c(8, 8, kSkyTop);
    const u32 r = hash(address, t);
    if (r % 3 == 0) c.set(int(r >> 8) % 8, int(r >> 12) % 8, kStar);
    put_tile(c, 0, 0, &out);
  }
  return out;
}

constexpr u32 kMainWidth = 260, kMainHeight = 27, kSubWidth = 19, kSubHeight = 15;

// The block of a main map's cell from the tile codes around it.
u16 main_block(u32 level, u32 row, u32 col, u8 (*code)(u32 level, u32 row, u32 col)) {
  const u8 here = code(level, row, col);
  const u8 above = row ? code(level, row - 1, col) : 0;
  const bool solid = here == 1 || here == 2 || here == 3 || here == 4 || here == 6;
  const bool left_open = col > 0 && code(level, row, col - 1) == 0 && row >= 20;
  const bool right_open = col + 1 < kMainWidth && code(level, row, col + 1) == 0 && row >= 20;
  if (here == 4) return (col % 2) ? kDoorR : kDoorL;
  if (here == 6) return kLedge;
  if (here == 2 || here == 3) return kSlope;
  if (here == 18) return row == 14 ? kGoalLamp : kGoalPost;
  if (here == 1) {
    const bool top = above != 1 && above != 4;
    // A stretch of ground one cell wide that stands above the ground is a
    // wall.
    const bool wall = (col > 0 && code(level, row, col - 1) != 1) && (col + 1 < kMainWidth && code(level, row, col + 1) != 1);
    if (wall && row < 20) return top ? kWallTop : kWall;
    if (top) {
      if (right_open) return kPitEdgeL;
      if (left_open) return kPitEdgeR;
      return hash(col, level) % 7 == 0 ? kGrassFlowers : kGrassTop;
    }
    if (right_open) return kPitSideL;
    if (left_open) return kPitSideR;
    const u32 r = hash(row * 300 + col, level) % 12;
    return r == 0 ? kEarthA : r == 1 ? kEarthB : r == 2 ? kEarthC : kEarthPlain;
  }
  (void)solid;
  // Open cells: the pit below the ground line, the sky above.
  if (row >= 20 && level == 1) return kPitDark;
  // The sky: bands from the top, far hills behind the ground, clouds.
  const u32 ground = level == 1 ? 20 : kMainHeight - 1;
  const u32 depth = ground - row;  // cells above the ground
  if (depth == 1 && hash(col, level + 99) % 11 == 0) return kBush;
  if (depth == 1 && level == 1 && (col == 69 || col == 132 || col == 198)) return kCheckpoint;
  // Far hills: a wave of height 1-3 cells standing on the ground line.
  const u32 phase = (col + level * 7) % 12;
  const u32 height = phase < 6 ? 1 + phase / 2 : 1 + (11 - phase) / 2;
  if (depth >= 1 && depth <= height) {
    if (depth < height) return kHillFill;
    const u32 next = (col + 1 + level * 7) % 12, prev = (col + 11 + level * 7) % 12;
    const u32 hn = next < 6 ? 1 + next / 2 : 1 + (11 - next) / 2;
    const u32 hp = prev < 6 ? 1 + prev / 2 : 1 + (11 - prev) / 2;
    if (hn < height && hp < height) return kHillTop;
    if (hn < height) return kHillR;
    if (hp < height) return kHillL;
    return kHillTop;
  }
  if (depth > height && depth <= height + 1) return kSky3;
  const u32 cloud = hash(col / 2, row + level * 31);
  if (depth > height + 1 && depth <= height + 4) return kSky2;
  if (col % 2 == 0 && cloud % 13 == 0) return kCloudL;
  if (col % 2 == 1 && hash((col - 1) / 2, row + level * 31) % 13 == 0) return kCloudR;
  return hash(col, row * 17 + level) % 9 == 0 ? kSkyStar : kSky1;
}

u8 level_code(u32 level, u32 row, u32 col) {
  return level == 1 ? fg::level1_code(row, col) : fg::plain_code(kMainWidth, kMainHeight, row, col);
}

u8 sub_code(u32 level, u32 row, u32 col) {
  return level == 1 ? fg::level1_sub_code(row, col) : fg::plain_code(kSubWidth, kSubHeight, row, col);
}

// The sub-area: a brick room with a floor, lamps on its back wall and the
// exits as ladders down. Only blocks 1-4 and 21 on: the words keep off the
// spawning codes.
u16 sub_block(u32 level, u32 row, u32 col) {
  const u8 here = sub_code(level, row, col);
  if (here == 4) return kRoomExit;
  if (here == 1) return kRoomFloor;
  if (row == 0) return kRoomBeam;
  if (col == 0 || col + 1 == kSubWidth) return kRoomPillar;
  if (row == 1) return kRoomShadow;
  if (row == 5 && (col % 6) == 3) return kRoomLamp;
  return row + 2 >= kSubHeight ? kRoomWall : kRoomBack;
}

std::vector<u8> main_map(u32 level) {
  std::vector<u8> out;
  for (u32 r = 0; r < kMainHeight; ++r)
    for (u32 c = 0; c < kMainWidth; ++c) fg::put_be16(&out, main_block(level, r, c, level_code));
  return out;
}

std::vector<u8> sub_map(u32 level) {
  std::vector<u8> out;
  for (u32 r = 0; r < kSubHeight; ++r)
    for (u32 c = 0; c < kSubWidth; ++c) fg::put_be16(&out, sub_block(level, r, c));
  return out;
}

// A level palette from its sky, far hills, grass, earth, brick, wood and
// accent colours.
struct Scheme {
  u16 sky_top, sky_mid, sky_low, star, far, far_light, grass_dark, grass, earth_dark, earth, stone,
      brick, mortar, wood, accent;
};

std::vector<u8> scheme_palette(const Scheme& s) {
  const u16 colours[16] = {rgb(0, 0, 0), s.sky_top, s.sky_mid, s.sky_low, s.star, s.far,
                           s.far_light, s.grass_dark, s.grass, s.earth_dark, s.earth, s.stone,
                           s.brick, s.mortar, s.wood, s.accent};
  return palette_bytes(colours);
}

// One colour scheme per level group: dusk meadow, deep night, autumn,
// desert, snow, forest, violet marsh, sunset, stone town; and the room.
struct LevelPalette {
  u32 address;
  Scheme scheme;
};
const LevelPalette kLevelPalettes[] = {
    {0x046218, {rgb(1, 1, 3), rgb(2, 2, 4), rgb(4, 3, 5), rgb(7, 7, 6), rgb(2, 2, 4), rgb(3, 3, 5), rgb(0, 3, 1),
                rgb(1, 5, 1), rgb(2, 1, 0), rgb(4, 2, 1), rgb(5, 4, 3), rgb(5, 2, 1), rgb(6, 5, 4), rgb(5, 3, 1),
                rgb(7, 6, 2)}},
    {0x049558, {rgb(0, 0, 1), rgb(0, 0, 2), rgb(1, 1, 3), rgb(7, 7, 7), rgb(1, 1, 2), rgb(2, 2, 3), rgb(0, 2, 2),
                rgb(1, 4, 3), rgb(1, 1, 1), rgb(2, 2, 2), rgb(4, 4, 4), rgb(2, 2, 4), rgb(4, 4, 6), rgb(3, 2, 1),
                rgb(7, 7, 3)}},
    {0x04FB18, {rgb(3, 2, 4), rgb(5, 3, 4), rgb(7, 5, 3), rgb(7, 7, 5), rgb(4, 2, 2), rgb(5, 3, 2), rgb(4, 2, 0),
                rgb(6, 4, 0), rgb(2, 1, 0), rgb(4, 2, 1), rgb(5, 4, 2), rgb(5, 1, 1), rgb(6, 4, 3), rgb(4, 2, 0),
                rgb(7, 2, 1)}},
    {0x0563D8, {rgb(2, 4, 7), rgb(4, 5, 7), rgb(6, 6, 6), rgb(7, 7, 7), rgb(5, 4, 3), rgb(6, 5, 4), rgb(4, 4, 1),
                rgb(6, 6, 2), rgb(4, 3, 1), rgb(6, 5, 2), rgb(7, 6, 4), rgb(5, 3, 2), rgb(7, 6, 5), rgb(4, 2, 1),
                rgb(1, 5, 1)}},
    {0x016614, {rgb(3, 4, 6), rgb(4, 5, 6), rgb(6, 6, 7), rgb(7, 7, 7), rgb(5, 5, 6), rgb(6, 6, 7), rgb(4, 5, 6),
                rgb(7, 7, 7), rgb(2, 2, 3), rgb(4, 4, 5), rgb(5, 5, 6), rgb(3, 3, 4), rgb(6, 6, 7), rgb(4, 2, 1),
                rgb(7, 1, 1)}},
    {0x018EB4, {rgb(0, 2, 1), rgb(1, 3, 2), rgb(2, 4, 2), rgb(6, 7, 3), rgb(0, 2, 0), rgb(1, 3, 1), rgb(0, 2, 0),
                rgb(1, 5, 0), rgb(2, 1, 0), rgb(3, 2, 1), rgb(4, 3, 2), rgb(3, 2, 1), rgb(5, 4, 2), rgb(4, 2, 1),
                rgb(7, 3, 5)}},
    {0x01B754, {rgb(1, 0, 2), rgb(2, 1, 3), rgb(4, 2, 4), rgb(7, 6, 7), rgb(2, 1, 2), rgb(3, 2, 3), rgb(1, 2, 2),
                rgb(2, 4, 3), rgb(1, 0, 1), rgb(2, 1, 2), rgb(4, 3, 4), rgb(3, 1, 3), rgb(5, 4, 5), rgb(3, 2, 2),
                rgb(3, 7, 6)}},
    {0x01DBF4, {rgb(3, 0, 1), rgb(6, 2, 1), rgb(7, 5, 1), rgb(7, 7, 4), rgb(3, 1, 2), rgb(4, 2, 2), rgb(2, 2, 0),
                rgb(3, 4, 0), rgb(2, 0, 0), rgb(3, 1, 0), rgb(5, 3, 2), rgb(4, 1, 0), rgb(6, 4, 3), rgb(4, 2, 0),
                rgb(7, 7, 2)}},
    {0x01F714, {rgb(1, 1, 3), rgb(2, 2, 4), rgb(3, 3, 5), rgb(7, 7, 4), rgb(2, 2, 3), rgb(3, 3, 4), rgb(2, 3, 2),
                rgb(3, 5, 3), rgb(2, 2, 2), rgb(3, 3, 3), rgb(5, 5, 5), rgb(4, 4, 4), rgb(6, 6, 6), rgb(5, 3, 2),
                rgb(7, 6, 0)}},
    {0x0465B8, {rgb(0, 0, 0), rgb(1, 0, 0), rgb(2, 1, 1), rgb(7, 7, 5), rgb(1, 1, 1), rgb(2, 2, 2), rgb(0, 2, 0),
                rgb(1, 4, 1), rgb(1, 0, 0), rgb(3, 2, 1), rgb(4, 4, 3), rgb(4, 2, 1), rgb(5, 4, 3), rgb(4, 2, 0),
                rgb(7, 6, 1)}},
};

bool is_background(const fg::TileSource& t) { return std::string(t.name).rfind("background level", 0) == 0; }
bool is_animation(const fg::TileSource& t) { return std::string(t.name).rfind("animation picture", 0) == 0; }

}  // namespace

void art_levels(fg::FixtureMap* map) {
  std::vector<u32> placed;
  auto once = [&](u32 address) {
    for (u32 a : placed)
      if (a == address) return false;
    placed.push_back(address);
    return true;
  };
  for (const fg::LevelMaps& l : fg::kLevelMaps) {
    replace(map, l.main_blocks, main_map(l.level));
    if (once(l.sub_blocks)) replace(map, l.sub_blocks, sub_map(l.level));
  }
  for (const fg::TileSource& t : fg::kTileSources) {
    if (is_background(t)) replace(map, t.address, background_set(t.count));
    else if (is_animation(t)) replace(map, t.address, animation_picture(t.address, t.count));
    else if (t.address == 0x046238) replace(map, t.address, sub_area_set());
  }
  for (const LevelPalette& p : kLevelPalettes) replace(map, p.address, scheme_palette(p.scheme));
}

}  // namespace demo
