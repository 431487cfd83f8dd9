// The audio output against SDL's dummy driver (no sound card here): the push
// path's counters, the capture point before the volume, the delivery-depth
// samples, enable/disable and close. Counters are process-wide and only grow,
// so every check compares before and after.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/common/le.h"
#include "runtime/sound/audio_output.h"
#include "runtime/sound/mixer.h"
#include "runtime/sound/wav_capture.h"

namespace {

// Each temp file name carries the process id, so test processes that run at the same time in the
// same temp directory never share a file.
std::string temp_path(const char* name) {
  return std::string(::testing::TempDir()) + "qvl_out_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened yields an empty vector, because the failed stream's iterator starts
// equal to the end iterator.
std::vector<u8> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One frame of input with known shapes. The FM frames are interleaved left and right. The left
// ramp falls 40 per frame from 20,000, and the right rises 30 per frame from -15,000; at 889
// frames they end at -15,520 and 11,640, both inside s16. The PSG is a square wave of ±24,000 with
// a period of 64 samples.
struct Block {
  std::vector<s16> fm;
  std::vector<s16> psg;
  Block(u32 fm_frames, u32 psg_samples) : fm(fm_frames * 2), psg(psg_samples) {
    for (u32 j = 0; j < fm_frames; ++j) {
      fm[2 * j] = static_cast<s16>(20000 - 40 * j);
      fm[2 * j + 1] = static_cast<s16>(-15000 + 30 * j);
    }
    for (u32 i = 0; i < psg_samples; ++i) psg[i] = static_cast<s16>((i % 64) < 32 ? 24000 : -24000);
  }
  // The FM buffer holds two s16 per frame, so the frame count is half its size.
  u64 fm_frames() const { return fm.size() / 2; }
};

class OutputDevice : public ::testing::Test {
 protected:
  // The dummy driver is chosen before any SDL init, so opening needs no sound card. The last
  // argument 1 overwrites any driver already set in the environment.
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  // Stderr is captured only around audio_open, so the open log can be checked by a test and shown
  // when opening fails. Volume and divisor are set again on each test because they are
  // process-wide, and tests here change them (one sets volume 0).
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ::testing::internal::CaptureStderr();
    open_result_ = audio_open(kAudioInternalRate);
    open_log_ = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(open_result_, 0) << open_log_;
    audio_set_volume(100);
    audio_set_psg_divisor(8);
  }
  // The capture is stopped before the device closes and the subsystem quits, so no push into a
  // half-closed output can reach the capture.
  void TearDown() override {
    wav_capture_stop();
    audio_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  int open_result_ = -1;
  std::string open_log_;
};

TEST(OutputClosed, EveryDeviceOperationIsANoOpButTheSettersWork) {
  audio_close();
  // Without SDL's audio subsystem the device cannot open.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(audio_open(kAudioInternalRate), -1);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("audio: SDL_OpenAudioDevice failed: ", 0), 0u) << log;
  EXPECT_EQ(audio_device_open(), 0);

  // A byte compare of the whole stats struct shows that pushes to a closed output leave every
  // delivery counter alone, for realtime 1 and 0 alike.
  DeliveryStats before, after;
  audio_delivery_stats(&before);
  const Block b(889, 3732);
  audio_push_frame(1, 1, b.fm.data(), b.fm_frames(), b.psg.data(), b.psg.size());
  audio_push_frame(2, 0, b.fm.data(), b.fm_frames(), b.psg.data(), b.psg.size());
  audio_delivery_stats(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
  u64 pushed = 99, drops = 99;
  audio_bridge_totals(&pushed, &drops);
  EXPECT_EQ(pushed, 0u);
  EXPECT_EQ(drops, 0u);
  EXPECT_EQ(audio_queued_bytes(), 0u);
  audio_set_enabled(0);
  audio_bridge_reset();
  audio_close();

  // 50 percent maps to 128 in the 0..256 volume scale. The divisor only takes values from 1 to 64.
  // Any other value keeps the previous one, so 0, 65 and -1 leave the 3 set before them.
  audio_set_volume(50);
  EXPECT_EQ(audio_volume(), 128);
  struct Case {
    int set;
    int expect;
  } divisors[] = {{3, 3}, {0, 3}, {65, 3}, {-1, 3}, {1, 1}, {64, 64}, {8, 8}};
  for (const Case& c : divisors) {
    audio_set_psg_divisor(c.set);
    EXPECT_EQ(audio_psg_divisor(), c.expect) << c.set;
  }
  // Volume is process-wide, so it is put back for the tests that follow.
  audio_set_volume(100);
}

// A WAV captured without a device places the FM stream on the same carried
// timeline as one captured through the device path: the same frames give the
// same bytes. A 440 Hz FM tone in blocks of 889 and 888 frames.
TEST(OutputClosed, AWavWithoutADeviceEqualsTheDevicePathsCapture) {
  // The block sizes follow the FM chip's 888/889 pattern. t counts FM samples across block
  // borders, so the tone runs on without a break; 53,267 is the FM sample rate, close to
  // 53,693,175 / 1,008.
  const u32 kFmSizes[] = {889, 888, 889, 888, 889, 889, 888, 889};
  std::vector<Block> blocks;
  double t = 0;
  for (u32 fm_frames : kFmSizes) {
    Block b(fm_frames, 3732);
    for (u32 j = 0; j < fm_frames; ++j, t += 1.0) {
      const s16 v = static_cast<s16>(12000.0 * std::sin(2.0 * M_PI * 440.0 * t / 53267.0));
      b.fm[2 * j] = b.fm[2 * j + 1] = v;
    }
    for (s16& p : b.psg) p = 0;
    blocks.push_back(b);
  }
  // Each capture pushes the blocks with realtime 0, numbered from frame 1, so nothing goes to the
  // bridge but everything is mixed and written. The file is then read back and deleted.
  auto capture = [&blocks](const std::string& path) {
    EXPECT_EQ(wav_capture_start(path.c_str()), 0);
    u32 frame = 1;
    for (const Block& b : blocks)
      audio_push_frame(frame++, 0, b.fm.data(), b.fm_frames(), b.psg.data(), b.psg.size());
    wav_capture_stop();
    std::vector<u8> bytes = read_file(path);
    std::remove(path.c_str());
    return bytes;
  };
  // The first pass runs with no device, so volume and divisor are set here by hand to match what
  // the fixture would set.
  audio_close();
  audio_set_volume(100);
  audio_set_psg_divisor(8);
  const std::vector<u8> without = capture(temp_path("nodevice.wav"));

  // The second pass opens the dummy device the same way the fixture's SetUp does, then tears it
  // down again.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  ::testing::internal::CaptureStderr();
  const int opened = audio_open(kAudioInternalRate);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(opened, 0) << log;
  const std::vector<u8> with = capture(temp_path("device.wav"));
  audio_close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);

  // The size is a 44-byte header plus 3,732 output frames of two s16 each per block: 44 + 8 ×
  // 3,732 × 4 = 119,468 bytes.
  ASSERT_EQ(without.size(), 44u + blocks.size() * 3732u * 4u);
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t i = 0; i < with.size(); ++i)
    ASSERT_EQ(without[i], with[i]) << "byte " << i << " (output frame " << (i - 44) / 4 << ")";

  // Closing the device starts the timeline afresh: a second capture without
  // a device gives the same bytes again.
  EXPECT_EQ(capture(temp_path("again.wav")), without);
}

// The expected microseconds are ticks × 1,000,000 / hz, truncated, computed without an overflowing
// product. For example, ~0 ticks at 1 GHz gives floor((2^64 − 1) / 1000), and 999 ticks at 1 GHz
// is under 1 µs, so 0. A zero rate gives 0 rather than a division by zero.
TEST(OutputClock, TicksToMicrosecondsNeverOverflows) {
  struct Case {
    u64 ticks;
    u64 hz;
    u64 us;
  } cases[] = {
      {1000000000ull, 1000000000ull, 1000000ull},
      {36000000000000ull, 1000000000ull, 36000000000ull},  // ten hours at 1 GHz
      {~0ull, 1000000000ull, 18446744073709551ull},
      {123456789ull, 1000000ull, 123456789ull},
      {5ull, 0ull, 0ull},
      {999ull, 1000000000ull, 0ull},
  };
  for (const Case& c : cases) EXPECT_EQ(audio_ticks_to_us(c.ticks, c.hz), c.us) << c.ticks;
}

TEST_F(OutputDevice, OpensAtFortyEightKilohertzAndAnnouncesTheBridge) {
  EXPECT_NE(open_log_.find("[audio] DRC bridge: 223721 Hz internal -> 48000 Hz device (preroll 200 "
                           "ms, conceal on)\n"),
            std::string::npos)
      << open_log_;
  EXPECT_EQ(audio_device_open(), 1);
  EXPECT_EQ(audio_queued_bytes(), 0u);
}

TEST_F(OutputDevice, RealtimeOffMixesAndCapturesButPlaysNothing) {
  const std::string path = temp_path("turbo.wav");
  ASSERT_EQ(wav_capture_start(path.c_str()), 0);
  audio_set_volume(0);  // the capture must still get the full-level mix
  const Block b(889, 3732);
  std::vector<s16> expect(3732 * 2);
  // Each block is placed where the FM timeline stands: the second one goes
  // on from the first.
  MixerPhase phase = audio_mixer_phase();
  // The second block is mixed with the phase the first one left behind. This mirrors the push
  // path, which carries the FM timeline from block to block.
  mixer_mix(expect.data(), b.fm.data(), 889, b.psg.data(), 3732, 8, &phase);
  std::vector<s16> expect2(3732 * 2);
  mixer_mix(expect2.data(), b.fm.data(), 889, b.psg.data(), 3732, 8, &phase);

  DeliveryStats s0, s1;
  audio_delivery_stats(&s0);
  const u32 depth0 = audio_delivery_rings()->depth_total;
  u64 pushed0 = 0, drops0 = 0;
  audio_bridge_totals(&pushed0, &drops0);
  // A push with realtime 0 counts as both a turbo drop and a flush. It adds to the frame totals,
  // but it neither feeds the bridge nor writes a depth sample.
  audio_push_frame(7, 0, b.fm.data(), 889, b.psg.data(), 3732);
  audio_delivery_stats(&s1);
  u64 pushed1 = 0, drops1 = 0;
  audio_bridge_totals(&pushed1, &drops1);
  EXPECT_EQ(s1.turbo_dropped, s0.turbo_dropped + 1);
  EXPECT_EQ(s1.flushes, s0.flushes + 1);
  EXPECT_EQ(s1.total_psg_frames, s0.total_psg_frames + 3732);
  EXPECT_EQ(s1.total_fm_frames, s0.total_fm_frames + 889);
  EXPECT_EQ(s1.last_psg_frames, 3732u);
  EXPECT_EQ(s1.last_fm_frames, 889u);
  EXPECT_EQ(pushed1, pushed0) << "a fast-forwarded block reached the bridge";
  EXPECT_EQ(audio_delivery_rings()->depth_total, depth0) << "no depth sample without realtime";

  // A realtime push at volume 0 reaches the bridge and still captures full level.
  audio_push_frame(8, 1, b.fm.data(), 889, b.psg.data(), 3732);
  audio_bridge_totals(&pushed1, &drops1);
  // The bridge total counts output-rate frames, so one realtime block adds its 3,732 PSG frames.
  EXPECT_EQ(pushed1, pushed0 + 3732);
  EXPECT_EQ(audio_delivery_rings()->depth_total, depth0 + 1);
  wav_capture_stop();

  const std::vector<u8> f = read_file(path);
  ASSERT_EQ(f.size(), 44u + 2u * 3732u * 4u);
  // Bytes 40..43 of the WAV header hold the data chunk's length: two blocks of 3,732 stereo s16
  // frames.
  EXPECT_EQ(le_load32(f.data() + 40), 2u * 3732u * 4u);
  for (int rep = 0; rep < 2; ++rep) {
    for (u32 i = 0; i < 3732 * 2; ++i) {
      const s16 v = static_cast<s16>(le_load16(f.data() + 44 + rep * 3732 * 4 + 2 * i));
      ASSERT_EQ(v, (rep ? expect2 : expect)[i]) << "block " << rep << " sample " << i;
    }
  }
  std::remove(path.c_str());
}

TEST_F(OutputDevice, EmptyOrMissingPsgBlockTouchesNothingAndLongBlocksAreCut) {
  const std::string path = temp_path("cut.wav");
  ASSERT_EQ(wav_capture_start(path.c_str()), 0);
  const Block b(889, 20000);
  DeliveryStats s0, s1;
  audio_delivery_stats(&s0);
  // A null PSG pointer or a zero PSG count makes the push return before it touches any counter or
  // the capture.
  audio_push_frame(1, 1, b.fm.data(), 889, nullptr, 3732);
  audio_push_frame(2, 1, b.fm.data(), 889, b.psg.data(), 0);
  audio_delivery_stats(&s1);
  EXPECT_EQ(std::memcmp(&s0, &s1, sizeof(s0)), 0);
  EXPECT_EQ(wav_capture_bytes(), 0u);

  // A 20,000-sample PSG block is cut to 16,384 frames, both in the stats and in the captured
  // bytes.
  audio_push_frame(3, 0, b.fm.data(), 889, b.psg.data(), 20000);
  audio_delivery_stats(&s1);
  EXPECT_EQ(s1.last_psg_frames, 16384u);
  EXPECT_EQ(s1.total_psg_frames, s0.total_psg_frames + 16384);
  EXPECT_EQ(wav_capture_bytes(), 16384u * 4u);
  std::remove(path.c_str());
}

TEST_F(OutputDevice, DepthSamplesRecordQueueAndIntervalAndResetForgetsTheLastPush) {
  const Block b(889, 3732);
  const DeliveryRings* r = audio_delivery_rings();
  // depth_index names the next slot to write, so the newest sample sits one behind it, wrapped by
  // the ring size.
  auto last = [r]() {
    return r->depth[(r->depth_index + kAudioDepthRingSize - 1) % kAudioDepthRingSize];
  };
  const u32 total0 = r->depth_total;
  audio_push_frame(100, 1, b.fm.data(), 889, b.psg.data(), 3732);
  EXPECT_EQ(last().frame, 100u);
  EXPECT_EQ(last().dt_us, 0u) << "first push after open";
  EXPECT_EQ(last().queued, 0u);
  SDL_Delay(3);
  audio_push_frame(101, 1, b.fm.data(), 889, b.psg.data(), 3732);
  EXPECT_EQ(last().frame, 101u);
  EXPECT_GE(last().dt_us, 3000u);
  // 3,732 frames pushed, less the reader's 15-frame lead, and nothing played
  // before the preroll: 16.6 ms, rounded.
  EXPECT_EQ(last().queued, 17u);
  EXPECT_EQ(r->depth_total, total0 + 2);

  // A bridge reset zeroes the totals and forgets the time of the last push, so the next depth
  // sample records dt 0 and an empty queue.
  audio_bridge_reset();
  u64 pushed = 1, drops = 1;
  audio_bridge_totals(&pushed, &drops);
  EXPECT_EQ(pushed, 0u);
  audio_push_frame(102, 1, b.fm.data(), 889, b.psg.data(), 3732);
  EXPECT_EQ(last().dt_us, 0u) << "after a bridge reset";
  EXPECT_EQ(last().queued, 0u);

  AudioTiming t;
  audio_host_timing(&t);
  EXPECT_EQ(t.fill_us, 0u);
  audio_push_frame(103, 1, b.fm.data(), 889, b.psg.data(), 3732);
  audio_host_timing(&t);
  // After the reset the bridge is empty. One push leaves 3,732 − 15 = 3,717 frames queued, which
  // at 223,721 Hz is about 16,615 µs.
  EXPECT_NEAR(t.fill_us, 3717.0 * 1e6 / 223721.0, 2.0);
  EXPECT_EQ(t.conceals, 0u);
}

TEST_F(OutputDevice, DisablingEmptiesTheBridgeAndDropsRealtimeBlocks) {
  const Block b(889, 3732);
  audio_push_frame(1, 1, b.fm.data(), 889, b.psg.data(), 3732);
  u64 pushed = 0, drops = 0;
  audio_bridge_totals(&pushed, &drops);
  EXPECT_EQ(pushed, 3732u);
  // Disabling empties the bridge, as the pushed total falling back to 0 shows.
  audio_set_enabled(0);
  audio_bridge_totals(&pushed, &drops);
  EXPECT_EQ(pushed, 0u);
  DeliveryStats s0, s1;
  audio_delivery_stats(&s0);
  audio_push_frame(2, 1, b.fm.data(), 889, b.psg.data(), 3732);
  audio_delivery_stats(&s1);
  audio_bridge_totals(&pushed, &drops);
  EXPECT_EQ(pushed, 0u) << "played while disabled";
  // A realtime push while disabled is still counted as a flush, but it is kept apart from the
  // fast-forward drops.
  EXPECT_EQ(s1.flushes, s0.flushes + 1);
  EXPECT_EQ(s1.turbo_dropped, s0.turbo_dropped) << "a disabled realtime drop is not a turbo drop";
  // The delay puts time between the disabled push and the next one, so a dt of 0 after enabling
  // can only come from the restart.
  SDL_Delay(2);
  audio_set_enabled(1);
  audio_push_frame(3, 1, b.fm.data(), 889, b.psg.data(), 3732);
  audio_bridge_totals(&pushed, &drops);
  EXPECT_EQ(pushed, 3732u);
  // Enabling restarts the bridge too: the disabled push's time is forgotten.
  const DeliveryRings* r = audio_delivery_rings();
  const DepthSample& s = r->depth[(r->depth_index + kAudioDepthRingSize - 1) % kAudioDepthRingSize];
  EXPECT_EQ(s.frame, 3u);
  EXPECT_EQ(s.dt_us, 0u);
}

TEST_F(OutputDevice, CloseStopsEverythingAndTheCallbackFallsSilent) {
  audio_close();
  EXPECT_EQ(audio_device_open(), 0);
  u64 pushed = 5, drops = 5;
  audio_bridge_totals(&pushed, &drops);
  EXPECT_EQ(pushed, 0u);
  std::vector<u8> stream(4096, 0x55);
  // With the device closed, the callback fills the whole stream with zeros and overwrites the 0x55
  // filler, which is silence for signed samples.
  audio_device_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
  for (u8 v : stream) ASSERT_EQ(v, 0);
  audio_close();  // a second close is harmless
}

}  // namespace
