// A small encoder for the demo's music and sound effects, in the formats the
// game's sound driver reads: songs (a header of six stream offsets and six
// FM channel command streams) and the PSG effect table.
//
// A channel is written in a music macro text:
//
//   t28        frames per quarter note (the whole song shares it)
//   o4 < >     octave (c4 is middle C), one down, one up
//   l8         default length: 1 2 4 8 16 32, a dot adds half
//   c d+ e- r  notes (+ or # sharp, - flat) and rests, each with an optional
//              length and dots; & ties a further length on ("c4&16")
//   q6         gate in eighths of a note's length: q8 holds to the next
//              note, q6 keys off after three quarters of it
//   @2         the song's voice 2 from the next note on
//   v4         carrier levels 4 steps (3 dB) down from the voice's own
//   S-16,6     after each following note, 6 frequency steps of -16 (one a
//              frame; S0 ends it): a falling drum pitch
//   L          the point the channel loops back to (once per channel)
//   [ ... ]3   the bracketed part three times (not nested)
//   | and spaces are ignored
//
// A drum channel reads the letters of its kit instead of notes: each
// letter plays its own voice and pitch, with the same lengths.
//
// Every channel of a song must last equally long before and after its
// loop point; a channel without one ends in silence.
#pragma once
#include <string>
#include <vector>

#include "runtime/common/types.h"

namespace demo::snd {

// One FM operator's settings.
struct Op {
  u8 mul = 1, dt = 0, tl = 127, ks = 0, ar = 31, d1r = 0, d2r = 0, sl = 0, rr = 15;
};

// An FM voice: algorithm, feedback and the operators S1, S2, S3, S4.
struct Voice {
  u8 alg = 7, fb = 0;
  Op s1, s2, s3, s4;
  u8 pms = 0;  // vibrato depth (the LFO runs when a song sets it)
};

// A drum of a kit: the letter that plays it, its voice, its MIDI note and an
// optional falling pitch.
struct Drum {
  char letter;
  int voice;
  int note;
  int sweep_step = 0;
  int sweep_frames = 0;
  u16 frequency = 0;  // a frequency word of its own instead of the note's
};

struct ChannelText {
  std::string text;
  std::vector<Drum> kit;  // empty: a melodic channel
};

struct Song {
  const char* name;
  u32 frames_per_quarter;
  std::vector<Voice> voices;
  ChannelText channels[6];
  u8 lfo = 0;        // register $22 (bit 3 on, bits 2-0 rate), written by channel 0
  int transpose = 0;  // semitones added to every note of the melodic channels
  int volume = 0;     // TL steps every channel's carriers are taken down
};

// The song's bytes (header at 0; stream positions count from there).
// Aborts with a "[DEMO]" line on a malformed text or channels of unequal
// length.
std::vector<u8> encode_song(const Song& song);

// MIDI note number of a note name such as "a4" or "c+5".
int note_number(const char* name);
// FM frequency word (block and F-number) of a MIDI note.
u16 fm_frequency(int note);
// PSG tone period of a MIDI note.
u16 psg_period(int note);

// ---- Effects -----------------------------------------------------------------

// One part of an effect: its channel request and its voice stream.
struct EffectPart {
  u8 request;
  std::vector<u8> stream;
};

// Voice stream commands.
void fx_tone(std::vector<u8>* s, u16 period, u8 attenuation);  // one frame
void fx_noise(std::vector<u8>* s, u8 control, u8 attenuation); // one frame
void fx_attenuation(std::vector<u8>* s, u8 attenuation);        // one frame
void fx_hold(std::vector<u8>* s, u32 frames);                   // wait
void fx_end(std::vector<u8>* s);

// The effect table: count, offsets, per effect its part list, the parts.
std::vector<u8> encode_effects(const std::vector<std::vector<EffectPart>>& effects);

}  // namespace demo::snd
