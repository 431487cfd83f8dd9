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

// ---- Start-up and system library -----------------------------------------

constexpr u32 FrameHook = 0xFF0000;       // routine run by every VBlank, 0 = none
constexpr u32 VdpRegShadow = 0xFF0014;    // bytes: shadow of VDP registers 0..
constexpr u32 SpriteCount = 0xFF0330;     // u16: entries pending in SpriteList
constexpr u32 PadWords = 0xFF0338;        // 8 x u16, one per pad number
constexpr u32 PadPort1Enable = 0xFF0348;  // byte; bit 1 also reads pads 2-4
constexpr u32 PadPort2Enable = 0xFF0349;  // byte; bit 1 also reads pads 5-7
constexpr u32 VblankRequest = 0xFF0350;   // bit 0 of its low byte: fade step
constexpr u32 RandomSeed = 0xFF0354;      // u16
constexpr u32 PlaneSize = 0xFF0356;       // u16 width (cells per row), u16 height
constexpr u32 SpriteList = 0xFF035A;      // 80 entries of 8 bytes
constexpr u32 SpriteListEnd = 0xFF05DA;   // one past the last entry
constexpr u32 SpriteListWrite = 0xFF05DA; // u32 write pointer (alias of SpriteListEnd)
constexpr u32 InputHook = 0xFF55E6;       // routine called by pads_poll, 0 = none
constexpr u32 FrameCounter = 0xFF55EA;    // +1 per VBlank

// ---- Level set-up, frame hooks and play (shared across subsystems 10-16) --

constexpr u32 LevelNumber = 0xFF9D12;       // 1..12
constexpr u32 LevelResult = 0xFF601C;       // signed; 0 while the level runs
constexpr u32 CheckpointIndex = 0xFF95E2;   // 0..3
constexpr u32 StartCheckpoint = 0xFF7476;
constexpr u32 CheckpointRestart = 0xFF5F12;
constexpr u32 CurrentSlot = 0xFF910A;
constexpr u32 PlayerCount = 0xFF6054;       // 1 or 2
constexpr u32 PlayerMode = 0xFF91EE;        // 0 one player, 1 two players

// Map.
constexpr u32 BlockMap = 0xFF5E1E;          // ROM address, one word per cell
constexpr u32 TileCodeMap = 0xFF6010;       // ROM address, one byte per cell
constexpr u32 MapWidth = 0xFF99B6;          // cells: 260 main map, 19 sub-area
constexpr u32 MapHeight = 0xFF7388;         // cells: 27 main map, 15 sub-area
constexpr u32 SubAreaFlag = 0xFF5F16;       // alias VerticalScrollMode (the view steps' name)
constexpr u32 SubAreaMark = 0xFF5F2E;       // byte; alias FloorCode4State (map collision's name)

// View.
constexpr u32 ScrollX = 0xFF87BA;
constexpr u32 ScrollY = 0xFF9D1A;
constexpr u32 CameraX = 0xFF911A;
constexpr u32 CameraY = 0xFF88E6;
constexpr u32 CameraMinY = 0xFF9D16;
constexpr u32 CameraMaxY = 0xFF5FF8;        // 16 x MapHeight - 232
constexpr u32 CameraMaxYLow = 0xFF5FFB;     // byte: its low byte
constexpr u32 ScrollUpLine = 0xFF73A0;
constexpr u32 ScrollDownLock = 0xFF87B2;
constexpr u32 LeftScrollLock = 0xFF6030;    // alias ScrollLeftLock
constexpr u32 RightScrollLock = 0xFF9CF6;   // alias ScrollRightLock

// Streaming and spawning.
constexpr u32 MapColumnOrigin = 0xFF6000;
constexpr u32 MapRowOrigin = 0xFF6034;
constexpr u32 SpawnColumnOrigin = 0xFF9CFA;
constexpr u32 SpawnRowOrigin = 0xFF87B6;
constexpr u32 SpawnScrollX = 0xFF910E;
constexpr u32 SpawnScrollY = 0xFF73A8;
constexpr u32 SpawnColumnStep = 0xFF739C;
constexpr u32 PlaneTileBuffer = 0xFF747E;   // tile words

