// Player 1 driven by the pad on the fixture's level 1 through the play loop:
// crouching, walking and jumping, firing in the forms that fire, form
// changes, being hit and blinking, the pause and the level select opened
// from it, and the time-out that loses a life. Each case checks the slot's
// fields, the sprite list the player routines wrote (in work RAM and as sent
// to the VDP's sprite table) and the rendered picture; each runs twice, on
// the native routines and on the interpreter running the image's 68000
// versions from the reset vector, and both runs must show the same picture
// and the same work RAM at every step they mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/ram.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/tick_types.h"
#include "runtime/vdp/vdp.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/frame_runner.h"

namespace {

// ---- Frames and the work RAM of a finished pass ---------------------------
//
// A frame of play starts at the vertical blank, so the end of a runner frame
// falls in the middle of the next pass of the play loop, at a point that
// depends on how each mode counts the time of the code before it. The
// checks read the work RAM as it stood at the last line of the picture,
// when the pass has ended and the game waits for the blank: the same point
// of the game in both modes.

u8 g_pass_ram[0x10000];
u8 g_previous_pass_ram[0x10000];

// Writes a case makes to work RAM (an object placed next to the
// player, a variable set): applied at the end of the next pass, the same
// point of the game in both modes.
struct Poke {
  u32 address, value;
  bool word;
};
std::vector<Poke> g_pokes;

// Frames in which the pass had not ended by the last line of the picture
// (a pass that streams much of the map can overrun its frame); the pass RAM
// is then left as the last ended pass wrote it.
u32 g_overruns = 0;
bool g_pass_ended = false;

void keep_pass_ram() {
  // The pass clears SpriteListFlushed as it ends, the blank's flush sets it.
  g_pass_ended = fg::ram32(ram::SpriteListFlushed) == 0;
  if (!g_pass_ended) {
    ++g_overruns;
    return;
  }
  std::memcpy(g_previous_pass_ram, g_pass_ram, sizeof g_pass_ram);
  std::memcpy(g_pass_ram, g_work_ram.bytes, sizeof g_pass_ram);
  for (const Poke& p : g_pokes) p.word ? fg::set_ram16(p.address, u16(p.value)) : fg::set_ram32(p.address, p.value);
  g_pokes.clear();
}
void poke(u32 address, u32 value) { g_pokes.push_back({address, value, false}); }
void poke16(u32 address, u16 value) { g_pokes.push_back({address, value, true}); }

// n frames holding the given buttons on pads 1 and 2. The pads are read in
// the vertical blank and the pass that follows acts on them, so the pass
// that ends in a frame's picture saw the buttons of the frame before: after
// play(n, b) the last n - 1 passes saw b, the first one the buttons held
// before.
bool play(u32 n, u16 pad1 = 0, u16 pad2 = 0) { return fg::runner_frames(n, pad1, pad2); }

// Frames holding the buttons until a pass has ended in a frame's picture.
bool next_pass(u16 pad1 = 0) {
  for (int i = 0; i < 4; ++i) {
    if (!play(1, pad1)) return false;
    if (g_pass_ended) return true;
  }
  return false;
}

u8 r8(u32 a) { return g_pass_ram[a & 0xFFFF]; }
u16 r16(u32 a) { return u16(r8(a) << 8 | r8(a + 1)); }
u32 r32(u32 a) { return u32(r16(a)) << 16 | r16(a + 2); }
s32 slot(u32 field) { return s32(r32(ram::player_slot(0, field))); }

s16 rom16(u32 a) {
  const std::vector<u8>& b = fg::image().bytes();
  return s16(u16(b[a] << 8 | b[a + 1]));
}
// The ROM's screen offsets, subtracted from every player sprite position.
int offset_x() { return rom16(ram::ScreenOffsetXLong + 2); }
int offset_y() { return rom16(ram::ScreenOffsetY); }

// ---- Sprites ----------------------------------------------------------------

struct Sprite {
  u16 y, size_link, tile, x;  // the four words of a hardware sprite entry
  int top() const { return int(y & 0x3FF) - 128; }
  int left() const { return int(x & 0x3FF) - 128; }
  u32 size() const { return size_link >> 8; }
  u32 link() const { return size_link & 0xFF; }
  int cells_w() const { return int((size() >> 2) & 3) + 1; }
  int cells_h() const { return int(size() & 3) + 1; }
};

// Entry i of the sprite list the pass wrote, and its count.
Sprite listed(u32 i) {
  const u32 a = ram::SpriteList + 8 * i;
  return {r16(a), r16(a + 2), r16(a + 4), r16(a + 6)};
}
u32 listed_count() { return r16(ram::SpriteCount); }

// Entry i of the sprite table in video memory.
Sprite in_vram(u32 i) {
  const u8* v = g_machine.vdp.vram + ((u32(g_machine.vdp.reg[5]) * 0x200 + 8 * i) & 0xFFFF);
  return {u16(v[0] << 8 | v[1]), u16(v[2] << 8 | v[3]), u16(v[4] << 8 | v[5]), u16(v[6] << 8 | v[7])};
}

// An entry as the player routines make it: x and y 16-bit plus 128, the
// size code and the sprite number, the tile word.
Sprite entry(int x, int y, u32 size, u32 link, u32 tile_word) {
  return {u16(y + 128), u16(size << 8 | (link & 0xFF)), u16(tile_word), u16(x + 128)};
}
u32 size_code(u32 w, u32 h) { return (w - 1) << 2 | (h - 1); }
// Palette line 1, the horizontal flip from Facing.
u32 tile_word(u32 tile, s32 facing = slot(ram::slot::Facing)) {
  return (((u32(facing) << 11) + 0x2000) & 0xF800) | tile;
}

std::string show(const Sprite& s) {
  char b[64];
  std::snprintf(b, sizeof b, "{%04X %04X %04X %04X}", s.y, s.size_link, s.tile, s.x);
  return b;
}

// The colour (0 transparent) that a sprite entry puts at screen (x, y).
u8 sprite_pixel(const Sprite& s, int x, int y) {
  const int w = s.cells_w(), h = s.cells_h();
  const int px = x - s.left(), py = y - s.top();
  if (px < 0 || py < 0 || px >= 8 * w || py >= 8 * h) return 0;
  const int sx = (s.tile & 0x800) ? 8 * w - 1 - px : px, sy = (s.tile & 0x1000) ? 8 * h - 1 - py : py;
  const u32 tile = (s.tile + u32(sx / 8) * u32(h) + u32(sy / 8)) & 0x7FF;
  const u8 pair = g_machine.vdp.vram[(tile * 32 + u32(sy % 8) * 4 + u32(sx % 8) / 2) & 0xFFFF];
  return (sx % 2) ? pair & 15 : pair >> 4;
}

// Entry i of the pass's list in the rendered picture: every opaque pixel of
// its tiles (read from video memory, cells down each column, mirrored when
// flipped) that lies on the screen and that no earlier entry covers must
// show its colour in its palette line. Returns the number of pixels
// checked; *wrong counts the others.
int shown_pixels(u32 i, const std::vector<std::vector<u8>>& lines, int* wrong) {
  const Sprite s = listed(i);
  const u32 palette = (s.tile >> 13) & 3;
  int opaque = 0;
  *wrong = 0;
  for (int y = s.top(); y < s.top() + 8 * s.cells_h(); ++y)
    for (int x = s.left(); x < s.left() + 8 * s.cells_w(); ++x) {
      const u8 colour = sprite_pixel(s, x, y);
      if (colour == 0 || y < 0 || y >= int(lines.size()) || x < 0 || x >= int(lines[size_t(y)].size())) continue;
      bool covered = false;
      for (u32 j = 0; j < i && !covered; ++j) covered = sprite_pixel(listed(j), x, y) != 0;
      if (covered) continue;
      ++opaque;
      if (lines[size_t(y)][size_t(x)] != palette * 16 + colour) ++*wrong;
    }
  return opaque;
}

// The fixture tile source and index that tile t of video memory holds
// (source 0 when it holds none).
std::pair<u32, u32> vram_tile(u32 t) {
  u32 address = 0, k = 0;
  if (!fg::tile_identify(g_machine.vdp.vram + (t * 32 & 0xFFFF), &address, &k)) return {0, 0};
  return {address, k};
}

// The player's form graphics, loaded from tile 980 by the frame hook.
constexpr u32 kFormSources[4] = {0x06E138, 0x06F058, 0x06FF78, 0x070B58};

// ---- Sound ------------------------------------------------------------------

// A voice of the effect sequencer started effect n in the last few frames:
// its stream lies in the first bytes of one of n's parts and it is young.
bool effect_started(u32 n) {
  const u32 table = r32(ram::SfxTable);
  if (table == 0) return false;
  const std::vector<u8>& b = fg::image().bytes();
  auto rom8 = [&](u32 a) { return u32(b[a & 0xFFFFF]); };
  const u32 header = table + (rom8(table + 2 + 2 * n) << 8 | rom8(table + 3 + 2 * n));
  for (u32 part = 0; part < rom8(header); ++part) {
    const u32 start = (rom8(header + 1 + 2 * part) << 8 | rom8(header + 2 + 2 * part)) + 1;
    for (u32 v = 0; v < 16; ++v) {
      const u32 voice = ram::SfxChannels + 10 * v;
      const s16 pos = s16(r16(voice));
      const s16 age = s16(r16(voice + 4));
      if (pos >= 0 && u32(pos) - start < 8 && age >= 0 && age < 4) return true;
    }
  }
  return false;
}

// ---- One run of a case --------------------------------------------------------

struct Seen {
  std::string step;
  u64 hash;
  std::vector<u8> ram;  // empty: the picture only
  u32 overruns;         // frames so far whose pass overran
};

// Work RAM that the two modes may hold apart.
struct Apart {
  u32 first, last;
};
const Apart kApart[] = {
    // FrameCounter counts the vertical blanks since power-on: the front
    // end's screens last a frame longer in one mode than in the other.
    {0xFF55EA, 0xFF55ED},
};

class PlayerRun {
 public:
  explicit PlayerRun(bool interpreter) {
    fg::runner_force_interpreter(interpreter);
    fg::runner_boot();
    fg::runner_sampling(true);
    fg::runner_at_picture_end(&keep_pass_ram);
    g_overruns = 0;
    // Title, pre-game picture, then the level's set-up.
    EXPECT_TRUE(play(30));
    EXPECT_TRUE(play(1, kPadStart));
    EXPECT_TRUE(play(30));
    // With the music option on, the level's start draws its song with
    // random_word, which mixes in the HV counter: its blanking bit turns
    // with every status read, and each mode's own timing of the front end's
    // waits makes its own number of them. The song drawn, and the registers
    // the drawing leaves in play_level's frame, would then follow the mode.
    // Off, the level starts no song in either mode.
    fg::set_ram32(ram::MusicOption, 0);
    EXPECT_TRUE(play(1, kPadStart));
    EXPECT_TRUE(until([] { return r32(ram::LevelTimer) == 200 && r32(ram::LevelTimerTally) == 20; }, 400));
    g_overruns = 0;
    // The front end's waiting loops last a number of frames and calls that
    // follow each mode's own instruction timing: the seed of the random
    // numbers, the animated tiles' counter and how far the front end's song
    // has played leave it apart. Both runs play on from the same values,
    // the song stopped.
    poke16(ram::RandomSeed, 0x5EED);
    poke(ram::TileAnimCounter, 20);
    poke16(ram::MusicPlayFlag, 0);
    poke(ram::SongPointer, 0);
    for (u32 at = ram::MusicChannels; at < ram::MusicChannels + 6 * 12; at += 4) poke(at, 0);
    // The player stands on the ground at the level's start cell.
    EXPECT_TRUE(play(20));
    ground = slot(ram::slot::WorldY);
    start_x = slot(ram::slot::WorldX);
  }
  ~PlayerRun() {
    g_pokes.clear();
    fg::runner_finish();
  }

