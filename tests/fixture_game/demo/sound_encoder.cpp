// The music and effect encoder (see sound_encoder.h for the text it reads).
//
// How a channel's notes become driver commands: a note is one event (key
// off, frequency word, the register pairs its voice or level changes, key
// on), then waits up to its gate, then a key-off event and waits up to its
// end. Every event, wait, no-op event ($00) and frequency step takes one
// frame of the channel; a wait b holds it 256 - b frames in all. A repeat
// whose register state is the same at its end as at its start plays its
// later passes through a timed jump back to the first one, which returns
// after the pass's count of frame-ending commands.
#include "tests/fixture_game/demo/sound_encoder.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace demo::snd {

namespace {

[[noreturn]] void fail(const char* song, const char* what, const std::string& detail) {
  std::fprintf(stderr, "[DEMO] song %s: %s: %s\n", song, what, detail.c_str());
  std::abort();
}

// ---- Parsing ------------------------------------------------------------------

struct Item {
  enum Kind { kNote, kRest, kLoop, kRepeat } kind = kNote;
  u32 frames = 0;
  u32 gate = 0;  // frames the note is held (frames: no key off of its own)
  int note = 0;
  int voice = 0;
  int volume = 0;
  int sweep_step = 0;
  int sweep_frames = 0;
  u16 frequency = 0;       // 0: the note's
  std::vector<Item> body;  // kRepeat
  u32 count = 0;           // kRepeat
};

class Parser {
 public:
  Parser(const Song& song, const ChannelText& ch)
      : song_(song), ch_(ch), s_(ch.text), volume_(song.volume) {}

  std::vector<Item> parse() {
    std::vector<Item> out;
    std::vector<Item>* target = &out;
    Item repeat;
    bool in_repeat = false;
    while (skip_space()) {
      const char c = s_[p_++];
      if (c == '[') {
        if (in_repeat) error("nested repeat");
        in_repeat = true;
        repeat = Item{};
        repeat.kind = Item::kRepeat;
        target = &repeat.body;
      } else if (c == ']') {
        if (!in_repeat) error("] without [");
        repeat.count = number(2);
        in_repeat = false;
        target = &out;
        out.push_back(repeat);
      } else if (c == 't') {
        number(0);  // the song's tempo, given with the song
      } else if (c == 'o') {
        octave_ = int(number(4));
      } else if (c == '<') {
        --octave_;
      } else if (c == '>') {
        ++octave_;
      } else if (c == 'l') {
        default_length_ = length();
      } else if (c == 'q') {
        gate_eighths_ = number(8);
        if (gate_eighths_ < 1 || gate_eighths_ > 8) error("q outside 1-8");
      } else if (c == '@') {
        voice_ = int(number(0));
        if (voice_ >= int(song_.voices.size())) error("no such voice");
      } else if (c == 'v') {
        volume_ = song_.volume + int(number(0));
      } else if (c == 'S') {
        const bool negative = peek() == '-';
        if (negative) ++p_;
        const int step = int(number(0));
        sweep_step_ = negative ? -step : step;
        sweep_frames_ = 0;
        if (peek() == ',') {
          ++p_;
          sweep_frames_ = int(number(0));
        }
        if (sweep_step_ < -16 || sweep_step_ > 15) error("sweep step outside -16..15");
      } else if (c == 'L') {
        if (in_repeat) error("L inside a repeat");
        Item item;
        item.kind = Item::kLoop;
        target->push_back(item);
      } else if (c == 'r') {
        Item item;
        item.kind = Item::kRest;
        item.frames = length_or_default();
        target->push_back(item);
      } else if (!ch_.kit.empty()) {
        const Drum* drum = nullptr;
        for (const Drum& d : ch_.kit)
          if (d.letter == c) drum = &d;
        if (!drum) error(std::string("no drum '") + c + "'");
        target->push_back(note_item(drum->note, drum->voice, drum->sweep_step, drum->sweep_frames));
        target->back().frequency = drum->frequency;
      } else if (c >= 'a' && c <= 'g') {
        static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
        int n = (octave_ + 1) * 12 + kSemitone[c - 'a'];
        while (peek() == '+' || peek() == '#' || peek() == '-') n += s_[p_++] == '-' ? -1 : 1;
        target->push_back(note_item(n + song_.transpose, voice_, sweep_step_, sweep_frames_));
      } else {
        error(std::string("unknown '") + c + "'");
      }
    }
    if (in_repeat) error("[ without ]");
    return out;
  }

