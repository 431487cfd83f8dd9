// Starts the built runner on the demo image with names and values one byte
// longer than the place the runner keeps them in: a command-server request,
// environment values, the image's own name and path, settings.ini and
// debug.ini lines. Each is refused in one line or reply, and the file its
// first bytes would name, written beforehand, keeps what it held. The same
// values one byte shorter (exactly the limit) are taken whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/support/runner_sandbox.h"
#include "tests/support/tcp_client.h"

namespace {

const char* kHeadless = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
const char* kKept = "keep me\n";

// Single-quoted for the shell; no value here holds a quote.
std::string q(const std::string& s) { return "'" + s + "'"; }

class LongNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string copy = "cp '" QVL_DEMO_GAME_BIN "' '" + box_.path("game.bin") + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }

  // A path of exactly n bytes ending in tail, relative to the sandbox (or,
  // absolute, starting with it), its directories made. No part of it is
  // longer than the file system takes. A relative path that would be too
  // long for the system with the sandbox in front of it names tail in the
  // sandbox through "./" steps, so that the test can reach what it names.
  std::string path_of(std::size_t n, const std::string& tail, bool absolute = false) {
    if (!absolute && box_.dir().size() + 1 + n > 4095) {
      std::string steps;
      while (steps.size() + 2 <= n - tail.size()) steps += "./";
      if (steps.size() < n - tail.size()) steps.insert(1, "/");  // ".//" for an odd count
      return steps + tail;
    }
    std::string p = absolute ? box_.dir() + "/" : "";
    while (n - p.size() > 250) p += std::string(200, 'd') + "/";
    std::error_code ec;
    std::filesystem::create_directories(absolute ? p : box_.path(p), ec);
    return p + std::string(n - p.size() - tail.size(), 'f') + tail;
  }
  std::string at(const std::string& path) const {
    return path[0] == '/' ? path : box_.path(std::filesystem::path(path).lexically_normal());
  }
  void keep(const std::string& path) { std::ofstream(at(path), std::ios::binary) << kKept; }
  std::string text_of(const std::string& path) const { return sandbox_read_file(at(path)); }
  bool exists(const std::string& path) const { return access(at(path).c_str(), F_OK) == 0; }

  // Runs a few frames; what it printed.
  std::string run(const std::string& env, const std::string& args = "game.bin", int status = 0) {
    const int got = box_.run(std::string(kHeadless) + " " + env, "--turbo --max-frames 3 " + args,
                             "timeout -s KILL 60");
    const std::string out = box_.out() + box_.err();
    EXPECT_EQ(got, status) << out;
    return out;
  }

  RunnerSandbox box_{"qvl_long"};
};

bool has(const std::string& out, const std::string& line) {
  return out.find(line) != std::string::npos;
}

