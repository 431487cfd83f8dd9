// The battery RAM file's mends: an unusable file found at start-up is kept
// as a backup before the first flush replaces it, and crash exits write
// contents that have settled.
#include "persist/sram_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/bus/bus.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/machine_record.h"
#include "tests/persist/persist_files.h"
#include "tests/support/temp_names.h"

namespace {

class SramFile : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_init();
    sram_set_range(&g_machine.bus, 0x200001, 0x2003FF);
    ASSERT_EQ(sram_size(&g_machine.bus), 0x400u);
  }
  std::string srm() const { return dir_ / "game.srm"; }
  pf::ExeDir dir_;
};

TEST_F(SramFile, UnusableFileIsKeptAsABackupBeforeTheFirstFlush) {
  struct Case {
    const char* what;
    std::vector<u8> contents;
  };
  const Case cases[] = {
      {"too short", std::vector<u8>(100, 0x11)},
      {"too long", std::vector<u8>(0x800, 0x22)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    for (const char* name : {"game.srm", "game.srm.bak", "game.srm.bak2"})
      std::remove((dir_ / name).c_str());
    machine_init();
    sram_set_range(&g_machine.bus, 0x200001, 0x2003FF);
    ASSERT_TRUE(pf::write_file(srm(), c.contents));
    testing::internal::CaptureStderr();
    sram_load("/roms/game.bin");
    ASSERT_TRUE(g_sram_file.present);
    sram_data(&g_machine.bus)[0] = 0x42;
    for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pf::contains(err, "[SRAM] kept the unread " + srm() + " as " + srm() + ".bak\n"))
        << c.what << ": " << err;
    EXPECT_EQ(pf::read_file(srm() + ".bak"), c.contents) << c.what;
    const std::vector<u8> now = pf::read_file(srm());
    ASSERT_EQ(now.size(), 0x400u) << c.what;
    EXPECT_EQ(now[0], 0x42);
    // Later flushes make no further backups.
    sram_data(&g_machine.bus)[1] = 0x43;
    for (u32 frame = 41; frame <= 80; ++frame) sram_settle_check(frame);
    EXPECT_EQ(pf::read_file(srm())[1], 0x43);
    EXPECT_FALSE(pf::exists(srm() + ".bak2")) << c.what;
  }
}

TEST_F(SramFile, AnExistingBackupIsNeverReplaced) {
  ASSERT_TRUE(pf::write_file(srm() + ".bak", {9, 9, 9}));
  ASSERT_TRUE(pf::write_file(srm(), {1, 2, 3}));
  testing::internal::CaptureStderr();
  sram_load("game.bin");
  sram_data(&g_machine.bus)[0] = 5;
  for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(err, "as " + srm() + ".bak2\n")) << err;
  EXPECT_EQ(pf::read_file(srm() + ".bak"), (std::vector<u8>{9, 9, 9}));
  EXPECT_EQ(pf::read_file(srm() + ".bak2"), (std::vector<u8>{1, 2, 3}));
  EXPECT_EQ(pf::read_file(srm()).size(), 0x400u);
}

int link_not_permitted(const char*, const char*) {
  errno = EPERM;
  return -1;
}

// Stands for a file system without hard links while it lives.
struct NoHardLinks {
  NoHardLinks() { sram_set_link_for_test(link_not_permitted); }
  ~NoHardLinks() { sram_set_link_for_test(nullptr); }
};

int count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

