#include "runtime/sound/psg.h"

#include <cstring>

#include "runtime/common/fnv.h"
#include "runtime/common/le.h"

const s16 kPsgVolumeTable[16] = {8191, 6506, 5168, 4105, 3261, 2590, 2057, 1634,
                                 1298, 1031, 819,  650,  516,  410,  326,  0};

namespace {

constexpr u64 kDigestStart = 0x14650FB0739D0383ull;

struct PsgChip {
  PsgState s;
  int initialised;
  u32 remainder;
  s16 buffer[kPsgBufferCapacity];
  u64 fill;
  u64 read;
};

PsgChip g_psg;

void power_on() {
  std::memset(&g_psg.s, 0, sizeof g_psg.s);
  for (int i = 0; i < 3; ++i) {
    g_psg.s.tone_period[i] = 1;
    g_psg.s.tone_counter[i] = 1;
  }
  for (int i = 0; i < 4; ++i) g_psg.s.attenuation[i] = 15;
  g_psg.s.noise_counter = 16;
  g_psg.s.lfsr = 0x8000;
  g_psg.remainder = 0;
  g_psg.fill = 0;
  g_psg.read = 0;
  g_psg.initialised = 1;
}

void ensure_init() {
  if (!g_psg.initialised) power_on();
}

// PsgState from its stored bytes, field by field (the record has no padding,
// but reading explicitly keeps the format independent of the host).
void state_from_bytes(PsgState* s, const u8* b) {
  std::memset(s, 0, sizeof *s);
  for (int i = 0; i < 3; ++i) s->tone_period[i] = le_load16(b + 2 * i);
  for (int i = 0; i < 3; ++i) s->tone_counter[i] = s32(le_load32(b + 8 + 4 * i));
  for (int i = 0; i < 3; ++i) s->tone_output[i] = b[20 + i];
  for (int i = 0; i < 4; ++i) s->attenuation[i] = b[23 + i];
  s->noise_control = b[27];
  s->noise_counter = s32(le_load32(b + 28));
  s->lfsr = le_load16(b + 32);
  s->noise_toggle = b[34];
  s->noise_output = b[35];
  s->latched_register = b[36];
  s->filter_state = s32(le_load32(b + 40));
  s->previous_sum = s32(le_load32(b + 44));
}

void state_to_bytes(const PsgState* s, u8* b) {
  std::memset(b, 0, kPsgStateBytes);
  for (int i = 0; i < 3; ++i) le_store16(b + 2 * i, s->tone_period[i]);
  for (int i = 0; i < 3; ++i) le_store32(b + 8 + 4 * i, u32(s->tone_counter[i]));
  for (int i = 0; i < 3; ++i) b[20 + i] = s->tone_output[i];
  for (int i = 0; i < 4; ++i) b[23 + i] = s->attenuation[i];
  b[27] = s->noise_control;
  le_store32(b + 28, u32(s->noise_counter));
  le_store16(b + 32, s->lfsr);
  b[34] = s->noise_toggle;
  b[35] = s->noise_output;
  b[36] = s->latched_register;
  le_store32(b + 40, u32(s->filter_state));
  le_store32(b + 44, u32(s->previous_sum));
}

// All four channels at attenuation 15 and the output filter at rest: every
// sample is 0 and only the counters move.
bool psg_at_rest(const PsgState& s) {
  return s.attenuation[0] == 15 && s.attenuation[1] == 15 && s.attenuation[2] == 15 &&
         s.attenuation[3] == 15 && s.filter_state == 0 && s.previous_sum == 0;
}

// A tone counter's reload: its period, a period of 0 counting as 1.
inline s32 tone_reload(const PsgState& s, int i) { return s.tone_period[i] ? s.tone_period[i] : 1; }

// The noise counter's reload: a fixed rate, or tone 2's.
inline s32 noise_reload(const PsgState& s) {
  switch (s.noise_control & 3) {
    case 0: return 16;
    case 1: return 32;
    case 2: return 64;
    default: return tone_reload(s, 2);
  }
}

// One shift of the noise register, white (taps 0 and 3) or periodic.
inline void shift_noise(PsgState& s) {
  u16 feedback = s.lfsr & 1;
  if (s.noise_control & 4) feedback ^= (s.lfsr >> 3) & 1;
  s.lfsr = u16((s.lfsr >> 1) | (feedback << 15));
}

// One step of the counters: psg_step's first half.
void step_counters(PsgState& s) {
  for (int i = 0; i < 3; ++i) {
    if (--s.tone_counter[i] <= 0) {
      s.tone_counter[i] = tone_reload(s, i);
      s.tone_output[i] ^= 1;
    }
  }
  if (--s.noise_counter <= 0) {
    s.noise_toggle ^= 1;
    s.noise_counter = noise_reload(s);
    if (s.noise_toggle) {
      shift_noise(s);
      s.noise_output = s.lfsr & 1;
    }
  }
}

// A counter that counts down one per step and reloads with `period` when it
// reaches 0, advanced by n steps at once; returns how often it reloaded.
u64 advance_counter(s32& counter, s32 period, u64 n) {
  if (n < u64(counter)) {
    counter -= s32(n);
    return 0;
  }
  const u64 after = n - u64(counter);
  counter = period - s32(after % u64(period));
  return 1 + after / u64(period);
}

// step_counters over n steps at once, for a chip at rest: the tones only
// flip, and the noise shift register moves on every other reload.
void advance_at_rest(PsgState& s, u64 n) {
  for (int i = 0; i < 3; ++i) {
    if (advance_counter(s.tone_counter[i], tone_reload(s, i), n) & 1) s.tone_output[i] ^= 1;
  }
  const u64 flips = advance_counter(s.noise_counter, noise_reload(s), n);
  // The register shifts on each flip that sets the toggle.
  const u64 shifts = s.noise_toggle ? flips / 2 : (flips + 1) / 2;
  s.noise_toggle = u8(s.noise_toggle ^ (flips & 1));
  for (u64 k = 0; k < shifts; ++k) shift_noise(s);
  if (shifts) s.noise_output = s.lfsr & 1;
}

void append_samples(u64 steps) {
  while (steps > 0 && g_psg.fill < kPsgBufferCapacity) {
    u64 room = kPsgBufferCapacity - g_psg.fill;
    u64 run = steps < room ? steps : room;
    if (psg_at_rest(g_psg.s)) {
      advance_at_rest(g_psg.s, run);
      std::memset(g_psg.buffer + g_psg.fill, 0, run * sizeof(s16));
      g_psg.fill += run;
    } else {
      for (u64 i = 0; i < run; ++i) g_psg.buffer[g_psg.fill++] = psg_step();
    }
    steps -= run;
  }
}

}  // namespace