// Hand-over between the play loop and the frame hook.
constexpr u32 PlaneRedrawH = 0xFF7466;
constexpr u32 PlaneRedrawV = 0xFF9CEE;
constexpr u32 ColumnSpawnDone = 0xFF600C;
constexpr u32 SpriteListFlushed = 0xFF5EFA;
constexpr u32 LastScrollX = 0xFF5F06;
constexpr u32 LastScrollY = 0xFF9116;
constexpr u32 TileAnimCounter = 0xFF5F0A;
constexpr u32 LevelPalette = 0xFF7394;      // ROM address of line 0's colours
constexpr u32 VideoHold1 = 0xFF87BE;        // exactly 1: the frame hook leaves the video alone
constexpr u32 VideoHold2 = 0xFF745A;        // the same, tested second
constexpr u32 ScrollRefreshFlag = 0xFF7472; // exactly 1: the frame hook refreshes the scroll
constexpr u32 LatchedSpawnScrollX = 0xFF603C;  // SpawnScrollX as the scroll refresh saw it
constexpr u32 LatchedSpawnScrollY = 0xFF746A;

// Object lists, key tables, SpriteSlotCounter and the PlayerSlot base and
// size: see the world object lists' section below.
constexpr u32 PickupIndex = 0xFF91E6;       // setup_level's removal index

// PlayerSlot records (PlayerSlots + PlayerSlotSize x s), their fields.
namespace slot {
constexpr u32 ScreenX = 0;
constexpr u32 ScreenY = 4;
constexpr u32 WorldX = 8;       // pixels, signed
constexpr u32 WorldY = 12;
constexpr u32 Health = 56;
constexpr u32 Counter = 60;     // per-game counter (2 at a new game)
constexpr u32 Form = 88;        // 0..3: sprite set
constexpr u32 State = 92;
constexpr u32 PadNumber = 96;   // 1 or 2
constexpr u32 Score = 120;
constexpr u32 Refill = 128;     // the animated-tile refill field
constexpr u32 Field132 = 132;
constexpr u32 Field136 = 136;
}  // namespace slot

// Front-end input hooks.
constexpr u32 MenuCursor = 0xFF6014;
constexpr u32 MenuValue = 0xFF73B0;
constexpr u32 ScreenExitCode = 0xFF87AA;
constexpr u32 ButtonSequenceState = 0xFF95E6;
constexpr u32 ButtonSequenceCount = 0xFF87A2;

// ---- Game sound driver ----------------------------------------------------

constexpr u32 SfxTable = 0xFF73B4;        // ROM address of the effect table, 0 = off
constexpr u32 SfxCount = 0xFF73B8;        // u16: effects in the table
constexpr u32 SfxChannels = 0xFF73BA;     // 16 records of 10 bytes
constexpr u32 SongPointer = 0xFF9D1E;     // ROM address of the song
constexpr u32 MusicPlayFlag = 0xFF9D22;   // u16
constexpr u32 MusicChannels = 0xFF9D24;   // 6 records of 12 bytes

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
// VerticalScrollMode is SubAreaFlag, FloorCode4State is SubAreaMark, the
// scroll locks are LeftScrollLock and RightScrollLock (level section above).
constexpr u32 PlayerSlots = 0xFF87C6;         // slot s at + 144 x s
constexpr u32 PlayerSlotSize = 144;
constexpr u32 Slot0Score = 0xFF883E;        // slot 0 +120: every score goes here
constexpr u32 Slot0X = 0xFF87CE;            // slot 0 +8: the x enemies turn toward
constexpr u32 ScreenOffsetX = 0x0B40EE;       // ROM word
constexpr u32 ScreenOffsetY = 0x0B40F2;       // ROM word
// Collision of the player.
constexpr u32 ScreenOffsetXLong = 0x0B40EC;   // ROM long; its low word is ScreenOffsetX
constexpr u32 MoveRightLimit = 0x0B40F4;      // ROM long
// FallStep and JumpExtension: see the spawner's section.

// The address of a PlayerSlot field.
constexpr u32 player_slot(u32 s, u32 field) { return PlayerSlots + PlayerSlotSize * s + field; }

// ---- Game flow, front-end screens, status bar and health meter ----------