// Where the backup of an unread file goes, and that the game's saves are
// written either way.
TEST_F(SramFile, TheBackupTakesTheNextFreeNameByLinkOrCopy) {
  struct Case {
    const char* what;
    int taken;  // .bak, .bak2 ... .bak<taken> exist already
    bool links;
    const char* kept_as;
    const char* how;
  };
  const Case cases[] = {
      {"all ten names taken", 10, true, ".bak11", ""},
      {"nine names taken", 9, true, ".bak10", ""},
      {"no hard links", 0, false, ".bak", " (a copy)"},
      {"no hard links, ten names taken", 10, false, ".bak11", " (a copy)"},
  };
  const std::vector<u8> unread(999, 0x5A);
  for (const Case& c : cases) {
    std::system(("rm -f '" + dir_.path() + "'/game.srm*").c_str());
    for (int n = 1; n <= c.taken; ++n) {
      const std::string suffix = n == 1 ? ".bak" : ".bak" + std::to_string(n);
      ASSERT_TRUE(pf::write_file(srm() + suffix, {u8(n)}));
    }
    ASSERT_TRUE(pf::write_file(srm(), unread));
    machine_init();
    sram_set_range(&g_machine.bus, 0x200001, 0x2003FF);
    testing::internal::CaptureStderr();
    {
      std::unique_ptr<NoHardLinks> no_links(c.links ? nullptr : new NoHardLinks);
      sram_load("game.bin");
      sram_data(&g_machine.bus)[0] = 0x42;
      for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
      sram_data(&g_machine.bus)[1] = 0x43;
      EXPECT_EQ(sram_flush_on_exit(), 1) << c.what;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line =
        "[SRAM] kept the unread " + srm() + " as " + srm() + c.kept_as + c.how + "\n";
    EXPECT_EQ(count(err, line), 1) << c.what << ": " << err;
    EXPECT_EQ(count(err, "[SRAM] kept the unread"), 1) << c.what << ": " << err;
    EXPECT_FALSE(pf::contains(err, "could not keep")) << c.what << ": " << err;
    EXPECT_EQ(pf::read_file(srm() + c.kept_as), unread) << c.what;
    for (int n = 1; n <= c.taken; ++n) {
      const std::string suffix = n == 1 ? ".bak" : ".bak" + std::to_string(n);
      EXPECT_EQ(pf::read_file(srm() + suffix), std::vector<u8>{u8(n)}) << c.what << suffix;
    }
    const std::vector<u8> now = pf::read_file(srm());
    ASSERT_EQ(now.size(), 0x400u) << c.what;
    EXPECT_EQ(now[0], 0x42) << c.what;
    EXPECT_EQ(now[1], 0x43) << c.what;
  }
}

// An image name long enough that "<name>.srm.bak" is more than the folder
// takes: the unread file is still kept, under a short name beside it, by
// link or copy, and the game's battery RAM replaces it.
TEST_F(SramFile, TheBackupOfALongSaveNameTakesAShortName) {
  struct Case {
    std::size_t stem;  // bytes of the image's name before ".bin"
    bool links;
    int taken;          // backups of that name there already
    const char* kept_as;  // the backup's name, beside the .srm; "" for "<srm>.bak"
  };
  const Case cases[] = {
      {247, true, 0, ""},  // "<251 bytes>.srm.bak" is 255 bytes: it fits
      {248, true, 0, "quarvel.srm.bak"},
      {251, true, 0, "quarvel.srm.bak"},
      {251, false, 0, "quarvel.srm.bak"},
      {250, true, 2, "quarvel.srm.bak3"},
  };
  const std::vector<u8> unread(999, 0x5A);
  for (const Case& c : cases) {
    std::system(("rm -f '" + dir_.path() + "'/*").c_str());
    const std::string stem(c.stem, 'h');
    const std::string srm_path = dir_ / (stem + ".srm");
    for (int n = 1; n <= c.taken; ++n) {
      const std::string suffix = n == 1 ? "" : std::to_string(n);
      ASSERT_TRUE(pf::write_file(dir_ / ("quarvel.srm.bak" + suffix), {u8(n)}));
    }
    ASSERT_TRUE(pf::write_file(srm_path, unread));
    machine_init();
    sram_set_range(&g_machine.bus, 0x200001, 0x2003FF);
    testing::internal::CaptureStderr();
    {
      std::unique_ptr<NoHardLinks> no_links(c.links ? nullptr : new NoHardLinks);
      sram_load((stem + ".bin").c_str());
      sram_data(&g_machine.bus)[0] = 0x42;
      EXPECT_EQ(sram_flush_on_exit(), 1) << c.stem;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string bak = *c.kept_as ? std::string(dir_ / c.kept_as) : srm_path + ".bak";
    const std::string line = "[SRAM] kept the unread " + srm_path + " as " + bak +
                             (c.links ? "" : " (a copy)") + "\n";
    EXPECT_EQ(count(err, line), 1) << c.stem << ": " << err;
    EXPECT_FALSE(pf::contains(err, "could not keep")) << c.stem << ": " << err;
    EXPECT_FALSE(pf::contains(err, "lost")) << c.stem << ": " << err;
    EXPECT_EQ(pf::read_file(bak), unread) << c.stem;
    for (int n = 1; n <= c.taken; ++n) {
      const std::string suffix = n == 1 ? "" : std::to_string(n);
      EXPECT_EQ(pf::read_file(dir_ / ("quarvel.srm.bak" + suffix)), std::vector<u8>{u8(n)})
          << c.stem << suffix;
    }
    const std::vector<u8> now = pf::read_file(srm_path);
    ASSERT_EQ(now.size(), 0x400u) << c.stem;
    EXPECT_EQ(now[0], 0x42) << c.stem;
  }
}

// No backup can be written (the disk is full): the running game's battery
// RAM replaces the unread file, and what that lost is said once it has.
TEST_F(SramFile, WhenNoBackupCanBeWrittenTheGamesSavesWin) {
  const std::vector<u8> unread(0x800, 0x66);
  ASSERT_TRUE(pf::write_file(srm(), unread));
  NoHardLinks no_links;
  testing::internal::CaptureStderr();
  sram_load("game.bin");
  sram_data(&g_machine.bus)[0] = 0x42;
  {
    // Room for the 1 KiB battery RAM, not for a copy of the 2 KiB file.
    pf::FileSizeLimit limit(0x600);
    for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, "[SRAM] could not keep the unread " + srm() + " as a backup (" +
                           std::strerror(EFBIG) + ")\n"),
            1)
      << err;
  const std::string lost =
      "[SRAM] the unread " + srm() + " was replaced without a backup: its 2048 bytes are lost\n";
  EXPECT_EQ(count(err, lost), 1) << err;
  EXPECT_EQ(count(err, "[SRAM] flushed 1024 bytes to " + srm() + "\n"), 1) << err;
  EXPECT_LT(err.find("could not keep"), err.find(lost)) << err;
  EXPECT_LT(err.find(lost), err.find("[SRAM] flushed")) << err;
  EXPECT_FALSE(pf::exists(srm() + ".bak")) << "a part-written copy is removed";
  const std::vector<u8> now = pf::read_file(srm());
  ASSERT_EQ(now.size(), 0x400u);
  EXPECT_EQ(now[0], 0x42);
}

// While neither the backup nor the flush can be written, each is said once;
// once there is room again the backup comes first.
TEST_F(SramFile, AFullDiskIsSaidOnceAndTheBackupIsTakenWhenRoomReturns) {
  const std::vector<u8> unread(999, 0x5A);
  ASSERT_TRUE(pf::write_file(srm(), unread));
  NoHardLinks no_links;
  testing::internal::CaptureStderr();
  sram_load("game.bin");
  sram_data(&g_machine.bus)[0] = 0x42;
  {
    // Too small for the 999-byte copy and the 1 KiB battery RAM (the
    // captured messages fit).
    pf::FileSizeLimit limit(900);
    for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
    EXPECT_TRUE(g_sram_file.dirty);
  }
  EXPECT_EQ(pf::read_file(srm()), unread);
  EXPECT_EQ(sram_settle_check(41), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, "[SRAM] could not keep the unread"), 1) << err;
  EXPECT_EQ(count(err, "[SRAM] cannot save battery RAM"), 1) << err;
  EXPECT_TRUE(pf::contains(err, "kept the unread " + srm() + " as " + srm() + ".bak (a copy)\n"))
      << err;
  EXPECT_FALSE(pf::contains(err, "lost")) << err;
  EXPECT_EQ(pf::read_file(srm() + ".bak"), unread);
  EXPECT_EQ(pf::read_file(srm())[0], 0x42);
}

