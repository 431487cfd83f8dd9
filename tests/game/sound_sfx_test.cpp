// The effect sequencer: sfx_init, sfx_play, sfx_channel_set and sfx_tick
// against their 68000 versions in the interpreter, with the charges the
// routines are known to take and the PSG bytes they send.
#include <gtest/gtest.h>

#include <vector>

#include "game/ram.h"
#include "game/sound/routines.h"
#include "runtime/bus/bus_access.h"
#include "runtime/engine/registers.h"
#include "runtime/sound/audio_queue.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/sound_data.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(sound_sfx);

namespace {

constexpr u32 kInit = 0x0031BC, kTick = 0x00325E, kChannelSet = 0x0034BC, kPlay = 0x0035E0;
// A table of our own for the stream cases, away from the fixture game's.
constexpr u32 kTable = 0x0B8000;

u32 voice(u32 ch, u32 v) { return ram::SfxChannels + 40 * ch + 10 * v; }

// The fixture game's effect table, our 68000 versions and a small table of
// our own whose effect 0 has the parts given.
void load(const std::vector<std::vector<u8>>& parts = {}, const DispatchEntry* table = nullptr,
          u32 count = 0) {
  FixtureImage img;
  const FixtureImage& game = fg::image();
  img.put_bytes(fg::kEffectTable, game.bytes().data() + fg::kEffectTable,
                fg::kEffectTableEnd - fg::kEffectTable);
  std::vector<u8> t = {0, 1, 0, 4, u8(parts.size())};
  u32 at = 5 + 2 * u32(parts.size());
  for (const auto& p : parts) {
    t.push_back(u8(at >> 8));
    t.push_back(u8(at));
    at += u32(p.size());
  }
  for (const auto& p : parts) t.insert(t.end(), p.begin(), p.end());
  t[3] = 4;
  img.put_bytes(kTable, t.data(), t.size());
  img.put_blob(fixture_sound_sfx, fixture_sound_sfx_size);
  dh::load(img, table, count);
  for (int r = 2; r < 8; ++r) g_regs.d[r] = 0x0D000000u + u32(r);
  for (int r = 2; r < 7; ++r) g_regs.a[r] = 0x00FF3000u + u32(r);
}

void arm(u32 table) {
  dh::set_ram32(ram::SfxTable, table);
  dh::set_ram16(ram::SfxCount, 24);
  for (u32 ch = 0; ch < 4; ++ch)
    for (u32 v = 0; v < 4; ++v) dh::set_ram16(voice(ch, v), 0xFFFF);
}

// The PSG bytes of a run, from its from-th queued sound write on (the queue
// keeps the writes of earlier runs since the load).
std::vector<u8> psg_bytes(const dh::Outcome& o, size_t from = 0) {
  std::vector<u8> out;
  for (size_t i = from; i < o.native->sound.size(); ++i)
    if (o.native->sound[i].port == kAudioPortPsg) out.push_back(o.native->sound[i].value);
  return out;
}

TEST(SfxInit, SilencesThePsgAndIdlesEveryVoice) {
  load();
  for (u32 i = 0; i < 16; ++i) {
    dh::set_ram16(ram::SfxChannels + 10 * i, u16(i));
    dh::set_ram16(ram::SfxChannels + 10 * i + 2, 7);
    dh::set_ram16(ram::SfxChannels + 10 * i + 4, u16(0x100 + i));
    dh::set_ram16(ram::SfxChannels + 10 * i + 6, 0x0123);
    dh::set_ram8(ram::SfxChannels + 10 * i + 8, 9);
  }
  dh::push_args({fg::kEffectTable});
  const dh::Outcome o = dh::run(kInit, &game::sfx_init);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 4250u);
  EXPECT_EQ(o.path_cycles, 4250);
  EXPECT_EQ(psg_bytes(o), (std::vector<u8>{0x9F, 0xBF, 0xDF, 0xFF}));
  EXPECT_EQ(o.native->regs.d[0], fg::kEffectCount);
  EXPECT_EQ(dh::ram32(ram::SfxTable), fg::kEffectTable);
  EXPECT_EQ(dh::ram16(ram::SfxCount), fg::kEffectCount);
  for (u32 i = 0; i < 16; ++i) {
    EXPECT_EQ(dh::ram16(ram::SfxChannels + 10 * i), 0xFFFF);
    EXPECT_EQ(dh::ram16(ram::SfxChannels + 10 * i + 2), 0);
    EXPECT_EQ(dh::ram16(ram::SfxChannels + 10 * i + 4), 0x100 + i);  // kept
    EXPECT_EQ(dh::ram16(ram::SfxChannels + 10 * i + 6), 0x0123);
    EXPECT_EQ(dh::ram8(ram::SfxChannels + 10 * i + 8), 9);
  }
  EXPECT_EQ(o.native->regs.d[2], 0x0D000002u);
  EXPECT_EQ(o.native->regs.d[7], 0x0D000007u);
}