  // Frames with nothing held until the condition holds on a finished pass.
  bool until(const std::function<bool()>& done, u32 limit) {
    for (u32 i = 0; i < limit; ++i) {
      if (!play(1)) return false;
      if (done()) return true;
    }
    return false;
  }
  void mark(const std::string& step) {
    seen.push_back({step, fg::runner_frame_hash(), std::vector<u8>(g_pass_ram, g_pass_ram + sizeof g_pass_ram),
                    g_overruns});
  }
  // While no pass ends (the pause loop spins inside the player's control),
  // the picture only.
  void mark_picture(const std::string& step) { seen.push_back({step, fg::runner_frame_hash(), {}, g_overruns}); }

  s32 ground = 0, start_x = 0;
  std::vector<Seen> seen;
};

std::string ram_difference(const std::vector<u8>& a, const std::vector<u8>& b) {
  for (u32 i = 0; i < a.size(); ++i) {
    const u32 address = 0xFF0000 + i;
    bool apart = false;
    for (const Apart& r : kApart) apart |= address >= r.first && address <= r.last;
    if (!apart && a[i] != b[i]) {
      char m[80];
      std::snprintf(m, sizeof m, "$%06X native $%02X interpreter $%02X", address, a[i], b[i]);
      return m;
    }
  }
  return "";
}

// Runs the case natively and on the interpreter; every step marked must
// show the same picture and work RAM.
void both_modes(const std::function<void(PlayerRun&)>& body) {
  std::vector<Seen> native, interp;
  {
    PlayerRun run(false);
    body(run);
    native = run.seen;
  }
  {
    PlayerRun run(true);
    body(run);
    interp = run.seen;
  }
  ASSERT_EQ(native.size(), interp.size());
  ASSERT_FALSE(native.empty());
  for (size_t i = 0; i < native.size(); ++i) {
    SCOPED_TRACE(native[i].step);
    EXPECT_EQ(native[i].step, interp[i].step);
    EXPECT_EQ(native[i].overruns, interp[i].overruns);
    EXPECT_EQ(native[i].hash, interp[i].hash);
    ASSERT_EQ(native[i].ram.size(), interp[i].ram.size());
    if (!native[i].ram.empty()) {
      EXPECT_EQ(ram_difference(native[i].ram, interp[i].ram), "");
    }
  }
}

// ---- Shared checks --------------------------------------------------------------

// The player's main sprite as the sprite output writes it, from the
// refreshed screen position: x = sx - ox - D4, y = sy - oy - D3 + 1.
Sprite main_sprite(u32 link, u32 tile, u32 w, u32 h, int dx = 0, int dy = 0) {
  return entry(slot(ram::slot::ScreenX) - offset_x() - dx, slot(ram::slot::ScreenY) - offset_y() - dy + 1,
               size_code(w, h), link, tile_word(tile));
}

// The entries 0..n-1 of the pass's list are the expected ones, numbered 1..n
// in order, and the sprite table in video memory holds the same.
void expect_player_sprites(const std::vector<Sprite>& expected) {
  ASSERT_GE(listed_count(), expected.size());
  for (u32 i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(show(listed(i)), show(expected[i])) << "entry " << i;
    EXPECT_EQ(listed(i).link(), i + 1) << "entry " << i;
    EXPECT_EQ(show(in_vram(i)), show(listed(i))) << "entry " << i;
  }
}

// The picture as the VDP shows it now, but with every cell of the planes at
// low priority: the level's high-priority cells would cover parts of the
// player, and the sprite checks want all of its pixels.
std::vector<std::vector<u8>> lines_with_sprites_on_top() {
  auto copy = std::make_unique<VdpState>(g_machine.vdp);
  const u32 size = copy->reg[16];
  const u32 words = (32u << (size & 3)) * (32u << ((size >> 4) & 3));
  for (u32 base : {u32(copy->reg[2] & 0x38) << 10, u32(copy->reg[4] & 7) << 13})
    for (u32 i = 0; i < words && i < 4096; ++i) copy->vram[(base + 2 * i) & 0xFFFF] &= 0x7F;
  std::vector<std::vector<u8>> lines;
  u8 line[kVdpLinePixels];
  for (int y = 0; y < vdp_output_height(copy.get()); ++y) {
    const int width = vdp_render_line(copy.get(), y, line);
    lines.emplace_back(line, line + width);
  }
  return lines;
}

// Entry i of the pass's list is on the rendered picture, every pixel of it
// that shows; as_shown: on the picture itself, planes and all.
void expect_drawn(u32 i, bool as_shown = false) {
  const std::vector<std::vector<u8>> lines = as_shown ? fg::runner_index_lines() : lines_with_sprites_on_top();
  int wrong = 0;
  const int opaque = shown_pixels(i, lines, &wrong);
  EXPECT_GT(opaque, 8 * listed(i).cells_w() * listed(i).cells_h()) << show(listed(i));
  EXPECT_EQ(wrong, 0) << show(listed(i)) << " of " << opaque;
}

// ---- Cases --------------------------------------------------------------------

void standing_and_crouching(PlayerRun& r) {
  using namespace ram::slot;
  // Standing on the ground: the 3 x 4-cell main sprite is the only sprite
  // of the player, number 1, with the standing frames of 980 by AnimCounter.
  ASSERT_TRUE(play(1));
  EXPECT_EQ(slot(OnFloor), 1);
  EXPECT_EQ(slot(AnimPhase), 0);
  EXPECT_EQ(slot(ScreenX), r.start_x - s32(r32(ram::CameraX)));
  EXPECT_EQ(slot(ScreenY), r.ground - s32(r32(ram::CameraY)));
  const u32 standing = slot(AnimCounter) <= 24 ? 992 : 980;
  // Form 0's graphics from tile 980 on.
  for (u32 k : {0u, 12u, 119u}) EXPECT_EQ(vram_tile(980 + k), std::make_pair(kFormSources[0], k));
  expect_player_sprites({main_sprite(1, standing, 3, 4)});
  expect_drawn(0);
  expect_drawn(0, true);  // no high-priority cell of the level covers the start
  r.mark("standing");

  // Down: the crouch, AnimPhase 50; the sprite 2 cells high, drawn 16 pixels
  // lower (y offset -16), with the crouching frame 1004 or 1010.
  ASSERT_TRUE(play(2, kPadDown));
  EXPECT_EQ(slot(AnimPhase), 50);
  EXPECT_EQ(slot(DownHeld), 0);  // set by the control, cleared after the collisions
  expect_player_sprites({main_sprite(1, slot(AnimCounter) <= 25 ? 1004 : 1010, 3, 2, 0, -16)});
  expect_drawn(0);
  r.mark("crouching");

  // While crouching, Right does not walk and B does not jump.
  for (u16 pad : {u16(kPadDown | kPadRight), u16(kPadDown | kPadLeft), u16(kPadDown | kPadB)}) {
    ASSERT_TRUE(play(4, pad));
    EXPECT_EQ(slot(WorldX), r.start_x) << pad;
    EXPECT_EQ(slot(WorldY), r.ground) << pad;
    EXPECT_EQ(slot(Walking), 0) << pad;
    EXPECT_EQ(slot(AnimPhase), 50) << pad;
    EXPECT_EQ(slot(RiseCounter), 0) << pad;
  }
  r.mark("crouching, pushing");

  // Releasing Down stands the player up again.
  ASSERT_TRUE(play(2));
  EXPECT_EQ(slot(AnimPhase), 0);
  EXPECT_EQ(listed(0).size(), size_code(3, 4));
  r.mark("up again");
}

TEST(PlayerRun, StandingAndCrouching) { both_modes(standing_and_crouching); }

void walking_and_jumping(PlayerRun& r) {
  using namespace ram::slot;
  // Right: 2 pixels a pass, facing right, the walking counter and its
  // frames (AnimPhase 1-8: 1016, 9-17: 1028).
  ASSERT_TRUE(play(9, kPadRight));
  EXPECT_EQ(slot(WorldX), r.start_x + 16);
  EXPECT_EQ(slot(Facing), 0);
  EXPECT_EQ(slot(Walking), 1);
  // The control's step direction (1 right, 0 left) is read by the map
  // collision, whose exit stores 2.
  EXPECT_EQ(slot(FacingRight), 2);
  EXPECT_EQ(slot(AnimPhase), 8);
  expect_player_sprites({main_sprite(1, 1016, 3, 4)});
  expect_drawn(0);
  ASSERT_TRUE(play(2, kPadRight));
  EXPECT_EQ(slot(WorldX), r.start_x + 20);
  EXPECT_EQ(slot(AnimPhase), 10);
  expect_player_sprites({main_sprite(1, 1028, 3, 4)});
  r.mark("walked right");

  // Right and Left together: the right step, then the left one; x stays,
  // the counter moves twice, the left step's facing wins (the sprite is
  // mirrored).
  ASSERT_TRUE(play(6, kPadRight | kPadLeft));
  EXPECT_EQ(slot(WorldX), r.start_x + 22);  // the first pass still saw Right alone
  EXPECT_EQ(slot(AnimPhase), 11 + 2 * 5);
  EXPECT_EQ(slot(Facing), 1);
  EXPECT_EQ(slot(Walking), 1);
  expect_player_sprites({main_sprite(1, 1040, 3, 4)});
  EXPECT_EQ(listed(0).tile & 0x0800, 0x0800);
  expect_drawn(0);
  r.mark("right and left");

  // Left walks back.
  ASSERT_TRUE(play(12, kPadLeft));
  EXPECT_EQ(slot(WorldX), r.start_x);
  EXPECT_EQ(slot(Facing), 1);
  ASSERT_TRUE(play(10));
  EXPECT_EQ(slot(WorldY), r.ground);
  r.mark("back");

  // B held for 5 passes, then released: the rise stops after the last step
  // with the button (cut short: RiseCounter 5 > 0 in a pass without a rise
  // step) and the player falls back. The view does not move.
  const s32 camera_y = s32(r32(ram::CameraY));
  ASSERT_EQ(r32(ram::SfxOption), 1u);
  ASSERT_TRUE(play(2, kPadB));
  EXPECT_TRUE(effect_started(7));  // the jump sound, on the first rise step
  ASSERT_TRUE(play(3, kPadB));
  EXPECT_EQ(slot(WorldY), r.ground - 12);
  EXPECT_EQ(slot(RiseCounter), 4);
  ASSERT_TRUE(play(2));
  EXPECT_EQ(slot(RiseCounter), 0);
  EXPECT_EQ(slot(JumpSpent), 1);
  EXPECT_EQ(slot(JumpReady), 0);
  EXPECT_EQ(slot(WorldY), r.ground - 15 + 3);  // the fifth step, then the first fall
  s32 top = slot(WorldY);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(play(1));
    top = std::min(top, slot(WorldY));
  }
  EXPECT_EQ(top, r.ground - 12);
  EXPECT_EQ(slot(WorldY), r.ground);
  EXPECT_EQ(s32(r32(ram::CameraY)), camera_y);
  EXPECT_EQ(slot(JumpSpent), 0);  // re-armed: on the floor again, button released
  EXPECT_EQ(slot(JumpReady), 1);
  r.mark("cut short");

