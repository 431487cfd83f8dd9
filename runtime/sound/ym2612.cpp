#include "runtime/sound/ym2612.h"

#include <array>
#include <cstring>
#include <utility>

#include "runtime/common/le.h"
#include "runtime/sound/ym2612_tables.h"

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

// An operator's wave and level in two lookups. sine[p] is the log-sine
// attenuation of the 10-bit phase p doubled, plus 1 on the wave's negative
// half; level[sine[p] + 8 x attenuation] is the operator's signed 14-bit
// output: the exponent table shifted by the whole part of the summed
// attenuation, 0 once the shift reaches 13, with the half's sign.
constexpr u32 kLevelSpan = kYmLogSin[0] + 4 * 0x3FF + 1;

struct OpTables {
  u16 sine[1024];
  s16 level[2 * kLevelSpan];
};

constexpr OpTables make_op_tables() {
  OpTables t{};
  for (u32 p = 0; p < 1024; ++p) {
    u32 idx = p & 255;
    if (p & 256) idx ^= 255;
    t.sine[p] = u16(2 * kYmLogSin[idx] + ((p >> 9) & 1));
  }
  for (u32 total = 0; total < kLevelSpan; ++total) {
    const u32 sh = total >> 8;
    const s32 mag = sh >= 13 ? 0 : s32((u32(kYmExp[total & 255]) << 2) >> sh);
    t.level[2 * total] = s16(mag);
    t.level[2 * total + 1] = s16(-mag);
  }
  return t;
}

constexpr OpTables kOp = make_op_tables();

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

// Where an operator lies: its index (channel x 4 + slot).
inline int op_index(const Ym2612* c, const YmOperator& op) { return int(&op - c->op); }

void refresh_op(Ym2612* c, YmOperator& op);
void refresh_level(Ym2612* c, YmOperator& op);
void refresh_inc(Ym2612* c, YmChannel& chn, YmOperator& o);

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
  refresh_inc(c, c->ch[ch], op);
  refresh_op(c, op);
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
  const int i = op_index(c, op);
  c->ch[i / 4].phase[i % 4] = 0;
  op.ssg_toggled = 0;
  start_attack(c, op);
  refresh_op(c, op);
}

void key_off(Ym2612* c, YmOperator& op) {
  if (!op.key_on) return;
  op.key_on = 0;
  // An inverted SSG envelope releases from the level that was heard.
  if ((op.ssg & 8) && op.eg_state != kYmRelease && ssg_inverted(op))
    op.att = (0x200 - op.att) & 0x3FF;
  op.eg_state = kYmRelease;
  refresh_op(c, op);
}

// True when an envelope step cannot change the operator: a rate field of 0
// in attack or sustain (rate 0 never steps), or a sustain or release already
// at the bottom without an SSG envelope.
inline bool eg_idle(const YmOperator& op) {
  switch (op.eg_state) {
    case kYmAttack:
      return op.ar == 0;
    case kYmSustain:
      return op.d2r == 0 || (op.att >= 0x3FF && !(op.ssg & 8));
    case kYmRelease:
      return op.att >= 0x3FF && !(op.ssg & 8);
    default:
      return false;
  }
}

// One envelope cycle of an operator whose counter bits allow a step at its
// current rate (the caller has already moved a finished decay on to sustain).
// False when the step pattern leaves it where it was.
bool eg_advance(YmOperator& op, u32 counter) {
  const u32 rate = op.eg_rate;
  const u32 shift = kEg.shift[rate];
  const u32 inc = kEg.pattern[rate][(counter >> shift) & 7];
  if (inc == 0) return false;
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
    return true;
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
  return true;
}

// SSG-EG runs every sample once the envelope has reached the bottom of its
// half range.
void ssg_update(Ym2612* c, YmOperator& op) {
  if (op.att < 0x200 || op.eg_state == kYmAttack) return;
  const bool alt = op.ssg & 2;
  const bool hold = op.ssg & 1;
  if (alt) op.ssg_toggled = hold ? 1 : op.ssg_toggled ^ 1;
  if (!alt && !hold) {
    const int i = op_index(c, op);
    c->ch[i / 4].phase[i % 4] = 0;
  }
  if (!hold && op.eg_state != kYmRelease && op.key_on) {
    start_attack(c, op);
  } else if (op.eg_state == kYmRelease || (hold && !ssg_inverted(op))) {
    op.att = 0x3FF;
  }
  refresh_op(c, op);
}

