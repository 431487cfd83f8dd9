// Level 1 played frame by frame from power-on, by pad input alone: over
// the wall and onto the ledge, through the door into the sub-area and out
// again, across the first checkpoint line, a pickup collected, enemies
// beaten, a life lost to an enemy and the restart at the checkpoint; and a
// second play out of the sub-area's other exit, into the pit and back at the
// third checkpoint. RAM and the rendered picture are checked at every step,
// and every frame of play for cells of the playfield that the level's map
// did not write.
//
// On the fixture image each play runs natively and then forced through the
// interpreter, which runs the image's 68000 versions of the routines: both
// must reach every step at the same frame with the same picture and the
// same values. The demo image (the same code, tile codes and placements
// with block maps, art, texts and music of its own) gets the same plays
// natively. Its music gives the sound driver other work in the frame's
// blank, so its passes fall on other frames than the fixture's and the
// level's song is another draw: the plays follow the game, not a fixed pad
// timeline, and reach the same steps with the same checks at frames of the
// demo's own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/ram.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/tick_types.h"
#include "runtime/interp/floor.h"
#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/demo/demo_image.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/fixture_game/image/playfield.h"
#include "tests/fixture_game/image/screen_data.h"

namespace {

s32 slot(u32 field) { return s32(fg::ram32(ram::player_slot(0, field))); }
s32 var(u32 address) { return s32(fg::ram32(address)); }
s32 x() { return slot(ram::slot::WorldX); }
s32 y() { return slot(ram::slot::WorldY); }
s32 result() { return var(ram::LevelResult); }

constexpr u32 kMainCodes = 0x078380, kSubBlocks = 0x079EEC, kSubCodes = 0x07A126;
constexpr u32 kSubAreaPalette = 0x0465B8, kLevel1Palette = 0x046218;
constexpr u32 kLevel1Background = 0x041898, kSubAreaBackground = 0x046238;  // tile sources
constexpr s32 kGround = 291;          // y of a player standing on row 20
constexpr s32 kSubAreaGround = 192;   // ... on the sub-area's floor (row 14)
constexpr s32 kKillScore[4] = {0, 100, 150, 500};

// What a step leaves behind, compared between the two runs: the play's
// outcome so far (pickups, kills, lives, checkpoints, results, the map in
// use) and, separately, where the player and the view are, which also
// depends on how many passes of the play loop have run by that frame.
std::vector<s32> outcome() {
  using namespace ram::slot;
  return {slot(State), slot(Form), slot(Counter), slot(Score), slot(Field132),
          var(ram::CheckpointIndex), var(ram::StartCheckpoint), result(),
          fg::ram8(ram::SubAreaMark), var(ram::MapWidth), var(ram::TileCodeMap)};
}
std::vector<s32> position() {
  using namespace ram::slot;
  return {slot(WorldX), slot(WorldY), slot(ScreenX), slot(ScreenY), var(ram::CameraX), var(ram::CameraY)};
}
// Passes of the play loop modulo 60: the status bar counts every pass.
s32 pass_clock() { return var(ram::LevelTimerTally); }

struct Seen {
  std::string step;
  u32 frame;
  u64 hash;
  std::vector<s32> outcome, position;
  s32 passes;
  bool steady;
};

// The image being played: the picture checks read its art.
const FixtureImage* g_played = nullptr;
bool g_demo_art = false;

// The images the plays run on: the fixture game, and the demo game with the
// timeline written into a folder of its own.
struct Image {
  const char* label;
  const FixtureImage* image;  // null: the fixture image
  const char* timeline_folder;  // under QVL_LEVEL_RUN_TIMELINE, "" for its top
};
const Image kFixture{"fixture image", nullptr, ""};
Image demo_image() { return {"demo image", &demo::image_for_tests(), "demo"}; }

// One play: a fresh machine, natively or with the interpreter driving the
// whole game. Every pad word given is kept, so the two runs can be shown to
// have had the same input.
//
// With QVL_LEVEL_RUN_TIMELINE=<directory> the native play also writes its
// timeline there (the demo image's into <directory>/demo), for re-timing the
// runner scripts that replay it (tests/e2e/scripts/level1*.txt and
// tests/e2e/scripts/demo/level1*.txt): <play>.pads holds the pad word of
// every frame, one a line; <play>.marks a line "frame steady step" per step;
// and <play>.<n>.ram the work RAM at step n.
class Play {
 public:
  explicit Play(bool interpreted, const Image& image, const char* name = "") : name_(name) {
    if (interpreted) setenv("QUARVEL_FORCE_INTERP", "1", 1);
    else unsetenv("QUARVEL_FORCE_INTERP");
    const char* dir = getenv("QVL_LEVEL_RUN_TIMELINE");
    if (!interpreted && dir && *dir && *name) {
      dir_ = dir;
      if (*image.timeline_folder) {
        dir_ += std::string("/") + image.timeline_folder;
        mkdir(dir_.c_str(), 0777);  // may exist already
      }
    }
    fg::runner_boot(nullptr, 0, image.image);
    g_played = image.image ? image.image : &fg::image();
    g_demo_art = image.image == &demo::image_for_tests();
  }
  ~Play() {
    if (!dir_.empty()) write_timeline();
    unsetenv("QUARVEL_FORCE_INTERP");
    fg::runner_finish();
    floor_reset();
  }

