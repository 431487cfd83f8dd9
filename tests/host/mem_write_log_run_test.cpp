// Runs the whole program in this process with the runner's own services on a
// cartridge with known stores, armed by --mem-write-log: the log beside the
// executable holds exactly the expected lines, and the frame countdown
// closes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/services.h"
#include "host/services_install.h"
#include "tests/host/support/in_process_runner.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_mwl);

namespace {

std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(MemWriteLogRun, KnownStoresGiveTheExpectedLines) {
  const InProcessRunnerDir dir("qvl_mwlrun");
  ASSERT_TRUE(dir.ready());
  FixtureImage img;
  img.put_blob(fixture_host_mwl, fixture_host_mwl_size);
  ASSERT_TRUE(img.save(dir / "rom.bin"));
  install_host_services();

  testing::internal::CaptureStderr();
  const int status = in_process_runner_main(
      {"quarvel", "--turbo", "--max-frames", "6", "--mem-write-log", "0xFF010F-0xFF0100@3", dir / "rom.bin"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << err;
  const std::string path = dir / "mem_write_log_native.log";
  EXPECT_NE(err.find("[MEM-WRITE-LOG] Started (CLI): " + path + " (1 addrs, 3 frames)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[MEM-WRITE-LOG] Captured 3 frames\n"), std::string::npos) << err;

  const std::vector<std::string> lines = file_lines(path);
  // The start-up code, in the interpreter, with the stack at $FF0110. The
  // cycle column is the frame's count before each instruction's charge:
  // MOVE to SR 6 + LEA abs.L 16 = 22, then MOVE.B #,abs.L 20, MOVE.W #,abs.L
  // 20, MOVE.L #,abs.L 28, JSR d16(PC) 8 + 18. The return address $000228
  // is pushed at $FF010C (its first byte 0) before the subroutine's store
  // sees it on top of the stack.
  const std::vector<std::string> expected = {
      "# wall_frame internal_frame game_mode address value a7 ret0 ret1 ret2 ret3 target_cycle yield",
      "# watching: 0xFF0100-0xFF010F",
      "0 0 0 0xFF0100 0x12 0xFF0110 0x000000 0x000000 0x000000 0x000000 22 0 ",
      "0 0 0 0xFF0102 0x34 0xFF0110 0x000000 0x000000 0x000000 0x000000 42 0 ",
      "0 0 0 0xFF0103 0x56 0xFF0110 0x000000 0x000000 0x000000 0x000000 42 0 ",
      "0 0 0 0xFF0104 0x78 0xFF0110 0x000000 0x000000 0x000000 0x000000 62 0 ",
      "0 0 0 0xFF0105 0x9A 0xFF0110 0x000000 0x000000 0x000000 0x000000 62 0 ",
      "0 0 0 0xFF0106 0xBC 0xFF0110 0x000000 0x000000 0x000000 0x000000 62 0 ",
      "0 0 0 0xFF0107 0xDE 0xFF0110 0x000000 0x000000 0x000000 0x000000 62 0 ",
      "0 0 0 0xFF010C 0x00 0xFF010C 0x000000 0x000000 0x000000 0x000000 90 0 ",
      "0 0 0 0xFF010D 0x00 0xFF010C 0x000000 0x000000 0x000000 0x000000 90 0 ",
      "0 0 0 0xFF010E 0x02 0xFF010C 0x000000 0x000000 0x000000 0x000000 90 0 ",
      "0 0 0 0xFF010F 0x28 0xFF010C 0x000000 0x000000 0x000000 0x000000 90 0 ",
      "0 0 0 0xFF0101 0xAB 0xFF010C 0x000228 0x000000 0x000000 0x000000 116 0 ",
  };
  ASSERT_EQ(lines.size(), expected.size() + 3) << err;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  // One VBlank per presented frame, until the countdown closes the log after
  // three: the handler bumps the game's counter at $FF0000 (the
  // internal_frame column) and then the byte at $FF0106. Handlers run on the
  // interrupt stack, whose top is 0 in this build, so ret0 shows the counter.
  unsigned long long last_yield = 0;
  for (int k = 0; k < 3; ++k) {
    const std::string& l = lines[expected.size() + size_t(k)];
    char head[96];
    std::snprintf(head, sizeof head, "%d %d 0 0xFF0106 0x%02X 0x000000 0x%06X 0x000000 0x000000 0x000000 ", k,
                  k + 1, 0xBD + k, k + 1);
    ASSERT_EQ(l.rfind(head, 0), 0u) << l;
    std::smatch m;
    const std::string tail = l.substr(std::strlen(head));
    ASSERT_TRUE(std::regex_match(tail, m, std::regex("([0-9]+) ([0-9]+) "))) << l;
    EXPECT_GT(std::stoull(m[1]), 0u) << l;
    const unsigned long long yield = std::stoull(m[2]);
    EXPECT_GT(yield, last_yield) << l;  // budget yields pile up frame by frame
    last_yield = yield;
  }

  g_host_services = HostServices{};
}

}  // namespace
