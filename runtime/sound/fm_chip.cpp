/*
 * Runs the canonical YM2612 and turns master clocks into filtered 16-bit stereo frames, buffered
 * until the per-frame applier drains them. fm_clock keeps clocks short of a whole sample in
 * remainder and generates due samples in blocks through filter_side. The chip state plus a trailer
 * of remainder and filter memory is what the save file, the rollback section and the fingerprint
 * cover; only the section also carries undrained frames. Both loads check everything before
 * touching the chip and then call shadow_after_state_load.
 */
#include "runtime/sound/fm_chip.h"

#include <algorithm>
#include <cstring>

#include "runtime/common/fnv.h"
#include "runtime/common/le.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/ym2612.h"

namespace {

constexpr u64 kDigestStart = 0x14650FB0739D0383ull;
constexpr u32 kTrailerBytes = 4 + 8 + 8;  // remainder, x_prev, y_prev

// buffer holds frames read..fill-1. fill counts from the buffer start, not from read.
struct CanonicalFm {
  Ym2612 chip;
  int initialised;
  u32 remainder;
  s32 x_prev[2];
  s32 y_prev[2];
  s16 buffer[kFmBufferCapacity * 2];
  u64 fill;
  u64 read;
};

CanonicalFm g_fm;

// Any entry point may run first, so each one starts the chip from reset on first use.
void ensure_init() {
  if (!g_fm.initialised) fm_init();
}

// Gain 195/256, then a first-order low-pass whose taps sum to 65,536; x_prev
// and y_prev are the side's previous input and output. The output is kept
// 64-bit from one sample to the next: it feeds the next sample's product, and
// a widening there would lengthen the chain every sample waits on.
inline s16 filter_side(s32 s, s32& x_prev, s64& y_prev) {
  const s32 x = s32(s * 195) / 256;
  const s32 in = x + x_prev;
  // Because in = x + x_prev counts the input tap twice, a steady x settles at y = x (2*9484 +
  // 46568 = 65536). Example: s = 256 gives x = 195, and y tends to 195.
  s64 y = (s64(in) * 9484 + y_prev * 46568) / 65536;
  x_prev = x;
  if (y < -32768) y = -32768;
  if (y > 32767) y = 32767;
  y_prev = y;
  return s16(y);
}

void trailer_store(u8* p) {
  le_store32(p, g_fm.remainder);
  le_store32(p + 4, u32(g_fm.x_prev[0]));
  le_store32(p + 8, u32(g_fm.x_prev[1]));
  le_store32(p + 12, u32(g_fm.y_prev[0]));
  le_store32(p + 16, u32(g_fm.y_prev[1]));
}

struct FmTrailer {
  u32 remainder;
  s32 x_prev[2];
  s32 y_prev[2];
};

// A trailer the wrapper can be in: less than one sample of clocks pending and
// a filter output that was clamped to 16 bits.
int trailer_parse(const u8* p, FmTrailer* t) {
  t->remainder = le_load32(p);
  t->x_prev[0] = s32(le_load32(p + 4));
  t->x_prev[1] = s32(le_load32(p + 8));
  t->y_prev[0] = s32(le_load32(p + 12));
  t->y_prev[1] = s32(le_load32(p + 16));
  // A remainder of a whole sample or more would already have become a sample in fm_clock.
  if (t->remainder >= kYmMasterClocksPerSample) return 0;
  for (int ch = 0; ch < 2; ++ch) {
    if (t->y_prev[ch] < -32768 || t->y_prev[ch] > 32767) return 0;
    // The chip's samples are far inside +-2^24; anything larger cannot come
    // from it and would overflow the filter's 32-bit sum.
    if (t->x_prev[ch] < -(1 << 24) || t->x_prev[ch] > (1 << 24)) return 0;
  }
  return 1;
}

void trailer_apply(const FmTrailer& t) {
  g_fm.remainder = t.remainder;
  g_fm.x_prev[0] = t.x_prev[0];
  g_fm.x_prev[1] = t.x_prev[1];
  g_fm.y_prev[0] = t.y_prev[0];
  g_fm.y_prev[1] = t.y_prev[1];
}

}  // namespace

void fm_init() {
  ym2612_reset(&g_fm.chip);
  g_fm.fill = 0;
  g_fm.read = 0;
  g_fm.remainder = 0;
  g_fm.x_prev[0] = g_fm.x_prev[1] = 0;
  g_fm.y_prev[0] = g_fm.y_prev[1] = 0;
  g_fm.initialised = 1;
}

void fm_clock(u32 master_clocks) {
  ensure_init();
  if (master_clocks == 0) return;
  u64 total = u64(g_fm.remainder) + master_clocks;
  const u64 due = total / kYmMasterClocksPerSample;
  g_fm.remainder = u32(total % kYmMasterClocksPerSample);
  // Samples past the buffer's capacity are not made: chip time stands still.
  u64 n = std::min<u64>(due, kFmBufferCapacity - std::min<u64>(g_fm.fill, kFmBufferCapacity));
  while (n > 0) {
    constexpr u32 kBlock = 256;
    s32 s[2 * kBlock];
    const u32 k = u32(std::min<u64>(n, kBlock));
    // Generating in blocks of 256 lets any length run with a fixed 2 KB scratch array.
    ym2612_generate_frames(&g_fm.chip, k, s, kYmStageLadder);
    s32 xl = g_fm.x_prev[0], xr = g_fm.x_prev[1];
    s64 yl = g_fm.y_prev[0], yr = g_fm.y_prev[1];
    s16* frame = g_fm.buffer + 2 * g_fm.fill;
    for (u32 i = 0; i < k; ++i) {
      frame[2 * i] = filter_side(s[2 * i], xl, yl);
      frame[2 * i + 1] = filter_side(s[2 * i + 1], xr, yr);
    }
    g_fm.x_prev[0] = xl;
    g_fm.x_prev[1] = xr;
    g_fm.y_prev[0] = s32(yl);
    g_fm.y_prev[1] = s32(yr);
    g_fm.fill += k;
    n -= k;
  }
}