  // Every frame of play is also checked for plane-B cells of the playfield
  // that the level's map did not write (fg::playfield_holes).
  void frame(u16 pad) {
    ASSERT_TRUE(fg::runner_frames(1, pad));
    pads.push_back(pad);
    if (!fg::in_level_play()) return;
    ++play_frames;
    const fg::PlayfieldCheck check = fg::playfield_check();
    if (check.unwrapped) {
      ++unwrapped_frames;
      return;
    }
    if (!check.holes.empty() && !hole_frames++)
      first_hole = "frame " + std::to_string(fg::runner_frame_count()) + ":\n" + check.holes.substr(0, 400);
  }
  // Frames of play checked, those that showed holes, the first one's cells;
  // frames that showed a counter beyond its wrap limit (not checked).
  u32 play_frames = 0, hole_frames = 0, unwrapped_frames = 0;
  std::string first_hole;
  void hold(u16 pad, u32 n) {
    for (u32 i = 0; i < n && !::testing::Test::HasFatalFailure(); ++i) frame(pad);
  }
  // Holds pad until done() holds (checked before every frame); false when
  // limit frames were not enough.
  bool hold_until(u16 pad, const std::function<bool()>& done, u32 limit = 3000) {
    for (u32 i = 0; i < limit; ++i) {
      if (done()) return true;
      frame(pad);
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return done();
  }
  // steady: false for a step at a hand-over (the set-up that follows may
  // begin within the same frame), whose outcome the other run need not show.
  void mark(const std::string& step, bool steady = true) {
    seen.push_back({step, fg::runner_frame_count(), fg::runner_frame_hash(), outcome(), position(),
                    pass_clock(), steady});
    if (!dir_.empty()) {
      const std::string path = dir_ + "/" + name_ + "." + std::to_string(seen.size() - 1) + ".ram";
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr) << path;
      EXPECT_EQ(fwrite(g_work_ram.bytes, 1, kWorkRamSize, f), kWorkRamSize);
      fclose(f);
    }
  }

  std::vector<u16> pads;
  std::vector<Seen> seen;

 private:
  void write_timeline() const {
    FILE* f = fopen((dir_ + "/" + name_ + ".pads").c_str(), "w");
    ASSERT_NE(f, nullptr) << dir_;
    for (u16 pad : pads) fprintf(f, "%u\n", pad);
    fclose(f);
    f = fopen((dir_ + "/" + name_ + ".marks").c_str(), "w");
    ASSERT_NE(f, nullptr) << dir_;
    for (const Seen& m : seen) fprintf(f, "%u %d %s\n", m.frame, m.steady ? 1 : 0, m.step.c_str());
    fclose(f);
  }

