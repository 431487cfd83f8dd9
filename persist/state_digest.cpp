/*
 * Computes 64-bit FNV-1a digests of emulator state, per part and folded into one value. Callers
 * queue byte ranges into a DigestPlan under a part index. digest_plan_run then hashes up to four
 * jobs side by side while keeping each part's ranges in the order they were added, so every part
 * ends as if its bytes were hashed in one pass. Small register and record fields are first packed
 * into fixed little-endian buffers, which must stay alive until the plan has run.
 */
#include "persist/state_digest.h"

#include <cstdlib>
#include <cstring>

#include "persist/rollback.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/fnv.h"
#include "runtime/common/le.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/state_blocks.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/psg.h"
#include "runtime/sound/z80.h"

namespace {

constexpr u64 kVdpBytes = sizeof(VdpState);             // 65,824
constexpr u64 kBusEnd = kVdpBytes + sizeof(BusRecord);  // 90,488
// A machine section shorter than this adds nothing to its parts.
constexpr u64 kMachineDigestMin = kMachineRecordSize;   // 90,576

// The scratch blob of rb_state_digest, kept for the run.
struct DigestScratch {
  u8* bytes;
  u64 capacity;
};
// Grown by realloc when the state gets larger and reused by every later rb_state_digest call.
DigestScratch g_scratch = {};

// The small fixed-layout pieces of machine_state_digest, serialized before
// hashing so that nothing but the documented bytes is read.
constexpr size_t kCpuBytes = 70;
constexpr size_t kTimingBytes = 20;
constexpr size_t kZ80RegBytes = 40;
constexpr size_t kBusHeadBytes = 42;
constexpr size_t kVdpTailBytes = 128 + 80 + 24 + 16;

// Layout: d0 to d7 at 0, a0 to a7 at 32, sr at 64 and usp at 66, 70 bytes in all.
void serialize_cpu(u8* b) {
  for (int i = 0; i < 8; ++i) le_store32(b + 4 * i, g_regs.d[i]);
  for (int i = 0; i < 8; ++i) le_store32(b + 32 + 4 * i, g_regs.a[i]);
  le_store16(b + 64, g_regs.sr);
  le_store32(b + 66, g_regs.usp);
}

void serialize_timing(u8* b) {
  le_store32(b + 0, g_sched.frame_cycles);
  le_store32(b + 4, g_sched.master_clock_base);
  le_store32(b + 8, g_sched.pending_vblank);
  le_store32(b + 12, g_machine.z80.line_clock);
  le_store32(b + 16, g_machine.z80.line_carry);
}

void serialize_z80_registers(u8* b) {
  const Z80State& z = g_machine.z80;
  le_store64(b, u64(z.cycles));
  le_store16(b + 8, z.pc);
  le_store16(b + 10, z.sp);
  le_store16(b + 12, z.ix);
  le_store16(b + 14, z.iy);
  le_store16(b + 16, z.wz);
  const u8 regs[17] = {z.a,     z.b,     z.c,     z.d,     z.e,     z.h,     z.l, z.a_alt, z.b_alt,
                       z.c_alt, z.d_alt, z.e_alt, z.h_alt, z.l_alt, z.f_alt, z.i, z.r};
  std::memcpy(b + 18, regs, sizeof regs);
  b[35] = z80_core_flags(&z);
  b[36] = z.ei_delay;
  b[37] = z.im;
  b[38] = z.data_bus;
  const u8 s = z.state;
  // Each flag takes its own bit: with IFF1 and HALT set and the rest clear, the byte is 16 + 4 =
  // 20.
  b[39] = u8(((s & kZ80Iff1) ? 16 : 0) + ((s & kZ80Iff2) ? 8 : 0) + ((s & kZ80Halt) ? 4 : 0) +
             ((s & kZ80IrqLine) ? 2 : 0) + ((s & kZ80Nmi) ? 1 : 0));
}

void serialize_bus_head(u8* b) {
  const BusRecord& r = g_machine.bus;
  le_store32(b + 0, r.bank);
  // Four zero bytes fill offsets 4 to 7, so the layout stays fixed.
  le_store32(b + 4, 0);
  b[8] = r.busreq;
  b[9] = r.reset_off;
  b[10] = r.reset_pending;
  le_store16(b + 11, r.port_buttons[0]);
  le_store16(b + 13, r.port_buttons[1]);
  b[15] = r.six_button[0];
  b[16] = r.six_button[1];
  b[17] = r.th_count[0];
  b[18] = r.th_count[1];
  b[19] = r.th_state[0];
  b[20] = r.th_state[1];
  b[21] = r.pad_data[0];
  b[22] = r.pad_data[1];
  b[23] = r.port3_data;
  b[24] = r.pad_control[0];
  b[25] = r.pad_control[1];
  b[26] = r.pad_control[2];
  b[27] = r.io_version;
  le_store32(b + 28, r.sram_start);
  le_store32(b + 32, r.sram_end);
  le_store32(b + 36, r.sram_length);
  b[40] = r.sram_present;
  b[41] = r.sram_enabled;
}

void serialize_vdp_tail(u8* b) {
  const VdpState& v = g_machine.vdp;
  // CRAM fills bytes 0 to 127, VSRAM 128 to 207, the registers 208 to 231 and the flag block 232
  // to 247, 248 bytes in all.
  for (int i = 0; i < 64; ++i) le_store16(b + 2 * i, v.cram[i]);
  for (int i = 0; i < 40; ++i) le_store16(b + 128 + 2 * i, v.vsram[i]);
  std::memcpy(b + 208, v.reg, 24);
  u8* t = b + 232;
  t[0] = v.cmd_pending;
  t[1] = v.code;
  le_store16(t + 2, v.address);
  t[4] = 0;  // the spare byte after the address
  t[5] = v.in_vblank;
  t[6] = v.hblank_flag;
  t[7] = v.dma_busy;
  t[8] = v.sprite_overflow;
  t[9] = v.sprite_collision;
  t[10] = v.vint_occurred;
  le_store16(t + 11, v.hint_counter);
  le_store16(t + 13, v.line);
  t[15] = v.fill_pending;
}

// The packed buffers of machine_state_digest live on the stack; the plan keeps pointers into them,
// so they must outlive digest_plan_run.
struct MachineScratch {
  u8 cpu[kCpuBytes];
  u8 timing[kTimingBytes];
  u8 z80[kZ80RegBytes];
  u8 bus[kBusHeadBytes];
  u8 vdp[kVdpTailBytes];
};

void plan_bus(DigestPlan* plan, u32 part, u8* head) {
  serialize_bus_head(head);
  digest_plan_add(plan, part, head, kBusHeadBytes);
  const u32 size = g_machine.bus.sram_length;
  // The SRAM bytes join the bus part only for a length from 1 to kSramMaxSize; otherwise the part
  // covers the 42 header bytes alone.
  if (size >= 1 && size <= kSramMaxSize) digest_plan_add(plan, part, g_machine.bus.sram, size);
}

void plan_vdp(DigestPlan* plan, u32 part, u8* tail) {
  serialize_vdp_tail(tail);
  // VRAM is added before the tail, and the order of ranges within a part changes its value.
  digest_plan_add(plan, part, g_machine.vdp.vram, sizeof g_machine.vdp.vram);
  digest_plan_add(plan, part, tail, kVdpTailBytes);
}

// Each part value is fed to one FNV-1a chain as eight little-endian bytes, so the result depends
// on the order of the parts as well as on their values.
u64 fold(const u64* parts, u32 count) {
  u64 h = kStateDigestStart;
  u8 b[8];
  for (u32 i = 0; i < count; ++i) {
    le_store64(b, parts[i]);
    h = fnv1a64(h, b, 8);
  }
  return h;
}

// Runs a one-part plan whose value starts at kStateDigestStart; fill serializes into buffer and
// adds its ranges under part 0.
u64 one_part(void (*fill)(DigestPlan*, u32, u8*), u8* buffer) {
  u64 value = kStateDigestStart;
  DigestPlan plan;
  plan.parts = &value;
  plan.count = 0;
  fill(&plan, 0, buffer);
  digest_plan_run(&plan);
  return value;
}

// One chain of the interleaved hash: the job it works on and where it is.
struct Lane {
  const DigestJob* job;
  // range is the index of the next range to take, p and left are the current range's unread bytes,
  // and h is the chain's running value.
  u32 range;
  const u8* p;
  u64 left;
  u64 h;
};

// Moves a lane to the next non-empty range of its job. false when the job
// is finished.
bool lane_next_range(Lane* l) {
  while (l->range < l->job->count) {
    const DigestRange& r = l->job->range[l->range++];
    if (r.length > 0) {
      l->p = r.bytes;
      l->left = r.length;
      return true;
    }
  }
  return false;
}

// Advances each of K lanes by m bytes, where m must not exceed any lane's left. The per-byte loop
// steps every chain while holding them in locals.
template <int K>
void lanes_hash(Lane* lanes, u64 m) {
  u64 h[K];
  const u8* p[K];
  for (int k = 0; k < K; ++k) {
    h[k] = lanes[k].h;
    p[k] = lanes[k].p;
  }
  for (u64 i = 0; i < m; ++i)
    for (int k = 0; k < K; ++k) h[k] = (h[k] ^ p[k][i]) * kFnvPrime;
  for (int k = 0; k < K; ++k) {
    lanes[k].h = h[k];
    lanes[k].p = p[k] + m;
    lanes[k].left -= m;
  }
}

}  // namespace

