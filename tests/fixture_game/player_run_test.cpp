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
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/ram.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/tick_types.h"
#include "runtime/interp/floor.h"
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

// Long writes a case makes to work RAM (an object placed next to the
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

void keep_pass_ram(void*, int line, const u32*, int) {
  if (line != vdp_active_height(&g_machine.vdp) - 1) return;
  // The pass clears SpriteListFlushed as it ends, the blank's flush sets it.
  g_pass_ended = fg::ram32(ram::SpriteListFlushed) == 0;
  if (!g_pass_ended) {
    ++g_overruns;
    return;
  }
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
bool play(u32 n, u16 pad1 = 0, u16 pad2 = 0) {
  FrameInput input{};
  input.pad[0] = pad1;
  input.pad[1] = pad2;
  input.active_ports = 3;
  TickCallbacks keep{};
  keep.scanline = &keep_pass_ram;
  for (u32 i = 0; i < n; ++i)
    if (gameplay_tick(&input, nullptr, &keep) != 1) return false;
  return true;
}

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
  bool operator==(const Sprite& o) const {
    return y == o.y && size_link == o.size_link && tile == o.tile && x == o.x;
  }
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

// The entry's pixels in the rendered picture: every opaque pixel of its
// tiles (read from video memory, cells down each column, mirrored when
// flipped) that lies on the screen must show its colour in palette line 1.
// Returns the number of opaque pixels checked; *wrong counts the others.
int shown_pixels(const Sprite& s, const std::vector<std::vector<u8>>& lines, int* wrong) {
  const int w = s.cells_w(), h = s.cells_h();
  const bool hflip = s.tile & 0x800, vflip = s.tile & 0x1000;
  const u32 palette = (s.tile >> 13) & 3;
  int opaque = 0;
  *wrong = 0;
  for (int py = 0; py < 8 * h; ++py)
    for (int px = 0; px < 8 * w; ++px) {
      const int sx = hflip ? 8 * w - 1 - px : px, sy = vflip ? 8 * h - 1 - py : py;
      const u32 tile = (s.tile + u32(sx / 8) * u32(h) + u32(sy / 8)) & 0x7FF;
      const u8 pair = g_machine.vdp.vram[(tile * 32 + u32(sy % 8) * 4 + u32(sx % 8) / 2) & 0xFFFF];
      const u8 colour = (sx % 2) ? pair & 15 : pair >> 4;
      const int y = s.top() + py, x = s.left() + px;
      if (colour == 0 || y < 0 || y >= int(lines.size()) || x < 0 || x >= int(lines[size_t(y)].size())) continue;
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
  std::vector<u8> ram;
  u32 overruns;  // frames so far whose pass overran
};

// Work RAM that the two modes may hold apart, with the reason.
struct Apart {
  u32 first, last;
  const char* why;
};
const Apart kApart[] = {
    // Counts the vertical blanks since power-on: the front end's screens last
    // a frame longer in one mode than in the other.
    {0xFF55EA, 0xFF55ED, "frame counter"},
};

class PlayerRun {
 public:
  explicit PlayerRun(bool interpreter) : interpreter_(interpreter) {
    if (interpreter) setenv("QUARVEL_FORCE_INTERP", "1", 1);
    else unsetenv("QUARVEL_FORCE_INTERP");
    fg::runner_boot();
    g_overruns = 0;
    // Title, pre-game picture, then the level's set-up.
    EXPECT_TRUE(play(30));
    EXPECT_TRUE(play(1, kPadStart));
    EXPECT_TRUE(play(30));
    EXPECT_TRUE(play(1, kPadStart));
    EXPECT_TRUE(until([] { return r32(ram::LevelTimer) == 200 && r32(ram::LevelTimerTally) == 20; }, 400));
    g_overruns = 0;
    // The front end's waiting loops last a number of frames and calls that
    // follow each mode's own instruction timing: the seed of the random
    // numbers and the animated tiles' counter leave it apart. Both runs
    // play on from the same values.
    poke16(ram::RandomSeed, 0x5EED);
    poke(ram::TileAnimCounter, 20);
    // The player stands on the ground at the level's start cell.
    EXPECT_TRUE(play(20));
    ground = slot(ram::slot::WorldY);
    start_x = slot(ram::slot::WorldX);
  }
  ~PlayerRun() {
    g_pokes.clear();
    fg::runner_finish();
    unsetenv("QUARVEL_FORCE_INTERP");
    floor_reset();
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
  bool interpreter() const { return interpreter_; }

  s32 ground = 0, start_x = 0;
  std::vector<Seen> seen;

 private:
  bool interpreter_;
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
    EXPECT_EQ(ram_difference(native[i].ram, interp[i].ram), "");
  }
}

// ---- Shared checks --------------------------------------------------------------

// The player's main sprite as Part of the sprite output gives it, from the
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

// The sprite is on the rendered picture, every opaque pixel of it.
void expect_drawn(const Sprite& s) {
  const std::vector<std::vector<u8>> lines = lines_with_sprites_on_top();
  int wrong = 0;
  const int opaque = shown_pixels(s, lines, &wrong);
  EXPECT_GT(opaque, 8 * s.cells_w() * s.cells_h()) << show(s);
  EXPECT_EQ(wrong, 0) << show(s) << " of " << opaque;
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
  expect_drawn(listed(0));
  r.mark("standing");

  // Down: the crouch, AnimPhase 50; the sprite 2 cells high, drawn 16 pixels
  // lower (y offset -16), with the crouching frame 1004 or 1010.
  ASSERT_TRUE(play(2, kPadDown));
  EXPECT_EQ(slot(AnimPhase), 50);
  EXPECT_EQ(slot(DownHeld), 0);  // set by the control, cleared after the collisions
  expect_player_sprites({main_sprite(1, slot(AnimCounter) <= 25 ? 1004 : 1010, 3, 2, 0, -16)});
  expect_drawn(listed(0));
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
  expect_drawn(listed(0));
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
  expect_drawn(listed(0));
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

// The screen position the phases before the screen refresh use: the last
// refresh's, with the falling step's FallStep added to y (a standing player
// falls 3 pixels and the map collision lifts only the world y back).
int early_x() { return slot(ram::slot::ScreenX); }
int early_y() { return slot(ram::slot::ScreenY) + s32(r32(ram::FallStep)); }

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
    expect_drawn(listed(0));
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
    expect_drawn(listed(0));
  }
  r.mark("action facing left");
}

TEST(PlayerRun, FiringInFormZero) { both_modes(firing_in_form_0); }

}  // namespace
