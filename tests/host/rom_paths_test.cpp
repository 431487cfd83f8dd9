#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/rom_file.h"
#include "runtime/common/crc32.h"
#include "runtime/common/output_file.h"
#include "runtime/common/paths.h"
#include "tests/support/temp_dir.h"

namespace {

void write_file(const std::string& path, size_t size, u8 fill = 0) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::vector<u8> bytes(size, fill);
  if (size) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, size, f), size);
  }
  std::fclose(f);
}

TEST(Crc32, StandardCheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(rom_crc32(reinterpret_cast<const u8*>(text), 9), 0xCBF43926u);
  EXPECT_EQ(rom_crc32(nullptr, 0), 0u);
  // Running form over pieces matches the one-shot form.
  u32 c = crc32_update(0, reinterpret_cast<const u8*>(text), 4);
  c = crc32_update(c, reinterpret_cast<const u8*>(text) + 4, 5);
  EXPECT_EQ(c, 0xCBF43926u);
}

TEST(RomFile, SizeLimitsAndReadErrors) {
  const test_dirs::TempDir tmp("qvl_rom");
  const std::string& dir = tmp.path();
  struct Case {
    const char* name;
    long size;
    int status;
  };
  const Case cases[] = {{"empty.bin", 0, 1}, {"one.bin", 1, 0}, {"max.bin", 8 * 1024 * 1024, 0},
                        {"big.bin", 8 * 1024 * 1024 + 1, 1}};
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    write_file(path, size_t(c.size), 0x11);
    u8* bytes = nullptr;
    long size = -1;
    EXPECT_EQ(rom_read_file(path.c_str(), &bytes, &size), c.status) << c.name;
    if (c.status == 0) {
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(size, c.size);
      EXPECT_EQ(bytes[c.size - 1], 0x11);
    } else {
      EXPECT_EQ(bytes, nullptr);
    }
    std::free(bytes);
  }
  u8* bytes = nullptr;
  long size = 0;
  // An open failure names the path it could not open.
  testing::internal::CaptureStderr();
  EXPECT_EQ(rom_read_file((dir + "/missing.bin").c_str(), &bytes, &size), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fopen: " + dir + "/missing.bin: " + std::strerror(ENOENT) + "\n");
  // Anything but a regular file is refused by its type, before any read: a
  // FIFO without a writer would otherwise block the start for ever.
  const std::string fifo = dir + "/pipe.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct TypeCase {
    std::string path;
    const char* type;
  };
  const TypeCase types[] = {{dir, "directory"}, {fifo, "FIFO"}, {"/dev/null", "character device"}};
  for (const TypeCase& c : types) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(rom_read_file(c.path.c_str(), &bytes, &size), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ROM image " + c.path + " is a " + c.type + ", not a regular file\n");
    EXPECT_EQ(bytes, nullptr);
  }
}

TEST(RomFile, IdentityChecks) {
  std::vector<u8> image(0x100000, 0);
  const u32 crc = rom_crc32(image.data(), image.size());
  char msg[400];
  struct Case {
    long size;
    u32 expected_size, expected_crc;
    int status;
    const char* starts;
  };
  const Case cases[] = {
      {0x100000, 0x100000, 0, 0, ""},
      {0x100000, 0x100000, crc, 0, ""},
      {0x100001, 0x100000, crc, 1, "ROM identity mismatch for Dravo: size=1048577, expected=1048576."},
      {0x100000, 0x100000, crc ^ 1, 1, "ROM identity mismatch for Dravo: CRC32="},
      {0x123, 0, 0, 0, ""},  // no size set: anything goes
  };
  std::vector<u8> bigger(0x100001, 0);
  for (const Case& c : cases) {
    const u8* bytes = c.size == 0x100001 ? bigger.data() : image.data();
    EXPECT_EQ(rom_identity_check(bytes, c.size, "Dravo", c.expected_size, c.expected_crc, msg,
                                 sizeof(msg)),
              c.status);
    EXPECT_EQ(std::string(msg).rfind(c.starts, 0), 0u) << msg;
  }
  // The CRC message shows both values and the absent title reads "game".
  rom_identity_check(image.data(), 0x100000, nullptr, 0x100000, 0xDEADBEEF, msg, sizeof(msg));
  char expect[300];
  std::snprintf(expect, sizeof(expect),
                "ROM identity mismatch for game: CRC32=%08X, expected=DEADBEEF. Refusing to execute "
                "address-specific recompiled code.\n",
                crc);
  EXPECT_STREQ(msg, expect);
}

