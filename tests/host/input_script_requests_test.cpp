// Runs the whole program in this process with the runner's own services and
// stand-ins for the persistence entries, to show that a script's requests
// reach the host in its fixed order (save, load, RAM dump, VRAM dump,
// screenshot) whatever their order in the script, after the step of the
// frame that asked for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/services.h"
#include "host/services_install.h"
#include "tests/host/support/in_process_runner.h"

namespace {

std::vector<std::string> g_calls;

void record(const char* what, const char* path) {
  // The step of frame F follows the tick of index F - 1.
  g_calls.push_back(std::string(what) + " " + path + " @" + std::to_string(g_current_tick_frame + 1));
}
int fake_save(const char* p) { return record("save", p), 1; }
int fake_load(const char* p) { return record("load", p), 1; }
int fake_ram_dump(const char* p) { return record("ram", p), 1; }
int fake_vram_dump(const char* p) { return record("vram", p), 1; }
int fake_screenshot(const char* p) { return record("shot", p), 1; }

TEST(InputScriptRequests, ServedInTheHostsOrder) {
  const InProcessRunnerDir dir("qvl_scriptreq");
  ASSERT_TRUE(dir.ready());
  std::ofstream(dir / "s.txt") << "WAIT 2\n"
                                   "DUMP_RAM d.bin\n"
                                   "SCREENSHOT first.png\n"
                                   "DUMP_VRAM v.bin\n"
                                   "LOAD_STATE l.bin\n"
                                   "SAVE_STATE x.bin\n"
                                   "SCREENSHOT second.png\n"
                                   "WAIT 3\n"
                                   "SCREENSHOT\n"
                                   "SAVE_STATE y.bin\n"
                                   "EXIT 4\n";
  install_host_services();
  g_host_services.native_save = fake_save;
  g_host_services.native_load = fake_load;
  g_host_services.ram_dump_write = fake_ram_dump;
  g_host_services.vram_dump_write = fake_vram_dump;
  g_host_services.screenshot_write = fake_screenshot;

  testing::internal::CaptureStderr();
  const int status =
      in_process_runner_main({"quarvel", "--turbo", "--input-script", dir / "s.txt", dir / "rom.bin"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 4) << err;
  EXPECT_EQ(g_calls, (std::vector<std::string>{"save x.bin @3", "load l.bin @3", "ram d.bin @3", "vram v.bin @3",
                                               "shot second.png @3", "save y.bin @6", "shot screenshot.png @6"}));
  EXPECT_NE(err.find("[input_script] exiting per script directive (code=4)\n"), std::string::npos) << err;

  g_host_services = HostServices{};
}

}  // namespace
