// The per-frame write applier: order, pair guard, carry across the frame
// end, sample counts and delivery. What was applied, and when, is read back
// from the applied-write dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/common/run_outputs.h"
#include "runtime/sound/audio_chips.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/psg.h"
#include "runtime/sound/sound_applier.h"

namespace {

constexpr u32 F = kAudioFrameClocks;

std::string dump_path() {
  // The name carries the process id so test processes running at once write separate dumps, and
  // the static keeps the path the same for every call, so the file that TearDown removes is the
  // one SetUp opened.
  static const std::string path = "applier_dump_" + std::to_string(::getpid()) + ".log";
  return path;
}

// The dump as the host sets it up for QUARVEL_AUDIO_APPLIEDDUMP, open for
// every test of the program.
RunOutput g_dump;
// Registered once for the whole program. SetUp opens the dump and points the applier at it before
// any test runs. TearDown detaches the applier before closing the output, then deletes the file.
struct DumpFile : testing::Environment {
  void SetUp() override {
    run_output_use(&g_dump, kOutputAppliedDump, dump_path().c_str());
    // A null result fails the environment's SetUp, so no test reads a dump that was never opened.
    ASSERT_NE(run_output_open(&g_dump, false, "cannot open %s", nullptr), nullptr);
    applier_dump_to(&g_dump);
  }
  void TearDown() override {
    applier_dump_to(nullptr);
    run_output_close(&g_dump);
    std::remove(dump_path().c_str());
  }
};
// Runs during static initialisation, so the environment is registered before main; fresh() asserts
// on the flag, which ties every test to it.
const bool kDumpConfigured = [] {
  testing::AddGlobalTestEnvironment(new DumpFile);
  return true;
}();

// The PSG entries take port 4 so that PSG and FM entries compare alike under the defaulted ==. In
// the cases below, pi follows the order the writes were pushed, with writes carried from the
// previous frame counted first.
struct Applied {
  bool psg;
  unsigned port, value, cyc, pi;
  bool operator==(const Applied&) const = default;
};

// Lets gtest print each mismatching entry as one line, with the FM port number and the value in
// hex.
std::ostream& operator<<(std::ostream& os, const Applied& a) {
  return os << (a.psg ? "PSG" : "FM p") << (a.psg ? "" : std::to_string(a.port)) << " $" << std::hex << a.value
            << std::dec << " cyc=" << a.cyc << " pi=" << a.pi;
}

// Byte length of the dump already handed out. Each read returns only the lines appended since the
// previous read, so every frame sees just its own writes.
size_t g_dump_offset = 0;

std::vector<Applied> new_dump_lines() {
  // Flushes every open stdio output stream, so lines still buffered reach the file before it is
  // read back.
  std::fflush(nullptr);
  std::ifstream in(dump_path());
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  std::vector<Applied> out;
  std::istringstream lines(all.substr(g_dump_offset));
  g_dump_offset = all.size();
  std::string line;
  while (std::getline(lines, line)) {
    Applied a{};
    unsigned long f;
    // The PSG form is tried first. The frame number is parsed and then dropped. A line matching
    // neither form records a failure but still pushes a zeroed entry, so the vector comparison
    // shows the mismatch too.
    if (std::sscanf(line.c_str(), "f=%lu APP PSG $%X cyc=%u pi=%u", &f, &a.value, &a.cyc, &a.pi) == 4) {
      a.psg = true;
      a.port = 4;
    } else if (std::sscanf(line.c_str(), "f=%lu APP FM  p%u $%X cyc=%u pi=%u", &f, &a.port, &a.value, &a.cyc,
                           &a.pi) == 5) {
      a.psg = false;
    } else {
      ADD_FAILURE() << "unreadable dump line: " << line;
    }
    out.push_back(a);
  }
  return out;
}

struct Frame {
  std::vector<s16> fm;
  std::vector<s16> psg;
  std::vector<Applied> applied;
};

// The buffers always get full size, 2 * 4096 interleaved stereo FM and 16384 PSG samples, while
// the capacity passed may be smaller to limit delivery. Afterwards both buffers are cut to the
// counts returned; FM counts stereo frames, hence 2 * nfm.
Frame apply(u64 fm_capacity = 4096, u64 psg_capacity = 16384) {
  Frame f;
  f.fm.resize(2 * 4096);
  f.psg.resize(16384);
  u64 nfm = 0, npsg = 0;
  apply_sound_writes(F, f.fm.data(), fm_capacity, &nfm, f.psg.data(), psg_capacity, &npsg);
  f.fm.resize(2 * nfm);
  f.psg.resize(npsg);
  f.applied = new_dump_lines();
  return f;
}

// Resets the queue, switches and chips, then discards the dump lines from that setup, so the next
// apply sees only its own writes. Across these tests the first switch is set for the run without
// spread, the second to drop the pair guard and the third to keep the PSG remainder.
void fresh(ApplierSwitches sw = {0, 0, 0, 0}) {
  ASSERT_TRUE(kDumpConfigured);
  audio_queue_reset();
  applier_set_switches_for_test(sw);
  audio_chips_init();
  new_dump_lines();
}

// Ports 0 to 3 are the FM address and data ports of the two parts, and 4 is the PSG, as the cases
// use them.
struct W {
  u32 stamp;
  u8 port, value;
};

Applied fm_at(unsigned pi, unsigned port, unsigned value, unsigned cyc) { return {false, port, value, cyc, pi}; }
Applied psg_at(unsigned pi, unsigned value, unsigned cyc) { return {true, 4, value, cyc, pi}; }

// Worked case: an address on port 0 at 100 with its data on port 1 at 400 moves to 400. It is
// therefore applied after the PSG write at 200 and the port-2 write at 300, while keeping the pi
// of its own arrival.
TEST(Applier, OrderAndPairGuard) {
  struct Case {
    const char* what;
    bool no_pairguard;
    std::vector<W> writes;
    std::vector<Applied> expected;
  } cases[] = {
      {"equal stamps keep their arrival order", false,
       {{500, 4, 0x90}, {500, 4, 0x9F}, {500, 0, 0x28}, {500, 1, 0x00}},
       {psg_at(0, 0x90, 500), psg_at(1, 0x9F, 500), fm_at(2, 0, 0x28, 500), fm_at(3, 1, 0x00, 500)}},
      {"stamps are sorted", false,
       {{900, 4, 0x81}, {100, 4, 0x82}, {500, 4, 0x83}},
       {psg_at(1, 0x82, 100), psg_at(2, 0x83, 500), psg_at(0, 0x81, 900)}},
      {"an address write takes the stamp of its data write across other ports", false,
       {{100, 0, 0x28}, {200, 4, 0x9F}, {300, 2, 0x30}, {400, 1, 0xF0}},
       {psg_at(1, 0x9F, 200), fm_at(2, 2, 0x30, 300), fm_at(0, 0, 0x28, 400), fm_at(3, 1, 0xF0, 400)}},
      {"a second address write on the same port ends the search", false,
       {{100, 0, 0x22}, {200, 0, 0x28}, {300, 1, 0xF0}},
       {fm_at(0, 0, 0x22, 100), fm_at(1, 0, 0x28, 300), fm_at(2, 1, 0xF0, 300)}},
      {"the other part's data port does not pair", false,
       {{100, 0, 0x28}, {300, 3, 0x01}},
       {fm_at(0, 0, 0x28, 100), fm_at(1, 3, 0x01, 300)}},
      {"a data write stamped earlier pulls its address write ahead of it", false,
       {{500, 2, 0xB4}, {100, 3, 0xC0}},
       {fm_at(0, 2, 0xB4, 100), fm_at(1, 3, 0xC0, 100)}},
      {"without the pair guard the address keeps its own stamp", true,
       {{500, 2, 0xB4}, {100, 3, 0xC0}, {600, 4, 0x9F}},
       {fm_at(1, 3, 0xC0, 100), fm_at(0, 2, 0xB4, 500), psg_at(2, 0x9F, 600)}},
  };
  for (const Case& k : cases) {
    fresh({0, k.no_pairguard ? 1 : 0, 0, 0});
    for (const W& w : k.writes) audio_queue_push(w.stamp, w.port, w.value);
    const Frame f = apply();
    EXPECT_EQ(f.applied, k.expected) << k.what;
    // All stamps here are at or below F, so nothing is carried and the queue must end empty.
    EXPECT_EQ(audio_queue_pending(), 0u) << k.what;
  }
}

// A stamp equal to F is applied, and anything past F waits in the queue and comes out next frame
// with stamp 0. An address write near the end whose data has not arrived is carried with the
// writes past the end.
TEST(Applier, CarryAcrossTheFrameEnd) {
  struct Case {
    const char* what;
    std::vector<W> writes;
    std::vector<Applied> this_frame;
    std::vector<Applied> next_frame;
  } cases[] = {
      {"a write exactly at the end is applied, one after it carried", {{F, 4, 0x90}, {F + 10, 4, 0x9F}},
       {psg_at(0, 0x90, F)}, {psg_at(0, 0x9F, 0)}},
      {"a last address write before the end goes with the carried ones",
       {{F - 100, 4, 0x81}, {F - 10, 2, 0x28}, {F + 30, 4, 0x82}},
       {psg_at(0, 0x81, F - 100)}, {fm_at(0, 2, 0x28, 0), psg_at(1, 0x82, 0)}},
      {"a last data write before the end is applied", {{F - 100, 0, 0x28}, {F - 10, 1, 0xF0}, {F + 30, 4, 0x82}},
       {fm_at(0, 0, 0x28, F - 10), fm_at(1, 1, 0xF0, F - 10)}, {psg_at(0, 0x82, 0)}},
      {"everything past the end is carried in order", {{F + 500, 4, 0x83}, {F + 20, 0, 0x22}, {F + 40, 1, 0x08}},
       {}, {fm_at(0, 0, 0x22, 0), fm_at(1, 1, 0x08, 0), psg_at(2, 0x83, 0)}},
  };
  for (const Case& k : cases) {
    fresh();
    for (const W& w : k.writes) audio_queue_push(w.stamp, w.port, w.value);
    const Frame a = apply();
    EXPECT_EQ(a.applied, k.this_frame) << k.what;
    // F / 1008 is not a whole number, so FM gives 888 or 889 samples. PSG gives exactly 3732,
    // floor(F / 240), because by default its remainder is dropped each frame.
    EXPECT_TRUE(a.fm.size() == 2 * 888 || a.fm.size() == 2 * 889) << k.what;
    EXPECT_EQ(a.psg.size(), 3732u) << k.what;
    // Carried writes come first in the queue, ahead of the next frame's own.
    audio_queue_push(F - 1, 4, 0xFF);
    const Frame b = apply();
    std::vector<Applied> expected = k.next_frame;
    expected.push_back(psg_at(unsigned(k.next_frame.size()), 0xFF, F - 1));
    EXPECT_EQ(b.applied, expected) << k.what;
  }
}

// A carried write is applied before the next frame's own writes, even an
// early one to the same register: a PSG volume silenced just past the end of
// one frame and raised at the start of the next stays raised.
TEST(Applier, CarriedWritesComeBeforeTheNextFramesWrites) {
  fresh();
  audio_queue_push(F + 200, 4, 0x9F);  // tone 0 silent, past the end
  apply();
  audio_queue_push(10, 4, 0x90);  // tone 0 loud, early in the next frame
  const Frame b = apply();
  EXPECT_EQ(b.applied, (std::vector<Applied>{psg_at(0, 0x9F, 0), psg_at(1, 0x90, 10)}));
  // The 0x90 write leaves attenuation 0. In the other order, the 0x9F write would leave 15.
  EXPECT_EQ(psg_state()->attenuation[0], 0);
}

TEST(Applier, WithoutSpreadLateWritesRunTheChipPastTheEnd) {
  fresh({1, 0, 0, 0});
  audio_queue_push(F + 2400, 4, 0x90);
  audio_queue_push(F + 2016, 0, 0x28);
  const Frame a = apply();
  // The FM write was pushed second, pi 1, but sorts first by its earlier stamp.
  EXPECT_EQ(a.applied, (std::vector<Applied>{fm_at(1, 0, 0x28, F + 2016), psg_at(0, 0x90, F + 2400)}));
  EXPECT_EQ(audio_queue_pending(), 0u);
  // The chips run to the last stamp instead of to F. Worked: 2400 = 10 * 240 gives 3732 + 10 =
  // 3742 PSG samples, and 2016 = 2 * 1008 gives two FM samples more than floor(F / 1008).
  EXPECT_EQ(a.psg.size(), size_t((F + 2400) / 240));
  EXPECT_EQ(a.fm.size(), size_t(2 * ((F + 2016) / 1008)));
  // The excess is not taken back: the next frame is a full one again.
  const Frame b = apply();
  EXPECT_EQ(b.psg.size(), 3732u);
}

TEST(Applier, SampleCountsPerFrame) {
  fresh();
  u64 fm_total = 0;
  for (int i = 1; i <= 50; ++i) {
    const Frame f = apply();
    const size_t n = f.fm.size() / 2;
    EXPECT_TRUE(n == 888 || n == 889) << n;
    EXPECT_EQ(f.psg.size(), 3732u);
    fm_total += n;
    // The running FM total equals floor(i * F / 1008) after every frame, so the fractional sample
    // is carried and never lost or doubled.
    EXPECT_EQ(fm_total, u64(i) * F / 1008);
  }
  // Keeping the PSG remainder: 3,732 or 3,733 and exact over the run.
  fresh({0, 0, 1, 0});
  u64 psg_total = 0;
  for (int i = 1; i <= 50; ++i) {
    const Frame f = apply();
    EXPECT_TRUE(f.psg.size() == 3732 || f.psg.size() == 3733) << f.psg.size();
    psg_total += f.psg.size();
    EXPECT_EQ(psg_total, u64(i) * F / 240);
  }
}

// A tone keyed on mid-frame, so the frames have shape to compare.
void tone_writes(u32 key_stamp) {
  // Each pair is pushed as an address on port 0 and data on port 1 at the same early stamp, so
  // every pair is applied before the key stamp.
  const u8 writes[][2] = {{0x22, 0x00}, {0x30, 0x01}, {0x40, 0x00}, {0x50, 0x1F}, {0x80, 0x0F}, {0x34, 0x01},
                          {0x44, 0x7F}, {0x38, 0x01}, {0x48, 0x7F}, {0x3C, 0x01}, {0x4C, 0x7F}, {0xB0, 0x07},
                          {0xA4, 0x22}, {0xA0, 0x3B}};
  for (const auto& w : writes) {
    audio_queue_push(10, 0, w[0]);
    audio_queue_push(10, 1, w[1]);
  }
  audio_queue_push(key_stamp, 0, 0x28);
  audio_queue_push(key_stamp, 1, 0xF0);
  audio_queue_push(key_stamp, 4, 0x90);  // PSG tone 0 full volume
  audio_queue_push(key_stamp, 4, 0x8E);
  audio_queue_push(key_stamp, 4, 0x0F);
}

TEST(Applier, WritesTakeEffectAtTheirStamps) {
  fresh();
  // 1008 * 300 + 5 = 302405 lies inside FM sample 300, which spans [302400, 303408). Samples up to
  // 299 stay at rest, and sample 300 is mixed, so it is not checked.
  tone_writes(1008 * 300 + 5);
  const Frame f = apply();
  ASSERT_EQ(f.fm.size(), 2 * 888u);
  // FM frame k holds the sample made over clocks [1008 k, 1008 (k + 1)):
  // silence (the ladder's rest level, settling) until the key-on, sound after.
  const s16 rest = f.fm[2 * 299];
  for (int k = 250; k < 300; ++k) ASSERT_NEAR(f.fm[2 * k], rest, 2) << k;
  int moving = 0;
  for (int k = 301; k < 400; ++k) moving += std::abs(f.fm[2 * k] - rest) > 200 ? 1 : 0;
  EXPECT_GT(moving, 50);
  // PSG sample j covers clocks [240 j, 240 (j + 1)): the write at
  // 302,405 lands after sample 1,260.
  for (int j = 0; j < 1260; ++j) ASSERT_EQ(f.psg[size_t(j)], 0) << j;
  EXPECT_NE(f.psg[1261], 0);
}

TEST(Applier, FmSurplusBeyondCapacityIsDeliveredFirstNextFrame) {
  // Reference: two frames with room for everything.
  fresh();
  tone_writes(5000);
  const Frame r1 = apply();
  const Frame r2 = apply();
  std::vector<s16> reference = r1.fm;
  reference.insert(reference.end(), r2.fm.begin(), r2.fm.end());

  fresh();
  tone_writes(5000);
  const Frame a = apply(500);
  EXPECT_EQ(a.fm.size(), 2 * 500u);
  // The full frame made 888 FM samples; 500 were delivered, so 888 - 500 = 388 stay pending in the
  // chip.
  EXPECT_EQ(fm_pending(), 388u);
  const Frame b = apply(4096);
  std::vector<s16> split = a.fm;
  split.insert(split.end(), b.fm.begin(), b.fm.end());
  // Pending samples are delivered ahead of the new frame's samples, so the split output matches
  // the unsplit one sample for sample.
  EXPECT_EQ(split, reference);

  // The same for the PSG side.
  fresh();
  const Frame p = apply(4096, 1000);
  EXPECT_EQ(p.psg.size(), 1000u);
  EXPECT_EQ(psg_pending(), 2732u);
  const Frame q = apply(4096, 16384);
  // 3732 - 1000 = 2732 were pending, so the next frame delivers them plus its own 3732.
  EXPECT_EQ(q.psg.size(), 2732u + 3732u);
}

TEST(Applier, NullCountOutputsAndUnknownPorts) {
  fresh();
  std::vector<s16> fm(2 * 4096), psg(16384);
  // Null count pointers are accepted, and with full buffers nothing stays pending.
  apply_sound_writes(F, fm.data(), 4096, nullptr, psg.data(), 16384, nullptr);
  EXPECT_EQ(fm_pending(), 0u);
  EXPECT_EQ(psg_pending(), 0u);
  new_dump_lines();

  // A missing buffer delivers nothing and its count says so; the samples wait
  // in the chip for the next call that brings a buffer.
  fresh();
  u64 fm_count = 99, psg_count = 99;
  apply_sound_writes(F, nullptr, 4096, &fm_count, psg.data(), 16384, &psg_count);
  // The count is written as 0 even though it started at 99.
  EXPECT_EQ(fm_count, 0u);
  EXPECT_EQ(psg_count, 3732u);
  const u64 waiting = fm_pending();
  EXPECT_TRUE(waiting == 888 || waiting == 889) << waiting;
  apply_sound_writes(F, fm.data(), 4096, &fm_count, nullptr, 16384, &psg_count);
  EXPECT_EQ(fm_pending(), 0u);
  EXPECT_TRUE(fm_count == waiting + 888 || fm_count == waiting + 889) << fm_count;
  EXPECT_EQ(psg_count, 0u);
  EXPECT_EQ(psg_pending(), 3732u);
  new_dump_lines();

  // A port above 4 is dumped at its time and writes nothing.
  fresh();
  audio_queue_push(1000, 5, 0x28);
  audio_queue_push(2000, 9, 0xF0);
  const Frame a = apply();
  EXPECT_EQ(a.applied, (std::vector<Applied>{fm_at(0, 5, 0x28, 1000), fm_at(1, 9, 0xF0, 2000)}));
  // Ports 5 and 9 show in the dump as FM entries, but the FM fingerprint matches an empty frame's,
  // so they changed nothing in the FM chip.
  const u64 with_unknown = fm_fingerprint();
  fresh();
  apply();
  EXPECT_EQ(fm_fingerprint(), with_unknown);
}

TEST(Applier, ChipsInitResetsBothChips) {
  fresh();
  const u64 fm0 = fm_fingerprint(), psg0 = psg_fingerprint();
  tone_writes(100);
  std::vector<s16> fm(2 * 100), psg(100);
  // A capacity of 100 is below one frame's output, so samples are left pending and the init is
  // seen clearing them.
  apply_sound_writes(F, fm.data(), 100, nullptr, psg.data(), 100, nullptr);
  EXPECT_NE(fm_fingerprint(), fm0);
  EXPECT_GT(fm_pending(), 0u);
  audio_chips_init();
  EXPECT_EQ(fm_fingerprint(), fm0);
  EXPECT_EQ(psg_fingerprint(), psg0);
  EXPECT_EQ(fm_pending(), 0u);
  EXPECT_EQ(psg_pending(), 0u);
  new_dump_lines();
}

std::vector<u8> take(u64 (*save)(u8*, u64)) {
  // Asks for the size with a null buffer, then saves into exactly that much and expects the full
  // size written.
  std::vector<u8> v(static_cast<size_t>(save(nullptr, 0)));
  EXPECT_EQ(save(v.data(), v.size()), v.size());
  return v;
}

TEST(Applier, RollbackBetweenFramesReplaysTheSameSound) {
  // Snapshot the chips and the queue between frames, with writes carried
  // into the next frame and samples left undelivered; replaying from the
  // snapshot gives the same frames.
  fresh();
  tone_writes(3000);
  audio_queue_push(F + 700, 4, 0x9A);
  audio_queue_push(F + 900, 0, 0x28);
  audio_queue_push(F + 900, 1, 0x00);
  // Small capacities leave FM and PSG samples undelivered, and the three writes stamped past F are
  // carried, so the snapshot holds all three kinds of leftover state.
  apply(300, 1000);
  ASSERT_EQ(audio_queue_pending(), 3u);
  const auto fm_sec = take(fm_section_save);
  const auto psg_sec = take(psg_section_save);
  const auto evq = take(audio_queue_save);

  // Pushes the same extra writes in its second frame on each run, so both runs get identical
  // input.
  auto play = [] {
    std::vector<s16> all;
    for (int i = 0; i < 3; ++i) {
      if (i == 1) {
        audio_queue_push(20000, 0, 0x28);
        audio_queue_push(20000, 1, 0xF1);
      }
      const Frame f = apply();
      all.insert(all.end(), f.fm.begin(), f.fm.end());
      all.insert(all.end(), f.psg.begin(), f.psg.end());
    }
    return all;
  };
  const auto first = play();
  const u64 fm_after = fm_fingerprint(), psg_after = psg_fingerprint();
  ASSERT_EQ(fm_section_load(fm_sec.data(), fm_sec.size()), 1);
  ASSERT_EQ(psg_section_load(psg_sec.data(), psg_sec.size()), 1);
  ASSERT_EQ(audio_queue_load(evq.data(), evq.size()), 1);
  const auto second = play();
  EXPECT_EQ(first, second);
  EXPECT_EQ(fm_fingerprint(), fm_after);
  EXPECT_EQ(psg_fingerprint(), psg_after);
}

TEST(Applier, CompareOrdersByStampThenArrival) {
  struct Case {
    u32 sa, aa, sb, ab;
    int expected;
  } cases[] = {{1, 0, 2, 1, -1}, {2, 0, 1, 1, 1}, {5, 3, 5, 4, -1}, {5, 4, 5, 3, 1},
               {5, 4, 5, 4, 0},  {0xFFFFFFFFu, 0, 1, 1, 1}};
  for (const Case& k : cases) {
    const AppliedWrite a{k.sa, 0, 0, {0, 0}, k.aa}, b{k.sb, 0, 0, {0, 0}, k.ab};
    EXPECT_EQ(applied_write_compare(&a, &b), k.expected);
  }
}

}  // namespace