// The environment: one line naming the setting, the feature off, nothing
// written, and the run ends with 3 (a file it was asked for is lost); at the
// limit, the feature works under the whole name.
TEST_F(LongNames, EnvironmentValuesAreHeldWholeOrRefused) {
  const struct {
    const char* setting;
    const char* tag;
    const char* outcome;
    std::size_t limit;
    bool absolute;
    const char* extra_env;   // what else the run needs
    const char* extra_args;  // before the image
    const char* cut_suffix;  // what a cut made of the whole value and its suffix keeps of it
    const char* done;        // the line of a run that used the value, before the value; ""
                             // when it prints none (the file written is looked at)
    std::size_t over;        // the bytes of the value refused (0: one more than the limit)
  } cases[] = {
      {"QUARVEL_YIELD_LOG", "yield-log", "no yield log", 511, false, "", "--yield-log", "",
       "[yield-log] writing ", 0},
      {"QUARVEL_AUDIO_PREDRC", "PREDRC", "no pre-resample dump", 591, false, "", "", ".psg.s1",
       "[PREDRC] dumping pre-resample mixer output to ", 0},
      {"QUARVEL_SCREENSHOT_AT_EXIT", "SCREENSHOT", "no screenshot at exit", 511, true, "", "", "",
       "[SCREENSHOT] wrote ", 0},
      {"QUARVEL_PRESENT_DUMP", "PRESENT-DUMP", "no present dump", 511, true,
       "QUARVEL_PRESENT_FRAME=1", "", "", "[PRESENT-DUMP] wrote ", 0},
      // Handed to the system as they are: its own limit. A value longer
      // than a message shows whole (4,096 bytes) is named by its length.
      {"QUARVEL_FRAME_LOG", "frame-log", "no frame log", 4095, false, "", "", "", "", 0},
      {"QUARVEL_FRAME_LOG", "frame-log", "no frame log", 4095, false, "", "", "", "", 4097},
      {"QUARVEL_AUDIO_WRITEDUMP", "audio-queue", "no write dump", 4095, false, "", "", "", "", 0},
      {"QUARVEL_AUDIO_APPLIEDDUMP", "MIXER", "no applied-write dump", 4095, false, "", "", "", "",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.over));
    // Over the limit: the name a cut would make is a file already.
    const std::string cut = path_of(c.limit, "o", c.absolute);
    const std::string over = cut + std::string(c.over ? c.over - c.limit : 1, 'x');
    const std::string kept = c.cut_suffix[0] ? over + c.cut_suffix : cut;
    keep(kept);
    // A file the user named and did not get fails the run.
    std::string out = run(std::string(c.extra_env) + " " + c.setting + "=" + q(over),
                          std::string(c.extra_args) + " game.bin", 3);
    std::string line = std::string(c.tag);
    line.insert(0, 1, '[');
    line += std::string("] ") + c.setting + " is too long (" + std::to_string(over.size()) +
            " bytes, at most " + std::to_string(c.limit) + ")" +
            (over.size() > 4096 ? "" : ": " + over) + "; " + c.outcome + "\n";
    EXPECT_TRUE(has(out, line)) << out;
    if (c.done[0]) {
      EXPECT_FALSE(has(out, c.done)) << out;
    }
    EXPECT_EQ(text_of(kept), kKept);
    EXPECT_FALSE(exists(over));
    EXPECT_FALSE(exists(over + ".fm.s16"));
    // Exactly the limit.
    const std::string exact = path_of(c.limit, "e", c.absolute);
    out = run(std::string(c.extra_env) + " " + c.setting + "=" + q(exact),
              std::string(c.extra_args) + " game.bin");
    EXPECT_FALSE(has(out, "too long")) << out;
    if (c.done[0]) {
      EXPECT_TRUE(has(out, c.done + exact)) << out;
    } else {
      EXPECT_NE(text_of(exact), "");
    }
    if (std::string(c.setting) == "QUARVEL_AUDIO_PREDRC") {
      EXPECT_TRUE(exists(exact + ".fm.s16"));
      EXPECT_TRUE(exists(exact + ".psg.s16"));
    } else {
      EXPECT_TRUE(exists(exact));
    }
    std::remove(at(exact).c_str());  // the next row's name may be the same file
  }
}

// The logs and dumps opened under the value itself: a file or directory
// name of more than 255 bytes in it is refused in one line, not left to a
// failed open that says nothing, and the run ends with 3; a name of 255
// bytes is written.
TEST_F(LongNames, LogNamesLongerThanTheSystemTakesAreNamed) {
  const struct {
    const char* setting;
    const char* tag;
    const char* outcome;
  } cases[] = {
      {"QUARVEL_FRAME_LOG", "frame-log", "no frame log"},
      {"QUARVEL_AUDIO_WRITEDUMP", "audio-queue", "no write dump"},
      {"QUARVEL_AUDIO_APPLIEDDUMP", "MIXER", "no applied-write dump"},
  };
  const struct {
    std::string value;
    std::size_t name;  // the bytes of its name that is too long
  } values[] = {
      {std::string(256, 'a'), 256},
      {"d/" + std::string(300, 'b'), 300},
      {std::string(300, 'c') + "/x", 300},
  };
  std::filesystem::create_directories(box_.path("d"));
  for (const auto& c : cases) {
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(c.setting) + " " + v.value);
      const std::string out = run(std::string(c.setting) + "=" + q(v.value), "game.bin", 3);
      std::string line = std::string(c.tag) + "] " + c.setting + " names a file or directory of ";
      line += std::to_string(v.name) + " bytes (at most 255): " + v.value + "; " + c.outcome;
      EXPECT_TRUE(has(out, "[" + line + "\n")) << out;
    }
    const std::string exact = "d/" + std::string(255, 'e');
    const std::string out = run(std::string(c.setting) + "=" + q(exact));
    EXPECT_FALSE(has(out, "names a file")) << out;
    EXPECT_NE(text_of(exact), "");
    std::remove(at(exact).c_str());
  }
}

