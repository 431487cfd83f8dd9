// The command server over real TCP on an ephemeral loopback port, polled
// from the test as the host's frame loop would poll it. Replies are compared
// as exact text and every one is also handed to an independent JSON parser.
#include "diag/cmd_server.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "diag/cmd_dispatch.h"
#include "diag/cmd_json.h"
#include "diag/fm_trace.h"
#include "diag/frame_ring.h"
#include "diag/mem_write_log.h"
#include "diag/trace_stubs.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/run_outputs.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/interp/floor.h"
#include "runtime/sound/wav_capture.h"
#include "runtime/vdp/vdp.h"
#include "tests/support/json_check.h"
#include "tests/support/tcp_client.h"
#include "tests/support/temp_dir.h"

namespace {

int g_saved = 0;
std::string g_saved_path;

class CmdServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_init();
    std::memset(&g_work_ram, 0, sizeof(g_work_ram));
    std::memset(&g_regs, 0, sizeof(g_regs));
    std::memset(&g_vdp_events, 0, sizeof(g_vdp_events));
    floor_reset();
    bus_io_log_set(0);
    frame_ring_reset();
    for (int i = 0; i < 16; ++i) g_work_ram.bytes[0xFF00 + i] = u8(0x10 + i);
    for (int i = 0; i < 8; ++i) g_work_ram.bytes[0xFFF8 + i] = u8(0xA0 + i);
    for (int i = 0; i < 8; ++i) g_work_ram.bytes[i] = u8(0xB0 + i);
    g_work_ram.bytes[0xF600] = 0x12;
    g_work_ram.bytes[0xF601] = 0x34;
    for (int i = 0; i < 16; ++i) g_machine.vdp.vram[0xFFF0 + i] = u8(0xC0 + i);
    g_machine.vdp.cram[0] = 0x0EEE;
    g_machine.vdp.cram[63] = 0x0222;
    g_machine.vdp.vsram[0] = 0x3FF;
    g_machine.vdp.vsram[39] = 5;
    for (int i = 0; i < 8; ++i) g_machine.bus.z80_ram[8184 + i] = u8(0xD0 + i);
    g_regs.d[0] = 1;
    g_regs.a[7] = 0xFFFE00;
    g_regs.pc = 0x200;
    g_regs.sr = 0x2704;
    g_regs.usp = 0x1234;
    for (u32 f = 0; f < 10; ++f) frame_ring_capture(f);
    g_cmd_host_hooks = CmdHostHooks{};
    g_saved = 0;

    ASSERT_FALSE(dir_.path().empty());
    ASSERT_NE(getcwd(old_cwd_, sizeof(old_cwd_)), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);

    cmd_server_reset();
    cmd_server_start(0);
    port_ = cmd_server_port();
    ASSERT_GT(port_, 0);
    ASSERT_TRUE(client_.connect_to(port_));
    pump();  // accepts the client
  }

  void TearDown() override {
    if (g_mem_write_log.active) mem_write_log_stop();
    if (g_fm_trace.active) fm_trace_stop();
    client_.close_now();
    cmd_server_reset();
    g_cmd_host_hooks = CmdHostHooks{};
    ASSERT_EQ(chdir(old_cwd_), 0);
  }

  // One poll, its result folded over the test's polls.
  void pump() {
    CommandPollResult r;
    cmd_server_poll(&r);
    if (r.quit) last_.quit = 1;
    if (r.run_frames) last_.run_frames = r.run_frames;
    if (r.set_input) {
      last_.set_input = 1;
      last_.pad_mask = r.pad_mask;
    }
    if (r.release) last_.release = 1;
  }
  std::function<void()> pumper() {
    return [this] { pump(); };
  }

  std::vector<std::string> ask(const std::string& request, size_t replies = 1) {
    EXPECT_TRUE(client_.send_all(request + "\n"));
    return client_.await_lines(replies, pumper());
  }

  void expect_all_parse(const std::vector<std::string>& lines) {
    const std::vector<std::string> verdicts = json_check_lines(lines);
    ASSERT_EQ(verdicts.size(), lines.size()) << "python3 could not check the replies";
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(verdicts[i].rfind("ok ", 0), 0u)
          << lines[i].substr(0, 200) << " -> " << verdicts[i];
  }

  test_dirs::TempDir dir_{"qvl_cmd_cwd"};
  char old_cwd_[4096];
  int port_ = 0;
  TcpClient client_;
  CommandPollResult last_{};
};

struct Case {
  const char* request;
  const char* reply;
};

std::string hex_range(int first, int count) {
  std::string s;
  char b[3];
  for (int i = 0; i < count; ++i) {
    std::snprintf(b, sizeof(b), "%02X", (first + i) & 0xFF);
    s += b;
  }
  return s;
}

