/*
 * Keeps one global ring of timed sound-chip writes. The bus write paths push entries in stamp
 * order, the frame applier pops them, and peek, save, load and digest read the pending span from
 * tail to head. head and tail are stored already masked, so both stay below kAudioQueueSlots and
 * the pending count is their masked difference. Every push also stores its line, and while a dump
 * file is open it prints one line whether or not the entry fits.
 */
#include "runtime/sound/audio_queue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/common/fnv.h"
#include "runtime/common/le.h"
#include "runtime/common/run_outputs.h"

namespace {

constexpr u64 kDigestStart = 0x14650FB0739D0383ull;

struct AudioWriteQueue {
  AudioWriteEntry entries[kAudioQueueSlots];
  u64 head;
  u64 tail;
  u64 overflow_count;
  RunOutput* dump;  // the write dump, while its file is open
};

AudioWriteQueue g_queue;
u32 g_private_line;
u32* g_line_target = &g_private_line;
u64 (*g_frame_counter)() = nullptr;

// The queue counts as full when advancing head would land on tail. One slot therefore always stays
// empty, head == tail can only mean empty, and at most 262,143 entries are ever pending.
bool queue_full() { return ((g_queue.head + 1) & kAudioQueueMask) == (g_queue.tail & kAudioQueueMask); }

void count_overflow(bool print) {
  g_queue.overflow_count += 1;
  // Only the first nine overflows print; the count keeps growing after that.
  if (print && g_queue.overflow_count <= 9) {
    std::fprintf(stderr, "[audio-queue] OVERFLOW cap=%d head=%zu tail=%zu\n", int(kAudioQueueSlots),
                 size_t(g_queue.head), size_t(g_queue.tail));
  }
}

void dump_write(std::FILE* dump, u32 stamp, u8 port, u8 value) {
  unsigned long f = (unsigned long)sound_video_frame_count();
  if (port == kAudioPortPsg) {
    std::fprintf(dump, "f=%lu sl=%u PSG $%02X mc=%lu wf=%lu pcz=$%04X\n", f,
                 stamp / kMasterClocksPerLine, unsigned(value), (unsigned long)stamp, f,
                 unsigned(sound_write_source_pc));
  } else {
    std::fprintf(dump, "f=%lu sl=%u FM  p%u $%02X mc=%lu wf=%lu pcz=$%04X\n", f,
                 stamp / kMasterClocksPerLine, unsigned(port), unsigned(value),
                 (unsigned long)stamp, f, unsigned(sound_write_source_pc));
  }
}

}  // namespace

u32 sound_write_source_pc = 0xFFFF;

void audio_queue_dump_to(RunOutput* out) { g_queue.dump = out; }

void audio_queue_set_line_target(u32* current_line) {
  g_line_target = current_line ? current_line : &g_private_line;
}

void sound_set_frame_counter_source(u64 (*video_frame_count)()) { g_frame_counter = video_frame_count; }

u64 sound_video_frame_count() { return g_frame_counter ? g_frame_counter() : 0; }

u32 audio_queue_last_line() { return *g_line_target; }

void audio_queue_push(u32 stamp, u8 port, u8 value) {
  *g_line_target = stamp / kMasterClocksPerLine;
  // The dump comes before the capacity check, so dropped writes still appear in it.
  if (g_queue.dump && g_queue.dump->stream) dump_write(g_queue.dump->stream, stamp, port, value);
  if (queue_full()) {
    count_overflow(true);
    return;
  }
  AudioWriteEntry& e = g_queue.entries[g_queue.head & kAudioQueueMask];
  e.stamp = stamp;
  e.port = port;
  e.value = value;
  e.reserved[0] = 0;
  e.reserved[1] = 0;
  // Masking here keeps head inside the ring, which pending and full both depend on.
  g_queue.head = (g_queue.head + 1) & kAudioQueueMask;
}

