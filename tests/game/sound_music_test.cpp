// The music driver: ym_port_write, start_song, music_init and music_tick
// against their 68000 versions in the interpreter, with the charges the
// routines are known to take and the FM register writes they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

#include "game/ram.h"
#include "game/sound/routines.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/registers.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/ym2612.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/sound_data.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(sound_music);

namespace {

constexpr u32 kYmWrite = 0x00EA40, kStartSong = 0x00EA72, kTick = 0x00EA94, kInit = 0x00EF7E;
// A song of our own, at an odd address.
constexpr u32 kSong = 0x0B9001;

u32 rec(u32 i) { return ram::MusicChannels + 12 * i; }

// Our song: the ten unread bytes, the six offsets low byte first, then the
// six streams one after the other.
std::vector<u8> song_bytes(const std::vector<std::vector<u8>>& streams, std::vector<u16>* starts) {
  std::vector<u8> out(22, 0xEE);
  u32 at = 22;
  for (u32 i = 0; i < 6; ++i) {
    const u16 start = u16(at);
    if (starts) starts->push_back(start);
    out[10 + 2 * i] = u8(start);
    out[11 + 2 * i] = u8(start >> 8);
    at += i < streams.size() ? u32(streams[i].size()) : 1;
  }
  for (u32 i = 0; i < 6; ++i) {
    if (i < streams.size())
      out.insert(out.end(), streams[i].begin(), streams[i].end());
    else
      out.push_back(0xF0);  // a wait
  }
  return out;
}

std::vector<u16> g_starts;

void load(const std::vector<std::vector<u8>>& streams = {}) {
  FixtureImage img;
  const FixtureImage& game = fg::image();
  for (u32 s : fg::kSongs) img.put_bytes(s, game.bytes().data() + s, fg::kSongSize);
  g_starts.clear();
  const std::vector<u8> song = song_bytes(streams, &g_starts);
  img.put_bytes(kSong, song.data(), song.size());
  img.put_blob(fixture_sound_music, fixture_sound_music_size);
  dh::load(img);
  for (int r = 2; r < 8; ++r) g_regs.d[r] = 0x0D000000u + u32(r);
  for (int r = 2; r < 7; ++r) g_regs.a[r] = 0x00FF3000u + u32(r);
}

// The state music_init(1) leaves for our song.
void play_from_start() {
  dh::set_ram32(ram::SongPointer, kSong);
  dh::set_ram16(ram::MusicPlayFlag, 1);
  for (u32 i = 0; i < 6; ++i) {
    dh::set_ram16(rec(i), g_starts[i]);
    dh::set_ram16(rec(i) + 2, 0x00FF);
    dh::set_ram16(rec(i) + 8, g_starts[i]);
    dh::set_ram16(rec(i) + 10, 0);
  }
}

// FM register writes of a run: (part, register, value), from the from-th
// queued write on.
struct FmWrite {
  u8 part, reg, value;
  bool operator==(const FmWrite& o) const {
    return part == o.part && reg == o.reg && value == o.value;
  }
};
std::vector<FmWrite> fm_writes(const dh::Outcome& o, size_t from = 0, std::string* error = nullptr) {
  std::vector<FmWrite> out;
  const auto& s = o.native->sound;
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i].port == kAudioPortPsg) continue;
    if (s[i].port == 0 || s[i].port == 2) {
      if (i + 1 >= s.size() || s[i + 1].port != s[i].port + 1) {
        if (error) *error = "an address byte without its data byte";
        return out;
      }
      out.push_back({u8(s[i].port >> 1), s[i].value, s[i + 1].value});
      ++i;
    } else if (error) {
      *error = "a data byte without an address byte";
    }
  }
  return out;
}

void PrintTo(const FmWrite& w, std::ostream* os) {
  char b[32];
  std::snprintf(b, sizeof b, "{%u: $%02X=$%02X}", w.part, w.reg, w.value);
  *os << b;
}

}  // namespace