// Where every temporary name beside the battery file is taken, the line
// says so rather than blame the file, which keeps what it held.
TEST_F(SramFile, WhenNoTemporaryNameIsFreeTheLineSaysSo) {
  const std::vector<u8> old(0x400, 0x21);
  ASSERT_TRUE(pf::write_file(srm(), old));
  const std::vector<std::string> taken = test_files::temp_names_beside(srm());
  for (const std::string& name : taken) ASSERT_TRUE(pf::write_file(name, {1}));
  testing::internal::CaptureStderr();
  sram_load("game.bin");
  sram_data(&g_machine.bus)[0] = 0x42;
  EXPECT_EQ(sram_flush_on_exit(), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, "[SRAM] cannot save battery RAM to " + srm() +
                           " (open: no temporary name beside it was free); the file was not "
                           "replaced and keeps what it held\n"),
            1)
      << err;
  EXPECT_EQ(pf::read_file(srm()), old);
  for (const std::string& name : taken) EXPECT_EQ(pf::read_file(name), std::vector<u8>{1});
}

// Runs body in a child process that cannot write into the test's folder
// (made read-only; the superuser, whom modes do not stop, runs it as
// nobody) and returns what it printed. Empty with *skipped set when this
// system cannot arrange it.
std::string in_read_only_folder(const std::string& dir, void (*body)(), bool* skipped) {
  *skipped = false;
  const std::string out = dir + ".stderr";
  if (chmod(dir.c_str(), 0555) != 0) return "";
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    if (access(dir.c_str(), W_OK) == 0) _exit(77);  // still writable for us
    if (!std::freopen(out.c_str(), "w", stderr)) _exit(78);
    body();
    std::fflush(stderr);
    _exit(0);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  chmod(dir.c_str(), 0700);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) *skipped = true;
  EXPECT_TRUE(*skipped || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
  std::string text;
  for (const u8 b : pf::read_file(out)) text.push_back(char(b));
  std::remove(out.c_str());
  return text;
}

