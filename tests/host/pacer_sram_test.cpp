#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/pacer.h"
#include "persist/sram_file.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/machine_record.h"
#include "runtime/common/paths.h"
#include "tests/support/exe_dir.h"

namespace {

// A counter that only moves when the pacer sleeps or polls it.
struct FakeClock {
  u64 now;
  u64 step_per_poll;  // how far a busy-wait poll advances time
  std::vector<u32> sleeps;
};

u64 fake_now(void* ctx) {
  FakeClock* c = static_cast<FakeClock*>(ctx);
  u64 t = c->now;
  c->now += c->step_per_poll;
  return t;
}
void fake_sleep(void* ctx, u32 ms) {
  FakeClock* c = static_cast<FakeClock*>(ctx);
  c->sleeps.push_back(ms);
  c->now += u64(ms) * 1000;  // 1 MHz counter
}

TEST(Pacer, WaitsForTheDeadlineSetOneFrameEarlier) {
  FakeClock fc{1000000, 1, {}};
  PacerClock clock{fake_now, 1000000, fake_sleep, &fc};
  Pacer p;
  pacer_init(&p, 1000000, 59.94005994005994);
  EXPECT_EQ(p.period_ticks, 16683u);  // 1e6 / 59.94 = 16683.33
  EXPECT_NEAR(p.period_frac, 0.3333, 1e-3);

  // First pass arms at now and does not wait.
  pacer_wait(&p, clock);
  EXPECT_TRUE(p.armed);
  EXPECT_TRUE(fc.sleeps.empty());
  const u64 first_deadline = p.deadline;
  EXPECT_EQ(first_deadline, 1000000u + 16683u);

  // Next pass 5 ms later: sleeps 11 - 1 = 10 ms coarse, then spins to the deadline.
  fc.now = 1000000 + 5000;
  pacer_wait(&p, clock);
  ASSERT_EQ(fc.sleeps.size(), 1u);
  EXPECT_EQ(fc.sleeps[0], 10u);
  EXPECT_GE(fc.now, first_deadline);
  EXPECT_LE(fc.now, first_deadline + 2);
  EXPECT_EQ(p.deadline, first_deadline + 16683);
  // The fraction carries: over 3000 on-time frames the deadlines advance by
  // 3000 periods (50,050,000 ticks) give or take the one pending fraction.
  const u64 start = p.deadline;
  for (int i = 0; i < 3000; ++i) {
    fc.now = p.deadline;  // arrive exactly on time
    pacer_wait(&p, clock);
  }
  const u64 advanced = p.deadline - start;
  EXPECT_GE(advanced, 50049999u);
  EXPECT_LE(advanced, 50050000u);
  EXPECT_TRUE(fc.sleeps.size() == 1u);  // on-time frames never sleep
}

TEST(Pacer, ShortWaitsSpinWithoutSleeping) {
  FakeClock fc{0, 1, {}};
  PacerClock clock{fake_now, 1000000, fake_sleep, &fc};
  Pacer p;
  pacer_init(&p, 1000000, 60.0);
  pacer_wait(&p, clock);
  fc.now = p.deadline - 2000;  // 2 ms early: no sleep
  const u64 target = p.deadline;
  pacer_wait(&p, clock);
  EXPECT_TRUE(fc.sleeps.empty());
  EXPECT_GE(fc.now, target);
}

TEST(Pacer, LateFrameResynchronisesInsteadOfCatchingUp) {
  FakeClock fc{0, 1, {}};
  PacerClock clock{fake_now, 1000000, fake_sleep, &fc};
  Pacer p;
  pacer_init(&p, 1000000, 60.0);
  pacer_wait(&p, clock);
  // A pause of many periods (window dragged).
  fc.now = p.deadline + 200000;
  const u64 resume = fc.now;
  pacer_wait(&p, clock);
  EXPECT_TRUE(fc.sleeps.empty());
  EXPECT_EQ(p.deadline, resume + 16666);  // next deadline from now, not from the stale one
  // Less than a period late: keeps the schedule (no resync).
  const u64 d = p.deadline;
  fc.now = d + 100;
  pacer_wait(&p, clock);
  EXPECT_GE(p.deadline, d + 16666);
  EXPECT_LE(p.deadline, d + 16667);
  // Disarming makes the next pass start over at now.
  pacer_disarm(&p);
  fc.now = 5;
  pacer_wait(&p, clock);
  EXPECT_EQ(p.deadline, 5u + 16666u);
}

class SramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    machine_init();
    sram_set_range(&g_machine.bus, 0x200001, 0x203FFF);
    ASSERT_EQ(sram_size(&g_machine.bus), 0x4000u);
  }
  std::string file() const { return dir_ / "game.srm"; }
  bool file_exists() const { return access(file().c_str(), F_OK) == 0; }
  test_dirs::ExeDir dir_{"qvl_sram"};
};