TEST_F(CmdServerTest, RequestsGetTheirExactReplies) {
  const std::string vram_tail = hex_range(0xC0, 16);
  const std::string ram_wrap = hex_range(0xA0, 8) + hex_range(0xB0, 8);
  std::string cram = "0EEE";
  for (int i = 1; i < 63; ++i) cram += "0000";
  cram += "0222";
  std::string vsram = "1023";
  for (int i = 1; i < 64; ++i) vsram += (i == 39 ? ",5" : ",0");
  const std::string long_name(70, 'p');
  const std::string t_read_vram =
      "{\"id\":40,\"ok\":true,\"addr\":\"0xFFF0\",\"size\":16,\"hex\":\"" + vram_tail + "\"}";
  const std::string t_read_ram =
      "{\"id\":30,\"ok\":true,\"addr\":\"0xFFF8\",\"size\":16,\"hex\":\"" + ram_wrap + "\"}";
  const std::string t_cram = "{\"id\":50,\"ok\":true,\"entries\":64,\"hex\":\"" + cram + "\"}";
  const std::string t_vsram = "{\"id\":51,\"ok\":true,\"vsram\":[" + vsram + "]}";
  const std::string t_name = "{\"id\":5,\"cmd\":\"" + long_name + "\"}";

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"id\":1,\"cmd\":\"ping\"}", "{\"id\":1,\"ok\":true,\"frame\":9}"},
      {"{\"id\":\"7\",\"cmd\":\"ping\"}", "{\"id\":0,\"ok\":true,\"frame\":9}"},
      {"{\"cmd\":\"ping\"}", "{\"id\":0,\"ok\":true,\"frame\":9}"},
      {"{\"id\":3,\"x\":\"cmd\",\"cmd\":\"ping\"}",
       "{\"id\":3,\"ok\":false,\"error\":\"missing cmd\"}"},
      {"{\"id\":4,\"cmd\":\"Ping\"}", "{\"id\":4,\"ok\":false,\"error\":\"unknown command\"}"},
      {"{\"id\":4,\"cmd\":\"PING\"}", "{\"id\":4,\"ok\":false,\"error\":\"unknown command\"}"},
      {t_name, "{\"id\":5,\"ok\":false,\"error\":\"cmd too long (at most 63 bytes)\"}"},
      {"{\"id\":-2147483649,\"cmd\":\"ping\"}", "{\"id\":-2147483648,\"ok\":true,\"frame\":9}"},
      {"{\"id\":99999999999,\"cmd\":\"ping\"}", "{\"id\":2147483647,\"ok\":true,\"frame\":9}"},
      {"{\"id\":6,\"cmd\":\"pause\"}",
       "{\"id\":6,\"ok\":false,\"error\":\"pause is disabled by policy; query the always-on rings "
       "(frame_timeseries / "
       "get_frame / rdb_*) for the window of interest. If the ring is too small, enlarge it.\"}"},
      {"{\"id\":7,\"cmd\":\"continue\"}", "{\"id\":7,\"ok\":true}"},
      {"{\"id\":8,\"cmd\":\"fm_state\",\"x\":1}",
       "{\"id\":8,\"ok\":false,\"error\":\"chip-state snapshot is dev/oracle-only (not on the own "
       "backend)\"}"},
      {"{\"id\":8,\"cmd\":\"psg_state\"}",
       "{\"id\":8,\"ok\":false,\"error\":\"chip-state snapshot is dev/oracle-only (not on the own "
       "backend)\"}"},
      {"{\"id\":9,\"cmd\":\"coverage_dump\"}",
       "{\"id\":9,\"ok\":false,\"error\":\"coverage_dump only available in interpreter mode\"}"},
      // read_memory
      {"{\"id\":10,\"cmd\":\"read_memory\",\"addr\":\"FFFF00\",\"size\":16}",
       "{\"id\":10,\"ok\":true,\"addr\":\"0xFFFF00\",\"size\":16,\"hex\":\"" + hex_range(0x10, 16) +
           "\"}"},
      {"{\"id\":11,\"cmd\":\"read_memory\",\"addr\":\"1000000\",\"size\":1}",
       "{\"id\":11,\"ok\":true,\"addr\":\"0x000000\",\"size\":1,\"hex\":\"00\"}"},
      {"{\"id\":12,\"cmd\":\"read_memory\",\"size\":0}",
       "{\"id\":12,\"ok\":false,\"error\":\"missing addr\"}"},
      {"{\"id\":12,\"cmd\":\"read_memory\",\"addr\":5}",
       "{\"id\":12,\"ok\":false,\"error\":\"missing addr\"}"},
      {"{\"id\":13,\"cmd\":\"read_memory\",\"addr\":\"0\",\"size\":0}",
       "{\"id\":13,\"ok\":false,\"error\":\"size must be 1-4096\"}"},
      {"{\"id\":13,\"cmd\":\"read_memory\",\"addr\":\"0\",\"size\":4097}",
       "{\"id\":13,\"ok\":false,\"error\":\"size must be 1-4096\"}"},
      {"{\"id\":13,\"cmd\":\"read_memory\",\"addr\":\"0\",\"size\":-4}",
       "{\"id\":13,\"ok\":false,\"error\":\"size must be 1-4096\"}"},
      {"{\"id\":13,\"cmd\":\"read_memory\",\"addr\":\"0\",\"size\":4294967297}",
       "{\"id\":13,\"ok\":false,\"error\":\"size must be 1-4096\"}"},
      {"{\"id\":14,\"cmd\":\"read_memory\",\"addr\":\"0xFFFFFFFF\",\"size\":2}",
       "{\"id\":14,\"ok\":true,\"addr\":\"0xFFFFFF\",\"size\":2,\"hex\":\"A700\"}"},
      {"{\"id\":15,\"cmd\":\"read_memory\",\"addr\":\"0xFFFF00\",\"size\":3abc}",
       "{\"id\":15,\"ok\":true,\"addr\":\"0xFFFF00\",\"size\":3,\"hex\":\"101112\"}"},
      // read_ram wraps inside the 64 KiB
      {"{\"id\":30,\"cmd\":\"read_ram\",\"addr\":\"FFFFF8\",\"size\":16}", t_read_ram},
      // read_vram: the check is made in 64 bits
      {"{\"id\":40,\"cmd\":\"read_vram\",\"addr\":\"FFF0\",\"size\":16}", t_read_vram},
      {"{\"id\":41,\"cmd\":\"read_vram\",\"addr\":\"FFF0\",\"size\":17}",
       "{\"id\":41,\"ok\":false,\"error\":\"addr+size exceeds 64KB VRAM\"}"},
      {"{\"id\":42,\"cmd\":\"read_vram\",\"addr\":\"FFFFFFFF\",\"size\":2}",
       "{\"id\":42,\"ok\":false,\"error\":\"addr+size exceeds 64KB VRAM\"}"},
      {"{\"id\":43,\"cmd\":\"read_vram\",\"addr\":\"FFFFF001\",\"size\":4096}",
       "{\"id\":43,\"ok\":false,\"error\":\"addr+size exceeds 64KB VRAM\"}"},
      // write_memory, then read back
      {"{\"id\":20,\"cmd\":\"write_memory\",\"addr\":\"FF0100\",\"hex\":\"ABC\"}",
       "{\"id\":20,\"ok\":true,\"bytes_written\":1}"},
      {"{\"id\":21,\"cmd\":\"write_memory\",\"addr\":\"FF0102\",\"hex\":\"\"}",
       "{\"id\":21,\"ok\":true,\"bytes_written\":0}"},
      {"{\"id\":22,\"cmd\":\"write_memory\",\"addr\":\"FF0102\",\"hex\":\"G1A/\"}",
       "{\"id\":22,\"ok\":true,\"bytes_written\":2}"},
      {"{\"id\":23,\"cmd\":\"read_ram\",\"addr\":\"100\",\"size\":4}",
       "{\"id\":23,\"ok\":true,\"addr\":\"0x0100\",\"size\":4,\"hex\":\"AB00000A\"}"},
      {"{\"id\":24,\"cmd\":\"write_memory\",\"addr\":\"FFFFFFFF\",\"hex\":\"5A\"}",
       "{\"id\":24,\"ok\":true,\"bytes_written\":1}"},
      {"{\"id\":25,\"cmd\":\"read_ram\",\"addr\":\"FFFF\",\"size\":1}",
       "{\"id\":25,\"ok\":true,\"addr\":\"0xFFFF\",\"size\":1,\"hex\":\"5A\"}"},
      {"{\"id\":26,\"cmd\":\"write_memory\",\"addr\":\"FF0000\"}",
       "{\"id\":26,\"ok\":false,\"error\":\"missing hex data\"}"},
      {"{\"id\":27,\"cmd\":\"write_memory\",\"hex\":\"00\"}",
       "{\"id\":27,\"ok\":false,\"error\":\"missing addr\"}"},
      // VDP, Z80, registers
      {"{\"id\":50,\"cmd\":\"read_cram\"}", t_cram},
      {"{\"id\":51,\"cmd\":\"read_vsram\"}", t_vsram},
      {"{\"id\":52,\"cmd\":\"read_z80_ram\",\"addr\":8190,\"len\":2}",
       "{\"id\":52,\"ok\":true,\"addr\":8190,\"len\":2,\"data\":\"d6d7\"}"},
      {"{\"id\":53,\"cmd\":\"read_z80_ram\",\"addr\":8190,\"len\":3}",
       "{\"id\":53,\"ok\":false,\"error\":\"addr/len out of Z80 RAM range\"}"},
      {"{\"id\":53,\"cmd\":\"read_z80_ram\",\"addr\":2147483647,\"len\":2147483647}",
       "{\"id\":53,\"ok\":false,\"error\":\"addr/len out of Z80 RAM range\"}"},
      {"{\"id\":53,\"cmd\":\"read_z80_ram\",\"addr\":-1,\"len\":1}",
       "{\"id\":53,\"ok\":false,\"error\":\"addr/len out of Z80 RAM range\"}"},
      {"{\"id\":54,\"cmd\":\"read_z80_ram\",\"addr\":\"8184\",\"len\":1}",
       "{\"id\":54,\"ok\":true,\"addr\":0,\"len\":1,\"data\":\"00\"}"},
      {"{\"id\":55,\"cmd\":\"read_z80_ram\",\"len\":0}",
       "{\"id\":55,\"ok\":true,\"addr\":0,\"len\":0,\"data\":\"\"}"},
      {"{\"id\":56,\"cmd\":\"get_registers\"}",
       "{\"id\":56,\"ok\":true,\"D0\":1,\"D1\":0,\"D2\":0,\"D3\":0,\"D4\":0,\"D5\":0,\"D6\":0,"
       "\"D7\":0,\"A0\":0,\"A1\":0,"
       "\"A2\":0,\"A3\":0,\"A4\":0,\"A5\":0,\"A6\":0,\"A7\":16776704,\"PC\":512,\"SR\":9988,"
       "\"USP\":4660,\"C\":0,"
       "\"V\":0,\"Z\":1,\"N\":0,\"X\":0,\"S\":1,\"imask\":7}"},
      {"{\"id\":57,\"cmd\":\"io_log\",\"enable\":2}",
       "{\"id\":57,\"ok\":true,\"enabled\":2,\"logged\":0}"},
      {"{\"id\":58,\"cmd\":\"io_log\"}", "{\"id\":58,\"ok\":true,\"enabled\":2,\"logged\":0}"},
      {"{\"id\":59,\"cmd\":\"io_log\",\"enable\":0}",
       "{\"id\":59,\"ok\":true,\"enabled\":0,\"logged\":0}"},
      {"{\"id\":60,\"cmd\":\"crash_trail\"}", "{\"id\":60,\"ok\":true,\"total\":0,\"blocks\":[]}"},
      {"{\"id\":61,\"cmd\":\"dispatch_miss_info\"}",
       "{\"id\":61,\"ok\":true,\"count\":0,\"unique_count\":0,\"last_addr\":0,\"last_frame\":0,"
       "\"unique\":[]}"},
      {"{\"id\":62,\"cmd\":\"vdp_events\",\"count\":0}",
       "{\"id\":62,\"ok\":true,\"seq_end\":0,\"matches\":0,\"events\":[],\"emitted\":0}"},
      // frame ring queries (frames 0-9 captured)
      {"{\"id\":70,\"cmd\":\"frame_info\"}",
       "{\"id\":70,\"ok\":true,\"current_frame\":10,\"oldest_frame\":0,\"capacity\":600}"},
      {"{\"id\":71,\"cmd\":\"frame_range\",\"start\":9,\"end\":10}",
       "{\"id\":71,\"ok\":true,\"frames\":[{\"frame\":9,\"game_mode\":0,\"yvel\":0,\"routine\":0,"
       "\"joy\":0,\"scroll_x\":0},"
       "{\"frame\":10,\"available\":false}]}"},
      {"{\"id\":72,\"cmd\":\"frame_range\",\"start\":10,\"end\":9}",
       "{\"id\":72,\"ok\":false,\"error\":\"invalid start/end\"}"},
      {"{\"id\":72,\"cmd\":\"frame_range\",\"end\":9}",
       "{\"id\":72,\"ok\":false,\"error\":\"invalid start/end\"}"},
      {"{\"id\":73,\"cmd\":\"frame_range\",\"start\":0,\"end\":600}",
       "{\"id\":73,\"ok\":false,\"error\":\"max 600 frames per request\"}"},
      {"{\"id\":73,\"cmd\":\"frame_range\",\"start\":0,\"end\":2147483647}",
       "{\"id\":73,\"ok\":false,\"error\":\"max 600 frames per request\"}"},
      {"{\"id\":74,\"cmd\":\"tolvi_history\",\"start\":0,\"end\":0}",
       "{\"id\":74,\"ok\":true,\"frames\":[{\"frame\":0,\"x\":0,\"y\":0,\"xvel\":0,\"yvel\":0,"
       "\"inertia\":0,\"routine\":0,"
       "\"status\":0,\"angle\":0,\"game_mode\":0,\"joy_held\":0,\"joy_press\":0}]}"},
      {"{\"id\":75,\"cmd\":\"frame_timeseries\",\"from\":8,\"to\":10,\"field\":\"verify_pass\"}",
       "{\"id\":75,\"ok\":true,\"field\":\"verify_pass\",\"values\":[-1,-1,null]}"},
      {"{\"id\":76,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":1,\"field\":\"m68k.a7\"}",
       "{\"id\":76,\"ok\":true,\"field\":\"m68k.a7\",\"values\":[null,null]}"},
      {"{\"id\":77,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":1,\"field\":\"wram16[F601]\"}",
       "{\"id\":77,\"ok\":true,\"field\":\"wram16[F601]\",\"values\":[4660,4660]}"},
      {"{\"id\":78,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":0,\"field\":\"fm[0]\"}",
       "{\"id\":78,\"ok\":true,\"field\":\"fm[0]\",\"values\":[0]}"},
      {"{\"id\":79,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":0,\"field\":\"m68k.A7\"}",
       "{\"id\":79,\"ok\":true,\"field\":\"m68k.A7\",\"values\":[16776704]}"},
      {"{\"id\":80,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":0}",
       "{\"id\":80,\"ok\":false,\"error\":\"missing field\"}"},
      {"{\"id\":80,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":600,\"field\":\"x\"}",
       "{\"id\":80,\"ok\":false,\"error\":\"range exceeds ring\"}"},
      {"{\"id\":81,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":0,\"field\":\"a\\\\b\"}",
       "{\"id\":81,\"ok\":true,\"field\":\"a\\\\\\\\b\",\"values\":[null]}"},
      {"{\"id\":82,\"cmd\":\"get_frame\",\"frame\":100}",
       "{\"id\":82,\"ok\":false,\"error\":\"frame not in ring buffer\"}"},
      {"{\"id\":82,\"cmd\":\"get_frame\"}",
       "{\"id\":82,\"ok\":false,\"error\":\"missing or invalid frame\"}"},
      {"{\"id\":83,\"cmd\":\"addr_history\",\"addr\":\"FF0000\",\"start\":0,\"end\":5}",
       "{\"id\":83,\"ok\":false,\"error\":\"addr_history requires watchpoint recording (use watch "
       "+ tolvi_history for now)\"}"},
      {"{\"id\":83,\"cmd\":\"addr_history\",\"start\":0,\"end\":5}",
       "{\"id\":83,\"ok\":false,\"error\":\"missing addr\"}"},
      {"{\"id\":84,\"cmd\":\"frame_performance\"}",
       "{\"id\":84,\"ok\":true,\"columns\":[\"frame\",\"input_us\",\"machine_us\",\"chips_us\","
       "\"bookkeeping_us\","
       "\"device_us\",\"persistence_us\",\"present_us\",\"vblank_us\"],\"rows\":[]}"},
      // control
      {"{\"id\":90,\"cmd\":\"watch\",\"addr\":\"FF1234\"}",
       "{\"id\":90,\"ok\":true,\"slot\":0,\"addr\":\"0x1234\"}"},
      {"{\"id\":91,\"cmd\":\"unwatch\",\"addr\":\"1234\"}",
       "{\"id\":91,\"ok\":false,\"error\":\"watchpoint not found\"}"},
      {"{\"id\":92,\"cmd\":\"unwatch\",\"addr\":\"FF1234\"}",
       "{\"id\":92,\"ok\":true,\"cleared\":\"0x1234\"}"},
      {"{\"id\":93,\"cmd\":\"watch\"}", "{\"id\":93,\"ok\":false,\"error\":\"missing addr\"}"},
      {"{\"id\":94,\"cmd\":\"run_frames\"}",
       "{\"id\":94,\"ok\":false,\"error\":\"count must be 1-36000\"}"},
      {"{\"id\":94,\"cmd\":\"run_frames\",\"count\":36001}",
       "{\"id\":94,\"ok\":false,\"error\":\"count must be 1-36000\"}"},
      {"{\"id\":95,\"cmd\":\"video_configure\",\"mode\":\"x\",\"window_width\":640}",
       "{\"id\":95,\"ok\":false,\"error\":\"invalid custom video mode or window dimensions\"}"},
      {"{\"id\":96,\"cmd\":\"save_state\",\"path\":\"../up.bin\"}",
       "{\"id\":96,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
      {"{\"id\":96,\"cmd\":\"load_state\",\"path\":\"/etc/passwd\"}",
       "{\"id\":96,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
      {"{\"id\":96,\"cmd\":\"screenshot\",\"path\":\"sub/x.png\"}",
       "{\"id\":96,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
      {"{\"id\":96,\"cmd\":\"save_state\",\"path\":\"..\"}",
       "{\"id\":96,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
      {"{\"id\":96,\"cmd\":\"save_state\",\"path\":\"\"}",
       "{\"id\":96,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
      {"{\"id\":96,\"cmd\":\"save_state\",\"path\":\"a\\\\b\"}",
       "{\"id\":96,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
      {"{\"id\":97,\"cmd\":\"save_state\"}",
       "{\"id\":97,\"ok\":false,\"error\":\"save_state failed\"}"},
      {"{\"id\":98,\"cmd\":\"dump_vram\",\"path\":\"../v.bin\"}",
       "{\"id\":98,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
      {"{\"id\":98,\"cmd\":\"dump_vram\",\"offset\":-1}",
       "{\"id\":98,\"ok\":false,\"error\":\"offset+size exceeds 64KB VRAM\"}"},
      {"{\"id\":98,\"cmd\":\"dump_vram\",\"offset\":16,\"size\":-16}",
       "{\"id\":98,\"ok\":false,\"error\":\"offset+size exceeds 64KB VRAM\"}"},
      {"{\"id\":98,\"cmd\":\"dump_vram\",\"offset\":2147483647,\"size\":2147483647}",
       "{\"id\":98,\"ok\":false,\"error\":\"offset+size exceeds 64KB VRAM\"}"},
      {"{\"id\":99,\"cmd\":\"dump_vram\",\"path\":\"empty.bin\",\"offset\":65536,\"size\":0}",
       "{\"id\":99,\"ok\":true,\"path\":\"empty.bin\",\"offset\":65536,\"size\":0}"},
      {"{\"id\":99,\"cmd\":\"dump_vram\",\"path\":\"tail.bin\",\"offset\":65520,\"size\":16}",
       "{\"id\":99,\"ok\":true,\"path\":\"tail.bin\",\"offset\":65520,\"size\":16}"},
      // audio
      {"{\"id\":100,\"cmd\":\"audio_wav\",\"action\":\"status\"}",
       "{\"id\":100,\"ok\":true,\"active\":0}"},
      {"{\"id\":101,\"cmd\":\"audio_wav\",\"action\":\"pause\"}",
       "{\"id\":101,\"ok\":false,\"error\":\"action must be start/stop/status\"}"},
      {"{\"id\":102,\"cmd\":\"audio_wav\"}",
       "{\"id\":102,\"ok\":false,\"error\":\"missing action (start/stop/status)\"}"},
      {"{\"id\":103,\"cmd\":\"audio_wav\",\"action\":\"start\",\"path\":\"../a.wav\"}",
       "{\"id\":103,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
      {"{\"id\":104,\"cmd\":\"audio_delivery_dump\",\"path\":\"nodir/x.txt\"}",
       "{\"id\":104,\"ok\":false,\"error\":\"path must be a plain file name\"}"},
  };
  std::vector<std::string> got;
  for (const auto& c : cases) {
    const std::vector<std::string> r = ask(c.first);
    ASSERT_EQ(r.size(), 1u) << c.first;
    EXPECT_EQ(r[0], c.second) << c.first;
    got.push_back(r[0]);
  }
  expect_all_parse(got);
  // The accepted dumps wrote their bytes into the working directory.
  struct stat st {};
  ASSERT_EQ(stat("empty.bin", &st), 0);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_EQ(stat("tail.bin", &st), 0);
  EXPECT_EQ(st.st_size, 16);
  EXPECT_NE(access("../v.bin", F_OK), 0);
  EXPECT_EQ(g_work_ram.bytes[0x0102], 0x00);  // "G1": no leading hex digit
  EXPECT_EQ(g_work_ram.bytes[0x0103], 0x0A);  // "A/": its leading digit
}

// The commands that write files in the working directory never write
// through a link out of it, never into a FIFO, and never through a link
// planted at a temporary name.
TEST_F(CmdServerTest, FileCommandsNeverWriteThroughLinksOrIntoSpecialFiles) {
  const test_dirs::TempDir outside("qvl_cmd_outside");
  ASSERT_FALSE(outside.path().empty());
  const std::string victim = outside / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "keep me";
  for (const char* name : {"v.bin", "a.wav", "d.txt", "fresh.bin.tmp", "mem_write_log_native.log"})
    ASSERT_EQ(symlink(victim.c_str(), name), 0) << name;
  ASSERT_EQ(mkfifo("f.bin", 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"{\"id\":1,\"cmd\":\"dump_vram\",\"path\":\"v.bin\"}",
       "{\"id\":1,\"ok\":false,\"error\":\"refusing to write that file\"}"},
      {"{\"id\":2,\"cmd\":\"dump_vram\",\"path\":\"f.bin\"}",
       "{\"id\":2,\"ok\":false,\"error\":\"refusing to write that file\"}"},
      {"{\"id\":3,\"cmd\":\"audio_wav\",\"action\":\"start\",\"path\":\"a.wav\"}",
       "{\"id\":3,\"ok\":false,\"error\":\"cannot open wav file\"}"},
      {"{\"id\":4,\"cmd\":\"audio_delivery_dump\",\"path\":\"d.txt\"}",
       "{\"id\":4,\"ok\":false,\"error\":\"refusing to write that file\"}"},
      {"{\"id\":5,\"cmd\":\"audio_delivery_dump\",\"path\":\"f.bin\"}",
       "{\"id\":5,\"ok\":false,\"error\":\"refusing to write that file\"}"},
      {"{\"id\":7,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[16711680]}",
       "{\"id\":7,\"ok\":false,\"error\":\"failed to open log file\"}"},
  };
  run_outputs_clear();
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    const std::vector<std::string> r = ask(c.first);
    ASSERT_EQ(r.size(), 1u) << c.first;
    EXPECT_EQ(r[0], c.second) << c.first;
  }
  // The client has its reply: nothing it asked for counts against the run.
  EXPECT_FALSE(run_outputs_lost());
  // A planted temporary link: the dump lands in its own new file.
  const std::vector<std::string> r =
      ask("{\"id\":6,\"cmd\":\"dump_vram\",\"path\":\"fresh.bin\",\"size\":16}");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NE(r[0].find("\"ok\":true"), std::string::npos) << r[0];
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find("[dump_vram] refusing to write v.bin: it is a symbolic link, not a regular file\n"),
      std::string::npos)
      << err;
  EXPECT_NE(err.find("[WAV] refusing to write a.wav: it is a symbolic link"), std::string::npos)
      << err;
  // A refused delivery dump is said in exactly one line, its reason.
  for (const char* line : {"[audio] refusing to write d.txt: it is a symbolic link, not a regular file\n",
                           "[audio] refusing to write f.bin: it is a FIFO, not a regular file\n"}) {
    const std::size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;
  }
  std::size_t audio_lines = 0;
  for (std::size_t at = err.find("[audio]"); at != std::string::npos; at = err.find("[audio]", at + 1))
    ++audio_lines;
  EXPECT_EQ(audio_lines, 2u) << err;
  EXPECT_EQ(err.find("delivery log"), std::string::npos) << err;
  struct stat st {};
  ASSERT_EQ(lstat("fresh.bin", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 16);
  ASSERT_EQ(lstat("f.bin", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::ifstream in(victim, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "keep me");
}

// A name from a connection holding a byte that messages escape (a control
// byte, DEL, a C1 control, a byte of no UTF-8 character) is refused like
// any name that is not plain: the host is never asked, nothing is written,
// and nothing reaches the terminal.
TEST_F(CmdServerTest, NamesHoldingControlBytesAreRefusedAndNothingIsWritten) {
  static int asked;
  asked = 0;
  g_cmd_host_hooks.native_save = [](const char*) { return ++asked, 1; };
  g_cmd_host_hooks.native_load = [](const char*) { return ++asked, 1; };
  g_cmd_host_hooks.screenshot_write = [](const char*) { return ++asked, 1; };
  const char* const bytes[] = {"\x1b[2J", "\r", "\xc2\x9b", "\xff", "\x7f"};
  const struct {
    const char* head;  // the request up to the name's opening quote
    const char* error;
  } commands[] = {
      {"\"cmd\":\"screenshot\",\"path\":\"", "path must be a plain file name"},
      {"\"cmd\":\"save_state\",\"path\":\"", "path must be a plain file name"},
      {"\"cmd\":\"load_state\",\"path\":\"", "path must be a plain file name"},
      {"\"cmd\":\"dump_vram\",\"size\":16,\"path\":\"", "path must be a plain file name"},
      {"\"cmd\":\"audio_delivery_dump\",\"path\":\"", "path must be a plain file name"},
      {"\"cmd\":\"audio_wav\",\"action\":\"start\",\"path\":\"", "path must be a plain file name"},
      {"\"cmd\":\"snd_dump\",\"prefix\":\"", "prefix must be a plain file name part"},
  };
  testing::internal::CaptureStderr();
  int id = 0;
  for (const auto& c : commands) {
    for (const char* b : bytes) {
      ++id;
      const std::string request =
          "{\"id\":" + std::to_string(id) + "," + c.head + "n" + b + ".bin\"}";
      const std::vector<std::string> r = ask(request);
      ASSERT_EQ(r.size(), 1u) << request;
      EXPECT_EQ(r[0],
                "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":\"" + c.error + "\"}")
          << request;
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(err, "");
  std::vector<std::string> written;
  if (DIR* d = opendir(".")) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        written.push_back(e->d_name);
    closedir(d);
  }
  EXPECT_TRUE(written.empty()) << written.size() << " files, the first "
                               << (written.empty() ? "" : written[0]);
  // The same commands take a name in any language.
  EXPECT_EQ(
      ask("{\"id\":99,\"cmd\":\"save_state\",\"path\":\"caf\xc3\xa9 \xe2\x82\xac.bin\"}")[0],
      "{\"id\":99,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"caf\xc3\xa9 \xe2\x82\xac.bin\"}");
  EXPECT_EQ(asked, 1);
}

// Every string field is held whole or refused: a value one byte longer than
// its field holds is answered with the field's limit, the host is not
// asked, and nothing is written, least of all the file its first bytes
// name. A value of exactly the limit is taken as it is.
TEST_F(CmdServerTest, FieldsLongerThanTheyHoldAreRefusedWhole) {
  static std::vector<std::string> asked;
  asked.clear();
  g_cmd_host_hooks.native_save = [](const char* p) { return asked.push_back(p), 1; };
  g_cmd_host_hooks.native_load = [](const char* p) { return asked.push_back(p), 1; };
  g_cmd_host_hooks.screenshot_write = [](const char* p) { return asked.push_back(p), 1; };
  g_cmd_host_hooks.widescreen_custom_mode_set = [](const char* m, int, int) {
    return asked.push_back(m), 1;
  };
  // Values of n bytes; a cut one would be another valid value.
  auto name = [](size_t n) { return std::string(n - 4, 'k') + ".bin"; };
  auto addr = [](size_t n) { return "0x" + std::string(n - 8, '0') + "FF8000"; };
  auto keys = [](size_t n) { return "0x" + std::string(n - 4, '0') + "41"; };
  auto word = [](size_t n) { return std::string(n - 4, ',') + "vram"; };
  const struct {
    const char* head;  // the request up to the value's opening quote
    const char* key;
    size_t limit;
    std::function<std::string(size_t)> make;
    // The command writes the file it names in the working directory.
    bool writes_cwd;
    bool hooked;  // the command hands the value to the host
    // The whole reply to the value of exactly the limit, when it names what
    // the command made of it (nullptr: not looked at beyond "too long").
    std::string (*reply_at_limit)(int id, const std::string& value);
  } cases[] = {
      {"\"cmd\":\"screenshot\",\"path\":\"", "path", 255, name, false, true, nullptr},
      {"\"cmd\":\"save_state\",\"path\":\"", "path", 255, name, false, true, nullptr},
      {"\"cmd\":\"load_state\",\"path\":\"", "path", 255, name, false, true, nullptr},
      {"\"cmd\":\"dump_vram\",\"size\":16,\"path\":\"", "path", 255, name, true, false, nullptr},
      {"\"cmd\":\"audio_delivery_dump\",\"path\":\"", "path", 255, name, true, false, nullptr},
      {"\"cmd\":\"audio_wav\",\"action\":\"start\",\"path\":\"", "path", 255, name, true, false,
       nullptr},
      // The names made of the prefix are whole: each suffix has its room.
      {"\"cmd\":\"snd_dump\",\"prefix\":\"", "prefix", 159, name, false, false,
       [](int id, const std::string& v) {
         return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":\"" + v +
                "chip_ring.txt, " + v + "snd_ring.txt and " + v +
                "z80_ram.bin not written: trace not compiled in\"}";
       }},
      {"\"cmd\":\"audio_wav\",\"action\":\"", "action", 31, word, false, false, nullptr},
      {"\"cmd\":\"fm_trace\",\"action\":\"", "action", 15, word, false, false, nullptr},
      {"\"cmd\":\"memory_write_log\",\"addrs\":[1],\"action\":\"", "action", 15, word, false, false,
       nullptr},
      {"\"cmd\":\"video_configure\",\"mode\":\"", "mode", 63, word, false, true, nullptr},
      {"\"cmd\":\"set_input\",\"keys\":\"", "keys", 31, keys, false, false, nullptr},
      {"\"cmd\":\"read_memory\",\"size\":1,\"addr\":\"", "addr", 31, addr, false, false, nullptr},
      {"\"cmd\":\"write_memory\",\"hex\":\"5A\",\"addr\":\"", "addr", 31, addr, false, false, nullptr},
      {"\"cmd\":\"watch\",\"addr\":\"", "addr", 31, addr, false, false, nullptr},
      {"\"cmd\":\"vdp_state\",\"include\":\"", "include", 63, word, false, false, nullptr},
      {"\"cmd\":\"get_frame\",\"frame\":3,\"include\":\"", "include", 255, word, false, false, nullptr},
      {"\"cmd\":\"frame_timeseries\",\"from\":1,\"to\":2,\"field\":\"", "field", 63, word, false,
       false, nullptr},
      {"\"cmd\":\"", "cmd", 63, word, false, false, nullptr},
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const std::string over = c.make(c.limit + 1);
    const std::string cut = over.substr(0, c.limit);
    if (c.writes_cwd) std::ofstream(cut, std::ios::binary) << "keep me\n";
    asked.clear();
    last_ = CommandPollResult{};
    const u8 ram_before = g_work_ram.bytes[0x8000];
    const int watches_before =
        int(std::count_if(std::begin(g_cmd_server.watchpoints), std::end(g_cmd_server.watchpoints),
                          [](const Watchpoint& w) { return w.active != 0; }));
    ++id;
    std::vector<std::string> r = ask("{\"id\":" + std::to_string(id) + "," + c.head + over + "\"}");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":\"" + c.key +
                        " too long (at most " + std::to_string(c.limit) + " bytes)\"}");
    EXPECT_TRUE(asked.empty()) << asked.size();
    EXPECT_EQ(last_.set_input, 0);
    EXPECT_EQ(g_work_ram.bytes[0x8000], ram_before);
    EXPECT_EQ(
        std::count_if(std::begin(g_cmd_server.watchpoints), std::end(g_cmd_server.watchpoints),
                      [](const Watchpoint& w) { return w.active != 0; }),
        watches_before);
    EXPECT_EQ(wav_capture_active(), 0);
    if (c.writes_cwd) {
      std::ifstream in(cut, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      EXPECT_EQ(ss.str(), "keep me\n");
      EXPECT_NE(access(over.c_str(), F_OK), 0);
    }
    // Exactly the limit: taken whole, and a name is used as it is.
    ++id;
    const std::string exact = c.make(c.limit);
    r = ask("{\"id\":" + std::to_string(id) + "," + c.head + exact + "\"}");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].find("too long"), std::string::npos) << r[0];
    if (c.reply_at_limit) {
      EXPECT_EQ(r[0], c.reply_at_limit(id, exact));
    }
    if (c.hooked) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], exact);
    }
    if (c.writes_cwd) {
      EXPECT_NE(r[0].find("\"ok\":true"), std::string::npos) << r[0];
      if (wav_capture_active()) wav_capture_stop();
      EXPECT_EQ(access(exact.c_str(), F_OK), 0);
    }
  }
}

TEST_F(CmdServerTest, HostHooksCarryFilesAndSwitches) {
  g_cmd_host_hooks.native_save = [](const char* p) {
    g_saved_path = p;
    return ++g_saved, 1;
  };
  g_cmd_host_hooks.native_load = [](const char*) { return 0; };
  g_cmd_host_hooks.widescreen_flag_set = [](int on) { return on ? 1 : 0; };
  EXPECT_EQ(ask("{\"id\":1,\"cmd\":\"save_state\"}")[0],
            "{\"id\":1,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"tcp_save.bin\"}");
  EXPECT_EQ(g_saved_path, "tcp_save.bin");
  EXPECT_EQ(ask("{\"id\":2,\"cmd\":\"save_state\",\"path\":\"slot 2.bin\"}")[0],
            "{\"id\":2,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"slot 2.bin\"}");
  EXPECT_EQ(ask("{\"id\":3,\"cmd\":\"load_state\",\"path\":\"x.bin\"}")[0],
            "{\"id\":3,\"ok\":false,\"error\":\"load_state failed\"}");
  EXPECT_EQ(ask("{\"id\":4,\"cmd\":\"ws_set\",\"on\":5}")[0],
            "{\"id\":4,\"ok\":true,\"ws_user_on\":1}");
  EXPECT_EQ(ask("{\"id\":5,\"cmd\":\"ws_set\",\"on\":0}")[0],
            "{\"id\":5,\"ok\":true,\"ws_user_on\":0}");
  EXPECT_EQ(ask("{\"id\":6,\"cmd\":\"ws_set\"}")[0], "{\"id\":6,\"ok\":true,\"ws_user_on\":1}");
  EXPECT_EQ(g_saved, 2);
  // A path the reply echoes goes through the escaper.
  cmd_reply_file(7, "screenshot", "a\"b\\c\x01.png", 1);
  const auto r = client_.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0],
            "{\"id\":7,\"ok\":true,\"cmd\":\"screenshot\",\"path\":\"a\\\"b\\\\c\\u0001.png\"}");
  expect_all_parse(r);
}

// A save that has to wait for its point: the reply says "pending", and one
// notice per request, shaped like a watchpoint's, says when it was written
// or given up; a client that left is told nothing, nor is the next one.
TEST_F(CmdServerTest, AWaitingSaveIsAnsweredPendingThenNoticed) {
  static std::vector<u32> numbers;
  numbers.clear();
  g_cmd_host_hooks.native_save = [](const char*) {
    numbers.push_back(deferred_save_begin());  // what the saver does when a save waits
    return 2;
  };
  g_cmd_host_hooks.native_load = [](const char*) { return 2; };  // only a save can wait
  ASSERT_TRUE(client_.send_all("{\"id\":1,\"cmd\":\"save_state\",\"path\":\"a.bin\"}\n"
                               "{\"id\":2,\"cmd\":\"save_state\",\"path\":\"b q.bin\"}\n"
                               "{\"id\":3,\"cmd\":\"load_state\",\"path\":\"a.bin\"}\n"));
  auto r = client_.await_lines(3, pumper());
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], "{\"id\":1,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"a.bin\",\"pending\":true}");
  EXPECT_EQ(r[1],
            "{\"id\":2,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"b q.bin\",\"pending\":true}");
  EXPECT_EQ(r[2], "{\"id\":3,\"ok\":true,\"cmd\":\"load_state\",\"path\":\"a.bin\"}");
  ASSERT_EQ(numbers.size(), 2u);
  deferred_save_end(numbers[1] + 100, 1);  // someone else's save: no line
  deferred_save_end(numbers[1], 0);
  deferred_save_end(numbers[0], 1);
  deferred_save_end(numbers[0], 1);  // told once only
  r = client_.await_lines(3, pumper(), 50);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0],
            "{\"save_state\":{\"id\":2,\"ok\":false,\"path\":\"b q.bin\",\"error\":\"save_state "
            "failed\"}}");
  EXPECT_EQ(r[1], "{\"save_state\":{\"id\":1,\"ok\":true,\"path\":\"a.bin\"}}");
  expect_all_parse(r);
  // Asked, then the client goes: the next client hears nothing of it.
  r = ask("{\"id\":4,\"cmd\":\"save_state\",\"path\":\"c.bin\"}");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":4,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"c.bin\",\"pending\":true}");
  client_.close_now();
  for (int i = 0; i < 100 && g_cmd_server.client_socket >= 0; ++i) {
    pump();
    usleep(1000);
  }
  TcpClient next;
  ASSERT_TRUE(next.connect_to(port_));
  pump();
  deferred_save_end(numbers[2], 1);
  EXPECT_TRUE(next.await_lines(1, pumper(), 30).empty());
}