int psg_state_valid(const u8* b, u32 remainder) {
  if (remainder >= kPsgMasterClocksPerSample) return 0;
  for (int i = 0; i < 3; ++i) {
    if (le_load16(b + 2 * i) > 0x3FF) return 0;
    if (b[20 + i] > 1) return 0;
  }
  for (int i = 0; i < 4; ++i) {
    if (b[23 + i] > 15) return 0;
  }
  // A step never leaves a counter at 0 or below; a crafted negative one
  // could reach the most negative value and overflow on its next decrement.
  for (int i = 0; i < 4; ++i) {
    const s32 counter = s32(le_load32(b + (i < 3 ? 8 + 4 * i : 28)));
    if (counter < 1) return 0;
  }
  if (b[27] > 7) return 0;
  if (b[34] > 1 || b[35] > 1) return 0;
  if (b[36] > 7) return 0;
  const s32 filter = s32(le_load32(b + 40));
  if (filter < -32768 || filter > 32767) return 0;
  const s32 sum = s32(le_load32(b + 44));
  if (sum < -4 * 8191 || sum > 4 * 8191) return 0;
  return 1;
}

void psg_reset() { power_on(); }

void psg_write(u8 value) {
  ensure_init();
  PsgState& s = g_psg.s;
  if (value & 0x80) {
    s.latched_register = (value >> 4) & 7;
    const int channel = (value >> 5) & 3;
    if (value & 0x10) {
      s.attenuation[channel] = value & 0x0F;
    } else if (channel < 3) {
      s.tone_period[channel] = u16((s.tone_period[channel] & 0x3F0) | (value & 0x0F));
    } else {
      s.noise_control = value & 0x07;
      s.lfsr = 0x8000;
    }
    return;
  }
  const int channel = (s.latched_register >> 1) & 3;
  if (s.latched_register & 1) {
    s.attenuation[channel] = value & 0x0F;
  } else if (channel < 3) {
    s.tone_period[channel] = u16((s.tone_period[channel] & 0x00F) | ((value & 0x3F) << 4));
  } else {
    s.noise_control = value & 0x07;
    s.lfsr = 0x8000;
  }
}

s16 psg_step() {
  PsgState& s = g_psg.s;
  step_counters(s);
  s32 sum = 0;
  for (int i = 0; i < 3; ++i) {
    // At a period of 0 or 1 the console's chip holds the output high instead
    // of flipping it at a rate nothing can hear: volume writes then play
    // samples.
    const s32 amp = kPsgVolumeTable[s.attenuation[i] & 15];
    sum += (s.tone_output[i] || s.tone_period[i] <= 1) ? amp : -amp;
  }
  const s32 namp = kPsgVolumeTable[s.attenuation[3] & 15];
  sum += s.noise_output ? namp : -namp;

  s64 y = ((s64(s.previous_sum) + sum) * 2517 + s64(s.filter_state) * 60504) / 65536;
  s.previous_sum = sum;
  if (y < -32768) y = -32768;
  if (y > 32767) y = 32767;
  s.filter_state = s32(y);
  return s16(y);
}

