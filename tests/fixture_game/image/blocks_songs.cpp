// The songs and the sound-effect table.
#include <cstdio>

#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/sound_data.h"

namespace fg {

namespace {

std::vector<u8> song(u32 index) {
  std::vector<u8> out = {'S', 'O', 'N', 'G', u8('A' + index), 0, 0, 0, 0, 0};
  for (u32 i = 0; i < 6; ++i) {
    const u32 offset = kSongHeaderSize + i * kSongStreamSize;
    out.push_back(u8(offset));  // low byte first
    out.push_back(u8(offset >> 8));
  }
  for (u32 i = 0; i < 6; ++i) {
    const u32 r = i % 3;  // the channel's register offset on its part
    out.push_back(u8(kSongVoicePairs << 1));
    auto pair = [&out](u32 reg, u32 value) {
      out.push_back(u8(reg));
      out.push_back(u8(value));
    };
    pair(0xB0 + r, 0x07);  // algorithm 7, no feedback
    pair(0xB4 + r, 0xC0);  // both outputs
    for (u32 op = 0; op < 4; ++op) {
      const u32 o = 4 * op + r;
      pair(0x30 + o, 0x01);                    // multiple 1
      pair(0x40 + o, op == 3 ? 0x00 : 0x7F);  // only the fourth operator sounds
      pair(0x50 + o, 0x1F);                    // instant attack
      pair(0x60 + o, 0x00);
      pair(0x70 + o, 0x00);
      pair(0x80 + o, 0x0F);                    // sustain at full level
    }
    const u16 f = song_frequency(index, i);
    for (u32 b : {0x7Eu, 0x81u, u32(f >> 8), u32(f & 0xFF), 0xF0u, 0x7Fu}) out.push_back(u8(b));
  }
  return out;
}

// One voice stream part: channel request, then tone and attenuation, wait 8,
// attenuation 15, end.
void put_part(std::vector<u8>* out, u32 request, u32 effect) {
  const u32 tone = 0x100 + effect * 8 + request;  // a 10-bit period
  const u32 attenuation = effect % 8;
  out->push_back(u8(request));
  out->push_back(u8(0xC0 | attenuation << 2 | (tone >> 8)));
  out->push_back(u8(tone));
  out->push_back(0x08);
  out->push_back(0x4F);
  out->push_back(0x00);
}

std::vector<u8> effect_table() {
  std::vector<u8> out;
  put_be16(&out, kEffectCount);
  for (u32 n = 0; n < kEffectCount; ++n) put_be16(&out, 0);  // filled below
  for (u32 n = 0; n < kEffectCount; ++n) {
    const u32 header = u32(out.size());
    out[2 + 2 * n] = u8(header >> 8);
    out[3 + 2 * n] = u8(header);
    const u32 parts = n == 10 ? 2 : 1;
    out.push_back(u8(parts));
    const u32 first_part = header + 1 + 2 * parts;
    for (u32 i = 0; i < parts; ++i) put_be16(&out, first_part + 6 * i);
    if (n == 10) {
      put_part(&out, 0, n);
      put_part(&out, 3, n);
    } else {
      put_part(&out, n & 3, n);
    }
  }
  return out;
}

}  // namespace

void blocks_songs(FixtureMap* map) {
  for (u32 i = 0; i < sizeof kSongs / sizeof kSongs[0]; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "song $%06X", kSongs[i]);
    add_data(map, name, kSongs[i], song(i));
  }
  add_data(map, "sound-effect table", kEffectTable, effect_table());
}

}  // namespace fg
