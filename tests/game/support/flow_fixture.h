// The fixture of the game-flow and screen tests: the system library's 68000
// code (video, text, pads, boot, arithmetic), the flow and screen routines'
// 68000 versions at their entries, and stand-ins for their neighbours
// (tests/game/asm/flow_stubs.s: frames with a pad script, counted palette
// and plane clears, scripted level outcomes, the two input hooks).
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runtime/engine/dispatch.h"
#include "tests/game/support/diff_harness.h"
#include "tests/support/fixture_image.h"

namespace ff {

// Stand-in records (see flow_stubs.s).
constexpr u32 kFrames = 0xFFE000;
constexpr u32 kMusicTicks = 0xFFE008;
constexpr u32 kMusicFrameHooks = 0xFFE00C;
constexpr u32 kPadScript = 0xFFEC00;
constexpr u32 kBlankCalls = 0xFFE020;
constexpr u32 kClearCalls = 0xFFE024;
constexpr u32 kSetupCalls = 0xFFE028;
constexpr u32 kPlayCalls = 0xFFE02C;
constexpr u32 kLevelLog = 0xFFE100;
constexpr u32 kOutcomes = 0xFFE400;

// Game RAM the tests read and set.
constexpr u32 kFrameHook = 0xFF0000;
constexpr u32 kInputHook = 0xFF55E6;
constexpr u32 kScreenExitCode = 0xFF87AA;
constexpr u32 kMenuCursor = 0xFF6014;
constexpr u32 kMenuValue = 0xFF73B0;
constexpr u32 kFontTileBase = 0xFF73AC;
constexpr u32 kTextPalette = 0xFF5F22;
constexpr u32 kModeShadow = 0xFF0020;

// Pad bits.
constexpr u16 kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kB = 0x10, kC = 0x20,
              kA = 0x40, kStart = 0x80;

// The code image; blobs named in extra are placed last, over the rest.
FixtureImage image(std::initializer_list<std::pair<const u8*, size_t>> extra = {});
// The production table with the stand-ins' addresses and the listed ones
// left to the floor.
const DispatchEntry* table(std::initializer_list<u32> absent, u32* count);
// Gives the table's entry at address another native routine (for stand-ins
// written in C++); call after load().
void set_routine(u32 address, NativeRoutine routine);
// Loads an image with table(absent), the VDP as setup_vdp leaves it, and
// recognisable register values.
void load(const FixtureImage& img, std::initializer_list<u32> absent = {});
// Pad script: buttons held from each frame on.
void pad_script(std::initializer_list<std::pair<u16, u16>> events);

u16 vram16(u32 address);
// Tile word of plane cell (x, y); plane $C000 or $E000, 64 cells a row.
inline u16 cell(u32 plane, u32 x, u32 y) { return vram16(plane + 2 * (y * 64 + x)); }
// The text of a row of cells read back through the font: each cell's tile
// number minus the font base mapped back to its character (digits and
// space), '?' for any other tile.
std::string row_text(u32 plane, u32 x, u32 y, u32 count, u32 font_base);

}  // namespace ff
