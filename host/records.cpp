/*
 * Builds the run's records: the one-line benchmark report, FNV-1a hashes of the framebuffer and
 * audio digests, per-frame log lines read from the work-RAM image, a ring of host timing hitches,
 * and process CPU time and cycle counts. framelog_to sets the shared g_frame_log that
 * frame_log_write later appends to. host_timing_note fills the g_host_timing ring that
 * host_timing_dump prints. The cycle counter is opened lazily on first use and its descriptor is
 * cached for every later read.
 */
#include "host/records.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/spec.h"
#include "host/present.h"
#include "runtime/bus/memory.h"
#include "runtime/common/env.h"
#include "runtime/common/fnv.h"
#include "runtime/common/le.h"
#include "runtime/common/run_outputs.h"

// The three digests go in a fixed order, fm then psg then queue, each stored little-endian. The
// same inputs therefore give the same hash on any host byte order.
u64 benchmark_audio_digest(u64 fm, u64 psg, u64 queue) {
  u8 bytes[24];
  le_store64(bytes, fm);
  le_store64(bytes + 8, psg);
  le_store64(bytes + 16, queue);
  return fnv1a64(kFnvOffsetBasis, bytes, sizeof(bytes));
}

int benchmark_record_format(char* out, std::size_t cap, const BenchmarkFigures& f) {
  // Each ratio falls back to 0 when its divisor is zero, so a run with no frames prints 0.000
  // rather than inf or nan. "complete" is true only when frames equals requested_frames, and null
  // strings are printed as placeholders.
  const double fps = f.seconds > 0.0 ? double(f.frames) / f.seconds : 0.0;
  const double ms_per_frame = f.frames ? f.seconds * 1000.0 / double(f.frames) : 0.0;
  const double cpu_fps = f.cpu_seconds > 0.0 ? double(f.frames) / f.cpu_seconds : 0.0;
  const double cycles_per_frame = f.frames ? double(f.cpu_cycles) / double(f.frames) : 0.0;
  return std::snprintf(
      out, cap,
      "QUARVELRECOMP_BENCHMARK {\"game\":\"%s\",\"frames\":%u,\"seconds\":%.9f,\"fps\":%.3f,"
      "\"ms_per_frame\":%.6f,\"cpu_seconds\":%.9f,\"cpu_fps\":%.3f,\"cpu_cycles\":%llu,"
      "\"cycles_per_frame\":%.3f,\"state_fnv1a64\":\"%016llX\",\"audio_state_fnv1a64\":\"%016llX\","
      "\"vdp_plane_impl\":\"%s\",\"workload_scope\":\"%s\",\"requested_frames\":%u,"
      "\"complete\":%s,\"audio_flushes\":%u,\"mixed_fm_frames\":%llu,\"mixed_psg_frames\":%llu,"
      "\"audio_pushed_frames\":%llu,\"audio_overflow_drops\":%llu}\n",
      f.game ? f.game : "game", f.frames, f.seconds, fps, ms_per_frame, f.cpu_seconds, cpu_fps,
      (unsigned long long)f.cpu_cycles, cycles_per_frame, (unsigned long long)f.state_digest,
      (unsigned long long)f.audio_digest, f.vdp_plane_impl ? f.vdp_plane_impl : "",
      f.workload_scope ? f.workload_scope : "", f.requested_frames,
      f.frames == f.requested_frames ? "true" : "false", f.audio_flushes,
      (unsigned long long)f.mixed_fm_frames, (unsigned long long)f.mixed_psg_frames,
      (unsigned long long)f.audio_pushed_frames, (unsigned long long)f.audio_overflow_drops);
}

u64 framebuffer_hash_of(const u32* fb, int w, int h, int stride) {
  u64 hash = kFnvOffsetBasis;
  // With an empty area the result is the untouched offset basis, so every empty frame hashes
  // alike.
  if (h <= 0 || w <= 0) return hash;
  for (int y = 0; y < h; ++y) {
    // The row offset is computed in size_t. Only the first w pixels of each row are hashed; the
    // pixels between w and stride never affect the result.
    const u32* row = fb + std::size_t(y) * std::size_t(stride);
    for (int x = 0; x < w; ++x) hash = fnv1a64_u32(hash, row[x]);
  }
  return hash;
}