TEST(SfxPlay, OwnChargesOnEveryPath) {
  struct Case {
    const char* what;
    bool init, table;
    u32 count, n;
    u32 cycles, parts;
  };
  // The parts' own sfx_channel_set charges, all voices idle: requests 2 and
  // 3 take 608, requests 0 and 1 search the tone channels (1,102).
  const Case kCases[] = {
      {"before any sfx_init", false, false, 0, 0, 190, 0},
      {"n = count", true, true, 24, 24, 190, 0},
      {"count $8000 and up", true, true, 0x8000, 1, 190, 0},
      {"no table", true, false, 24, 3, 220, 0},
      {"no parts", true, true, 1, 0, 370, 0},
      {"one part", true, true, 24, 3, 382 + 198 + 608, 1},
      {"last effect", true, true, 24, 23, 382 + 198 + 608, 1},
      {"two parts", true, true, 24, 10, 382 + 2 * 198 + 1102 + 608, 2},
      {"high word ignored", true, true, 24, 0x00010003, 382 + 198 + 608, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    load();
    if (c.init) {
      arm(!c.table ? 0 : c.count == 1 ? kTable : fg::kEffectTable);
      dh::set_ram16(ram::SfxCount, u16(c.count));
    }
    dh::push_args({c.n});
    const dh::Outcome o = dh::run(kPlay, &game::sfx_play);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native_cycles, c.cycles);
    EXPECT_EQ(o.path_cycles, s64(c.cycles));
    u32 started = 0;
    for (u32 i = 0; i < 16; ++i) started += dh::ram16(ram::SfxChannels + 10 * i) != (c.init ? 0xFFFF : 0);
    EXPECT_EQ(started, c.parts);
    EXPECT_EQ(o.native->regs.d[6], 0x0D000006u);
  }
}

}  // namespace

