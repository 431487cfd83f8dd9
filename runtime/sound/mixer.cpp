#include "runtime/sound/mixer.h"

#include <cstring>

namespace {

s16 clamp_s16(s32 v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<s16>(v);
}

// Master clocks the sound chips run per emulated frame, and per FM sample.
constexpr u64 kFrameClocks = 895780;
constexpr u64 kFmClocks = 1008;
constexpr s64 kOne = s64(1) << 32;
// How far behind the timeline the FM stream is read, in FM frames: the
// carried position wanders within about one frame of its start, and the
// interpolation needs the frame after the one it starts from.
constexpr s64 kDelay = 3;
constexpr s64 kCentre = kOne / 2;

}  // namespace

void mixer_phase_reset(MixerPhase* phase) {
  phase->position = kCentre;
  for (auto& f : phase->tail) f[0] = f[1] = 0;
}

void mixer_mix(s16* out, const s16* fm, u64 fm_frames, const s16* psg, u64 n, int psg_divisor,
               MixerPhase* phase) {
  if (psg_divisor < 1) psg_divisor = 1;
  MixerPhase fresh;
  if (!phase) {
    mixer_phase_reset(&fresh);
    phase = &fresh;
  }
  const bool with_fm = fm != nullptr && fm_frames > 0;
  if (!with_fm) {
    for (u64 i = 0; i < n; ++i) {
      const s16 p = clamp_s16(static_cast<s32>(psg[i]) / psg_divisor);
      out[2 * i] = p;
      out[2 * i + 1] = p;
    }
    mixer_phase_reset(phase);
    return;
  }
  // One emulated frame's worth of FM (889 +/- 2 for the usual 3,732
  // outputs): place it by time. Anything else: stretch it.
  const u64 nominal2 = 2 * kFrameClocks / kFmClocks;  // twice the frames per frame, truncated
  const bool timed = n > 0 && 2 * fm_frames + 4 >= nominal2 && 2 * fm_frames <= nominal2 + 5;
  s64 step, x;
  if (timed) {
    step = s64((kFrameClocks << 32) / (kFmClocks * n));
    x = phase->position - kDelay * kOne;
  } else {
    step = n ? s64((fm_frames << 32) / n) : 0;
    x = 0;
  }
  const s64 last = s64(fm_frames) - 1;
  auto frame = [&](s64 k, int side) -> s32 {
    if (k < 0) return phase->tail[k < -4 ? 0 : 4 + k][side];
    return fm[2 * (k > last ? last : k) + side];
  };
  for (u64 i = 0; i < n; ++i, x += step) {
    const s64 k = x >> 32;
    const s64 frac = x & (kOne - 1);
    const s32 p = static_cast<s32>(psg[i]) / psg_divisor;
    s32 v[2];
    for (int side = 0; side < 2; ++side) {
      const s32 a = frame(k, side);
      const s32 b = frame(k + 1, side);
      v[side] = a + static_cast<s32>((s64(b - a) * frac) >> 32);
    }
    out[2 * i] = clamp_s16(p + v[0]);
    out[2 * i + 1] = clamp_s16(p + v[1]);
  }
  // Carry the timeline into the next block; a position that has left its
  // window (a skipped or odd-sized block) starts over.
  s64 next = timed ? phase->position + s64(n) * step - s64(fm_frames) * kOne : kCentre;
  if (next < -kOne || next > 2 * kOne) next = kCentre;
  phase->position = next;
  s16 tail[4][2];
  for (s64 k = 0; k < 4; ++k)
    for (int side = 0; side < 2; ++side)
      tail[k][side] = static_cast<s16>(frame(s64(fm_frames) - 4 + k, side));
  std::memcpy(phase->tail, tail, sizeof tail);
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
