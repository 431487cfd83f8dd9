// The demo's music and sound effects, written for it: a title tune (which the
// game also plays as level song 2), three level tunes and their variants in
// the other level-song places, an ending tune (also level song 3), the
// continue and game-over jingles, and the sound effects of play.
//
// Every song lies at the address the game starts it from. The fixture's
// block there (376 bytes) holds the song's header and first bytes; the rest
// follows it in the free space up to the next block, which the song's
// stream offsets reach (they count from the song's start, up to 64 KiB).
// The effect table likewise goes on past the fixture's table block into the
// free bytes before the first text.
//
// The mix sets the levels: a PSG channel at full volume reaches only about
// -30 dBFS beside an FM channel's -14 dBFS, so the music keeps its carriers
// low enough for the effects, two or three PSG voices each, to stand out.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/demo/songs.h"
#include "tests/fixture_game/demo/sound_encoder.h"
#include "tests/fixture_game/image/sound_data.h"

namespace demo {

namespace {

using snd::Drum;
using snd::Op;
using snd::Song;
using snd::Voice;

// Every song's carriers go this many TL steps (0.75 dB each) below the
// voices' own levels, leaving the effects room above the music.
constexpr int kMusicDown = 8;

// ---- Voices ---------------------------------------------------------------------

// Op fields: mul, dt, tl, ks, ar, d1r, d2r, sl, rr.
Voice lead() {  // two detuned stacks with a little feedback: a warm reed
  Voice v;
  v.alg = 4;
  v.fb = 5;
  v.s1 = {1, 0, 30, 0, 31, 4, 0, 2, 15};
  v.s2 = {1, 0, 26, 0, 31, 3, 1, 2, 7};
  v.s3 = {2, 3, 40, 0, 31, 5, 0, 3, 15};
  v.s4 = {1, 7, 26, 0, 31, 3, 1, 2, 7};
  v.pms = 2;
  return v;
}

Voice brass() {  // brighter, with a slower swell
  Voice v;
  v.alg = 4;
  v.fb = 6;
  v.s1 = {1, 0, 24, 0, 24, 2, 0, 1, 15};
  v.s2 = {1, 3, 27, 0, 26, 2, 1, 1, 7};
  v.s3 = {1, 7, 30, 0, 24, 3, 0, 2, 15};
  v.s4 = {1, 0, 27, 0, 26, 2, 1, 1, 7};
  v.pms = 2;
  return v;
}

Voice pad() {  // soft slow strings for the held chord tones
  Voice v;
  v.alg = 4;
  v.fb = 3;
  v.s1 = {1, 0, 45, 0, 20, 0, 0, 0, 6};
  v.s2 = {1, 0, 36, 0, 17, 2, 0, 1, 5};
  v.s3 = {2, 0, 50, 0, 20, 0, 0, 0, 6};
  v.s4 = {1, 2, 38, 0, 17, 2, 0, 1, 5};
  v.pms = 3;
  return v;
}

Voice epiano() {  // a tine over a decaying body
  Voice v;
  v.alg = 4;
  v.fb = 0;
  v.s1 = {14, 0, 52, 0, 31, 14, 0, 15, 15};
  v.s2 = {1, 0, 34, 0, 31, 8, 4, 4, 8};
  v.s3 = {1, 0, 34, 0, 31, 9, 0, 6, 15};
  v.s4 = {1, 3, 34, 0, 31, 7, 4, 4, 8};
  return v;
}

Voice bell() {  // struck metal: an inharmonic modulator that dies fast
  Voice v;
  v.alg = 4;
  v.fb = 0;
  v.s1 = {7, 0, 36, 0, 31, 10, 0, 8, 15};
  v.s2 = {2, 0, 28, 0, 31, 6, 5, 6, 6};
  v.s3 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  v.s4 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  return v;
}

Voice bass() {  // a plucked body with its octave above
  Voice v;
  v.alg = 4;
  v.fb = 6;
  v.s1 = {1, 0, 26, 0, 31, 10, 0, 6, 15};
  v.s2 = {1, 0, 20, 0, 31, 6, 3, 3, 10};
  v.s3 = {1, 0, 32, 0, 31, 12, 0, 8, 15};
  v.s4 = {2, 1, 32, 0, 31, 6, 3, 3, 10};
  return v;
}

Voice kick() {  // a sine with a short thump of modulation; the pitch falls
  Voice v;
  v.alg = 4;
  v.s1 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  v.s2 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  v.s3 = {1, 0, 24, 0, 31, 24, 0, 15, 15};
  v.s4 = {1, 0, 16, 0, 31, 18, 0, 15, 15};
  return v;
}

Voice snare() {  // full feedback gives the noise, a low tone the body
  Voice v;
  v.alg = 7;
  v.fb = 7;
  v.s1 = {1, 0, 16, 0, 31, 20, 0, 15, 15};
  v.s2 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  v.s3 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  v.s4 = {1, 0, 20, 0, 31, 22, 0, 15, 15};
  return v;
}

Voice hat(u8 decay) {  // high noise only
  Voice v;
  v.alg = 7;
  v.fb = 7;
  v.s1 = {15, 0, 26, 0, 31, decay, 0, 15, 15};
  v.s2 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  v.s3 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  v.s4 = {1, 0, 127, 0, 31, 0, 0, 0, 15};
  return v;
}

// Voice numbers in every song.
enum { kLead, kPad, kKeys, kBass, kKick, kSnare, kHat, kOpenHat, kBell, kBrass };

std::vector<Voice> voices() {
  return {lead(), pad(), epiano(), bass(), kick(), snare(), hat(26), hat(19), bell(), brass()};
}

// The kick's own frequency word (block 4, F-number $0FC, about 102 Hz) has
// room in its low byte for six falls of 16: down to about 63 Hz.
std::vector<Drum> drum_kit() {
  return {{'k', kKick, 0, -16, 6, u16(4 << 11 | 0x0FC)}, {'s', kSnare, snd::note_number("d3")}};
}

std::vector<Drum> hat_kit() {
  return {{'h', kHat, snd::note_number("c6")}, {'x', kOpenHat, snd::note_number("c6")}};
}

// ---- Parts written from a chord list ----------------------------------------------

// A chord by name: root letter, optional # or b, optional m (minor).
struct Chord {
  int root;  // semitone above C
  int third;
};

Chord chord(const std::string& name) {
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};
  int root = kSemitone[name[0] - 'A'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#') root += 1, ++i;
  if (i < name.size() && name[i] == 'b') root += 11, ++i;
  const bool minor = i < name.size() && name[i] == 'm';
  return {root % 12, minor ? 3 : 4};
}

std::string note_text(int midi, int value) {
  static const char* kName[12] = {"c", "c+", "d", "d+", "e", "f", "f+", "g", "g+", "a", "a+", "b"};
  char text[16];
  std::snprintf(text, sizeof text, "o%d%s%d ", midi / 12 - 1, kName[midi % 12], value);
  return text;
}

// One bar per chord: the chord tones named by degrees ("1", "3", "5", "8" the
// octave, "10" and "12" the third and fifth above it, "r" a rest), each a
// note of the given value, the root taken in the given octave; the degree
// list fills exactly one bar.
std::string chord_part(const std::vector<std::string>& chords, int octave, const std::string& degrees,
                       int value) {
  std::vector<std::string> steps;
  for (size_t p = 0; p < degrees.size();) {
    const size_t e = degrees.find(' ', p);
    const std::string t = degrees.substr(p, e == std::string::npos ? std::string::npos : e - p);
    if (!t.empty()) steps.push_back(t);
    if (e == std::string::npos) break;
    p = e + 1;
  }
  if (int(steps.size()) != value) {
    std::fprintf(stderr, "[DEMO] a chord pattern of %zu steps of 1/%d\n", steps.size(), value);
    std::abort();
  }
  std::string out;
  for (const std::string& name : chords) {
    const Chord c = chord(name);
    const int base = (octave + 1) * 12 + c.root;
    for (const std::string& t : steps) {
      if (t == "r") {
        char rest[8];
        std::snprintf(rest, sizeof rest, "r%d ", value);
        out += rest;
        continue;
      }
      const int d = std::atoi(t.c_str());
      const int offset = d == 1 ? 0 : d == 3 ? c.third : d == 5 ? 7 : d == 8 ? 12 : d == 10 ? 12 + c.third : 19;
      out += note_text(base + offset, value);
    }
    out += "| ";
  }
  return out;
}

// ---- The songs ------------------------------------------------------------------------

// Title (also level song 2): F major, 16 bars, with an eighth-note broken
// chord on the keys and a bass that leaps its octaves.
Song title_song() {
  const std::vector<std::string> chords = {"F", "C", "Dm", "Bb", "F", "C", "Bb", "C",
                                           "Dm", "Bb", "F", "C", "Dm", "Bb", "C", "F"};
  Song s{"title", 28, voices(), {}};
  s.lfo = 0x0B;
  s.channels[0].text =
      "@0 q7 L o4 l8 "
      "c f a >c< b- a g a | g4. e c4 r4 | d f a >d c< a f a | b-4. a g4 r4 | "
      "a b- >c< a f g a f | g a g f e f g e | d e f g a g f d | e4 g4 c2 | "
      "a4 >d4< a g f e | f4 b-4 f e d c | c d f g a4 >c4< | b- a g a g4 e4 | "
      "d f a >d< a4 f a | b- a g f g4 d4 | e f g a b- >c d e< | f2. r4 |";
  s.channels[1].text = "@1 L " + chord_part(chords, 4, "3 5", 2);
  s.channels[2].text = "@2 q6 L " + chord_part(chords, 4, "1 5 8 5 10 5 8 5", 8);
  s.channels[3].text = "@3 q6 L " + chord_part(chords, 2, "1 8 5 8 1 8 5 8", 8);
  s.channels[4] = {"L [k4 s4 k8 k8 s4]15 k8 s8 s16 s16 s8 k8 s16 s16 s8 s8", drum_kit()};
  s.channels[5] = {"L [h8 h8 h8 h8 h8 h8 h8 x8]16", hat_kit()};
  return s;
}

// Level tune A: G major, bright and quick.
Song level_a(const char* name, u32 tempo, int transpose, int lead_voice) {
  const std::vector<std::string> chords = {"G", "Em", "C", "D", "G", "Em", "Am", "D",
                                           "C", "D", "Bm", "Em", "C", "D", "G", "G"};
  Song s{name, tempo, voices(), {}};
  s.lfo = 0x0B;
  s.transpose = transpose;
  s.channels[0].text = "@" + std::to_string(lead_voice) +
                       " q6 L o4 l8 "
                       "d g b g >d4< b4 | >c< b a g e4 g4 | e g >c e d4 c4< | b a f+ a d2 | "
                       "d g b >d g4 f+ e< | >d c< b a g4 e4 | c e a >c e4 c< a | f+ g a f+ d4 r4 | "
                       "e4 g >c c4< b a | a4 f+ d f+4 a4 | b4 a f+ d4 f+ a | g4. f+ e2 | "
                       "e f+ g a b4 >c4< | >d4 c< b a4 f+4 | g a b >c d e f+ g< | >g4< d4 g4 r4 |";
  s.channels[1].text = "@1 v2 L " + chord_part(chords, 4, "3 5", 2);
  s.channels[2].text = "@2 v3 L " + chord_part(chords, 4, "1 3 5 8 1 3 5 8 1 3 5 8 1 3 5 8", 16);
  s.channels[3].text = "@3 q5 L " + chord_part(chords, 2, "1 8 1 8 1 8 1 8", 8);
  s.channels[4] = {"L [k8 r8 s8 r8 k8 k8 s8 r8]15 k8 s8 k8 s8 s16 s16 s16 s16 s8 s8", drum_kit()};
  s.channels[5] = {"L [h8 h8 h8 h8 h8 h8 h8 x8]16", hat_kit()};
  return s;
}

// Level tune B: A minor, slower, with a half-time beat.
Song level_b(const char* name, u32 tempo, int transpose, int lead_voice) {
  const std::vector<std::string> chords = {"Am", "F", "G", "Em", "Am", "F", "Dm", "E",
                                           "F", "G", "Am", "Am", "Dm", "E", "Am", "Am"};
  Song s{name, tempo, voices(), {}};
  s.lfo = 0x0B;
  s.transpose = transpose;
  s.channels[0].text = "@" + std::to_string(lead_voice) +
                       " q7 L o4 l8 "
                       "a4 >c e d4 c< b | a4. g f4 e4 | d e g b a4 g4 | e2. r4 | "
                       "a b >c d e4 a4< | >a g f e d4 c4< | d f a >c< b4 a4 | g+4. b e2 | "
                       ">c4 c d c4< a4 | b4 b >c< b4 g4 | a >c e c< a4 e4 | a2 r2 | "
                       "f4 f g a4 >d4< | >c4< b a g+4 e4 | a b >c d e d c< b | a2. r4 |";
  s.channels[1].text = "@1 v1 L " + chord_part(chords, 4, "3 5", 2);
  s.channels[2].text = "@2 v4 L " + chord_part(chords, 4, "1 5 8 5 1 5 8 5 1 5 8 5 1 5 8 5", 16);
  s.channels[3].text = "@3 q6 L " + chord_part(chords, 2, "1 1 8 1 5 1 8 5", 8);
  s.channels[4] = {"L [k4 r8 k8 s4 r8 k8]15 k8 k8 s8 k8 s8 s8 s8 s8", drum_kit()};
  s.channels[5] = {"L [h8 h8 h8 x8]32", hat_kit()};
  return s;
}

// Level tune C: D minor, driving.
Song level_c(const char* name, u32 tempo, int transpose, int lead_voice) {
  const std::vector<std::string> chords = {"Dm", "Bb", "C", "A", "Dm", "Bb", "Gm", "A",
                                           "F", "C", "Dm", "Bb", "Gm", "A", "Dm", "Dm"};
  Song s{name, tempo, voices(), {}};
  s.lfo = 0x0B;
  s.transpose = transpose;
  s.channels[0].text = "@" + std::to_string(lead_voice) +
                       " q6 L o4 l8 "
                       "d a >d< a f a d4 | b- a g f g4 d4 | e g >c< g e g c4 | c+ e a e c+4 r4 | "
                       "d f a >d f4 e d< | >d c< b- a b-4 f4 | g a b- >c d4 c< b- | a2 c+4 e4 | "
                       "f4 a4 >c4< a4 | g4 e g >c4< g4 | f e d e f4 a4 | b-4. a g2 | "
                       "g b- >d g f d c< b- | a4 c+ e a4 g4 | f e d c+ d e f g | a2 d4 r4 |";
  s.channels[1].text = "@1 v2 L " + chord_part(chords, 4, "5 3", 2);
  s.channels[2].text = "@2 v3 q4 L " + chord_part(chords, 4, "1 r 5 r 8 r 5 r", 8);
  s.channels[3].text = "@3 q5 L " + chord_part(chords, 2, "1 1 5 1 8 1 5 1", 8);
  s.channels[4] = {"L [k8 k8 s8 k8 r8 k8 s8 r8]15 k8 s8 s8 s8 k8 s8 s8 s8", drum_kit()};
  s.channels[5] = {"L [h16 h16 h8 x8 h8]32", hat_kit()};
  return s;
}

// The ending (also level song 3): C major, broad.
Song ending_song() {
  const std::vector<std::string> chords = {"C", "F", "G", "C", "Am", "F", "G", "G",
                                           "F", "G", "Em", "Am", "Dm", "G", "C", "C"};
  Song s{"ending", 24, voices(), {}};
  s.lfo = 0x0B;
  s.channels[0].text =
      "@9 q7 L o4 l8 "
      "g4 >c4 e4. d | c4 f4 a4 f4 | g4 f e d4< b4 | >c2.< r4 | "
      ">a b >c d e4 a4<< | >a g f e f4 c4< | >d e f g a4 g f< | >d2 g4 r4< | "
      "a4 >c4 f4 a4< | b4 >d4 g4 b4< | >g f+ e d e4 b4< | >c d e c< a2 | "
      ">d4 f4 a4 f4< | >g f e d< b4 g4 | >c d e f g a b >c<< | >c2.< r4 |";
  s.channels[1].text = "@1 L " + chord_part(chords, 4, "3 5", 2);
  s.channels[2].text = "@2 v2 q5 L " + chord_part(chords, 4, "1 3 5 8", 4);
  s.channels[3].text = "@3 q6 L " + chord_part(chords, 2, "1 5 8 5", 4);
  s.channels[4] = {"L [k4 s4 k4 s4]15 k8 s8 s8 s8 s16 s16 s16 s16 s8 s8", drum_kit()};
  s.channels[5] = {"L [r8 h8 r8 h8 r8 h8 r8 x8]16", hat_kit()};
  return s;
}

// Continue: a quiet four-bar loop of bells over slow chords while the
// player decides.
Song continue_song() {
  const std::vector<std::string> chords = {"Em", "C", "Am", "B"};
  Song s{"continue", 32, voices(), {}};
  s.channels[0].text = "@0 v4 q7 L o4 b2 g2 | e2 g2 | a2 >c2< | b1 |";
  s.channels[1].text = "@8 v2 L " + chord_part(chords, 5, "1 3 5 3 1 3 5 3", 8);
  s.channels[2].text = "@1 v2 L " + chord_part(chords, 4, "5", 1);
  s.channels[3].text = "@3 v2 q7 L " + chord_part(chords, 2, "1", 1);
  s.channels[4] = {"L r1 r1 r1 r1", drum_kit()};
  s.channels[5] = {"L [h4 h4 h4 h4]4", hat_kit()};
  return s;
}

// Game over: four slow bars falling to A minor, then silence.
Song game_over_song() {
  Song s{"game over", 32, voices(), {}};
  s.channels[0].text = "@0 q7 o5 l4 e d c <b | a >c <b a | g+2 b2 | a1 |";
  s.channels[1].text = "@1 o4 c2 <a2 | >f2 d2 | e1 | c1 |";
  s.channels[2].text = "@2 v2 q7 o4 l2 a e | a f | b g+ | e1 |";
  s.channels[3].text = "@3 q7 o2 l2 a f | d d | e e | a1 |";
  s.channels[4] = {"k1 r1 r1 k1", drum_kit()};
  s.channels[5] = {"r1", hat_kit()};
  return s;
}

// ---- Effects ---------------------------------------------------------------------------

using snd::EffectPart;
using Stream = std::vector<u8>;

u16 psg(const char* note) { return snd::psg_period(snd::note_number(note)); }

// A pitch glide from one period to another over n frames, with the
// attenuations given frame by frame (the last one held for the rest).
Stream glide(u16 from, u16 to, u32 n, std::initializer_list<u8> attenuations) {
  Stream s;
  std::vector<u8> att(attenuations);
  for (u32 i = 0; i < n; ++i) {
    const u16 p = u16(from + (int(to) - int(from)) * int(i) / int(n - 1 ? n - 1 : 1));
    snd::fx_tone(&s, p, att[i < att.size() ? i : att.size() - 1]);
  }
  snd::fx_end(&s);
  return s;
}

// Notes of fixed pitch, each held for frames, with a falling tail on the last.
Stream notes(std::initializer_list<const char*> names, u32 frames, u8 attenuation) {
  Stream s;
  for (const char* n : names) {
    snd::fx_tone(&s, psg(n), attenuation);
    if (frames > 1) snd::fx_hold(&s, frames - 1);
  }
  for (u8 a : {u8(attenuation + 2), u8(attenuation + 4), u8(attenuation + 7)}) snd::fx_attenuation(&s, a);
  snd::fx_end(&s);
  return s;
}

// White noise, attenuation frame by frame.
Stream noise(u8 control, std::initializer_list<u8> attenuations) {
  Stream s;
  bool first = true;
  for (u8 a : attenuations) {
    if (first) snd::fx_noise(&s, control, a);
    else snd::fx_attenuation(&s, a);
    first = false;
  }
  snd::fx_end(&s);
  return s;
}

std::vector<std::vector<EffectPart>> effects() {
  std::vector<std::vector<EffectPart>> e(fg::kEffectCount);
  // 0: an enemy is hit: a crack of noise over a falling thud and its octave.
  e[0] = {{3, noise(4, {0, 0, 1, 3, 5, 8, 11})},
          {0, glide(psg("e4"), psg("a3"), 8, {0, 0, 0, 1, 2, 4, 6, 9})},
          {0, glide(psg("e3"), psg("a2"), 8, {0, 0, 0, 1, 2, 4, 6, 9})}};
  // 2: a shot leaves: a quick falling zap in octaves.
  e[2] = {{0, glide(psg("e6"), psg("e5"), 6, {0, 0, 1, 2, 4, 7})},
          {0, glide(psg("e5"), psg("e4"), 6, {0, 0, 1, 2, 4, 7})}};
  // 3: the form changes: a rising run over its fifth.
  e[3] = {{0, notes({"c5", "e5", "g5", "c6", "e6", "g6", "c7"}, 2, 0)},
          {0, notes({"g4", "c5", "e5", "g5", "c6", "e6", "g6"}, 2, 1)}};
  // 5: a pickup: two bright notes in a chord.
  e[5] = {{0, notes({"b5", "e6"}, 4, 0)}, {0, notes({"g+5", "b5"}, 4, 0)}, {0, notes({"e5", "g+5"}, 4, 1)}};
  // 6 and 11: the attack, in the first and second form: a swish of noise
  // over a falling tone and its fifth.
  e[6] = {{3, noise(5, {0, 0, 0, 1, 3, 6, 10})},
          {0, glide(psg("g5"), psg("g4"), 8, {0, 0, 0, 0, 1, 2, 4, 7})},
          {0, glide(psg("c5"), psg("c4"), 8, {0, 0, 0, 0, 1, 2, 4, 7})}};
  e[11] = {{3, noise(5, {0, 0, 0, 1, 3, 6, 10})},
           {0, glide(psg("c6"), psg("c5"), 8, {0, 0, 0, 0, 1, 2, 4, 7})},
           {0, glide(psg("f5"), psg("f4"), 8, {0, 0, 0, 0, 1, 2, 4, 7})}};
  // 7: a jump: a rising boing with its fifth and octave.
  e[7] = {{0, glide(psg("g4"), psg("g5"), 10, {0, 0, 0, 0, 0, 0, 1, 2, 4, 7})},
          {0, glide(psg("d5"), psg("d6"), 10, {0, 0, 0, 0, 0, 0, 1, 2, 4, 7})},
          {0, glide(psg("g3"), psg("g4"), 10, {0, 0, 0, 0, 0, 0, 1, 2, 4, 7})}};
  // 10: a step of the pause's button sequence: a short blip.
  e[10] = {{0, notes({"a5"}, 3, 0)}, {3, noise(4, {6, 9})}};
  // 14: caught: a long wavering fall in a minor third.
  e[14] = {{0, glide(psg("a5"), psg("a3"), 30, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 2, 1, 2, 2, 3, 2, 3,
                                               3, 4, 4, 5, 5, 6, 7, 8, 10, 12})},
           {0, glide(psg("f+5"), psg("f+3"), 30, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 2, 1, 2, 2, 3, 2, 3,
                                                  3, 4, 4, 5, 5, 6, 7, 8, 10, 12})}};
  // The effect numbers nothing in the game plays: short blips of their own
  // on the channel request the number gives.
  static const char* kBlip[] = {"c5", "d5", "e5", "f5", "g5", "a5", "b5", "c6"};
  for (u32 n = 0; n < fg::kEffectCount; ++n) {
    if (!e[n].empty()) continue;
    const u8 request = u8(n & 3);
    if (request == 3) e[n] = {{3, noise(u8(4 + n % 3), {2, 5, 9})}};
    else e[n] = {{request, notes({kBlip[n % 8]}, 2, 2)}};
  }
  return e;
}