int audio_queue_pop(AudioWriteEntry* out) {
  if (g_queue.head == g_queue.tail) return 0;
  if (out) *out = g_queue.entries[g_queue.tail & kAudioQueueMask];
  g_queue.tail = (g_queue.tail + 1) & kAudioQueueMask;
  return 1;
}

void audio_queue_push_many(const AudioWriteEntry* entries, u64 count) {
  if (!entries || count == 0) return;
  for (u64 i = 0; i < count; ++i) {
    if (queue_full()) {
      // This path is silent: it counts once and drops the rest of this call's entries.
      count_overflow(false);
      return;
    }
    AudioWriteEntry& e = g_queue.entries[g_queue.head & kAudioQueueMask];
    e.stamp = entries[i].stamp;
    e.port = entries[i].port;
    e.value = entries[i].value;
    e.reserved[0] = 0;
    e.reserved[1] = 0;
    g_queue.head = (g_queue.head + 1) & kAudioQueueMask;
  }
}

void audio_queue_reset() {
  g_queue.head = 0;
  g_queue.tail = 0;
}

// Example: after a wrap, head 2 and tail 262,143 give (2 - 262,143) & mask = 3 pending.
u64 audio_queue_pending() { return (g_queue.head - g_queue.tail) & kAudioQueueMask; }

u64 audio_queue_overflow_count() { return g_queue.overflow_count; }

int audio_queue_peek(u64 i, AudioWriteEntry* out) {
  if (i >= audio_queue_pending()) return 0;
  if (out) *out = g_queue.entries[(g_queue.tail + i) & kAudioQueueMask];
  return 1;
}

u64 audio_queue_save(u8* dst, u64 capacity) {
  const u64 n = audio_queue_pending();
  // Example: 3 pending entries need 4 + 24 = 28 bytes.
  const u64 size = 4 + 8 * n;
  if (!dst) return size;
  if (capacity < size) return 0;
  le_store32(dst, u32(n));
  u8* p = dst + 4;
  for (u64 i = 0; i < n; ++i, p += 8) {
    const AudioWriteEntry& e = g_queue.entries[(g_queue.tail + i) & kAudioQueueMask];
    le_store32(p, e.stamp);
    p[4] = e.port;
    p[5] = e.value;
    p[6] = 0;
    p[7] = 0;
  }
  return size;
}

int audio_queue_load(const u8* bytes, u64 size) {
  if (!bytes || size < 4) return 0;
  const u64 count = le_load32(bytes);
  // count must leave the free slot, the same bound a live queue keeps.
  if (count >= kAudioQueueSlots) return 0;
  if (size != 4 + 8 * count) return 0;
  // Every port is checked before any entry is written, so a refused load leaves the queue
  // untouched.
  for (u64 i = 0; i < count; ++i) {
    if (bytes[4 + 8 * i + 4] > kAudioPortPsg) return 0;
  }
  const u8* p = bytes + 4;
  for (u64 i = 0; i < count; ++i, p += 8) {
    AudioWriteEntry& e = g_queue.entries[i];
    e.stamp = le_load32(p);
    e.port = p[4];
    e.value = p[5];
    e.reserved[0] = 0;
    e.reserved[1] = 0;
  }
  // The entries were laid out from slot 0, so tail 0 and head count describe exactly them.
  g_queue.tail = 0;
  g_queue.head = count;
  return 1;
}

u64 audio_queue_digest() {
  // The digest chains the pending count, then each entry's stamp, port and value from oldest to
  // newest. Slot positions and reserved bytes do not take part, so the same pending writes give
  // the same digest however far the ring has wrapped.
  const u64 n = audio_queue_pending();
  u64 h = kDigestStart;
  u8 b[8];
  le_store64(b, n);
  h = fnv1a64(h, b, 8);
  for (u64 i = 0; i < n; ++i) {
    const AudioWriteEntry& e = g_queue.entries[(g_queue.tail + i) & kAudioQueueMask];
    h = fnv1a64_u32(h, e.stamp);
    h = fnv1a64_step(h, e.port);
    h = fnv1a64_step(h, e.value);
  }
  return h;
}
