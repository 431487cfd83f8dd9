// Fingerprints of the emulated machine, for comparing a run with another run
// or with itself after a restore. Every value is FNV-1a 64 over little-endian
// bytes, started from kStateDigestStart (not the standard offset basis).
//
//  - StateDigest (rb_state_digest): one part per rollback section, the
//    "machine" section split in three, and a combined value. Tells which
//    piece of state differs; the rollback probe and self-test compare these.
//  - MachineStateDigest (machine_state_digest): ten parts read straight from
//    the live records, folded into one value; the run-done line and the
//    benchmark record print it.
// The two cover different selections of state and are never compared with
// each other.
#pragma once
#include <cstddef>

#include "runtime/common/types.h"

constexpr u64 kStateDigestStart = 0x14650FB0739D0383ull;

enum DigestPart : u32 {
  kDigestExec = 0,
  kDigestCpu = 1,
  kDigestSched = 2,
  kDigestRam = 3,
  kDigestVdp = 4,
  kDigestBus = 5,
  kDigestZ80 = 6,
  kDigestFm = 7,
  kDigestPsg = 8,
  kDigestEvq = 9,
  kDigestInput = 10,
  kDigestGame = 11,
  kDigestPartCount = 12,
};

// 104 bytes. combined = FNV-1a from the start value over part[0..11], each
// as 8 little-endian bytes. All 13 words are 0 when no digest could be made.
struct StateDigest {
  u64 combined;
  u64 part[kDigestPartCount];
};
static_assert(offsetof(StateDigest, combined) == 0);
static_assert(offsetof(StateDigest, part) == 8);
static_assert(sizeof(StateDigest) == 104);

// Saves a blob into a scratch buffer kept for the run (grown to the largest
// blob seen) and digests it section by section. Never reports an error: a
// failed allocation, save or parse leaves out all zero. Between ticks only.
void rb_state_digest(StateDigest* out);

// "exec", "cpu", "sched", "ram", "vdp", "bus", "z80", "fm", "psg", "evq",
// "input", "game" for 0 to 11; "?" for anything else.
const char* digest_part_name(int index);

// The ten parts of machine_state_digest, in folding order.
struct MachineStateDigest {
  u64 cpu;            // D0-D7, A0-A7, SR, USP (not the PC)
  u64 timing;         // frame_cycles, master_clock_base, pending VBlank, Z80 line clock and carry
  u64 work_ram;       // the 65,536 bytes
  u64 z80_registers;  // digest_z80_registers
  u64 z80_ram;        // the 8,192 bytes
  u64 bus;            // digest_bus_state
  u64 vdp;            // digest_vdp_state
  u64 fm;             // fm_fingerprint
  u64 psg;            // psg_fingerprint
  u64 audio_queue;    // audio_queue_digest
};
static_assert(offsetof(MachineStateDigest, cpu) == 0);
static_assert(offsetof(MachineStateDigest, timing) == 8);
static_assert(offsetof(MachineStateDigest, work_ram) == 16);
static_assert(offsetof(MachineStateDigest, z80_registers) == 24);
static_assert(offsetof(MachineStateDigest, z80_ram) == 32);
static_assert(offsetof(MachineStateDigest, bus) == 40);
static_assert(offsetof(MachineStateDigest, vdp) == 48);
static_assert(offsetof(MachineStateDigest, fm) == 56);
static_assert(offsetof(MachineStateDigest, psg) == 64);
static_assert(offsetof(MachineStateDigest, audio_queue) == 72);
static_assert(sizeof(MachineStateDigest) == 80);

// Computes the ten parts (stored in out when it is not null) and returns
// FNV-1a from the start value over them, 8 little-endian bytes each. Reads
// the live records only; allocates nothing; cannot fail.
u64 machine_state_digest(MachineStateDigest* out);

// A digest plan: the byte ranges each part is hashed over, in order. Parts
// are independent, so running the plan hashes up to four of them at once in
// interleaved chains (FNV-1a is one long dependency chain per part); the
// values are exactly those of hashing each part alone.
struct DigestRange {
  const u8* bytes;
  u64 length;
};
struct DigestJob {
  u32 part;
  u32 count;
  DigestRange range[3];
};
constexpr u32 kDigestPlanJobs = 16;
struct DigestPlan {
  u64* parts;  // the values the jobs continue, already at their start values
  u32 count;
  DigestJob job[kDigestPlanJobs];
};

// Continues parts[part] over the bytes, after whatever the plan already
// holds for that part. The bytes must stay valid until the plan has run.
void digest_plan_add(DigestPlan* plan, u32 part, const u8* bytes, u64 length);
// Hashes every job and empties the plan.
void digest_plan_run(DigestPlan* plan);

// Digest functions of the rollback section table.
// bytes_part_digest: part[index] over the section's bytes.
void bytes_part_digest(u32 part, const u8* bytes, u64 length, DigestPlan* plan);
// exec_part_digest: ignores the bytes (host addresses and a raw native stack
// differ between equal states); continues part[index] over the live yield
// reason, fiber state, resume address and dispatch frames.
void exec_part_digest(u32 part, const u8* bytes, u64 length, DigestPlan* plan);
// machine_part_digest: ignores its index; "vdp" over bytes 0-65,823, "bus"
// over 65,824-90,487, "z80" over 90,488 to the end. A section shorter than
// the record leaves all three at their start values.
void machine_part_digest(u32 part, const u8* bytes, u64 length, DigestPlan* plan);

// Parts of machine_state_digest, each from the start value.
u64 digest_z80_registers();
u64 digest_bus_state();
u64 digest_vdp_state();
