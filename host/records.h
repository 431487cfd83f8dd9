// Run records: the benchmark line, the frame-log line, the framebuffer hash
// and the ring of host timing hitches.
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/common/types.h"

struct RunOutput;

struct BenchmarkFigures {
  const char* game;
  u32 frames;
  double seconds;
  double cpu_seconds;
  u64 cpu_cycles;
  u64 state_digest;
  u64 audio_digest;
  const char* vdp_plane_impl;
  const char* workload_scope;
  u32 requested_frames;
  u32 audio_flushes;
  u64 mixed_fm_frames;
  u64 mixed_psg_frames;
  u64 audio_pushed_frames;
  u64 audio_overflow_drops;
};

// FNV-1a 64 over the fm, psg and audio-queue digests, 8 bytes each, LSB first.
u64 benchmark_audio_digest(u64 fm, u64 psg, u64 queue);
// The whole record line including "QUARVELRECOMP_BENCHMARK " and '\n'.
// Returns the length written (snprintf rules).
int benchmark_record_format(char* out, std::size_t cap, const BenchmarkFigures& f);

// FNV-1a 64 over h rows of w pixels (little-endian bytes), rows stride apart.
u64 framebuffer_hash_of(const u32* fb, int w, int h, int stride);
u64 framebuffer_hash();  // over the host's raw framebuffer and frame size

// One frame-log line from a 64 KiB work-RAM image (68000 byte order).
// mode_addr, vbla_addr, vblank_counter_addr and object0_addr as in the game
// record (their low 16 bits index the image).
struct FrameLogAddrs {
  u32 mode, vbla, vblank_counter, object0;
};
int frame_log_format(char* out, std::size_t cap, u32 frame, const u8* ram, const FrameLogAddrs& a);
// The --framelog file from now on (null: none); frame_log_write appends a
// line for the frame while its file is open (nothing above 9999), brought
// to the file at once: a line it does not take ends the log, said in one
// line, and the log is lost.
void framelog_to(RunOutput* out);
void frame_log_write(u32 frame);

struct HostTimingEntry {
  u32 frame;
  u32 total_us;
  u32 phase_us[9];  // input simulation reserved post audio persistence present layout pacer
  u32 reserved0;
  u64 conceals;
  u64 repeated;
  u32 lock_us;
  u32 callback_us;
  u32 fill_us;
  u32 reserved1;
};

struct HostTimingRecord {
  HostTimingEntry entry[128];
  u32 events;
  u32 max_frame_us;
};

enum HostPhase : int {
  kPhaseInput = 0, kPhaseSimulation, kPhaseReserved, kPhasePost, kPhaseAudio,
  kPhasePersistence, kPhasePresent, kPhaseLayout, kPhasePacer,
};

extern HostTimingRecord g_host_timing;

void host_timing_clear(HostTimingRecord* r);
// Folds one pass into the record: max, and an entry when the pass took at
// least 50 ms or the conceals count changed. prev_conceals is updated.
void host_timing_note(HostTimingRecord* r, u64* prev_conceals, const HostTimingEntry& pass);
bool host_timing_dump_enabled();
void host_timing_dump_to(const HostTimingRecord* r, FILE* out);
void host_timing_dump(const HostTimingRecord* r, FILE* out);

// CPU time of this process in seconds; 0.0 when unavailable.
double process_cpu_seconds();
// CPU cycles spent by this process (hardware counter); 0 when unavailable.
u64 process_cpu_cycles();
