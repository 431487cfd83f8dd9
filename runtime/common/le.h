// Little-endian stores and loads for records that are file or section formats.
// Formats are written field by field through these, never by copying a host
// object, so padding and host pointers never reach a file.
#pragma once
#include "runtime/common/types.h"

inline void le_store16(u8* p, u16 v) { p[0] = u8(v); p[1] = u8(v >> 8); }
inline void le_store32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
inline void le_store64(u8* p, u64 v) {
  for (int i = 0; i < 8; ++i) p[i] = u8(v >> (8 * i));
}
inline u16 le_load16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
inline u32 le_load32(const u8* p) {
  return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}
inline u64 le_load64(const u8* p) {
  return u64(le_load32(p)) | (u64(le_load32(p + 4)) << 32);
}

// 68000 (big-endian) helpers for byte arrays in 68000 order.
inline u16 be_load16(const u8* p) { return u16((p[0] << 8) | p[1]); }
inline u32 be_load32(const u8* p) {
  return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}
inline void be_store16(u8* p, u16 v) { p[0] = u8(v >> 8); p[1] = u8(v); }
inline void be_store32(u8* p, u32 v) {
  p[0] = u8(v >> 24); p[1] = u8(v >> 16); p[2] = u8(v >> 8); p[3] = u8(v);
}
