// The songs and the sound-effect table.
#pragma once
#include "runtime/common/types.h"

namespace fg {

// Every song the game starts: the level songs, the further song and the
// songs of the title, continue, game-over and ending screens.
inline constexpr u32 kSongs[] = {
    0x01F734, 0x022664, 0x0240D6, 0x026260, 0x02782C, 0x028718, 0x029856,
    0x02B13B, 0x02D318, 0x03221A, 0x0330ED, 0x034E4E, 0x035687,
};

// A song: a 10-byte header that the driver does not read, six stream
// offsets stored low byte first, then six streams, each
//   an in-line event of kSongVoicePairs register pairs that gives the
//   channel a pure tone (algorithm 7, only the fourth operator at full
//   level, instant attack, no decay, both outputs on),
//   $7E (loop mark), $81 F_hi F_lo (key on at a frequency), $F0 (wait 16
//   frames), $7F (loop jump),
// so every loop waits. Channel i of song s plays frequency word
// song_frequency(s, i): block 2 + i, F-number $200 + 16 s, so the six
// channels of a song sound a note and its five octaves above.
constexpr u32 kSongHeaderSize = 22;
constexpr u32 kSongVoicePairs = 26;
constexpr u32 kSongStreamSize = 1 + 2 * kSongVoicePairs + 6;
constexpr u32 kSongSize = kSongHeaderSize + 6 * kSongStreamSize;
constexpr u16 song_frequency(u32 song, u32 channel) {
  return u16((2 + channel) << 11 | (0x200 + song * 16));
}
// The pitch in hertz of a frequency word on the FM chip (F-number x
// 2^block x the chip's sample rate of 53,267 Hz / 2^21).
constexpr double fm_pitch(u16 frequency) {
  return double(frequency & 0x7FF) * double(1u << ((frequency >> 11) & 7)) * 53267.0 / 2097152.0;
}

// The effect table at $0B3BEC: kEffectCount effects; effect n has one part
// on channel request n & 3 (effect 10 has two, on requests 0 and 3), whose
// voice stream is: tone and attenuation, a wait of 8 frames, silence, end.
constexpr u32 kEffectTable = 0x0B3BEC;
constexpr u32 kEffectCount = 24;
constexpr u32 kEffectTableEnd = 0x0B3EF5;  // the first text

}  // namespace fg
