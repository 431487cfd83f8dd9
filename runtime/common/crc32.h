// IEEE CRC-32 (reflected polynomial 0xEDB88320, all-ones start and final XOR).
#pragma once
#include <cstddef>

#include "runtime/common/types.h"

// Bitwise, eight shift steps per byte: it runs once per ROM load.
u32 rom_crc32(const u8* bytes, std::size_t length);
// Continues a running CRC: start with crc = 0, feed pieces in order.
u32 crc32_update(u32 crc, const u8* bytes, std::size_t length);
