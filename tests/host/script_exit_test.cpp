// Runs the whole program in this process with a stand-in input script that
// asks to exit, to show that the early return loses nothing: the WAV header
// is finished, the exit files are written and the battery RAM is on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/app.h"
#include "game/spec.h"
#include "host/services.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/machine_record.h"
#include "runtime/common/le.h"
#include "runtime/common/paths.h"
#include "tests/host/support/in_process_runner.h"

namespace {

u32 g_steps = 0;
u32 g_last_frame = 0;
constexpr u32 kExitAfter = 12;

int fake_active() { return 1; }
void fake_step(u32 frame, u8 (*)(u32), u16 (*)(u32), void (*)(u32, u8), void (*)(u32, u16),
               void (*)(u32, u32)) {
  ++g_steps;
  g_last_frame = frame;
}
int fake_exit_requested() { return g_steps >= kExitAfter ? 1 : 0; }
int fake_exit_code() { return 7; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ScriptExit, EarlyReturnStillFinishesFiles) {
  const InProcessRunnerDir dir("qvl_exit");
  ASSERT_TRUE(dir.ready());

  g_host_services.input_script_load = [](const char*) { return 1; };
  g_host_services.input_script_active = fake_active;
  g_host_services.input_script_step = fake_step;
  g_host_services.input_script_exit_requested = fake_exit_requested;
  g_host_services.input_script_exit_code = fake_exit_code;

  const std::string wav = dir / "out.wav", cov = dir / "cov.txt", rom = dir / "rom.bin";
  const int code = in_process_runner_main(
      {"quarvel", "--input-script", "script.txt", "--wav", wav, "--exec-coverage-out", cov, rom});
  EXPECT_EQ(code, 7);
  // The runner carries the game's mouse-menu hooks.
  EXPECT_NE(g_spec->mouse_menu_hook, nullptr);
  EXPECT_NE(g_spec->menu_screen_active, nullptr);
  EXPECT_EQ(g_steps, kExitAfter);
  EXPECT_EQ(g_last_frame, kExitAfter);  // the script sees the counter after each tick

  // The capture was closed properly: the header holds the real sizes.
  const std::string w = read_file(wav);
  ASSERT_GT(w.size(), 44u);
  const u8* b = reinterpret_cast<const u8*>(w.data());
  EXPECT_EQ(le_load32(b + 4), u32(w.size() - 8));
  EXPECT_EQ(le_load32(b + 40), u32(w.size() - 44));

  // The requested exit file exists with its header.
  const std::string c = read_file(cov);
  EXPECT_EQ(c.rfind("# executed-PC coverage", 0), 0u) << c.substr(0, 80);

  // The battery RAM is on disk with the contents of the last frame.
  const std::string srm = read_file(dir / "rom.srm");
  ASSERT_EQ(srm.size(), size_t(sram_size(&g_machine.bus)));
  EXPECT_EQ(0, std::memcmp(srm.data(), sram_data(&g_machine.bus), srm.size()));
  bool written = false;
  for (char ch : srm) written |= ch != 0;
  EXPECT_TRUE(written);  // the cartridge's counter got there

  g_host_services = HostServices{};
}

}  // namespace
