// End to end through SDL's disk audio driver, which writes whatever the
// device callback produced to a file: a tone pushed frame by frame through
// audio_push_frame must come out, after the preroll's silence and the gain
// ramp, as the same tone at 48 kHz, scaled by the master volume.
#include <gtest/gtest.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/sound/audio_output.h"
#include "tests/sound/resampler_signal.h"

namespace {

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST(OutputDisk, AToneComesOutAtFortyEightKilohertzAfterThePreroll) {
  const std::string path =
      std::string(::testing::TempDir()) + "qvl_disk_" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  audio_set_psg_divisor(1);
  // Half volume: what plays is the mix x 128 / 256.
  audio_set_volume(50);
  ::testing::internal::CaptureStderr();
  const int opened = audio_open(kAudioInternalRate);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(opened, 0) << log;
  EXPECT_NE(log.find("-> 48000 Hz device"), std::string::npos) << log;

  // Let the device pull a few buffers first, so the file must begin with the
  // silence that precedes the preroll whatever the scheduling.
  for (int i = 0; i < 500 && file_size(path) < 4 * 4096; ++i) SDL_Delay(10);
  ASSERT_GE(file_size(path), 4 * 4096) << "the disk device never pulled";

  const double amplitude = 8000.0;  // as played
  ToneSource tone{1000.0, kAudioInternalRate, 2.0 * amplitude};
  std::vector<s16> stereo(3732 * 2);
  std::vector<s16> psg(3732);
  const u64 hz = SDL_GetPerformanceFrequency();
  const u64 start = SDL_GetPerformanceCounter();
  for (u32 frame = 0; frame < 90; ++frame) {
    // Pace like the host: one emulated frame per 1/59.94 s.
    const u64 due = start + static_cast<u64>(frame * (static_cast<double>(hz) / 59.94));
    while (SDL_GetPerformanceCounter() < due) SDL_Delay(1);
    tone.fill(stereo.data(), 3732);
    for (int i = 0; i < 3732; ++i) psg[i] = stereo[2 * i];
    audio_push_frame(frame, 1, nullptr, 0, psg.data(), psg.size());
  }
  SDL_Delay(100);
  audio_close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_set_psg_divisor(8);
  audio_set_volume(100);

  std::ifstream in(path, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_EQ(raw.size() % 4, 0u);
  std::vector<s16> out(raw.size() / 2);
  std::memcpy(out.data(), raw.data(), raw.size());
  const size_t frames = out.size() / 2;

  size_t first = 0;
  while (first < frames && out[2 * first] == 0 && out[2 * first + 1] == 0) ++first;
  ASSERT_LT(first, frames) << "no sound came out";
  EXPECT_GE(first, 4096u) << "output began before the preroll";
  // The gain ramp: the first millisecond stays well under full level.
  for (size_t i = first; i < first + 48; ++i) ASSERT_LT(std::abs(out[2 * i]), amplitude * 0.5) << i;

  const size_t from = first + 2000;
  const size_t len = 40000;
  ASSERT_GT(frames, from + len) << "too little output: " << frames;
  for (size_t i = from; i < from + len; ++i) ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
  const std::vector<double> x = left_channel(out, from, len);
  std::printf("  silence %zu frames, tone %.2f Hz, peak %.0f, %zu frames in all\n", first,
              zero_crossing_hz(x, 48000.0), rms(x) * std::sqrt(2.0), frames);
  // The rate correction may move the pitch by at most 0.5 %.
  EXPECT_NEAR(zero_crossing_hz(x, 48000.0), 1000.0, 6.0);
  EXPECT_NEAR(rms(x) * std::sqrt(2.0), amplitude, amplitude * 0.05);
  for (size_t b = 0; b + 1024 <= len; b += 1024) {
    const std::vector<double> blk(x.begin() + b, x.begin() + b + 1024);
    ASSERT_GT(rms(blk), 0.8 * amplitude / std::sqrt(2.0)) << "gap at output frame " << from + b;
  }
}

}  // namespace