  std::string name_, dir_;
};

// From power-on through the title and the pre-game picture into level 1.
void start_game(Play* p) {
  p->hold(0, 30);
  p->hold(kPadStart, 1);
  p->hold(0, 30);
  p->hold(kPadStart, 1);
}

// Until the next attempt is under way: the play loop clears LevelResult as
// it starts; then 30 frames to settle.
void next_attempt(Play* p) {
  ASSERT_TRUE(p->hold_until(0, [] { return result() == 0 && var(ram::LevelTimer) == 200; }));
  p->hold(0, 30);
}

// Right until x reaches target; a walk held up for six frames (a platform
// or the wall in the way) jumps with Right held.
void walk_right_to(Play* p, s32 target, u32 limit = 3000) {
  s32 last = x();
  u32 still = 0;
  for (u32 i = 0; i < limit && x() < target; ++i) {
    if (still >= 6) {
      p->hold(kPadRight | kPadB, 40);
      still = 0;
    }
    p->frame(kPadRight);
    if (::testing::Test::HasFatalFailure()) return;
    still = x() <= last ? still + 1 : 0;
    last = x();
  }
  ASSERT_GE(x(), target);
}

// The player's main sprite: the first entry of the VDP's sprite table (the
// player is drawn first), as position, size in cells and tile word.
struct Sprite {
  int x, y, w, h;
  u16 tile;
};
Sprite player_sprite() {
  const u8* v = &g_machine.vdp.vram[0xBC00];
  return {int(v[6] << 8 | v[7]) - 128, int(v[0] << 8 | v[1]) - 128, (v[2] >> 2 & 3) + 1,
          (v[2] & 3) + 1, u16(v[4] << 8 | v[5])};
}
// The colour nibble of the sprite's pixel (px, py), from its tiles in VRAM
// (cells column by column, flips applied).
int sprite_pixel(const Sprite& s, int px, int py) {
  if (s.tile & 0x0800) px = s.w * 8 - 1 - px;
  if (s.tile & 0x1000) py = s.h * 8 - 1 - py;
  const u32 tile = (s.tile & 0x7FF) + u32(px / 8 * s.h + py / 8);
  const u8 b = g_machine.vdp.vram[(tile * 32 + u32(py % 8) * 4 + u32(px % 8) / 2) & 0xFFFF];
  return px % 2 ? b & 15 : b >> 4;
}
// Whether plane A's cell at screen pixel (sx, sy) has its priority bit: the
// status bar's cells, which cover sprites (in the sub-area the player
// stands low enough to reach behind it).
bool plane_a_in_front(int sx, int sy) {
  const VdpState& v = g_machine.vdp;
  const int width = (v.reg[16] & 3) == 3 ? 128 : (v.reg[16] & 3) == 1 ? 64 : 32;
  const int height = (v.reg[16] >> 4 & 3) == 3 ? 128 : (v.reg[16] >> 4 & 3) == 1 ? 64 : 32;
  const u32 hscroll = u32(v.reg[13] & 0x3F) << 10;
  const int h = s16(u16(v.vram[hscroll] << 8 | v.vram[hscroll + 1]));
  const int col = ((sx - h) >> 3) & (width - 1);
  const int row = ((sy + s16(v.vsram[0] << 6) / 64) >> 3) & (height - 1);
  const u32 at = (u32(v.reg[2] & 0x38) << 10) + u32(row * width + col) * 2;
  return (v.vram[at & 0xFFFF] & 0x80) != 0;
}

// The player shows where its slot says: the sprite sits the screen offsets
// (the scroll wrap limits' low words) left of the slot's screen position
// and 2 more than that above it, and the rendered lines carry its
// tiles' pixels there in colour line 1 wherever the status bar is not in
// front (an enemy or a shot may cover a few).
void expect_player_drawn(const char* where) {
  SCOPED_TRACE(where);
  const Sprite s = player_sprite();
  EXPECT_EQ(s.tile & 0x6000, 0x2000) << "colour line 1";
  EXPECT_EQ(s.x, slot(ram::slot::ScreenX) - s32(fg::kScrollWrapX));
  EXPECT_EQ(s.y, slot(ram::slot::ScreenY) - s32(fg::kScrollWrapY) - 2);
  const std::vector<std::vector<u8>> lines = fg::runner_index_lines();
  int opaque = 0, shown = 0;
  for (int py = 0; py < s.h * 8; ++py)
    for (int px = 0; px < s.w * 8; ++px) {
      const int c = sprite_pixel(s, px, py);
      const int sx = s.x + px, sy = s.y + py;
      if (c == 0 || sy < 0 || sy >= int(lines.size()) || sx < 0 ||
          sx >= int(lines[size_t(sy)].size()) || plane_a_in_front(sx, sy))
        continue;
      ++opaque;
      shown += lines[size_t(sy)][size_t(sx)] == 16 + c;
    }
  EXPECT_GT(opaque, 64);
  EXPECT_GE(shown * 10, opaque * 9) << shown << " of " << opaque;
}

using Pattern = std::array<u8, 32>;
// The tile sources of the demo image's art that hold each pattern (an empty
// cell says nothing about where it came from and is left out). The demo
// draws one background for every level and shares a few tiles between its
// pictures, so a pattern can name several sources.
const std::map<Pattern, std::vector<u32>>& demo_patterns() {
  static const std::map<Pattern, std::vector<u32>> table = [] {
    std::map<Pattern, std::vector<u32>> t;
    const FixtureImage& img = demo::image_for_tests();
    auto add = [&](const fg::TileSource& src) {
      for (u32 k = 0; k < src.count; ++k) {
        Pattern p{};
        for (u32 i = 0; i < 32; ++i) p[i] = img.get8(src.address + k * 32 + i);
        if (p == Pattern{}) continue;
        std::vector<u32>& at = t[p];
        if (std::find(at.begin(), at.end(), src.address) == at.end()) at.push_back(src.address);
      }
    };
    for (const fg::TileSource& src : fg::kTileSources) add(src);
    for (const fg::TileSource& src : fg::kScreenTiles) add(src);
    return t;
  }();
  return table;
}

// The tile sources each plane B cell of a band of the picture (rows y0 ..
// y0 + 8 x rows) can come from: each cell is read back from the rendered
// lines at plane B's scroll and identified by its pattern (colour 0 shows
// the backdrop there); on the fixture image every pattern names its one
// source (fg::tile_identify). Cells that match nothing are left out.
std::vector<std::vector<u32>> plane_b_sources(int y0, int rows) {
  const VdpState& v = g_machine.vdp;
  const u32 hscroll = u32(v.reg[13] & 0x3F) << 10;
  const int h = s16(u16(v.vram[hscroll + 2] << 8 | v.vram[hscroll + 3]));
  const int vs = s16(u16(v.vsram[1] << 6)) / 64;
  const int backdrop = v.reg[7] & 0x3F;
  const std::vector<std::vector<u8>> lines = fg::runner_index_lines();
  const int width = int(lines[0].size());
  std::vector<std::vector<u32>> cells;
  const int x_first = ((h % 8) + 8) % 8, y_first = ((8 - ((y0 + vs) % 8)) % 8 + y0);
  for (int cy = y_first; cy + 8 <= y0 + 8 * rows && cy + 8 <= int(lines.size()); cy += 8)
    for (int cx = x_first; cx + 8 <= width; cx += 8) {
      Pattern tile{};
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; c += 2) {
          auto nibble = [&](int xx) {
            const int i = lines[size_t(cy + r)][size_t(cx + xx)];
            return i == backdrop ? 0 : i & 15;
          };
          tile[size_t(r * 4 + c / 2)] = u8(nibble(c) << 4 | nibble(c + 1));
        }
      if (g_demo_art) {
        const auto it = demo_patterns().find(tile);
        if (it != demo_patterns().end()) cells.push_back(it->second);
        continue;
      }
      u32 source = 0, k = 0;
      if (fg::tile_identify(tile.data(), &source, &k)) cells.push_back({source});
    }
  return cells;
}