// The demo image with a battery-RAM window in its header.
std::string battery_image(const std::string& demo) {
  std::string image = demo;
  if (image.size() <= 0x1C0u) return "";
  const unsigned char header[12] = {'R',  'A',  0xF8, 0x20, 0x00, 0x20,
                                    0x00, 0x01, 0x00, 0x20, 0x3F, 0xFF};
  image.replace(0x1B0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
  return image;
}

// The battery-RAM file is named after the image: a name that leaves no room
// for ".srm" within 255 bytes is refused, never shortened.
TEST_F(LongNames, BatteryRamNameIsNeverShortened) {
  const std::string image = battery_image(sandbox_read_file(box_.path("game.bin")));
  ASSERT_FALSE(image.empty());
  const std::string over = std::string(252, 'a') + ".b";  // "<252 a>.srm" is 256 bytes
  const std::string exact = std::string(251, 'a') + ".bin";
  std::ofstream(box_.path(over), std::ios::binary) << image;
  std::ofstream(box_.path(exact), std::ios::binary) << image;
  const std::string cut = std::string(252, 'a') + ".sr";
  keep(cut);
  std::string out = run("", q(over));
  EXPECT_TRUE(has(out, "[SRAM] save file name for " + over +
                           " would be longer than 255 bytes (the image's name without its "
                           "extension, then .srm); battery RAM will not be kept\n"))
      << out;
  EXPECT_FALSE(has(out, "[SRAM] IGNORING")) << out;
  EXPECT_EQ(text_of(cut), kKept);
  out = run("", q(exact));
  EXPECT_TRUE(
      has(out, "[SRAM] no save file yet (" + box_.path(std::string(251, 'a') + ".srm") + ")"))
      << out;
}

// An image named with 248 bytes before its extension: "<name>.srm" is 252
// bytes, so "<name>.srm.tmp" is longer than a file name may be. The battery
// RAM one run writes is saved whole all the same, and the next run reads it
// back into the cartridge.
TEST_F(LongNames, BatteryRamOfA248ByteImageNameIsKeptAcrossRuns) {
  const std::string image = battery_image(sandbox_read_file(box_.path("game.bin")));
  ASSERT_FALSE(image.empty());
  const std::string stem(248, 'h');
  std::ofstream(box_.path(stem + ".bin"), std::ios::binary) << image;
  std::ofstream(box_.path("save.txt"))
      << "WAIT 2\nWRITE_RAM8 A130F1 01\nWRITE_RAM8 200001 5A\nWAIT 40\nEXIT 0\n";
  std::ofstream(box_.path("load.txt"))
      << "WAIT 2\nWRITE_RAM8 A130F1 01\nASSERT_RAM8 200001 5A\nEXIT 0\n";
  const std::string srm = box_.path(stem + ".srm");
  auto run_with = [&](const std::string& script) {
    const int status =
        box_.run(kHeadless, "--turbo --max-frames 200 --input-script " + script + " " +
                                q(stem + ".bin"),
                 "timeout -s KILL 60");
    EXPECT_EQ(status, 0) << box_.err();
    return box_.err();
  };
  std::string err = run_with("save.txt");
  EXPECT_TRUE(has(err, "[SRAM] flushed 16384 bytes to " + srm + "\n")) << err;
  EXPECT_FALSE(has(err, "[SRAM] cannot save")) << err;
  const std::string saved = sandbox_read_file(srm);
  ASSERT_EQ(saved.size(), 16384u);
  EXPECT_EQ(saved[1], '\x5A');
  for (const auto& e : std::filesystem::directory_iterator(box_.dir()))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  err = run_with("load.txt");
  EXPECT_TRUE(has(err, "[SRAM] loaded 16384/16384 bytes from " + srm + "\n")) << err;
  EXPECT_EQ(sandbox_read_file(srm), saved);
}

// A folder that states a longer file-name limit than it takes and makes no
// hard links, as FAT and exFAT drives do on Linux (1,530 bytes stated, 255
// taken; a preloaded stand-in here): every name is taken on the system's
// word, not the folder's. The unread battery-RAM file of an image whose
// "<name>.srm.bak" the folder refuses is kept as a copy under the short
// name, the battery RAM goes through a short temporary name, and a
// screenshot whose own name the folder refuses says so with the system's
// reason, leaving nothing behind.
TEST_F(LongNames, AFolderThatStatesALongerLimitThanItTakesIsTakenAtItsWord) {
  const std::string image = battery_image(sandbox_read_file(box_.path("game.bin")));
  ASSERT_FALSE(image.empty());
  const std::string env = std::string(kHeadless) + " LD_PRELOAD=" + q(QVL_FILE_SYSTEM_STAND_IN) +
                          " QVL_STATED_LIMIT_DIR=" + q(box_.dir());
  std::ofstream(box_.path("save.txt"))
      << "WAIT 2\nWRITE_RAM8 A130F1 01\nWRITE_RAM8 200001 5A\nWAIT 40\nEXIT 0\n";
  const std::string unread(100, 'u');
  const struct {
    std::size_t stem;     // bytes of the image's name before ".bin"
    const char* kept_as;  // the backup's name beside the .srm; nullptr for "<srm>.bak"
    bool links;           // the folder makes hard links after all
  } cases[] = {
      {247, nullptr, false},  // "<251 bytes>.srm.bak" is 255 bytes: it fits
      {248, "quarvel.srm.bak", false}, {250, "quarvel.srm.bak", false},  // a .srm name of 254 bytes
      {251, "quarvel.srm.bak", false}, {250, "quarvel.srm.bak", true},
  };
  auto temporary_files = [&] {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(box_.dir()))
      if (e.path().extension() == ".tmp") found.push_back(e.path().filename());
    return found;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stem) + (c.links ? " with hard links" : ""));
    const std::string stem(c.stem, 'h');
    const std::string srm = box_.path(stem + ".srm");
    const std::string bak = c.kept_as ? box_.path(c.kept_as) : srm + ".bak";
    std::ofstream(box_.path(stem + ".bin"), std::ios::binary) << image;
    std::ofstream(srm, std::ios::binary) << unread;
    const int status =
        box_.run(env + (c.links ? " QVL_STATED_LIMIT_LINKS=1" : ""),
                 "--turbo --max-frames 200 --input-script save.txt " + q(stem + ".bin"),
                 "timeout -s KILL 60");
    const std::string err = box_.err();
    EXPECT_EQ(status, 0) << err;
    EXPECT_TRUE(has(
        err, "[SRAM] kept the unread " + srm + " as " + bak + (c.links ? "" : " (a copy)") + "\n"))
        << err;
    EXPECT_TRUE(has(err, "[SRAM] flushed 16384 bytes to " + srm + "\n")) << err;
    for (const char* wrong : {"could not keep", "lost", "cannot save"}) {
      EXPECT_FALSE(has(err, wrong)) << err;
    }
    EXPECT_EQ(sandbox_read_file(bak), unread);
    const std::string saved = sandbox_read_file(srm);
    ASSERT_EQ(saved.size(), 16384u);
    EXPECT_EQ(saved[1], '\x5A');
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
    std::remove(bak.c_str());
  }
  // A name of 256 bytes (too long for a script line: the screenshot at exit).
  // The run reaches its frame limit and ends as that end does, by itself
  // (not the time limit's kill, not a crash).
  const std::string shot = box_.path(std::string(252, 's') + ".png");
  const int status = box_.run(env + " QUARVEL_SCREENSHOT_AT_EXIT=" + q(shot),
                              "--turbo --max-frames 3 game.bin", "timeout -s KILL 60");
  const std::string err = box_.err();
  // The screenshot the user named was not written: the run fails.
  EXPECT_EQ(status, 3) << err;
  EXPECT_TRUE(
      has(err, "[SCREENSHOT] failed to write " + shot + ": " + std::strerror(ENAMETOOLONG) + "\n"))
      << err;
  EXPECT_TRUE(has(err,
                  "[SCREENSHOT] the screenshot QUARVEL_SCREENSHOT_AT_EXIT asked for was not "
                  "written; exit status 3\n"))
      << err;
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}

