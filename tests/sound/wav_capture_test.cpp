// WAV capture: header layout, the header matching the data on every way a
// capture can end, and the delivery log's lines.
#include "runtime/sound/wav_capture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/common/le.h"
#include "runtime/common/run_outputs.h"
#include "runtime/sound/audio_output.h"
#include "tests/support/piped_stderr.h"

namespace {

std::string temp_path(const char* name) {
  return std::string(::testing::TempDir()) + "qvl_wav_" + std::to_string(getpid()) + "_" + name;
}

std::vector<u8> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Checks a whole file: fixed header fields, and both sizes against the bytes
// that follow the header. Returns the data size the header claims.
u32 expect_consistent_wav(const std::vector<u8>& f) {
  EXPECT_GE(f.size(), 44u);
  if (f.size() < 44) return 0;
  EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(f.data() + 8, "WAVE", 4), 0);
  EXPECT_EQ(std::memcmp(f.data() + 12, "fmt ", 4), 0);
  EXPECT_EQ(le_load32(f.data() + 16), 16u);
  EXPECT_EQ(le_load16(f.data() + 20), 1u);
  EXPECT_EQ(le_load16(f.data() + 22), 2u);
  EXPECT_EQ(le_load32(f.data() + 24), 223721u);
  EXPECT_EQ(le_load32(f.data() + 28), 894884u);
  EXPECT_EQ(le_load16(f.data() + 32), 4u);
  EXPECT_EQ(le_load16(f.data() + 34), 16u);
  EXPECT_EQ(std::memcmp(f.data() + 36, "data", 4), 0);
  const u32 data = le_load32(f.data() + 40);
  EXPECT_EQ(le_load32(f.data() + 4), data + 36u);
  EXPECT_EQ(static_cast<u64>(data) + 44u, f.size()) << "header size does not match the file";
  EXPECT_EQ(data % 4u, 0u) << "partial stereo frame";
  return data;
}

std::vector<u8> pattern(u32 bytes, u8 seed) {
  std::vector<u8> v(bytes);
  for (u32 i = 0; i < bytes; ++i) v[i] = static_cast<u8>(seed + i * 7u);
  return v;
}

struct WavTest : ::testing::Test {
  void TearDown() override {
    wav_capture_stop();
    wav_capture_set_max_data_bytes(kWavMaxDataBytes);
  }
};