TEST_F(CmdServerTest, BatchesRunInOrderAndFold) {
  // Two requests in one segment, quit in the middle, then set_input and off.
  ASSERT_TRUE(client_.send_all(
      "{\"id\":1,\"cmd\":\"ping\"}\n\n{\"id\":2,\"cmd\":\"quit\"}\r\n{\"id\":3,\"cmd\":\"set_"
      "input\",\"keys\":\"off\"}\n"
      "{\"id\":4,\"cmd\":\"set_input\",\"keys\":\"0x41\"}\n{\"id\":5,\"cmd\":\"quit\"}\n"));
  const auto r = client_.await_lines(5, pumper());
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], "{\"id\":1,\"ok\":true,\"frame\":9}");
  for (int i = 1; i < 5; ++i)
    EXPECT_EQ(r[size_t(i)], "{\"id\":" + std::to_string(i + 1) + ",\"ok\":true}");
  EXPECT_EQ(last_.quit, 1);
  EXPECT_EQ(last_.release, 1);
  EXPECT_EQ(last_.set_input, 1);
  EXPECT_EQ(last_.pad_mask, 0x41);
}

TEST_F(CmdServerTest, SetInputKeyForms) {
  const struct {
    const char* keys;
    int set, release, mask;
  } cases[] = {{"\"80\"", 1, 0, 0x80},   {"80", 1, 0, 0x50},  {"\"0x41\"", 1, 0, 0x41},
               {"\"release\"", 0, 1, 0}, {"\"zz\"", 1, 0, 0}, {"\"1FF\"", 1, 0, 0xFF}};
  for (const auto& c : cases) {
    last_ = CommandPollResult{};
    const auto r = ask(std::string("{\"id\":1,\"cmd\":\"set_input\",\"keys\":") + c.keys + "}");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], "{\"id\":1,\"ok\":true}");
    EXPECT_EQ(last_.set_input, c.set) << c.keys;
    EXPECT_EQ(last_.release, c.release) << c.keys;
    EXPECT_EQ(last_.pad_mask, c.mask) << c.keys;
  }
}