void fm_write(u8 port, u8 value) {
  ensure_init();
  // Port 4 (the PSG) and above are ignored here.
  if (port > 3) return;
  ym2612_write(&g_fm.chip, port, value);
}

u64 fm_pending() { return g_fm.fill - g_fm.read; }

u64 fm_drain(s16* out, u64 n) {
  if (!out || n == 0) return 0;
  const u64 avail = g_fm.fill - g_fm.read;
  const u64 k = n < avail ? n : avail;
  std::memcpy(out, g_fm.buffer + 2 * g_fm.read, k * 2 * sizeof(s16));
  g_fm.read += k;
  // Rewinding once the buffer is drained lets fm_clock refill from its start. A partly drained
  // buffer instead keeps growing toward capacity.
  if (g_fm.read == g_fm.fill) {
    g_fm.read = 0;
    g_fm.fill = 0;
  }
  return k;
}

int fm_state_write(FILE* f) {
  ensure_init();
  if (!f) return 0;
  u8 b[4 + kYmStateBytes + kTrailerBytes];
  le_store32(b, kYmStateBytes);
  ym2612_save(&g_fm.chip, b + 4);
  trailer_store(b + 4 + kYmStateBytes);
  return std::fwrite(b, 1, sizeof b, f) == sizeof b ? 1 : 0;
}

int fm_state_read(FILE* f) {
  ensure_init();
  if (!f) return 0;
  u8 nb[4];
  if (std::fread(nb, 1, 4, f) != 4) return 0;
  const u32 n = le_load32(nb);
  if (n != kYmStateBytes) {
    std::fprintf(stderr, "[LOAD] FM block refused: state length %u, this chip saves %u\n",
                 unsigned(n), unsigned(kYmStateBytes));
    return 0;
  }
  u8 b[kYmStateBytes + kTrailerBytes];
  // The whole block is read and checked before the chip changes, so a refused block leaves the
  // chip as it was.
  if (std::fread(b, 1, sizeof b, f) != sizeof b) return 0;
  FmTrailer t;
  if (!ym2612_check(b, kYmStateBytes) || !trailer_parse(b + kYmStateBytes, &t)) {
    std::fprintf(stderr, "[LOAD] FM block refused: the chip state is not one the chip can be in\n");
    return 0;
  }
  ym2612_restore(&g_fm.chip, b, kYmStateBytes);
  trailer_apply(t);
  // The native block carries no frames, so frames from the old timeline are dropped.
  g_fm.fill = 0;
  g_fm.read = 0;
  shadow_after_state_load();
  return 1;
}

u64 fm_section_save(u8* dst, u64 capacity) {
  ensure_init();
  const u64 pending = g_fm.fill - g_fm.read;
  // 28 is 4 for the state length, 20 for the trailer and 4 for the pending count. Example: 10
  // pending frames add 40 more bytes.
  const u64 size = u64(kYmStateBytes) + 28 + 4 * pending;
  if (!dst) return size;
  if (capacity < size) return 0;
  le_store32(dst, kYmStateBytes);
  ym2612_save(&g_fm.chip, dst + 4);
  trailer_store(dst + 4 + kYmStateBytes);
  u8* p = dst + 4 + kYmStateBytes + kTrailerBytes;
  le_store32(p, u32(pending));
  p += 4;
  for (u64 i = 0; i < pending; ++i, p += 4) {
    const s16* frame = g_fm.buffer + 2 * (g_fm.read + i);
    le_store16(p, u16(frame[0]));
    le_store16(p + 2, u16(frame[1]));
  }
  return size;
}

int fm_section_load(const u8* src, u64 size) {
  if (!src || size < 4) return 0;
  const u64 n = le_load32(src);
  // Bounding n first keeps n + 24 and n + 28 from wrapping.
  if (n > kFmStateBlockMax) return 0;
  if (size - 4 < n + 24) return 0;
  // The pending count sits after the length (4), the state (n) and the trailer (20).
  const u64 pending = le_load32(src + n + 24);
  if (pending > kFmBufferCapacity) return 0;
  if (size != n + 28 + 4 * pending) return 0;
  // Only this model's own state length can be restored.
  if (n != kYmStateBytes) return 0;
  if (!ym2612_check(src + 4, n)) return 0;
  FmTrailer t;
  if (!trailer_parse(src + 4 + n, &t)) return 0;
  ensure_init();
  ym2612_restore(&g_fm.chip, src + 4, n);
  trailer_apply(t);
  // Saved frames started at read; they are restored from index 0 with read reset to 0.
  const u8* p = src + n + 28;
  for (u64 i = 0; i < pending; ++i, p += 4) {
    g_fm.buffer[2 * i] = s16(le_load16(p));
    g_fm.buffer[2 * i + 1] = s16(le_load16(p + 2));
  }
  g_fm.read = 0;
  g_fm.fill = pending;
  shadow_after_state_load();
  return 1;
}

u64 fm_fingerprint() {
  ensure_init();
  u8 b[kYmStateBytes + kTrailerBytes];
  ym2612_save(&g_fm.chip, b);
  trailer_store(b + kYmStateBytes);
  // The fingerprint covers the chip state and trailer only, so buffered frames do not change it.
  return fnv1a64(kDigestStart, b, sizeof b);
}

u32 fm_remainder() { return g_fm.remainder; }

void fm_chip_state(u8* out) {
  ensure_init();
  ym2612_save(&g_fm.chip, out);
}
