// Runs the whole program in this process with the runner's own services:
// F12 and --snd-dump-frame reach the three dump entries, which answer with
// their lines and leave no file behind.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/services.h"
#include "host/services_install.h"
#include "tests/host/support/in_process_runner.h"

namespace {

int g_frame_ends = 0;

// Stands in for the memory-write log's countdown, which the host calls after
// every presented frame: after the second frame it presses F12.
void press_f12_after_second_frame() {
  if (++g_frame_ends != 2) return;
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_F12;
  e.key.keysym.scancode = SDL_SCANCODE_F12;
  SDL_PushEvent(&e);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(TraceDumpsRun, F12AndSndDumpFrameAnswerWithTheirLines) {
  const InProcessRunnerDir dir("qvl_dumps");
  ASSERT_TRUE(dir.ready());
  install_host_services();
  g_host_services.mem_write_log_frame_end = press_f12_after_second_frame;

  testing::internal::CaptureStderr();
  const int status =
      in_process_runner_main({"quarvel", "--turbo", "--max-frames", "6", "--snd-dump-frame", "4", dir / "rom.bin"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << err;

  const std::string chip = "[CHIP] trace not compiled in (build with QVL_DEV_TRACE=ON)\n";
  const std::string snd = "[SND] trace not compiled in (build with QVL_DEV_TRACE=ON)\n";
  const std::string z80 = "[SND] z80 dump not compiled in (build with QVL_DEV_TRACE=ON)\n";
  // F12 in the third pass, then the frame-4 dump with the Z80 RAM.
  EXPECT_NE(err.find(chip + snd + chip + snd + z80 + "[CHIP-TRACE] auto-dumped chip_ring at frame 4\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(count(err, chip), 2u) << err;
  EXPECT_EQ(count(err, z80), 1u) << err;
  EXPECT_EQ(err.find("not available in this build"), std::string::npos) << err;
  for (const char* name : {"chip_ring.txt", "snd_ring.txt", "z80_ram.bin"}) {
    EXPECT_FALSE(exists(dir / name)) << name;
    EXPECT_FALSE(exists(name)) << name;
  }

  g_host_services = HostServices{};
}

}  // namespace