  // B held: 27 rise steps of 3 pixels (the view scrolls up with the player
  // from the sixth), then the fall back to the ground; still held, it does
  // not rise again.
  std::vector<s32> ys, counters;
  ASSERT_TRUE(next_pass(kPadB));
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(next_pass(kPadB));
    ys.push_back(slot(WorldY));
    counters.push_back(slot(RiseCounter));
  }
  EXPECT_LT(s32(r32(ram::CameraY)), camera_y);
  for (int k = 0; k < 27; ++k) EXPECT_EQ(ys[size_t(k)], r.ground - 3 * (k + 1)) << k;
  for (int k = 0; k < 26; ++k) EXPECT_EQ(counters[size_t(k)], k + 1) << k;
  EXPECT_EQ(counters[26], 0);  // the full length ends the rise
  EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), r.ground - 81);
  EXPECT_GT(ys[27], ys[26]);
  EXPECT_EQ(ys.back(), r.ground);
  EXPECT_EQ(slot(JumpSpent), 1);
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(next_pass(kPadB));
    EXPECT_EQ(slot(WorldY), r.ground);
  }
  // The view's passes up and down stream the map rows that come into view;
  // some of them end a few lines before the blank in one mode and overrun
  // the frame in the other (the native charges of a pass exceed the
  // interpreter's timing of the same 68000 code by about two lines), so the
  // two runs may be a pass apart from here on: no mark.
}