// The symbol table beside the image: its path is made from the image's, and
// a path that does not fit is not cut to another file's.
TEST_F(LongNames, SymbolTablePathIsNeverCut) {
  const std::string image = sandbox_read_file(box_.path("game.bin"));
  // Directories of 613 bytes (612 at the limit) with their final '/'.
  for (const std::size_t dir_bytes : {std::size_t(613), std::size_t(612)}) {
    SCOPED_TRACE(dir_bytes);
    const std::string dir = path_of(dir_bytes - 1, "", false) + "/";
    std::filesystem::create_directories(box_.path(dir));
    std::ofstream(box_.path(dir + "game.bin"), std::ios::binary) << image;
    const std::string csv = dir + "annotations_from_disasm.csv";
    const std::string cut = csv.substr(0, 639);
    std::ofstream(box_.path(cut), std::ios::binary) << "0x000200,entry_point\n";
    const std::string out = run("", q(dir + "game.bin"));
    if (dir_bytes == 613) {
      EXPECT_TRUE(has(out, "[crash_report] the symbol table's path beside " + dir +
                               "game.bin would be longer than 639 bytes; no symbols\n"))
          << out;
      EXPECT_FALSE(has(out, "[crash_report] loaded")) << out;
    } else {
      EXPECT_TRUE(has(out, "[crash_report] loaded 1 symbols from " + csv + "\n")) << out;
    }
  }
}

