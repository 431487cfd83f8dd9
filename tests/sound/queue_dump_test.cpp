// The write dump: one line per push, dropped pushes included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "runtime/common/run_outputs.h"
#include "runtime/sound/audio_queue.h"

namespace {

std::string dump_path() {
  static const std::string path = "queue_dump_test_" + std::to_string(::getpid()) + ".log";
  return path;
}

// The dump as the host sets it up for QUARVEL_AUDIO_WRITEDUMP: its file
// open, handed to the queue.
RunOutput g_dump;
bool dump_open() {
  run_output_use(&g_dump, kOutputWriteDump, dump_path().c_str());
  if (!run_output_open(&g_dump, false, "cannot open %s", nullptr)) return false;
  audio_queue_dump_to(&g_dump);
  return true;
}

u64 frame_counter() { return 42; }

std::string read_all() {
  std::fflush(nullptr);
  std::ifstream in(dump_path());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(AudioQueueDump, OneLinePerPushInTheDumpFormat) {
  ASSERT_TRUE(dump_open());
  sound_set_frame_counter_source(frame_counter);
  audio_queue_reset();
  sound_write_source_pc = 0xFFFF;
  audio_queue_push(3420 * 2 + 5, 4, 0x9F);
  sound_write_source_pc = 0x0123;
  audio_queue_push(1000, 1, 0x2A);
  const std::string text = read_all();
  EXPECT_EQ(text,
            "f=42 sl=2 PSG $9F mc=6845 wf=42 pcz=$FFFF\n"
            "f=42 sl=0 FM  p1 $2A mc=1000 wf=42 pcz=$0123\n");

  // A push dropped on a full queue still has its line.
  for (u32 i = 2; i < kAudioQueueSlots - 1; ++i) audio_queue_push(0, 0, 0);
  testing::internal::CaptureStderr();
  audio_queue_push(77, 3, 0xEE);
  testing::internal::GetCapturedStderr();
  const std::string after = read_all();
  const std::string last = "f=42 sl=0 FM  p3 $EE mc=77 wf=42 pcz=$0123\n";
  ASSERT_GE(after.size(), last.size());
  EXPECT_EQ(after.substr(after.size() - last.size()), last);
  audio_queue_reset();
  audio_queue_dump_to(nullptr);
  EXPECT_EQ(run_output_close(&g_dump), 1);
  std::remove(dump_path().c_str());
}

}  // namespace