TEST(PlayerRun, WalkingAndJumping) { both_modes(walking_and_jumping); }

// The screen position that the phases before the screen refresh use: the
// previous pass's refresh, with the falling step's FallStep added to y when
// it moved the player on the screen (State 0, Falling 1, and the view not
// following: a standing player falls 3 pixels there and the map collision
// lifts only the world y back).
s32 previous(u32 address) {
  const u32 a = address & 0xFFFF;
  return s32(u32(g_previous_pass_ram[a]) << 24 | u32(g_previous_pass_ram[a + 1]) << 16 |
             u32(g_previous_pass_ram[a + 2]) << 8 | g_previous_pass_ram[a + 3]);
}
int early_x() { return previous(ram::player_slot(0, ram::slot::ScreenX)); }
int early_y() {
  using namespace ram::slot;
  const s32 sy = previous(ram::player_slot(0, ScreenY));
  const bool falls = slot(State) == 0 && slot(Falling) == 1;
  const bool view_follows = sy > 115 && previous(ram::CameraY) < previous(ram::CameraMaxY) &&
                            previous(ram::ScrollDownLock) == 0;
  return falls && !view_follows ? sy + s32(r32(ram::FallStep)) : sy;
}

u32 standing_tile() { return slot(ram::slot::AnimCounter) <= 24 ? 992 : 980; }

void firing_in_form_0(PlayerRun& r) {
  using namespace ram::slot;
  // Layout 0: A fires. Held, it starts one action of 16 passes; Form 0
  // makes no shot, it draws the action sprite (and on the reaching frames
  // the edge sprite) ahead of the main sprite.
  ASSERT_EQ(r32(ram::FireButtonMask), u32(kPadA));
  struct Frame {
    s32 timer;
    u32 tile, width;
    bool edge;
  };
  const Frame kFrames[] = {{2, 0x434, 3, false},  {3, 0x434, 3, false},  {4, 0x43A, 4, false},
                           {5, 0x43A, 4, false},  {6, 0x43A, 4, false},  {7, 0x442, 4, true},
                           {8, 0x442, 4, true},   {9, 0x442, 4, true},   {10, 0x43A, 4, false},
                           {11, 0x43A, 4, false}, {12, 0x43A, 4, false}, {13, 0x442, 4, true},
                           {14, 0x442, 4, true},  {15, 0x442, 4, true},  {16, 0x434, 3, false},
                           {0, 0x434, 3, false}};
  // With the sound option off (the effect table stays installed), a jump
  // makes no sound but the action still does.
  poke(ram::SfxOption, 0);
  ASSERT_TRUE(play(1));
  ASSERT_TRUE(play(2, kPadB));
  EXPECT_EQ(slot(RiseCounter), 1);
  EXPECT_FALSE(effect_started(7));
  ASSERT_TRUE(play(30));
  EXPECT_EQ(slot(WorldY), r.ground);

  ASSERT_TRUE(play(1, kPadA));
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(f.timer);
    ASSERT_TRUE(play(1, kPadA));
    EXPECT_EQ(slot(ActionTimer), f.timer);
    if (f.timer == 2) {
      EXPECT_TRUE(effect_started(6));
    }
    const int base = early_x() - offset_x();
    const int y = early_y() - offset_y() + 7;
    std::vector<Sprite> sprites = {entry(base + 4, y, size_code(f.width, 2), 1, tile_word(f.tile))};
    if (f.edge) sprites.push_back(entry(base + 36, y, size_code(1, 2), 2, 0x244A));
    sprites.push_back(main_sprite(u32(sprites.size()) + 1, standing_tile(), 3, 4));
    expect_player_sprites(sprites);
    expect_drawn(0);
    EXPECT_EQ(r32(ram::PlayerShotCount), 0u);
    if (f.timer == 8) r.mark("action, reaching");
  }
  // Still held: no second action.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(play(1, kPadA));
    EXPECT_EQ(slot(ActionTimer), 0);
    expect_player_sprites({main_sprite(1, standing_tile(), 3, 4)});
  }
  r.mark("held");
  // Released and pressed again: a new action.
  ASSERT_TRUE(play(2));
  ASSERT_TRUE(play(2, kPadA));
  EXPECT_EQ(slot(ActionTimer), 2);
  EXPECT_EQ(listed(0).tile, tile_word(0x434));

  // Facing left, the layout is mirrored about the main sprite's middle.
  ASSERT_TRUE(play(20));
  ASSERT_TRUE(play(2, kPadLeft));
  ASSERT_TRUE(play(2));
  EXPECT_EQ(slot(Facing), 1);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(play(1, kPadA));
  EXPECT_EQ(slot(ActionTimer), 7);
  {
    const int base = early_x() - offset_x();
    const int y = early_y() - offset_y() + 7;
    expect_player_sprites({entry(base - 16 + 4, y, size_code(4, 2), 1, 0x2C42),
                           entry(base - 16 - 4, y, size_code(1, 2), 2, 0x2C4A),
                           main_sprite(3, standing_tile(), 3, 4)});
    expect_drawn(0);
  }
  r.mark("action facing left");
}