namespace {

TEST(YmPortWrite, PartByItsLowByteAndTheArgumentsLeftInD0D1) {
  struct Case {
    u32 reg, value, part;
    FmWrite w;
  };
  const Case kCases[] = {
      {0x28, 0xF1, 0, {0, 0x28, 0xF1}},
      {0xA4, 0x22, 1, {1, 0xA4, 0x22}},
      {0xA0, 0x33, 0x0100, {0, 0xA0, 0x33}},  // only the low byte of the part
      {0x1FF, 0x1234, 0xFF, {1, 0xFF, 0x34}},
  };
  for (const Case& c : kCases) {
    load();
    dh::push_args({c.reg, c.value, c.part});
    const dh::Outcome o = dh::run(kYmWrite, &game::ym_port_write);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(fm_writes(o), std::vector<FmWrite>{c.w});
    EXPECT_EQ(o.native->regs.d[0], c.reg);
    EXPECT_EQ(o.native->regs.d[1], c.value);
    EXPECT_EQ(o.native->regs.d[2], 0x0D000002u);
    EXPECT_EQ(o.native->regs.d[3], 0x0D000003u);
  }
}

// The stop sequence as the driver's description lists it.
std::vector<FmWrite> stop_sequence() {
  std::vector<FmWrite> out = {{0, 0x2F, 0}, {0, 0x2D, 0}, {0, 0x22, 0},
                              {0, 0x2B, 0}, {0, 0x27, 0}, {1, 0x27, 0}};
  const u8 groups[7][2] = {{0x30, 0}, {0x40, 0x7F}, {0x50, 0}, {0x60, 0},
                           {0x70, 0}, {0x80, 0x0F}, {0x90, 0}};
  for (u8 p = 0; p < 2; ++p)
    for (u8 k = 0; k < 3; ++k) {
      for (const auto& g : groups)
        for (u8 op = 0; op < 4; ++op) out.push_back({p, u8(g[0] + 4 * op + k), g[1]});
      out.push_back({p, u8(0xB0 + k), 0});
      out.push_back({p, u8(0xB4 + k), 0});
      out.push_back({0, 0x28, u8(p * 4 + k)});
    }
  return out;
}

TEST(MusicInit, StopMakesTheStatedWritesAndKeepsTheRecords) {
  for (u32 mode : {0u, 0x00010000u}) {
    load();
    dh::set_ram16(ram::MusicPlayFlag, 1);
    for (u32 i = 0; i < 36; ++i) dh::set_ram16(rec(0) + 2 * i, u16(0x1100 + i));
    dh::push_args({mode});
    const dh::Outcome o = dh::run(kInit, &game::music_init);
    EXPECT_EQ(o.difference, "");
    std::string error;
    const std::vector<FmWrite> w = fm_writes(o, 0, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(w.size(), 192u);
    EXPECT_EQ(w, stop_sequence());
    EXPECT_EQ(w.back(), (FmWrite{0, 0x28, 0x06}));
    EXPECT_EQ(dh::ram16(ram::MusicPlayFlag), 0);
    for (u32 i = 0; i < 36; ++i) EXPECT_EQ(dh::ram16(rec(0) + 2 * i), 0x1100 + i);
    // About 42 % of a frame, as the driver's description has it.
    EXPECT_GT(o.native_cycles, 52000u);
    EXPECT_LT(o.native_cycles, 55000u);
    std::printf("[ measured ] music_init(0): %u cycles\n", o.native_cycles);
  }
}

TEST(MusicInit, StartBuildsTheRecordsFromTheHeader) {
  for (u32 mode : {1u, 2u, 0xFFFF0001u}) {
    load({{0xF0}, {0xF1}, {0xF2}});
    dh::set_ram32(ram::SongPointer, kSong);
    for (u32 i = 0; i < 36; ++i) dh::set_ram16(rec(0) + 2 * i, u16(0x1100 + i));
    dh::push_args({mode});
    const dh::Outcome o = dh::run(kInit, &game::music_init);
    EXPECT_EQ(o.difference, "");
    EXPECT_TRUE(o.native->sound.empty());
    EXPECT_EQ(dh::ram16(ram::MusicPlayFlag), u16(mode));
    for (u32 i = 0; i < 6; ++i) {
      EXPECT_EQ(dh::ram16(rec(i)), g_starts[i]);
      EXPECT_EQ(dh::ram16(rec(i) + 2), 0x00FF);
      EXPECT_EQ(dh::ram16(rec(i) + 4), 0x1100 + 6 * i + 2);  // frequency kept
      EXPECT_EQ(dh::ram16(rec(i) + 6), 0x1100 + 6 * i + 3);  // return_pos kept
      EXPECT_EQ(dh::ram16(rec(i) + 8), g_starts[i]);
      EXPECT_EQ(dh::ram16(rec(i) + 10), 0);
    }
    EXPECT_GT(o.native_cycles, 1200u);
    EXPECT_LT(o.native_cycles, 1800u);
    std::printf("[ measured ] music_init(1): %u cycles\n", o.native_cycles);
  }
}

TEST(StartSong, TakesTheZ80OffItsBusAndStops) {
  load();
  dh::set_ram16(ram::MusicPlayFlag, 1);
  dh::push_args({fg::kSongs[7]});  // one of the songs at an odd address
  const dh::Outcome o = dh::run(kStartSong, &game::start_song);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram32(ram::SongPointer), fg::kSongs[7]);
  EXPECT_EQ(dh::ram16(ram::MusicPlayFlag), 0);
  EXPECT_EQ(g_machine.bus.busreq, 1);
  EXPECT_EQ(g_machine.bus.reset_off, 1);
  EXPECT_EQ(fm_writes(o), stop_sequence());
}

}  // namespace

