// The demo game's music and sound effects, played by the game's own sound
// driver from power-on: the title tune is a melody of many pitches with
// rests, on the beat, over a bass line and drums on channels of their own;
// in level play the effects stand well above the music; nothing clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "runtime/engine/frame.h"
#include "runtime/engine/tick_types.h"
#include "tests/fixture_game/demo/demo_image.h"
#include "tests/fixture_game/image/frame_runner.h"

namespace {

// What the FM channels did, frame by frame, read from the 68000's writes to
// the YM2612's ports.
struct FmChannelLog {
  std::vector<u32> key_on_frames;   // frames with a key on
  std::vector<u32> key_off_frames;  // frames with a key off that no key on follows
  std::vector<u16> key_on_frequency;
  u8 pan = 0;
};

class FmDecoder {
 public:
  void frame(u32 f, const std::vector<fg::SoundWrite>& writes) {
    for (const fg::SoundWrite& w : writes) {
      if (w.address < 0xA04000 || w.address > 0xA04003) continue;
      const u32 port = w.address & 3;
      if (port == 0 || port == 2) {
        latch_[port / 2] = w.value;
        continue;
      }
      const u32 part = port / 2;
      const u8 reg = latch_[part];
      if (reg == 0x28 && part == 0) {
        const u32 k = w.value & 7;
        if (k == 3 || k == 7) continue;
        const u32 ch = k < 3 ? k : k - 1;
        if (w.value & 0xF0) {
          ch_[ch].key_on_frames.push_back(f);
          ch_[ch].key_on_frequency.push_back(frequency_[ch]);
          if (!ch_[ch].key_off_frames.empty() && ch_[ch].key_off_frames.back() == f)
            ch_[ch].key_off_frames.pop_back();  // a retrigger, not a rest
        } else {
          ch_[ch].key_off_frames.push_back(f);
        }
      } else if ((reg & 0xFC) == 0xA4 && (reg & 3) < 3) {
        high_[part * 3 + (reg & 3)] = w.value;
      } else if ((reg & 0xFC) == 0xA0 && (reg & 3) < 3) {
        const u32 ch = part * 3 + (reg & 3);
        frequency_[ch] = u16(high_[ch] << 8 | w.value);
      } else if ((reg & 0xFC) == 0xB4 && (reg & 3) < 3) {
        ch_[part * 3 + (reg & 3)].pan = w.value & 0xC0;
      }
    }
  }
  const FmChannelLog& channel(u32 i) const { return ch_[i]; }