TEST(PlayerRun, FiringInFormZero) { both_modes(firing_in_form_0); }

// A kind-2 pickup (a grow outside Form 3) placed on the player at the end
// of a pass: the level's own lie 20 cells and a wall further on.
void place_grow_pickup() {
  const u32 p = ram::PickupList;
  poke(p + ram::pickup::X, u32(slot(ram::slot::WorldX)));
  poke(p + ram::pickup::Y, u32(slot(ram::slot::WorldY)));
  poke(p + ram::pickup::Kind, 2);
  for (u32 f : {ram::pickup::AnimCounter, ram::pickup::CellKey, ram::pickup::LaunchTimer, ram::pickup::Drift,
                ram::pickup::Collected})
    poke(p + f, 0);
  poke(ram::PickupCount, 1);
}

// The form change that a grow or shrink request starts, pass by pass: 22
// passes in which the effect sprite stands in for the player (the frame
// hook moves the count from 3 to 4 in the first blank), the new form's
// graphics loaded from tile 980, then the health meter marked.
void expect_form_change(PlayerRun& r, s32 new_form) {
  using namespace ram::slot;
  struct Step {
    s32 count;  // FormChangeTimer after the pass (25 is stored as 0)
    u32 tile, cells;
    int offset;
  };
  std::vector<Step> steps = {{3, 1105, 2, 0}};
  for (s32 n = 5; n <= 25; ++n) {
    if (n >= 6 && n <= 9) steps.push_back({n, 1109, 2, 0});
    else if (n >= 10 && n <= 14) steps.push_back({n, 1113, 3, 4});
    else if (n >= 15 && n <= 19) steps.push_back({n, 1109, 2, 0});
    else steps.push_back({n, 1105, 2, 0});
  }
  for (const Step& st : steps) {
    SCOPED_TRACE(st.count);
    ASSERT_TRUE(next_pass());
    EXPECT_EQ(slot(Form), new_form);
    EXPECT_EQ(slot(FormChangeTimer), st.count == 25 ? 0 : st.count);
    EXPECT_EQ(slot(ActionTimer), 0);
    // The only sprite of the player: the effect, no flip whatever Facing.
    expect_player_sprites({entry(early_x() - offset_x() - st.offset + 4, early_y() - offset_y() - st.offset + 9,
                                 size_code(st.cells, st.cells), 1, 0x2000 | st.tile)});
    if (st.count < 25) {
      EXPECT_EQ(listed(1).tile, 0x4000);  // then the play loop's filler: nothing more of the player
    } else {
      // Cleared before the sprite output: the player shows again in this pass.
      EXPECT_EQ(listed(1).link(), 2u);
      EXPECT_EQ(listed(1).size(), new_form >= 2 ? size_code(4, 4) : size_code(3, 4));
    }
    if (st.count == 3) {
      EXPECT_TRUE(effect_started(3));
      expect_drawn(0);
    }
    if (st.count == 25) {
      EXPECT_EQ(r32(ram::HealthMeterDirty), 1u);
    }
    if (st.count == 12) {
      for (u32 k : {0u, 40u}) EXPECT_EQ(vram_tile(980 + k), std::make_pair(kFormSources[new_form], k));
      r.mark("form change " + std::to_string(new_form));
    }
  }
  ASSERT_TRUE(next_pass());
  EXPECT_EQ(slot(FormChangeTimer), 0);
  EXPECT_EQ(r32(ram::HealthMeterDirty), 0u);  // redrawn by the play loop
  EXPECT_EQ(vram_tile(980), std::make_pair(kFormSources[new_form], 0u));
}