TEST_F(CmdServerTest, SplitRequestIsServedWhenItsLineFeedArrives) {
  ASSERT_TRUE(client_.send_all("{\"id\":1,\"cm"));
  EXPECT_TRUE(client_.await_lines(1, pumper(), 30).empty());
  ASSERT_TRUE(client_.send_all("d\":\"ping\"}"));
  EXPECT_TRUE(client_.await_lines(1, pumper(), 30).empty());
  ASSERT_TRUE(client_.send_all("\n"));
  const auto r = client_.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":1,\"ok\":true,\"frame\":9}");
}

TEST_F(CmdServerTest, LongestLineIsServedAndOneMoreDropsTheClient) {
  std::string line = "{\"id\":1,\"cmd\":\"ping\",\"pad\":\"";
  line += std::string(8190 - line.size() - 2, 'x') + "\"}";
  ASSERT_EQ(line.size(), 8190u);
  auto r = ask(line);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":1,\"ok\":true,\"frame\":9}");
  // 8,191 bytes without a line feed: dropped, nothing served.
  ASSERT_TRUE(client_.send_all(line + "x"));
  EXPECT_TRUE(client_.await_closed(pumper()));
  EXPECT_TRUE(client_.take_lines().empty());
  EXPECT_EQ(g_cmd_server.client_socket, -1);
  // The server goes on serving the next client.
  TcpClient next;
  ASSERT_TRUE(next.connect_to(port_));
  ASSERT_TRUE(next.send_all("{\"id\":2,\"cmd\":\"ping\"}\n"));
  r = next.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":2,\"ok\":true,\"frame\":9}");
}

