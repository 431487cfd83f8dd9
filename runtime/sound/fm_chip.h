// The canonical FM chip: the one YM2612 whose output is heard, saved and
// hashed. Turns master clocks into samples, applies the output gain and a
// first-order low-pass, clamps to 16 bits and buffers the frames for the
// per-frame applier. With the shadow chip (fm_shadow.h) it is one unit in two
// files: a state load here puts the shadow on the loaded state, and the
// shadow starts from this chip's state.
#pragma once
#include <cstdio>

#include "runtime/common/types.h"

constexpr u32 kFmBufferCapacity = 8192;       // stereo frames
constexpr u32 kFmStateBlockMax = 1048576;     // largest state length a block may claim

void fm_init();
void fm_clock(u32 master_clocks);
void fm_write(u8 port, u8 value);
u64 fm_pending();
// Copies up to n stereo frames (interleaved left, right) out; returns how many.
u64 fm_drain(s16* out, u64 n);

// FmStateBlock of native save files: u32 n, n state bytes, u32 remainder,
// x_prev left/right, y_prev left/right (i32). 1 on success, 0 otherwise.
int fm_state_write(FILE* f);
// Refuses (0, chip untouched) a short block, a state length other than the
// model's, a state the model cannot be in, or a remainder of a whole sample.
int fm_state_read(FILE* f);

// Rollback section "fm": the FmStateBlock fields, u32 pending, pending frames.
u64 fm_section_save(u8* dst, u64 capacity);
int fm_section_load(const u8* src, u64 size);
u64 fm_fingerprint();

// Inspection for tests and diagnostics.
u32 fm_remainder();
// The chip's saved state (kYmStateBytes bytes).
void fm_chip_state(u8* out);
