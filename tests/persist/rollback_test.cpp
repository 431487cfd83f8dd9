/*
 * Checks the rollback blob that rb_state_save writes and rb_state_load reads: a "QRB1" magic, a
 * section count, then for each section in kRollbackSections order a little-endian 32-bit length
 * and that many bytes. The fixture starts the harness machine and runs five ticks, so every test
 * saves and loads a machine that has already moved. State is compared through ph::digest parts and
 * machine_state_digest. Refused blobs, whether malformed as a whole or rejected in one section,
 * must leave both digests unchanged, and replays after a load must repeat the same digests tick by
 * tick.
 */
#include "persist/rollback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/common/le.h"
#include "tests/persist/persist_harness.h"

namespace {

class Rollback : public ::testing::Test {
 protected:
  // Clearing the skip variable and shutting the rollback state down before starting keeps a
  // negative control set by an earlier test from carrying into this one.
  void SetUp() override {
    unsetenv("QUARVEL_RB_NEGCTL_SKIP");
    rb_state_shutdown();
    ph::start();
    for (u32 i = 0; i < 5; ++i) ASSERT_TRUE(ph::tick(i));
  }
  // Leaves no skip variable behind for whichever test runs next.
  void TearDown() override {
    unsetenv("QUARVEL_RB_NEGCTL_SKIP");
    rb_state_shutdown();
  }
};

// Offset of section i's length word in a well-formed blob.
size_t length_word(const std::vector<u8>& blob, u32 i) {
  // Sections start after the 4-byte magic and 4-byte count, and each step skips one length word
  // plus the bytes it counts: section 0 (exec) has its word at 8, section 1 (cpu) at 8 + 4 +
  // exec's length. Nothing is bounds-checked, so the blob must be well formed up to section i.
  size_t pos = 8;
  for (u32 s = 0; s < i; ++s) pos += 4 + le_load32(&blob[pos]);
  return pos;
}

TEST_F(Rollback, LayoutFollowsTheSectionTable) {
  const std::vector<u8> blob = ph::save_blob();
  ASSERT_FALSE(blob.empty());
  EXPECT_EQ(blob.size(), rb_state_size());
  EXPECT_EQ(std::memcmp(blob.data(), "QRB1", 4), 0);
  // The count word must be 10, one per name below.
  EXPECT_EQ(le_load32(&blob[4]), 10u);
  const char* names[] = {"exec", "cpu", "sched", "ram",   "machine",
                         "fm",   "psg", "evq",   "input", "game"};
  for (u32 i = 0; i < kRbSectionCount; ++i) EXPECT_STREQ(kRollbackSections[i].name, names[i]);
  struct Fixed {
    u32 section;
    u32 length;
  };
  // Only sections of fixed length are checked. evq is 4 because the queue is empty and the section
  // holds just its count word.
  for (Fixed f : {Fixed{1, 76}, Fixed{2, 168}, Fixed{3, 65536}, Fixed{4, 90600}, Fixed{8, 24},
                  Fixed{9, 0}, Fixed{7, 4}})
    EXPECT_EQ(le_load32(&blob[length_word(blob, f.section)]), f.length) << names[f.section];
  // The last section's bytes end the blob.
  const size_t last = length_word(blob, 9);
  // game has length 0, so its length word is the blob's last four bytes.
  EXPECT_EQ(last + 4, blob.size());
  // The ram section is work RAM as held.
  EXPECT_EQ(std::memcmp(&blob[length_word(blob, 3) + 4], g_work_ram.bytes, 65536), 0);
}

TEST_F(Rollback, EvqSectionHoldsPendingWritesOldestFirst) {
  audio_queue_push(100, 0, 0x22);
  audio_queue_push(200, 4, 0x9F);
  audio_queue_push(300, 1, 0x07);
  const std::vector<u8> blob = ph::save_blob();
  const size_t at = length_word(blob, 7);
  // A 4-byte count plus three 8-byte entries: 4 + 3 * 8 = 28.
  ASSERT_EQ(le_load32(&blob[at]), 28u);
  const u8* s = &blob[at + 4];
  EXPECT_EQ(le_load32(s), 3u);
  // Each entry is a 32-bit little-endian time, the port byte, the value byte and two zero bytes.
  // For example, 300 is 0x12C, so it is stored as 0x2C, 1, 0, 0.
  const u8 expect[24] = {100, 0,    0, 0, 0,    0x22, 0, 0, 200, 0,    0, 0,
                         4,   0x9F, 0, 0, 0x2C, 1,    0, 0, 1,   0x07, 0, 0};
  EXPECT_EQ(std::memcmp(s + 4, expect, 24), 0);
}

TEST_F(Rollback, CapacityExactlyTheSizeWorksOneByteLessDoesNot) {
  const u64 size = rb_state_size();
  std::vector<u8> buffer(size + 16, 0xEE);
  // An exact capacity saves the whole blob and returns its size. Anything shorter, even by one
  // byte, or a null buffer returns 0.
  EXPECT_EQ(rb_state_save(buffer.data(), size), size);
  EXPECT_EQ(rb_state_save(buffer.data(), size - 1), 0u);
  EXPECT_EQ(rb_state_save(buffer.data(), 7), 0u);
  EXPECT_EQ(rb_state_save(nullptr, size), 0u);
  // The size follows the pending sound writes.
  audio_queue_push(5, 4, 0x90);
  // One pending write adds one 8-byte evq entry.
  EXPECT_EQ(rb_state_size(), size + 8);
}

TEST_F(Rollback, MalformedBlobsAreRefusedAndChangeNothing) {
  const std::vector<u8> good = ph::save_blob();
  // Move the machine on so that a restore would show.
  for (u32 i = 5; i < 8; ++i) ASSERT_TRUE(ph::tick(i));
  const StateDigest before = ph::digest();
  const u64 machine_before = machine_state_digest(nullptr);

  struct Case {
    const char* what;
    std::vector<u8> blob;
  };
  std::vector<Case> cases;
  // Shorter than the 8-byte magic and count header.
  cases.push_back({"7 bytes", std::vector<u8>(good.begin(), good.begin() + 7)});
  {
    std::vector<u8> b = good;
    b[3] = '2';
    cases.push_back({"wrong magic", b});
  }
  // Only exactly 10 is accepted, so both one fewer and one more are refused.
  for (u32 count : {9u, 11u}) {
    std::vector<u8> b = good;
    le_store32(&b[4], count);
    cases.push_back({count == 9 ? "count 9" : "count 11", b});
  }
  {
    std::vector<u8> b = good;
    le_store32(&b[length_word(good, 8)], 25);  // input section one byte too long for the blob
    cases.push_back({"length past the end", b});
  }
  {
    std::vector<u8> b = good;
    // The ram length word now claims far more bytes than the blob holds.
    le_store32(&b[length_word(good, 3)], 0x7FFFFFFF);
    cases.push_back({"huge length", b});
  }
  {
    std::vector<u8> b = good;
    b.push_back(0);
    cases.push_back({"one trailing byte", b});
  }
  // Drops the game section's zero length word, which is the final four bytes.
  cases.push_back(
      {"cut before the last length word", std::vector<u8>(good.begin(), good.end() - 4)});

  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(rb_state_load(c.blob.data(), c.blob.size()), 0) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    // The message reports the refused blob's own size in bytes.
    EXPECT_NE(
        err.find("[rb_state] load: malformed blob (" + std::to_string(c.blob.size()) + " bytes)"),
        std::string::npos)
        << c.what << ": " << err;
    const StateDigest after = ph::digest();
    EXPECT_TRUE(ph::same(before, after)) << c.what << " changed " << ph::differing(before, after);
    EXPECT_EQ(machine_state_digest(nullptr), machine_before) << c.what;
  }
  EXPECT_EQ(rb_state_load(nullptr, 100), 0);
  // The good blob still restores the earlier state.
  ASSERT_EQ(rb_state_load(good.data(), good.size()), 1);
  // A return of 1 and changed digests show that the good blob does restore the state saved before
  // the three ticks.
  EXPECT_FALSE(ph::same(before, ph::digest()));
}

