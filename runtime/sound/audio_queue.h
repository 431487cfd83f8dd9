// Timed sound-chip writes, queued by the bus write paths during a frame and
// taken out by the per-frame applier. Part of the machine state: the rollback
// section "evq" and the machine digest cover the pending entries.
#pragma once
#include <cstddef>
#include <type_traits>

#include "runtime/common/clock.h"
#include "runtime/common/types.h"

struct RunOutput;

// One timed chip write. The two reserved bytes are always zero.
struct AudioWriteEntry {
  u32 stamp;  // master clocks since the start of the audio frame
  u8 port;    // 0-3 YM2612 ports, 4 PSG
  u8 value;
  u8 reserved[2];
};
static_assert(std::is_standard_layout_v<AudioWriteEntry>);
static_assert(offsetof(AudioWriteEntry, stamp) == 0);
static_assert(offsetof(AudioWriteEntry, port) == 4);
static_assert(offsetof(AudioWriteEntry, value) == 5);
static_assert(offsetof(AudioWriteEntry, reserved) == 6);
static_assert(sizeof(AudioWriteEntry) == 8);

constexpr u32 kAudioQueueSlots = 262144;  // one slot always stays free
constexpr u32 kAudioQueueMask = kAudioQueueSlots - 1;
constexpr u8 kAudioPortPsg = 4;

// Program counter of the write being pushed: the Z80 PC for the Z80's own
// YM/PSG addresses, $FFFF for writes through the 68000 map. The bus sets it
// just before audio_queue_push; only the write dump reads it.
extern u32 sound_write_source_pc;

void audio_queue_push(u32 stamp, u8 port, u8 value);
// 1 and the oldest entry, or 0 when empty.
int audio_queue_pop(AudioWriteEntry* out);
// Appends in array order; a queue that fills drops the rest and counts one
// overflow for the whole call.
void audio_queue_push_many(const AudioWriteEntry* entries, u64 count);
// Empties the queue; the overflow count and the write dump stay.
void audio_queue_reset();
// Every push from now on, dropped ones too, has its line in out's open file
// (QUARVEL_AUDIO_WRITEDUMP), while it is open; null: none.
void audio_queue_dump_to(RunOutput* out);
u64 audio_queue_pending();
u64 audio_queue_overflow_count();
// The i-th pending entry counted from the oldest; 0 when i is past the end.
int audio_queue_peek(u64 i, AudioWriteEntry* out);

// "evq" section bytes: u32 count, then count entries of 8 bytes (u32 stamp,
// port, value, two zero bytes). Save: with dst null the size needed, with a
// capacity too small 0, else the bytes written.
u64 audio_queue_save(u8* dst, u64 capacity);
// 1 when the bytes were well formed and now are the queue; 0 leaves the queue
// as it was.
int audio_queue_load(const u8* bytes, u64 size);
u64 audio_queue_digest();

// The frame loop's current line and video frame counter belong to the engine,
// and this library must not link against it. The engine hands over a pointer
// to its current-line variable (every push stores stamp / 3,420 there) and a
// function that reads the video frame counter (only the dumps call it). Until
// then pushes store into a private variable and the dumps print frame 0.
void audio_queue_set_line_target(u32* current_line);
void sound_set_frame_counter_source(u64 (*video_frame_count)());
u64 sound_video_frame_count();
// The line the last push computed, whichever variable received it.
u32 audio_queue_last_line();