// An image of the right size that cannot be the game (all zeros, random
// bytes) is named in one warning line; the game's own vector passes.
TEST(RomFile, ResetVectorMustBeTheGamesResetRoutine) {
  std::vector<u8> image(0x100000, 0);
  std::vector<u8> noise(0x100000);
  u32 seed = 12345;
  for (u8& b : noise) {
    seed = seed * 1103515245u + 12345u;
    b = u8(seed >> 16);
  }
  const u32 noise_vector = (u32(noise[4]) << 24) | (u32(noise[5]) << 16) | (u32(noise[6]) << 8) | noise[7];
  ASSERT_NE(noise_vector, kGameResetAddress);
  char msg[400];
  char expect[400];
  struct Case {
    const char* name;
    std::vector<u8>* bytes;
    u32 vector;  // placed at $000004 unless ~0
    int ok;
    u32 shown;
  };
  Case cases[] = {
      {"zeros", &image, ~0u, 0, 0},
      {"noise", &noise, ~0u, 0, noise_vector},
      {"game", &image, 0x00000200, 1, 0},
      {"off by one", &image, 0x00000202, 0, 0x202},
      {"upper byte set", &image, 0xFF000200, 0, 0xFF000200},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> bytes = *c.bytes;
    if (c.vector != ~0u)
      for (int i = 0; i < 4; ++i) bytes[4 + i] = u8(c.vector >> (24 - 8 * i));
    EXPECT_EQ(rom_reset_vector_check(bytes.data(), long(bytes.size()), "x.bin", msg, sizeof msg), c.ok);
    if (c.ok) {
      EXPECT_STREQ(msg, "");
    } else {
      std::snprintf(expect, sizeof expect,
                    "[ROM] warning: x.bin cannot be the game: its reset vector (the long at $000004) "
                    "is $%08X, not the game's reset routine $000200; running it anyway\n",
                    c.shown);
      EXPECT_STREQ(msg, expect);
    }
  }
  EXPECT_EQ(rom_reset_vector_check(image.data(), 6, "short.bin", msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "[ROM] warning: short.bin cannot be the game: 6 bytes hold no reset vector; running it anyway\n");

  // A path too long for the line is cut between two characters, escaped,
  // and the line still ends whole.
  std::string path = "\x1b";
  for (int i = 0; i < 500; ++i) path += "\xC3\xA9";
  ASSERT_EQ(rom_reset_vector_check(image.data(), long(image.size()), path.c_str(), msg, sizeof msg),
            0);
  const std::string line = msg;
  const std::string tail =
      "... cannot be the game: its reset vector (the long at $000004) is $00000000, not the game's "
      "reset routine $000200; running it anyway\n";
  ASSERT_GE(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
  EXPECT_EQ(line.rfind("[ROM] warning: \\x1b\xC3\xA9\xC3\xA9", 0), 0u) << line;
  // Every character is whole: each lead byte of an é is followed by its second.
  for (std::size_t i = 0; i < line.size(); ++i)
    EXPECT_TRUE(line[i] != '\xC3' || line[i + 1] == '\xA9') << i;

  // The runner's buffer holds the longest path messages show whole, each of
  // its bytes escaped.
  std::vector<char> whole(kRomWarningBytes);
  const std::string longest(kShownPathBytes, '\x1b');
  ASSERT_EQ(rom_reset_vector_check(image.data(), 6, longest.c_str(), whole.data(), whole.size()),
            0);
  std::string shown;
  for (std::size_t i = 0; i < kShownPathBytes; ++i) shown += "\\x1b";
  EXPECT_EQ(std::string(whole.data()),
            "[ROM] warning: " + shown +
                " cannot be the game: 6 bytes hold no reset vector; running it anyway\n");
}

TEST(FileChooser, RunsAnArgumentVectorAndReadsAllOutput) {
  char out[64];
  const char* echo[] = {"printf", "%s\n", "/path/with spaces;and $(no shell)", nullptr};
  EXPECT_EQ(run_capture(echo, out, sizeof(out)), 1);
  EXPECT_STREQ(out, "/path/with spaces;and $(no shell)");  // one newline stripped, nothing expanded
  const char* two_newlines[] = {"printf", "a\n\n", nullptr};
  EXPECT_EQ(run_capture(two_newlines, out, sizeof(out)), 1);
  EXPECT_STREQ(out, "a\n");
  const char* fails[] = {"sh", "-c", "echo /some/file; exit 1", nullptr};
  EXPECT_EQ(run_capture(fails, out, sizeof(out)), 0);  // non-zero exit = cancel
  EXPECT_STREQ(out, "");
  const char* missing[] = {"qvl-no-such-chooser", nullptr};
  EXPECT_EQ(run_capture(missing, out, sizeof(out)), -1);
  // Output longer than the buffer is refused, not cut.
  std::string longtext(200, 'x');
  const char* longer[] = {"printf", "%s", longtext.c_str(), nullptr};
  std::size_t bytes = 0;
  EXPECT_EQ(run_capture(longer, out, sizeof(out), &bytes), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(bytes, 200u);
  // The line end needs no room: 63 bytes and a newline fill 64 exactly.
  const std::string fits(sizeof(out) - 1, 'y');
  const char* at_limit[] = {"printf", "%s\n", fits.c_str(), nullptr};
  EXPECT_EQ(run_capture(at_limit, out, sizeof(out), &bytes), 1);
  EXPECT_EQ(std::string(out), fits);
  EXPECT_EQ(bytes, fits.size());
  const std::string one_more = fits + "y";
  const char* over_limit[] = {"printf", "%s\n", one_more.c_str(), nullptr};
  EXPECT_EQ(run_capture(over_limit, out, sizeof(out), &bytes), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(bytes, one_more.size());
}

TEST(FileChooser, MissingChoosersCountAsCancel) {
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  const char* old_display = std::getenv("DISPLAY");
  const std::string saved_display = old_display ? old_display : "";
  const test_dirs::TempDir empty("qvl_rom");
  setenv("PATH", empty.path().c_str(), 1);
  setenv("DISPLAY", ":7", 1);  // a session, so that the choosers are looked for
  char out[512] = "junk";
  EXPECT_EQ(file_dialog_choose_rom("Dravo", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
  setenv("PATH", saved.c_str(), 1);
  if (old_display) setenv("DISPLAY", saved_display.c_str(), 1); else unsetenv("DISPLAY");
}

TEST(FileChooser, PicksAFileOnlyInADesktopSession) {
  const test_dirs::TempDir tmp("qvl_rom");
  const std::string& dir = tmp.path();
  const std::string rom = dir + "/picked rom.bin";
  const std::string answer = dir + "/answer";
  const std::string status = dir + "/status";
  write_file(rom, 4);
  // Each stand-in marks that it ran (<name>.ran beside it), answers what the
  // case put in the answer file, with its line end, and exits with the
  // case's status.
  auto place_chooser = [&](const char* name, bool there) {
    const std::string file = dir + "/" + name;
    std::remove((file + ".ran").c_str());
    std::remove(file.c_str());
    if (!there) return;
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(
        f, "#!/bin/sh\n: > \"$0.ran\"\ncommand -p cat '%s'\nexit \"$(command -p cat '%s')\"\n",
        answer.c_str(), status.c_str());
    std::fclose(f);
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
  };
  // Files named by answers of 511 and 512 bytes (the limit and one over).
  std::string deep = dir;
  while (kChosenPathBytes - deep.size() > 250) {
    deep.append("/").append(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  const std::string at_limit = deep + "/" + std::string(kChosenPathBytes - deep.size() - 1, 'f');
  const std::string over = at_limit + "g";
  write_file(at_limit, 4);
  write_file(over, 4);
  const std::string with_escape = deep + "/\x1b]0;title\a" + std::string(300, 'h');
  auto saved = [](const char* name) {
    const char* v = std::getenv(name);
    return std::pair<bool, std::string>(v != nullptr, v ? v : "");
  };
  const auto path = saved("PATH"), display = saved("DISPLAY"), wayland = saved("WAYLAND_DISPLAY");
  setenv("PATH", dir.c_str(), 1);
  const std::string head = "[ROM] the file chooser's answer is too long (";
  // The choosers on the path: both, or the second alone.
  enum Choosers { kBoth, kSecondOnly };
  struct Case {
    const char* display;
    const char* wayland;
    std::string answer;  // what the chooser prints (with a line end unless empty)
    int result;
    std::string line;  // what it says on stderr
    int exit_status = 0;
    Choosers on_path = kBoth;
    const char* ran = "zenity";  // the choosers started, in a session
  };
  const Case cases[] = {
      {nullptr, nullptr, rom, 0, ""},
      {"", "", rom, 0, ""},
      {":7", nullptr, rom, 1, ""},
      {nullptr, "wayland-0", rom, 1, ""},
      {":7", nullptr, at_limit, 1, ""},
      {":7", nullptr, over, -1, head + "512 bytes, at most 511): " + over + "; no image opened\n"},
      {":7", nullptr, with_escape, -1,
       head + std::to_string(with_escape.size()) + " bytes, at most 511): " + deep +
           "/\\x1b]0;title\\x07" + std::string(300, 'h') + "; no image opened\n"},
      // The longest answer a message shows whole is named in full.
      {":7", nullptr, std::string(4096, 'x'), -1,
       head + "4096 bytes, at most 511): " + std::string(4096, 'x') + "; no image opened\n"},
      // Longer than a message shows whole: named by its length alone.
      {":7", nullptr, std::string(4097, 'x'), -1, head + "4097 bytes, at most 511); no image opened\n"},
      // A chooser that fails answers nothing, whatever it printed: a cancel,
      // with no line, and no second chooser.
      {":7", nullptr, "x", 0, "", 1},
      {":7", nullptr, rom, 0, "", 1},
      {":7", nullptr, "", 0, "", 1},
      // Only a chooser that is not there leads to the second.
      {":7", nullptr, rom, 1, "", 0, kSecondOnly, "kdialog"},
      {":7", nullptr, "", 0, "", 1, kSecondOnly, "kdialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.size());
    SCOPED_TRACE(c.exit_status);
    place_chooser("zenity", c.on_path == kBoth);
    place_chooser("kdialog", true);
    FILE* f = std::fopen(answer.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!c.answer.empty()) std::fprintf(f, "%s\n", c.answer.c_str());
    std::fclose(f);
    f = std::fopen(status.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%d\n", c.exit_status);
    std::fclose(f);
    if (c.display) setenv("DISPLAY", c.display, 1); else unsetenv("DISPLAY");
    if (c.wayland) setenv("WAYLAND_DISPLAY", c.wayland, 1); else unsetenv("WAYLAND_DISPLAY");
    char out[kChosenPathBytes + 1] = "junk";
    testing::internal::CaptureStderr();
    EXPECT_EQ(file_dialog_choose_rom("Dravo", out, sizeof(out)), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(std::string(out), c.result == 1 ? c.answer : "");
    const bool session = (c.display && *c.display) || (c.wayland && *c.wayland);
    std::string ran;
    for (const char* name : {"zenity", "kdialog"})
      if (access((dir + "/" + name + ".ran").c_str(), F_OK) == 0)
        ran += ran.empty() ? name : std::string(" ") + name;
    EXPECT_EQ(ran, session ? c.ran : "") << "the choosers started";
  }
  auto restore = [](const char* name, const std::pair<bool, std::string>& v) {
    if (v.first) setenv(name, v.second.c_str(), 1); else unsetenv(name);
  };
  restore("PATH", path);
  restore("DISPLAY", display);
  restore("WAYLAND_DISPLAY", wayland);
}

TEST(Paths, DirectoryOfModulePath) {
  struct Case {
    const char* module;
    const char* dir;
    int ok;
  };
  const Case cases[] = {{"/opt/quarvel/quarvel", "/opt/quarvel/", 1},
                        {"C:\\games\\quarvel.exe", "C:\\games\\", 1},
                        {"/a\\b/c", "/a\\b/", 1},
                        {"/a/b\\c", "/a/b\\", 1},
                        {"quarvel", "./", 1},
                        {"/quarvel", "/", 1}};
  for (const Case& c : cases) {
    char out[512];
    EXPECT_EQ(paths_dir_of(c.module, out, sizeof(out)), c.ok) << c.module;
    EXPECT_STREQ(out, c.dir) << c.module;
  }
  char small[8];
  EXPECT_EQ(paths_dir_of("/a/very/long/dir/x", small, sizeof(small)), 0);
  EXPECT_STREQ(small, "./");
}

TEST(Paths, BesideTheExecutableAndNeverCut) {
  ASSERT_EQ(paths_init() >= 0, true);
  const std::string dir = exe_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  char self[600];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  EXPECT_EQ(std::string(self).rfind(dir, 0), 0u);
  EXPECT_EQ(std::string(path_beside_exe("settings.ini")), dir + "settings.ini");

  // A name that would not fit makes the result empty, not a shortened name.
  ASSERT_EQ(paths_set_exe_dir_for_test("/tmp/x/"), 1);
  std::string huge(600, 'n');
  EXPECT_STREQ(path_beside_exe(huge.c_str()), "");
  EXPECT_STREQ(path_beside_exe("ok.txt"), "/tmp/x/ok.txt");
  paths_set_exe_dir_for_test(nullptr);
}

TEST(RomFile, SymbolTableBesideTheRom) {
  char out[640];
  symbols_path_for_rom("/roms/dravo.bin", out, sizeof(out));
  EXPECT_STREQ(out, "/roms/annotations_from_disasm.csv");
  symbols_path_for_rom("dravo.bin", out, sizeof(out));
  EXPECT_STREQ(out, "annotations_from_disasm.csv");
  symbols_path_for_rom("C:\\roms\\dravo.bin", out, sizeof(out));
  EXPECT_STREQ(out, "C:\\roms\\annotations_from_disasm.csv");
  // The whole path or none: a directory of 612 bytes leaves room for the
  // name (27 bytes) in 639, one of 613 does not.
  const std::string dir612 = std::string("/").append(610, 'r').append("/");
  const std::string dir613 = std::string("/").append(611, 'r').append("/");
  ASSERT_EQ(dir612.size(), 612u);
  ASSERT_EQ(dir613.size(), 613u);
  ASSERT_EQ(sizeof(out), 612 + std::strlen("annotations_from_disasm.csv") + 1);
  EXPECT_EQ(symbols_path_for_rom((dir612 + "dravo.bin").c_str(), out, sizeof(out)), 1);
  EXPECT_EQ(std::string(out), dir612 + "annotations_from_disasm.csv");
  EXPECT_EQ(symbols_path_for_rom((dir613 + "dravo.bin").c_str(), out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace

namespace {

TEST(RomFile, OutputThatIsTheImageIsRecognisedWhateverItsSpelling) {
  const test_dirs::TempDir tmp("qvl_rom");
  const std::string& dir = tmp.path();
  const std::string rom = dir + "/game.bin";
  write_file(rom, 16, 0x22);
  write_file(dir + "/other.bin", 16, 0x22);
  ASSERT_EQ(link(rom.c_str(), (dir + "/hard.bin").c_str()), 0);
  ASSERT_EQ(symlink(rom.c_str(), (dir + "/soft.bin").c_str()), 0);
  struct Case {
    std::string output;
    int same;
  };
  const Case cases[] = {
      {rom, 1},
      {dir + "/./game.bin", 1},
      {dir + "/hard.bin", 1},
      {dir + "/soft.bin", 1},
      {dir + "/other.bin", 0},  // same contents, another file
      {dir + "/new.wav", 0},    // not there yet
      {"", 0},
  };
  ASSERT_EQ(output_protect_file(rom.c_str()), 1);
  for (const Case& c : cases) EXPECT_EQ(output_is_protected(c.output.c_str()), c.same) << c.output;
  EXPECT_EQ(output_is_protected(nullptr), 0);
  output_protect_file(nullptr);
  EXPECT_EQ(output_is_protected(rom.c_str()), 0);
}

}  // namespace
