// Shared set-up of the interpreter tests: a clean machine, ROM and work RAM,
// and helpers that place instruction words and run them.
#pragma once
#include <cstring>
#include <initializer_list>

#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/m68k_interp.h"
#include "tests/support/fixture_image.h"

namespace ih {

inline void reset_machine() {
  std::memset(&g_work_ram, 0, sizeof g_work_ram);
  std::memset(&g_rom, 0, sizeof g_rom);
  g_regs = M68kRegisterFile{};
  scheduler_state_reset();
  machine_init();
  g_interp = InterpState{};
  g_jump_targets.count = 0;
  m68k_interp_flush_decode_cache();
}

inline void load_image(const FixtureImage& img) {
  std::memcpy(g_rom.bytes, img.bytes().data(), img.size());
  g_rom.size = u32(img.size());
  m68k_interp_flush_decode_cache();
}

inline void put_words(u32 address, std::initializer_list<u16> words) {
  for (u16 w : words) {
    be_store16(&g_rom.bytes[address], w);
    address += 2;
  }
  m68k_interp_flush_decode_cache();
}

inline u8 ram8(u32 a) { return g_work_ram.bytes[a & 0xFFFF]; }
inline u16 ram16(u32 a) { return be_load16(&g_work_ram.bytes[a & 0xFFFF]); }
inline u32 ram32(u32 a) { return be_load32(&g_work_ram.bytes[a & 0xFFFF]); }
inline void set_ram16(u32 a, u16 v) { be_store16(&g_work_ram.bytes[a & 0xFFFF], v); }
inline void set_ram32(u32 a, u32 v) { be_store32(&g_work_ram.bytes[a & 0xFFFF], v); }

// Decodes and executes the one instruction at `at`; returns m68k_execute's
// result and leaves the next PC in *next.
inline s32 exec_at(u32 at, u32* next = nullptr) {
  DecodedInsn d;
  m68k_decode(m68k_interp_fetch_context(), at, &d);
  g_interp.bad_ea = 0;
  u32 n = 0;
  const s32 st = m68k_execute(&d, &n);
  if (next) *next = n;
  return st;
}

// Places one instruction at $2000 and executes it.
inline s32 exec1(std::initializer_list<u16> words, u32* next = nullptr) {
  put_words(0x2000, words);
  return exec_at(0x2000, next);
}

// Runs a subroutine the way a native JSR would reach it: the return address
// $00ABCD sits at A7 = $FFFE00.
constexpr u32 kReturnAddress = 0x00ABCE;
constexpr u32 kStackTop = 0xFFFE00;
inline InterpStatus call(u32 pc, u32* exit_pc = nullptr) {
  g_regs.a[7] = kStackTop;
  set_ram32(kStackTop, kReturnAddress);
  u32 e = 0;
  const InterpStatus st = m68k_interp_run_subroutine(pc, &e);
  if (exit_pc) *exit_pc = e;
  return st;
}

}  // namespace ih

#include "game/spec.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/fiber.h"

namespace ih {

// A game fiber whose reset routine ($000200) runs `body`, for tests that need
// slices, yields and interrupts around interpreted code.
inline GameSpec fiber_spec;
inline void (*fiber_body)() = nullptr;
inline void fiber_reset_routine() {
  if (fiber_body) fiber_body();
}
inline const DispatchEntry fiber_table[] = {
    {0x000200, 0, &fiber_reset_routine},
    {0, 0, nullptr},
};

inline void start_fiber(void (*body)(), const DispatchEntry* table = fiber_table, u32 count = 1) {
  if (g_game_fiber) {
    fiber_destroy(g_game_fiber);
    g_game_fiber = nullptr;
  }
  dispatch_frames_set_head(nullptr);
  scheduler_state_reset();
  if (!g_scheduler_fiber) g_scheduler_fiber = fiber_convert_thread();
  fiber_spec = kGameSpec;
  g_spec = &fiber_spec;
  dispatch_install_table(table, count);
  fiber_body = body;
  game_fiber_create(0);
}

}  // namespace ih
