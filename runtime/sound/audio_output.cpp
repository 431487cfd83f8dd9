/*
 * Feeds the mixed FM and PSG audio to an SDL device through a dynamic-rate bridge, and keeps
 * delivery statistics and rings. The emulation thread calls audio_push_frame once per frame. That
 * call mixes onto the carried FM timeline, feeds the WAV capture and applies the volume; on
 * realtime frames it also pushes into the bridge. audio_device_callback pulls from the bridge on
 * SDL's audio thread. Bridge fields the callback touches are read or changed only under
 * SDL_LockAudioDevice or while the device is paused. Without an open device a push only feeds an
 * active capture.
 */
#include "runtime/sound/audio_output.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "runtime/common/text_escape.h"
#include "runtime/sound/mixer.h"
#include "runtime/sound/wav_capture.h"

namespace {

struct AudioOutput {
  SDL_AudioDeviceID device;  // 0: no device, every device operation is a no-op
  int enabled;
  int ready;                 // bridge initialised; read by the device callback
  u64 counter_hz;
  u64 last_push_time;        // counter value of the last realtime push, 0 = none
  // Bridge underrun count seen at the previous realtime push; any change counts as a new underrun.
  u64 underrun_baseline;
  u32 callback_max_us;       // written by the audio thread under the device lock
  DrcBridge bridge;
  s16 mix[kAudioMixFrames * 2];
  MixerPhase fm_phase;       // FM placement carried from one push to the next
};

// The FM timeline starts fresh for the no-device path too.
AudioOutput g_out = [] {
  AudioOutput o{};
  mixer_phase_reset(&o.fm_phase);
  return o;
}();
// Scale from mixer_volume_from_percent, applied after capture.
int g_volume = 256;
// Passed to mixer_mix; audio_set_psg_divisor keeps it within 1..64.
int g_psg_divisor = 8;
DeliveryStats g_stats;
AudioTiming g_timing;
DeliveryRings g_rings;

u32 saturate_u32(u64 v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(v); }

// Must be called with the device lock held (or before the device runs).
void reset_bridge_locked() {
  rab_reset(&g_out.bridge);
  g_out.underrun_baseline = 0;
  g_out.last_push_time = 0;
}

}  // namespace

u64 audio_ticks_to_us(u64 ticks, u64 counter_hz) {
  // A zero rate gives 0 rather than dividing by zero. Example: 3,000,000 ticks at 10^9 Hz give
  // 3000 us.
  if (counter_hz == 0) return 0;
  // With a nanosecond counter, ticks x 10^6 leaves 64 bits after about five
  // hours; the wide product never does.
  return static_cast<u64>(static_cast<unsigned __int128>(ticks) * 1000000u / counter_hz);
}

// Every tuning value is fixed; only the two rates vary.
DrcBridgeConfig audio_bridge_config(int internal_rate, int device_rate) {
  DrcBridgeConfig cfg;
  cfg.channels = 2;
  cfg.in_rate = internal_rate;
  cfg.out_rate = device_rate;
  cfg.taps = 32;
  cfg.phases = 512;
  cfg.target_ms = 50;
  cfg.max_ms = 150;
  cfg.gain = 0.02;
  cfg.max_adjust = 0.005;
  cfg.smoothing = 75;
  cfg.slew = 0.75;
  cfg.deadband_ms = 1.0;
  cfg.preroll_ms = 200;
  cfg.conceal = 1;
  cfg.min_period_ms = 5;
  cfg.max_period_ms = 25;
  cfg.crossfade_ms = 4;
  return cfg;
}

int audio_open(int internal_rate) {
  // Reopening closes the old device first, which frees its bridge before rab_init reuses it.
  if (g_out.device != 0) audio_close();
  SDL_AudioSpec want;
  SDL_AudioSpec have;
  SDL_zero(want);
  SDL_zero(have);
  want.freq = 48000;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 1024;
  want.callback = audio_device_callback;
  want.userdata = nullptr;
  const SDL_AudioDeviceID dev =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (dev == 0) {
    std::fprintf(stderr, "audio: SDL_OpenAudioDevice failed: %s\n",
                 EscapedText<>(SDL_GetError()).c_str());
    return -1;
  }

  const DrcBridgeConfig cfg = audio_bridge_config(internal_rate, have.freq);
  // The device is still paused, so the callback cannot be inside the bridge.
  if (rab_init(&g_out.bridge, &cfg) != kRabOk) {
    std::fprintf(stderr, "audio: rab_init (DRC bridge) failed\n");
    rab_free(&g_out.bridge);
    SDL_CloseAudioDevice(dev);
    g_out.device = 0;
    return -1;
  }

  g_out.device = dev;
  mixer_phase_reset(&g_out.fm_phase);
  g_out.ready = 1;
  g_out.enabled = 1;
  g_out.underrun_baseline = 0;
  g_out.last_push_time = 0;
  g_out.counter_hz = SDL_GetPerformanceFrequency();
  std::memset(&g_timing, 0, sizeof(g_timing));
  g_out.callback_max_us = 0;
  // Starts at the maximum so the first judged push sets the minimum.
  g_stats.min_queued = 0xFFFFFFFFu;
  // Unpaused last, once ready and the bridge are set.
  SDL_PauseAudioDevice(dev, 0);
  std::fprintf(stderr, "[audio] DRC bridge: %d Hz internal -> %d Hz device (preroll %.0f ms, conceal %s)\n",
               internal_rate, have.freq, cfg.preroll_ms, cfg.conceal ? "on" : "off");
  return 0;
}

