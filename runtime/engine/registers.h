// The one 68000 register block shared by generated routines, the interpreter,
// interrupt delivery, the state blocks and the command server. The condition
// codes in SR are always current.
#pragma once
#include <cstddef>
#include <type_traits>

#include "runtime/common/types.h"

// SR bits.
enum : u16 {
  kSrC = 1u << 0,
  kSrV = 1u << 1,
  kSrZ = 1u << 2,
  kSrN = 1u << 3,
  kSrX = 1u << 4,
  kSrIntMask = 7u << 8,
  kSrS = 1u << 13,
  kSrT = 1u << 15,
};

// Stored as 76 bytes in the CPU block: D0-D7, A0-A7 (A7 is the active stack
// pointer), SR and two bytes nothing reads, PC, USP.
struct M68kRegisterFile {
  u32 d[8];
  u32 a[8];
  u16 sr;
  u16 sr_pad;  // never read; kept zero
  u32 pc;
  u32 usp;
};
static_assert(std::is_standard_layout_v<M68kRegisterFile>);
static_assert(offsetof(M68kRegisterFile, d) == 0);
static_assert(offsetof(M68kRegisterFile, a) == 32);
static_assert(offsetof(M68kRegisterFile, sr) == 64);
static_assert(offsetof(M68kRegisterFile, pc) == 68);
static_assert(offsetof(M68kRegisterFile, usp) == 72);
static_assert(sizeof(M68kRegisterFile) == 76);

extern M68kRegisterFile g_regs;