void digest_plan_add(DigestPlan* plan, u32 part, const u8* bytes, u64 length) {
  if (plan->count > 0) {
    DigestJob& last = plan->job[plan->count - 1];
    // Ranges of the same part join the last job, up to three per job; another part, or a fourth
    // range, starts a new job.
    if (last.part == part && last.count < 3) {
      last.range[last.count++] = {bytes, length};
      return;
    }
  }
  // A full plan is run first: what it holds for this part then comes before
  // these bytes, as it must.
  if (plan->count == kDigestPlanJobs) digest_plan_run(plan);
  DigestJob& job = plan->job[plan->count++];
  job.part = part;
  job.count = 1;
  job.range[0] = {bytes, length};
}

void digest_plan_run(DigestPlan* plan) {
  // A part's later job may start only once its earlier jobs have finished.
  bool taken[kDigestPlanJobs] = {};
  bool finished[kDigestPlanJobs] = {};
  Lane lanes[4];
  int active = 0;
  // A job waits while an earlier job of its part is unfinished. A lane reads its start value from
  // plan->parts, so the next job continues the chain the earlier one wrote back.
  auto ready = [&](u32 j) {
    for (u32 e = 0; e < j; ++e)
      if (!finished[e] && plan->job[e].part == plan->job[j].part) return false;
    return true;
  };
  auto fill = [&] {
    bool progress = true;
    // Passes repeat until four lanes are busy or a pass takes nothing, since finishing an empty
    // job can make a later one ready.
    while (active < 4 && progress) {
      progress = false;
      for (u32 j = 0; j < plan->count && active < 4; ++j) {
        if (taken[j] || !ready(j)) continue;
        taken[j] = true;
        progress = true;
        const DigestJob& job = plan->job[j];
        Lane l{&job, 0, nullptr, 0, plan->parts[job.part]};
        if (lane_next_range(&l))
          lanes[active++] = l;
        else
          finished[j] = true;  // nothing to hash: the value stays
      }
    }
  };
  fill();
  while (active > 0) {
    // m is the shortest remainder among the lanes: with 100 and 40 bytes left, both advance 40 and
    // the second moves to its next range.
    u64 m = lanes[0].left;
    for (int k = 1; k < active; ++k) m = lanes[k].left < m ? lanes[k].left : m;
    switch (active) {
      case 4:
        lanes_hash<4>(lanes, m);
        break;
      case 3:
        lanes_hash<3>(lanes, m);
        break;
      case 2:
        lanes_hash<2>(lanes, m);
        break;
      default:
        lanes_hash<1>(lanes, m);
        break;
    }
    bool freed = false;
    for (int k = 0; k < active;) {
      Lane& l = lanes[k];
      // A lane whose job is done writes its value back and is replaced by the last active lane, so
      // k is not advanced for it.
      if (l.left == 0 && !lane_next_range(&l)) {
        plan->parts[l.job->part] = l.h;
        finished[u32(l.job - plan->job)] = true;
        lanes[k] = lanes[--active];
        freed = true;
        continue;
      }
      ++k;
    }
    // Freed lanes are refilled, which may start jobs that were waiting on the one just finished.
    if (freed) fill();
  }
  plan->count = 0;
}