inline u32 eg_output(const YmOperator& op) {
  if ((op.ssg & 8) && op.eg_state != kYmRelease && ssg_inverted(op))
    return (0x200 - op.att) & 0x3FF;
  return op.att;
}

inline u32 state_rate(const YmOperator& op) {
  switch (op.eg_state) {
    case kYmAttack:
      return effective_rate(op.ar, op_rks(op));
    case kYmDecay:
      return effective_rate(op.d1r, op_rks(op));
    case kYmSustain:
      return effective_rate(op.d2r, op_rks(op));
    default:
      return effective_rate(op.rr, op_rks(op));
  }
}

// Remakes what the sample loop reads of an operator; every change of its
// envelope or of a register it depends on ends here. Rate 0 never steps.
void refresh_op(Ym2612* c, YmOperator& op) {
  const u32 a = eg_output(op) + (u32(op.tl) << 3);
  op.att_tl = u16(a > 0x3FF ? 0x3FF : a);
  const u32 rate = state_rate(op);
  op.eg_rate = u8(rate);
  const u32 bucket = (rate == 0 || eg_idle(op)) ? kYmEgNever : kEg.shift[rate];
  const int i = op_index(c, op);
  const u32 bit = 1u << i;
  c->eg_due[c->eg_bucket[i]] &= ~bit;
  c->eg_due[bucket] |= bit;
  c->eg_bucket[i] = u8(bucket);
  if (op.eg_state == kYmDecay && op.att >= op.sl)
    c->eg_sustain_due |= bit;
  else
    c->eg_sustain_due &= ~bit;
  refresh_level(c, op);
}

// From this attenuation on the exponent shift reaches 13 whatever the sine
// value (att x 4 >= 13 x 256), so the operator outputs 0.
constexpr u32 kMutedAtt8 = (13 * 256) / 4 * 8;

void refresh_level(Ym2612* c, YmOperator& op) {
  const u32 a = op.att_tl + c->am_now[op.am_sel];
  const int i = op_index(c, op);
  YmChannel& chn = c->ch[i / 4];
  chn.att8[i % 4] = (a > 0x3FF ? 0x3FF : a) << 3;
  chn.muted = chn.att8[0] >= kMutedAtt8 && chn.att8[1] >= kMutedAtt8 && chn.att8[2] >= kMutedAtt8 &&
              chn.att8[3] >= kMutedAtt8;
}

// Tremolo: a triangle of 0..126 attenuation units over the LFO cycle, at
// each AMS depth.
void refresh_tremolo(Ym2612* c) {
  const u32 step = c->lfo_step;
  const u32 am = step < 64 ? step * 2 : (127 - step) * 2;
  if (c->am_now[3] == am) return;
  c->am_now[0] = 0;
  c->am_now[1] = am >> 3;
  c->am_now[2] = am >> 1;
  c->am_now[3] = am;
  for (int i = 0; i < 24; ++i) {
    if (c->op[i].am_sel) refresh_level(c, c->op[i]);
  }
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
    case 0x90: {
      op.ssg = v & 15;
      const u32 bit = 1u << (ch * 4 + slot);
      c->ssg_ops = (op.ssg & 8) ? c->ssg_ops | bit : c->ssg_ops & ~bit;
      break;
    }
    default:
      break;
  }
  op.am_sel = op.am_on ? c->ch[ch].ams : 0;
  refresh_op(c, op);
}

void write_channel_reg(Ym2612* c, int ch, u32 reg, u8 v) {
  YmChannel& chn = c->ch[ch];
  if ((reg & 0xFC) == 0xB0) {
    chn.alg = v & 7;
    chn.fb = (v >> 3) & 7;
    chn.fb_shift = u8(10 - chn.fb);
    chn.fb_mask = chn.fb ? -1 : 0;
  } else if ((reg & 0xFC) == 0xB4) {
    chn.left = v >> 7;
    chn.right = (v >> 6) & 1;
    chn.left_mask = -s32(chn.left);
    chn.right_mask = -s32(chn.right);
    chn.ams = (v >> 4) & 3;
    chn.pms = v & 7;
    for (int s = 0; s < 4; ++s) {
      YmOperator& op = c->op[ch * 4 + s];
      refresh_inc(c, chn, op);
      op.am_sel = op.am_on ? chn.ams : 0;
      refresh_level(c, op);
    }
  }
}

