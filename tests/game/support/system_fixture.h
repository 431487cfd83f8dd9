// The fixture image of the system-library tests: every routine of the boot,
// library, arithmetic, Z80/PSG and pad code assembled at its entry address,
// with stand-ins and recording hooks (tests/game/asm/stubs.s):
//   $0016A4 palette_fade_step stand-in: D0 = word at $FF9100, calls +1 at $FF9102
//   $00120A wait_next_vblank stand-in: calls +1 at $FF9104
//   $0C4000 frame hook: calls +1 at $FF9000
//   $0C4100 input hook: arguments to $FF9010/$FF9014/$FF9018, calls +1 at $FF901C
// setup_vdp ($000E90) and game_main_flow ($00366C) are plain RTS here.
#pragma once
#include <initializer_list>

#include "runtime/engine/dispatch.h"
#include "tests/support/fixture_image.h"

namespace sysfix {

constexpr u32 kFrameHookCode = 0x0C4000;
constexpr u32 kInputHookCode = 0x0C4100;
constexpr u32 kFrameHookCalls = 0xFF9000;
constexpr u32 kInputHookArgs = 0xFF9010;
constexpr u32 kInputHookCalls = 0xFF901C;
constexpr u32 kFadeResult = 0xFF9100;
constexpr u32 kFadeCalls = 0xFF9102;
constexpr u32 kWaitCalls = 0xFF9104;

FixtureImage image();
// The production table with the stand-ins' addresses left to the floor.
const DispatchEntry* table(u32* count);
// Loads image() with table() through the differential harness.
void load();
// table() with native routines placed at the given addresses (replacing an
// entry there or inserted in address order), for runs whose callees must
// charge nothing but their own native instructions. One table per process.
const DispatchEntry* table_with(std::initializer_list<DispatchEntry> natives, u32* count);
// Loads image() with table_with(natives).
void load_with(std::initializer_list<DispatchEntry> natives);

}  // namespace sysfix