 private:
  Item note_item(int note, int voice, int sweep_step, int sweep_frames) {
    Item item;
    item.kind = Item::kNote;
    item.note = note;
    item.voice = voice;
    item.volume = volume_;
    item.sweep_step = sweep_step;
    item.sweep_frames = sweep_step ? sweep_frames : 0;
    item.frames = length_or_default();
    item.gate = item.frames;
    if (gate_eighths_ < 8) {
      item.gate = item.frames * gate_eighths_ / 8;
      if (item.gate >= item.frames) item.gate = item.frames - 1;
    }
    const u32 least = 1 + u32(item.sweep_frames);
    if (item.gate < least) item.gate = least;
    if (item.gate > item.frames) error("a note shorter than its sweep");
    return item;
  }

  // A bar line checks that the notes since the previous one fill a bar.
  bool skip_space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '|' || s_[p_] == '\n')) {
      if (s_[p_] == '|') {
        if (bar_frames_ != song_.frames_per_quarter * 4)
          error("a bar of " + std::to_string(bar_frames_) + " frames");
        bar_frames_ = 0;
      }
      ++p_;
    }
    return p_ < s_.size();
  }
  char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
  bool digit() const { return peek() >= '0' && peek() <= '9'; }

  u32 number(u32 fallback) {
    if (!digit()) return fallback;
    u32 v = 0;
    while (digit()) v = v * 10 + u32(s_[p_++] - '0');
    return v;
  }

  // A note value with dots, in frames.
  u32 length() {
    const u32 value = number(0);
    if (value == 0) error("length 0");
    const u32 whole = song_.frames_per_quarter * 4;
    if (whole % value) error("a length that is no whole number of frames");
    u32 frames = whole / value, part = frames;
    while (peek() == '.') {
      ++p_;
      if (part % 2) error("a dot that is no whole number of frames");
      part /= 2;
      frames += part;
    }
    return frames;
  }

  u32 length_or_default() {
    u32 frames = digit() ? length() : default_length_;
    while (peek() == '&') {
      ++p_;
      frames += length();
    }
    bar_frames_ += frames;
    return frames;
  }

  [[noreturn]] void error(const std::string& what) {
    fail(song_.name, what.c_str(), "at \"" + s_.substr(p_ > 8 ? p_ - 8 : 0, 24) + "\"");
  }

  const Song& song_;
  const ChannelText& ch_;
  const std::string& s_;
  int volume_ = 0;
  size_t p_ = 0;
  int octave_ = 4;
  u32 default_length_ = 0;
  u32 gate_eighths_ = 8;
  int voice_ = 0;
  int sweep_step_ = 0;
  int sweep_frames_ = 0;
  u32 bar_frames_ = 0;

 public:
  void set_default_length(u32 frames) { default_length_ = frames; }
};

// ---- Emitting -------------------------------------------------------------------

bool carrier(u8 alg, int slot) {  // slot 0..3 = S1..S4
  switch (alg) {
    case 4: return slot == 1 || slot == 3;
    case 5:
    case 6: return slot != 0;
    case 7: return true;
    default: return slot == 3;
  }
}

// The registers of one channel as the chip holds them after a note of the
// voice: (register, value) for the operator registers $30-$8F, $B0 and $B4.
std::vector<std::pair<u8, u8>> voice_registers(const Voice& v, int volume, u32 r) {
  std::vector<std::pair<u8, u8>> out;
  const Op* ops[4] = {&v.s1, &v.s2, &v.s3, &v.s4};
  static const u32 kSlotOffset[4] = {0, 8, 4, 12};  // S1, S2, S3, S4
  for (int slot = 0; slot < 4; ++slot) {
    const Op& o = *ops[slot];
    const u32 a = kSlotOffset[slot] + r;
    int tl = o.tl + (carrier(v.alg, slot) ? volume : 0);
    if (tl > 127) tl = 127;
    out.push_back({u8(0x30 + a), u8((o.dt & 7) << 4 | (o.mul & 15))});
    out.push_back({u8(0x40 + a), u8(tl)});
    out.push_back({u8(0x50 + a), u8((o.ks & 3) << 6 | (o.ar & 31))});
    out.push_back({u8(0x60 + a), u8(o.d1r & 31)});
    out.push_back({u8(0x70 + a), u8(o.d2r & 31)});
    out.push_back({u8(0x80 + a), u8((o.sl & 15) << 4 | (o.rr & 15))});
  }
  out.push_back({u8(0xB0 + r), u8((v.fb & 7) << 3 | (v.alg & 7))});
  out.push_back({u8(0xB4 + r), u8(0xC0 | (v.pms & 7))});
  return out;
}

class Emitter {
 public:
  Emitter(const Song& song, u32 channel) : song_(song), channel_(channel) { forget(); }