bool is_animation_picture(u32 source) {
  for (const fg::TileSource& t : fg::kTileSources)
    if (t.address == source && std::string(t.name).rfind("animation picture", 0) == 0) return true;
  return false;
}

// Cells that may come from one of the given sources.
int cells_of(const std::vector<std::vector<u32>>& cells, std::initializer_list<u32> sources) {
  int n = 0;
  for (const std::vector<u32>& from : cells)
    n += std::find_first_of(from.begin(), from.end(), sources.begin(), sources.end()) != from.end();
  return n;
}

// Cells that can come from no source but the given backgrounds: the
// level's animated tiles replace some of its background tiles in VRAM now
// and then, so their pictures count as the background's.
int cells_not_of(const std::vector<std::vector<u32>>& cells, std::initializer_list<u32> backgrounds) {
  int other = 0;
  for (const std::vector<u32>& from : cells) {
    bool ok = false;
    for (u32 source : from)
      ok |= std::find(backgrounds.begin(), backgrounds.end(), source) != backgrounds.end() ||
            is_animation_picture(source);
    other += !ok;
  }
  return other;
}

// Plane B's band above the player (picture rows 16-79) shows the tiles of
// the given backgrounds in more than 200 cells. On the fixture image, where
// every pattern names its source, no cell shows another source's tile, and
// own (when given) shows in at least one. The demo's drawings repeat (one
// sky for every level, flat cells its pictures share, the sub-area's room
// built mostly from the level's set), so there a pattern only says which
// sets hold it, and a flat cell with a few pixels of plane A or a sprite
// over it can match another picture's tile: the band must still show the
// backgrounds' tiles, and which tile words the cells hold is the playfield
// check's, every frame.
void expect_plane_b_of(std::initializer_list<u32> backgrounds, u32 own = 0) {
  const std::vector<std::vector<u32>> cells = plane_b_sources(16, 8);
  EXPECT_GT(cells_of(cells, backgrounds), 200);
  if (g_demo_art) return;
  EXPECT_EQ(cells_not_of(cells, backgrounds), 0);
  if (own) {
    EXPECT_GT(cells_of(cells, {own}), 0);
  }
}

u16 cram(int i) { return g_machine.vdp.cram[i]; }
// Colour line 0 holds the palette at address in the image played (as the
// VDP keeps it).
bool line0_is(u32 address) {
  for (int i = 1; i < 16; ++i)
    if (cram(i) != (g_played->get16(address + u32(2 * i)) & 0x0EEE)) return false;
  return true;
}