TEST_F(WavTest, StartThenStopGivesAnEmptyButValidFile) {
  const std::string path = temp_path("empty.wav");
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(wav_capture_start(path.c_str()), 0);
  EXPECT_EQ(wav_capture_active(), 1);
  wav_capture_stop();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(wav_capture_active(), 0);
  EXPECT_NE(log.find("[audio] WAV capture started: " + path + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[audio] WAV capture stopped: 0 bytes\n"), std::string::npos) << log;
  const std::vector<u8> f = read_file(path);
  EXPECT_EQ(f.size(), 44u);
  EXPECT_EQ(expect_consistent_wav(f), 0u);
  EXPECT_EQ(le_load32(f.data() + 4), 36u);
  std::remove(path.c_str());
}

TEST_F(WavTest, OneSecondOfFramesIsStoredExactlyAndTheHeaderHoldsTheCount) {
  const std::string path = temp_path("second.wav");
  ASSERT_EQ(wav_capture_start(path.c_str()), 0);
  std::vector<u8> all;
  for (int frame = 0; frame < 60; ++frame) {
    const std::vector<u8> block = pattern(3732 * 4, static_cast<u8>(frame));
    wav_capture_write(block.data(), static_cast<u32>(block.size()));
    all.insert(all.end(), block.begin(), block.end());
  }
  EXPECT_EQ(wav_capture_bytes(), 60u * 3732u * 4u);
  // Even while the capture runs the file on disk is complete and consistent,
  // so a run that dies here leaves a playable file.
  EXPECT_EQ(expect_consistent_wav(read_file(path)), 895680u);
  wav_capture_stop();
  const std::vector<u8> f = read_file(path);
  EXPECT_EQ(expect_consistent_wav(f), 895680u);
  EXPECT_TRUE(std::equal(all.begin(), all.end(), f.begin() + 44));
  std::remove(path.c_str());
}

// The run's end finishes a capture it was asked for that still runs: the
// header says what the file holds, and the capture counts as whole.
TEST_F(WavTest, TheRunsEndFinishesACaptureStillRunning) {
  run_outputs_clear();
  const std::string path = temp_path("at_end.wav");
  ASSERT_EQ(wav_capture_start(run_output_ask(kOutputWav, path.c_str())), 0);
  const std::vector<u8> block = pattern(4000, 1);
  wav_capture_write(block.data(), 4000);
  wav_capture_write(block.data(), 1200);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_outputs_finish(0), 0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[audio] WAV capture stopped: 5200 bytes\n");
  EXPECT_EQ(wav_capture_active(), 0);
  EXPECT_EQ(expect_consistent_wav(read_file(path)), 5200u);
  run_outputs_clear();
  std::remove(path.c_str());
}

TEST_F(WavTest, ASecondStartFinishesTheFirstFile) {
  const std::string first = temp_path("first.wav");
  const std::string second = temp_path("second_start.wav");
  ASSERT_EQ(wav_capture_start(first.c_str()), 0);
  const std::vector<u8> block = pattern(4000, 3);
  wav_capture_write(block.data(), 4000);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(wav_capture_start(second.c_str()), 0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[audio] WAV capture stopped: 4000 bytes\n"), std::string::npos) << log;
  EXPECT_EQ(expect_consistent_wav(read_file(first)), 4000u);
  EXPECT_EQ(wav_capture_active(), 1);
  EXPECT_EQ(wav_capture_bytes(), 0u);
  wav_capture_write(block.data(), 400);
  wav_capture_stop();
  EXPECT_EQ(expect_consistent_wav(read_file(second)), 400u);
  std::remove(first.c_str());
  std::remove(second.c_str());
}

TEST_F(WavTest, AStartThatCannotCreateItsFileStillFinishesTheRunningOne) {
  const std::string first = temp_path("kept.wav");
  ASSERT_EQ(wav_capture_start(first.c_str()), 0);
  const std::vector<u8> block = pattern(800, 9);
  wav_capture_write(block.data(), 800);
  EXPECT_EQ(wav_capture_start("/nonexistent-dir/x/capture.wav"), -1);
  EXPECT_EQ(wav_capture_active(), 0);
  EXPECT_EQ(expect_consistent_wav(read_file(first)), 800u);
  wav_capture_write(block.data(), 800);  // no capture: ignored
  EXPECT_EQ(wav_capture_bytes(), 0u);
  std::remove(first.c_str());
}

TEST_F(WavTest, TheSizeCapEndsTheCaptureBeforeTheRiffSizesWouldWrap) {
  EXPECT_EQ(kWavMaxDataBytes + 36ull, 0xFFFFFFFFull - 3u) << "the largest cap fits 32 bits";
  const std::string path = temp_path("capped.wav");
  wav_capture_set_max_data_bytes(10000);
  ASSERT_EQ(wav_capture_start(path.c_str()), 0);
  const std::vector<u8> block = pattern(4000, 5);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 4; ++i) wav_capture_write(block.data(), 4000);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(wav_capture_active(), 0);
  EXPECT_NE(log.find("[WAV] size limit"), std::string::npos) << log;
  const std::vector<u8> f = read_file(path);
  EXPECT_EQ(expect_consistent_wav(f), 10000u);
  // The data is the first 10,000 bytes handed over, in order.
  for (u32 i = 0; i < 10000; ++i) ASSERT_EQ(f[44 + i], block[i % 4000]) << i;
  std::remove(path.c_str());
}

TEST_F(WavTest, AShortWriteFinishesTheCaptureWithAMatchingHeader) {
  const std::string path = temp_path("short.wav");
  ASSERT_EQ(wav_capture_start(path.c_str()), 0);
  const std::vector<u8> block = pattern(4000, 11);
  // Let the file grow to 10,046 bytes only: the third block is cut mid-frame.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit lim = saved;
  lim.rlim_cur = 44 + 10002;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 4; ++i) wav_capture_write(block.data(), 4000);
  const bool active = wav_capture_active() != 0;
  setrlimit(RLIMIT_FSIZE, &saved);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(active);
  EXPECT_NE(log.find("[WAV] short write"), std::string::npos) << log;
  EXPECT_NE(log.find("capture finished at 10000 bytes"), std::string::npos) << log;
  const std::vector<u8> f = read_file(path);
  EXPECT_EQ(expect_consistent_wav(f), 10000u);
  for (u32 i = 0; i < 10000; ++i) ASSERT_EQ(f[44 + i], block[i % 4000]) << i;
  std::remove(path.c_str());
}

// While set, the capture's header updates (its only pwrite) fail as a disk
// that fails a write would: this program's pwrite stands in for the
// system's.
bool g_header_updates_fail = false;

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t n, off_t at) {
  if (g_header_updates_fail) {
    errno = EIO;
    return -1;
  }
  using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
  static const Pwrite system_pwrite = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite"));
  return system_pwrite(fd, data, n, at);
}