constexpr u32 FontTileBase = 0xFF73AC;       // first font tile print_text uses
constexpr u32 TextPalette = 0xFF5F22;        // palette line of printed text
constexpr u32 ContinuesLeft = 0xFF6044;
constexpr u32 ContinueMark = 0xFF99B2;       // cleared by a new game and a continue
constexpr u32 FirstActionMask = 0xFF6004;    // pad bit of the first action
constexpr u32 SecondActionMask = 0xFF95DE;   // pad bit of the second action
constexpr u32 ButtonLayoutOption = 0xFF6020; // 0 or 1
constexpr u32 MusicOption = 0xFF5F02;        // 1 on
constexpr u32 SfxOption = 0xFF9112;          // 1 on
constexpr u32 StatusBarRedraw = 0xFF5FFC;    // exactly 1: box, edges, labels
constexpr u32 StatusPanelRedraw = 0xFF7380;  // exactly 1: the four panel pictures
constexpr u32 GamePaused = 0xFF99AE;
constexpr u32 LevelTimerTally = 0xFF55EE;    // calls since the last timer step
constexpr u32 HealthDrainTally = 0xFF5E22;   // calls since the last drain step
constexpr u32 TopScore = 0xFF6018;
constexpr u32 LivesShown = 0xFF9CE2;         // copies of the values last drawn
constexpr u32 ItemCountShown = 0xFF6048;
constexpr u32 LevelTimerShown = 0xFF746E;
constexpr u32 TopScoreShown = 0xFF604C;
constexpr u32 ScoreShown = 0xFF95EA;
constexpr u32 HealthMeterDirty = 0xFF87C2;   // exactly 1: redraw the health meter
constexpr u32 LevelSelectValue = 0xFF5F2A;   // the level shown, 1-12
constexpr u32 LevelSelectRefresh = 0xFF602C; // 1: print the heading before it

// ---- Level play loop and player control -----------------------------------
// The status bar's copies that play_level sets at a level's start are in the
// game flow's section (LevelTimerShown, ScoreShown, LivesShown, TopScore,
// TopScoreShown, ItemCountShown).

constexpr u32 LevelTimer = 0xFF87AE;          // 200 at a level's start
constexpr u32 LevelPalettePending = 0xFF6028; // 1: the next palette step loads the level's colours
constexpr u32 ExtraSongRequest = 0xFF5E26;    // 1 with MusicOption 1: the further song at start
constexpr u32 ScrollWrapX = 0x0B40EC;         // ROM long: horizontal wrap limit (low word ScreenOffsetX)
constexpr u32 ScrollWrapY = 0x0B40F0;         // ROM long: vertical wrap limit (low word ScreenOffsetY)
constexpr u32 WalkLimitX = 0x0B40F4;          // ROM long: right walking limit from CameraX

// player_update's own variables; the fire and jump bits are the game flow's
// SecondActionMask and FirstActionMask, the pause flag its GamePaused, the
// pause redraw its StatusPanelRedraw, the upward scroll lock SubAreaFlag.
constexpr u32 StartLatch = 0xFF7384;          // 1: Start was held in the pad word looked at last
constexpr u32 ExtraRiseFrames = 0xFF7390;     // added to 27 for the next full rise (alias of JumpExtension)
constexpr u32 FireButtonMask = 0xFF95DE;      // alias of SecondActionMask
constexpr u32 JumpButtonMask = 0xFF6004;      // alias of FirstActionMask

// PlayerSlot fields of the pad control (offsets; see slot:: for the others).
namespace slot {
constexpr u32 FacingRight = 16;
constexpr u32 MovingUp = 20;
constexpr u32 RiseCounter = 24;
constexpr u32 RiseHeld = 28;
constexpr u32 JumpReady = 32;
constexpr u32 RisingNow = 36;
constexpr u32 JumpSpent = 40;
constexpr u32 Falling = 44;
constexpr u32 DownHeld = 48;
constexpr u32 Facing = 52;
constexpr u32 AnimPhase = 64;
constexpr u32 Walking = 72;
constexpr u32 OnFloor = 76;
constexpr u32 ActionTimer = 104;
constexpr u32 FireHeld = 108;
constexpr u32 AutoRise = 112;
constexpr u32 JumpButton = 140;
// The player's actions and drawing.
constexpr u32 Lives = 60;            // alias of Counter
constexpr u32 AnimCounter = 68;
constexpr u32 BlinkFlag = 80;        // also the contact guard of player_pickup_check
constexpr u32 BlinkTimer = 84;
constexpr u32 FormChangeTimer = 128; // alias of Refill
}  // namespace slot

