#include "runtime/sound/sound_applier.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/common/env.h"
#include "runtime/common/run_outputs.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/psg.h"

namespace {

struct SoundWriteApplier {
  int started;
  ApplierSwitches sw;
  RunOutput* dump;  // the applied-write dump, while its file is open
  AppliedWrite records[kAudioQueueSlots];
  AudioWriteEntry carry[kAudioQueueSlots];
};

SoundWriteApplier g_app;

void first_call() {
  g_app.started = 1;
  g_app.sw.no_spread = env_switch_on("QUARVEL_MIXER_NO_SPREAD");
  g_app.sw.no_pairguard = env_switch_on("QUARVEL_MIXER_NO_PAIRGUARD");
  g_app.sw.no_leftover = env_switch_on("QUARVEL_MIXER_NO_LEFTOVER");
  g_app.sw.no_clamp = env_switch_on("QUARVEL_MIXER_NO_CLAMP");
  if (g_app.sw.no_spread || g_app.sw.no_pairguard || g_app.sw.no_leftover || g_app.sw.no_clamp) {
    std::fprintf(stderr, "[MIXER-TOGGLE] no_spread=%d no_pairguard=%d no_leftover=%d no_clamp=%d\n",
                 g_app.sw.no_spread, g_app.sw.no_pairguard, g_app.sw.no_leftover, g_app.sw.no_clamp);
  }
}

// An address write takes the stamp of the data write that completes it, so
// that sorting cannot separate the pair.
void pair_guard(AppliedWrite* r, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    if (r[i].port != 0 && r[i].port != 2) continue;
    const u8 addr_port = r[i].port;
    for (u32 j = i + 1; j < n; ++j) {
      if (r[j].port == addr_port + 1) {
        r[i].stamp = r[j].stamp;
        break;
      }
      if (r[j].port == addr_port) break;
    }
  }
}

void dump_line(std::FILE* dump, const AppliedWrite& w, u32 t) {
  const unsigned long f = (unsigned long)sound_video_frame_count();
  if (w.port == kAudioPortPsg) {
    std::fprintf(dump, "f=%lu APP PSG $%02X cyc=%u pi=%u\n", f, unsigned(w.value), unsigned(t),
                 unsigned(w.arrival));
  } else {
    std::fprintf(dump, "f=%lu APP FM  p%u $%02X cyc=%u pi=%u\n", f, unsigned(w.port),
                 unsigned(w.value), unsigned(t), unsigned(w.arrival));
  }
}

}  // namespace

void applier_dump_to(RunOutput* out) { g_app.dump = out; }

int applied_write_compare(const AppliedWrite* a, const AppliedWrite* b) {
  if (a->stamp != b->stamp) return a->stamp < b->stamp ? -1 : 1;
  if (a->arrival != b->arrival) return a->arrival < b->arrival ? -1 : 1;
  return 0;
}

ApplierSwitches applier_switches() { return g_app.sw; }

void applier_set_switches_for_test(ApplierSwitches s) {
  if (!g_app.started) first_call();
  g_app.sw = s;
}

void apply_sound_writes(u32 frame_clocks, s16* fm_buffer, u64 fm_capacity, u64* fm_count_out, s16* psg_buffer,
                        u64 psg_capacity, u64* psg_count_out) {
  if (!g_app.started) first_call();
  AppliedWrite* rec = g_app.records;

  // Drain.
  u32 n = 0;
  AudioWriteEntry e;
  while (n < kAudioQueueSlots && audio_queue_pop(&e)) {
    AppliedWrite& w = rec[n];
    w.stamp = e.stamp;
    w.port = e.port;
    w.value = e.value;
    w.reserved[0] = w.reserved[1] = 0;
    w.arrival = n;
    ++n;
  }

  if (!g_app.sw.no_pairguard) pair_guard(rec, n);
  std::sort(rec, rec + n,
            [](const AppliedWrite& a, const AppliedWrite& b) { return applied_write_compare(&a, &b) < 0; });

  // Carry what lies past the frame end into the next frame.
  u32 apply_count = n;
  if (!g_app.sw.no_spread) {
    u32 carry_from = 0;  // nothing at or before the frame end: all carried
    for (u32 i = n; i > 0; --i) {
      if (rec[i - 1].stamp <= frame_clocks) {
        const u8 p = rec[i - 1].port;
        carry_from = (p == 0 || p == 2) ? i - 1 : i;
        break;
      }
    }
    const u32 carried = n - carry_from;
    for (u32 i = 0; i < carried; ++i) {
      const AppliedWrite& w = rec[carry_from + i];
      AudioWriteEntry& c = g_app.carry[i];
      // Stamp 0 and the queue's order put the carried writes first in the
      // next frame, in their own order, ahead of every write of that frame:
      // a carried write must never land after a later one to the same
      // register. They lose at most the few clocks they ran past the end.
      c.stamp = 0;
      c.port = w.port;
      c.value = w.value;
      c.reserved[0] = c.reserved[1] = 0;
    }
    audio_queue_push_many(g_app.carry, carried);
    apply_count = carry_from;
  }

  // Apply in stamp order.
  u32 fm_pos = 0;
  u32 psg_pos = 0;
  for (u32 i = 0; i < apply_count; ++i) {
    const AppliedWrite& w = rec[i];
    u32 t;
    if (w.port == kAudioPortPsg) {
      t = std::max(w.stamp, psg_pos);
      if (t > psg_pos) psg_clock(t - psg_pos);
      psg_write(w.value);
      psg_pos = t;
    } else {
      t = std::max(w.stamp, fm_pos);
      if (t > fm_pos) {
        fm_clock(t - fm_pos);
        shadow_clock(t - fm_pos);
      }
      if (w.port <= 3) {
        fm_write(w.port, w.value);
        shadow_write(w.port, w.value);
      }
      fm_pos = t;
    }
    if (g_app.dump && g_app.dump->stream) dump_line(g_app.dump->stream, w, t);
  }

  // Run to the frame end.
  if (frame_clocks > fm_pos) {
    fm_clock(frame_clocks - fm_pos);
    shadow_clock(frame_clocks - fm_pos);
  }
  if (frame_clocks > psg_pos) psg_clock(frame_clocks - psg_pos);
  if (!g_app.sw.no_leftover) psg_drop_remainder();

  // Deliver. Without a buffer nothing is delivered, whatever the capacity
  // says: the samples wait in the chip and the count must not claim them.
  const u64 h = fm_buffer ? std::min(fm_pending(), fm_capacity) : 0;
  const u64 m = psg_buffer ? std::min(psg_pending(), psg_capacity) : 0;
  if (fm_buffer && h > 0) fm_drain(fm_buffer, h);
  if (psg_buffer && m > 0) psg_drain(psg_buffer, m);
  if (fm_buffer && h > 0) shadow_substitute(fm_buffer, h);
  if (fm_count_out) *fm_count_out = h;
  if (psg_count_out) *psg_count_out = m;
}
