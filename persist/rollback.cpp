/*
 * Builds and restores the rollback blob by walking the ten-row section table in order.
 * rb_state_size adds up what each section's save reports for a null destination, and rb_state_save
 * writes the magic, the count and then one length-prefixed record per section. rb_state_load first
 * checks the framing of the whole blob through rb_blob_parse. It then copies the current machine
 * into a growable safety buffer before applying any section, so that a section which refuses can
 * be undone by loading that copy back. The cpu, ram, input and game sections are implemented here;
 * the other rows point to their owners' functions.
 */
#include "persist/rollback.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "game/spec.h"
#include "persist/state_digest.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/env.h"
#include "runtime/common/le.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/state_blocks.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/psg.h"

namespace {

constexpr u8 kMagic[4] = {'Q', 'R', 'B', '1'};

// The engine's and the machine record's section functions take size_t; on
// this platform that is the type u64 names, so they go into the table as
// they are.
static_assert(std::is_same_v<size_t, u64>);

// State kept between calls: the negative control (read once per run) and
// the safety blob of rb_state_load, grown to the largest blob seen.
struct RollbackState {
  // Set by the first load, so the environment is read once per run even when the variable is
  // absent or too long.
  bool negctl_read;
  char negctl[64];  // empty: no negative control
  // Grown with realloc and never shrunk; only rb_state_shutdown frees it.
  u8* safety;
  u64 safety_capacity;
};
RollbackState g_rb = {};

void negctl_read_once() {
  if (g_rb.negctl_read) return;
  g_rb.negctl_read = true;
  const char* v = env_value("QUARVEL_RB_NEGCTL_SKIP");
  if (!v) return;
  // No section has a longer name, and a cut one could be another's.
  if (!copy_whole(g_rb.negctl, sizeof g_rb.negctl, v)) {
    say_too_long("rb_state", "QUARVEL_RB_NEGCTL_SKIP", v, sizeof g_rb.negctl - 1,
                 "no negative control");
    return;
  }
  std::fprintf(stderr, "[rb_state] NEGATIVE CONTROL: section '%s' is not restored\n",
               EscapedText<>(g_rb.negctl).c_str());
}

// The empty check keeps an absent control from matching anything; a match must be the whole
// section name.
bool negctl_skips(const char* name) {
  return g_rb.negctl[0] && std::strcmp(g_rb.negctl, name) == 0;
}

// Applies the sections of a validated blob. Returns the index of the section
// that refused, or kRbSectionCount when all were applied.
u32 apply_sections(const RbSectionView* views, bool honour_negctl) {
  for (u32 i = 0; i < kRbSectionCount; ++i) {
    const RollbackSection& s = kRollbackSections[i];
    // A section that is empty in the blob and also needs zero bytes now (the game section without
    // hooks, for one) is passed over. An empty view for a section that now needs bytes still
    // reaches its load, which may refuse it.
    if (views[i].length == 0 && s.save(nullptr, 0) == 0) continue;
    // Only the incoming blob honours the control; putting the safety blob back passes false, so
    // the earlier state returns whole.
    if (honour_negctl && negctl_skips(s.name)) continue;
    // Stops at the first refusal, with every section before i already applied; this is why the
    // caller holds a safety blob.
    if (!s.load(views[i].bytes, views[i].length)) return i;
  }
  return kRbSectionCount;
}

// A safety blob of the current machine in g_rb.safety; its size, or 0.
u64 take_safety_blob() {
  // Sized on each call, because the size follows the stack depth and the pending sound.
  const u64 need = rb_state_size();
  if (g_rb.safety_capacity < need) {
    // On failure the old buffer stays owned and valid, and the 0 returned makes the load give up
    // before anything is touched.
    u8* grown = static_cast<u8*>(std::realloc(g_rb.safety, need));
    if (!grown) return 0;
    g_rb.safety = grown;
    g_rb.safety_capacity = need;
  }
  return rb_state_save(g_rb.safety, g_rb.safety_capacity);
}

}  // namespace