// In a folder where nothing can be created, an unread file is neither
// backed up nor replaced: the lines say so, and none claims a loss that did
// not happen.
TEST_F(SramFile, AReadOnlyFolderLeavesTheUnreadFileAsItWas) {
  const std::vector<u8> unread(100, 0x11);
  ASSERT_TRUE(pf::write_file(srm(), unread));
  bool skipped = false;
  const std::string err = in_read_only_folder(
      dir_.path(),
      [] {
        sram_load("game.bin");
        sram_data(&g_machine.bus)[0] = 0x42;
        for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
        sram_flush_on_exit();
      },
      &skipped);
  if (skipped) GTEST_SKIP() << "cannot make the folder read-only here";
  const std::string denied = std::strerror(EACCES);
  EXPECT_EQ(count(err, "[SRAM] could not keep the unread " + srm() + " as a backup (" + denied +
                           ")\n"),
            1)
      << err;
  EXPECT_EQ(count(err, "[SRAM] cannot save battery RAM to " + srm() + " (open: " + denied +
                           "); the file was not replaced and keeps what it held; retrying "
                           "quietly\n"),
            1)
      << err;
  EXPECT_EQ(count(err, "[SRAM] battery RAM could not be saved to " + srm() +
                           "; its latest changes are lost\n"),
            1)
      << err;
  EXPECT_EQ(count(err, "bytes are lost"), 0) << err;
  EXPECT_EQ(count(err, "[SRAM] "), 4) << err;  // with the start-up line
  EXPECT_EQ(pf::read_file(srm()), unread);
  EXPECT_FALSE(pf::exists(srm() + ".bak"));
}