// settings.ini and debug.ini lines longer than the reader holds are
// refused whole; a line of exactly that length is read.
TEST_F(LongNames, SettingsLinesAreReadWholeOrRefused) {
  const int port = tcp_free_port();
  ASSERT_GT(port, 0);
  for (const std::size_t pad : {std::size_t(1), std::size_t(0)}) {
    SCOPED_TRACE(pad);
    // 511 characters with pad 0, one more with pad 1: cut, either would
    // read as the value before its blanks.
    std::ofstream(box_.path("settings.ini"))
        << "[video]\naspect=4:3" << std::string(501, ' ') << (pad ? "x" : "") << "\n";
    std::ofstream(box_.path("debug.ini")) << "port=" << port << "\ntarget_fps=30"
                                          << std::string(242, ' ') << (pad ? "0" : "") << "\n";
    const std::string out = run("");
    if (pad) {
      EXPECT_TRUE(has(out, "[settings] settings.ini line 2: longer than 511 characters; ignored\n"))
          << out;
      EXPECT_TRUE(has(out, "[settings] debug.ini line 2: longer than 255 characters; ignored\n"))
          << out;
      EXPECT_TRUE(has(out, "(native)\n")) << out;
      EXPECT_TRUE(has(out, "[pacer] target frame rate: 59.9401 fps\n")) << out;
    } else {
      EXPECT_FALSE(has(out, "longer than")) << out;
      EXPECT_TRUE(has(out, "(4:3)\n")) << out;
      EXPECT_TRUE(has(out, "[pacer] target frame rate: 30.0000 fps\n")) << out;
    }
  }
}

// The command server over TCP: a 300-byte name is refused and the file its
// first 255 bytes name keeps what it held; a 255-byte name is written.
TEST_F(LongNames, CommandServerRefusesANameLongerThan255Bytes) {
  const int port = tcp_free_port();
  ASSERT_GT(port, 0);
  std::ofstream(box_.path("debug.ini")) << "port=" << port << "\n";
  const std::string first = std::string(251, 'a') + ".wav";
  const std::string name300 = first + std::string(45, 'x');
  ASSERT_EQ(name300.size(), 300u);
  keep(first);
  const std::string exact = std::string(251, 'b') + ".wav";
  std::vector<std::string> replies;
  std::thread client([&] {
    TcpClient c;
    for (int i = 0; i < 60000 && !c.connect_to(port); ++i) usleep(1000);
    auto ask = [&](int id, const std::string& body) {
      const std::string reply = c.ask(id, body, 60000);
      if (!reply.empty()) replies.push_back(reply);
    };
    ask(1, "\"cmd\":\"audio_wav\",\"action\":\"start\",\"path\":\"" + name300 + "\"");
    ask(2, "\"cmd\":\"audio_wav\",\"action\":\"stop\"");
    ask(3, "\"cmd\":\"audio_wav\",\"action\":\"start\",\"path\":\"" + exact + "\"");
    ask(4, "\"cmd\":\"audio_wav\",\"action\":\"stop\"");
    ask(5, "\"cmd\":\"quit\"");
  });
  const int status = box_.run(std::string(kHeadless), "--turbo --max-frames 200000 game.bin",
                              "timeout -s KILL 120");
  client.join();
  EXPECT_EQ(status, 0) << box_.err();
  ASSERT_EQ(replies.size(), 5u) << box_.err();
  EXPECT_EQ(replies[0], "{\"id\":1,\"ok\":false,\"error\":\"path too long (at most 255 bytes)\"}");
  EXPECT_EQ(replies[1], "{\"id\":2,\"ok\":true}");
  EXPECT_EQ(replies[2], "{\"id\":3,\"ok\":true}");
  EXPECT_EQ(text_of(first), kKept);
  EXPECT_EQ(text_of(exact).substr(0, 4), "RIFF");
}