// Derives every cached field from the register image without side effects.
void rebuild(Ym2612* c) {
  const u8 r22 = c->regs[0x22];
  c->lfo_enable = (r22 >> 3) & 1;
  c->lfo_rate = r22 & 7;
  refresh_tremolo(c);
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
        for (int i = 0; i < 24; ++i) refresh_inc(c, c->ch[i / 4], c->op[i]);
        refresh_tremolo(c);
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
            key_off(c, op);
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

constexpr s32 carrier9(s32 out14) { return out14 >> 5; }

constexpr s32 clamp9(s32 v) { return v < -256 ? -256 : (v > 255 ? 255 : v); }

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

void refresh_inc(Ym2612* c, YmChannel& chn, YmOperator& o) {
  u32 inc = o.inc;
  if (chn.pms && c->lfo_enable) {
    const u32 pos = c->lfo_step >> 2;
    const u32 fnum2 = u32(s32(o.fnum << 1) + pm_offset(o.fnum, chn.pms, pos));
    inc = phase_increment(fnum2, o.block, o.dt, o.mul, o.kc);
  }
  chn.inc[op_index(c, o) % 4] = inc << kYmPhaseShift;
}

// The LFO's sample tick. The vibrato position moves every fourth step; the
// increments of the channels under vibrato are remade only then.
inline void lfo_tick(Ym2612* c) {
  if (!c->lfo_enable) return;
  if (++c->lfo_sub < kLfoDivider[c->lfo_rate]) return;
  c->lfo_sub = 0;
  c->lfo_step = (c->lfo_step + 1) & 127;
  refresh_tremolo(c);
  if (c->lfo_step & 3) return;
  for (int ch = 0; ch < 6; ++ch) {
    if (!c->ch[ch].pms) continue;
    for (int s = 0; s < 4; ++s) refresh_inc(c, c->ch[ch], c->op[ch * 4 + s]);
  }
}

inline void advance_phases(YmChannel& chn) {
  for (int s = 0; s < 4; ++s) chn.phase[s] += chn.inc[s];
}

// An operator's wave at its level: lvl is the level table from the
// operator's attenuation on (kOp.level + attenuation x 8).
inline const s16* level_at(u32 att8) { return kOp.level + att8; }
inline s32 op_at(const s16* lvl, u32 phase10, s32 mod) {
  return lvl[kOp.sine[(phase10 + u32(mod)) & 1023]];
}
// An operator with no modulation: its 10-bit phase indexes the wave as is.
inline s32 op_plain(const s16* lvl, u32 phase10) { return lvl[kOp.sine[phase10]]; }

// One sample of a channel's four slots under algorithm kAlg (the connection
// of its slots), from their 10-bit phases p, their level tables and the
// channel's previous outputs. Gives slot 1's and slot 2's outputs (kept for
// the next sample) and the sum of the carriers' 9-bit outputs, not yet
// clamped to 9 bits (-1,024 to 1,020). Without kFb the channel has no
// feedback (a feedback field of 0) and slot 1 runs unmodulated.
struct AlgOut {
  s32 o1, o2, sum;
};

template <int kAlg, bool kFb = true>
__attribute__((always_inline)) inline AlgOut alg_sample(u32 p1, u32 p2, u32 p3, u32 p4,
                                                        const s16* l1, const s16* l2, const s16* l3,
                                                        const s16* l4, s32 s1_prev, s32 s1_older,
                                                        s32 s2_prev, u32 fb_shift, s32 fb_mask) {
  s32 o1;
  if constexpr (kFb)
    o1 = op_at(l1, p1, ((s1_prev + s1_older) >> fb_shift) & fb_mask);
  else
    o1 = op_plain(l1, p1);
  s32 o2, o3, o4, sum;
  if constexpr (kAlg == 0) {
    o2 = op_at(l2, p2, o1 >> 1);
    o3 = op_at(l3, p3, s2_prev >> 1);
    o4 = op_at(l4, p4, o3 >> 1);
    sum = carrier9(o4);
  } else if constexpr (kAlg == 1) {
    o2 = op_plain(l2, p2);
    o3 = op_at(l3, p3, (s1_prev + s2_prev) >> 1);
    o4 = op_at(l4, p4, o3 >> 1);
    sum = carrier9(o4);
  } else if constexpr (kAlg == 2) {
    o2 = op_plain(l2, p2);
    o3 = op_at(l3, p3, s2_prev >> 1);
    o4 = op_at(l4, p4, (o1 + o3) >> 1);
    sum = carrier9(o4);
  } else if constexpr (kAlg == 3) {
    o2 = op_at(l2, p2, o1 >> 1);
    o3 = op_plain(l3, p3);
    o4 = op_at(l4, p4, (s2_prev + o3) >> 1);
    sum = carrier9(o4);
  } else if constexpr (kAlg == 4) {
    o2 = op_at(l2, p2, o1 >> 1);
    o3 = op_plain(l3, p3);
    o4 = op_at(l4, p4, o3 >> 1);
    sum = carrier9(o2) + carrier9(o4);
  } else if constexpr (kAlg == 5) {
    o2 = op_at(l2, p2, o1 >> 1);
    o3 = op_at(l3, p3, s1_prev >> 1);
    o4 = op_at(l4, p4, o1 >> 1);
    sum = carrier9(o2) + carrier9(o3) + carrier9(o4);
  } else if constexpr (kAlg == 6) {
    o2 = op_at(l2, p2, o1 >> 1);
    o3 = op_plain(l3, p3);
    o4 = op_plain(l4, p4);
    sum = carrier9(o2) + carrier9(o3) + carrier9(o4);
  } else {
    o2 = op_plain(l2, p2);
    o3 = op_plain(l3, p3);
    o4 = op_plain(l4, p4);
    sum = carrier9(o1) + carrier9(o2) + carrier9(o3) + carrier9(o4);
  }
  return {o1, o2, sum};
}

// What a channel's 9-bit output v adds to one side of the sample under the
// output stage (pan_mask -1 where the pan bit is set): the clean DAC passes v
// or nothing; the ladder gives v + 4 or v - 3 where the pan bit is set, else
// 4 or -4.
template <YmOutputStage kStage>
constexpr s32 stage_add(s32 v, s32 pan_mask) {
  if constexpr (kStage == kYmStageClean) {
    return v & pan_mask;
  } else {
    const s32 neg = v >> 31;
    return 4 + 8 * neg + ((v - neg) & pan_mask);
  }
}

// The clamp and the output stage in one lookup: side[stage][pan bit][sum +
// 1,024] is what a channel whose carriers sum to sum adds to a side.
constexpr s32 kSumBias = 1024;
struct StageTables {
  s16 side[2][2][2 * kSumBias];
};

constexpr StageTables make_stage_tables() {
  StageTables t{};
  for (s32 sum = -kSumBias; sum < kSumBias; ++sum) {
    const s32 v = clamp9(sum);
    for (s32 pan = 0; pan < 2; ++pan) {
      t.side[kYmStageLadder][pan][sum + kSumBias] = s16(stage_add<kYmStageLadder>(v, -pan));
      t.side[kYmStageClean][pan][sum + kSumBias] = s16(stage_add<kYmStageClean>(v, -pan));
    }
  }
  return t;
}

constexpr StageTables kStageTab = make_stage_tables();

inline const s16* stage_side(YmOutputStage stage, u8 pan) {
  return kStageTab.side[stage][pan] + kSumBias;
}

// One channel's sum of carriers for this sample; advances its phases.
template <int kAlg>
__attribute__((always_inline)) inline s32 channel_alg(YmChannel& chn) {
  const u32* att = chn.att8;
  const AlgOut r = alg_sample<kAlg>(chn.phase[0] >> 22, chn.phase[1] >> 22, chn.phase[2] >> 22,
                                    chn.phase[3] >> 22, level_at(att[0]), level_at(att[1]),
                                    level_at(att[2]), level_at(att[3]), chn.s1_out[0],
                                    chn.s1_out[1], chn.s2_prev, chn.fb_shift, chn.fb_mask);
  chn.s1_out[1] = chn.s1_out[0];
  chn.s1_out[0] = s16(r.o1);
  chn.s2_prev = s16(r.o2);
  advance_phases(chn);
  return r.sum;
}

// Four phases side by side.
using PhaseVec = u32 __attribute__((vector_size(16)));

// Where a run of samples collects what the heard channels add: three planes
// of kRunChunk sums, one for the channels whose two pan bits are equal (they
// add the same to both sides: one lookup) and one for each side of the
// others.
constexpr u32 kRunChunk = 256;
enum RunOut : int { kOutNone = 0, kOutBoth = 1, kOutSides = 2 };

// Adds a channel's stage values for carrier sum `sum` at sample j of the run.
template <int kOut>
__attribute__((always_inline)) inline void run_add(s32* acc, u32 j, const s16* left,
                                                   const s16* right, s32 sum) {
  if constexpr (kOut == kOutBoth) {
    acc[j] += left[sum];
  } else if constexpr (kOut == kOutSides) {
    acc[kRunChunk + j] += left[sum];
    acc[2 * kRunChunk + j] += right[sum];
  }
}

// k samples (at most kRunChunk) of one channel whose registers and
// envelopes stand still over them: its operators run in registers, and its
// stage values are added to the run's planes as kOut says. kFb: the channel
// has feedback.
template <int kAlg, YmOutputStage kStage, int kOut, bool kFb>
void channel_block(YmChannel& chn, u32 k, s32* acc) {
  PhaseVec ph, inc;
  std::memcpy(&ph, chn.phase, sizeof ph);
  std::memcpy(&inc, chn.inc, sizeof inc);
  const s16 *l1 = level_at(chn.att8[0]), *l2 = level_at(chn.att8[1]);
  const s16 *l3 = level_at(chn.att8[2]), *l4 = level_at(chn.att8[3]);
  const s16* left = stage_side(kStage, chn.left);
  const s16* right = stage_side(kStage, chn.right);
  s32 s1_prev = chn.s1_out[0], s1_older = chn.s1_out[1], s2_prev = chn.s2_prev;
  const u32 fb_shift = chn.fb_shift;
  const s32 fb_mask = chn.fb_mask;
  for (u32 j = 0; j < k; ++j) {
    const PhaseVec p = ph >> 22;
    const AlgOut r = alg_sample<kAlg, kFb>(p[0], p[1], p[2], p[3], l1, l2, l3, l4, s1_prev,
                                           s1_older, s2_prev, fb_shift, fb_mask);
    s1_older = s1_prev;
    s1_prev = r.o1;
    s2_prev = r.o2;
    ph += inc;
    run_add<kOut>(acc, j, left, right, r.sum);
  }
  std::memcpy(chn.phase, &ph, sizeof ph);
  chn.s1_out[0] = s16(s1_prev);
  chn.s1_out[1] = s16(s1_older);
  chn.s2_prev = s16(s2_prev);
}

using BlockFn = void (*)(YmChannel&, u32, s32*);

// The run of each algorithm, without and with feedback.
template <YmOutputStage kStage, int kOut>
constexpr BlockFn kBlockFns[2][8] = {
    {channel_block<0, kStage, kOut, false>, channel_block<1, kStage, kOut, false>,
     channel_block<2, kStage, kOut, false>, channel_block<3, kStage, kOut, false>,
     channel_block<4, kStage, kOut, false>, channel_block<5, kStage, kOut, false>,
     channel_block<6, kStage, kOut, false>, channel_block<7, kStage, kOut, false>},
    {channel_block<0, kStage, kOut, true>, channel_block<1, kStage, kOut, true>,
     channel_block<2, kStage, kOut, true>, channel_block<3, kStage, kOut, true>,
     channel_block<4, kStage, kOut, true>, channel_block<5, kStage, kOut, true>,
     channel_block<6, kStage, kOut, true>, channel_block<7, kStage, kOut, true>},
};

// Algorithm 7 runs its four slots side by side, each straight to the
// output, so a slot at an attenuation that outputs 0 adds nothing and
// modulates nothing: k samples of such a channel run only its live slots
// (bit s of kLive: slot s+1 is heard). A silent slot's phase still moves, and
// the feedback history ends as if it had output its zeros. kFb: slot 1 is
// live and feeds back.
template <u32 kLive, YmOutputStage kStage, int kOut, bool kFb>
void carrier_block(YmChannel& chn, u32 k, s32* acc) {
  u32 ph1 = chn.phase[0], ph2 = chn.phase[1], ph3 = chn.phase[2], ph4 = chn.phase[3];
  const u32 inc1 = chn.inc[0], inc2 = chn.inc[1], inc3 = chn.inc[2], inc4 = chn.inc[3];
  const s16 *l1 = level_at(chn.att8[0]), *l2 = level_at(chn.att8[1]);
  const s16 *l3 = level_at(chn.att8[2]), *l4 = level_at(chn.att8[3]);
  const s16* left = stage_side(kStage, chn.left);
  const s16* right = stage_side(kStage, chn.right);
  s32 s1_prev = chn.s1_out[0], s1_older = chn.s1_out[1], o2 = 0;
  const u32 fb_shift = chn.fb_shift;
  for (u32 j = 0; j < k; ++j) {
    s32 sum = 0;
    if constexpr (kLive & 1) {
      s32 o1;
      if constexpr (kFb)
        o1 = op_at(l1, ph1 >> 22, (s1_prev + s1_older) >> fb_shift);
      else
        o1 = op_plain(l1, ph1 >> 22);
      s1_older = s1_prev;
      s1_prev = o1;
      sum += carrier9(o1);
      ph1 += inc1;
    }
    if constexpr (kLive & 2) {
      o2 = op_plain(l2, ph2 >> 22);
      sum += carrier9(o2);
      ph2 += inc2;
    }
    if constexpr (kLive & 4) {
      sum += carrier9(op_plain(l3, ph3 >> 22));
      ph3 += inc3;
    }
    if constexpr (kLive & 8) {
      sum += carrier9(op_plain(l4, ph4 >> 22));
      ph4 += inc4;
    }
    run_add<kOut>(acc, j, left, right, sum);
  }
  if constexpr (!(kLive & 1)) {
    ph1 += k * inc1;
    s1_older = k >= 2 ? 0 : s1_prev;
    s1_prev = 0;
  }
  if constexpr (!(kLive & 2)) ph2 += k * inc2;
  if constexpr (!(kLive & 4)) ph3 += k * inc3;
  if constexpr (!(kLive & 8)) ph4 += k * inc4;
  chn.phase[0] = ph1;
  chn.phase[1] = ph2;
  chn.phase[2] = ph3;
  chn.phase[3] = ph4;
  chn.s1_out[0] = s16(s1_prev);
  chn.s1_out[1] = s16(s1_older);
  chn.s2_prev = s16(o2);
}

// Algorithm 7's runs by feedback and live slots (feedback matters only while
// slot 1 is live).
template <YmOutputStage kStage, int kOut, bool kFb, u32... kLive>
constexpr auto carrier_fns(std::integer_sequence<u32, kLive...>) {
  return std::array<BlockFn, 16>{carrier_block < kLive, kStage, kOut, kFb && (kLive & 1) > ...};
}
template <YmOutputStage kStage, int kOut>
constexpr std::array<BlockFn, 16> kCarrierFns[2] = {
    carrier_fns<kStage, kOut, false>(std::make_integer_sequence<u32, 16>{}),
    carrier_fns<kStage, kOut, true>(std::make_integer_sequence<u32, 16>{}),
};

// Bit s: slot s+1 is at an attenuation that can be heard.
inline u32 live_slots(const YmChannel& chn) {
  u32 live = 0;
  for (int s = 0; s < 4; ++s) live |= u32(chn.att8[s] < kMutedAtt8) << s;
  return live;
}

__attribute__((always_inline)) inline s32 channel_sample(YmChannel& chn) {
  if (chn.muted) {
    // Every operator outputs 0 whatever its phase and modulation.
    chn.s1_out[1] = chn.s1_out[0];
    chn.s1_out[0] = 0;
    chn.s2_prev = 0;
    advance_phases(chn);
    return 0;
  }
  switch (chn.alg) {
    case 0:
      return channel_alg<0>(chn);
    case 1:
      return channel_alg<1>(chn);
    case 2:
      return channel_alg<2>(chn);
    case 3:
      return channel_alg<3>(chn);
    case 4:
      return channel_alg<4>(chn);
    case 5:
      return channel_alg<5>(chn);
    case 6:
      return channel_alg<6>(chn);
    default:
      return channel_alg<7>(chn);
  }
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
template <YmOutputStage kStage>
void generate_channels(Ym2612* c, s32 out[2]);
}  // namespace

namespace {

// One envelope cycle of all operators. A decay that has reached the sustain
// level moves on to sustain first, whatever the counter; then the operators
// whose rate steps at this counter value (those in buckets up to the
// counter's count of low zero bits) take their step.
inline void eg_cycle(Ym2612* c, u32 counter) {
  for (u32 m = c->eg_sustain_due; m != 0; m &= m - 1) {
    YmOperator& op = c->op[__builtin_ctz(m)];
    op.eg_state = kYmSustain;
    refresh_op(c, op);
  }
  const u32 zeros = u32(__builtin_ctz(counter));
  const u32 top = zeros < kYmEgNever - 1 ? zeros : kYmEgNever - 1;
  u32 due = 0;
  for (u32 b = 0; b <= top; ++b) due |= c->eg_due[b];
  for (; due != 0; due &= due - 1) {
    YmOperator& op = c->op[__builtin_ctz(due)];
    if (eg_advance(op, counter)) refresh_op(c, op);
  }
}

inline u32 next_eg_counter(u32 counter) {
  const u32 next = (counter + 1) & 0xFFF;
  return next == 0 ? 1 : next;
}

// The start of a sample: the LFO's tick, then every third sample an
// envelope cycle.
inline void sample_start(Ym2612* c) {
  lfo_tick(c);
  if (++c->eg_subcount >= 3) {
    c->eg_subcount = 0;
    c->eg_counter = next_eg_counter(c->eg_counter);
    eg_cycle(c, c->eg_counter);
  }
}

template <YmOutputStage kStage>
inline void generate_one(Ym2612* c, s32 out[2]) {
  sample_start(c);
  for (u32 m = c->ssg_ops; m != 0; m &= m - 1) ssg_update(c, c->op[__builtin_ctz(m)]);
  generate_channels<kStage>(c, out);
}

// The sample starts that follow and would only move counters (no LFO step,
// no envelope step and no decay due to enter sustain), at most max of them:
// moves the counters over them and gives how many. The envelope buckets
// stand still meanwhile, so only every third start (an envelope cycle)
// needs a look.
inline u32 quiet_run(Ym2612* c, u32 max) {
  u32 lim = max;
  if (c->lfo_enable) {
    const u32 div = kLfoDivider[c->lfo_rate];
    const u32 room = c->lfo_sub + 1 < div ? div - 1 - c->lfo_sub : 0;
    if (room < lim) lim = room;
  }
  u32 lowest = kYmEgNever;  // the lowest envelope bucket with an operator in it
  for (u32 b = 0; b < kYmEgNever; ++b) {
    if (c->eg_due[b]) {
      lowest = b;
      break;
    }
  }
  u32 sub = c->eg_subcount, counter = c->eg_counter, k = 0;
  while (k < lim) {
    if (sub < 2) {
      const u32 t = 2 - sub < lim - k ? 2 - sub : lim - k;
      sub += t;
      k += t;
      continue;
    }
    if (c->eg_sustain_due) break;
    const u32 next = next_eg_counter(counter);
    const u32 zeros = u32(__builtin_ctz(next));
    if ((zeros < kYmEgNever - 1 ? zeros : kYmEgNever - 1) >= lowest) break;
    sub = 0;
    counter = next;
    ++k;
  }
  c->eg_subcount = u8(sub);
  c->eg_counter = counter;
  if (c->lfo_enable) c->lfo_sub += k;
  return k;
}

// A muted channel over k samples: it outputs 0 and only its phases and
// feedback history move.
inline void muted_block(YmChannel& chn, u32 k) {
  for (int s = 0; s < 4; ++s) chn.phase[s] += k * chn.inc[s];
  chn.s1_out[1] = k >= 2 ? 0 : chn.s1_out[0];
  chn.s1_out[0] = 0;
  chn.s2_prev = 0;
}

// k samples over which nothing but the channels' own state moves, channel by
// channel, in chunks of at most kRunChunk: the same sums as k calls of
// generate_channels.
template <YmOutputStage kStage>
void render_block(Ym2612* c, u32 k, s32* out) {
  // What muted channels and the DAC add is the same every sample.
  s32 left = 0, right = 0;
  int outs[6];
  bool sides = false;
  for (int ch = 0; ch < 6; ++ch) {
    const YmChannel& chn = c->ch[ch];
    const bool dac = ch == 5 && c->dac_enable;
    outs[ch] = dac ? kOutNone : (chn.left == chn.right ? kOutBoth : kOutSides);
    sides |= outs[ch] == kOutSides && !chn.muted;
    if (!dac && !chn.muted) continue;
    const s32 v = dac ? s32(c->dac_data) - 256 : 0;
    left += stage_add<kStage>(v, chn.left_mask);
    right += stage_add<kStage>(v, chn.right_mask);
  }
  alignas(64) s32 acc[3 * kRunChunk];
  for (u32 done = 0; done < k; done += kRunChunk) {
    const u32 m = k - done < kRunChunk ? k - done : kRunChunk;
    std::memset(acc, 0, m * sizeof *acc);
    if (sides) {
      std::memset(acc + kRunChunk, 0, m * sizeof *acc);
      std::memset(acc + 2 * kRunChunk, 0, m * sizeof *acc);
    }
    for (int ch = 0; ch < 6; ++ch) {
      YmChannel& chn = c->ch[ch];
      if (chn.muted) {
        muted_block(chn, m);
        continue;
      }
      const int fb = chn.fb != 0;
      switch (outs[ch]) {
        case kOutNone:
          kBlockFns<kStage, kOutNone>[fb][chn.alg](chn, m, acc);
          break;
        case kOutBoth:
          if (chn.alg == 7)
            kCarrierFns<kStage, kOutBoth>[fb][live_slots(chn)](chn, m, acc);
          else
            kBlockFns<kStage, kOutBoth>[fb][chn.alg](chn, m, acc);
          break;
        default:
          if (chn.alg == 7)
            kCarrierFns<kStage, kOutSides>[fb][live_slots(chn)](chn, m, acc);
          else
            kBlockFns<kStage, kOutSides>[fb][chn.alg](chn, m, acc);
          break;
      }
    }
    s32* o = out + 2 * done;
    if (sides) {
      for (u32 j = 0; j < m; ++j) {
        o[2 * j] = s32(u32(left + acc[j] + acc[kRunChunk + j]) << 5);
        o[2 * j + 1] = s32(u32(right + acc[j] + acc[2 * kRunChunk + j]) << 5);
      }
    } else {
      for (u32 j = 0; j < m; ++j) {
        o[2 * j] = s32(u32(left + acc[j]) << 5);
        o[2 * j + 1] = s32(u32(right + acc[j]) << 5);
      }
    }
  }
}

// True when an SSG envelope would act this sample (ssg_update changes
// nothing below the half range or in attack, and neither moves without an
// envelope step).
inline bool ssg_acting(const Ym2612* c) {
  for (u32 m = c->ssg_ops; m != 0; m &= m - 1) {
    const YmOperator& op = c->op[__builtin_ctz(m)];
    if (op.att >= 0x200 && op.eg_state != kYmAttack) return true;
  }
  return false;
}

// n samples of a chip that is not silent: a sample whose start changes
// something beyond counters, or where an SSG envelope acts, is made alone;
// the quiet samples after it join it in one block.
template <YmOutputStage kStage>
void generate_run(Ym2612* c, u32 n, s32* out) {
  u32 i = 0;
  while (i < n) {
    sample_start(c);
    if (ssg_acting(c)) {
      for (u32 m = c->ssg_ops; m != 0; m &= m - 1) ssg_update(c, c->op[__builtin_ctz(m)]);
      generate_channels<kStage>(c, out + 2 * i);
      ++i;
      continue;
    }
    const u32 k = 1 + quiet_run(c, n - i - 1);
    render_block<kStage>(c, k, out + 2 * i);
    i += k;
  }
}

}  // namespace

void ym2612_generate(Ym2612* c, s32 out[2], YmOutputStage stage) {
  if (stage == kYmStageClean)
    generate_one<kYmStageClean>(c, out);
  else
    generate_one<kYmStageLadder>(c, out);
}

void ym2612_generate_frames(Ym2612* c, u32 n, s32* out, YmOutputStage stage) {
  if (n == 0) return;
  if (!chip_silent(c)) {
    if (stage == kYmStageClean)
      generate_run<kYmStageClean>(c, n, out);
    else
      generate_run<kYmStageLadder>(c, n, out);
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
    lfo_tick(c);
    if (++c->eg_subcount >= 3) {
      c->eg_subcount = 0;
      c->eg_counter = (c->eg_counter + 1) & 0xFFF;
      if (c->eg_counter == 0) c->eg_counter = 1;
    }
    for (int ch = 0; ch < 6; ++ch)
      if (vibrato[ch]) advance_phases(c->ch[ch]);
    out[2 * i] = left << 5;
    out[2 * i + 1] = right << 5;
  }
  for (int ch = 0; ch < 6; ++ch) {
    YmChannel& chn = c->ch[ch];
    chn.s1_out[1] = n >= 2 ? 0 : chn.s1_out[0];
    chn.s1_out[0] = 0;
    chn.s2_prev = 0;
    if (vibrato[ch]) continue;
    for (int s = 0; s < 4; ++s) chn.phase[s] += n * chn.inc[s];
  }
}

namespace {

template <YmOutputStage kStage>
void generate_channels(Ym2612* c, s32 out[2]) {
  s32 left = 0, right = 0;
  for (int ch = 0; ch < 6; ++ch) {
    const YmChannel& chn = c->ch[ch];
    s32 sum = channel_sample(c->ch[ch]);
    if (ch == 5 && c->dac_enable) sum = s32(c->dac_data) - 256;
    left += stage_side(kStage, chn.left)[sum];
    right += stage_side(kStage, chn.right)[sum];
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
    le_store32(p, c->ch[i / 4].phase[i % 4] >> kYmPhaseShift);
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
    c->ch[i / 4].phase[i % 4] = le_load32(p) << kYmPhaseShift;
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

u32 ym2612_phase(const Ym2612* c, int channel, int slot) {
  return c->ch[channel % 6].phase[slot & 3] >> kYmPhaseShift;
}