TEST_F(SramTest, FileNamesFromRomPaths) {
  // At most 255 bytes (the longest file name there is), else none at all:
  // a name without its ".srm", or with part of it, is another file's, and
  // may be the image's own.
  const std::string a251(251, 'a'), a252(252, 'a'), a255(255, 'a');
  const struct {
    std::string rom;
    unsigned cap;
    int fits;
    std::string name;
  } cases[] = {
      {"C:\\games\\Some Game.rev2.bin", 256, 1, "Some Game.rev2.srm"},
      {"/roms/x", 256, 1, "x.srm"},
      {"dir.d/plain", 256, 1, "plain.srm"},
      {"/roms/" + a251 + ".bin", 256, 1, a251 + ".srm"},
      {"/roms/" + a252 + ".b", 256, 0, ""},
      {"/roms/" + a251 + "aaaa.bin", 256, 0, ""},
      {"/roms/" + a255, 256, 0, ""},
      {"x.bin", 6, 1, "x.srm"},
      {"x.bin", 5, 0, ""},
      // A buffer with room to spare: the 255-byte rule, not the buffer, decides.
      {"/roms/" + a251 + ".bin", 320, 1, a251 + ".srm"},
      {"/roms/" + a252 + ".b", 320, 0, ""},
  };
  for (const auto& c : cases) {
    char name[320];
    std::memset(name, 'Z', sizeof name);
    EXPECT_EQ(sram_file_name_for(c.rom.c_str(), name, c.cap), c.fits) << c.rom;
    EXPECT_EQ(std::string(name), c.name) << c.rom;
  }
}