void bytes_part_digest(u32 part, const u8* bytes, u64 length, DigestPlan* plan) {
  digest_plan_add(plan, part, bytes, length);
}

// Ignores the section's bytes and replaces the part's value with exec_digest of its value at the
// time of this call.
void exec_part_digest(u32 part, const u8*, u64, DigestPlan* plan) {
  plan->parts[part] = exec_digest(plan->parts[part]);
}

void machine_part_digest(u32, const u8* bytes, u64 length, DigestPlan* plan) {
  if (length < kMachineDigestMin) return;
  // Splits the machine record: the first kVdpBytes go to the VDP part, the BusRecord bytes after
  // them to the bus part, and everything from kBusEnd on to the Z80 part.
  digest_plan_add(plan, kDigestVdp, bytes, kVdpBytes);
  digest_plan_add(plan, kDigestBus, bytes + kVdpBytes, kBusEnd - kVdpBytes);
  digest_plan_add(plan, kDigestZ80, bytes + kBusEnd, length - kBusEnd);
}

const char* digest_part_name(int index) {
  static const char* const kNames[kDigestPartCount] = {
      "exec", "cpu", "sched", "ram", "vdp", "bus", "z80", "fm", "psg", "evq", "input", "game"};
  return index >= 0 && index < int(kDigestPartCount) ? kNames[index] : "?";
}