namespace {

// Puts a descriptor open for reading only in the place of the one this
// process writes path through, so that every later write to it fails.
void make_writes_fail(const std::string& path) {
  char want[PATH_MAX];
  ASSERT_NE(realpath(path.c_str(), want), nullptr);
  for (int fd = 3; fd < 1024; ++fd) {
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strcmp(target, want) != 0) continue;
    const int ro = open(path.c_str(), O_RDONLY);
    ASSERT_GE(ro, 0);
    ASSERT_EQ(dup2(ro, fd), fd);
    close(ro);
    return;
  }
  FAIL() << "no descriptor writes " << path;
}

// A capture that is not written whole (not started, cut by a write the file
// did not take, or whose header could not be finished at its end) is lost
// to the output it was started for: one the run was asked for fails the
// run, one the command server started does not. A capture that ends at the
// size limit or at its stop is whole.
TEST_F(WavTest, ACaptureNotWrittenWholeIsLostToWhatItWasStartedFor) {
  enum How {
    kMissingFolder,
    kNoRoomForTheHeader,
    kCutMidway,
    kHeaderUpdate,
    kSizeLimit,
    kStopped,
    kLastWrite
  };
  const struct {
    How how;
    bool asked;  // recorded as an output the run was asked for
    bool lost;
    const char* said;  // in its line
  } cases[] = {
      {kMissingFolder, true, true, "[WAV] failed to open "},
      {kMissingFolder, false, false, "[WAV] failed to open "},
      {kNoRoomForTheHeader, true, true, "[WAV] failed to write "},
      {kNoRoomForTheHeader, false, false, "[WAV] failed to write "},
      {kCutMidway, true, true, "[WAV] short write"},
      {kHeaderUpdate, true, true, "[WAV] header update failed"},
      {kHeaderUpdate, false, false, "[WAV] header update failed"},
      {kSizeLimit, true, false, "[WAV] size limit"},
      {kStopped, true, false, "[audio] WAV capture stopped: 8000 bytes"},
      {kLastWrite, true, true, "[WAV] could not finalise the capture header: "},
      {kLastWrite, false, false, "[WAV] could not finalise the capture header: "},
  };
  const std::vector<u8> block = pattern(4000, 3);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.how)) + (c.asked ? " asked" : " not asked"));
    const std::string path =
        c.how == kMissingFolder ? temp_path("nodir/x.wav") : temp_path("lost.wav");
    run_outputs_clear();
    rlimit lim = saved;
    lim.rlim_cur = c.how == kNoRoomForTheHeader ? 0
                   : c.how == kCutMidway        ? 44 + 6000
                                                : saved.rlim_cur;
    if (c.how == kSizeLimit) wav_capture_set_max_data_bytes(6000);
    PipedStderr piped;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const int started = c.asked ? wav_capture_start(run_output_ask(kOutputWav, path.c_str()))
                                : wav_capture_start(path.c_str());
    g_header_updates_fail = c.how == kHeaderUpdate;
    for (int i = 0; i < 2; ++i) wav_capture_write(block.data(), 4000);
    g_header_updates_fail = false;
    if (c.how == kLastWrite) make_writes_fail(path);
    wav_capture_stop();
    setrlimit(RLIMIT_FSIZE, &saved);
    const std::string log = piped.take();
    wav_capture_set_max_data_bytes(kWavMaxDataBytes);
    EXPECT_EQ(started, c.how == kMissingFolder || c.how == kNoRoomForTheHeader ? -1 : 0);
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_EQ(run_outputs_lost(&kOutputWav), c.lost) << log;
    EXPECT_EQ(run_outputs_lost(), c.lost) << log;
    std::remove(path.c_str());
  }
  run_outputs_clear();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string format_log(const DeliveryStats& st, const DeliveryRings& r) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  audio_delivery_dump_format(f, &st, &r);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(DeliveryLog, EmptyRingsPrintZeroOfZeroAndNoEntries) {
  DeliveryStats st{};
  st.min_queued = 0xFFFFFFFFu;
  static DeliveryRings r{};
  const std::vector<std::string> l = lines_of(format_log(st, r));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "# audio delivery rings \xE2\x80\x94 queue depth at flush entry + anomaly events");
  EXPECT_EQ(l[1], "# stats: flushes=0 dropped=0 turbo_dropped=0 underruns=0 min_queued=4294967295");
  EXPECT_EQ(l[2], "# events (oldest first, ring holds last 0 of 0 total):");
  EXPECT_EQ(l[3], "# depth ring (oldest first, last 0 of 0 realtime flushes):");
}