// PlayerShotRecord fields (PlayerShotList + PlayerShotSize x i).
namespace player_shot {
constexpr u32 X = 8, Y = 12, StepX = 16, StepY = 20, Tile = 24, Kind = 28, AnimStep = 36;
}  // namespace player_shot

// ---- Map streaming and object spawner -------------------------------------
// The block window and the spawner window (MapColumnOrigin, MapRowOrigin,
// SpawnColumnOrigin, SpawnRowOrigin, SpawnColumnStep, PlaneTileBuffer) are in
// the map section above; the lists and key tables in the world section below.

constexpr u32 MapRowCount = 0xFF7388;        // alias of MapHeight: rows of the TileCodeMap
constexpr u32 SpawnRowStep = 0xFF5E2A;       // signed; the game only ever stores 0
constexpr u32 PlaneTileBufferEnd = 0xFF87A2; // one past the buffer's area
constexpr u32 FallStep = 0xFF5E12;           // signed; the falling step per frame, the lift of one platform landing
constexpr u32 JumpExtension = 0xFF7390;      // signed; frames added to the jump limit
constexpr u32 PlaneBufferWidthRom = 0x0B40E4;  // ROM long: tile words per buffer row
constexpr u32 SpawnCaseTable = 0x00B2C6;     // ROM: 15 signed word offsets from here

// The spawner's stack frame, from A7 inside its pieces (frame_base): the
// caller's D2-D7/A2-A6 at +0..+43, then the locals.
namespace spawn_frame {
constexpr u32 RowCount = 46;      // long: 24, or 1 for a row step
constexpr u32 RowOffset = 50;     // long: 0, 20 or 2
constexpr u32 ColumnOffset = 54;  // long: 0, 20 or 2
constexpr u32 ColumnCount = 58;   // long: 23, or 1 for a column step
constexpr u32 RowIndex = 62;      // word
constexpr u32 Return = 64;        // the caller's return address
}  // namespace spawn_frame

// EnemyRecord fields (EnemyList + EnemySize x i).
namespace enemy {
constexpr u32 X = 8, Y = 12, Kind = 16, Direction = 24, Width = 28, Height = 32, Speed = 40;
constexpr u32 HitPoints = 48, StartY = 52, Rising = 56, Spawned = 64, FrameCounter = 68;
constexpr u32 ModeFlag = 72, ContactGate = 76, HitFlag = 80, MapResult = 84, CellKey = 88;
constexpr u32 Killed = 96;
}  // namespace enemy

// PickupRecord fields (PickupList + PickupSize x i).
namespace pickup {
constexpr u32 X = 8, Y = 12, Kind = 16, AnimCounter = 20, CellKey = 24, LaunchTimer = 28;
constexpr u32 Drift = 32, Collected = 36;
}  // namespace pickup

// PlatformRecord fields (PlatformList + PlatformSize x i).
namespace platform {
constexpr u32 X = 8, Y = 12, StartY = 16, Tile = 20, Kind = 24, PhaseTimer = 32, Riding = 36;
constexpr u32 CellKey = 44, Spent = 48;
}  // namespace platform

// ---- Test fixtures (no routine of the game uses this area) ----------------

// Call log of the fixture game's stand-ins; see tests/fixture_game/README.md.
constexpr u32 FixtureCallCount = 0xFFC000;    // calls made (also past capacity)
constexpr u32 FixtureResults = 0xFFC100;      // 64 x u32: D0 returned per stand-in id
constexpr u32 FixtureCallLog = 0xFFC200;      // 24-byte entries
constexpr u32 FixtureCallLogEnd = 0xFFE000;
constexpr u32 FixtureScratch = 0xFFE000;      // $FFE000-$FFEFFF free for tests

}  // namespace ram