void rb_state_digest(StateDigest* out) {
  // Every return before the parse succeeds leaves out all zero, combined included.
  std::memset(out, 0, sizeof *out);
  const u64 size = rb_state_size();
  if (g_scratch.capacity < size) {
    u8* grown = static_cast<u8*>(std::realloc(g_scratch.bytes, size));
    if (!grown) return;
    g_scratch.bytes = grown;
    g_scratch.capacity = size;
  }
  const u64 saved = rb_state_save(g_scratch.bytes, g_scratch.capacity);
  if (saved == 0) return;
  RbSectionView views[kRbSectionCount];
  if (!rb_blob_parse(g_scratch.bytes, saved, views)) return;
  for (u64& p : out->part) p = kStateDigestStart;
  DigestPlan plan;
  plan.parts = out->part;
  plan.count = 0;
  for (u32 i = 0; i < kRbSectionCount; ++i) {
    const RollbackSection& s = kRollbackSections[i];
    // Each section's digest function decides how its bytes reach the plan: added as ranges, split
    // across parts, or replacing a value directly.
    s.digest(s.digest_part, views[i].bytes, views[i].length, &plan);
  }
  digest_plan_run(&plan);
  out->combined = fold(out->part, kDigestPartCount);
}

u64 digest_z80_registers() {
  u8 b[kZ80RegBytes];
  return one_part(
      [](DigestPlan* plan, u32 part, u8* buf) {
        serialize_z80_registers(buf);
        digest_plan_add(plan, part, buf, kZ80RegBytes);
      },
      b);
}

u64 digest_bus_state() {
  u8 b[kBusHeadBytes];
  return one_part(plan_bus, b);
}

u64 digest_vdp_state() {
  u8 b[kVdpTailBytes];
  return one_part(plan_vdp, b);
}

u64 machine_state_digest(MachineStateDigest* out) {
  enum { kCpu, kTiming, kWorkRam, kZ80Regs, kZ80Ram, kBus, kVdp, kFm, kPsg, kQueue, kCount };
  u64 parts[kCount];
  for (u64& p : parts) p = kStateDigestStart;
  MachineScratch s;
  serialize_cpu(s.cpu);
  serialize_timing(s.timing);
  serialize_z80_registers(s.z80);
  DigestPlan plan;
  plan.parts = parts;
  plan.count = 0;
  // The order of adds across parts changes no value, since each part has its own chain; only the
  // order within a part matters.
  digest_plan_add(&plan, kWorkRam, g_work_ram.bytes, sizeof g_work_ram.bytes);
  plan_vdp(&plan, kVdp, s.vdp);
  digest_plan_add(&plan, kZ80Ram, g_machine.bus.z80_ram, sizeof g_machine.bus.z80_ram);
  plan_bus(&plan, kBus, s.bus);
  digest_plan_add(&plan, kCpu, s.cpu, kCpuBytes);
  digest_plan_add(&plan, kTiming, s.timing, kTimingBytes);
  digest_plan_add(&plan, kZ80Regs, s.z80, kZ80RegBytes);
  digest_plan_run(&plan);
  // The sound parts are set after the run from their own fingerprints, replacing the start value.
  parts[kFm] = fm_fingerprint();
  parts[kPsg] = psg_fingerprint();
  parts[kQueue] = audio_queue_digest();
  if (out) {
    out->cpu = parts[kCpu];
    out->timing = parts[kTiming];
    out->work_ram = parts[kWorkRam];
    out->z80_registers = parts[kZ80Regs];
    out->z80_ram = parts[kZ80Ram];
    out->bus = parts[kBus];
    out->vdp = parts[kVdp];
    out->fm = parts[kFm];
    out->psg = parts[kPsg];
    out->audio_queue = parts[kQueue];
  }
  // The fold takes the ten parts in enum order, whether or not out was given.
  return fold(parts, kCount);
}