TEST_F(CmdServerTest, ClientIsDroppedAtTheFirstLineThatIsNotAnObject) {
  const char* bad[] = {
      "POST / HTTP/1.1\r\nHost: 127.0.0.1:4382\r\nContent-Type: "
      "text/plain\r\n\r\n{\"id\":1,\"cmd\":\"quit\"}\n",
      "GET /?{\"cmd\":\"quit\"} HTTP/1.1\n",
      "{\"id\":1,\"cmd\":\"quit\"\n",
      "[{\"id\":1,\"cmd\":\"quit\"}]\n",
      "{\"id\":1,\"cmd\":\"ping\"}\n{\"id\":2,\"cmd\":\"quit\"}\0\n{\"id\":3,\"cmd\":\"quit\"}\n",
  };
  for (size_t k = 0; k < sizeof(bad) / sizeof(bad[0]); ++k) {
    last_ = CommandPollResult{};
    const std::string bytes =
        k == 4 ? std::string(bad[k], std::strlen(bad[k]) + 1 +
                                         std::strlen(bad[k] + std::strlen(bad[k]) + 1))
               : std::string(bad[k]);
    if (k > 0) {
      ASSERT_TRUE(client_.connect_to(port_));
    }
    ASSERT_TRUE(client_.send_all(bytes));
    EXPECT_TRUE(client_.await_closed(pumper())) << k;
    const auto lines = client_.take_lines();
    // Only the well-formed line before a NUL is served; nothing else runs.
    if (k == 4) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "{\"id\":1,\"ok\":true,\"frame\":9}");
    } else {
      EXPECT_TRUE(lines.empty()) << k;
    }
    EXPECT_EQ(last_.quit, 0) << k;
  }
}