TEST_F(Rollback, ASectionRefusedMidwayLeavesTheMachineAsItWas) {
  // A blob whose "evq" section frames correctly but whose third entry names
  // port 5, and one whose machine section claims a VDP line past the frame.
  audio_queue_push(10, 0, 1);
  audio_queue_push(20, 4, 2);
  audio_queue_push(30, 1, 3);
  const std::vector<u8> good = ph::save_blob();
  // The queue is emptied after the save, the machine runs on, and one new write is pushed. The
  // live evq then differs from the blob's three entries, so a partial restore of evq would show in
  // audio_queue_pending.
  audio_queue_reset();
  for (u32 i = 5; i < 9; ++i) ASSERT_TRUE(ph::tick(i));
  audio_queue_push(77, 4, 0x9F);

  struct Case {
    const char* section;
    size_t offset;  // within the section's bytes
    u8 value;
    const char* message;
  };
  // 4 + 2 * 8 + 4 skips the count word, two 8-byte entries and the third entry's time, landing on
  // its port byte.
  const Case cases[] = {
      {"evq", 4 + 2 * 8 + 4, 5, "[rb_state] load: section evq rejected (28 bytes)"},
      {"machine", 65782, 0xFF, "[rb_state] load: section machine rejected (90600 bytes)"},
  };
  for (const Case& c : cases) {
    u32 index = 0;
    while (std::strcmp(kRollbackSections[index].name, c.section) != 0) ++index;
    std::vector<u8> bad = good;
    bad[length_word(good, index) + 4 + c.offset] = c.value;
    const StateDigest before = ph::digest();
    const u64 machine_before = machine_state_digest(nullptr);
    // Digests and the pending count are taken per case, because the tick at the end of each case
    // moves the machine on.
    const u64 pending = audio_queue_pending();
    testing::internal::CaptureStderr();
    EXPECT_EQ(rb_state_load(bad.data(), bad.size()), 0) << c.section;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    const StateDigest after = ph::digest();
    EXPECT_TRUE(ph::same(before, after))
        << c.section << " changed " << ph::differing(before, after);
    EXPECT_EQ(machine_state_digest(nullptr), machine_before);
    EXPECT_EQ(audio_queue_pending(), pending);
    // The machine still runs on from where it was.
    ASSERT_TRUE(ph::tick(20));
  }
}