namespace {

// Voice states: -1 idle, else the voice is active with that age.
struct ChannelSetCase {
  const char* what;
  s32 ages[4][4];
  u32 request;
  u32 cycles;
  s32 channel, slot;  // -1: nothing started
};

constexpr s32 I = -1;
const ChannelSetCase kChannelSetCases[] = {
    {"noise, all idle", {{I, I, I, I}, {I, I, I, I}, {I, I, I, I}, {I, I, I, I}}, 3, 608, 3, 0},
    {"tone 2, all idle", {{I, I, I, I}, {I, I, I, I}, {I, I, I, I}, {I, I, I, I}}, 2, 608, 2, 0},
    {"request 0, all idle: channel 2", {{I, I, I, I}, {I, I, I, I}, {I, I, I, I}, {I, I, I, I}},
     0, 478 + 24 + 470 + 130, 2, 0},
    {"request 1, channel 2 busy: channel 1",
     {{I, I, I, I}, {I, I, I, I}, {3, I, I, I}, {I, I, I, I}}, 1,
     478 + 24 + (484 + 4 + 8) + 470 + 130, 1, 0},
    {"fewest active wins", {{1, 1, 1, I}, {1, I, I, I}, {1, I, 1, I}, {I, I, I, I}}, 0,
     478 + 24 + (484 + 8 + 8) + (484 + 4 + 8) + (484 + 12) + 138 + 130, 1, 1},
    {"one each: channel 2 again", {{1, I, I, I}, {1, I, I, I}, {1, I, I, I}, {I, I, I, I}}, 0,
     478 + 24 + (484 + 4 + 8) + (484 + 4) + (484 + 4) + 138 + 130, 2, 1},
    {"all tone busy, request 0: oldest of channel 0",
     {{5, 9, 9, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}, {I, I, I, I}}, 0,
     478 + 24 + 3 * (484 + 16) + 4 * 138 + 596 + 2 * 8, 0, 1},
    {"all tone busy, request 1: channel 1",
     {{5, 9, 9, 2}, {1, 7, 1, 1}, {1, 1, 1, 1}, {I, I, I, I}}, 1,
     478 + 24 + 3 * (484 + 16) + 4 * 138 + 596 + 2 * 8, 1, 1},
    {"noise busy: oldest", {{I, I, I, I}, {I, I, I, I}, {I, I, I, I}, {1, 2, 3, 4}}, 3,
     478 + 4 * 138 + 596 + 4 * 8, 3, 3},
    {"third slot idle", {{I, I, I, I}, {I, I, I, I}, {I, I, I, I}, {1, 2, I, 4}}, 3,
     478 + 2 * 138 + 130, 3, 2},
    {"every age $8000 or more: slot 0", {{I, I, I, I}, {I, I, I, I}, {I, I, I, I},
                                          {0x8000, 0x9000, 0xFFFF, 0x8001}}, 3,
     478 + 4 * 138 + 596, 3, 0},
};

void set_voices(const s32 ages[4][4]) {
  for (u32 ch = 0; ch < 4; ++ch)
    for (u32 v = 0; v < 4; ++v) {
      const u32 a = voice(ch, v);
      dh::set_ram16(a, ages[ch][v] < 0 ? 0xFFFF : u16(0x40 + ch * 4 + v));
      dh::set_ram16(a + 2, 5);
      dh::set_ram16(a + 4, ages[ch][v] < 0 ? 0x1234 : u16(ages[ch][v]));
      dh::set_ram16(a + 6, 0x0ABC);
      dh::set_ram8(a + 8, 6);
    }
}

TEST(SfxChannelSet, ChannelAndSlotChoiceWithItsCharges) {
  for (const ChannelSetCase& c : kChannelSetCases) {
    SCOPED_TRACE(c.what);
    load();
    arm(fg::kEffectTable);
    set_voices(c.ages);
    dh::push_args({0xABCD0000u | c.request, 0x12340000u | 0x0777});
    const dh::Outcome o = dh::run(kChannelSet, &game::sfx_channel_set);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native_cycles, c.cycles);
    EXPECT_EQ(o.path_cycles, s64(c.cycles));
    for (u32 ch = 0; ch < 4; ++ch) {
      for (u32 v = 0; v < 4; ++v) {
        const u32 a = voice(ch, v);
        const bool started = s32(ch) == c.channel && s32(v) == c.slot;
        EXPECT_EQ(dh::ram16(a), started ? 0x0777 : (c.ages[ch][v] < 0 ? 0xFFFF : 0x40 + ch * 4 + v));
        EXPECT_EQ(dh::ram16(a + 2), started ? 0 : 5);
        if (started) {
          EXPECT_EQ(dh::ram16(a + 4), 0);
        }
        EXPECT_EQ(dh::ram16(a + 6), 0x0ABC);  // tone and attenuation stay
        EXPECT_EQ(dh::ram8(a + 8), 6);
      }
    }
    EXPECT_EQ(o.native->regs.d[2], 0x0D000002u);
  }
}

// A request above 3 names no channel: nothing is written anywhere, where
// the game would have addressed voices past the sequencer's records.
TEST(SfxChannelSet, RequestAboveThreeStartsNothing) {
  for (u32 request : {4u, 7u, 0x3Fu, 0xFFu, 0xFFFFu}) {
    SCOPED_TRACE(request);
    load();
    arm(fg::kEffectTable);
    const s32 busy[4][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    set_voices(busy);
    dh::State before;
    dh::capture(&before);
    dh::push_args({request, 0x0100});
    const dh::Outcome o = dh::run(kChannelSet, &game::sfx_channel_set);
    EXPECT_EQ(o.difference, "");
    for (u32 i = 0; i < 0xC000; ++i) ASSERT_EQ(o.native->ram.bytes[i], before.ram.bytes[i]) << i;
  }
}

}  // namespace

