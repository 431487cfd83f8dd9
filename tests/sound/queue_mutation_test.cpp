// Mutated "evq" sections of the sound-write queue: refused with the queue
// untouched, or taken as a queue that drains, refills and saves again to the
// same bytes.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/sound/audio_queue.h"
#include "tests/support/mutation.h"

namespace {

using Bytes = std::vector<u8>;

// Asks audio_queue_save for the section size with a null buffer, then saves into a buffer of
// exactly that size and expects every byte written.
Bytes queue_bytes() {
  Bytes v(size_t(audio_queue_save(nullptr, 0)));
  EXPECT_EQ(audio_queue_save(v.data(), v.size()), v.size());
  return v;
}

// Seeds differ between the good and live queues, so their saved bytes differ; ports stay within 0
// to 4 because of the modulo 5.
void fill_queue(u32 seed, int n) {
  audio_queue_reset();
  for (int i = 0; i < n; ++i)
    audio_queue_push(u32(i) * 37 + seed, u8((i + seed) % 5), u8(i * 11 + seed));
}

TEST(QueueMutation, RollbackSection) {
  fill_queue(3, 40);
  const Bytes good = queue_bytes();
  fill_queue(9, 17);
  const Bytes live = queue_bytes();
  // Field map of the 40-entry section: a 4-byte count at offset 0, then one 8-byte record per
  // entry holding a 4-byte stamp, a port byte, a value byte and two reserved bytes.
  std::vector<mutation::Field> fields{{0, 4}};
  for (size_t i = 0; i < 40; ++i) {
    fields.push_back({4 + 8 * i, 4});
    fields.push_back({8 + 8 * i, 1});
    fields.push_back({9 + 8 * i, 1});
    fields.push_back({10 + 8 * i, 2});
  }
  mutation::Mutator m(0xE0E0E001);
  // After an accepted load, every entry must drain with a port no higher than kAudioPortPsg and
  // zeroed reserved bytes, and the emptied queue must then take 64 fresh pushes.
  mutation::Loader l{[](const Bytes& b) { return audio_queue_load(b.data(), b.size()); },
                     queue_bytes, []() {
                       AudioWriteEntry e;
                       u64 popped = 0;
                       while (audio_queue_pop(&e)) {
                         EXPECT_LE(e.port, kAudioPortPsg);
                         EXPECT_EQ(e.reserved[0] | e.reserved[1], 0);
                         ++popped;
                       }
                       EXPECT_EQ(audio_queue_pending(), 0u);
                       for (int i = 0; i < 64; ++i) audio_queue_push(u32(i), u8(i % 5), u8(i));
                       EXPECT_EQ(audio_queue_pending(), 64u);
                     },
                     nullptr};
  mutation::Tally t = mutation::drive(m, good, live, fields, 4000, l);
  // Both outcomes must occur, so the mutations reach the refusal checks and the acceptance path
  // alike.
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

}  // namespace