namespace {

// ---- The frame step ------------------------------------------------------

// A channel's share of a frame, from the parts of the step as the driver's
// description gives them.
constexpr u32 kWaiting = 174;
constexpr u32 kEntry = 178, kExit = 124;
u32 setup(u32 i) { return i < 3 ? 220 : 226; }
enum Cmd : u32 {
  kMark = 294, kJump = 318, kTimed = 848, kWait = 318, kStep = 666,
  kInline = 338, kFar = 522, kNear = 444,
};
u32 event_cost(u8 e, bool in_line) {
  const u32 pairs = (e >> 1) & 0x1F;
  return 22 + ((e & 0xC0) ? 102 : 0) + 20 + ((e & 1) ? 452 : 0) + 38 +
         (pairs ? 8 + 200 * pairs : 0) + 14 + ((e & 0x80) ? 92 : 0) + 22 + (in_line ? 88 : 0) + 4;
}
u32 processed(u32 i, std::initializer_list<u32> commands, u32 event = 0) {
  u32 c = setup(i) + 14 + 22 + event;
  for (u32 k : commands) c += k;
  return c;
}

TEST(MusicTick, StoppedTouchesNothing) {
  load({{0x00}});
  play_from_start();
  dh::set_ram16(ram::MusicPlayFlag, 0);
  dh::State before;
  dh::capture(&before);
  const dh::Outcome o = dh::run(kTick, &game::music_tick);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 254u);
  EXPECT_EQ(o.path_cycles, 254);
  EXPECT_TRUE(o.native->sound.empty());
  for (u32 i = 0; i < 0xC000; ++i) ASSERT_EQ(o.native->ram.bytes[i], before.ram.bytes[i]) << i;
}

TEST(MusicTick, EveryChannelWaiting) {
  load();
  play_from_start();
  const u16 waits[6] = {0, 1, 100, 200, 253, 254};
  for (u32 i = 0; i < 6; ++i) dh::set_ram16(rec(i) + 2, waits[i]);
  const dh::Outcome o = dh::run(kTick, &game::music_tick);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 1346u);
  EXPECT_EQ(o.path_cycles, 1346);
  EXPECT_TRUE(o.native->sound.empty());
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(dh::ram16(rec(i) + 2), waits[i] + 1);
}

struct StepCase {
  const char* what;
  u32 channel;
  std::vector<u8> stream;
  // Record fields changed before the frame: (offset, value).
  std::vector<std::pair<u32, u16>> set;
  u32 cycles;  // the channel's share
  std::vector<FmWrite> writes;
  // Record fields after the frame, relative to the stream's start where
  // marked (offset, value, relative).
  std::vector<std::tuple<u32, u16, bool>> after;
};