TEST_F(Rollback, ReplayAfterALoadRepeatsEveryTick) {
  const std::vector<u8> blob = ph::save_blob();
  ASSERT_FALSE(blob.empty());
  constexpr u32 kTicks = 12;
  std::vector<StateDigest> first;
  std::vector<u64> first_machine;
  // The inputs 100 + i are recorded per tick so the replay below can feed the same ones.
  for (u32 i = 0; i < kTicks; ++i) {
    ASSERT_TRUE(ph::tick(100 + i));
    first.push_back(ph::digest());
    first_machine.push_back(machine_state_digest(nullptr));
  }
  // The run does move: work RAM, VRAM, Z80 RAM, the chips and the fiber all
  // change from tick to tick.
  for (u32 part : {u32(kDigestRam), u32(kDigestVdp), u32(kDigestBus), u32(kDigestFm),
                   u32(kDigestPsg), u32(kDigestCpu), u32(kDigestSched), u32(kDigestInput)})
    EXPECT_NE(first[0].part[part], first[1].part[part]) << digest_part_name(int(part));

  // After the load, the same inputs must give the same digests at every tick.
  ASSERT_EQ(rb_state_load(blob.data(), blob.size()), 1);
  for (u32 i = 0; i < kTicks; ++i) {
    ASSERT_TRUE(ph::tick(100 + i));
    const StateDigest again = ph::digest();
    EXPECT_TRUE(ph::same(first[i], again))
        << "tick " << i << ": " << ph::differing(first[i], again);
    EXPECT_EQ(machine_state_digest(nullptr), first_machine[i]) << "tick " << i;
  }
  // Other inputs give another run.
  ASSERT_EQ(rb_state_load(blob.data(), blob.size()), 1);
  // The first tick now gets 101 where the first run got 100, so the work RAM digest must diverge.
  ASSERT_TRUE(ph::tick(101));
  EXPECT_NE(ph::digest().part[kDigestRam], first[0].part[kDigestRam]);
}