 private:
  u8 latch_[2] = {};
  u8 high_[6] = {};
  u16 frequency_[6] = {};
  FmChannelLog ch_[6];
};

// Boots the demo image and runs frames with the pad word of each, handing
// every frame's chip writes to the decoder.
void run(FmDecoder* fm, u32 from, const std::vector<u16>& pads) {
  for (u32 i = 0; i < pads.size(); ++i) {
    fg::runner_sound_writes_clear();
    ASSERT_TRUE(fg::runner_frames(1, pads[i]));
    fm->frame(from + i, fg::runner_sound_writes());
  }
}

std::vector<u16> hold(u32 frames, u16 pad = 0) { return std::vector<u16>(frames, pad); }

TEST(DemoMusic, TheTitleTuneIsAMelodyWithRestsOnTheBeatOverBassAndDrums) {
  fg::runner_boot(nullptr, 0, &demo::image_for_tests());
  fg::runner_sampling(true);
  FmDecoder fm;
  run(&fm, 0, hold(1200));  // 20 seconds of the title
  fg::runner_finish();

  // The melody (channel 1): many notes of many pitches; every onset on the
  // tune's grid of sixteenths (7 frames) from the first; notes of several
  // lengths; keyed off between notes for a good share of the time.
  const FmChannelLog& lead = fm.channel(0);
  ASSERT_GE(lead.key_on_frames.size(), 60u);
  const std::set<u16> pitches(lead.key_on_frequency.begin(), lead.key_on_frequency.end());
  EXPECT_GE(pitches.size(), 8u);
  std::set<u32> lengths;
  for (size_t i = 1; i < lead.key_on_frames.size(); ++i) {
    const u32 d = lead.key_on_frames[i] - lead.key_on_frames[i - 1];
    EXPECT_EQ(d % 7, 0u) << "onset at frame " << lead.key_on_frames[i];
    lengths.insert(d);
  }
  EXPECT_GE(lengths.size(), 3u);
  EXPECT_GE(lead.key_off_frames.size(), lead.key_on_frames.size() / 2);

  // The bass (channel 4): low notes, several of them.
  const FmChannelLog& bass = fm.channel(3);
  ASSERT_GE(bass.key_on_frames.size(), 60u);
  std::set<u16> bass_pitches;
  for (u16 f : bass.key_on_frequency) {
    EXPECT_LE(f >> 11, 3) << std::hex << f;  // block 3 or lower: under 260 Hz
    bass_pitches.insert(f);
  }
  EXPECT_GE(bass_pitches.size(), 4u);

  // Drums on channels 5 (kick and snare, five a bar) and 6 (hats, eight a
  // bar): a steady beat, on the grid too.
  for (u32 ch : {4u, 5u}) {
    const FmChannelLog& d = fm.channel(ch);
    EXPECT_GE(d.key_on_frames.size(), ch == 4 ? 45u : 80u) << "channel " << ch + 1;
    for (size_t i = 1; i < d.key_on_frames.size(); ++i)
      EXPECT_EQ((d.key_on_frames[i] - d.key_on_frames[0]) % 7, 0u) << "channel " << ch + 1;
  }
  // Every channel plays, on both outputs.
  for (u32 ch = 0; ch < 6; ++ch) {
    EXPECT_GE(fm.channel(ch).key_on_frames.size(), 10u) << "channel " << ch + 1;
    EXPECT_EQ(fm.channel(ch).pan, 0xC0) << "channel " << ch + 1;
  }
}

// Level play from power-on (Start on the title and on the picture before
// the level), then walking, jumps and attacks, with the frame's FM and PSG
// blocks kept: the PSG carries only the effects, the FM only the music.
TEST(DemoMusic, EffectsStandAboveTheLevelMusicAndNothingClips) {
  fg::runner_boot(nullptr, 0, &demo::image_for_tests());
  std::vector<u16> pads = hold(29);
  pads.push_back(kPadStart);
  for (u16 p : hold(30)) pads.push_back(p);
  pads.push_back(kPadStart);
  for (u16 p : hold(165)) pads.push_back(p);
  const u32 play_from = u32(pads.size());
  for (u32 i = 0; i < 8; ++i) {
    for (u16 p : hold(50, kPadRight)) pads.push_back(p);
    for (u16 p : hold(6, u16(kPadRight | kPadB))) pads.push_back(p);   // a jump
    for (u16 p : hold(40, kPadLeft)) pads.push_back(p);
    for (u16 p : hold(1, kPadA)) pads.push_back(p);                     // an attack
    for (u16 p : hold(40)) pads.push_back(p);
  }

  static s16 fm_buf[kFmBufferFrames * 2];
  static s16 psg_buf[kPsgBufferSamples];
  u32 fm_count = 0, psg_count = 0;
  const AudioBuffers audio{fm_buf, kFmBufferFrames, &fm_count, psg_buf, kPsgBufferSamples, &psg_count};
  // Per frame of play: the music's mean square (FM, DC removed within the
  // frame) and the effects' largest sample (PSG as the mixer divides it).
  std::vector<double> music_ms;
  std::vector<double> effect_peak;
  s32 loudest_mix = 0;
  for (u32 f = 0; f < pads.size(); ++f) {
    FrameInput input{};
    input.pad[0] = pads[f];
    input.active_ports = 3;
    ASSERT_EQ(gameplay_tick(&input, &audio, nullptr), 1);
    if (f < play_from) continue;
    double mean = 0;
    for (u32 i = 0; i < fm_count; ++i) mean += (fm_buf[2 * i] + fm_buf[2 * i + 1]) / 2.0;
    mean /= fm_count;
    double ms = 0;
    for (u32 i = 0; i < fm_count; ++i) {
      const double v = (fm_buf[2 * i] + fm_buf[2 * i + 1]) / 2.0 - mean;
      ms += v * v;
    }
    music_ms.push_back(ms / fm_count);
    double peak = 0;
    for (u32 i = 0; i < psg_count; ++i) {
      peak = std::max(peak, std::fabs(psg_buf[i] / 8.0));
      const s32 j = s32(u64(i) * fm_count / psg_count);
      for (int side = 0; side < 2; ++side)
        loudest_mix = std::max(loudest_mix, std::abs(s32(fm_buf[2 * j + side]) + psg_buf[i] / 8));
    }
    effect_peak.push_back(peak);
  }
  fg::runner_finish();

  auto db = [](double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-9) / 32768.0); };
  double quiet_ms = 0, effect_frames = 0, best_effect = 0;
  u32 quiet_frames = 0;
  for (size_t i = 0; i < music_ms.size(); ++i) {
    if (effect_peak[i] < 1) {
      quiet_ms += music_ms[i];
      ++quiet_frames;
    } else {
      ++effect_frames;
      best_effect = std::max(best_effect, effect_peak[i]);
    }
  }
  ASSERT_GT(quiet_frames, 100u);
  ASSERT_GT(effect_frames, 40u);  // the jumps and attacks sounded
  const double music = db(std::sqrt(quiet_ms / quiet_frames));
  std::printf("[demo_music] level music %.1f dBFS, effects' peak %.1f dBFS, loudest mixed sample %d\n", music,
              db(best_effect), loudest_mix);
  // The music plays, and the effects' peaks stand at least 10 dB above its
  // level (measured: music about -33 dBFS, effects about -20).
  EXPECT_GT(music, -45.0);
  EXPECT_GT(db(best_effect), music + 10.0) << "music " << music << " dBFS";
  EXPECT_LT(loudest_mix, 32767 / 2) << "the mix comes within 6 dB of clipping";
}

}  // namespace