void form_changes_and_shots(PlayerRun& r) {
  using namespace ram::slot;
  // The grow: Form 0 to 1, with effect 3 and the change's 22 passes.
  place_grow_pickup();
  ASSERT_TRUE(next_pass());  // placed at the end of this pass
  expect_form_change(r, 1);
  EXPECT_EQ(r32(ram::PickupCount), 0u);
  expect_player_sprites({main_sprite(1, standing_tile(), 3, 4)});
  expect_drawn(0);
  r.mark("form 1");

  // Form 1 fires the burst: effect 11, no shot; the player's main sprite
  // gives way to the burst's body sprite and its pattern.
  ASSERT_TRUE(play(2, kPadA));
  EXPECT_EQ(slot(ActionTimer), 2);
  EXPECT_TRUE(effect_started(11));
  EXPECT_EQ(r32(ram::PlayerShotCount), 0u);
  {
    const int bx = early_x() - offset_x(), by = early_y() - offset_y();
    expect_player_sprites({entry(bx + 2, by + 13, 0, 1, 0x244C), entry(bx + 14, by + 13, 0, 2, 0x244C),
                           entry(bx + 8, by + 5, 0, 3, 0x244C), entry(bx + 8, by + 21, 0, 4, 0x244C),
                           entry(bx, by - 2, size_code(3, 4), 5, 0x2434)});
    expect_drawn(4);
  }
  r.mark("burst, early");
  // ActionTimer 4 to 17: the ring of seven, closed, half open at 9, open
  // from 12; the body's tile $440 while ActionTimer / 5 is odd.
  struct Ring {
    s32 timer;
    int side, upper, top, lower_spread, lower_drop;
  };
  const Ring kRings[] = {{4, 0, 0, 0, 0, 0}, {9, 8, 8, 0, 2, 2}, {12, 16, 8, 4, 6, 4}};
  for (s32 t = 3; t <= 17; ++t) {
    ASSERT_TRUE(play(1, kPadA));
    EXPECT_EQ(slot(ActionTimer), t == 17 ? 0 : t) << t;
    // The player's, then the three fillers; the pass that clears the timer
    // draws the main sprite after the body.
    EXPECT_EQ(listed_count() - 3, t <= 3 ? 5u : t < 17 ? 8u : 9u) << t;
    const u32 body = (t / 5) % 2 ? 0x440 : 0x434;
    EXPECT_EQ(listed(t <= 3 ? 4 : 7).tile, tile_word(body)) << t;
    for (const Ring& g : kRings) {
      if (g.timer != t) continue;
      const int bx = early_x() - offset_x(), by = early_y() - offset_y();
      expect_player_sprites({entry(bx + 8, by - g.upper - g.top - 8, 0, 1, 0x244C),
                             entry(bx - g.side - 1, by - g.upper - 1, 0, 2, 0x244C),
                             entry(bx - g.side - 3, by + 10, 0, 3, 0x244C),
                             entry(bx + g.side + 17, by - g.upper - 1, 0, 4, 0x244C),
                             entry(bx + g.side + 19, by + 10, 0, 5, 0x244C),
                             entry(bx - g.lower_spread + 2, by + g.lower_drop + 18, 0, 6, 0x244C),
                             entry(bx + g.lower_spread + 14, by + g.lower_drop + 18, 0, 7, 0x244C),
                             entry(bx, by - 2, size_code(3, 4), 8, tile_word(body))});
      r.mark("burst, ring " + std::to_string(t));
    }
  }
  // Cleared with the seventeenth: the main sprite is back, and the held
  // button starts nothing more.
  ASSERT_TRUE(play(1, kPadA));
  expect_player_sprites({main_sprite(1, standing_tile(), 3, 4)});
  ASSERT_TRUE(play(2));

  // The second grow: Form 2.
  place_grow_pickup();
  ASSERT_TRUE(next_pass());
  expect_form_change(r, 2);
  // Form 2 stands 4 cells wide.
  EXPECT_EQ(listed(0).size(), size_code(4, 4));
  EXPECT_EQ(listed(0).link(), 1u);
  r.mark("form 2");

  // Form 2 fires a shot: effect 2, a record in the player-shot list 19
  // pixels right of the player and 8 below, stepping 3 a pass.
  const s32 x = slot(WorldX), y = slot(WorldY);
  ASSERT_TRUE(play(2, kPadA));
  EXPECT_TRUE(effect_started(2));
  ASSERT_EQ(r32(ram::PlayerShotCount), 1u);
  auto shot = [](u32 field) { return s32(r32(ram::PlayerShotList + field)); };
  EXPECT_EQ(shot(ram::player_shot::Y), y + 8);
  EXPECT_EQ(shot(ram::player_shot::StepX), 3);
  EXPECT_EQ(shot(ram::player_shot::Kind), 1);
  EXPECT_GE(shot(ram::player_shot::Tile), 1067);
  const s32 shot_x = shot(ram::player_shot::X);
  EXPECT_EQ((shot_x - (x + 19)) % 3, 0);
  // The side sprite of the action ahead of the 4 x 4 main sprite (body 996).
  expect_player_sprites({entry(early_x() - offset_x() + 2, early_y() - offset_y() - 1, 0, 1, 0x242A),
                         main_sprite(2, 996, 4, 4)});
  r.mark("form 2 shot");
  // Held: the shot flies on, no second one.
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(play(1, kPadA));
    EXPECT_EQ(shot(ram::player_shot::X), shot_x + 3 * i);
    EXPECT_EQ(r32(ram::PlayerShotCount), 1u);
  }
  // The action lasts 29 passes (the shot less): a press during it starts
  // nothing; once it is over and the shot gone, a press fires again.
  ASSERT_TRUE(play(2));
  ASSERT_TRUE(play(2, kPadA));
  EXPECT_EQ(slot(ActionTimer), 16);  // counting on from the first press
  ASSERT_TRUE(r.until([] { return r32(ram::PlayerShotCount) == 0 && slot(ram::slot::ActionTimer) == 0; }, 300));
  ASSERT_TRUE(play(2, kPadA));
  EXPECT_EQ(r32(ram::PlayerShotCount), 1u);
  EXPECT_EQ(slot(ActionTimer), 2);
  r.mark("second shot");
}

TEST(PlayerRun, FormChangesAndShots) { both_modes(form_changes_and_shots); }

// Follows a lost player (State 1) pass by pass until the fall-out takes a
// life: AnimPhase counts the passes, the player rises 3 pixels a pass with
// the upper sprite over it while AnimPhase is at most 24, stays, then drops
// 4 a pass from 61 on, and the life goes in the first pass with AnimPhase
// above 24 and Y more than 250 below the view's top.
void expect_lost_until_the_fall_out(PlayerRun& r, s32 lives) {
  using namespace ram::slot;
  s32 y = slot(WorldY);
  for (int pass = 0; pass < 400; ++pass) {
    ASSERT_TRUE(next_pass());
    SCOPED_TRACE(pass);
    ASSERT_EQ(slot(State), 1);
    EXPECT_EQ(slot(Form), 0);
    const s32 a = slot(AnimPhase);
    const s32 c = slot(AnimCounter);
    const bool raised = c > 10 || c == 0;  // 11-21, and 21 wraps to 0
    if (a <= 24) {
      EXPECT_EQ(slot(WorldY), y - 3);
      // The upper sprite from the screen y before this pass's refresh.
      expect_player_sprites({entry(early_x() - offset_x() + 4, early_y() - offset_y() - (raised ? 8 : 0) - 15,
                                   size_code(2, 1), 1, tile_word(0x47A)),
                             main_sprite(2, raised ? 0x46E : 0x462, 3, 4)});
    } else {
      EXPECT_EQ(slot(WorldY), a > 60 ? y + 4 : y);
      expect_player_sprites({main_sprite(1, 0x47C, 4, 4)});
    }
    y = slot(WorldY);
    const s32 bottom = s32(r32(ram::CameraY)) + 250;
    if (s32(r32(ram::LevelResult)) == 1) {
      EXPECT_GT(a, 24);
      EXPECT_GT(y, bottom);
      EXPECT_LE(y - 4, bottom);
      EXPECT_EQ(slot(Lives), lives - 1);
      r.mark("life lost");
      return;
    }
    EXPECT_EQ(slot(Lives), lives);
    if (a == 24) r.mark("top of the lost player's rise");
  }
  FAIL() << "no fall-out";
}