void audio_close() {
  if (g_out.device == 0) return;
  // ready is cleared under the lock so a running callback finishes before the bridge is freed;
  // later callbacks write silence.
  SDL_LockAudioDevice(g_out.device);
  g_out.ready = 0;
  SDL_UnlockAudioDevice(g_out.device);
  SDL_CloseAudioDevice(g_out.device);
  g_out.device = 0;
  rab_free(&g_out.bridge);
  g_out.enabled = 0;
  mixer_phase_reset(&g_out.fm_phase);
}

void audio_push_frame(u32 frame, int realtime, const s16* fm, u64 fm_frames, const s16* psg,
                      u64 psg_samples) {
  if (psg == nullptr || psg_samples == 0) return;
  // Only the PSG count is clamped to the mix buffer; fm_frames is passed through.
  const u64 n = psg_samples < kAudioMixFrames ? psg_samples : kAudioMixFrames;
  if (g_out.device == 0) {
    // Nothing is played or counted without a device, but a capture still
    // records the mix (benchmarks, machines without sound), placed on the
    // same carried FM timeline as with a device.
    if (wav_capture_active()) {
      mixer_mix(g_out.mix, fm, fm_frames, psg, n, g_psg_divisor, &g_out.fm_phase);
      // n*4 bytes: two 16-bit channels per frame.
      wav_capture_write(g_out.mix, static_cast<u32>(n * 4));
    }
    return;
  }
  const double in_rate = g_out.bridge.config.in_rate;

  if (realtime != 0) {
    const u64 now = SDL_GetPerformanceCounter();
    // The first realtime push after an open or reset reports 0.
    const u32 dt_us = g_out.last_push_time != 0
                          ? saturate_u32(audio_ticks_to_us(now - g_out.last_push_time, g_out.counter_hz))
                          : 0;
    g_out.last_push_time = now;

    // The audio thread moves read_pos and the underrun count, so even these
    // statistics are read under the device lock.
    SDL_LockAudioDevice(g_out.device);
    const u64 underruns = g_out.bridge.underruns;
    const double depth = static_cast<double>(g_out.bridge.written) - g_out.bridge.read_pos;
    SDL_UnlockAudioDevice(g_out.device);
    // Queued frames become rounded milliseconds. Example: 2400 frames at 48000 Hz give 50 ms.
    const u32 queued = static_cast<u32>((depth > 0.0 ? depth : 0.0) * 1000.0 / in_rate + 0.5);

    DepthSample& ds = g_rings.depth[g_rings.depth_index];
    ds.frame = frame;
    ds.queued = queued;
    ds.dt_us = dt_us;
    g_rings.depth_index = (g_rings.depth_index + 1) % kAudioDepthRingSize;
    ++g_rings.depth_total;

    // The first half second is start-up (preroll, device warm-up): not judged.
    if (g_stats.flushes >= 30) {
      if (queued < g_stats.min_queued) g_stats.min_queued = queued;
      if (underruns != g_out.underrun_baseline) {
        ++g_stats.underruns;
        DeliveryEvent& ev = g_rings.events[g_rings.event_index];
        ev.frame = frame;
        ev.flush = g_stats.flushes;
        ev.value = dt_us;
        ev.kind = kDeliveryEventUnderrun;
        g_rings.event_index = (g_rings.event_index + 1) % kAudioEventRingSize;
        ++g_rings.event_total;
        // Only the first 20 events and every 100th one reach stderr, while all of them go into the
        // ring.
        if (g_rings.event_total <= 20 || g_rings.event_total % 100 == 0) {
          std::fprintf(stderr, "[AUDIO-DELIVERY] %s frame=%u flush=%u %s=%u (event %u)\n",
                       "UNDERRUN", frame, g_stats.flushes, "dt_us", dt_us, g_rings.event_total);
        }
      }
    }
    // Updated during start-up as well, so an underrun then is not counted on a later push.
    g_out.underrun_baseline = underruns;
  }

  mixer_mix(g_out.mix, fm, fm_frames, psg, n, g_psg_divisor, &g_out.fm_phase);
  // The capture keeps the full-level mix, whatever the volume and whether or
  // not the block is played.
  wav_capture_write(g_out.mix, static_cast<u32>(n * 4));
  mixer_apply_volume(g_out.mix, n * 2, g_volume);

  // A non-realtime block is mixed and captured but never played.
  if (realtime == 0) {
    ++g_stats.turbo_dropped;
  } else if (g_out.enabled && g_out.ready) {
    const u64 t0 = SDL_GetPerformanceCounter();
    SDL_LockAudioDevice(g_out.device);
    const u64 t1 = SDL_GetPerformanceCounter();
    // Time spent waiting for the lock.
    g_timing.lock_us = saturate_u32(audio_ticks_to_us(t1 - t0, g_out.counter_hz));
    g_timing.callback_us = g_out.callback_max_us;
    // Cleared so that each push reports the callback peak since the previous one.
    g_out.callback_max_us = 0;
    g_timing.conceals = g_out.bridge.conceal_events;
    g_timing.repeated = g_out.bridge.concealed_frames;
    const double depth = rab_depth_frames(&g_out.bridge);
    // Frames become microseconds: depth / in_rate seconds, times 10^6.
    g_timing.fill_us = saturate_u32(static_cast<u64>(depth * 1000.0 / in_rate * 1000.0));
    rab_push(&g_out.bridge, g_out.mix, static_cast<int>(n));
    SDL_UnlockAudioDevice(g_out.device);
  }

  g_stats.total_psg_frames += n;
  g_stats.total_fm_frames += fm_frames;
  ++g_stats.flushes;
  g_stats.last_psg_frames = n;
  g_stats.last_fm_frames = fm_frames;
}

