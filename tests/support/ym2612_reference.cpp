// The frozen reference copy of the YM2612 model (see the header).
#include "tests/support/ym2612_reference.h"

#include <cstring>

#include "runtime/common/le.h"
#include "runtime/sound/ym2612_tables.h"

namespace ymref {

namespace {

// Register address bits 3-2 step through the slots in the order S1, S3, S2, S4.
constexpr u8 kRegSlot[4] = {0, 2, 1, 3};

// Low two key-code bits from F-number bits 10-7.
constexpr u8 kKeyCodeLow[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

// Detune in base-increment units by magnitude (1-3) and key code.
constexpr u8 kDetune[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
     2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,
     5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,  6,  7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// Samples per LFO step for each rate setting.
constexpr u8 kLfoDivider[8] = {108, 77, 71, 67, 62, 44, 8, 5};
constexpr u32 kLfoDividerMax = 108;

// Vibrato offsets for F-number bit 9 by PMS and quarter-wave position.
constexpr u8 kPmTable[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},   {0, 0, 0, 0, 1, 1, 1, 1},      {0, 0, 0, 1, 1, 1, 2, 2},
    {0, 0, 1, 1, 2, 2, 3, 3},   {0, 0, 1, 2, 2, 2, 3, 4},      {0, 0, 2, 3, 4, 4, 5, 6},
    {0, 0, 4, 6, 8, 8, 10, 12}, {0, 0, 8, 12, 16, 16, 20, 24},
};

// Envelope step patterns: 8 steps per rate, cycled by the global counter.
struct EgTables {
  u8 pattern[64][8];
  u8 shift[64];
};

constexpr EgTables make_eg_tables() {
  EgTables t{};
  constexpr u8 kSlow[4][8] = {{0, 1, 0, 1, 0, 1, 0, 1},
                              {0, 1, 0, 1, 1, 1, 0, 1},
                              {0, 1, 1, 1, 0, 1, 1, 1},
                              {0, 1, 1, 1, 1, 1, 1, 1}};
  // Rates 48-59: each group of four doubles the previous one's steps; the
  // four patterns of a group add 0, 1, 2 or 3 doubled steps out of 4.
  constexpr u8 kFastShape[4][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                                   {0, 0, 0, 1, 0, 0, 0, 1},
                                   {0, 1, 0, 1, 0, 1, 0, 1},
                                   {0, 1, 1, 1, 0, 1, 1, 1}};
  for (int r = 0; r < 64; ++r) {
    const int shift = 11 - r / 4;
    t.shift[r] = u8(shift < 0 ? 0 : shift);
    for (int i = 0; i < 8; ++i) {
      u8 v = 0;
      if (r < 2) {
        v = 0;
      } else if (r < 6) {
        v = u8(i & 1);
      } else if (r < 8) {
        v = u8((i & 3) != 0);
      } else if (r < 48) {
        v = kSlow[r & 3][i];
      } else if (r < 60) {
        const int base = 1 << ((r - 48) / 4);  // 1, 2, 4
        v = u8(base << kFastShape[r & 3][i]);
      } else {
        v = 8;
      }
      t.pattern[r][i] = v;
    }
  }
  return t;
}

constexpr EgTables kEg = make_eg_tables();

inline u32 effective_rate(u32 r5, u32 rks) {
  if (r5 == 0) return 0;
  const u32 r = 2 * r5 + rks;
  return r > 63 ? 63 : r;
}

inline u32 op_rks(const YmOperator& op) { return u32(op.kc) >> op.ks_shift; }

// Phase increment for an F-number given with one extra fractional bit, so
// that vibrato can move it by half steps.
inline u32 phase_increment(u32 fnum2, u32 block, u32 dt, u32 mul, u32 kc) {
  u32 base = (fnum2 << block) >> 2;
  const u32 d = kDetune[dt & 3][kc];
  base = (dt & 4) ? base - d : base + d;
  base &= 0x1FFFF;
  return mul ? base * mul : base >> 1;
}

// One operator: phase (10 bits) plus modulation, attenuation (10 bits).
// Returns a signed 14-bit value.
// From this attenuation on the exponent shift reaches 13 whatever the sine
// value (att x 4 >= 13 x 256), so the operator outputs 0.
constexpr u32 kYmMutedAtt = (13 * 256) / 4;  // 832

inline s32 op_output(u32 phase10, s32 mod, u32 att) {
  if (att >= kYmMutedAtt) return 0;
  const u32 p = (phase10 + u32(mod)) & 1023;
  u32 idx = p & 255;
  if (p & 256) idx ^= 255;
  const u32 total = kYmLogSin[idx] + (att << 2);
  const u32 sh = total >> 8;
  if (sh >= 13) return 0;
  const s32 mag = s32((u32(kYmExp[total & 255]) << 2) >> sh);
  return (p & 512) ? -mag : mag;
}

void update_op_freq(Ym2612* c, int ch, int slot) {
  YmOperator& op = c->op[ch * 4 + slot];
  u32 fnum, block;
  if (ch == 2 && c->ch3_special && slot != 3) {
    // S1, S2, S3 take their own frequency registers: $A9, $AA, $A8.
    static constexpr u8 kSpecialIndex[3] = {1, 2, 0};
    const int i = kSpecialIndex[slot];
    fnum = (u32(c->regs[0xAC + i] & 7) << 8) | c->regs[0xA8 + i];
    block = (c->regs[0xAC + i] >> 3) & 7;
  } else {
    const int base = (ch / 3) * 0x100 + (ch % 3);
    fnum = (u32(c->regs[base + 0xA4] & 7) << 8) | c->regs[base + 0xA0];
    block = (c->regs[base + 0xA4] >> 3) & 7;
  }
  op.fnum = fnum;
  op.block = u8(block);
  op.kc = u8(block * 4 + kKeyCodeLow[fnum >> 7]);
  op.inc = phase_increment(fnum << 1, block, op.dt, op.mul, op.kc);
  op.pm_tag = 0;
}

void update_channel_freq(Ym2612* c, int ch) {
  for (int s = 0; s < 4; ++s) update_op_freq(c, ch, s);
}

void start_attack(Ym2612*, YmOperator& op) {
  op.eg_state = kYmAttack;
  if (effective_rate(op.ar, op_rks(op)) >= 62) op.att = 0;
  if (op.att == 0) op.eg_state = kYmDecay;
}

inline bool ssg_inverted(const YmOperator& op) { return ((op.ssg >> 2) & 1) ^ op.ssg_toggled; }

void key_on(Ym2612* c, YmOperator& op) {
  if (op.key_on) return;
  op.key_on = 1;
  op.phase = 0;
  op.ssg_toggled = 0;
  start_attack(c, op);
}

void key_off(YmOperator& op) {
  if (!op.key_on) return;
  op.key_on = 0;
  // An inverted SSG envelope releases from the level that was heard.
  if ((op.ssg & 8) && op.eg_state != kYmRelease && ssg_inverted(op))
    op.att = (0x200 - op.att) & 0x3FF;
  op.eg_state = kYmRelease;
}

// True when an envelope step cannot change the operator: a rate field of 0
// in attack or sustain (rate 0 never steps), or a release already at the
// bottom without an SSG envelope.
inline bool eg_idle(const YmOperator& op) {
  switch (op.eg_state) {
    case kYmAttack:
      return op.ar == 0;
    case kYmSustain:
      return op.d2r == 0;
    case kYmRelease:
      return op.att >= 0x3FF && !(op.ssg & 8);
    default:
      return false;
  }
}

void eg_step(YmOperator& op, u32 counter) {
  if (eg_idle(op)) return;
  const u32 rks = op_rks(op);
  u32 rate;
  switch (op.eg_state) {
    case kYmAttack:
      rate = effective_rate(op.ar, rks);
      break;
    case kYmDecay:
      rate = effective_rate(op.d1r, rks);
      break;
    case kYmSustain:
      rate = effective_rate(op.d2r, rks);
      break;
    default:
      rate = effective_rate(op.rr, rks);
      break;
  }
  if (op.eg_state == kYmDecay && op.att >= op.sl) {
    op.eg_state = kYmSustain;
    rate = effective_rate(op.d2r, rks);
  }
  const u32 shift = kEg.shift[rate];
  if (counter & ((1u << shift) - 1)) return;
  const u32 inc = kEg.pattern[rate][(counter >> shift) & 7];
  if (inc == 0) return;
  s32 att = op.att;
  if (op.eg_state == kYmAttack) {
    if (rate >= 62) {
      att = 0;
    } else {
      att += (s32(inc) * ~att) >> 4;
      if (att < 0) att = 0;
    }
    op.att = u16(att);
    if (att == 0) op.eg_state = kYmDecay;
    return;
  }
  if (op.ssg & 8) {
    if (att < 0x200) {
      att += s32(4 * inc);
      if (att > 0x200) att = 0x200;
    }
  } else {
    att += s32(inc);
    if (att > 0x3FF) att = 0x3FF;
  }
  if (op.eg_state == kYmDecay && att >= op.sl) {
    att = op.sl;
    op.eg_state = kYmSustain;
  }
  op.att = u16(att);
}

// SSG-EG runs every sample once the envelope has reached the bottom of its
// half range.
void ssg_update(Ym2612* c, YmOperator& op) {
  if (op.att < 0x200 || op.eg_state == kYmAttack) return;
  const bool alt = op.ssg & 2;
  const bool hold = op.ssg & 1;
  if (alt) op.ssg_toggled = hold ? 1 : op.ssg_toggled ^ 1;
  if (!alt && !hold) op.phase = 0;
  if (!hold && op.eg_state != kYmRelease && op.key_on) {
    start_attack(c, op);
    return;
  }
  if (op.eg_state == kYmRelease || (hold && !ssg_inverted(op))) op.att = 0x3FF;
}

inline u32 eg_output(const YmOperator& op) {
  if ((op.ssg & 8) && op.eg_state != kYmRelease && ssg_inverted(op))
    return (0x200 - op.att) & 0x3FF;
  return op.att;
}

void write_op_reg(Ym2612* c, int ch, int slot, u32 reg, u8 v) {
  YmOperator& op = c->op[ch * 4 + slot];
  switch (reg & 0xF0) {
    case 0x30:
      op.dt = (v >> 4) & 7;
      op.mul = v & 15;
      update_op_freq(c, ch, slot);
      break;
    case 0x40:
      op.tl = v & 0x7F;
      break;
    case 0x50:
      op.ks_shift = u8(3 - (v >> 6));
      op.ar = v & 31;
      break;
    case 0x60:
      op.am_on = v >> 7;
      op.d1r = v & 31;
      break;
    case 0x70:
      op.d2r = v & 31;
      break;
    case 0x80: {
      const u32 sl = v >> 4;
      op.sl = u16(sl == 15 ? 0x3E0 : sl * 32);
      op.rr = u8((v & 15) * 2 + 1);
      break;
    }
    case 0x90:
      op.ssg = v & 15;
      break;
    default:
      break;
  }
}

void write_channel_reg(Ym2612* c, int ch, u32 reg, u8 v) {
  YmChannel& chn = c->ch[ch];
  if ((reg & 0xFC) == 0xB0) {
    chn.alg = v & 7;
    chn.fb = (v >> 3) & 7;
  } else if ((reg & 0xFC) == 0xB4) {
    chn.left = v >> 7;
    chn.right = (v >> 6) & 1;
    chn.ams = (v >> 4) & 3;
    chn.pms = v & 7;
    for (int s = 0; s < 4; ++s) c->op[ch * 4 + s].pm_tag = 0;
  }
}

// Derives every cached field from the register image without side effects.
void rebuild(Ym2612* c) {
  const u8 r22 = c->regs[0x22];
  c->lfo_enable = (r22 >> 3) & 1;
  c->lfo_rate = r22 & 7;
  c->ch3_special = (c->regs[0x27] >> 6) != 0;
  for (int part = 0; part < 2; ++part) {
    for (u32 reg = 0x30; reg < 0xA0; ++reg) {
      const int idx = reg & 3;
      if (idx == 3) continue;
      write_op_reg(c, part * 3 + idx, kRegSlot[(reg >> 2) & 3], reg, c->regs[part * 0x100 + reg]);
    }
    for (int idx = 0; idx < 3; ++idx) {
      write_channel_reg(c, part * 3 + idx, 0xB0, c->regs[part * 0x100 + 0xB0 + idx]);
      write_channel_reg(c, part * 3 + idx, 0xB4, c->regs[part * 0x100 + 0xB4 + idx]);
    }
  }
  for (int ch = 0; ch < 6; ++ch) update_channel_freq(c, ch);
}

void write_data(Ym2612* c, int part, u8 reg, u8 v) {
  const u32 addr = u32(part) * 0x100 + reg;
  // The block/F-number high bytes wait in a latch until the low byte comes;
  // the register image holds the values in effect.
  if (reg >= 0xA4 && reg <= 0xA6) {
    c->fnum_latch[part] = v;
    return;
  }
  if (reg >= 0xAC && reg <= 0xAE) {
    if (part == 0)
      c->ch3_latch = v;
    else
      c->regs[addr] = v;
    return;
  }
  c->regs[addr] = v;

  if (reg < 0x30) {
    if (part != 0) return;  // globals answer only in part I
    switch (reg) {
      case 0x22:
        c->lfo_enable = (v >> 3) & 1;
        c->lfo_rate = v & 7;
        if (!c->lfo_enable) {
          c->lfo_step = 0;
          c->lfo_sub = 0;
        }
        break;
      case 0x27: {
        const u8 special = (v >> 6) != 0;
        if (special != c->ch3_special) {
          c->ch3_special = special;
          update_channel_freq(c, 2);
        }
        break;
      }
      case 0x28: {
        const u32 sel = v & 7;
        if ((sel & 3) == 3) break;
        const int ch = int((sel & 3) + (sel >> 2) * 3);
        for (int s = 0; s < 4; ++s) {
          YmOperator& op = c->op[ch * 4 + s];
          if (v & (0x10 << s))
            key_on(c, op);
          else
            key_off(op);
        }
        break;
      }
      case 0x2A:
        c->dac_data = u16((u32(v) << 1) | (c->dac_data & 1));
        break;
      case 0x2B:
        c->dac_enable = v >> 7;
        break;
      case 0x2C:
        c->dac_data = u16((c->dac_data & 0x1FE) | ((v >> 3) & 1));
        break;
      default:
        break;
    }
    return;
  }
  const int idx = reg & 3;
  if (reg < 0xA0) {
    if (idx == 3) return;
    write_op_reg(c, part * 3 + idx, kRegSlot[(reg >> 2) & 3], reg, v);
    return;
  }
  if (reg >= 0xA0 && reg <= 0xA2) {
    c->regs[addr + 4] = c->fnum_latch[part];
    update_channel_freq(c, part * 3 + idx);
    return;
  }
  if (reg >= 0xA8 && reg <= 0xAA) {
    if (part != 0) return;
    c->regs[0xAC + idx] = c->ch3_latch;
    update_channel_freq(c, 2);
    return;
  }
  if (reg >= 0xB0 && reg <= 0xB6 && idx != 3) write_channel_reg(c, part * 3 + idx, reg, v);
}

inline s32 carrier9(s32 out14) { return out14 >> 5; }

inline s32 clamp9(s32 v) { return v < -256 ? -256 : (v > 255 ? 255 : v); }

// Vibrato offset (in half F-number steps) for one F-number at one of the 32
// vibrato positions of the LFO cycle.
inline s32 pm_offset(u32 fnum, u32 pms, u32 pos) {
  u32 q = pos & 7;
  if (pos & 8) q = 7 - q;
  const u32 tab = kPmTable[pms][q];
  if (tab == 0) return 0;
  u32 delta = 0;
  for (u32 b = 4; b <= 10; ++b) {
    if (!(fnum & (1u << b))) continue;
    delta += b >= 9 ? tab << (b - 8) : (tab << 1) >> (9 - b);
  }
  return (pos & 16) ? -s32(delta) : s32(delta);
}

// One channel's 9-bit output for this sample; advances its phases.
void advance_phases(Ym2612* c, YmChannel& chn, YmOperator* op);

s32 channel_sample(Ym2612* c, int ch, u32 am) {
  YmChannel& chn = c->ch[ch];
  YmOperator* op = &c->op[ch * 4];
  u32 att[4];
  const u32 am_ch = chn.ams ? (chn.ams == 1 ? am >> 3 : (chn.ams == 2 ? am >> 1 : am)) : 0;
  for (int s = 0; s < 4; ++s) {
    u32 a = eg_output(op[s]) + (u32(op[s].tl) << 3);
    if (op[s].am_on) a += am_ch;
    att[s] = a > 0x3FF ? 0x3FF : a;
  }
  const u32 p1 = op[0].phase >> 10, p2 = op[1].phase >> 10, p3 = op[2].phase >> 10,
            p4 = op[3].phase >> 10;
  const s32 s1_prev = chn.s1_out[0];
  const s32 s2_prev = chn.s2_prev;
  const s32 fb = chn.fb ? (s32(chn.s1_out[0]) + s32(chn.s1_out[1])) >> (10 - chn.fb) : 0;
  const s32 o1 = op_output(p1, fb, att[0]);
  s32 o2, o3, o4, out;
  switch (chn.alg) {
    case 0:
      o2 = op_output(p2, o1 >> 1, att[1]);
      o3 = op_output(p3, s2_prev >> 1, att[2]);
      o4 = op_output(p4, o3 >> 1, att[3]);
      out = carrier9(o4);
      break;
    case 1:
      o2 = op_output(p2, 0, att[1]);
      o3 = op_output(p3, (s1_prev + s2_prev) >> 1, att[2]);
      o4 = op_output(p4, o3 >> 1, att[3]);
      out = carrier9(o4);
      break;
    case 2:
      o2 = op_output(p2, 0, att[1]);
      o3 = op_output(p3, s2_prev >> 1, att[2]);
      o4 = op_output(p4, (o1 + o3) >> 1, att[3]);
      out = carrier9(o4);
      break;
    case 3:
      o2 = op_output(p2, o1 >> 1, att[1]);
      o3 = op_output(p3, 0, att[2]);
      o4 = op_output(p4, (s2_prev + o3) >> 1, att[3]);
      out = carrier9(o4);
      break;
    case 4:
      o2 = op_output(p2, o1 >> 1, att[1]);
      o3 = op_output(p3, 0, att[2]);
      o4 = op_output(p4, o3 >> 1, att[3]);
      out = clamp9(carrier9(o2) + carrier9(o4));
      break;
    case 5:
      o2 = op_output(p2, o1 >> 1, att[1]);
      o3 = op_output(p3, s1_prev >> 1, att[2]);
      o4 = op_output(p4, o1 >> 1, att[3]);
      out = clamp9(carrier9(o2) + carrier9(o3) + carrier9(o4));
      break;
    case 6:
      o2 = op_output(p2, o1 >> 1, att[1]);
      o3 = op_output(p3, 0, att[2]);
      o4 = op_output(p4, 0, att[3]);
      out = clamp9(carrier9(o2) + carrier9(o3) + carrier9(o4));
      break;
    default:
      o2 = op_output(p2, 0, att[1]);
      o3 = op_output(p3, 0, att[2]);
      o4 = op_output(p4, 0, att[3]);
      out = clamp9(carrier9(o1) + carrier9(o2) + carrier9(o3) + carrier9(o4));
      break;
  }
  chn.s1_out[1] = chn.s1_out[0];
  chn.s1_out[0] = s16(o1);
  chn.s2_prev = s16(o2);
  advance_phases(c, chn, op);
  return out;
}

// A released operator at full attenuation outputs 0 whatever its phase and
// modulation, and its envelope cannot move; a chip made only of such
// operators (no SSG envelope, DAC off) is silent until a write changes it.
bool chip_silent(const Ym2612* c) {
  if (c->dac_enable) return false;
  for (int i = 0; i < 24; ++i) {
    const YmOperator& op = c->op[i];
    if (op.eg_state != kYmRelease || op.att < 0x3FF || (op.ssg & 8)) return false;
  }
  return true;
}

void advance_phases(Ym2612* c, YmChannel& chn, YmOperator* op) {
  if (chn.pms && c->lfo_enable) {
    // The vibrato position moves every fourth LFO step; increments are
    // remade only then.
    const u32 pos = c->lfo_step >> 2;
    const u8 tag = u8(pos + 1);
    for (int s = 0; s < 4; ++s) {
      YmOperator& o = op[s];
      if (o.pm_tag != tag) {
        const u32 fnum2 = u32(s32(o.fnum << 1) + pm_offset(o.fnum, chn.pms, pos));
        o.inc_pm = phase_increment(fnum2, o.block, o.dt, o.mul, o.kc);
        o.pm_tag = tag;
      }
      o.phase = (o.phase + o.inc_pm) & 0xFFFFF;
    }
  } else {
    for (int s = 0; s < 4; ++s) op[s].phase = (op[s].phase + op[s].inc) & 0xFFFFF;
  }
}

// The discrete chip's DAC spends most of each channel's time slot near the
// midpoint on the side of the sample's sign, which adds a step around zero
// ("ladder"); the CMOS part's DAC does not.
inline s32 stage_value(s32 v9, u8 enabled, YmOutputStage stage) {
  if (stage == kYmStageClean) return enabled ? v9 : 0;
  if (!enabled) return v9 >= 0 ? 4 : -4;
  return v9 >= 0 ? v9 + 4 : v9 - 3;
}

constexpr u32 kStateEngine = 5;
constexpr u32 kStateRegset = 16;
constexpr u32 kStateRegs = kYmStateRegsOffset;
constexpr u32 kStateChannels = kStateRegs + 512;
constexpr u32 kStateOps = kStateChannels + 36;
static_assert(kStateOps + 24 * 10 == kYmStateBytes);

}  // namespace

void ym2612_reset(Ym2612* c) {
  std::memset(c, 0, sizeof *c);
  // Pan bits power up set.
  for (int i = 0; i < 3; ++i) {
    c->regs[0xB4 + i] = 0xC0;
    c->regs[0x1B4 + i] = 0xC0;
  }
  for (int i = 0; i < 24; ++i) {
    c->op[i].att = 0x3FF;
    c->op[i].eg_state = kYmRelease;
  }
  rebuild(c);
}

void ym2612_write(Ym2612* c, u8 port, u8 value) {
  switch (port & 3) {
    case 0:
      c->address_latch = value;
      break;
    case 2:
      c->address_latch = u16(0x100 | value);
      break;
    case 1:
      write_data(c, 0, u8(c->address_latch), value);
      break;
    default:
      write_data(c, 1, u8(c->address_latch), value);
      break;
  }
}

namespace {
void generate_channels(Ym2612* c, s32 out[2], YmOutputStage stage);
}  // namespace

void ym2612_generate(Ym2612* c, s32 out[2], YmOutputStage stage) {
  if (c->lfo_enable) {
    if (++c->lfo_sub >= kLfoDivider[c->lfo_rate]) {
      c->lfo_sub = 0;
      c->lfo_step = (c->lfo_step + 1) & 127;
    }
  }
  if (++c->eg_subcount >= 3) {
    c->eg_subcount = 0;
    c->eg_counter = (c->eg_counter + 1) & 0xFFF;
    if (c->eg_counter == 0) c->eg_counter = 1;
    for (int i = 0; i < 24; ++i) eg_step(c->op[i], c->eg_counter);
  }
  for (int i = 0; i < 24; ++i) {
    if (c->op[i].ssg & 8) ssg_update(c, c->op[i]);
  }
  generate_channels(c, out, stage);
}

void ym2612_generate_frames(Ym2612* c, u32 n, s32* out, YmOutputStage stage) {
  if (n == 0) return;
  if (!chip_silent(c)) {
    for (u32 i = 0; i < n; ++i) ym2612_generate(c, out + 2 * i, stage);
    return;
  }
  // Silent: the same counters and phases move, the envelopes stay put and
  // every channel outputs 0 (which the output stage may still offset).
  s32 left = 0, right = 0;
  for (int ch = 0; ch < 6; ++ch) {
    left += stage_value(0, c->ch[ch].left, stage);
    right += stage_value(0, c->ch[ch].right, stage);
  }
  // Phases under vibrato follow the LFO sample by sample; the others move by
  // n increments at once.
  bool vibrato[6];
  for (int ch = 0; ch < 6; ++ch) vibrato[ch] = c->ch[ch].pms && c->lfo_enable;
  for (u32 i = 0; i < n; ++i) {
    if (c->lfo_enable) {
      if (++c->lfo_sub >= kLfoDivider[c->lfo_rate]) {
        c->lfo_sub = 0;
        c->lfo_step = (c->lfo_step + 1) & 127;
      }
    }
    if (++c->eg_subcount >= 3) {
      c->eg_subcount = 0;
      c->eg_counter = (c->eg_counter + 1) & 0xFFF;
      if (c->eg_counter == 0) c->eg_counter = 1;
    }
    for (int ch = 0; ch < 6; ++ch)
      if (vibrato[ch]) advance_phases(c, c->ch[ch], &c->op[ch * 4]);
    out[2 * i] = left << 5;
    out[2 * i + 1] = right << 5;
  }
  for (int ch = 0; ch < 6; ++ch) {
    YmChannel& chn = c->ch[ch];
    chn.s1_out[1] = n >= 2 ? 0 : chn.s1_out[0];
    chn.s1_out[0] = 0;
    chn.s2_prev = 0;
    if (vibrato[ch]) continue;
    for (int s = 0; s < 4; ++s) {
      YmOperator& o = c->op[ch * 4 + s];
      o.phase = (o.phase + n * o.inc) & 0xFFFFF;
    }
  }
}

namespace {

void generate_channels(Ym2612* c, s32 out[2], YmOutputStage stage) {
  // Tremolo: a triangle of 0..126 attenuation units over the LFO cycle.
  const u32 step = c->lfo_step;
  const u32 am = step < 64 ? step * 2 : (127 - step) * 2;

  s32 left = 0, right = 0;
  for (int ch = 0; ch < 6; ++ch) {
    s32 v = channel_sample(c, ch, am);
    if (ch == 5 && c->dac_enable) v = s32(c->dac_data) - 256;
    left += stage_value(v, c->ch[ch].left, stage);
    right += stage_value(v, c->ch[ch].right, stage);
  }
  out[0] = left << 5;
  out[1] = right << 5;
}

}  // namespace

void ym2612_save(const Ym2612* c, u8* b) {
  std::memset(b, 0, kYmStateBytes);
  le_store16(b + 0, c->address_latch);
  le_store16(b + 2, c->dac_data);
  b[4] = c->dac_enable;
  le_store32(b + kStateEngine, c->eg_counter);
  b[9] = c->eg_subcount;
  b[10] = c->fnum_latch[0];
  b[11] = c->fnum_latch[1];
  b[12] = c->ch3_latch;
  le_store32(b + kStateRegset, c->lfo_sub);
  b[20] = c->lfo_step;
  std::memcpy(b + kStateRegs, c->regs, 512);
  for (int ch = 0; ch < 6; ++ch) {
    u8* p = b + kStateChannels + 6 * ch;
    le_store16(p, u16(c->ch[ch].s1_out[0]));
    le_store16(p + 2, u16(c->ch[ch].s1_out[1]));
    le_store16(p + 4, u16(c->ch[ch].s2_prev));
  }
  for (int i = 0; i < 24; ++i) {
    u8* p = b + kStateOps + 10 * i;
    const YmOperator& op = c->op[i];
    le_store32(p, op.phase);
    le_store16(p + 4, op.att);
    p[6] = op.eg_state;
    p[7] = op.key_on;
    p[8] = op.ssg_toggled;
    p[9] = 0;
  }
}

int ym2612_check(const u8* b, u64 size) {
  if (!b || size != kYmStateBytes) return 0;
  if (le_load16(b + 0) > 0x1FF) return 0;
  if (le_load16(b + 2) > 0x1FF) return 0;
  if (b[4] > 1) return 0;
  if (le_load32(b + kStateEngine) > 0xFFF) return 0;
  if (b[9] > 2) return 0;
  if (b[13] || b[14] || b[15]) return 0;
  if (le_load32(b + kStateRegset) >= kLfoDividerMax) return 0;
  if (b[20] > 127) return 0;
  for (int ch = 0; ch < 6; ++ch) {
    const u8* p = b + kStateChannels + 6 * ch;
    for (int k = 0; k < 3; ++k) {
      const s16 v = s16(le_load16(p + 2 * k));
      if (v < -8192 || v > 8191) return 0;
    }
  }
  for (int i = 0; i < 24; ++i) {
    const u8* p = b + kStateOps + 10 * i;
    if (le_load32(p) > 0xFFFFF) return 0;
    if (le_load16(p + 4) > 0x3FF) return 0;
    if (p[6] > kYmRelease) return 0;
    if (p[7] > 1 || p[8] > 1 || p[9] != 0) return 0;
  }
  return 1;
}

int ym2612_restore(Ym2612* c, const u8* b, u64 size) {
  if (!ym2612_check(b, size)) return 0;
  std::memset(c, 0, sizeof *c);
  c->address_latch = le_load16(b + 0);
  c->dac_data = le_load16(b + 2);
  c->dac_enable = b[4];
  c->eg_counter = le_load32(b + kStateEngine);
  c->eg_subcount = b[9];
  c->fnum_latch[0] = b[10];
  c->fnum_latch[1] = b[11];
  c->ch3_latch = b[12];
  c->lfo_sub = le_load32(b + kStateRegset);
  c->lfo_step = b[20];
  std::memcpy(c->regs, b + kStateRegs, 512);
  for (int ch = 0; ch < 6; ++ch) {
    const u8* p = b + kStateChannels + 6 * ch;
    c->ch[ch].s1_out[0] = s16(le_load16(p));
    c->ch[ch].s1_out[1] = s16(le_load16(p + 2));
    c->ch[ch].s2_prev = s16(le_load16(p + 4));
  }
  for (int i = 0; i < 24; ++i) {
    const u8* p = b + kStateOps + 10 * i;
    YmOperator& op = c->op[i];
    op.phase = le_load32(p);
    op.att = le_load16(p + 4);
    op.eg_state = p[6];
    op.key_on = p[7];
    op.ssg_toggled = p[8];
  }
  rebuild(c);
  return 1;
}

u32 ym2612_envelope_level(const Ym2612* c, int channel, int slot) {
  return eg_output(c->op[(channel % 6) * 4 + (slot & 3)]);
}

}  // namespace ymref