u64 framebuffer_hash() {
  return framebuffer_hash_of(g_present.raw_fb, g_present.frame_w, g_present.frame_h,
                             g_present.fb_stride);
}

namespace {
// Masking to the low 16 bits lets full 68000 addresses index the 64 KiB image. rw and rl join
// bytes big-endian: rw at 0xFFF628 gives ram[0xF628] << 8 | ram[0xF629]. An access at 0xFFFF wraps
// its second byte to offset 0.
u8 rb(const u8* ram, u32 a) { return ram[a & 0xFFFF]; }
u16 rw(const u8* ram, u32 a) { return u16((rb(ram, a) << 8) | rb(ram, a + 1)); }
u32 rl(const u8* ram, u32 a) { return (u32(rw(ram, a)) << 16) | rw(ram, a + 2); }
RunOutput* g_frame_log = nullptr;  // --framelog
}  // namespace

int frame_log_format(char* out, std::size_t cap, u32 frame, const u8* ram, const FrameLogAddrs& a) {
  // Hashing all 64 KiB of the image makes any change in work RAM show up in the wh field.
  const u64 wh = fnv1a64(kFnvOffsetBasis, ram, 65536);
  const u32 o = a.object0;
  return std::snprintf(
      out, cap,
      "F%03u wh=%016llX mode=%02X vbl=%02X cnt=%04X scrl=%04X plc=%04X fcnt=%08X obj0=%02X/%02X "
      "xpos=%04X ypos=%04X xvel=%04X yvel=%04X inrt=%04X rtn=%02X log=%02X/%02X phys=%02X/%02X "
      "st=%02X lk=%02X pc=%06X tc=%02X/%02X x=%04X tgt=%04X dur=%02X bg=%02X/%02X left=%02X/%02X "
      "bottom=%02X/%02X tf=%02X\n",
      frame, (unsigned long long)wh, rb(ram, a.mode), rb(ram, a.vbla), rw(ram, 0xFFF628),
      rw(ram, 0xFFF700), rw(ram, 0xFFF680), rl(ram, a.vblank_counter), rb(ram, o), rb(ram, o + 1),
      rw(ram, o + 0x08), rw(ram, o + 0x0C), rw(ram, o + 0x10), rw(ram, o + 0x12), rw(ram, o + 0x14),
      rb(ram, o + 0x24), rb(ram, 0xFFF602), rb(ram, 0xFFF603), rb(ram, 0xFFF604), rb(ram, 0xFFF605),
      rb(ram, o + 0x22), rb(ram, a.vbla), 0u, rb(ram, 0xFFB080), rb(ram, 0xFFB0A4),
      rw(ram, 0xFFB088), rw(ram, 0xFFB0B0), rb(ram, 0xFFB09E), rb(ram, 0xFFB140), rb(ram, 0xFFB164),
      rb(ram, 0xFFB1C0), rb(ram, 0xFFB1E4), rb(ram, 0xFFB180), rb(ram, 0xFFB1A4), rb(ram, 0xFFF623));
}

void framelog_to(RunOutput* out) { g_frame_log = out; }

void frame_log_write(u32 frame) {
  // Nothing is written when there is no log, the stream is closed or the frame is beyond 9999.
  // Without g_spec, all four addresses stay 0 and read from offset 0 of the image.
  if (!g_frame_log || !g_frame_log->stream || frame > 9999) return;
  FrameLogAddrs a{};
  if (g_spec) {
    a.mode = g_spec->game_mode_addr;
    a.vbla = g_spec->vbla_routine_addr;
    a.vblank_counter = g_spec->vblank_counter_addr;
    a.object0 = g_spec->object0_addr;
  }
  char line[512];
  // snprintf cuts a formatted line longer than the 512-byte buffer rather than overrunning it.
  frame_log_format(line, sizeof(line), frame, g_work_ram.bytes, a);
  std::fputs(line, g_frame_log->stream);
  // A line the file does not take ends the log, said in one line.
  run_output_keep(g_frame_log);
}

