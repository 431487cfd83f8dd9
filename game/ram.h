// The game's work-RAM map: every variable and record field the translated
// routines, the fixture game and the tests address by number, in one place.
//
// One section per subsystem. Add your own section (or lines at the end of
// yours) rather than editing another's; when two subsystems know one address
// under two names, define the second name as an alias of the first and say
// so. Values are 68000 addresses (work RAM is $FF0000-$FFFFFF); field
// offsets are byte offsets inside a record. Unless a comment says otherwise
// a variable is a u32 read and written with long accesses.
#pragma once
#include "runtime/common/types.h"

namespace ram {

// ---- World object lists and collision -------------------------------------
// The five lists: record i at Base + i x Size; Count is a signed long; Room is
// the number of whole records that fit before the next variable of the game.

constexpr u32 PickupList = 0xFF91F2;
constexpr u32 PickupSize = 40;
constexpr u32 PickupRoom = 25;
constexpr u32 PickupCount = 0xFF747A;
constexpr u32 EnemyList = 0xFF55F2;
constexpr u32 EnemySize = 104;
constexpr u32 EnemyRoom = 20;
constexpr u32 EnemyCount = 0xFF9CEA;
constexpr u32 EnemyIndex = 0xFF91EA;        // update_enemies' walk index (long)
constexpr u32 EnemyShotList = 0xFF99BE;
constexpr u32 EnemyShotSize = 40;
constexpr u32 EnemyShotRoom = 20;
constexpr u32 EnemyShotCount = 0xFF9D02;
constexpr u32 PlayerShotList = 0xFF95EE;
constexpr u32 PlayerShotSize = 48;
constexpr u32 PlayerShotRoom = 20;
constexpr u32 PlayerShotCount = 0xFF9CF2;
constexpr u32 PlatformList = 0xFF88EA;
constexpr u32 PlatformSize = 52;
constexpr u32 PlatformRoom = 40;
constexpr u32 PlatformCount = 0xFF5EFE;

// Cell-key tables: 50 longs each, 0 = free.
constexpr u32 PickupKeyTable = 0xFF911E;
constexpr u32 EnemyKeyTable = 0xFF5F30;
constexpr u32 PlatformKeyTable = 0xFF5E2E;
constexpr u32 KeyTableLongs = 50;

constexpr u32 PickupAnimClock = 0xFF6050;
constexpr u32 SpriteSlotCounter = 0xFF73A4;  // low byte at +3 is the next sprite link
constexpr u32 SpriteSlotLow = 0xFF73A7;
constexpr u32 VerticalScrollMode = 0xFF5F16;  // alias of SubAreaFlag
constexpr u32 FloorCode4State = 0xFF5F2E;     // byte; alias of SubAreaMark
constexpr u32 PlayerSlots = 0xFF87C6;         // slot s at + 144 x s
constexpr u32 PlayerSlotSize = 144;
constexpr u32 ScreenOffsetX = 0x0B40EE;       // ROM word
constexpr u32 ScreenOffsetY = 0x0B40F2;       // ROM word

// Shared with the level section (same names and values there).
constexpr u32 LevelNumber = 0xFF9D12;
constexpr u32 LevelResult = 0xFF601C;
constexpr u32 CurrentSlot = 0xFF910A;
constexpr u32 TileCodeMap = 0xFF6010;  // u32 address of the byte-per-cell map
constexpr u32 MapWidth = 0xFF99B6;
constexpr u32 CameraX = 0xFF911A;
constexpr u32 CameraY = 0xFF88E6;
constexpr u32 CameraMinY = 0xFF9D16;
constexpr u32 ScrollUpLine = 0xFF73A0;
constexpr u32 ScrollY = 0xFF9D1A;
constexpr u32 SpawnScrollY = 0xFF73A8;

}  // namespace ram