// ---- Placing them ----------------------------------------------------------------------

// Replaces the fixture's block at address with the song's or table's first
// bytes (as many as the block holds) and puts the rest right after it.
void place(fg::FixtureMap* map, const char* name, u32 address, std::vector<u8> bytes) {
  const fg::Block* block = fg::block_at(*map, address);
  if (!block || block->address != address) {
    std::fprintf(stderr, "[DEMO] no block of its own at $%06X for %s\n", address, name);
    std::abort();
  }
  const size_t size = block->bytes.size();
  if (bytes.size() < size) bytes.resize(size, 0);
  std::vector<u8> rest(bytes.begin() + long(size), bytes.end());
  bytes.resize(size);
  replace(map, address, std::move(bytes));
  if (!rest.empty()) fg::add_data(map, std::string(name) + ", continued", address + u32(size), std::move(rest));
}

}  // namespace

void sound_songs(fg::FixtureMap* map) {
  // The level songs by index r (the level start draws r from 0-9); r = 2
  // is the title's song and r = 3 the ending's.
  struct Placed {
    u32 address;
    Song song;
  };
  const Placed songs[] = {
      {0x022664, level_a("level A", 24, 0, kLead)},
      {0x0240D6, level_b("level B", 32, 0, kLead)},
      {0x026260, title_song()},
      {0x02782C, ending_song()},
      {0x028718, level_c("level C", 28, 0, kLead)},
      {0x029856, level_a("level A in A", 28, 2, kBrass)},
      {0x02B13B, level_b("level B in C minor", 28, 3, kBrass)},
      {0x02D318, level_c("level C in E minor", 24, 2, kBrass)},
      {0x03221A, level_a("level A in F", 32, -2, kBrass)},
      {0x0330ED, level_b("level B in D minor", 24, -7, kLead)},
      {0x01F734, level_c("level C in C minor", 32, -2, kLead)},  // the further song
      {0x034E4E, continue_song()},
      {0x035687, game_over_song()},
  };
  for (const Placed& p : songs) {
    char name[48];
    std::snprintf(name, sizeof name, "song $%06X", p.address);
    Song song = p.song;
    song.volume += kMusicDown;
    place(map, name, p.address, snd::encode_song(song));
  }
  place(map, "sound-effect table", fg::kEffectTable, snd::encode_effects(effects()));
}

}  // namespace demo