const StepCase kStepCases[] = {
    {"in-line event $00", 0, {0x00, 0xF0}, {}, 802, {}, {{0, 1, true}}},
    {"wait $E0", 0, {0xE0}, {}, processed(0, {kWait}), {}, {{0, 1, true}, {2, 0xE0, false}}},
    {"loop mark, wait", 0, {0x7E, 0xFE}, {}, processed(0, {kMark, kWait}), {},
     {{8, 1, true}, {0, 2, true}, {2, 0xFE, false}}},
    {"loop jump to a wait", 0, {0x7F, 0xF0}, {{8, 1}}, processed(0, {kJump, kWait}), {},
     {{0, 2, true}}},
    {"timed jump n = 3 over one byte", 0, {0xD0, 3, 0, 1, 0xE0, 0xFE}, {},
     processed(0, {kTimed, kWait}), {},
     {{0, 6, true}, {6, 4, true}, {10, 3, false}, {2, 0xFE, false}}},
    {"timed jump n = 0 goes on after its operands", 0, {0xD0, 0, 0, 0, 0xE0}, {{10, 5}},
     processed(0, {kTimed, kWait}) + 122, {}, {{0, 5, true}, {10, 0, false}}},
    {"frequency step $D1 wraps in the low byte", 0, {0xD1}, {{4, 0x22FF}},
     processed(0, {kStep}), {{0, 0xA4, 0x22}, {0, 0xA0, 0x00}}, {{4, 0x2200, false}}},
    {"frequency step $CF", 0, {0xCF}, {{4, 0x2200}}, processed(0, {kStep}),
     {{0, 0xA4, 0x22}, {0, 0xA0, 0xFF}}, {{4, 0x22FF, false}}},
    {"in-line $85: key off, frequency, two pairs, key on", 0,
     {0x85, 0x23, 0x45, 0x30, 0x71, 0xB4, 0xC0, 0xF0}, {},
     processed(0, {kInline}, event_cost(0x85, true)),
     {{0, 0x28, 0x00}, {0, 0xA4, 0x23}, {0, 0xA0, 0x45}, {0, 0x30, 0x71}, {0, 0xB4, 0xC0},
      {0, 0x28, 0xF0}},
     {{0, 7, true}, {4, 0x2345, false}}},
    {"channel 5 plays on part 1, keys on part 0", 5,
     {0x85, 0x23, 0x45, 0x32, 0x71, 0xB6, 0xC0, 0xF0}, {},
     processed(5, {kInline}, event_cost(0x85, true)),
     {{0, 0x28, 0x06}, {1, 0xA6, 0x23}, {1, 0xA2, 0x45}, {1, 0x32, 0x71}, {1, 0xB6, 0xC0},
      {0, 0x28, 0xF6}},
     {{0, 7, true}}},
    {"event $40: key off only", 1, {0x40}, {}, processed(1, {kInline}, event_cost(0x40, true)),
     {{0, 0x28, 0x01}}, {}},
    {"far reference to $80", 0, {0xBF, 0x00, 0x01, 0xF0, 0x80}, {},
     processed(0, {kFar}, event_cost(0x80, false)), {{0, 0x28, 0x00}, {0, 0x28, 0xF0}},
     {{0, 3, true}}},
    {"near reference back", 0, {0x82, 0x2C, 0x05, 0xFF, 0xFD}, {{0, 3}},
     0, {}, {}},  // filled in below: the start is moved onto the reference
    {"a return counted down", 0, {0xF0}, {{10, 2}}, processed(0, {kWait}) + 122, {},
     {{10, 1, false}, {0, 1, true}}},
    {"the return taken", 0, {0xF0, 0xE8}, {{10, 1}, {6, 0}}, processed(0, {kWait}) + 122 + 104,
     {}, {{10, 0, false}}},
};

void run_step_case(const StepCase& c) {
  std::vector<std::vector<u8>> streams(6, std::vector<u8>{0xF0});
  streams[c.channel] = c.stream;
  load(streams);
  play_from_start();
  for (u32 i = 0; i < 6; ++i)
    if (i != c.channel) dh::set_ram16(rec(i) + 2, 7);
  const u16 start = g_starts[c.channel];
  for (const auto& f : c.set)
    dh::set_ram16(rec(c.channel) + f.first,
                  f.first == 6 || f.first == 8 || f.first == 0 ? u16(start + f.second) : f.second);
  const dh::Outcome o = dh::run(kTick, &game::music_tick);
  EXPECT_EQ(o.difference, "");
  // ym_port_write's own charges come on top of the step's: 160 on part 0,
  // 150 on part 1.
  u32 expected = kEntry + kExit + 5 * kWaiting + c.cycles;
  for (const FmWrite& w : c.writes) expected += w.part ? 150 : 160;
  EXPECT_EQ(o.native_cycles, expected);
  EXPECT_EQ(o.path_cycles, s64(expected));
  EXPECT_EQ(fm_writes(o), c.writes);
  for (const auto& f : c.after)
    EXPECT_EQ(dh::ram16(rec(c.channel) + std::get<0>(f)),
              u16(std::get<1>(f) + (std::get<2>(f) ? start : 0)))
        << "field +" << std::get<0>(f);
}