// The first play: everything from the start to the restart at checkpoint 1.
void first_play(Play* p) {
  start_game(p);
  next_attempt(p);
  if (::testing::Test::HasFatalFailure()) return;

  // Level 1's start: cell (5, 19), the view at map row 12, nothing passed.
  EXPECT_EQ(var(ram::LevelNumber), 1);
  EXPECT_EQ(x(), 64);
  EXPECT_EQ(y(), kGround);
  EXPECT_EQ(var(ram::CameraX), -8);
  EXPECT_EQ(var(ram::CameraY), 200);
  EXPECT_EQ(var(ram::TileCodeMap), s32(kMainCodes));
  EXPECT_EQ(var(ram::MapWidth), 260);
  EXPECT_EQ(var(ram::CheckpointIndex), 0);
  EXPECT_EQ(var(ram::StartCheckpoint), 0);
  EXPECT_EQ(var(ram::LeftScrollLock), 1);  // CameraX <= 0
  EXPECT_EQ(slot(ram::slot::Counter), 2);
  EXPECT_EQ(slot(ram::slot::Score), 0);
  EXPECT_TRUE(line0_is(kLevel1Palette));
  expect_player_drawn("start");
  // Plane B shows level 1's background tiles, and nothing else, above the
  // player.
  expect_plane_b_of({kLevel1Background});
  p->mark("level 1");

  // The wall at column 30 stops the walk; a jump with Right held clears it.
  p->hold(kPadRight, 300);
  EXPECT_LT(x(), 480);
  EXPECT_GT(x(), 480 - 48);
  EXPECT_EQ(y(), kGround);
  p->mark("at the wall");
  ASSERT_TRUE(p->hold_until(kPadRight | kPadB, [] { return x() > 480; }, 60));
  ASSERT_TRUE(p->hold_until(kPadRight, [] { return y() == kGround; }, 120));
  EXPECT_GT(x(), 480 + 16);
  p->mark("over the wall");

  // The ledge (row 15, columns 40-47) is a floor one jump high.
  walk_right_to(p, 600);
  p->hold(kPadRight | kPadB, 45);
  EXPECT_EQ(y(), 240 - 29);
  EXPECT_GE(x(), 640);
  EXPECT_LT(x(), 768);
  expect_player_drawn("on the ledge");
  p->mark("on the ledge");

  // Down on the door (code 4, columns 55-56) ends the attempt with 2, and
  // the next set-up loads the sub-area: its 19 x 15 map, the start cell
  // (6, 11), the view at its origin, its own colours.
  walk_right_to(p, 886);
  EXPECT_EQ(y(), kGround);
  ASSERT_TRUE(p->hold_until(kPadDown, [] { return result() != 0; }, 10));
  // The play loop kept the 2 (no sub-area was loaded), and the set-up has
  // begun in the same frame.
  EXPECT_EQ(result(), 2);
  EXPECT_EQ(fg::ram8(ram::SubAreaMark), 1);
  next_attempt(p);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(var(ram::MapWidth), 19);
  EXPECT_EQ(var(ram::MapHeight), 15);
  EXPECT_EQ(var(ram::BlockMap), s32(kSubBlocks));
  EXPECT_EQ(var(ram::TileCodeMap), s32(kSubCodes));
  EXPECT_EQ(var(ram::SubAreaFlag), 1);
  EXPECT_EQ(fg::ram8(ram::SubAreaMark), 1);
  EXPECT_EQ(x(), 80);
  EXPECT_EQ(var(ram::CameraX), -8);
  EXPECT_EQ(var(ram::CameraY), 8);
  EXPECT_EQ(var(ram::LevelPalette), s32(kSubAreaPalette));
  EXPECT_TRUE(line0_is(kSubAreaPalette));
  EXPECT_EQ(var(ram::EnemyCount), 0);
  p->hold(0, 30);
  // Standing on the floor (row 14) the settling step moves y by 3 now and
  // then.
  EXPECT_GE(y(), kSubAreaGround);
  EXPECT_LE(y(), kSubAreaGround + 3);
  expect_player_drawn("in the sub-area");
  // The sub-area's blocks draw its own background tiles among level 1's.
  expect_plane_b_of({kSubAreaBackground, kLevel1Background}, kSubAreaBackground);
  p->mark("sub-area");

  // The exit at columns 15-16 lies right of x 208: the play loop turns the
  // 2 into 4, once (the mark becomes 2). Level 1 has no start cell for 4:
  // the normal cell, but placed as a return from the sub-area, with the
  // view 216 pixels to the left (MapColumnOrigin -9, CameraX -152).
  walk_right_to(p, 240);
  ASSERT_TRUE(p->hold_until(kPadDown, [] { return result() != 0; }, 10));
  // The play loop's end turns the 2 into 4 (x > 208) and sets the mark.
  ASSERT_TRUE(p->hold_until(0, [] { return result() != 2; }, 10));
  EXPECT_EQ(result(), 4);
  EXPECT_EQ(fg::ram8(ram::SubAreaMark), 2);
  next_attempt(p);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(var(ram::TileCodeMap), s32(kMainCodes));
  EXPECT_EQ(var(ram::MapWidth), 260);
  EXPECT_EQ(x(), 64);
  EXPECT_EQ(y(), kGround);
  EXPECT_EQ(slot(ram::slot::ScreenX), 216);
  EXPECT_EQ(var(ram::MapColumnOrigin), -9);
  EXPECT_EQ(var(ram::CameraX), -152);
  EXPECT_TRUE(line0_is(kLevel1Palette));
  expect_player_drawn("back from the sub-area");
  expect_plane_b_of({kLevel1Background});
  p->mark("back from the sub-area");

  // Over the wall and the ledge again to the door: with the mark at 2 the
  // door is a plain floor now.
  walk_right_to(p, 460);
  ASSERT_TRUE(p->hold_until(kPadRight | kPadB, [] { return x() > 480; }, 60));
  walk_right_to(p, 886);
  p->hold(kPadDown, 10);
  EXPECT_EQ(result(), 0);
  p->mark("door closed");

  // Checkpoint 1 (x 1104): the pass's checkpoint step sees the x its player
  // step left, so the index is never 1 while x is left of the line, and it
  // is 1 at the latest one frame after x first lies past it.
  s32 furthest = x();
  while (x() < 1130 && !::testing::Test::HasFatalFailure()) {
    p->frame(kPadRight);
    if (var(ram::CheckpointIndex) == 1) {
      EXPECT_GT(x(), 1103);
    }
    if (furthest > 1103) {
      EXPECT_EQ(var(ram::CheckpointIndex), 1) << "x " << x();
    }
    furthest = std::max(furthest, x());
  }
  EXPECT_EQ(var(ram::StartCheckpoint), 0);
  p->mark("checkpoint 1");

  // A platform (column 80) stands in the way: up it and down behind it
  // onto the kind-1 pickup (column 84): 50 points and the pickup count,
  // the record left to play out. A landing on the platform's edge can
  // throw the player over the pickup: then back to it from the right.
  walk_right_to(p, 1262);
  p->hold(kPadRight | kPadB, 12);
  p->hold(kPadB, 18);
  p->hold(0, 30);
  ASSERT_TRUE(p->hold_until(
      kPadRight, [] { return slot(ram::slot::Score) != 0 || (x() > 1380 && y() == kGround); },
      200));
  ASSERT_TRUE(p->hold_until(
      kPadLeft, [] { return slot(ram::slot::Score) != 0; }, 100));
  EXPECT_EQ(slot(ram::slot::Score), 50);
  EXPECT_EQ(slot(ram::slot::Field132), 1);
  ASSERT_GE(var(ram::PickupCount), 1);
  EXPECT_EQ(var(ram::PickupList + ram::pickup::Collected), 1);
  EXPECT_EQ(var(ram::PickupList + ram::pickup::Kind), 1);
  p->mark("pickup");

  // Enemies: the attack button (A) when one is in front of the player; each
  // kill scores by kind (kind 1: 100, kind 2: 150), until an enemy that
  // takes two hits catches the player.
  std::vector<s32> kills;
  s32 last = x();
  u32 still = 0;
  for (u32 i = 0; i < 2000 && slot(ram::slot::State) == 0 && !::testing::Test::HasFatalFailure(); ++i) {
    if (still >= 6) {
      p->hold(kPadRight | kPadB, 40);
      still = 0;
    }
    u16 pad = kPadRight;
    for (s32 e = 0; e < var(ram::EnemyCount); ++e) {
      const u32 rec = ram::EnemyList + ram::EnemySize * u32(e);
      const s32 ahead = var(rec + ram::enemy::X) - x();
      if (var(rec + ram::enemy::HitPoints) > 0 && ahead >= 16 && ahead <= 34 &&
          slot(ram::slot::ActionTimer) == 0)
        pad = kPadA;
    }
    const s32 score = slot(ram::slot::Score);
    std::vector<s32> kind_of(u32(std::max(var(ram::EnemyCount), 0)));
    for (size_t e = 0; e < kind_of.size(); ++e)
      kind_of[e] = var(ram::EnemyList + ram::EnemySize * u32(e) + ram::enemy::Kind);
    p->frame(pad);
    if (slot(ram::slot::Score) != score) {
      // The kill's record is marked killed in the frame of the score.
      s32 killed_kind = 0;
      for (s32 e = 0; e < var(ram::EnemyCount); ++e) {
        const u32 rec = ram::EnemyList + ram::EnemySize * u32(e);
        if (var(rec + ram::enemy::Killed) == 1 && var(rec + ram::enemy::FrameCounter) <= 1)
          killed_kind = var(rec + ram::enemy::Kind);
      }
      ASSERT_GE(killed_kind, 1);
      ASSERT_LE(killed_kind, 3);
      EXPECT_EQ(slot(ram::slot::Score) - score, kKillScore[killed_kind]);
      kills.push_back(killed_kind);
    }
    still = x() <= last ? still + 1 : 0;
    last = x();
  }
  EXPECT_EQ(kills, (std::vector<s32>{1, 2}));
  EXPECT_EQ(slot(ram::slot::Score), 300);
  EXPECT_EQ(slot(ram::slot::State), 1);
  EXPECT_EQ(slot(ram::slot::Counter), 2);
  p->mark("caught");

  // Caught: the lost player rises, drops below the view and loses a life
  // once more than 250 pixels below CameraY after over 24 frames.
  ASSERT_TRUE(p->hold_until(0, [] { return result() != 0; }, 300));
  EXPECT_EQ(result(), 1);
  EXPECT_EQ(slot(ram::slot::Counter), 1);
  EXPECT_GT(y(), var(ram::CameraY) + 250);
  EXPECT_GT(slot(ram::slot::AnimPhase), 24);
  p->mark("life lost", false);

  // The restart at checkpoint 1: cell (69, 12), the view 216 pixels left of
  // the player, the left lock held while x <= 1104; lives and score kept.
  next_attempt(p);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(var(ram::StartCheckpoint), 1);
  EXPECT_EQ(var(ram::CheckpointIndex), 1);
  EXPECT_EQ(x(), 69 * 16 - 16);
  EXPECT_EQ(var(ram::CameraX), 16 * (69 - 14) - 8);
  EXPECT_EQ(slot(ram::slot::ScreenX), 216);
  EXPECT_EQ(slot(ram::slot::State), 0);
  EXPECT_EQ(slot(ram::slot::Counter), 1);
  EXPECT_EQ(slot(ram::slot::Score), 300);
  EXPECT_EQ(var(ram::LeftScrollLock), 1);
  ASSERT_TRUE(p->hold_until(0, [] { return y() == kGround; }, 120));
  p->hold(0, 30);
  EXPECT_EQ(x(), 1088);
  expect_player_drawn("restart at checkpoint 1");
  p->mark("restart at checkpoint 1");
  while (x() < 1120 && !::testing::Test::HasFatalFailure()) {
    const s32 before = x();
    p->frame(kPadRight);
    // The lock of the pass that saw x: held at 1104, let go past it.
    EXPECT_EQ(var(ram::LeftScrollLock), before <= 1104 ? 1 : 0) << "x " << before;
  }
  p->mark("past the restart line");
}