// The exit flushes are the last: when they fail, nothing retries, and the
// line says what stays and what is lost.
TEST_F(SramFile, ALastFlushThatFailsPromisesNoRetry) {
  struct Case {
    const char* what;
    bool crash;
  };
  for (const Case& c : {Case{"ordinary exit", false}, Case{"crash exit", true}}) {
    std::remove(srm().c_str());
    machine_init();
    sram_set_range(&g_machine.bus, 0x200001, 0x2003FF);
    const std::vector<u8> old(0x400, 0x21);
    ASSERT_TRUE(pf::write_file(srm(), old));
    sram_load("game.bin");
    if (c.crash) sram_crash_flush_arm();
    sram_data(&g_machine.bus)[0] = 0x99;
    sram_settle_check(1);
    testing::internal::CaptureStderr();
    {
      pf::FullDevice full;
      if (c.crash)
        sram_flush_on_crash();
      else
        EXPECT_EQ(sram_flush_on_exit(), -1) << c.what;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[SRAM] cannot save battery RAM to " + srm() + " (sync: " +
                       std::strerror(ENOSPC) +
                       "); the file was not replaced and keeps what it held\n"
                       "[SRAM] battery RAM could not be saved to " +
                       srm() + "; its latest changes are lost\n")
        << c.what;
    EXPECT_EQ(pf::read_file(srm()), old) << c.what;
    g_sram_file.crash_armed = false;
  }
}

// A save file that is there but cannot be read is unread like a foreign
// one: the flush keeps it first, or says what replacing it cost.
TEST_F(SramFile, AFileThatCannotBeReadIsKeptOrItsLossSaid) {
  const std::vector<u8> saved(0x400, 0x5A);
  ASSERT_TRUE(pf::write_file(srm(), saved));
  ASSERT_EQ(chmod(srm().c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  std::fflush(stderr);
  const std::string out = dir_.path() + ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    if (access(srm().c_str(), R_OK) == 0) _exit(77);  // readable for us after all
    if (!std::freopen(out.c_str(), "w", stderr)) _exit(78);
    sram_load("game.bin");
    sram_data(&g_machine.bus)[0] = 0x42;
    for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
    std::fflush(stderr);
    _exit(0);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  chmod(dir_.path().c_str(), 0700);
  std::string err;
  for (const u8 b : pf::read_file(out)) err.push_back(char(b));
  std::remove(out.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "the file stays readable here";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(pf::contains(err, "[SRAM] cannot read " + srm() + " (")) << err;
  EXPECT_EQ(count(err, "[SRAM] flushed 1024 bytes to " + srm() + "\n"), 1) << err;
  // Kept by a link, or (where links to another's file are not allowed) not
  // kept, and then the loss is said.
  const bool kept =
      pf::contains(err, "[SRAM] kept the unread " + srm() + " as " + srm() + ".bak\n");
  const bool lost = pf::contains(
      err, "[SRAM] the unread " + srm() + " was replaced without a backup: its 1024 bytes are lost\n");
  EXPECT_NE(kept, lost) << err;
  if (kept) {
    EXPECT_EQ(pf::read_file(srm() + ".bak"), saved);
  }
  EXPECT_EQ(pf::read_file(srm())[0], 0x42);
}

TEST_F(SramFile, AFileOfTheRightSizeNeedsNoBackup) {
  std::vector<u8> good(0x400, 0x33);
  ASSERT_TRUE(pf::write_file(srm(), good));
  sram_load("game.bin");
  EXPECT_EQ(sram_data(&g_machine.bus)[7], 0x33);
  sram_data(&g_machine.bus)[0] = 1;
  for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
  EXPECT_FALSE(pf::exists(srm() + ".bak"));
  EXPECT_EQ(pf::read_file(srm())[0], 1);
}

TEST_F(SramFile, AFlushThatCannotBeWrittenWholeKeepsTheOldFile) {
  std::vector<u8> old(0x400, 0x21);
  ASSERT_TRUE(pf::write_file(srm(), old));
  sram_load("game.bin");
  sram_data(&g_machine.bus)[0] = 0x99;
  sram_settle_check(1);
  testing::internal::CaptureStderr();
  {
    pf::FullDevice full;
    EXPECT_EQ(sram_settle_check(31), 0);
  }
  {
    pf::FileSizeLimit limit(100);
    EXPECT_EQ(sram_settle_check(32), 0);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  // The reason once, however many attempts fail.
  EXPECT_TRUE(pf::contains(err, "[SRAM] cannot save battery RAM to " + srm() +
                                    " (sync: " + std::strerror(ENOSPC) +
                                    "); the file was not replaced and keeps what it held; "
                                    "retrying quietly\n"))
      << err;
  EXPECT_EQ(err.find("[SRAM] cannot save"), err.rfind("[SRAM] cannot save")) << err;
  EXPECT_FALSE(pf::contains(err, "[SRAM] flushed")) << err;
  EXPECT_TRUE(g_sram_file.dirty);
  EXPECT_EQ(pf::read_file(srm()), old);
  EXPECT_FALSE(pf::exists(srm() + "." + std::to_string(getpid()) + ".tmp"));
  EXPECT_EQ(sram_settle_check(33), 1);
  EXPECT_EQ(pf::read_file(srm())[0], 0x99);
}

// What a crash exit writes, by what the last frame boundary saw.
TEST_F(SramFile, CrashExitWritesOnlySettledContents) {
  struct Case {
    const char* what;
    bool armed;
    bool change_seen_at_boundary;  // the settle check saw the change
    bool change_after_boundary;    // another change in the crashing frame
    bool written;
  };
  const Case cases[] = {
      {"settled change", true, true, false, true},
      {"change in the crashing frame", true, false, true, false},
      {"settled, then changed again", true, true, true, false},
      {"nothing changed", true, false, false, false},
      {"not armed (benchmark)", false, true, false, false},
  };
  for (const Case& c : cases) {
    std::remove(srm().c_str());
    machine_init();
    sram_set_range(&g_machine.bus, 0x200001, 0x2003FF);
    testing::internal::CaptureStderr();
    sram_load("game.bin");
    if (c.armed) sram_crash_flush_arm();
    sram_settle_check(1);
    if (c.change_seen_at_boundary) {
      sram_data(&g_machine.bus)[0] = 0x77;
      sram_settle_check(2);  // dirty, hash recorded; 30 frames not yet over
    }
    if (c.change_after_boundary) sram_data(&g_machine.bus)[1] = 0x78;
    sram_flush_on_crash();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pf::exists(srm()), c.written) << c.what << ": " << err;
    if (c.written) {
      EXPECT_EQ(pf::read_file(srm())[0], 0x77) << c.what;
    }
    if (c.armed && c.change_after_boundary) {
      EXPECT_TRUE(pf::contains(
          err, "[SRAM] battery RAM changed during the last frame; " + srm() + " left as it was\n"))
          << err;
    }
  }
}

TEST_F(SramFile, TheOrdinaryExitFlushTakesPrecedence) {
  sram_load("game.bin");
  sram_crash_flush_arm();
  sram_data(&g_machine.bus)[0] = 1;
  EXPECT_EQ(sram_flush_on_exit(), 1);
  std::remove(srm().c_str());
  sram_data(&g_machine.bus)[0] = 2;
  sram_settle_check(5);
  sram_flush_on_crash();  // the process is already on its ordinary way out
  EXPECT_FALSE(pf::exists(srm()));
}

// The handler runs on the real exit() of a crash path.
TEST_F(SramFile, WatchdogStyleExitFlushesSettledContents) {
  sram_load("game.bin");
  sram_crash_flush_arm();
  sram_settle_check(1);
  sram_data(&g_machine.bus)[3] = 0x5C;
  sram_settle_check(2);
  EXPECT_EXIT(std::exit(2), ::testing::ExitedWithCode(2), "");
  const std::vector<u8> f = pf::read_file(srm());
  ASSERT_EQ(f.size(), 0x400u);
  EXPECT_EQ(f[3], 0x5C);
}

}  // namespace