TEST(MusicTick, OneProcessedChannel) {
  for (const StepCase& c : kStepCases) {
    if (c.cycles == 0) continue;
    SCOPED_TRACE(c.what);
    run_step_case(c);
  }
}

// $FF n plays the event 256 - n bytes before the position after n; the
// stream goes on after the reference.
TEST(MusicTick, NearReference) {
  std::vector<u8> stream(0x110, 0xF0);
  stream[0] = 0x82;  // the event: key off, one pair, key on
  stream[1] = 0x31;
  stream[2] = 0x42;
  stream[0x100] = 0xFF;
  stream[0x101] = 0x02;  // position after it: start + $102; $102 - $FE = 4... see below
  // The event lies at start + $102 - ($100 - $02) = start + 4: put it there.
  stream[4] = 0x82;
  stream[5] = 0x31;
  stream[6] = 0x42;
  StepCase c{"near", 0, stream, {{0, 0x100}},
             processed(0, {kNear}, event_cost(0x82, false)),
             {{0, 0x28, 0x00}, {0, 0x31, 0x42}, {0, 0x28, 0xF0}},
             {{0, 0x102, true}}};
  run_step_case(c);
}

}  // namespace

namespace {

// ---- On the project's FM chip ----------------------------------------------

// Strength of one frequency in a run of samples (Goertzel), per sample.
double tone_level(const std::vector<s32>& x, double hz, double rate) {
  const double w = 2.0 * 3.14159265358979323846 * hz / rate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (s32 v : x) {
    const double s0 = double(v) + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size());
}

constexpr double kFmRate = 53267.0;

// The game's way to start a song, then frames of music, all native; the FM
// writes they queue go to a chip of our own.
struct Played {
  std::vector<AudioWriteEntry> writes;
};
Played play_song(u32 song, u32 frames) {
  load();
  dh::push_args({song});
  dh::run_native(&game::start_song);
  dh::push_args({1});
  dh::run_native(&game::music_init);
  for (u32 f = 0; f < frames; ++f) {
    g_regs.a[7] = dh::kStackTop;
    dh::run_native(&game::music_tick);
  }
  dh::State s;
  dh::capture(&s);
  return {s.sound};
}

std::vector<s32> render(Ym2612* chip, u32 samples) {
  std::vector<s32> mono(samples);
  for (u32 i = 0; i < samples; ++i) {
    s32 out[2];
    ym2612_generate(chip, out, kYmStageClean);
    mono[i] = out[0] + out[1];
  }
  return mono;
}

TEST(MusicOnTheFmChip, AFixtureSongSoundsTheNotesOfItsFrequencyWords) {
  const u32 index = 3;  // the title screen's song
  const Played p = play_song(fg::kSongs[index], 3);
  Ym2612 chip;
  ym2612_reset(&chip);
  for (const AudioWriteEntry& e : p.writes)
    if (e.port < 4) ym2612_write(&chip, e.port, e.value);
  // The frequency registers hold the song's words, channel by channel.
  for (u32 i = 0; i < 6; ++i) {
    const u16 f = fg::song_frequency(index, i);
    const u32 base = (i < 3 ? 0 : 0x100) + i % 3;
    EXPECT_EQ(chip.regs[0xA4 + base], f >> 8) << i;
    EXPECT_EQ(chip.regs[0xA0 + base], f & 0xFF) << i;
  }
  const std::vector<s32> out = render(&chip, 26634);  // half a second
  for (u32 i = 0; i < 6; ++i) {
    const double hz = fg::fm_pitch(fg::song_frequency(index, i));
    const double on = tone_level(out, hz, kFmRate);
    // Between this note and the next octave: no tone of the song lies there.
    const double off = tone_level(out, hz * 1.41, kFmRate);
    EXPECT_GT(on, 20.0 * off) << "channel " << i << " at " << hz << " Hz";
    EXPECT_GT(on, 100.0) << "channel " << i;
  }
}

TEST(MusicOnTheFmChip, TheStopSequenceSilencesEveryChannel) {
  Played p = play_song(fg::kSongs[5], 2);
  Ym2612 chip;
  ym2612_reset(&chip);
  for (const AudioWriteEntry& e : p.writes)
    if (e.port < 4) ym2612_write(&chip, e.port, e.value);
  const std::vector<s32> playing = render(&chip, 2000);
  s64 energy = 0;
  for (s32 v : playing) energy += s64(v) * v;
  ASSERT_GT(energy, 0);
  // music_init(0) on the running chip.
  const size_t before = p.writes.size();
  dh::push_args({0});
  dh::run_native(&game::music_init);
  dh::State s;
  dh::capture(&s);
  for (size_t k = before; k < s.sound.size(); ++k)
    if (s.sound[k].port < 4) ym2612_write(&chip, s.sound[k].port, s.sound[k].value);
  for (u32 i = 0; i < 6; ++i) {
    const u32 base = (i < 3 ? 0 : 0x100) + i % 3;
    EXPECT_EQ(chip.regs[0xB4 + base] & 0xC0, 0) << "outputs of channel " << i;
    for (u32 op = 0; op < 4; ++op) {
      EXPECT_EQ(chip.regs[0x40 + base + 4 * op], 0x7F) << i;
      EXPECT_NE(chip.op[i * 4 + op].eg_state, kYmAttack) << i;
      EXPECT_EQ(chip.op[i * 4 + op].key_on, 0) << i;
    }
  }
  for (s32 v : render(&chip, 2000)) ASSERT_EQ(v, 0);
}

}  // namespace