TEST_F(CmdServerTest, ResetByPeerDropsTheClientAndTheNextIsServed) {
  ASSERT_TRUE(client_.send_all("{\"id\":1,\"cmd\":\"vdp_state\",\"include\":\"vram\"}\n"));
  pump();
  client_.reset_now();
  for (int i = 0; i < 50 && g_cmd_server.client_socket >= 0; ++i) {
    pump();
    usleep(1000);
  }
  EXPECT_EQ(g_cmd_server.client_socket, -1);
  TcpClient next;
  ASSERT_TRUE(next.connect_to(port_));
  const auto r = (next.send_all("{\"id\":2,\"cmd\":\"ping\"}\n"), next.await_lines(1, pumper()));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":2,\"ok\":true,\"frame\":9}");
}

TEST_F(CmdServerTest, PeerClosingMidReplyLeavesTheServerRunning) {
  // Large replies are queued; the peer goes away with them unread. Sending
  // the rest must not raise SIGPIPE (the test process would die).
  std::string burst;
  for (int i = 0; i < 20; ++i) burst += "{\"id\":1,\"cmd\":\"vdp_state\",\"include\":\"vram\"}\n";
  ASSERT_TRUE(client_.send_all(burst));
  pump();
  client_.close_now();
  for (int i = 0; i < 200 && g_cmd_server.client_socket >= 0; ++i) {
    pump();
    usleep(1000);
  }
  EXPECT_EQ(g_cmd_server.client_socket, -1);
  TcpClient next;
  ASSERT_TRUE(next.connect_to(port_));
  ASSERT_TRUE(next.send_all("{\"id\":2,\"cmd\":\"ping\"}\n"));
  EXPECT_EQ(next.await_lines(1, pumper()).size(), 1u);
}

TEST_F(CmdServerTest, ClientThatNeverReadsIsDroppedAndNoLineIsCut) {
  // Each request asks for ~131 KB; 300 of them are far past the queue's cap.
  const std::string req = "{\"id\":1,\"cmd\":\"vdp_state\",\"include\":\"vram\"}\n";
  std::string burst;
  for (int i = 0; i < 150; ++i) burst += req;
  int polls = 0;
  for (int round = 0; round < 2 && g_cmd_server.client_socket >= 0; ++round) {
    if (!client_.send_all(burst)) break;
    for (int i = 0; i < 40 && g_cmd_server.client_socket >= 0; ++i, ++polls) pump();
  }
  EXPECT_EQ(g_cmd_server.client_socket, -1) << "a client that never reads must be dropped";
  // What did reach the client is whole lines, each a complete reply.
  client_.await_closed(nullptr, 500);
  auto lines = client_.take_lines();
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    ASSERT_EQ(l.size(), lines[0].size());
    EXPECT_EQ(l.back(), '}');
  }
  expect_all_parse({lines.front(), lines.back()});
}

TEST_F(CmdServerTest, RunFramesIsAnsweredOnceWithTheFramesThatRan) {
  ASSERT_TRUE(
      client_.send_all("{\"id\":1,\"cmd\":\"run_frames\",\"count\":3}\n{\"id\":2,\"cmd\":\"run_"
                       "frames\",\"count\":5}\n"));
  auto r = client_.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":1,\"ok\":false,\"error\":\"superseded by a later run_frames\"}");
  EXPECT_EQ(last_.run_frames, 5u);
  EXPECT_EQ(g_cmd_server.run_frames_id, 2);
  cmd_reply_frames_run(4);
  r = client_.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":2,\"ok\":true,\"frames_run\":4}");
  EXPECT_EQ(g_cmd_server.run_frames_id, -1);
  cmd_reply_frames_run(4);  // nothing pending: nothing sent
  EXPECT_TRUE(client_.await_lines(1, pumper(), 20).empty());
  // A request still pending when the run ends is answered at stop.
  ASSERT_TRUE(client_.send_all(
      "{\"id\":3,\"cmd\":\"run_frames\",\"count\":36000}\n{\"id\":4,\"cmd\":\"quit\"}\n"));
  r = client_.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":4,\"ok\":true}");
  cmd_server_stop();
  client_.await_closed(nullptr, 500);
  r = client_.take_lines();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0],
            "{\"id\":3,\"ok\":false,\"error\":\"the run ended before the requested frames ran\"}");
}

TEST_F(CmdServerTest, RunFramesWithoutClientClearsThePendingId) {
  ASSERT_TRUE(client_.send_all("{\"id\":9,\"cmd\":\"run_frames\",\"count\":2}\n"));
  for (int i = 0; i < 100 && g_cmd_server.run_frames_id < 0; ++i) {
    pump();
    usleep(1000);
  }
  ASSERT_EQ(g_cmd_server.run_frames_id, 9);
  client_.close_now();
  for (int i = 0; i < 100 && g_cmd_server.client_socket >= 0; ++i) {
    pump();
    usleep(1000);
  }
  cmd_reply_frames_run(2);
  EXPECT_EQ(g_cmd_server.run_frames_id, -1);
}

TEST_F(CmdServerTest, WatchpointsReportTheNetChangeOfAPoll) {
  auto r = ask("{\"id\":1,\"cmd\":\"watch\",\"addr\":\"FF0040\"}");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":1,\"ok\":true,\"slot\":0,\"addr\":\"0x0040\"}");
  g_work_ram.bytes[0x40] = 7;
  g_work_ram.bytes[0x40] = 9;  // several changes in one frame: one line
  r = client_.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"watchpoint\":{\"addr\":\"0x0040\",\"old\":0,\"new\":9,\"frame\":9}}");
  g_work_ram.bytes[0x40] = 1;
  g_work_ram.bytes[0x40] = 9;  // changed and changed back: nothing
  EXPECT_TRUE(client_.await_lines(1, pumper(), 20).empty());
  // Nine watches: the ninth finds every slot taken.
  for (int i = 1; i < 8; ++i) {
    r = ask("{\"id\":2,\"cmd\":\"watch\",\"addr\":\"40\"}");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0],
              "{\"id\":2,\"ok\":true,\"slot\":" + std::to_string(i) + ",\"addr\":\"0x0040\"}");
  }
  r = ask("{\"id\":3,\"cmd\":\"watch\",\"addr\":\"40\"}");
  EXPECT_EQ(r[0], "{\"id\":3,\"ok\":false,\"error\":\"all 8 watchpoint slots full\"}");
  // A change while no client is connected is told to the next one.
  client_.close_now();
  for (int i = 0; i < 100 && g_cmd_server.client_socket >= 0; ++i) {
    pump();
    usleep(1000);
  }
  g_work_ram.bytes[0x40] = 11;
  TcpClient next;
  ASSERT_TRUE(next.connect_to(port_));
  r = next.await_lines(8, pumper());
  ASSERT_EQ(r.size(), 8u);
  for (const auto& l : r)
    EXPECT_EQ(l, "{\"watchpoint\":{\"addr\":\"0x0040\",\"old\":9,\"new\":11,\"frame\":9}}");
  expect_all_parse(r);
}