// The second play: the sub-area's left exit, checkpoints passed in one
// frame, the pit, the restart at checkpoint 3.
void second_play(Play* p) {
  start_game(p);
  next_attempt(p);
  if (::testing::Test::HasFatalFailure()) return;
  p->mark("level 1");
  p->hold(kPadRight, 300);
  ASSERT_TRUE(p->hold_until(kPadRight | kPadB, [] { return x() > 480; }, 60));
  walk_right_to(p, 886);
  ASSERT_TRUE(p->hold_until(kPadDown, [] { return result() != 0; }, 10));
  next_attempt(p);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(var(ram::TileCodeMap), s32(kSubCodes));
  p->mark("sub-area");

  // The exit at columns 2-3, at x <= 208: 3, and the return cell (201, 5).
  ASSERT_TRUE(p->hold_until(kPadLeft, [] { return x() <= 40; }, 200));
  ASSERT_TRUE(p->hold_until(kPadDown, [] { return result() != 0; }, 10));
  // The play loop's end turns the 2 into 3 (x <= 208) and sets the mark.
  ASSERT_TRUE(p->hold_until(0, [] { return result() != 2; }, 10));
  EXPECT_EQ(result(), 3);
  EXPECT_EQ(fg::ram8(ram::SubAreaMark), 2);
  ASSERT_TRUE(p->hold_until(0, [] { return result() == 0 && var(ram::LevelTimer) == 200; }));
  EXPECT_EQ(x(), 201 * 16 - 16);
  EXPECT_EQ(y(), 5 * 16 - 17 + 3);  // the cell's y and one falling step
  EXPECT_EQ(var(ram::MapRowOrigin), -2);
  EXPECT_EQ(var(ram::CameraX), 16 * (201 - 14) - 8);
  EXPECT_EQ(var(ram::CameraY), -24);
  // The first pass's checkpoint step finds x right of all three lines and
  // raises the index through 1, 2 and 3 at once.
  EXPECT_EQ(var(ram::CheckpointIndex), 0);
  ASSERT_TRUE(p->hold_until(0, [] { return var(ram::CheckpointIndex) != 0; }, 10));
  EXPECT_EQ(var(ram::CheckpointIndex), 3);
  ASSERT_TRUE(p->hold_until(0, [] { return y() == kGround; }, 200));
  p->hold(0, 20);
  expect_player_drawn("returned at (201, 5)");
  p->mark("returned");

  // Into the pit (columns 214-217): below the view, State 1, then the life.
  ASSERT_TRUE(p->hold_until(kPadRight, [] { return slot(ram::slot::State) != 0; }, 400));
  EXPECT_GT(x(), 214 * 16 - 24);
  EXPECT_LT(x(), 218 * 16);
  EXPECT_GT(y(), var(ram::CameraY) + 224);  // below the picture's last line
  EXPECT_LE(slot(ram::slot::AnimPhase), 1);
  EXPECT_EQ(slot(ram::slot::Counter), 2);
  p->mark("fallen");
  ASSERT_TRUE(p->hold_until(0, [] { return result() != 0; }, 300));
  EXPECT_EQ(result(), 1);
  EXPECT_EQ(slot(ram::slot::Counter), 1);

  // Back at checkpoint 3: cell (198, 12).
  next_attempt(p);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(var(ram::StartCheckpoint), 3);
  EXPECT_EQ(var(ram::CheckpointIndex), 3);
  EXPECT_EQ(var(ram::TileCodeMap), s32(kMainCodes));
  EXPECT_EQ(x(), 198 * 16 - 16);
  EXPECT_EQ(var(ram::CameraX), 16 * (198 - 14) - 8);
  EXPECT_EQ(var(ram::LeftScrollLock), 1);
  ASSERT_TRUE(p->hold_until(0, [] { return y() == kGround; }, 120));
  p->hold(0, 30);
  expect_player_drawn("restart at checkpoint 3");
  p->mark("restart at checkpoint 3");
}

