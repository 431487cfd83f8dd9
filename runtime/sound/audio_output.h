// Host end of the sound road: mixes each emulated frame's FM and PSG blocks at
// the PSG rate, feeds the WAV capture, applies the master volume and hands the
// block to the DRC bridge, which SDL's audio thread pulls from at the device
// rate. Also keeps the delivery statistics and rings.
#pragma once
#include <cstdio>

#include "runtime/common/types.h"
#include "runtime/sound/mixer.h"
#include "runtime/sound/resampler.h"

// Longest block one push mixes; longer PSG blocks are cut.
constexpr u32 kAudioMixFrames = 16384;
constexpr u32 kAudioDepthRingSize = 4096;
constexpr u32 kAudioEventRingSize = 256;

struct DeliveryStats {
  u64 last_fm_frames;
  u64 last_psg_frames;
  u64 total_fm_frames;
  u64 total_psg_frames;
  u32 flushes;        // push calls past the early returns
  u32 dropped;        // kept for the log format; nothing increments it
  u32 turbo_dropped;  // pushes with realtime = 0
  u32 underruns;      // realtime pushes that saw the bridge's underrun count move
  u32 min_queued;     // ms, from the 31st flush on
};

struct AudioTiming {
  u64 conceals;     // bridge concealment events
  u64 repeated;     // bridge concealed frames
  u32 lock_us;      // wait for the device lock
  u32 callback_us;  // longest device callback since the previous realtime push
  u32 fill_us;      // audio queued in the bridge just before the push
  u32 reserved;
};

struct DepthSample {
  u32 frame;
  u32 queued;  // ms in the bridge at the start of the push
  u32 dt_us;   // since the previous realtime push, 0 after a reset
};

enum : u8 { kDeliveryEventUnderrun = 0 };

struct DeliveryEvent {
  u32 frame;
  u32 flush;
  u32 value;  // dt_us
  u8 kind;
};

struct DeliveryRings {
  DepthSample depth[kAudioDepthRingSize];
  u32 depth_index;  // next slot
  u32 depth_total;
  DeliveryEvent events[kAudioEventRingSize];
  u32 event_index;
  u32 event_total;
};

// 0 on success, -1 when no device (or no bridge) could be set up; the caller
// runs on without sound and every device operation here becomes a no-op.
// SDL's audio subsystem must be initialised.
int audio_open(int internal_rate);
void audio_close();
// fm: interleaved L,R s16 frames (may be null); psg: mono s16 samples.
void audio_push_frame(u32 frame, int realtime, const s16* fm, u64 fm_frames, const s16* psg,
                      u64 psg_samples);
void audio_set_enabled(int on);
void audio_bridge_reset();
void audio_set_volume(int percent);
void audio_set_psg_divisor(int d);
void audio_bridge_totals(u64* pushed, u64* overflow_drops);
void audio_delivery_stats(DeliveryStats* out);
void audio_host_timing(AudioTiming* out);
// Where the next pushed FM block will be placed (for tests).
MixerPhase audio_mixer_phase();
u32 audio_queued_bytes();
void audio_device_callback(void* user, u8* stream, int len);

// Read-only views for the delivery log and for inspection.
const DeliveryRings* audio_delivery_rings();
// The delivery log (audio_delivery_dump.cpp): 0 when written, -1 when the
// file cannot be created or written.
int audio_delivery_dump_write(const char* path);
// The log's lines for the given statistics and rings.
void audio_delivery_dump_format(std::FILE* f, const DeliveryStats* stats, const DeliveryRings* rings);
int audio_volume();        // 1/256 units
int audio_psg_divisor();
int audio_device_open();   // 1 while a device is open
// The bridge settings the output uses for a device running at device_rate.
DrcBridgeConfig audio_bridge_config(int internal_rate, int device_rate);
// Performance-counter ticks to microseconds without 64-bit overflow.
u64 audio_ticks_to_us(u64 ticks, u64 counter_hz);