TEST_F(CmdServerTest, SecondClientWaitsForTheFirst) {
  TcpClient second;
  ASSERT_TRUE(second.connect_to(port_));
  ASSERT_TRUE(second.send_all("{\"id\":2,\"cmd\":\"ping\"}\n"));
  EXPECT_TRUE(second.await_lines(1, pumper(), 30).empty());
  EXPECT_EQ(ask("{\"id\":1,\"cmd\":\"ping\"}").size(), 1u);
  client_.close_now();
  const auto r = second.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":2,\"ok\":true,\"frame\":9}");
}

TEST_F(CmdServerTest, LargeRepliesParseWhole) {
  // A whole frame with every member, the live VDP with all lists, the Z80 with RAM.
  const std::vector<std::string> reqs = {
      "{\"id\":1,\"cmd\":\"get_frame\",\"frame\":9,\"include\":\"cram,all\"}",
      "{\"id\":2,\"cmd\":\"vdp_state\",\"include\":\"vsram,vram,cram\"}",
      "{\"id\":3,\"cmd\":\"z80_state\",\"include_ram\":1}",
      "{\"id\":4,\"cmd\":\"get_frame\",\"frame\":0}",
      "{\"id\":5,\"cmd\":\"vdp_state\",\"include\":\"vram, cram\"}",
  };
  std::vector<std::string> r;
  for (const auto& q : reqs) {
    auto one = ask(q);
    ASSERT_EQ(one.size(), 1u) << q;
    r.push_back(one[0]);
  }
  expect_all_parse(r);
  const auto sizes = json_eval_lines(r,
                                     "[len(v.get('vdp', {}).get('vram', '')), len(v.get('wram', "
                                     "'')), len(v.get('z80', {}).get('ram', '')), "
                                     "'cram' in v.get('vdp', {}), 'vsram' in v.get('vdp', {})]");
  ASSERT_EQ(sizes.size(), 5u);
  EXPECT_EQ(sizes[0], "[131072, 131072, 16384, True, True]");
  EXPECT_EQ(sizes[1], "[131072, 0, 0, True, True]");
  EXPECT_EQ(sizes[2], "[0, 0, 16384, False, False]");
  EXPECT_EQ(sizes[3], "[0, 0, 0, False, False]");
  EXPECT_EQ(sizes[4], "[131072, 0, 0, False, False]");  // " cram" is not a token
  // vram comes before vsram whatever the list's order.
  EXPECT_LT(r[1].find("\"vram\":"), r[1].find("\"vsram\":"));
  const auto frame0 =
      json_eval_lines({r[3]},
                      "[v['fm'], v['psg'], v['game_data']['raw'], v['verify_pass'], "
                      "v['m68k']['flags'], v['m68k']['A'][7]]");
  ASSERT_EQ(frame0.size(), 1u);
  EXPECT_EQ(frame0[0],
            "[{'len': 0, 'raw': ''}, {'len': 0, 'raw': ''}, '" + std::string(128, '0') +
                "', -1, {'C': 0, 'V': 0, 'Z': 1, 'N': 0, 'X': 0, 'S': 1, 'imask': 7}, 16776704]");
}

}  // namespace

namespace {

std::string file_text(const char* path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST_F(CmdServerTest, TraceCommandsArmStopAndReport) {
  std::string forty = "[";
  for (int i = 0; i < 40; ++i) {
    if (i) forty += ",";
    forty += std::to_string(0xFF0000 + i);
  }
  forty += "]";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"id\":1,\"cmd\":\"fm_trace\"}", "{\"id\":1,\"active\":false,\"frames\":0}"},
      {"{\"id\":2,\"cmd\":\"fm_trace\",\"action\":\"on\",\"frames\":0}",
       "{\"id\":2,\"ok\":true,\"file\":\"fm_trace_native.log\",\"max_frames\":300,\"start_frame\":"
       "9}"},
      {"{\"id\":3,\"cmd\":\"fm_trace\"}", "{\"id\":3,\"active\":true,\"frames\":0}"},
      {"{\"id\":4,\"cmd\":\"fm_trace\",\"action\":\"pause\"}",
       "{\"id\":4,\"ok\":false,\"error\":\"action must be on or off\"}"},
      {"{\"id\":5,\"cmd\":\"fm_trace\",\"action\":\"off\"}", "{\"id\":5,\"ok\":true}"},
      {"{\"id\":5,\"cmd\":\"fm_trace\",\"action\":\"off\"}", "{\"id\":5,\"ok\":true}"},
      {"{\"id\":6,\"cmd\":\"memory_write_log\"}",
       "{\"id\":6,\"active\":false,\"frames\":0,\"addrs\":0}"},
      {"{\"id\":7,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[16751906, "
       "0xFF9D24,\t0x1FF9D22]}",
       "{\"id\":7,\"ok\":true,\"file\":\"mem_write_log_native.log\",\"max_frames\":600,\"addrs\":"
       "3}"},
      {"{\"id\":8,\"cmd\":\"memory_write_log\"}",
       "{\"id\":8,\"active\":true,\"frames\":0,\"addrs\":3}"},
      // A refused request leaves the running log exactly as it was.
      {"{\"id\":9,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[]}",
       "{\"id\":9,\"ok\":false,\"error\":\"addrs empty\"}"},
      {"{\"id\":10,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[1,\"FF0000\"]}",
       "{\"id\":10,\"ok\":false,\"error\":\"addrs must hold bare numbers\"}"},
      {"{\"id\":10,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[12abc]}",
       "{\"id\":10,\"ok\":false,\"error\":\"addrs must hold bare numbers\"}"},
      {"{\"id\":11,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":5}",
       "{\"id\":11,\"ok\":false,\"error\":\"addrs must be an array\"}"},
      {"{\"id\":12,\"cmd\":\"memory_write_log\",\"action\":\"on\"}",
       "{\"id\":12,\"ok\":false,\"error\":\"missing addrs array\"}"},
      {"{\"id\":13,\"cmd\":\"memory_write_log\"}",
       "{\"id\":13,\"active\":true,\"frames\":0,\"addrs\":3}"},
      {"{\"id\":14,\"cmd\":\"memory_write_log\",\"action\":\"maybe\"}",
       "{\"id\":14,\"ok\":false,\"error\":\"action must be on or off\"}"},
      {"{\"id\":15,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"frames\":-5,\"addrs\":" +
           forty + "}",
       "{\"id\":15,\"ok\":true,\"file\":\"mem_write_log_native.log\",\"max_frames\":600,\"addrs\":"
       "32}"},
      {"{\"id\":16,\"cmd\":\"memory_write_log\",\"action\":\"off\"}", "{\"id\":16,\"ok\":true}"},
      {"{\"id\":17,\"cmd\":\"memory_write_log\"}",
       "{\"id\":17,\"active\":false,\"frames\":0,\"addrs\":32}"},
      {"{\"id\":18,\"cmd\":\"snd_dump\",\"prefix\":\"out/\"}",
       "{\"id\":18,\"ok\":false,\"error\":\"prefix must be a plain file name part\"}"},
      // This build has no trace to dump: nothing is written, and the reply
      // says so rather than naming files that are not there.
      {"{\"id\":19,\"cmd\":\"snd_dump\",\"prefix\":\"run1_\"}",
       "{\"id\":19,\"ok\":false,\"error\":\"run1_chip_ring.txt, run1_snd_ring.txt and "
       "run1_z80_ram.bin not written: trace not compiled in\"}"},
      {"{\"id\":20,\"cmd\":\"snd_dump\"}",
       "{\"id\":20,\"ok\":false,\"error\":\"chip_ring.txt, snd_ring.txt and z80_ram.bin not "
       "written: trace not compiled in\"}"},
      {"{\"id\":21,\"cmd\":\"audio_stats\"}",
       "{\"id\":21,\"ok\":true,\"last_fm_frames\":0,\"last_psg_frames\":0,\"total_fm_frames\":0,"
       "\"total_psg_frames\":0,"
       "\"total_flushes\":0,\"dropped_flushes\":0,\"turbo_dropped_flushes\":0,\"underrun_flushes\":"
       "0,"
       "\"min_queued_bytes\":0,\"queued_bytes\":0,\"wav_active\":0}"},
  };
  std::vector<std::string> got;
  for (size_t k = 0; k < cases.size(); ++k) {
    const auto r = ask(cases[k].first);
    ASSERT_EQ(r.size(), 1u) << cases[k].first;
    EXPECT_EQ(r[0], cases[k].second) << cases[k].first;
    got.push_back(r[0]);
    if (k == 5) {
      EXPECT_EQ(file_text("fm_trace_native.log"),
                "# frame master_cycle address value a7 ret0 ret1 ret2 ret3\n");
    }
    if (k == 13) {
      EXPECT_EQ(g_mem_write_log.range_count, 3);
      EXPECT_EQ(g_mem_write_log.range_lo[2], 0xFF9D22u);
    }
  }
  expect_all_parse(got);
  const std::string log = file_text("mem_write_log_native.log");
  EXPECT_NE(log.find("# watching: 0xFF0000 0xFF0001"), std::string::npos) << log;
  EXPECT_NE(log.find(" 0xFF001F\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("0xFF0020"), std::string::npos) << log;
  EXPECT_NE(access("run1_chip_ring.txt", F_OK), 0);  // the dump entries are not built in
}

TEST_F(CmdServerTest, WavCaptureGoesToTheWorkingDirectory) {
  auto r = ask("{\"id\":1,\"cmd\":\"audio_wav\",\"action\":\"start\",\"path\":\"cap.wav\"}");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":1,\"ok\":true}");
  r = ask("{\"id\":2,\"cmd\":\"audio_wav\",\"action\":\"status\"}");
  EXPECT_EQ(r[0], "{\"id\":2,\"ok\":true,\"active\":1}");
  r = ask("{\"id\":3,\"cmd\":\"audio_wav\",\"action\":\"stop\"}");
  EXPECT_EQ(r[0], "{\"id\":3,\"ok\":true}");
  EXPECT_EQ(access("cap.wav", F_OK), 0);
  r = ask("{\"id\":4,\"cmd\":\"audio_delivery_dump\"}");
  EXPECT_EQ(r[0], "{\"id\":4,\"ok\":true,\"path\":\"audio_delivery_ring.txt\"}");
  EXPECT_EQ(access("audio_delivery_ring.txt", F_OK), 0);
}

}  // namespace