void audio_device_callback(void* /*user*/, u8* stream, int len) {
  if (!g_out.ready) {
    std::memset(stream, 0, static_cast<size_t>(len));
    return;
  }
  const u64 t0 = SDL_GetPerformanceCounter();
  // len/4 frames, because each frame is two 16-bit samples.
  rab_pull(&g_out.bridge, reinterpret_cast<s16*>(stream), len / 4);
  const u64 t1 = SDL_GetPerformanceCounter();
  const u32 us = saturate_u32(audio_ticks_to_us(t1 - t0, g_out.counter_hz));
  if (us > g_out.callback_max_us) g_out.callback_max_us = us;
}

void audio_set_enabled(int on) {
  if (g_out.device == 0) return;
  const int want = on != 0 ? 1 : 0;
  if (want == g_out.enabled) return;
  // Pausing before disabling, and unpausing only after enabling, means the callback never runs
  // while the bridge is reset; playback resumes from an empty bridge.
  if (!want) SDL_PauseAudioDevice(g_out.device, 1);
  SDL_LockAudioDevice(g_out.device);
  reset_bridge_locked();
  SDL_UnlockAudioDevice(g_out.device);
  g_out.enabled = want;
  if (want) SDL_PauseAudioDevice(g_out.device, 0);
}

void audio_bridge_reset() {
  if (g_out.device == 0) return;
  SDL_LockAudioDevice(g_out.device);
  reset_bridge_locked();
  SDL_UnlockAudioDevice(g_out.device);
}

void audio_set_volume(int percent) { g_volume = mixer_volume_from_percent(percent); }

void audio_set_psg_divisor(int d) {
  // Values outside 1..64 are ignored.
  if (d >= 1 && d <= 64) g_psg_divisor = d;
}

void audio_bridge_totals(u64* pushed, u64* overflow_drops) {
  if (pushed != nullptr) *pushed = 0;
  if (overflow_drops != nullptr) *overflow_drops = 0;
  // Both outputs stay zero when there is no device or the bridge is not ready.
  if (g_out.device == 0 || !g_out.ready) return;
  SDL_LockAudioDevice(g_out.device);
  if (pushed != nullptr) *pushed = g_out.bridge.total_pushed;
  if (overflow_drops != nullptr) *overflow_drops = g_out.bridge.overflow_drops;
  SDL_UnlockAudioDevice(g_out.device);
}

MixerPhase audio_mixer_phase() { return g_out.fm_phase; }

void audio_delivery_stats(DeliveryStats* out) {
  if (out != nullptr) *out = g_stats;
}

void audio_host_timing(AudioTiming* out) {
  if (out != nullptr) *out = g_timing;
}

u32 audio_queued_bytes() { return g_out.device != 0 ? SDL_GetQueuedAudioSize(g_out.device) : 0; }

const DeliveryRings* audio_delivery_rings() { return &g_rings; }
int audio_volume() { return g_volume; }
int audio_psg_divisor() { return g_psg_divisor; }
int audio_device_open() { return g_out.device != 0 ? 1 : 0; }