TEST_F(Rollback, NegativeControlSkipsTheNamedSectionAndSaysSoOnce) {
  setenv("QUARVEL_RB_NEGCTL_SKIP", "ram", 1);
  const std::vector<u8> blob = ph::save_blob();
  const StateDigest saved = ph::digest();
  ASSERT_TRUE(ph::tick(9));
  const StateDigest moved = ph::digest();
  // Work RAM must actually move after the save; otherwise leaving it unrestored could not be told
  // apart from restoring it.
  ASSERT_NE(saved.part[kDigestRam], moved.part[kDigestRam]);
  testing::internal::CaptureStderr();
  // Two loads, yet the notice must be printed only once.
  EXPECT_EQ(rb_state_load(blob.data(), blob.size()), 1);
  EXPECT_EQ(rb_state_load(blob.data(), blob.size()), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string notice = "[rb_state] NEGATIVE CONTROL: section 'ram' is not restored\n";
  ASSERT_NE(err.find(notice), std::string::npos) << err;
  // Searching again from just past the first match finds any second copy.
  EXPECT_EQ(err.find(notice, err.find(notice) + 1), std::string::npos) << "printed twice";
  const StateDigest after = ph::digest();
  // Work RAM keeps its moved value while the other listed parts return to their saved values.
  EXPECT_EQ(after.part[kDigestRam], moved.part[kDigestRam]);
  for (u32 p :
       {u32(kDigestCpu), u32(kDigestSched), u32(kDigestVdp), u32(kDigestBus), u32(kDigestFm)})
    EXPECT_EQ(after.part[p], saved.part[p]) << digest_part_name(int(p));

  // Empty: no negative control.
  rb_state_shutdown();
  // Shutting down first lets the next load act on the new value; an empty value means no section
  // is skipped.
  setenv("QUARVEL_RB_NEGCTL_SKIP", "", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(rb_state_load(blob.data(), blob.size()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("NEGATIVE"), std::string::npos);
  EXPECT_TRUE(ph::same(saved, ph::digest())) << ph::differing(saved, ph::digest());

  // Longer than the 63 bytes kept: refused in one line, never cut to another
  // name, and every section is restored.
  rb_state_shutdown();
  ASSERT_TRUE(ph::tick(9));
  // 3 + 61 = 64 bytes, one more than the 63 that are kept.
  const std::string too_long = "ram" + std::string(61, 'x');
  setenv("QUARVEL_RB_NEGCTL_SKIP", too_long.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(rb_state_load(blob.data(), blob.size()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[rb_state] QUARVEL_RB_NEGCTL_SKIP is too long (64 bytes, at most 63): " + too_long +
                "; no negative control\n");
  EXPECT_TRUE(ph::same(saved, ph::digest())) << ph::differing(saved, ph::digest());
}

TEST_F(Rollback, SectionLoadersRefuseAnyOtherLength) {
  // 65537 bytes cover the longest length tried, ram's 65536 plus one.
  u8 bytes[65537] = {};
  struct Case {
    int (*load)(const u8*, u64);
    u64 good;
  };
  for (Case c : {Case{cpu_section_load, 76}, Case{ram_section_load, 65536},
                 Case{input_section_load, 24}, Case{game_section_load, 0}}) {
    EXPECT_EQ(c.load(bytes, c.good + 1), 0);
    // game's good length is 0, so good - 1 would wrap around as a u64; only the longer length is
    // tried.
    if (c.good > 0) {
      EXPECT_EQ(c.load(bytes, c.good - 1), 0);
    }
  }
  // Input section: pads, flags and mask, then the tick counter.
  u8 in[24] = {};
  // Offsets in the section: pad[0] as 16 bits at 0, six_button[0] at 12, active_ports at 16, and
  // the tick counter at 20.
  le_store16(in, 0x0ABC);
  in[12] = 1;
  le_store32(in + 16, 3);
  le_store32(in + 20, 4242);
  ASSERT_EQ(input_section_load(in, 24), 1);
  EXPECT_EQ(tick_input_state()->pad[0], 0x0ABC);
  EXPECT_EQ(tick_input_state()->six_button[0], 1);
  EXPECT_EQ(tick_input_state()->active_ports, 3u);
  EXPECT_EQ(tick_counter_get(), 4242u);
  u8 out[24];
  EXPECT_EQ(input_section_save(out, 24), 24u);
  // Saving gives back identical bytes, so the zero bytes between the fields also survive a round
  // trip.
  EXPECT_EQ(std::memcmp(in, out, 24), 0);
}

}  // namespace