// The command server's files written whole under names of 251 to 255 bytes,
// where "<name>.tmp" is longer than a file name may be (or, at 251, is the
// longest there is); and beside a stale "<name>.tmp", where the fallback
// name with the runner's process id would be too long as well. A stale file
// is left as it was, and no temporary file stays behind.
TEST_F(LongNames, CommandServerWritesNamesOf251To255BytesWhole) {
  const int port = tcp_free_port();
  ASSERT_GT(port, 0);
  std::ofstream(box_.path("debug.ini")) << "port=" << port << "\n";
  struct Case {
    std::size_t len;
    bool stale;
  };
  std::vector<Case> cases;
  for (const std::size_t len : {251, 252, 253, 254, 255}) cases.push_back({len, false});
  for (const std::size_t len : {245, 251}) cases.push_back({len, true});
  // One name per command and case: save state, screenshot, VRAM dump.
  auto name_of = [&](const Case& c, char letter, const char* ext) {
    return std::string(c.len - 4, c.stale ? char(letter - 'a' + 'A') : letter) + ext;
  };
  std::vector<std::string> stale_files;
  for (const Case& c : cases)
    for (const std::string& n : {name_of(c, 's', ".bin"), name_of(c, 'p', ".png"),
                                 name_of(c, 'v', ".bin")}) {
      ASSERT_EQ(n.size(), c.len);
      if (c.stale) {
        std::ofstream(box_.path(n + ".tmp")) << "stale";
        stale_files.push_back(n + ".tmp");
      }
    }
  std::vector<std::string> replies, notices;
  std::thread client([&] {
    TcpClient t;
    for (int i = 0; i < 60000 && !t.connect_to(port); ++i) usleep(1000);
    int id = 0;
    for (const Case& c : cases) {
      const std::string save = name_of(c, 's', ".bin");
      std::string reply = t.ask(++id, "\"cmd\":\"save_state\",\"path\":\"" + save + "\"", 60000);
      replies.push_back(reply);
      if (reply.find("\"pending\":true") != std::string::npos) {
        // The notice follows once the save has been written or given up.
        const std::string tag = "{\"save_state\":{\"id\":" + std::to_string(id) + ",";
        std::string notice;
        for (int round = 0; round < 60000 && notice.empty() && !t.closed; ++round) {
          t.read_available();
          for (const std::string& l : t.take_lines())
            if (l.rfind(tag, 0) == 0) notice = l;
          if (notice.empty()) usleep(1000);
        }
        notices.push_back(notice);
      }
      replies.push_back(t.ask(++id,
                              "\"cmd\":\"screenshot\",\"path\":\"" + name_of(c, 'p', ".png") + "\"",
                              60000));
      replies.push_back(t.ask(++id,
                              "\"cmd\":\"dump_vram\",\"path\":\"" + name_of(c, 'v', ".bin") + "\"",
                              60000));
    }
    t.ask(++id, "\"cmd\":\"quit\"", 60000);
  });
  const int status = box_.run(std::string(kHeadless), "--turbo --max-frames 200000 game.bin",
                              "timeout -s KILL 120");
  client.join();
  EXPECT_EQ(status, 0) << box_.err();
  ASSERT_EQ(replies.size(), 3 * cases.size()) << box_.err();
  for (const std::string& r : replies) EXPECT_NE(r.find("\"ok\":true"), std::string::npos) << r;
  for (const std::string& n : notices) EXPECT_NE(n.find("\"ok\":true"), std::string::npos) << n;
  EXPECT_FALSE(has(box_.err(), "failed")) << box_.err();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.len) + (c.stale ? " beside a stale .tmp" : ""));
    // A save: its header's length and the body it announces.
    const std::string save = text_of(name_of(c, 's', ".bin"));
    ASSERT_GE(save.size(), 16u);
    EXPECT_EQ(save.substr(0, 7), "QROWNS4");
    const unsigned char* h = reinterpret_cast<const unsigned char*>(save.data());
    EXPECT_EQ(save.size(), 16u + (h[8] | h[9] << 8 | h[10] << 16 | unsigned(h[11]) << 24));
    // A picture: from its signature to its closing chunk.
    const std::string png = text_of(name_of(c, 'p', ".png"));
    ASSERT_GE(png.size(), 20u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(png.size() - 8), std::string("IEND\xAE\x42\x60\x82"));
    EXPECT_EQ(text_of(name_of(c, 'v', ".bin")).size(), 65536u);
  }
  for (const std::string& f : stale_files) EXPECT_EQ(text_of(f), "stale") << f;
  std::size_t temps = 0;
  for (const auto& e : std::filesystem::directory_iterator(box_.dir()))
    temps += e.path().extension() == ".tmp";
  EXPECT_EQ(temps, stale_files.size());
}

}  // namespace
