/*
 * Computes reflected CRC-32 bitwise; inverting on entry and exit lets successive pieces chain
 * through crc32_update.
 */
#include "runtime/common/crc32.h"

u32 crc32_update(u32 crc, const u8* bytes, std::size_t length) {
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

u32 rom_crc32(const u8* bytes, std::size_t length) { return crc32_update(0, bytes, length); }