  void items(const std::vector<Item>& list) {
    for (const Item& item : list) {
      switch (item.kind) {
        case Item::kNote: note(item); break;
        case Item::kRest: rest(item.frames); break;
        case Item::kLoop:
          if (loop_frame_ >= 0) fail(song_.name, "a second L", "channel " + std::to_string(channel_));
          out.push_back(0x7E);
          loop_frame_ = int(frames);
          forget();  // the pass that loops back arrives with whatever the end left
          break;
        case Item::kRepeat: repeat(item); break;
      }
    }
  }

  void finish() {
    if (loop_frame_ >= 0) {
      out.push_back(0x7F);
      return;
    }
    if (keyed_) key_off();
    for (u8 b : {0x7E, 0xE0, 0x7F}) out.push_back(b);  // silent for good
  }

  std::vector<u8> out;
  u32 frames = 0;
  int loop_frame_ = -1;

 private:
  void forget() {
    image_.fill(-1);
    keyed_ = true;
  }

  void command(u32 frame_cost) {
    frames += frame_cost;
    ++commands_;
  }

  void gap(u32 n) {
    while (n > 32) {
      out.push_back(0xE0);
      command(32);
      n -= 32;
    }
    if (n >= 2) {
      out.push_back(u8(256 - n));
      command(n);
    } else if (n == 1) {
      out.push_back(0x00);  // an event without data: one frame, no write
      command(1);
    }
  }

  void key_off() {
    out.push_back(0x40);
    command(1);
    keyed_ = false;
  }

  void note(const Item& n) {
    const u32 r = channel_ % 3;
    std::vector<std::pair<u8, u8>> want = voice_registers(song_.voices[size_t(n.voice)], n.volume, r);
    if (channel_ == 0 && song_.lfo) want.push_back({0x22, song_.lfo});
    std::vector<std::pair<u8, u8>> pairs;
    for (const auto& [reg, value] : want)
      if (image_[reg] != value) {
        pairs.push_back({reg, value});
        image_[reg] = value;
      }
    if (pairs.size() > 31) fail(song_.name, "more than 31 register pairs", std::to_string(pairs.size()));
    const u16 f = n.frequency ? n.frequency : fm_frequency(n.note);
    out.push_back(u8(0x81 | pairs.size() << 1));
    out.push_back(u8(f >> 8));
    out.push_back(u8(f));
    for (const auto& [reg, value] : pairs) {
      out.push_back(reg);
      out.push_back(value);
    }
    command(1);
    for (int i = 0; i < n.sweep_frames; ++i) {
      out.push_back(u8(0xD0 + n.sweep_step));
      command(1);
    }
    gap(n.gate - 1 - u32(n.sweep_frames));
    keyed_ = true;
    if (n.gate < n.frames) {
      key_off();
      gap(n.frames - n.gate - 1);
    }
  }

  void rest(u32 n) {
    if (keyed_) {
      key_off();
      --n;
    }
    gap(n);
  }

  // Passes are written out until one ends in the register state it began
  // with (the first pass after a loop point begins with none known); the
  // passes left then jump back to that one.
  void repeat(const Item& rep) {
    for (u32 done = 0; done < rep.count;) {
      const auto image_before = image_;
      const bool keyed_before = keyed_;
      const size_t start = out.size();
      const u32 commands_before = commands_, frames_before = frames;
      items(rep.body);
      ++done;
      const u32 pass_commands = commands_ - commands_before, pass_frames = frames - frames_before;
      if (image_ != image_before || keyed_ != keyed_before || pass_commands < 1 || pass_commands > 255)
        continue;
      for (; done < rep.count; ++done) {
        // $D0 n h l: play the pass for its n frame-ending commands, then
        // come back right after the operands.
        const u32 after = u32(out.size()) + 4;
        const u16 back = u16(u32(start) - after);
        for (u32 b : {0xD0u, pass_commands, u32(back >> 8), u32(back & 0xFF)}) out.push_back(u8(b));
        commands_ += pass_commands;
        frames += pass_frames;
      }
    }
  }

  const Song& song_;
  u32 channel_;
  std::array<int, 256> image_{};
  bool keyed_ = true;
  u32 commands_ = 0;
};

}  // namespace

int note_number(const char* name) {
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};
  int n = kSemitone[name[0] - 'a'];
  const char* p = name + 1;
  while (*p == '+' || *p == '#' || *p == '-') n += *p++ == '-' ? -1 : 1;
  return (std::atoi(p) + 1) * 12 + n;
}