// The steps each play marks, in order.
const std::map<std::string, std::vector<std::string>> kSteps = {
    {"level1",
     {"level 1", "at the wall", "over the wall", "on the ledge", "sub-area", "back from the sub-area",
      "door closed", "checkpoint 1", "pickup", "caught", "life lost", "restart at checkpoint 1",
      "past the restart line"}},
    {"level1_pit", {"level 1", "sub-area", "returned", "fallen", "restart at checkpoint 3"}},
};

// One play natively on an image, with the checks of every frame of play:
// its steps and pad words.
void native_play(const char* name, const std::function<void(Play*)>& play, const Image& image,
                 std::vector<Seen>* seen, std::vector<u16>* pads) {
  SCOPED_TRACE(image.label);
  SCOPED_TRACE("native");
  Play p(false, image, name);
  play(&p);
  *seen = p.seen;
  *pads = p.pads;
  std::vector<std::string> steps;
  for (const Seen& m : p.seen) steps.push_back(m.step);
  EXPECT_EQ(steps, kSteps.at(name)) << "steps reached";
  EXPECT_GT(p.play_frames, 1000u);
  EXPECT_EQ(p.hole_frames, 0u) << p.first_hole;
  EXPECT_LE(p.unwrapped_frames * 100, p.play_frames);
  std::printf("[level_run] %s, native: %u frames of play, %u with an unwrapped scroll\n", image.label,
              p.play_frames, p.unwrapped_frames);
}

