// The audio write queue: capacity and overflow counting, order, the rollback
// bytes with their checks, the digest, and the current-line hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/common/fnv.h"
#include "runtime/common/le.h"
#include "runtime/sound/audio_queue.h"

namespace {

// Seed for the independent FNV-1a computation of the digest below.
constexpr u64 kDigestStart = 0x14650FB0739D0383ull;
// The queue keeps one slot free, so 262,144 slots hold at most 262,143 entries.
constexpr u64 kMaxPending = kAudioQueueSlots - 1;

// Entries get stamps 0, 1, 2 and so on, so the oldest entry has stamp 0.
void fill_to_full() {
  audio_queue_reset();
  for (u64 i = 0; i < kMaxPending; ++i) audio_queue_push(u32(i), u8(i % 5), u8(i));
}

int count_lines(const std::string& s, const std::string& needle) {
  int n = 0;
  // The search restarts one past each hit, so overlapping matches are counted too.
  for (size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
  return n;
}

// Builds an evq section by hand: a little-endian count, then 8-byte records of stamp, port and
// value, with the two reserved bytes left zero.
std::vector<u8> evq(const std::vector<AudioWriteEntry>& entries) {
  std::vector<u8> b(4 + 8 * entries.size(), 0);
  le_store32(b.data(), u32(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    le_store32(&b[4 + 8 * i], entries[i].stamp);
    b[4 + 8 * i + 4] = entries[i].port;
    b[4 + 8 * i + 5] = entries[i].value;
  }
  return b;
}

TEST(AudioQueue, HoldsOneFewerThanItsSlotsAndCountsEveryOverflow) {
  fill_to_full();
  EXPECT_EQ(audio_queue_pending(), kMaxPending);
  const u64 c0 = audio_queue_overflow_count();

  // A batch that no longer fits counts once and prints nothing; single
  // pushes print the OVERFLOW line for the first nine overflows of the run.
  testing::internal::CaptureStderr();
  // The batch is one overflow and the 12 single pushes are 12 more, which gives the 13 checked
  // below.
  const AudioWriteEntry batch[3] = {{1, 0, 0, {0, 0}}, {2, 1, 0, {0, 0}}, {3, 4, 0, {0, 0}}};
  audio_queue_push_many(batch, 3);
  for (int i = 0; i < 12; ++i) audio_queue_push(7, 1, 0x55);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(audio_queue_overflow_count(), c0 + 13);
  int expected_lines = 0;
  // The overflow count lasts for the whole process, so c0 depends on earlier tests. The batch
  // takes c0 + 1 and prints nothing; the singles take c0 + 2 to c0 + 13, and each prints only if
  // its count is 9 or less. With c0 = 0 that makes 8 lines.
  for (u64 k = c0 + 2; k <= c0 + 13; ++k) expected_lines += k <= 9 ? 1 : 0;
  EXPECT_EQ(count_lines(err, "[audio-queue] OVERFLOW"), expected_lines);
  if (expected_lines > 0) {
    // After a reset the full queue runs from slot 0, so head stands one short of the capacity.
    EXPECT_NE(err.find("[audio-queue] OVERFLOW cap=262144 head=262143 tail=0\n"), std::string::npos) << err;
  }
  EXPECT_EQ(audio_queue_pending(), kMaxPending);

  // Dropped writes left the stored ones alone; the oldest is still first.
  AudioWriteEntry e;
  ASSERT_EQ(audio_queue_pop(&e), 1);
  EXPECT_EQ(e.stamp, 0u);
  // Reset empties but keeps the run's overflow count.
  audio_queue_reset();
  EXPECT_EQ(audio_queue_pending(), 0u);
  EXPECT_EQ(audio_queue_overflow_count(), c0 + 13);
}

TEST(AudioQueue, LaterOverflowsStaySilent) {
  // Push the run's overflow count past nine, then check silence.
  fill_to_full();
  testing::internal::CaptureStderr();
  while (audio_queue_overflow_count() < 10) audio_queue_push(0, 0, 0);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  const u64 before = audio_queue_overflow_count();
  audio_queue_push(0, 0, 0);
  const AudioWriteEntry one[1] = {{5, 4, 1, {0, 0}}};
  audio_queue_push_many(one, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(audio_queue_overflow_count(), before + 2);
  audio_queue_reset();
}

TEST(AudioQueue, FirstInFirstOutAndEmptyPop) {
  audio_queue_reset();
  // Pre-filled so that the empty pop can be seen to leave the entry untouched.
  AudioWriteEntry e{99, 9, 9, {9, 9}};
  EXPECT_EQ(audio_queue_pop(&e), 0);
  EXPECT_EQ(e.stamp, 99u);
  EXPECT_EQ(audio_queue_pending(), 0u);
  // Stamps are kept in arrival order, not sorted; ports are not range-tested.
  audio_queue_push(500, 1, 0x10);
  audio_queue_push(20, 4, 0x9F);
  audio_queue_push(300, 7, 0x01);
  const AudioWriteEntry more[2] = {{4, 2, 0x22, {0, 0}}, {5, 3, 0x33, {0, 0}}};
  audio_queue_push_many(more, 2);
  // A batch of zero entries adds nothing.
  audio_queue_push_many(more, 0);
  const u32 stamps[] = {500, 20, 300, 4, 5};
  const u8 ports[] = {1, 4, 7, 2, 3};
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(audio_queue_pop(&e), 1);
    EXPECT_EQ(e.stamp, stamps[i]);
    EXPECT_EQ(e.port, ports[i]);
    EXPECT_EQ(e.reserved[0] | e.reserved[1], 0);
  }
  EXPECT_EQ(audio_queue_pop(&e), 0);
}

TEST(AudioQueue, PushManyStopsWhereTheQueueFills) {
  audio_queue_reset();
  // Room remains for exactly two entries, so only stamps 10 and 11 are stored and the whole batch
  // counts as a single overflow.
  for (u64 i = 0; i < kMaxPending - 2; ++i) audio_queue_push(1, 1, 1);
  const u64 c0 = audio_queue_overflow_count();
  const AudioWriteEntry batch[5] = {
      {10, 0, 0, {0, 0}}, {11, 1, 0, {0, 0}}, {12, 2, 0, {0, 0}}, {13, 3, 0, {0, 0}}, {14, 4, 0, {0, 0}}};
  audio_queue_push_many(batch, 5);
  EXPECT_EQ(audio_queue_pending(), kMaxPending);
  EXPECT_EQ(audio_queue_overflow_count(), c0 + 1);
  AudioWriteEntry e;
  // Peek index kMaxPending - 1 is the newest stored entry, and an index equal to the pending count
  // reports 0.
  ASSERT_EQ(audio_queue_peek(kMaxPending - 1, &e), 1);
  EXPECT_EQ(e.stamp, 11u);
  EXPECT_EQ(audio_queue_peek(kMaxPending, &e), 0);
  audio_queue_reset();
}

TEST(AudioQueue, LoadChecksEverythingBeforeChangingAnything) {
  audio_queue_reset();
  audio_queue_push(1, 0, 0x2A);
  audio_queue_push(2, 1, 0x80);
  const u64 digest = audio_queue_digest();

  // Ports above 4 are refused on load, although push accepts port 7.
  const std::vector<AudioWriteEntry> three = {{10, 0, 1, {0, 0}}, {20, 4, 2, {0, 0}}, {30, 5, 3, {0, 0}}};
  std::vector<std::pair<std::string, std::vector<u8>>> bad;
  bad.push_back({"third entry on port 5", evq(three)});
  {
    auto b = evq({{1, 1, 1, {0, 0}}});
    b.push_back(0);
    bad.push_back({"one byte too long", b});
  }
  {
    auto b = evq({{1, 1, 1, {0, 0}}, {2, 2, 2, {0, 0}}});
    b.pop_back();
    bad.push_back({"one byte short", b});
  }
  {
    // The length matches the count exactly, so only the count itself, one above the largest that
    // fits, is at fault.
    std::vector<u8> b(4 + 8 * size_t(kAudioQueueSlots), 0);
    le_store32(b.data(), kAudioQueueSlots);
    bad.push_back({"count 262144", b});
  }
  // Too short even for the count field.
  bad.push_back({"three bytes", {0, 0, 0}});
  for (const auto& [what, b] : bad) {
    EXPECT_EQ(audio_queue_load(b.data(), b.size()), 0) << what;
    // Each refusal must leave both earlier entries and the digest as they were.
    EXPECT_EQ(audio_queue_pending(), 2u) << what;
    EXPECT_EQ(audio_queue_digest(), digest) << what;
  }
  EXPECT_EQ(audio_queue_load(nullptr, 4), 0);

  // The largest count that fits is accepted.
  {
    std::vector<u8> b(4 + 8 * size_t(kMaxPending), 0);
    le_store32(b.data(), u32(kMaxPending));
    EXPECT_EQ(audio_queue_load(b.data(), b.size()), 1);
    EXPECT_EQ(audio_queue_pending(), kMaxPending);
  }
  const u8 empty[4] = {0, 0, 0, 0};
  EXPECT_EQ(audio_queue_load(empty, 4), 1);
  EXPECT_EQ(audio_queue_pending(), 0u);
}

TEST(AudioQueue, DigestCoversPendingEntriesWhereverTheyLie) {
  audio_queue_reset();
  // With an empty queue, the digest covers only the count 0 written as eight bytes.
  const u8 zeros[8] = {};
  EXPECT_EQ(audio_queue_digest(), fnv1a64(kDigestStart, zeros, 8));

  // The same entries pushed after the ring has wrapped, and loaded at slot 0.
  const std::vector<AudioWriteEntry> entries = {
      {100, 0, 0x28, {0, 0}}, {100, 1, 0xF0, {0, 0}}, {3420, 4, 0x9F, {0, 0}}, {895780, 3, 0x01, {0, 0}}};
  // Head and tail end up at slot 262,142, so the four entries fill slots 262,142, 262,143, 0 and 1
  // and wrap across the end of the ring.
  for (u64 i = 0; i < kAudioQueueSlots - 2; ++i) audio_queue_push(0, 0, 0);
  for (u64 i = 0; i < kAudioQueueSlots - 2; ++i) audio_queue_pop(nullptr);
  for (const auto& e : entries) audio_queue_push(e.stamp, e.port, e.value);
  const u64 pushed = audio_queue_digest();

  // Independent computation: count as 8 bytes, then stamp, port, value.
  u8 b[8];
  // The reserved bytes are not hashed; the stamp goes in as four bytes, then the port and the
  // value as one byte each.
  le_store64(b, entries.size());
  u64 h = fnv1a64(kDigestStart, b, 8);
  for (const auto& e : entries) {
    h = fnv1a64_u32(h, e.stamp);
    h = fnv1a64_step(h, e.port);
    h = fnv1a64_step(h, e.value);
  }
  EXPECT_EQ(pushed, h);

  const auto bytes = evq(entries);
  // The loaded entries start at slot 0, yet the digest matches, so it depends on the order of the
  // entries and not on their slots.
  ASSERT_EQ(audio_queue_load(bytes.data(), bytes.size()), 1);
  EXPECT_EQ(audio_queue_digest(), pushed);

  // The section writer gives back the same bytes.
  std::vector<u8> saved(size_t(audio_queue_save(nullptr, 0)));
  ASSERT_EQ(saved.size(), bytes.size());
  // A buffer one byte short is refused and reports 0.
  EXPECT_EQ(audio_queue_save(saved.data(), saved.size() - 1), 0u);
  EXPECT_EQ(audio_queue_save(saved.data(), saved.size()), saved.size());
  EXPECT_EQ(saved, bytes);

  // A changed value changes the digest.
  audio_queue_pop(nullptr);
  // The count stays at four and only one value changes, moving to the end.
  audio_queue_push(100, 0, 0x29);
  EXPECT_NE(audio_queue_digest(), pushed);
  audio_queue_reset();
}

TEST(AudioQueue, PushSetsTheFrameLoopsCurrentLine) {
  u32 line = 12345;
  audio_queue_set_line_target(&line);
  audio_queue_reset();
  struct Case {
    u32 stamp, line;
  } cases[] = {{0, 0}, {3419, 0}, {3420, 1}, {3420 * 200 + 7, 200}, {895780, 261}, {900000, 263}};
  for (const Case& k : cases) {
    audio_queue_push(k.stamp, 4, 0);
    EXPECT_EQ(line, k.line) << k.stamp;
  }
  // Also when the write is dropped.
  fill_to_full();
  testing::internal::CaptureStderr();
  // The queue is full, so this write is dropped, yet the line is still set to 3,420 × 9 / 3,420 =
  // 9.
  audio_queue_push(3420 * 9, 4, 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(line, 9u);
  audio_queue_set_line_target(nullptr);
  audio_queue_push(3420 * 3, 4, 0);
  EXPECT_EQ(line, 9u);
  EXPECT_EQ(audio_queue_last_line(), 3u);
  audio_queue_reset();
}

}  // namespace