void hit_blinking_and_caught(PlayerRun& r) {
  using namespace ram::slot;
  place_grow_pickup();
  ASSERT_TRUE(next_pass());
  for (int i = 0; i < 23; ++i) ASSERT_TRUE(next_pass());
  ASSERT_EQ(slot(Form), 1);
  ASSERT_EQ(slot(FormChangeTimer), 0);

  // An enemy placed on the player: in Form 1 the contact shrinks it (a
  // shrink request, effect 3) and starts the blink, which also keeps
  // further contacts away. The enemy is taken off the list after the hit.
  auto place_enemy = [] {
    const u32 e = ram::EnemyList;
    for (u32 f = 0; f < ram::EnemySize; f += 4) poke(e + f, 0);
    poke(e + ram::enemy::X, u32(slot(WorldX)));
    poke(e + ram::enemy::Y, u32(slot(WorldY)));
    poke(e + ram::enemy::Kind, 1);
    poke(e + ram::enemy::Width, 16);
    poke(e + ram::enemy::Height, 16);
    poke(e + ram::enemy::HitPoints, 1);
    poke(ram::EnemyCount, 1);
  };
  place_enemy();
  ASSERT_TRUE(next_pass());
  ASSERT_TRUE(next_pass());
  EXPECT_EQ(slot(Form), 0);
  EXPECT_EQ(slot(FormChangeTimer), 3);
  EXPECT_EQ(slot(BlinkFlag), 1);
  EXPECT_EQ(slot(BlinkTimer), 1);
  EXPECT_EQ(slot(State), 0);
  EXPECT_TRUE(effect_started(3));
  poke(ram::EnemyCount, 0);
  r.mark("hit in form 1");
  // The blink counts every pass; once the change is over, the player is
  // hidden on the odd counts and shown on the even ones, and the blink ends
  // with the count 180, shown.
  for (s32 k = 2; k <= 182; ++k) {
    ASSERT_TRUE(next_pass());
    SCOPED_TRACE(k);
    EXPECT_EQ(slot(BlinkTimer), k < 180 ? k : 0);
    EXPECT_EQ(slot(BlinkFlag), k < 180 ? 1 : 0);
    if (k <= 22) continue;  // the change's effect stands in for the player
    const bool hidden = k % 2 == 1 && k < 180;
    if (hidden) {
      EXPECT_EQ(listed(0).tile, 0x4000);  // the play loop's filler: no sprite of the player
    } else {
      EXPECT_EQ(show(listed(0)), show(main_sprite(1, standing_tile(), 3, 4)));
    }
    if (k == 101 || k == 102) r.mark(hidden ? "blink, hidden" : "blink, shown");
  }

  // In Form 0 the contact catches the player: State 1 with AnimPhase 0,
  // effect 14, and the lost player's sequence to the fall-out.
  const s32 lives = slot(Lives);
  place_enemy();
  ASSERT_TRUE(next_pass());
  poke(ram::EnemyCount, 0);
  ASSERT_TRUE(next_pass());
  EXPECT_EQ(slot(State), 1);
  EXPECT_EQ(slot(AnimPhase), 1);  // 0 from the catch, 1 after this pass's sequence
  EXPECT_TRUE(effect_started(14));
  expect_lost_until_the_fall_out(r, lives);
  // The level starts again with one life fewer.
  ASSERT_TRUE(r.until([] { return r32(ram::LevelTimer) == 200 && r32(ram::LevelResult) == 0; }, 600));
  ASSERT_TRUE(play(10));
  EXPECT_EQ(slot(State), 0);
  EXPECT_EQ(slot(Lives), lives - 1);
}

TEST(PlayerRun, HitBlinkingAndCaught) { both_modes(hit_blinking_and_caught); }

void time_out(PlayerRun& r) {
  using namespace ram::slot;
  // The level's time runs out while the player walks: State 1 and Form 0
  // in that pass, AnimPhase kept (so no effect 14, and the rise lasts only
  // for the counts up to 24 that remain).
  const s32 lives = slot(Lives);
  poke(ram::LevelTimer, 1);
  ASSERT_TRUE(play(1, kPadRight));
  for (int i = 0; i < 80 && slot(State) == 0; ++i) ASSERT_TRUE(next_pass(kPadRight));
  ASSERT_EQ(slot(State), 1);
  EXPECT_EQ(s32(r32(ram::LevelTimer)), 0);
  EXPECT_EQ(slot(Form), 0);
  EXPECT_GT(slot(AnimPhase), 1);
  EXPECT_FALSE(effect_started(14));
  r.mark("time out");
  expect_lost_until_the_fall_out(r, lives);
}

TEST(PlayerRun, TimeOut) { both_modes(time_out); }

void pause_and_level_select(PlayerRun& r) {
  using namespace ram::slot;
  auto paused = [] { return fg::ram32(ram::GamePaused) == 1; };
  auto x = [] { return s32(fg::ram32(ram::player_slot(0, WorldX))); };
  // Start pauses: the pause loop spins in the player's control while the
  // blank goes on reading the pads; nothing of the level moves.
  ASSERT_TRUE(play(2, kPadStart));
  ASSERT_TRUE(paused());
  EXPECT_EQ(fg::ram32(ram::StartLatch), 1u);
  const s32 x0 = x();
  const u32 tally = fg::ram32(ram::LevelTimerTally);
  const u32 frames = fg::ram32(ram::FrameCounter);
  ASSERT_TRUE(play(30, kPadStart | kPadRight));  // Start still held: no end
  EXPECT_TRUE(paused());
  EXPECT_EQ(x(), x0);
  EXPECT_EQ(fg::ram32(ram::LevelTimerTally), tally);
  EXPECT_EQ(fg::ram32(ram::FrameCounter), frames + 30);
  r.mark_picture("paused");
  // Start on the second pad does not end it.
  ASSERT_TRUE(play(5));
  ASSERT_TRUE(play(5, 0, kPadStart));
  ASSERT_TRUE(play(5));
  EXPECT_TRUE(paused());
  EXPECT_EQ(fg::ram32(ram::StartLatch), 0u);
  // A fresh Start on the first pad does; held on, it does not pause again.
  ASSERT_TRUE(play(2, kPadStart));
  EXPECT_FALSE(paused());
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(play(1, kPadStart | kPadRight));
    EXPECT_FALSE(paused());
  }
  EXPECT_GT(x(), x0 + 40);
  EXPECT_NE(fg::ram32(ram::LevelTimerTally), tally);
  r.mark("unpaused");

  // Paused again: C, Up, C, Up, each three times, opens the level select.
  ASSERT_TRUE(play(2));
  ASSERT_TRUE(play(2, kPadStart));
  ASSERT_TRUE(play(2));
  ASSERT_TRUE(paused());
  u32 step = 0;
  for (u16 button : {kPadC, kPadUp, kPadC, kPadUp}) {
    for (int press = 0; press < 3; ++press) {
      ASSERT_TRUE(play(1, button));
      ASSERT_TRUE(play(1));
    }
    ++step;
    if (step < 4) {
      EXPECT_EQ(fg::ram32(ram::ButtonSequenceState), step);
      EXPECT_TRUE(paused());
    }
  }
  EXPECT_EQ(fg::ram32(ram::ButtonSequenceState), 0u);  // taken by the pause loop
  for (int i = 0; i < 200 && fg::ram32(ram::InputHook) != 0x00E8C4u; ++i) ASSERT_TRUE(play(1));
  ASSERT_EQ(fg::ram32(ram::InputHook), 0x00E8C4u);
  ASSERT_TRUE(play(5));
  EXPECT_EQ(fg::runner_text(14, 1, 12), "SELECT LEVEL");
  r.mark_picture("level select");
  // Right raises the level shown; Start ends the screen, the pause waits 50
  // frames and ends, and the level ends with the one chosen next.
  ASSERT_TRUE(play(2, kPadRight));
  ASSERT_TRUE(play(2));
  EXPECT_EQ(fg::ram32(ram::LevelSelectValue), 2u);
  ASSERT_TRUE(play(2, kPadStart));
  ASSERT_TRUE(play(2));
  EXPECT_EQ(fg::ram32(ram::LevelResult), 1u);
  ASSERT_TRUE(r.until([] { return r32(ram::LevelNumber) == 2 && r32(ram::LevelTimer) == 200; }, 600));
  EXPECT_EQ(fg::ram32(ram::GamePaused), 0u);
  ASSERT_TRUE(play(10));
  EXPECT_EQ(slot(State), 0);
}

