// Internal helpers of the Z80 core, shared by the stepping and execution
// files. Not for use outside runtime/sound/z80_*.cpp.
#pragma once
#include "runtime/sound/z80.h"

namespace z80ops {

// Flag bits in architectural order. Flags are computed in this order and
// reversed when stored into the record's active F.
enum : u8 {
  kFC = 0x01,
  kFN = 0x02,
  kFPV = 0x04,
  kFX = 0x08,
  kFH = 0x10,
  kFY = 0x20,
  kFZ = 0x40,
  kFS = 0x80,
};
// The same bits in the stored (reversed) F, for tests of a single flag
// without a conversion.
enum : u8 {
  kRS = 0x01,
  kRZ = 0x02,
  kRY = 0x04,
  kRH = 0x08,
  kRX = 0x10,
  kRPV = 0x20,
  kRN = 0x40,
  kRC = 0x80,
};

inline u8 rev8(u8 b) {
  u32 x = b;
  x = ((x & 0xF0u) >> 4) | ((x & 0x0Fu) << 4);
  x = ((x & 0xCCu) >> 2) | ((x & 0x33u) << 2);
  x = ((x & 0xAAu) >> 1) | ((x & 0x55u) << 1);
  return static_cast<u8>(x);
}

inline u8 get_f(const Z80State* z) { return rev8(z->f); }
inline void set_f(Z80State* z, u8 arch) { z->f = rev8(arch); }

inline void r_advance(Z80State* z) {
  z->r = static_cast<u8>((z->r & 0x80u) | ((z->r + 1u) & 0x7Fu));
}
inline void r_retreat(Z80State* z) {
  z->r = static_cast<u8>((z->r & 0x80u) | ((z->r - 1u) & 0x7Fu));
}

inline u8 rd(Z80State* z, u16 a) { return z->mem_read(z->user, a); }
inline void wr(Z80State* z, u16 a, u8 v) { z->mem_write(z->user, a, v); }

// 16-bit reads take the high byte first; writes store the low byte first.
inline u16 rd16(Z80State* z, u16 a) {
  u8 hi = rd(z, static_cast<u16>(a + 1));
  u8 lo = rd(z, a);
  return static_cast<u16>(lo | (hi << 8));
}
inline void wr16(Z80State* z, u16 a, u16 v) {
  wr(z, a, static_cast<u8>(v));
  wr(z, static_cast<u16>(a + 1), static_cast<u8>(v >> 8));
}

inline u8 fetch(Z80State* z) {
  u8 v = rd(z, z->pc);
  z->pc = static_cast<u16>(z->pc + 1);
  return v;
}
inline u16 fetch16(Z80State* z) {
  u16 v = rd16(z, z->pc);
  z->pc = static_cast<u16>(z->pc + 2);
  return v;
}

inline void push(Z80State* z, u16 v) {
  z->sp = static_cast<u16>(z->sp - 2);
  wr16(z, z->sp, v);
}
inline u16 pop(Z80State* z) {
  u16 v = rd16(z, z->sp);
  z->sp = static_cast<u16>(z->sp + 2);
  return v;
}

}  // namespace z80ops
