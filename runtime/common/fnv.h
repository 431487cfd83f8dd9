// FNV-1a 64, the digest used by state digests and the SRAM hash.
#pragma once
#include "runtime/common/types.h"

constexpr u64 kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr u64 kFnvPrime = 0x100000001b3ull;

inline u64 fnv1a64_step(u64 h, u8 byte) { return (h ^ byte) * kFnvPrime; }
inline u64 fnv1a64(u64 h, const void* data, size_t n) {
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < n; ++i) h = fnv1a64_step(h, p[i]);
  return h;
}
inline u64 fnv1a64_u32(u64 h, u32 v) {
  for (int i = 0; i < 4; ++i) h = fnv1a64_step(h, u8(v >> (8 * i)));
  return h;
}