TEST_F(SramTest, ImageNameWithoutRoomForTheExtensionKeepsNoFile) {
  const std::string stem(252, 'a');
  const std::string cut = dir_ / (stem + ".sr");
  std::FILE* f = std::fopen(cut.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("keep me\n", f);
  std::fclose(f);
  testing::internal::CaptureStderr();
  sram_load(("/roms/" + stem + ".b").c_str());
  sram_data(&g_machine.bus)[0] = 0x5A;
  EXPECT_EQ(sram_settle_check(1), 0);
  EXPECT_EQ(sram_flush_on_exit(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[SRAM] save file name for " + stem +
                ".b would be longer than 255 bytes (the image's name without its extension, then "
                ".srm); battery RAM will not be kept\n");
  EXPECT_FALSE(g_sram_file.present);
  f = std::fopen(cut.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char back[16] = {};
  const size_t n = std::fread(back, 1, sizeof back, f);
  std::fclose(f);
  EXPECT_EQ(std::string(back, n), "keep me\n");
  EXPECT_NE(access((cut + ".bak").c_str(), F_OK), 0);
}

TEST_F(SramTest, SettlesThirtyFramesAfterTheLastChange) {
  sram_load("/roms/game.bin");
  ASSERT_TRUE(g_sram_file.present);
  EXPECT_EQ(g_sram_file.path, dir_ / "game.srm");
  u8* sram = sram_data(&g_machine.bus);
  // Writes in frames 100, 110 and 120: one file write, in frame 150.
  int flushed_at = -1;
  int flushes = 0;
  for (u32 frame = 1; frame <= 200; ++frame) {
    if (frame == 100 || frame == 110 || frame == 120) sram[0] = u8(frame);
    if (sram_settle_check(frame)) {
      ++flushes;
      flushed_at = int(frame);
    }
  }
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(flushed_at, 150);
  ASSERT_TRUE(file_exists());
  FILE* f = std::fopen(file().c_str(), "rb");
  std::vector<u8> bytes(0x4000);
  size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(n, 0x4000u);
  EXPECT_EQ(bytes[0], 120);

  // A fresh start reads the file back.
  machine_init();
  sram_set_range(&g_machine.bus, 0x200001, 0x203FFF);
  sram_load("/roms/game.bin");
  EXPECT_EQ(sram_data(&g_machine.bus)[0], 120);
  EXPECT_FALSE(g_sram_file.dirty);
}

TEST_F(SramTest, ChangeInTheLastFrameIsFlushedOnExit) {
  sram_load("game.bin");
  u8* sram = sram_data(&g_machine.bus);
  for (u32 frame = 1; frame <= 40; ++frame) sram_settle_check(frame);
  EXPECT_FALSE(file_exists());  // nothing changed: nothing written
  EXPECT_EQ(sram_flush_on_exit(), 0);
  EXPECT_FALSE(file_exists());
  // The last tick writes SRAM, and the loop ends before any settle check runs.
  sram[5] = 0x5A;
  EXPECT_FALSE(g_sram_file.dirty);
  EXPECT_EQ(sram_flush_on_exit(), 1);
  ASSERT_TRUE(file_exists());
  FILE* f = std::fopen(file().c_str(), "rb");
  u8 b[6] = {};
  ASSERT_EQ(std::fread(b, 1, 6, f), 6u);
  std::fclose(f);
  EXPECT_EQ(b[5], 0x5A);
  EXPECT_EQ(sram_flush_on_exit(), 0);  // already written
}

TEST_F(SramTest, WrongSizedFileIsIgnoredAndNoWindowMeansNoFile) {
  FILE* f = std::fopen(file().c_str(), "wb");
  std::fputs("short", f);
  std::fclose(f);
  sram_load("game.bin");
  EXPECT_EQ(sram_data(&g_machine.bus)[0], 0);
  EXPECT_TRUE(g_sram_file.present);

  machine_init();  // no SRAM window
  ASSERT_EQ(std::remove(file().c_str()), 0);
  sram_load("game.bin");
  EXPECT_FALSE(g_sram_file.present);
  for (u32 frame = 1; frame < 100; ++frame) EXPECT_EQ(sram_settle_check(frame), 0);
  EXPECT_EQ(sram_flush_on_exit(), 0);
  EXPECT_FALSE(file_exists());
}

TEST_F(SramTest, NameThatDoesNotFitBesideTheExecutableIsNeverWritten) {
  // A deep install directory and a long ROM name together overflow the path.
  std::string deep = dir_.path() + "/";
  while (deep.size() < 400) deep += "deep_directory_level/";
  ASSERT_EQ(paths_set_exe_dir_for_test(deep.c_str()), 1);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  const std::string rom = "/roms/" + std::string(150, 'n') + ".bin";
  testing::internal::CaptureStderr();
  sram_load(rom.c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("battery RAM will not be kept"), std::string::npos) << err;
  EXPECT_FALSE(g_sram_file.present);
  sram_data(&g_machine.bus)[0] = 7;
  for (u32 frame = 1; frame < 60; ++frame) EXPECT_EQ(sram_settle_check(frame), 0);
  EXPECT_EQ(sram_flush_on_exit(), 0);
  EXPECT_NE(access(".tmp", F_OK), 0);
  EXPECT_NE(access("", F_OK), 0);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(SramTest, FailedFlushStaysDirtyAndRetries) {
  sram_load("game.bin");
  // A directory where the save file should go is never replaced, whatever
  // the user's rights.
  ASSERT_EQ(mkdir(file().c_str(), 0700), 0);
  sram_data(&g_machine.bus)[0] = 1;
  sram_settle_check(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sram_settle_check(31), 0);
  EXPECT_TRUE(g_sram_file.dirty);
  EXPECT_EQ(sram_settle_check(32), 0);  // retried every frame
  EXPECT_EQ(sram_settle_check(33), 0);
  EXPECT_TRUE(g_sram_file.dirty);
  const std::string failing = testing::internal::GetCapturedStderr();
  // The reason, once, however often the write is retried.
  EXPECT_EQ(failing, "[SRAM] refusing to write " + file() +
                         ": it is a directory, not a regular file; retrying quietly\n");
  // No temporary file is left behind by the failed attempts.
  EXPECT_EQ(std::system(("test -z \"$(ls -A " + dir_.path() + " | grep -v '^game.srm$')\"").c_str()), 0);
  ASSERT_EQ(rmdir(file().c_str()), 0);
  EXPECT_EQ(sram_settle_check(34), 1);
  EXPECT_FALSE(g_sram_file.dirty);
  EXPECT_TRUE(file_exists());
}

TEST_F(SramTest, ExitFlushThatFailsSaysSoInOneLine) {
  sram_load("game.bin");
  ASSERT_EQ(mkdir(file().c_str(), 0700), 0);
  sram_data(&g_machine.bus)[5] = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(sram_flush_on_exit(), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[SRAM] refusing to write " + file() + ": it is a directory"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[SRAM] battery RAM could not be saved to " + file() + "; its latest changes are lost\n"),
            std::string::npos)
      << err;
  ASSERT_EQ(rmdir(file().c_str()), 0);
}

TEST_F(SramTest, TemporaryNameIsUniquePerProcess) {
  sram_load("game.bin");
  // Another runner's temporary file under the old shared name is left alone.
  const std::string shared = file() + ".tmp";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  sram_data(&g_machine.bus)[0] = 3;
  EXPECT_EQ(sram_flush_on_exit(), 1);
  EXPECT_TRUE(file_exists());
  struct stat st {};
  ASSERT_EQ(stat(shared.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // A taken name that carries this process's id is left alone too: the
  // next fresh name is used, and nothing of it stays behind.
  const std::string mine = file() + "." + std::to_string(getpid()) + ".1.tmp";
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  sram_data(&g_machine.bus)[0] = 4;
  EXPECT_EQ(sram_flush_on_exit(), 1);
  ASSERT_EQ(stat(mine.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(
      std::system(
          ("test -z \"$(ls -A " + dir_.path() + " | grep -v -e '^game.srm$' -e '\\.tmp$')\"").c_str()),
      0);
  ASSERT_EQ(rmdir(mine.c_str()), 0);
  ASSERT_EQ(rmdir(shared.c_str()), 0);
}

}  // namespace
