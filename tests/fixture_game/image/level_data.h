// The level data map: where the twelve levels' maps, the level graphics and
// the palettes of play lie in the image, and what level 1's map holds.
#pragma once
#include "runtime/common/types.h"

namespace fg {

struct LevelMaps {
  u32 level;
  u32 main_blocks, main_codes;  // 260 x 27 words, then 260 x 27 bytes
  u32 sub_blocks, sub_codes;    // 19 x 15 words, 19 x 15 bytes
};

inline constexpr LevelMaps kLevelMaps[12] = {
    {1, 0x074CA8, 0x078380, 0x079EEC, 0x07A126},  {2, 0x07A244, 0x07D91C, 0x07F488, 0x07F6C2},
    {3, 0x07F7E0, 0x082EB8, 0x079EEC, 0x084A24},  {4, 0x084B42, 0x08821A, 0x089D86, 0x089FC0},
    {5, 0x08A0DE, 0x08D7B6, 0x08F322, 0x08F55C},  {6, 0x08F67A, 0x092D52, 0x0948BE, 0x094AF8},
    {7, 0x094C16, 0x0982EE, 0x08F322, 0x099E5A},  {8, 0x099F78, 0x09D650, 0x08F322, 0x099E5A},
    {9, 0x09F1BC, 0x0A2894, 0x089D86, 0x089FC0},  {10, 0x0A4400, 0x0A7AD8, 0x0948BE, 0x094AF8},
    {11, 0x0A9644, 0x0ACD1C, 0x0948BE, 0x094AF8}, {12, 0x0AE888, 0x0B1F60, 0x079EEC, 0x0B3ACC},
};

struct TileSource {
  const char* name;
  u32 address;
  u32 count;  // tiles of 32 bytes
};

// Every tile source the level graphics and the animated level tiles upload.
inline constexpr TileSource kTileSources[] = {
    {"player set form 0", 0x06E138, 120},
    {"player set form 1", 0x06F058, 121},
    {"player set form 2", 0x06FF78, 95},
    {"player set form 3", 0x070B58, 108},
    {"common tiles 1", 0x0718D8, 21},
    {"common tiles 2", 0x071B78, 42},
    {"common tiles 3", 0x0720B8, 21},
    {"common tiles 4", 0x072358, 90},
    {"common tiles 5", 0x072E98, 32},
    {"common tiles 6", 0x073298, 36},
    {"platform tiles levels 9-10", 0x073718, 8},
    {"platform tiles levels 11-12", 0x073918, 8},
    {"enemy tiles common", 0x03F7F8, 52},
    {"enemy tiles levels 4-5", 0x03FE98, 52},
    {"enemy tiles levels 6-7", 0x040518, 20},
    {"enemy tiles level 8", 0x040798, 52},
    {"enemy tiles levels 9-10", 0x040E18, 64},
    {"enemy tiles levels 11-12", 0x041618, 20},
    {"background level 1", 0x041898, 588},
    {"background sub-area", 0x046238, 28},
    {"background levels 2-3", 0x0465D8, 380},
    {"background levels 4-5", 0x04DF18, 224},
    {"background levels 6-7", 0x053AD8, 328},
    {"background level 8", 0x014594, 260},
    {"background level 9", 0x016634, 324},
    {"background level 10", 0x018ED4, 324},
    {"background level 11", 0x01B774, 292},
    {"background level 12", 0x01DC14, 216},
    {"animation picture $00F194", 0x00F194, 16},
    {"animation picture $00F394", 0x00F394, 16},
    {"animation picture $00F594", 0x00F594, 12},
    {"animation picture $00F794", 0x00F794, 12},
    {"animation picture $00F994", 0x00F994, 12},
    {"animation picture $00FB94", 0x00FB94, 8},
    {"animation picture $00FD94", 0x00FD94, 8},
    {"animation picture $00FF94", 0x00FF94, 8},
    {"animation picture $010194", 0x010194, 8},
    {"animation picture $010394", 0x010394, 12},
    {"animation picture $010594", 0x010594, 12},
    {"animation picture $010794", 0x010794, 24},
    {"animation picture $010A94", 0x010A94, 24},
    {"animation picture $010D94", 0x010D94, 24},
    {"animation picture $011094", 0x011094, 24},
    {"animation picture $011394", 0x011394, 12},
    {"animation picture $011594", 0x011594, 12},
    {"animation picture $011794", 0x011794, 12},
    {"animation picture $011994", 0x011994, 12},
    {"animation picture $011B94", 0x011B94, 8},
    {"animation picture $011D94", 0x011D94, 8},
    {"animation picture $011F94", 0x011F94, 4},
    {"animation picture $012194", 0x012194, 4},
    {"animation picture $012394", 0x012394, 4},
    {"animation picture $012594", 0x012594, 4},
    {"animation picture $012794", 0x012794, 20},
    {"animation picture $012A14", 0x012A14, 20},
    {"animation picture $012C94", 0x012C94, 20},
    {"animation picture $012F14", 0x012F14, 20},
    {"animation picture $013194", 0x013194, 20},
    {"animation picture $013414", 0x013414, 20},
    {"animation picture $013694", 0x013694, 20},
    {"animation picture $013914", 0x013914, 20},
    {"animation picture $013B94", 0x013B94, 20},
    {"animation picture $013E14", 0x013E14, 20},
    {"animation picture $014094", 0x014094, 20},
    {"animation picture $014314", 0x014314, 20},
};

struct PaletteSource {
  const char* name;
  u32 address;
};

inline constexpr PaletteSource kPalettes[] = {
    {"palette line 1 of play", 0x06F038},  {"palette line 2 of play", 0x03FE78},
    {"palette line 3 of play", 0x059B18},  {"palette level 1", 0x046218},
    {"palette levels 2-3", 0x049558},      {"palette levels 4-5", 0x04FB18},
    {"palette levels 6-7", 0x0563D8},      {"palette level 8", 0x016614},
    {"palette level 9", 0x018EB4},         {"palette level 10", 0x01B754},
    {"palette level 11", 0x01DBF4},        {"palette level 12", 0x01F714},
    {"palette sub-area", 0x0465B8},
};

// The ROM table at $0B40E4.
constexpr u32 kPlaneBufferWidth = 44;   // tile words a PlaneTileBuffer row
constexpr u32 kPlaneBufferHeight = 40;  // tile rows of the plane-B area
// The scroll wrap limits are the distance the play loop moves the block
// window by (3 blocks of 16 pixels), so that a wrap of the scroll and the
// window's move cancel out; as the screen offsets they place the 256 x 180
// playfield of the 32-cell mode inside the 44 x 40 tiles of plane B that the
// window fills, whatever the scroll between two wraps.
constexpr u32 kScrollWrapX = 48;
constexpr u32 kScrollWrapY = 48;
constexpr u32 kWalkLimitRight = 288;

// The spawner's case table: entry i is the distance from kSpawnCaseTable to
// the piece of case index i. Index 0 (codes that name no object) goes to
// spawn_next_cell; then the cell codes in the order of the case indices:
// 5, 10, 11, 12 the platforms of kinds 1-4, 7, 8, 9 the pickups of kinds
// 1-3, 13, 14, 15, 16 the enemies of kinds 1-4 and 17, 19, 20 the enemy
// sets 7-9.
constexpr u32 kSpawnCaseTable = 0x00B2C6;
inline constexpr u32 kSpawnCases[15] = {
    0x00C406,                                      // spawn_next_cell
    0x00B2E4, 0x00B3C6, 0x00B4D4, 0x00B638,        // platforms 1, 2, 3, 4
    0x00B7A2, 0x00B8B0, 0x00BA0C,                  // pickup sets 0, 1, 2
    0x00BB68, 0x00BCA4, 0x00BDDC, 0x00BF18,        // enemy sets 3-6
    0x00C058, 0x00C196, 0x00C2D2,                  // enemy sets 7-9
};
// The cell code of each case index (0: any code that names no object).
inline constexpr u8 kCaseCodes[15] = {0, 5, 10, 11, 12, 7, 8, 9, 13, 14, 15, 16, 17, 19, 20};

// Level 1's main map, designed for play. The players start at cell (5, 19),
// the view at map row 12; the checkpoint lines are at x 1104, 2112 and 3168
// (columns 69, 132 and 198), the return from the sub-area at (201, 5), a
// pit at columns 214-217.
// Cells not named below are empty (code 0); later entries do not overlap.
struct Level1Feature {
  const char* name;
  u32 col, row, cols, rows;
  u8 code;
};
inline constexpr Level1Feature kLevel1Features[] = {
    {"ground", 0, 20, 55, 7, 1},
    {"door to the sub-area", 55, 20, 2, 1, 4},
    {"ground under the door", 55, 21, 2, 6, 1},
    {"ground after the door", 57, 20, 157, 7, 1},
    // Columns 214-217 are a pit down to the map's last row: a player who
    // walks into it drops out of the view and loses a life.
    {"ground after the pit", 218, 20, 42, 7, 1},
    {"wall", 30, 16, 1, 4, 1},
    {"ledge", 40, 15, 8, 1, 6},
    {"slope floor", 48, 19, 2, 1, 2},
    {"platform spawn kind 1", 80, 17, 1, 1, 5},
    {"pickup kind 1", 84, 19, 1, 1, 7},
    {"pickup kind 2", 86, 19, 1, 1, 8},
    {"pickup kind 3", 88, 19, 1, 1, 9},
    {"platform kind 2", 92, 17, 1, 1, 10},
    {"platform kind 3", 96, 17, 1, 1, 11},
    {"platform kind 4", 100, 17, 1, 1, 12},
    {"enemy kind 1", 106, 19, 1, 1, 13},
    {"enemy kind 2", 112, 19, 1, 1, 14},
    {"enemy kind 3", 118, 19, 1, 1, 15},
    {"enemy kind 4", 124, 19, 1, 1, 16},
    {"enemy set 7", 140, 19, 1, 1, 17},
    {"enemy set 8", 150, 19, 1, 1, 19},
    {"enemy set 9", 160, 19, 1, 1, 20},
    {"level end", 250, 14, 1, 6, 18},
};

u16 level1_block(u32 row, u32 col);
u8 level1_code(u32 row, u32 col);
// Level 1's sub-area: the plain floor with a second code-4 stretch at
// columns 2-3, left of the start cell (6, 11): leaving there (x up to 208)
// ends the level with 3, at columns 15-16 with 4.
u8 level1_sub_code(u32 row, u32 col);
// Tile codes of a map not designed for play: a floor (code 1) along the
// bottom row; in a sub-area (19 cells wide) columns 15-16 of it are code 4.
u8 plain_code(u32 width, u32 height, u32 row, u32 col);

}  // namespace fg
