#include "runtime/sound/mixer.h"

namespace {

s16 clamp_s16(s32 v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<s16>(v);
}

}  // namespace

void mixer_mix(s16* out, const s16* fm, u64 fm_frames, const s16* psg, u64 n, int psg_divisor) {
  if (psg_divisor < 1) psg_divisor = 1;
  const bool with_fm = fm != nullptr && fm_frames > 0;
  for (u64 i = 0; i < n; ++i) {
    const s32 p = static_cast<s32>(psg[i]) / psg_divisor;
    s32 l = p;
    s32 r = p;
    if (with_fm) {
      // i < n and fm_frames <= 2^32 in practice, so the product cannot wrap.
      const u64 j = (i * fm_frames) / n;
      l += fm[2 * j];
      r += fm[2 * j + 1];
    }
    out[2 * i] = clamp_s16(l);
    out[2 * i + 1] = clamp_s16(r);
  }
}

void mixer_apply_volume(s16* samples, u64 count, int volume) {
  if (volume == 256) return;
  for (u64 i = 0; i < count; ++i) {
    samples[i] = static_cast<s16>((static_cast<s32>(samples[i]) * volume) / 256);
  }
}

int mixer_volume_from_percent(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return percent * 256 / 100;
}