namespace {

// Song data whose loop never reaches a wait or an event: the step ends the
// channel's frame after 32 commands, says so once on standard error, and
// goes on with the next channel. The charge: the 32 commands (the mark,
// then the jump back to the jump, 31 times), then the count's test (14) and
// the branch out of the loop (10).
TEST(MusicTick, ACommandLoopWithoutAWaitIsCutAfter32Commands) {
  load({{0x7E, 0x7F}, {0x00, 0xF0}});
  play_from_start();
  for (u32 i = 2; i < 6; ++i) dh::set_ram16(rec(i) + 2, 7);
  testing::internal::CaptureStderr();
  const dh::Outcome o = dh::run(kTick, &game::music_tick);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.difference, "");
  EXPECT_NE(err.find("[SND] music channel 0: 32 commands without a wait or an event"),
            std::string::npos)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  const u32 runaway = 220 + kMark + 31 * kJump + 14 + 10 + 22;
  EXPECT_EQ(o.native_cycles, kEntry + kExit + runaway + 802 + 4 * kWaiting);
  EXPECT_EQ(dh::ram16(rec(1)), g_starts[1] + 1);  // the next channel played its event
  // The next frame cuts it again; the channel stays where its loop is.
  const dh::Outcome again = dh::run(kTick, &game::music_tick);
  EXPECT_EQ(again.difference, "");
  EXPECT_EQ(dh::ram16(rec(0)), g_starts[0] + 1);
}

// An in-line event whose data would start at position 0 is not played; a
// register pair whose register byte is at $FFFF takes its value from
// SongPointer + $10000.
TEST(MusicTick, PositionsAtTheEndOfTheSongsRange) {
  auto poke = [](u32 address, u8 v) { g_rom.bytes[address] = v; };
  load({{0xF0}});
  play_from_start();
  for (u32 i = 1; i < 6; ++i) dh::set_ram16(rec(i) + 2, 7);
  // Event $02 (one pair) at $FFFE: its pair is at $FFFF and $10000.
  poke(kSong + 0xFFFE, 0x02);
  poke(kSong + 0xFFFF, 0x31);
  poke(kSong + 0x10000, 0x77);
  dh::set_ram16(rec(0), 0xFFFE);
  dh::Outcome o = dh::run(kTick, &game::music_tick);
  EXPECT_EQ(o.difference, "");
  EXPECT_NE(g_rom.bytes[kSong], 0x77);  // a wrapped read would have found this
  EXPECT_EQ(fm_writes(o), (std::vector<FmWrite>{{0, 0x31, 0x77}}));
  EXPECT_EQ(dh::ram16(rec(0)), 0x0001);  // after the event's data, wrapped

  // Event $80 at $FFFF: its data would start at 0, so it is not played.
  load({{0xF0}});
  play_from_start();
  for (u32 i = 1; i < 6; ++i) dh::set_ram16(rec(i) + 2, 7);
  poke(kSong + 0xFFFF, 0x80);
  dh::set_ram16(rec(0), 0xFFFF);
  o = dh::run(kTick, &game::music_tick);
  EXPECT_EQ(o.difference, "");
  EXPECT_TRUE(fm_writes(o).empty());
  EXPECT_EQ(dh::ram16(rec(0)), 0x0000);
}

}  // namespace