void psg_clock(u32 master_clocks) {
  ensure_init();
  if (master_clocks == 0) return;
  const u64 total = u64(g_psg.remainder) + master_clocks;
  const u64 steps = total / kPsgMasterClocksPerSample;
  g_psg.remainder = u32(total % kPsgMasterClocksPerSample);
  append_samples(steps);
}

u64 psg_pending() { return g_psg.fill - g_psg.read; }

u64 psg_drain(s16* out, u64 n) {
  if (!out || n == 0) return 0;
  u64 avail = g_psg.fill - g_psg.read;
  u64 k = n < avail ? n : avail;
  std::memcpy(out, g_psg.buffer + g_psg.read, k * sizeof(s16));
  g_psg.read += k;
  if (g_psg.read == g_psg.fill) {
    g_psg.read = 0;
    g_psg.fill = 0;
  }
  return k;
}

void psg_drop_remainder() { g_psg.remainder = 0; }

int psg_state_write(FILE* f) {
  ensure_init();
  if (!f) return 0;
  u8 b[kPsgBlockBytes];
  state_to_bytes(&g_psg.s, b);
  le_store32(b + kPsgStateBytes, g_psg.remainder);
  return std::fwrite(b, 1, sizeof b, f) == sizeof b ? 1 : 0;
}

int psg_state_read(FILE* f) {
  ensure_init();
  if (!f) return 0;
  u8 b[kPsgBlockBytes];
  if (std::fread(b, 1, sizeof b, f) != sizeof b) return 0;
  const u32 remainder = le_load32(b + kPsgStateBytes);
  if (!psg_state_valid(b, remainder)) {
    std::fprintf(stderr, "[LOAD] PSG block refused: a field is outside its range\n");
    return 0;
  }
  state_from_bytes(&g_psg.s, b);
  g_psg.remainder = remainder;
  g_psg.fill = 0;
  g_psg.read = 0;
  return 1;
}

u64 psg_section_save(u8* dst, u64 capacity) {
  ensure_init();
  const u64 count = g_psg.fill - g_psg.read;
  const u64 size = 56 + 2 * count;
  if (!dst) return size;
  if (capacity < size) return 0;
  state_to_bytes(&g_psg.s, dst);
  le_store32(dst + 48, g_psg.remainder);
  le_store32(dst + 52, u32(count));
  for (u64 i = 0; i < count; ++i) le_store16(dst + 56 + 2 * i, u16(g_psg.buffer[g_psg.read + i]));
  return size;
}

int psg_section_load(const u8* src, u64 size) {
  if (!src || size < 56) return 0;
  const u64 count = le_load32(src + 52);
  if (count > kPsgBufferCapacity) return 0;
  if (size != 56 + 2 * count) return 0;
  const u32 remainder = le_load32(src + 48);
  if (!psg_state_valid(src, remainder)) return 0;
  state_from_bytes(&g_psg.s, src);
  g_psg.remainder = remainder;
  for (u64 i = 0; i < count; ++i) g_psg.buffer[i] = s16(le_load16(src + 56 + 2 * i));
  g_psg.read = 0;
  g_psg.fill = count;
  g_psg.initialised = 1;
  return 1;
}

u64 psg_fingerprint() {
  ensure_init();
  const PsgState& s = g_psg.s;
  u64 h = kDigestStart;
  for (int i = 0; i < 3; ++i) {
    h = fnv1a64_step(h, u8(s.tone_period[i]));
    h = fnv1a64_step(h, u8(s.tone_period[i] >> 8));
  }
  for (int i = 0; i < 3; ++i) h = fnv1a64_u32(h, u32(s.tone_counter[i]));
  for (int i = 0; i < 3; ++i) h = fnv1a64_step(h, s.tone_output[i]);
  for (int i = 0; i < 4; ++i) h = fnv1a64_step(h, s.attenuation[i]);
  h = fnv1a64_step(h, s.noise_control);
  h = fnv1a64_u32(h, u32(s.noise_counter));
  h = fnv1a64_step(h, u8(s.lfsr));
  h = fnv1a64_step(h, u8(s.lfsr >> 8));
  h = fnv1a64_step(h, s.noise_toggle);
  h = fnv1a64_step(h, s.noise_output);
  h = fnv1a64_step(h, s.latched_register);
  h = fnv1a64_u32(h, u32(s.filter_state));
  h = fnv1a64_u32(h, u32(s.previous_sum));
  h = fnv1a64_u32(h, g_psg.remainder);
  return h;
}

const PsgState* psg_state() {
  ensure_init();
  return &g_psg.s;
}

u32 psg_remainder() { return g_psg.remainder; }
