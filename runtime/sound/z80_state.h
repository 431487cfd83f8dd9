// The Z80's register record: the last member of the MachineRecord and a stored
// format (88 bytes, little-endian). The first 40 bytes are callbacks and the
// user pointer, never taken from a file. The active F is stored bit-reversed
// (bit 0 S, 1 Z, 2 Y, 3 H, 4 X, 5 P/V, 6 N, 7 C); F' in architectural order.
#pragma once
#include <cstddef>
#include <type_traits>

#include "runtime/common/types.h"

struct Z80State;
using Z80ReadFn = u8 (*)(void* user, u16 address);
using Z80WriteFn = void (*)(void* user, u16 address, u8 value);
using Z80PortInFn = u8 (*)(Z80State* z, u8 port);
using Z80PortOutFn = void (*)(Z80State* z, u8 port, u8 value);

// State bits.
enum : u8 {
  kZ80Iff1 = 1u << 0,
  kZ80Iff2 = 1u << 1,
  kZ80Halt = 1u << 2,
  kZ80IrqLine = 1u << 3,
  kZ80Nmi = 1u << 4,
};

struct Z80State {
  Z80ReadFn mem_read;      // 0
  Z80WriteFn mem_write;    // 8
  Z80PortInFn port_in;     // 16
  Z80PortOutFn port_out;   // 24
  void* user;              // 32
  u32 cycles;              // 40  T-states executed
  u16 pc;                  // 44
  u16 sp;                  // 46
  u16 ix;                  // 48  IXL at 48, IXH at 49
  u16 iy;                  // 50
  u16 wz;                  // 52
  u8 a, b, c, d, e, h, l;  // 54-60
  u8 a_alt, b_alt, c_alt, d_alt, e_alt, h_alt, l_alt;  // 61-67
  u8 f_alt;                // 68  architectural order
  u8 i;                    // 69
  u8 r;                    // 70
  u8 f;                    // 71  bit-reversed
  u8 ei_delay;             // 72
  u8 im;                   // 73
  u8 data_bus;             // 74
  u8 state;                // 75
  u32 reserved_76;         // 76
  u32 line_carry;          // 80  cycles the last run line overshot its 228
  u32 line_clock;          // 84  running master-clock count, +3,420 per line
};
static_assert(std::is_standard_layout_v<Z80State>);
static_assert(offsetof(Z80State, user) == 32);
static_assert(offsetof(Z80State, cycles) == 40);
static_assert(offsetof(Z80State, pc) == 44);
static_assert(offsetof(Z80State, sp) == 46);
static_assert(offsetof(Z80State, ix) == 48);
static_assert(offsetof(Z80State, iy) == 50);
static_assert(offsetof(Z80State, wz) == 52);
static_assert(offsetof(Z80State, a) == 54);
static_assert(offsetof(Z80State, l) == 60);
static_assert(offsetof(Z80State, a_alt) == 61);
static_assert(offsetof(Z80State, l_alt) == 67);
static_assert(offsetof(Z80State, f_alt) == 68);
static_assert(offsetof(Z80State, i) == 69);
static_assert(offsetof(Z80State, r) == 70);
static_assert(offsetof(Z80State, f) == 71);
static_assert(offsetof(Z80State, ei_delay) == 72);
static_assert(offsetof(Z80State, im) == 73);
static_assert(offsetof(Z80State, data_bus) == 74);
static_assert(offsetof(Z80State, state) == 75);
static_assert(offsetof(Z80State, line_carry) == 80);
static_assert(offsetof(Z80State, line_clock) == 84);
static_assert(sizeof(Z80State) == 88);