TEST(DeliveryLog, WrappedRingsListTheirNewestEntriesOldestFirst) {
  static DeliveryRings r{};
  // Fill the rings the way the output does: write index wraps, total keeps counting.
  for (u32 i = 1; i <= 5000; ++i) {
    r.depth[r.depth_index] = {i, i % 97, 16683};
    r.depth_index = (r.depth_index + 1) % kAudioDepthRingSize;
    ++r.depth_total;
  }
  for (u32 i = 1; i <= 300; ++i) {
    r.events[r.event_index] = {i * 10, i + 30, 50000 + i, kDeliveryEventUnderrun};
    r.event_index = (r.event_index + 1) % kAudioEventRingSize;
    ++r.event_total;
  }
  DeliveryStats st{};
  st.flushes = 5000;
  st.turbo_dropped = 2;
  st.underruns = 300;
  st.min_queued = 41;
  const std::vector<std::string> l = lines_of(format_log(st, r));
  ASSERT_EQ(l.size(), 4u + 256u + 4096u);
  EXPECT_EQ(l[1], "# stats: flushes=5000 dropped=0 turbo_dropped=2 underruns=300 min_queued=41");
  EXPECT_EQ(l[2], "# events (oldest first, ring holds last 256 of 300 total):");
  EXPECT_EQ(l[3], "EVENT UNDERRUN frame=450 flush=75 dt_us=50045");  // the 45th event
  EXPECT_EQ(l[3 + 255], "EVENT UNDERRUN frame=3000 flush=330 dt_us=50300");
  EXPECT_EQ(l[259], "# depth ring (oldest first, last 4096 of 5000 realtime flushes):");
  EXPECT_EQ(l[260], "DEPTH frame=905 queued=32 dt_us=16683");  // the 905th sample
  EXPECT_EQ(l.back(), "DEPTH frame=5000 queued=53 dt_us=16683");
}

// A log that cannot be created is said in one line: the system's reason,
// or the refusal alone for a name that is no regular file.
TEST(DeliveryLog, WriteReportsAFileThatCannotBeCreated) {
  const std::string folder = temp_path("ring_folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const struct {
    std::string path;
    std::string line;
  } cases[] = {
      {"/nonexistent-dir/x/ring.txt",
       std::string("[audio] cannot create delivery log /nonexistent-dir/x/ring.txt: ") +
           std::strerror(ENOENT) + "\n"},
      {folder, "[audio] refusing to write " + folder + ": it is a directory, not a regular file\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(audio_delivery_dump_write(c.path.c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
  rmdir(folder.c_str());
  const std::string path = temp_path("ring.txt");
  ASSERT_EQ(audio_delivery_dump_write(path.c_str()), 0);
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("# audio delivery rings", 0), 0u);
  std::remove(path.c_str());
}

}  // namespace
