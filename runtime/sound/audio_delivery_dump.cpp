// The text dump of the audio delivery rings: the statistics, the anomaly
// events and the queue depth of the latest realtime flushes, oldest first.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/common/output_file.h"
#include "runtime/common/text_escape.h"
#include "runtime/sound/audio_output.h"

// Each ring index points at the next slot to write, so the last k entries start at index minus k.
// Adding the ring size first keeps the unsigned sum from wrapping. Example: after 3 events the
// index is 3 and the slots read are 0, 1, 2.
void audio_delivery_dump_format(std::FILE* f, const DeliveryStats* st, const DeliveryRings* r) {
  std::fprintf(f, "# audio delivery rings \xE2\x80\x94 queue depth at flush entry + anomaly events\n");
  std::fprintf(f, "# stats: flushes=%u dropped=%u turbo_dropped=%u underruns=%u min_queued=%u\n",
               st->flushes, st->dropped, st->turbo_dropped, st->underruns, st->min_queued);
  const u32 ek = r->event_total < kAudioEventRingSize ? r->event_total : kAudioEventRingSize;
  std::fprintf(f, "# events (oldest first, ring holds last %u of %u total):\n", ek, r->event_total);
  for (u32 i = 0; i < ek; ++i) {
    const DeliveryEvent& e =
        r->events[(r->event_index + kAudioEventRingSize - ek + i) % kAudioEventRingSize];
    // The event kind is not read: every line is labelled UNDERRUN, with the value printed as
    // dt_us.
    std::fprintf(f, "EVENT %s frame=%u flush=%u %s=%u\n", "UNDERRUN", e.frame, e.flush, "dt_us",
                 e.value);
  }
  const u32 dk = r->depth_total < kAudioDepthRingSize ? r->depth_total : kAudioDepthRingSize;
  std::fprintf(f, "# depth ring (oldest first, last %u of %u realtime flushes):\n", dk,
               r->depth_total);
  for (u32 i = 0; i < dk; ++i) {
    const DepthSample& d =
        r->depth[(r->depth_index + kAudioDepthRingSize - dk + i) % kAudioDepthRingSize];
    std::fprintf(f, "DEPTH frame=%u queued=%u dt_us=%u\n", d.frame, d.queued, d.dt_us);
  }
}

// Returns -1 when no path is given, when the stream cannot be opened, or when a write or the close
// fails; returns 0 otherwise. ferror is read before fclose because the stream cannot be queried
// after it is closed.
int audio_delivery_dump_write(const char* path) {
  if (path == nullptr) return -1;
  std::FILE* f = output_stream_open("audio", path, false, "cannot create delivery log %s", nullptr);
  if (f == nullptr) return -1;
  DeliveryStats st;
  audio_delivery_stats(&st);
  audio_delivery_dump_format(f, &st, audio_delivery_rings());
  const bool write_failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || write_failed) {
    std::fprintf(stderr, "[audio] delivery log %s: write failed\n", EscapedText<>(path).c_str());
    return -1;
  }
  return 0;
}
