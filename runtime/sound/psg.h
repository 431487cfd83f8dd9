// The console's PSG: three square-wave tones and a noise channel with 4-bit
// attenuations, one signed 16-bit mono sample per 240 master clocks.
#pragma once
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "runtime/common/types.h"

// Stored raw (little-endian) in save files and rollback sections.
struct PsgState {
  u16 tone_period[3];    // 0   10-bit
  u8 reserved0[2];       // 6
  s32 tone_counter[3];   // 8
  u8 tone_output[3];     // 20  0 or 1
  u8 attenuation[4];     // 23  0 loudest .. 15 silent; index 3 is noise
  u8 noise_control;      // 27  bits 0-1 rate, bit 2 white
  s32 noise_counter;     // 28
  u16 lfsr;              // 32
  u8 noise_toggle;       // 34
  u8 noise_output;       // 35
  u8 latched_register;   // 36  bits 2-1 channel, bit 0 attenuation
  u8 reserved1[3];       // 37
  s32 filter_state;      // 40
  s32 previous_sum;      // 44
};
static_assert(std::is_standard_layout_v<PsgState>);
static_assert(offsetof(PsgState, tone_period) == 0);
static_assert(offsetof(PsgState, reserved0) == 6);
static_assert(offsetof(PsgState, tone_counter) == 8);
static_assert(offsetof(PsgState, tone_output) == 20);
static_assert(offsetof(PsgState, attenuation) == 23);
static_assert(offsetof(PsgState, noise_control) == 27);
static_assert(offsetof(PsgState, noise_counter) == 28);
static_assert(offsetof(PsgState, lfsr) == 32);
static_assert(offsetof(PsgState, noise_toggle) == 34);
static_assert(offsetof(PsgState, noise_output) == 35);
static_assert(offsetof(PsgState, latched_register) == 36);
static_assert(offsetof(PsgState, reserved1) == 37);
static_assert(offsetof(PsgState, filter_state) == 40);
static_assert(offsetof(PsgState, previous_sum) == 44);
static_assert(sizeof(PsgState) == 48);

constexpr u32 kPsgStateBytes = 48;
constexpr u32 kPsgBlockBytes = 52;
constexpr u32 kPsgBufferCapacity = 8192;
constexpr u32 kPsgMasterClocksPerSample = 240;

// Amplitude by attenuation value, 2 dB steps, 15 silent.
extern const s16 kPsgVolumeTable[16];

void psg_reset();
void psg_write(u8 value);
void psg_clock(u32 master_clocks);
s16 psg_step();
u64 psg_pending();
u64 psg_drain(s16* out, u64 n);
void psg_drop_remainder();

// PsgStateBlock: the 48 state bytes, then the u32 remainder.
int psg_state_write(FILE* f);
// Refuses (0, chip untouched) a short block or fields outside their widths.
int psg_state_read(FILE* f);
u64 psg_section_save(u8* dst, u64 capacity);
int psg_section_load(const u8* src, u64 size);
u64 psg_fingerprint();

// Inspection for tests and diagnostics.
const PsgState* psg_state();
u32 psg_remainder();
// 1 when the 48 bytes plus remainder are a state the chip can be in.
int psg_state_valid(const u8* state48, u32 remainder);
