// Register-level helpers for driving the YM2612 model in tests and benches.
#pragma once
#include <cmath>
#include <vector>

#include "runtime/sound/ym2612.h"

namespace ymtest {

// Register offset of slot S1..S4 (0..3) within a channel's operator block.
constexpr u8 kSlotOffset[4] = {0x0, 0x8, 0x4, 0xC};

inline void reg(Ym2612* c, int part, u8 r, u8 v) {
  ym2612_write(c, u8(part * 2), r);
  ym2612_write(c, u8(part * 2 + 1), v);
}

struct Op {
  u8 dt_mul = 0x01;  // $30
  u8 tl = 0;         // $40
  u8 rs_ar = 0x1F;   // $50
  u8 am_d1r = 0;     // $60
  u8 d2r = 0;        // $70
  u8 sl_rr = 0x0F;   // $80
  u8 ssg = 0;        // $90
};

inline void set_op(Ym2612* c, int ch, int slot, const Op& o) {
  const int part = ch / 3;
  const u8 base = u8((ch % 3) + kSlotOffset[slot]);
  reg(c, part, u8(0x30 + base), o.dt_mul);
  reg(c, part, u8(0x40 + base), o.tl);
  reg(c, part, u8(0x50 + base), o.rs_ar);
  reg(c, part, u8(0x60 + base), o.am_d1r);
  reg(c, part, u8(0x70 + base), o.d2r);
  reg(c, part, u8(0x80 + base), o.sl_rr);
  reg(c, part, u8(0x90 + base), o.ssg);
}

inline void set_freq(Ym2612* c, int ch, u32 fnum, u32 block) {
  const int part = ch / 3;
  const u8 i = u8(ch % 3);
  reg(c, part, u8(0xA4 + i), u8((block << 3) | (fnum >> 8)));
  reg(c, part, u8(0xA0 + i), u8(fnum & 0xFF));
}

inline void set_alg(Ym2612* c, int ch, u8 alg, u8 fb, u8 pan = 0xC0, u8 ams = 0, u8 pms = 0) {
  const int part = ch / 3;
  const u8 i = u8(ch % 3);
  reg(c, part, u8(0xB0 + i), u8((fb << 3) | alg));
  reg(c, part, u8(0xB4 + i), u8(pan | (ams << 4) | pms));
}

// slot_mask bit n keys slot S(n+1) on.
inline void key(Ym2612* c, int ch, u8 slot_mask) {
  const u8 sel = u8(ch < 3 ? ch : ch + 1);
  reg(c, 0, 0x28, u8((slot_mask << 4) | sel));
}

// Channel `ch` as a single audible operator S1 (others at TL 127), keyed on.
inline void single_tone(Ym2612* c, int ch, u32 fnum, u32 block, Op s1 = Op{}) {
  Op mute;
  mute.tl = 127;
  set_alg(c, ch, 7, 0);
  set_op(c, ch, 0, s1);
  for (int s = 1; s < 4; ++s) set_op(c, ch, s, mute);
  set_freq(c, ch, fnum, block);
  key(c, ch, 0xF);
}

inline std::vector<s32> run(Ym2612* c, int n, int side = 0, YmOutputStage stage = kYmStageClean) {
  std::vector<s32> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    s32 s[2];
    ym2612_generate(c, s, stage);
    v[size_t(i)] = s[side];
  }
  return v;
}

// Frequency in cycles per sample from the rising zero crossings (linear
// interpolation between the two samples around each crossing).
inline double crossing_frequency(const std::vector<s32>& v) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = 1; i < v.size(); ++i) {
    if (v[i - 1] < 0 && v[i] >= 0) {
      const double t = double(i - 1) + double(-v[i - 1]) / double(v[i] - v[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++count;
    }
  }
  if (count < 2) return 0.0;
  return double(count - 1) / (last - first);
}

inline double rms(const std::vector<s32>& v, size_t from = 0) {
  double s = 0;
  for (size_t i = from; i < v.size(); ++i) s += double(v[i]) * double(v[i]);
  return std::sqrt(s / double(v.size() - from));
}

}  // namespace ymtest

namespace ymtest {

// A demanding register set: all six channels keyed on with different
// algorithms and feedback, tremolo and vibrato with the LFO running, an SSG
// envelope, channel 3 in special mode. `write(port, value)` receives the
// port writes.
template <typename Write>
void busy_patch(Write write) {
  auto r = [&](int part, u8 a, u8 v) {
    write(u8(part * 2), a);
    write(u8(part * 2 + 1), v);
  };
  r(0, 0x22, 0x08 | 3);  // LFO on
  r(0, 0x27, 0x40);      // channel 3 special
  static constexpr u16 kFnum[6] = {1083, 644, 900, 1200, 760, 1500};
  static constexpr u8 kBlock[6] = {4, 4, 3, 5, 4, 3};
  for (int ch = 0; ch < 6; ++ch) {
    const int part = ch / 3;
    const u8 i = u8(ch % 3);
    for (int s = 0; s < 4; ++s) {
      const u8 o = u8(i + kSlotOffset[s]);
      r(part, u8(0x30 + o), u8(((s + ch) & 7) << 4 | (1 + s)));
      r(part, u8(0x40 + o), u8(s == 3 ? 4 : 20 + 6 * s));
      r(part, u8(0x50 + o), u8(0x40 | (24 + s)));
      r(part, u8(0x60 + o), u8(0x80 | 6));
      r(part, u8(0x70 + o), 3);
      r(part, u8(0x80 + o), 0x57);
      r(part, u8(0x90 + o), u8(ch == 4 && s == 0 ? 0x0A : 0));
    }
    r(part, u8(0xB0 + i), u8(((ch + 2) & 7) << 3 | (ch + 1) % 8));
    r(part, u8(0xB4 + i), u8(0xC0 | (ch & 3) << 4 | (ch + 1)));
    r(part, u8(0xA4 + i), u8(kBlock[ch] << 3 | kFnum[ch] >> 8));
    r(part, u8(0xA0 + i), u8(kFnum[ch] & 0xFF));
    r(0, 0x28, u8(0xF0 | (ch < 3 ? ch : ch + 1)));
  }
  r(0, 0xAD, u8(3 << 3 | 2));
  r(0, 0xA9, 0x40);
  r(0, 0xAE, u8(5 << 3 | 1));
  r(0, 0xAA, 0x10);
  r(0, 0xAC, u8(4 << 3 | 3));
  r(0, 0xA8, 0x00);
}

inline void busy_patch(Ym2612* c) {
  busy_patch([c](u8 port, u8 value) { ym2612_write(c, port, value); });
}

}  // namespace ymtest
