// Our YM2612 model: four-operator FM on six channels, driven by register
// writes to its four ports and asked for one stereo sample at a time (one
// native sample cycle, 1,008 master clocks). Integer arithmetic only, so the
// same writes give the same samples everywhere.
//
// Not modelled: timers, busy and the status port (the bus models Timer B and
// nothing reads this chip), CSM key-on (it needs Timer A) and the test
// registers beyond the DAC's ninth bit.
#pragma once
#include "runtime/common/types.h"

constexpr u32 kYmStateBytes = 809;
// Where the 512-byte register image lies in the saved state; any byte of it
// is a valid register value.
constexpr u32 kYmStateRegsOffset = 21;
constexpr u32 kYmMasterClocksPerSample = 1008;

enum YmEgState : u8 { kYmAttack = 0, kYmDecay = 1, kYmSustain = 2, kYmRelease = 3 };

// Which analogue stage turns the channel sums into a sample: the discrete
// chip's multiplexed DAC with its crossover step ("ladder"), or the later
// CMOS part's clean DAC. Both read the same state.
enum YmOutputStage : u8 { kYmStageLadder = 0, kYmStageClean = 1 };

struct YmOperator {
  // Saved state (the phase is kept in the channel, beside its other slots').
  u16 att;      // 10-bit envelope attenuation, 0 = loudest
  u8 eg_state;  // YmEgState
  u8 key_on;
  u8 ssg_toggled;  // the SSG-EG alternate flag has flipped since key-on
  // Derived from the registers (rebuilt after a restore).
  u32 inc;   // phase increment without vibrato
  u32 fnum;  // 11-bit F-number this operator runs at
  u8 block;
  u8 kc;                // key code
  u8 ks_shift;          // 3 - RS: key code >> this is the rate boost
  u8 mul;               // 0 means one half
  u8 dt;                // 3-bit detune field
  u8 tl;                // 7-bit total level
  u8 ar, d1r, d2r, rr;  // 5-bit rate fields (rr already 2 x RR + 1)
  u16 sl;               // sustain level in attenuation units
  u8 am_on;
  u8 ssg;  // low 4 bits of $90; bit 3 enables
  // Derived from the registers and the envelope, remade whenever either
  // changes, so that the sample loop only reads them.
  u16 att_tl;  // envelope output (SSG-EG inversion included) + TL, at most $3FF
  u8 am_sel;   // which tremolo depth applies: 0 none, else the channel's AMS
  u8 eg_rate;  // effective envelope rate of the current state
};

// The 20-bit phase accumulator is kept in the top 20 bits of a u32, so that
// a plain 32-bit add wraps it and the top 10 bits are the phase.
constexpr u32 kYmPhaseShift = 12;

struct YmChannel {
  // The four slots (S1, S2, S3, S4) side by side: what every sample reads.
  alignas(16) u32 phase[4];  // saved state, shifted by kYmPhaseShift
  u32 inc[4];                // increment this sample (vibrato included), shifted likewise
  u32 att8[4];               // attenuation heard this sample (tremolo added, at most $3FF) x 8
  // Saved state.
  s16 s1_out[2];  // slot 1's last two outputs, newest first (feedback)
  s16 s2_prev;    // slot 2's output of the previous sample
  // Derived from the registers.
  u8 alg, fb, left, right, ams, pms;
  u8 muted;                   // every operator at an attenuation that outputs 0
  u8 fb_shift;                // 10 - feedback
  s32 fb_mask;                // -1 with feedback, 0 without
  s32 left_mask, right_mask;  // -1 where the pan bit is set
};

// Envelope buckets: an operator whose rate steps when the low N bits of the
// envelope counter are clear sits in bucket N (0-11); bucket 12 never steps.
constexpr u32 kYmEgNever = 12;

struct Ym2612 {
  u8 regs[512];       // register image, $000-$1FF
  u16 address_latch;  // last address, part II + 256
  u16 dac_data;       // 9-bit DAC value ($2A << 1 | $2C bit 3)
  u8 dac_enable;
  u32 eg_counter;    // 12-bit global envelope counter, never 0 once running
  u8 eg_subcount;    // samples since the last envelope cycle, 0-2
  u8 fnum_latch[2];  // pending $A4-$A6 byte of part I and part II
  u8 ch3_latch;      // pending $AC-$AE byte (channel 3 special mode)
  u32 lfo_sub;       // samples since the last LFO step
  u8 lfo_step;       // 7-bit LFO position
  YmChannel ch[6];
  YmOperator op[24];  // channel x 4 + slot (S1, S2, S3, S4)
  // Derived.
  u8 lfo_enable, lfo_rate, ch3_special;
  u32 ssg_ops;                 // bit i: operator i has its SSG envelope on
  u32 am_now[4];               // tremolo attenuation of each am_sel at the LFO's position
  u32 eg_due[kYmEgNever + 1];  // bit i: operator i is in this bucket
  u32 eg_sustain_due;          // bit i: operator i decays at or past its sustain level
  u8 eg_bucket[24];            // each operator's bucket
};

// Power-on state: silence, all pan bits set.
void ym2612_reset(Ym2612* chip);
// port 0: part I address, 1: part I data, 2: part II address, 3: part II data.
void ym2612_write(Ym2612* chip, u8 port, u8 value);
// Runs one native sample cycle and gives the stereo sample of the chosen
// output stage.
void ym2612_generate(Ym2612* chip, s32 out[2], YmOutputStage stage);
// n samples into out (n interleaved L,R pairs), the same as n calls of
// ym2612_generate, faster while the chip is silent.
void ym2612_generate_frames(Ym2612* chip, u32 n, s32* out, YmOutputStage stage);

// The complete state as exactly kYmStateBytes bytes.
void ym2612_save(const Ym2612* chip, u8* out);
// 1 when the bytes are a state this model can be in (exact size, every mode
// and index field within range); nothing is changed either way.
int ym2612_check(const u8* bytes, u64 size);
// Checks, then replaces the chip's state; 0 leaves the chip as it was.
int ym2612_restore(Ym2612* chip, const u8* bytes, u64 size);

// The envelope attenuation an operator is heard at (SSG-EG inversion
// included), 0 loudest to $3FF; slot 0-3 = S1-S4.
u32 ym2612_envelope_level(const Ym2612* chip, int channel, int slot);
// An operator's 20-bit phase accumulator.
u32 ym2612_phase(const Ym2612* chip, int channel, int slot);