TEST(PlayerRun, PauseAndLevelSelect) { both_modes(pause_and_level_select); }

// Grows the player by one form (a pickup on it, the change's passes).
void grow(PlayerRun& r, s32 form) {
  place_grow_pickup();
  ASSERT_TRUE(next_pass());
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(next_pass());
  ASSERT_EQ(slot(ram::slot::Form), form);
  ASSERT_EQ(slot(ram::slot::FormChangeTimer), 0);
  EXPECT_EQ(vram_tile(980), std::make_pair(kFormSources[form], 0u));
  r.mark("grown to form " + std::to_string(form));
}

void forms_two_and_three(PlayerRun& r) {
  using namespace ram::slot;
  grow(r, 1);
  grow(r, 2);
  // Form 2 walking: the side sprite under the front (AnimPhase 1-6: tile
  // $429, 7-13: $428) ahead of the 4-cell main sprite (996 or 1012); the
  // walking counter runs 1..13 and starts over.
  std::vector<s32> phases;
  ASSERT_TRUE(play(1, kPadRight));
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(play(1, kPadRight));
    const s32 a = slot(AnimPhase);
    phases.push_back(a);
    SCOPED_TRACE(a);
    if (previous(ram::player_slot(0, AnimPhase)) == 13) {
      // The step made it 14: no frame of the walk, and the count starts over.
      EXPECT_EQ(a, 1);
      expect_player_sprites({main_sprite(1, 980, 4, 4)});
      continue;
    }
    const bool early = a <= 6;
    expect_player_sprites({entry(early_x() - offset_x() + (early ? -16 : -8), early_y() - offset_y() + 20, 0, 1,
                                 early ? 0x2429 : 0x2428),
                           main_sprite(2, early ? 996 : 1012, 4, 4)});
    if (a == 7) {
      expect_drawn(0);
      r.mark("form 2 walking");
    }
  }
  EXPECT_NE(std::find(phases.begin(), phases.end(), 13), phases.end());
  EXPECT_NE(std::find(phases.begin(), phases.end(), 1), phases.end());
  EXPECT_EQ(*std::max_element(phases.begin(), phases.end()), 13);
  // No crouch in Form 2: Down leaves the counter and the shape alone.
  ASSERT_TRUE(play(10));
  ASSERT_TRUE(play(4, kPadDown));
  EXPECT_NE(slot(AnimPhase), 50);
  EXPECT_EQ(listed(0).size(), size_code(4, 4));

  // Form 2 rising (Falling 0): the AnimCounter frames, and from body tile
  // 1028 on the extra sprite above the main one (tile + 16, 2 x 1 cells).
  ASSERT_TRUE(play(3));
  ASSERT_TRUE(play(2, kPadB));
  EXPECT_EQ(slot(RiseCounter), 1);
  {
    const s32 c = slot(AnimCounter);
    const u32 body = c > 14 ? 996 : c > 7 ? 1046 : 1028;
    std::vector<Sprite> sprites = {main_sprite(1, body, 4, 4)};
    if (body > 1027)
      sprites.push_back(entry(slot(ScreenX) - offset_x() + 8, slot(ScreenY) - offset_y() - 7, size_code(2, 1), 2,
                              0x2000 | (body + 16)));
    expect_player_sprites(sprites);
  }
  ASSERT_TRUE(play(40));

  // Form 3: the extra sprite beside the main one, 32 pixels right (facing
  // right) with body tile 1028, or + 16 above 1029.
  grow(r, 3);
  expect_player_sprites({main_sprite(1, standing_tile() == 992 ? 996 : 980, 4, 4),
                         entry(slot(ScreenX) - offset_x() + 32, slot(ScreenY) - offset_y() + 9, size_code(1, 2), 2,
                               tile_word(1028))});
  expect_drawn(1);
  // Form 3 fires a shot of kind 2 that also climbs 3 a pass; the action's
  // body tiles are $406, $418 and $42A by ActionTimer, the extra sprite's
  // 16 more.
  const s32 x = slot(WorldX), y = slot(WorldY);
  ASSERT_TRUE(play(2, kPadA));
  EXPECT_TRUE(effect_started(2));
  ASSERT_EQ(r32(ram::PlayerShotCount), 1u);
  auto shot = [](u32 field) { return s32(r32(ram::PlayerShotList + field)); };
  EXPECT_EQ(shot(ram::player_shot::StepX), 3);
  EXPECT_EQ(shot(ram::player_shot::StepY), -3);
  EXPECT_EQ(shot(ram::player_shot::Kind), 2);
  EXPECT_GE(shot(ram::player_shot::Tile), 1084);
  EXPECT_EQ(shot(ram::player_shot::X) - (x + 19), y + 8 - shot(ram::player_shot::Y));  // one step moved
  r.mark("form 3 shot");
  for (s32 t = 2; t <= 15; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(slot(ActionTimer), t == 15 ? 0 : t);
    const u32 body = t > 9 ? 0x42A : t > 4 ? 0x418 : 0x406;
    expect_player_sprites({main_sprite(1, body, 4, 4),
                           entry(slot(ScreenX) - offset_x() + 32, slot(ScreenY) - offset_y() + 9, size_code(1, 2), 2,
                                 tile_word(body + 16))});
    ASSERT_TRUE(play(1, kPadA));
  }
}

TEST(PlayerRun, FormsTwoAndThree) { both_modes(forms_two_and_three); }

void over_the_wall(PlayerRun& r) {
  using namespace ram::slot;
  // Right runs into the wall at column 30 (x 480, four cells high); the
  // view scrolls right with the player past its scroll line.
  const s32 camera_x = s32(r32(ram::CameraX));
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(next_pass(kPadRight));
  const s32 at_wall = slot(WorldX);
  EXPECT_LT(at_wall, 480);
  EXPECT_GT(at_wall, 480 - 48);
  EXPECT_GT(s32(r32(ram::CameraX)), camera_x);
  EXPECT_EQ(slot(WorldY), r.ground);
  r.mark("at the wall");
  // A full rise (81 pixels) with Right held clears it; the player lands on
  // the same ground beyond.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(next_pass(kPadRight | kPadB));
  EXPECT_GT(slot(WorldX), 480 + 16);
  EXPECT_EQ(slot(WorldY), r.ground);
  EXPECT_EQ(slot(OnFloor), 1);
}

TEST(PlayerRun, OverTheWall) { both_modes(over_the_wall); }

}  // namespace