namespace {

// Effect 10 of the fixture game has two parts, on requests 0 and 3: with
// every voice idle they land on tone channel 2 and the noise channel, each
// at the byte after its part's channel request.
TEST(SfxPlay, StartsEachPartWhereItsRequestLeads) {
  load();
  arm(fg::kEffectTable);
  dh::push_args({10});
  const dh::Outcome o = dh::run(kPlay, &game::sfx_play);
  EXPECT_EQ(o.difference, "");
  const FixtureImage& img = fg::image();
  const u32 header = img.get16(fg::kEffectTable + 2 + 2 * 10);
  ASSERT_EQ(img.get8(fg::kEffectTable + header), 2);
  const u32 part0 = img.get16(fg::kEffectTable + header + 1);
  const u32 part1 = img.get16(fg::kEffectTable + header + 3);
  EXPECT_EQ(dh::ram16(voice(2, 0)), part0 + 1);
  EXPECT_EQ(dh::ram16(voice(3, 0)), part1 + 1);
  u32 started = 0;
  for (u32 i = 0; i < 16; ++i) started += s16(dh::ram16(ram::SfxChannels + 10 * i)) >= 0;
  EXPECT_EQ(started, 2u);
  EXPECT_TRUE(o.native->sound.empty());
}

}  // namespace

namespace {

// The frame step's charge from its parts as the sequencer is described:
// entry 190 and exit 124, per channel 58 + 90 + 14 + 22, per voice its step
// and its selection, and the output of a channel with a voice to sound.
struct Voice {
  s16 pos;
  u16 wait;
  u8 attenuation;
};
u32 step_cost(const std::vector<u8>& table, const Voice& v) {
  if (v.pos < 0) return 106;
  if (v.wait != 0) return 170;
  const u8 b = table[u16(v.pos)];
  if (b == 0) return 496;
  if (b < 0x40) return 524;
  if (b < 0x80) return 462;
  if (b < 0xC0) return 612;
  return 654;
}

TEST(SfxTick, UnarmedTouchesNothing) {
  load();
  dh::set_ram16(voice(1, 0), 4);
  dh::set_ram16(voice(1, 0) + 4, 9);
  dh::State before;
  dh::capture(&before);
  const dh::Outcome o = dh::run(kTick, &game::sfx_tick);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 258u);
  EXPECT_EQ(o.path_cycles, 258);
  EXPECT_TRUE(o.native->sound.empty());
  for (u32 i = 0; i < 0xC000; ++i) ASSERT_EQ(o.native->ram.bytes[i], before.ram.bytes[i]) << i;
  EXPECT_EQ(o.native->regs.a[7], before.regs.a[7] - 4);  // the return address only
}

TEST(SfxTick, ArmedWithEveryVoiceIdle) {
  load();
  arm(fg::kEffectTable);
  const dh::Outcome o = dh::run(kTick, &game::sfx_tick);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 4282u);
  EXPECT_EQ(o.path_cycles, 4282);
  EXPECT_TRUE(o.native->sound.empty());
}