namespace {

TEST_F(CmdServerTest, ReplyThatCouldNotBeBuiltIsAnsweredWithAnError) {
  JsonBuffer b;
  ASSERT_EQ(json_buffer_init(&b), 1);
  json_printf(&b, "{\"id\":5,\"ok\":true,\"part\":");
  b.failed = true;  // as after a growth the allocator refused
  cmd_send_buffer(5, &b);
  json_buffer_free(&b);
  const auto r = client_.await_lines(1, pumper());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":5,\"ok\":false,\"error\":\"reply too large for the memory available\"}");
}

// snd_dump says of each file whether it holds its dump: only those that do
// are named, and each one that does not is named with its reason.
TEST(SndDumpReply, SaysWhichFilesWereWrittenAndWhyOthersWereNot) {
  const char* const names[3] = {"a_chip_ring.txt", "a_snd_ring.txt", "a_z80_ram.bin"};
  const char* full = "No space left on device";
  const struct {
    const char* why[3];
    const char* reply;
  } cases[] = {
      {{nullptr, nullptr, nullptr},
       "{\"id\":7,\"ok\":true,\"chip_ring\":\"a_chip_ring.txt\",\"snd_ring\":\"a_snd_ring.txt\","
       "\"z80_ram\":\"a_z80_ram.bin\"}"},
      {{kTraceNotCompiledIn, kTraceNotCompiledIn, kTraceNotCompiledIn},
       "{\"id\":7,\"ok\":false,\"error\":\"a_chip_ring.txt, a_snd_ring.txt and a_z80_ram.bin not "
       "written: trace not compiled in\"}"},
      {{nullptr, full, nullptr},
       "{\"id\":7,\"ok\":false,\"error\":\"a_snd_ring.txt not written: No space left on device\","
       "\"chip_ring\":\"a_chip_ring.txt\",\"z80_ram\":\"a_z80_ram.bin\"}"},
      {{full, nullptr, "it is a FIFO, not a regular file"},
       "{\"id\":7,\"ok\":false,\"error\":\"a_chip_ring.txt not written: No space left on device; "
       "a_z80_ram.bin not written: it is a FIFO, not a regular file\",\"snd_ring\":\"a_snd_ring."
       "txt\"}"},
      {{full, full, "say \"no\""},
       "{\"id\":7,\"ok\":false,\"error\":\"a_chip_ring.txt not written: No space left on device; "
       "a_snd_ring.txt not written: No space left on device; a_z80_ram.bin not written: say "
       "\\\"no\\\"\"}"},
      {{full, nullptr, full},
       "{\"id\":7,\"ok\":false,\"error\":\"a_chip_ring.txt and a_z80_ram.bin not written: No "
       "space left on device\",\"snd_ring\":\"a_snd_ring.txt\"}"},
  };
  std::vector<std::string> got;
  for (const auto& c : cases) {
    JsonBuffer b;
    ASSERT_EQ(json_buffer_init(&b), 1);
    snd_dump_reply(&b, 7, names, c.why);
    got.push_back(b.data);
    json_buffer_free(&b);
    EXPECT_EQ(got.back(), c.reply);
  }
  const std::vector<std::string> verdicts = json_check_lines(got);
  ASSERT_EQ(verdicts.size(), got.size()) << "python3 could not check the replies";
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(verdicts[i].rfind("ok ", 0), 0u) << got[i];
}

}  // namespace

#include "runtime/bus/bus.h"
#include "runtime/engine/tick_types.h"

namespace {

TEST_F(CmdServerTest, JoypadProbeLeavesThePortAsItFoundIt) {
  pad_set_buttons(0, kPadUp | kPadStart);
  g_machine.bus.six_button[0] = 1;
  g_machine.bus.th_count[0] = 1;
  g_machine.bus.pad_data[0] = 0x40;
  g_machine.bus.th_state[0] = 0x40;
  g_work_ram.bytes[0xF604] = 0x81;
  g_work_ram.bytes[0xF605] = 0x80;
  const std::string expected =
      "{\"id\":1,\"ok\":true,\"phase0_raw\":\"0x12\",\"phase1_raw\":\"0x7E\",\"combined\":\"0x7E\","
      "\"buttons\":\"0x81\",\"F604_held\":\"0x81\",\"F605_press\":\"0x80\"}";
  for (int k = 0; k < 2; ++k) {
    const auto r = ask("{\"id\":1,\"cmd\":\"read_joypad_port\"}");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], expected) << k;
    EXPECT_EQ(g_machine.bus.th_count[0], 1) << k;
    EXPECT_EQ(g_machine.bus.pad_data[0], 0x40) << k;
    EXPECT_EQ(g_machine.bus.th_state[0], 0x40) << k;
  }
}

TEST_F(CmdServerTest, VdpEventsSelectTheNewestMatchesOfTheWindow) {
  // 20,000 events so far; the ring holds the last 16,384. Kinds alternate
  // 1, 2, 1, 2 ... by sequence number; one slot holds a stale entry.
  for (u32 s = 20000 - kVdpEventRingSize; s < 20000; ++s) {
    VdpEvent& e = g_vdp_events.entries[s & kVdpEventRingMask];
    e = VdpEvent{};
    e.seq = s;
    e.kind = u8(1 + (s & 1));
    e.value = u16(s);
  }
  g_vdp_events.entries[19999 & kVdpEventRingMask].seq = 3;  // not the event its number says
  g_vdp_events.next_seq = 20000;
  const auto ev = [](u32 s, u32 kind) {
    return "{\"seq\":" + std::to_string(s) + ",\"kind\":" + std::to_string(kind) +
           ",\"code\":0,\"reason\":0,\"vbl\":0,\"line\":0,\"addr\":0,\"value\":" +
           std::to_string(s & 0xFFFF) + ",\"inc\":0,\"len\":0,\"src\":0}";
  };
  auto r = ask("{\"id\":1,\"cmd\":\"vdp_events\",\"count\":2}");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":1,\"ok\":true,\"seq_end\":20000,\"matches\":16383,\"events\":[" +
                      ev(19997, 2) + "," + ev(19998, 1) + "],\"emitted\":2}");
  r = ask("{\"id\":2,\"cmd\":\"vdp_events\",\"count\":-5,\"kind\":2}");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":2,\"ok\":true,\"seq_end\":20000,\"matches\":8191,\"events\":[" +
                      ev(19997, 2) + "],\"emitted\":1}");
  r = ask("{\"id\":3,\"cmd\":\"vdp_events\",\"count\":99999}");
  ASSERT_EQ(r.size(), 1u);
  const auto n = json_eval_lines(r, "[v['emitted'], len(v['events']), v['events'][0]['seq']]");
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0], "[16383, 16383, 3616]");
}

}  // namespace

#include "game/spec.h"
#include "runtime/engine/scheduler_state.h"

namespace {

int extension_ping(const char* request, char* reply, u32 capacity) {
  std::snprintf(reply, capacity, "{\"id\":%d,\"ok\":true,\"from\":\"game\"}",
                json_get_int(request, "id", 0));
  return 1;
}

TEST_F(CmdServerTest, GameExtensionsComeBeforeBuiltInCommands) {
  static const CommandExtension kExtensions[] = {{"ping", extension_ping}};
  GameSpec spec = kGameSpec;
  spec.command_extensions = kExtensions;
  spec.command_extension_count = 1;
  const GameSpec* saved = g_spec;
  g_spec = &spec;
  auto r = ask("{\"id\":4,\"cmd\":\"ping\"}");
  g_spec = saved;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":4,\"ok\":true,\"from\":\"game\"}");
  r = ask("{\"id\":5,\"cmd\":\"ping\"}");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], "{\"id\":5,\"ok\":true,\"frame\":9}");
}

TEST_F(CmdServerTest, VblankInfoReportsTheSchedulerCounters) {
  const SchedulerState saved = g_sched;
  g_sched.cycle_acc = 1234;
  g_sched.sync_threshold = 109312;
  g_sched.frame_count = 5000000000ull;
  const auto r = ask("{\"id\":6,\"cmd\":\"vblank_info\"}");
  g_sched = saved;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0],
            "{\"id\":6,\"ok\":true,\"cycle_accum\":1234,\"threshold\":109312,\"imask\":7,\"frame_"
            "count\":5000000000}");
}

}  // namespace