const RollbackSection kRollbackSections[kRbSectionCount] = {
    {"exec", kDigestExec, exec_section_save, exec_section_load, exec_part_digest},
    {"cpu", kDigestCpu, cpu_section_save, cpu_section_load, bytes_part_digest},
    {"sched", kDigestSched, sched_section_save, sched_section_load, bytes_part_digest},
    {"ram", kDigestRam, ram_section_save, ram_section_load, bytes_part_digest},
    {"machine", kDigestVdp, machine_section_save, machine_section_load, machine_part_digest},
    {"fm", kDigestFm, fm_section_save, fm_section_load, bytes_part_digest},
    {"psg", kDigestPsg, psg_section_save, psg_section_load, bytes_part_digest},
    {"evq", kDigestEvq, evq_section_save, audio_queue_load, bytes_part_digest},
    {"input", kDigestInput, input_section_save, input_section_load, bytes_part_digest},
    {"game", kDigestGame, game_section_save, game_section_load, bytes_part_digest},
};

u64 rb_state_size() {
  u64 size = kRbHeaderSize;
  // Each section adds a 4-byte length prefix; the cpu section alone contributes 4 + 76 = 80 bytes.
  for (const RollbackSection& s : kRollbackSections) size += 4 + s.save(nullptr, 0);
  return size;
}

u64 rb_state_save(u8* buffer, u64 capacity) {
  if (!buffer || capacity < kRbHeaderSize) return 0;
  std::memcpy(buffer, kMagic, 4);
  le_store32(buffer + 4, kRbSectionCount);
  u64 pos = kRbHeaderSize;
  for (const RollbackSection& s : kRollbackSections) {
    const u64 need = s.save(nullptr, 0);
    // Two subtractions rather than pos + 4 + need, so the sum cannot overflow; pos never passes
    // capacity because each step checks before it writes.
    if (capacity - pos < 4 || capacity - pos - 4 < need) return 0;
    u64 written = 0;
    // A zero-length section writes only its prefix; a section that needs bytes but writes none
    // counts as a failure.
    if (need > 0) {
      written = s.save(buffer + pos + 4, need);
      if (written == 0) {
        std::fprintf(stderr, "[rb_state] save: section %s failed\n", s.name);
        return 0;
      }
    }
    le_store32(buffer + pos, u32(written));
    pos += 4 + written;
  }
  return pos;
}

int rb_blob_parse(const u8* blob, u64 size, RbSectionView views[kRbSectionCount]) {
  if (!blob || size < kRbHeaderSize) return 0;
  if (std::memcmp(blob, kMagic, 4) != 0 || le_load32(blob + 4) != kRbSectionCount) return 0;
  u64 pos = kRbHeaderSize;
  for (u32 i = 0; i < kRbSectionCount; ++i) {
    // size - pos cannot underflow: pos starts at 8, which is at most size, and each length is
    // checked against what remains.
    if (size - pos < 4) return 0;
    const u64 length = le_load32(blob + pos);
    pos += 4;
    if (length > size - pos) return 0;
    views[i] = {blob + pos, length};
    pos += length;
  }
  // Bytes after the tenth section make the blob malformed, so callers must pass exactly the count
  // that was saved.
  return pos == size ? 1 : 0;
}

int rb_state_load(const u8* buffer, u64 size) {
  // Read here so that apply_sections sees the control already settled.
  negctl_read_once();
  RbSectionView views[kRbSectionCount];
  if (!rb_blob_parse(buffer, size, views)) {
    std::fprintf(stderr, "[rb_state] load: malformed blob (%zu bytes)\n", size_t(size));
    return 0;
  }
  // An owner may still refuse bytes that frame correctly (a value its record
  // cannot hold). The sections before it would then already be restored, so
  // the current machine is kept aside first and put back on a refusal.
  const u64 safety_size = take_safety_blob();
  // A failure here returns before any section is applied, so the machine is untouched.
  if (safety_size == 0) {
    std::fprintf(stderr,
                 "[rb_state] load: could not keep the current state aside; nothing restored\n");
    return 0;
  }
  const u32 refused = apply_sections(views, true);
  // On success the safety buffer is simply kept for the next load.
  if (refused == kRbSectionCount) return 1;
  std::fprintf(stderr, "[rb_state] load: section %s rejected (%zu bytes)\n",
               kRollbackSections[refused].name, size_t(views[refused].length));
  RbSectionView back[kRbSectionCount];
  // The safety blob was written by rb_state_save moments earlier; if even it fails to parse or
  // apply, the machine is a mixture of two states, hence the abort.
  if (!rb_blob_parse(g_rb.safety, safety_size, back) ||
      apply_sections(back, false) != kRbSectionCount) {
    std::fprintf(stderr, "[rb_state] fatal: could not put back the state from before the load\n");
    std::abort();
  }
  return 0;
}