u16 fm_frequency(int note) {
  // The FM chip's sample rate is 53,267 Hz; F-number = f x 2^20 / (rate x
  // 2^(block - 1)), kept in one octave's range per block.
  const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
  int block = note / 12 - 1;
  if (block < 0) block = 0;
  if (block > 7) block = 7;
  const long f = std::lround(hz * 1048576.0 / (53267.04 * std::pow(2.0, block - 1)));
  if (f < 1 || f > 2047) {
    std::fprintf(stderr, "[DEMO] note %d has no FM frequency word\n", note);
    std::abort();
  }
  return u16(block << 11 | f);
}

u16 psg_period(int note) {
  const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
  const long n = std::lround(3579545.0 / (32.0 * hz));
  if (n < 1 || n > 1023) {
    std::fprintf(stderr, "[DEMO] note %d has no PSG period\n", note);
    std::abort();
  }
  return u16(n);
}

std::vector<u8> encode_song(const Song& song) {
  std::vector<u8> streams[6];
  int loops[6];
  u32 ends[6];
  bool any_loop = false;
  for (u32 i = 0; i < 6; ++i) {
    Parser parser(song, song.channels[i]);
    parser.set_default_length(song.frames_per_quarter);
    const std::vector<Item> items = parser.parse();
    Emitter e(song, i);
    e.items(items);
    e.finish();
    loops[i] = e.loop_frame_;
    ends[i] = e.frames;
    any_loop |= e.loop_frame_ >= 0;
    streams[i] = std::move(e.out);
  }
  // A looping song: every channel reaches its loop point and its end
  // together.
  for (u32 i = 1; any_loop && i < 6; ++i)
    if (loops[i] != loops[0] || ends[i] != ends[0])
      fail(song.name, "channels out of step",
           "channel " + std::to_string(i) + " loops at frame " + std::to_string(loops[i]) +
               " and ends at " + std::to_string(ends[i]) + ", channel 0 at " + std::to_string(loops[0]) +
               " and " + std::to_string(ends[0]));
  std::vector<u8> out = {'D', 'E', 'M', 'O', ' ', 'S', 'O', 'N', 'G', 0};
  u32 offset = 10 + 12;
  for (const std::vector<u8>& s : streams) {
    out.push_back(u8(offset));  // low byte first
    out.push_back(u8(offset >> 8));
    offset += u32(s.size());
  }
  if (offset > 0x10000) fail(song.name, "longer than 64 KiB", std::to_string(offset));
  for (const std::vector<u8>& s : streams) out.insert(out.end(), s.begin(), s.end());
  return out;
}

// ---- Effects ----------------------------------------------------------------------

void fx_tone(std::vector<u8>* s, u16 period, u8 attenuation) {
  s->push_back(u8(0xC0 | (attenuation & 15) << 2 | (period >> 8 & 3)));
  s->push_back(u8(period));
}

void fx_noise(std::vector<u8>* s, u8 control, u8 attenuation) {
  // The sequencer sends the tone word's low nibble in the latch byte and
  // bits 11-4 as a data byte: both carry the control.
  fx_tone(s, u16((control & 7) << 4 | (control & 7)), attenuation);
}

void fx_attenuation(std::vector<u8>* s, u8 attenuation) { s->push_back(u8(0x40 | (attenuation & 15))); }

void fx_hold(std::vector<u8>* s, u32 frames) {
  while (frames > 0) {
    const u32 n = frames > 63 ? 63 : frames;
    s->push_back(u8(n));
    frames -= n;
  }
}

void fx_end(std::vector<u8>* s) {
  // Silence first: a voice that ends leaves its channel as it last wrote it.
  fx_attenuation(s, 15);
  s->push_back(0x00);
}

std::vector<u8> encode_effects(const std::vector<std::vector<EffectPart>>& effects) {
  std::vector<u8> out;
  auto be16 = [&out](u32 v) {
    out.push_back(u8(v >> 8));
    out.push_back(u8(v));
  };
  be16(u32(effects.size()));
  for (size_t n = 0; n < effects.size(); ++n) be16(0);
  for (size_t n = 0; n < effects.size(); ++n) {
    const u32 header = u32(out.size());
    out[2 + 2 * n] = u8(header >> 8);
    out[3 + 2 * n] = u8(header);
    out.push_back(u8(effects[n].size()));
    u32 part = header + 1 + 2 * u32(effects[n].size());
    for (const EffectPart& p : effects[n]) {
      be16(part);
      part += 1 + u32(p.stream.size());
    }
    for (const EffectPart& p : effects[n]) {
      out.push_back(p.request);
      out.insert(out.end(), p.stream.begin(), p.stream.end());
    }
  }
  if (out.size() > 0x7FFF) {
    std::fprintf(stderr, "[DEMO] the effect table is longer than its offsets reach\n");
    std::abort();
  }
  return out;
}

}  // namespace demo::snd
