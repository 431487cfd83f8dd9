// Runs the built runner on a cartridge that uses every part of the machine at
// once (interrupts, the Z80 and both sound chips, DMA, pads, battery RAM), so
// that the whole program's paths through them run frame after frame in every
// build of the suite, the sanitizer builds included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "runtime/common/le.h"
#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_busy);

namespace {

constexpr unsigned kFrames = 60;

TEST(BusyCartridge, InterruptsZ80AndBothSoundChipsRunEveryFrame) {
  RunnerSandbox box;
  FixtureImage img;
  img.put_blob(fixture_host_busy, fixture_host_busy_size);
  ASSERT_TRUE(img.save(box.path("rom.bin")));

  const int status = box.run(
      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1 "
      "QUARVEL_FRAME_LOG=frames.txt QUARVEL_AUDIO_WRITEDUMP=writes.txt",
      "--turbo --max-frames " + std::to_string(kFrames) + " --wav out.wav rom.bin");
  const std::string err = sandbox_read_file(box.path("stderr.txt"));
  ASSERT_EQ(status, 0) << err;
  EXPECT_NE(err.find("[session] loop ended: running=1 frame=" + std::to_string(kFrames) + "\n"),
            std::string::npos)
      << err;

  // The frame log's counter field is the long at $FF0000, which only the
  // VBlank handler increments: exactly one delivery per frame.
  const std::vector<std::string> frames = sandbox_lines_of(sandbox_read_file(box.path("frames.txt")));
  ASSERT_EQ(frames.size(), kFrames) << err;
  for (unsigned f = 0; f < kFrames; ++f) {
    unsigned number = 0, vblanks = 0;
    ASSERT_EQ(std::sscanf(frames[f].c_str(), "F%u mode=%*x vbl=%*x cnt=%*x scrl=%*x plc=%*x fcnt=%x",
                          &number, &vblanks),
              2)
        << frames[f];
    EXPECT_EQ(number, f);
    EXPECT_EQ(vblanks, f + 1) << frames[f];
  }

  // Sound writes: the 68000's carry no Z80 PC; the Z80's carry its PC, and
  // the Z80 program writes its ports in every frame once it is running.
  const std::vector<std::string> writes = sandbox_lines_of(sandbox_read_file(box.path("writes.txt")));
  unsigned from_68k_keyon = 0, from_68k_psg = 0;
  std::set<unsigned> z80_fm_frames, z80_psg_frames;
  for (const std::string& w : writes) {
    unsigned frame = 0;
    ASSERT_EQ(std::sscanf(w.c_str(), "f=%u", &frame), 1) << w;
    const bool by_68k = w.find("pcz=$FFFF") != std::string::npos;
    const bool psg = w.find(" PSG ") != std::string::npos;
    if (by_68k) {
      if (w.find("FM  p1 $F0") != std::string::npos) ++from_68k_keyon;
      if (psg) ++from_68k_psg;
    } else if (psg) {
      EXPECT_NE(w.find("PSG $9F"), std::string::npos) << w;
      z80_psg_frames.insert(frame);
    } else {
      z80_fm_frames.insert(frame);
    }
  }
  // The set-up key-on plus one from every VBlank handler.
  EXPECT_GE(from_68k_keyon, kFrames) << err;
  EXPECT_GE(from_68k_psg, kFrames) << err;
  for (unsigned f = 1; f < kFrames; ++f) {
    EXPECT_TRUE(z80_fm_frames.count(f)) << "no Z80 FM write in frame " << f;
    EXPECT_TRUE(z80_psg_frames.count(f)) << "no Z80 PSG write in frame " << f;
  }

  // The captured mix is whole frames of audible stereo sound.
  const std::string wav = sandbox_read_file(box.path("out.wav"));
  ASSERT_GT(wav.size(), 44u) << err;
  const u8* bytes = reinterpret_cast<const u8*>(wav.data());
  const u32 data_bytes = le_load32(bytes + 40);
  EXPECT_EQ(data_bytes, wav.size() - 44);
  EXPECT_EQ(data_bytes % 4, 0u);
  int peak = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    int v = s16(le_load16(bytes + i));
    if (v < 0) v = -v;
    if (v > peak) peak = v;
  }
  EXPECT_GT(peak, 256) << "the capture is silent";
}

}  // namespace