void rb_state_shutdown() {
  std::free(g_rb.safety);
  // Clearing negctl_read makes the next load read the environment again.
  g_rb = RollbackState{};
}

u64 cpu_section_save(u8* d, u64 capacity) {
  if (!d) return kRbCpuSectionSize;
  if (capacity < kRbCpuSectionSize) return 0;
  // Offsets: D0-D7 at 0, A0-A7 at 32, SR at 64, the pad at 66, PC at 68 and USP at 72, 76 bytes in
  // all.
  for (int i = 0; i < 8; ++i) le_store32(d + 4 * i, g_regs.d[i]);
  for (int i = 0; i < 8; ++i) le_store32(d + 32 + 4 * i, g_regs.a[i]);
  le_store16(d + 64, g_regs.sr);
  le_store16(d + 66, g_regs.sr_pad);
  le_store32(d + 68, g_regs.pc);
  le_store32(d + 72, g_regs.usp);
  return kRbCpuSectionSize;
}

int cpu_section_load(const u8* s, u64 length) {
  // The length must match exactly, and it is checked before any register changes.
  if (!s || length != kRbCpuSectionSize) return 0;
  for (int i = 0; i < 8; ++i) g_regs.d[i] = le_load32(s + 4 * i);
  for (int i = 0; i < 8; ++i) g_regs.a[i] = le_load32(s + 32 + 4 * i);
  g_regs.sr = le_load16(s + 64);
  g_regs.sr_pad = 0;  // nothing reads it; the record keeps it zero
  g_regs.pc = le_load32(s + 68);
  g_regs.usp = le_load32(s + 72);
  return 1;
}

u64 ram_section_save(u8* d, u64 capacity) {
  if (!d) return kRbRamSectionSize;
  if (capacity < kRbRamSectionSize) return 0;
  std::memcpy(d, g_work_ram.bytes, kRbRamSectionSize);
  return kRbRamSectionSize;
}

int ram_section_load(const u8* s, u64 length) {
  if (!s || length != kRbRamSectionSize) return 0;
  std::memcpy(g_work_ram.bytes, s, kRbRamSectionSize);
  return 1;
}

u64 evq_section_save(u8* d, u64 capacity) { return audio_queue_save(d, capacity); }

u64 input_section_save(u8* d, u64 capacity) {
  if (!d) return kRbInputSectionSize;
  if (capacity < kRbInputSectionSize) return 0;
  const FrameInput* in = tick_input_state();
  // Layout: six pad words at 0-11, the six-button bytes at 12 and 13, zero at 14-15, the
  // active-port word at 16 and the tick counter at 20, 24 bytes in all.
  for (int i = 0; i < 6; ++i) le_store16(d + 2 * i, in->pad[i]);
  d[12] = in->six_button[0];
  d[13] = in->six_button[1];
  le_store16(d + 14, 0);
  le_store32(d + 16, in->active_ports);
  le_store32(d + 20, tick_counter_get());
  return kRbInputSectionSize;
}

int input_section_load(const u8* s, u64 length) {
  if (!s || length != kRbInputSectionSize) return 0;
  FrameInput in{};
  for (int i = 0; i < 6; ++i) in.pad[i] = le_load16(s + 2 * i);
  in.six_button[0] = s[12];
  in.six_button[1] = s[13];
  // Bytes 14-15 are not read back; this field is always set to zero.
  in.zero = 0;
  in.active_ports = le_load32(s + 16);
  tick_input_set(&in);
  tick_counter_set(le_load32(s + 20));
  return 1;
}

u64 game_section_save(u8* d, u64 capacity) {
  // Without hooks the section is empty, and game_section_load then accepts only an empty section.
  if (g_spec && g_spec->game_section_save) return g_spec->game_section_save(d, capacity);
  return 0;
}

int game_section_load(const u8* s, u64 length) {
  if (g_spec && g_spec->game_section_load) return g_spec->game_section_load(s, length);
  return length == 0 ? 1 : 0;
}