HostTimingRecord g_host_timing;

void host_timing_clear(HostTimingRecord* r) { std::memset(r, 0, sizeof(*r)); }

// The maximum is taken over every pass, but only hitches are stored. Slot events % 128 means event
// 130 overwrites slot 2, the oldest entry once the ring is full.
void host_timing_note(HostTimingRecord* r, u64* prev_conceals, const HostTimingEntry& pass) {
  if (pass.total_us > r->max_frame_us) r->max_frame_us = pass.total_us;
  if (pass.total_us >= 50000 || pass.conceals != *prev_conceals) {
    r->entry[r->events % 128] = pass;
    ++r->events;
  }
  *prev_conceals = pass.conceals;
}

bool host_timing_dump_enabled() {
  return env_switch_on("QUARVEL_HOST_TIMING_DUMP");
}

void host_timing_dump_to(const HostTimingRecord* r, FILE* out) {
  // Only the last min(events, 128) entries survive, and they are printed oldest first. For
  // example, with events = 200 the loop runs i from 72 to 199, which reads slots 72..127 and then
  // 0..71.
  const u32 retained = r->events < 128 ? r->events : 128;
  std::fprintf(out,
               "[HOST-TIMING] events=%u retained=%u max_frame_us=%u "
               "phases=input,simulation,reserved,post,audio,persistence,present,layout,pacer\n",
               r->events, retained, r->max_frame_us);
  for (u32 i = r->events - retained; i < r->events; ++i) {
    const HostTimingEntry& e = r->entry[i % 128];
    std::fprintf(out, "[HOST-HITCH] frame=%u total_us=%u phase_us=", e.frame, e.total_us);
    // The nine values follow the HostPhase order named in the header line.
    for (int p = 0; p < 9; ++p) std::fprintf(out, "%s%u", p ? "," : "", e.phase_us[p]);
    std::fprintf(out, " lock_us=%u callback_us=%u fill_us=%u conceals=%llu repeated=%llu\n",
                 e.lock_us, e.callback_us, e.fill_us, (unsigned long long)e.conceals,
                 (unsigned long long)e.repeated);
  }
}

void host_timing_dump(const HostTimingRecord* r, FILE* out) {
  if (host_timing_dump_enabled()) host_timing_dump_to(r, out);
}

double process_cpu_seconds() {
  timespec ts{};
  // A failed clock read reports 0.0, the same value the header gives for an unavailable clock.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

namespace {
// Because -1 is cached, a failed perf_event_open is tried only once; after that every
// process_cpu_cycles call returns 0 without a syscall.
int g_cycle_fd = -2;  // -2 not tried yet, -1 unavailable

int cycle_counter_fd() {
  if (g_cycle_fd != -2) return g_cycle_fd;
  perf_event_attr attr;
  std::memset(&attr, 0, sizeof(attr));
  attr.type = PERF_TYPE_HARDWARE;
  attr.size = sizeof(attr);
  attr.config = PERF_COUNT_HW_CPU_CYCLES;
  // Kernel and hypervisor cycles are excluded, so only user-space work is counted.
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  attr.inherit = 1;  // count the audio thread too: the whole process
  // pid 0, any CPU: this process wherever it runs.
  long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
  g_cycle_fd = fd < 0 ? -1 : int(fd);
  return g_cycle_fd;
}
}  // namespace

u64 process_cpu_cycles() {
  int fd = cycle_counter_fd();
  if (fd < 0) return 0;
  u64 value = 0;
  // A short or failed read returns 0, the same as having no counter. The value is the running
  // count since the counter was opened on the first call.
  if (read(fd, &value, sizeof(value)) != ssize_t(sizeof(value))) return 0;
  return value;
}