// A voice alone on channel 1 playing $C1 $FE $05 $47 $03 $4F $00.
TEST(SfxTick, StreamExampleOnChannelOne) {
  const std::vector<u8> part = {1, 0xC1, 0xFE, 0x05, 0x47, 0x03, 0x4F, 0x00};
  load({part});
  arm(kTable);
  const u32 start = 5 + 2 + 1;  // header, one part offset, the request byte
  const u32 v = voice(1, 0);
  dh::set_ram16(v, u16(start));
  dh::set_ram16(v + 2, 0);
  dh::set_ram16(v + 4, 0);
  dh::set_ram16(v + 6, 0x3FF);
  dh::set_ram8(v + 8, 12);
  std::vector<u8> table(0x100);
  for (u32 i = 0; i < table.size(); ++i) table[i] = m68k_read8(kTable + i);
  struct Frame {
    std::vector<u8> bytes;
    u16 wait;
  };
  const std::vector<u8> a0 = {0xB0, 0xAE, 0x1F}, a7 = {0xB7, 0xAE, 0x1F}, a15 = {0xBF, 0xAE, 0x1F};
  const Frame kFrames[] = {{a0, 0},  {a0, 4},  {a0, 3},  {a0, 2},  {a0, 1},  {a0, 0},
                           {a7, 0},  {a7, 2},  {a7, 1},  {a7, 0},  {a15, 0}, {{}, 0}};
  size_t sent = 0;
  for (u32 f = 0; f < 12; ++f) {
    SCOPED_TRACE(f + 1);
    const Voice before{s16(dh::ram16(v)), dh::ram16(v + 2), dh::ram8(v + 8)};
    // Channel 1 pays its step and selection; the other three are idle.
    const u32 step = step_cost(table, before);
    const bool sounds_after = f + 1 < 12;
    const u32 select = sounds_after ? 136 + 3 * 96 : 4 * 96;
    const u32 expected = 190 + 124 + 3 * (58 + 4 * 106 + 90 + 4 * 96 + 14 + 22) + 58 + step +
                         3 * 106 + 90 + select + 14 + (sounds_after ? 222 : 0) + 22;
    const dh::Outcome o = dh::run(kTick, &game::sfx_tick);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native_cycles, expected);
    EXPECT_EQ(psg_bytes(o, sent), kFrames[f].bytes);
    sent = o.native->sound.size();
    EXPECT_EQ(dh::ram16(v + 2), kFrames[f].wait);
  }
  EXPECT_EQ(s16(dh::ram16(v)), -1);
  EXPECT_EQ(dh::ram16(v + 4), 12);
  EXPECT_EQ(dh::ram16(v + 6), 0x01FE);
  EXPECT_EQ(dh::ram8(v + 8), 15);
}

}  // namespace

namespace {

// A tone command keeps all 16 bits; the third byte can then be a latch of
// its own. On a tie the lower slot sounds, and a louder voice in a higher
// slot beats a quieter one in a lower slot.
TEST(SfxTick, ToneCommandAndTheLoudestVoice) {
  const std::vector<u8> part = {0, 0x8F, 0x12, 0x00};
  load({part});
  arm(kTable);
  dh::set_ram16(voice(0, 0), 5 + 2 + 1);
  dh::set_ram16(voice(0, 0) + 2, 0);
  dh::set_ram8(voice(0, 0) + 8, 3);
  const u8 att[4] = {7, 0, 4, 4};
  for (u32 v : {0u, 2u, 3u}) {
    dh::set_ram16(voice(2, v), 0x0100);
    dh::set_ram16(voice(2, v) + 2, 10);
    dh::set_ram16(voice(2, v) + 6, u16(0x0120 + v));
    dh::set_ram8(voice(2, v) + 8, att[v]);
  }
  const u32 idle_channel = 58 + 4 * 106 + 90 + 4 * 96 + 14 + 22;
  const u32 expected = 190 + 124 + 2 * idle_channel +
                       (58 + 612 + 3 * 106 + 90 + 136 + 3 * 96 + 14 + 222 + 22) +
                       (58 + 3 * 170 + 106 + 90 + 136 + 96 + 136 + 128 + 14 + 222 + 22);
  const dh::Outcome o = dh::run(kTick, &game::sfx_tick);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, expected);
  EXPECT_EQ(psg_bytes(o), (std::vector<u8>{0x93, 0x82, 0xF1, 0xD4, 0xC2, 0x12}));
  EXPECT_EQ(dh::ram16(voice(0, 0) + 6), 0x8F12);
  for (u32 v : {0u, 2u, 3u}) {
    EXPECT_EQ(dh::ram16(voice(2, v) + 2), 9);  // counted down
    EXPECT_EQ(dh::ram16(voice(2, v) + 4), 1);  // one frame older
  }
}

// A voice at $7FFF that reads a one-byte command turns idle by itself.
TEST(SfxTick, StreamPositionPastItsRangeIdlesTheVoice) {
  load();
  u32 at = fg::kEffectTable;
  while (fg::image().get8(at) != 0x4F) ++at;  // an attenuation command
  arm(at - 0x7FFF);
  dh::set_ram16(voice(3, 1), 0x7FFF);
  dh::set_ram8(voice(3, 1) + 8, 2);
  const dh::Outcome o = dh::run(kTick, &game::sfx_tick);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram16(voice(3, 1)), 0x8000);
  EXPECT_EQ(dh::ram8(voice(3, 1) + 8), 15);
  EXPECT_TRUE(psg_bytes(o).empty());  // idle already when the channel chooses
}

}  // namespace