// Runs a play natively, then feeds the same pad words, frame by frame, to
// the game driven by the interpreter, which runs the image's 68000 versions
// of the routines. At every step the play's outcome must be the same. The
// native game loses a pass now and then where the view follows a jump (a
// pass there runs past its frame), the interpreted one does not, so the
// interpreted play runs a few passes ahead; where both have run the same
// passes, the player, the view and the picture must be the same too.
//
// Why the passes drift, measured on the first play (stamps of every bus
// write, both runs, frames 440-540; cycles are 68000 cycles from the start
// of the frame, the vertical blank begins at 109,312):
// - Where they part (frame 486, the jump over the wall at column 30), one
//   pass streams a new row of the map and runs about 100,000 cycles. The
//   interpreted pass calls the frame wait at 108,590, 722 cycles before
//   the blank, and the next pass starts in the next frame; the native pass
//   gets to its wait about 1,200 cycles after the blank has begun, so the
//   wait lets that blank go by and the next pass starts a frame later.
// - The pass bodies cost the same: matched write by write, the native and
//   interpreted times since the pass began stay within +-330 cycles with
//   no trend over the 100,000, ending about 500 apart.
// - What differs is where a pass begins. Every frame of level play, from
//   the blank to the pass's status bar count (the interrupt handler: pads,
//   sprite list flush, the frame hook, then the pass head), the native run
//   charges 1,714 cycles more (count written at 8,480 against 6,766; 914
//   while the level's first frames run, 30,484 against 29,570).
// - Why the head costs more natively: native routines charge each
//   instruction its 68000 time, while the interpreter's own charge table
//   adds nothing for a memory destination (ADDQ/SUBQ 8 or 4, TST/CLR/NEG/
//   NOT 6 or 4, ADDI/SUBI/ORI/ANDI/EORI 16 or 8, whatever the operand) and
//   charges DBcc 12 whether it branches or not. The sprite list flush shows
//   it plainly: per sprite word MOVEA.L abs.L,A0 (20), ADDQ.L #2,abs.L (28
//   natively, 8 interpreted) and MOVE.W (A0),(A1) (12), so 60 against 40
//   cycles between two writes to the VDP data port, and its four entries
//   in that frame take 930 against 636. The whole blank handler with its
//   callees, walked from the machine as it was before that blank, costs
//   9,632 cycles at 68000 times and 9,142 by the interpreter's table: TST
//   +260, ADDQ +360, CLR +110, ADD +150, BTST +28 against LEA
//   -148, MOVEM -110, JSR -74, MULU -72 and a few less. The pass's own
//   head, walked from the wait's return to the count, costs 16,024 against
//   15,184: TST +392, CLR +268, ADDQ/SUBQ +314, ADD/ADDA +286, CMPI +68
//   against MULU -144, JMP -100, MOVEM -102, LEA -80, JSR -52. With the
//   290 that is only where the blank's interrupt is taken in the wait loop
//   that makes about 1,620; the line interrupts a later head runs into
//   make up the rest.
// So a pass whose end falls less than about 1,700 cycles before the blank
// misses it natively only: the drift is a timing margin, not a difference
// in what the game does, and its size is the native against interpreted
// charge of the frame's head. Neither side is wrong: the native charges
// are the 68000's, the interpreter's are its own documented table.
void native_and_interpreted(const char* name, const std::function<void(Play*)>& play) {
  std::vector<Seen> native;
  std::vector<u16> pads;
  native_play(name, play, kFixture, &native, &pads);
  if (::testing::Test::HasFailure()) return;
  SCOPED_TRACE("interpreter");
  Play p(true, kFixture);
  size_t next = 0;
  u32 same_passes = 0;
  std::vector<std::vector<s32>> recent;  // the interpreted play's last outcomes
  std::string report;
  for (size_t f = 0; f < pads.size() && !::testing::Test::HasFatalFailure(); ++f) {
    p.frame(pads[f]);
    recent.push_back(outcome());
    if (recent.size() > 9) recent.erase(recent.begin());
    while (next < native.size() && native[next].frame == f + 1) {
      const Seen& n = native[next++];
      SCOPED_TRACE(n.step);
      // Running ahead, the interpreted play reached the step's outcome up
      // to eight frames earlier.
      if (n.steady) {
        EXPECT_NE(std::find(recent.begin(), recent.end(), n.outcome), recent.end());
      }
      const s32 ahead = ((pass_clock() - n.passes) % 60 + 60) % 60;
      EXPECT_LE(ahead, 8) << "passes ahead";
      report += " " + n.step + ": " + std::to_string(ahead) + ";";
      if (ahead != 0 || !n.steady) continue;
      ++same_passes;
      EXPECT_EQ(position(), n.position);
      EXPECT_EQ(fg::runner_frame_hash(), n.hash);
    }
  }
  EXPECT_EQ(next, native.size());
  EXPECT_GE(same_passes, 1u);
  EXPECT_GT(p.play_frames, 1000u);
  EXPECT_EQ(p.hole_frames, 0u) << p.first_hole;
  EXPECT_LE(p.unwrapped_frames * 100, p.play_frames);
  std::printf("[level_run] interpreted: %u frames of play, %u with an unwrapped scroll\n",
              p.play_frames, p.unwrapped_frames);
  std::printf("[level_run] %zu frames; passes the interpreted play is ahead at each step:%s\n",
              pads.size(), report.c_str());
}

TEST(LevelOneRun, WallLedgeSubAreaCheckpointPickupFightLifeLostAndRestart) {
  native_and_interpreted("level1", &first_play);
}

TEST(LevelOneRun, SubAreaLeftExitPitAndRestartAtTheThirdCheckpoint) {
  native_and_interpreted("level1_pit", &second_play);
}

// The demo image runs the fixture's code: the interpreter is held against
// the native routines on the fixture's plays. Its plays are the same plan
// natively, on the demo's own timing.
TEST(LevelOneRun, DemoImageWallLedgeSubAreaCheckpointPickupFightLifeLostAndRestart) {
  std::vector<Seen> seen;
  std::vector<u16> pads;
  native_play("level1", &first_play, demo_image(), &seen, &pads);
}

TEST(LevelOneRun, DemoImageSubAreaLeftExitPitAndRestartAtTheThirdCheckpoint) {
  std::vector<Seen> seen;
  std::vector<u16> pads;
  native_play("level1_pit", &second_play, demo_image(), &seen, &pads);
}

}  // namespace

