// The 68000's work RAM and the loaded ROM image, in 68000 byte order.
#pragma once
#include "runtime/common/types.h"

constexpr u32 kWorkRamSize = 0x10000;     // $FF0000-$FFFFFF by the low 16 bits
constexpr u32 kRomImageCapacity = 0x400000;  // 4 MiB of cartridge space

struct WorkRam {
  u8 bytes[kWorkRamSize];
};

struct RomImage {
  u8 bytes[kRomImageCapacity];  // bytes beyond the loaded file read 0
  u32 size;                      // bytes loaded from the file
};

extern WorkRam g_work_ram;
extern RomImage g_rom;
