// A freshly started program: the first 30 flushes never judge the queue, and
// the delivery log reflects exactly the pushes made. One test per process, as
// the statistics start from zero only at program start.
#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/sound/audio_output.h"
#include "runtime/sound/wav_capture.h"

namespace {

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(OutputFreshProgram, MinQueuedWaitsForTheThirtyFirstFlushAndTheLogFollows) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  ASSERT_EQ(audio_open(kAudioInternalRate), 0);
  const std::string path =
      std::string(::testing::TempDir()) + "qvl_ring_" + std::to_string(getpid()) + ".txt";

  ASSERT_EQ(audio_delivery_dump_write(path.c_str()), 0);
  std::vector<std::string> l = read_lines(path);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], "# stats: flushes=0 dropped=0 turbo_dropped=0 underruns=0 min_queued=4294967295");
  EXPECT_EQ(l[2], "# events (oldest first, ring holds last 0 of 0 total):");
  EXPECT_EQ(l[3], "# depth ring (oldest first, last 0 of 0 realtime flushes):");

  std::vector<s16> psg(3732, 1000);
  DeliveryStats st;
  for (u32 f = 1; f <= 30; ++f) {
    audio_push_frame(f, 1, nullptr, 0, psg.data(), 100);
    audio_delivery_stats(&st);
    ASSERT_EQ(st.min_queued, 0xFFFFFFFFu) << "flush " << f;
  }
  // The 31st push judges the depth it found: 30 blocks of 100 frames less the
  // reader's lead of 15 (the device holds until 200 ms are queued, so nothing
  // is read).
  audio_push_frame(31, 1, nullptr, 0, psg.data(), 100);
  audio_delivery_stats(&st);
  const u32 expect_ms = static_cast<u32>((30.0 * 100 - 15) * 1000.0 / 223721.0 + 0.5);
  EXPECT_EQ(st.min_queued, expect_ms);
  EXPECT_EQ(st.underruns, 0u);

  // 5,000 realtime pushes in all: the log keeps the newest 4,096 samples.
  // Single-sample blocks keep the bridge far from its preroll.
  audio_bridge_reset();
  for (u32 f = 32; f <= 5000; ++f) audio_push_frame(f, 1, nullptr, 0, psg.data(), 1);
  audio_push_frame(5001, 0, nullptr, 0, psg.data(), 1);
  ASSERT_EQ(audio_delivery_dump_write(path.c_str()), 0);
  l = read_lines(path);
  ASSERT_EQ(l.size(), 4u + 4096u);
  // The first push after the reset found the bridge empty.
  EXPECT_EQ(l[1], "# stats: flushes=5001 dropped=0 turbo_dropped=1 underruns=0 min_queued=0");
  EXPECT_EQ(l[3], "# depth ring (oldest first, last 4096 of 5000 realtime flushes):");
  EXPECT_EQ(l[4].rfind("DEPTH frame=905 queued=", 0), 0u) << l[4];
  // Before the 5,000th push: 4,968 single frames since the reset, less the lead of 15.
  const u32 last_ms = static_cast<u32>((4968.0 - 15) * 1000.0 / 223721.0 + 0.5);
  EXPECT_EQ(l.back().rfind("DEPTH frame=5000 queued=" + std::to_string(last_ms) + " dt_us=", 0), 0u)
      << l.back();
  std::remove(path.c_str());
  audio_close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
