// The rollback blob: a complete in-process snapshot of the running machine
// (game fiber stack and dispatch frames, 68000 registers, scheduler, work
// RAM, machine record, FM, PSG, pending sound writes, tick input, game
// section). Rewind, the save-state menu, the native-load fallback and the
// rollback probe take and restore blobs between ticks.
//
// A blob holds host addresses (the dispatch-frame list head and the game
// fiber's raw native stack), so it is meaningful only inside the process
// that made it and is never written to a file.
//
// Layout, little-endian, nothing between fields:
//   0   4  magic "QRB1"
//   4   4  u32 section count, always 10
//   8   4  u32 length L0 of section 0, then L0 bytes
//   ...    the same for sections 1 to 9, in table order
// Size = 8 + sum over the sections of (4 + length); nothing follows.
//
// Every function here runs on the main thread, on the scheduler fiber,
// between ticks (never from inside a tick: the "exec" section snapshots the
// suspended game fiber).
//
// Taking and restoring a snapshot:
//   u64 size = rb_state_size();             // changes with stack depth and
//   u8* blob = (u8*)malloc(size);           // pending sound; ask each time
//   u64 used = rb_state_save(blob, size);   // 0: failed, keep nothing
//   ...
//   if (!rb_state_load(blob, used)) ...     // exactly the saved byte count;
//                                           // 0: the machine is unchanged
// Digests of the current machine: persist/state_digest.h.
#pragma once
#include <cstddef>

#include "runtime/common/types.h"

constexpr u32 kRbSectionCount = 10;
constexpr u64 kRbHeaderSize = 8;
constexpr u64 kRbCpuSectionSize = 76;
constexpr u64 kRbRamSectionSize = 65536;
constexpr u64 kRbInputSectionSize = 24;

// Section indices, in blob, load and digest order.
enum RbSectionIndex : u32 {
  kRbExec = 0,
  kRbCpu = 1,
  kRbSched = 2,
  kRbRam = 3,
  kRbMachine = 4,
  kRbFm = 5,
  kRbPsg = 6,
  kRbEvq = 7,
  kRbInput = 8,
  kRbGame = 9,
};

struct DigestPlan;

// One row of the section table.
//  save(destination, capacity): with a null destination the bytes the
//    section needs now (capacity ignored); with a capacity below that, 0 and
//    nothing written; otherwise the bytes written.
//  load(source, length): 1 when it accepted and applied the bytes, 0 when it
//    refused them.
//  digest(part, bytes, length, plan): adds the section's contribution to the
//    state digest (see persist/state_digest.h).
struct RollbackSection {
  const char* name;
  u32 digest_part;
  u64 (*save)(u8* destination, u64 capacity);
  int (*load)(const u8* source, u64 length);
  void (*digest)(u32 part, const u8* bytes, u64 length, DigestPlan* plan);
};

extern const RollbackSection kRollbackSections[kRbSectionCount];

// The size the next rb_state_save will write when the machine does not run
// in between. It follows the live game-fiber stack depth and the pending
// sound writes and samples: it is not a worst case.
u64 rb_state_size();

// Writes a blob into buffer; returns the bytes written, or 0 when buffer is
// null, capacity is too small (no message) or a section failed ("[rb_state]
// save: section %s failed"). Never changes the machine.
u64 rb_state_save(u8* buffer, u64 capacity);

// Restores the machine from a blob of exactly size bytes. 1 on success.
// 0 always means the machine is unchanged: the whole blob is validated
// before anything is restored ("[rb_state] load: malformed blob"), and when
// a section's owner still refuses its bytes ("[rb_state] load: section %s
// rejected"), the machine is put back from a safety blob taken after
// validation. A failure to put it back ends the process: the machine would
// be a mixture of two states.
int rb_state_load(const u8* buffer, u64 size);

// The framing of a blob, as rb_state_load validates it. 1 and the ten
// section views when the blob is well formed; 0 (views unspecified) when not.
struct RbSectionView {
  const u8* bytes;
  u64 length;
};
int rb_blob_parse(const u8* blob, u64 size, RbSectionView views[kRbSectionCount]);

// Sections owned here.
// "cpu": the 76-byte register file (D0-D7, A0-A7, SR, 2 reserved, PC, USP).
u64 cpu_section_save(u8* destination, u64 capacity);
int cpu_section_load(const u8* source, u64 length);
// "ram": work RAM as held, $FF0000 first.
u64 ram_section_save(u8* destination, u64 capacity);
int ram_section_load(const u8* source, u64 length);
// "evq": u32 count, then 8-byte entries oldest first (loaded by
// audio_queue_load).
u64 evq_section_save(u8* destination, u64 capacity);
// "input": the tick's 20-byte FrameInput, then u32 the tick counter.
u64 input_section_save(u8* destination, u64 capacity);
int input_section_load(const u8* source, u64 length);
// "game": the game record's hooks when present; empty otherwise.
u64 game_section_save(u8* destination, u64 capacity);
int game_section_load(const u8* source, u64 length);

// Frees the buffers kept between loads and forgets the negative control
// (QUARVEL_RB_NEGCTL_SKIP is read again at the next load).
void rb_state_shutdown();
