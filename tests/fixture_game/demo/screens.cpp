// The demo's front-end pictures and their palettes: the title with the
// game's name, the pre-game, continue, game-over and ending pictures, the
// cursor figure and the level-select tiles. Each picture is drawn whole and
// cut into tiles in the order the screen's tile map counts them (rows of
// tiles, left to right).
#include <string>

#include "tests/fixture_game/demo/art.h"
#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/demo/moth.h"

namespace demo {

namespace {

// A small deterministic sequence for scattering stars and grass.
u32 next_random(u32* s) {
  *s = *s * 1103515245u + 12345u;
  return (*s >> 16) & 0x7FFF;
}

// Colours shared by the night pictures (palette indices).
enum Night : u8 {
  kInk = 1,      // near black
  kSky1 = 2,     // deep blue
  kSky2 = 3,     // blue
  kSky3 = 4,     // lighter blue
  kHill = 5,     // far hills
  kHill2 = 6,    // nearer hills
  kGrass = 7,    // dark green
  kGrass2 = 8,   // green
  kGlow = 9,     // lamp and moon yellow
  kGlow2 = 10,   // orange
  kRed = 11,     // red
  kPlum = 12,    // dark purple
  kTan = 13,     // moth wing
  kBrown = 14,   // moth wing dark
  kWhite = 15,
};

const MothColours kPictureMoth = {kInk, kBrown, kTan, kGlow2, kBrown};

void night_sky(Canvas* c, int horizon, u32 seed) {
  for (int y = 0; y < c->h; ++y) {
    const u8 band = y < horizon / 3 ? kSky1 : y < horizon * 2 / 3 ? kSky2 : kSky3;
    c->rect(0, y, c->w, 1, band);
    // A dithered line between the bands.
    if (y == horizon / 3 || y == horizon * 2 / 3)
      for (int x = (y & 1); x < c->w; x += 2) c->set(x, y, band == kSky2 ? kSky1 : kSky2);
  }
  u32 s = seed;
  for (int i = 0; i < c->w * horizon / 300; ++i) {
    const int x = int(next_random(&s) % u32(c->w)), y = int(next_random(&s) % u32(horizon * 3 / 4));
    c->set(x, y, (i % 5) ? kWhite : kGlow);
  }
}

void hills(Canvas* c, int base, int height, int period, u8 colour, int phase) {
  for (int x = 0; x < c->w; ++x) {
    const int t = (x + phase) % period;
    const int tri = t < period / 2 ? t : period - t;
    const int top = base - tri * height * 2 / period;
    c->rect(x, top, 1, c->h - top, colour);
  }
}

void meadow(Canvas* c, int top, u32 seed) {
  c->rect(0, top, c->w, c->h - top, kGrass);
  u32 s = seed;
  for (int i = 0; i < c->w / 2; ++i) {
    const int x = int(next_random(&s) % u32(c->w));
    const int y = top + int(next_random(&s) % u32(c->h - top));
    c->line(x, y, x + 1, y - 2, kGrass2);
  }
}

// A street lamp with its glow, standing on y ground.
void lamp(Canvas* c, int x, int ground, int height, bool lit) {
  if (lit) {
    c->disc(x, ground - height, 14, kGlow2);
    c->disc(x, ground - height, 10, kGlow);
  }
  c->rect(x - 1, ground - height, 3, height, kInk);
  c->rect(x - 4, ground - 3, 9, 3, kInk);
  c->rect(x - 5, ground - height - 6, 11, 3, kInk);
  c->rect(x - 3, ground - height - 3, 7, 6, lit ? kWhite : kPlum);
  c->frame(x - 4, ground - height - 4, 9, 8, kInk);
}

// The game's name in large letters, centred on cx.
void title_name(Canvas* c, int cx, int y) {
  const std::string name = "DRAVO";
  const int scale = 7;
  const int width = int(name.size()) * 6 * scale - scale;
  const int x = cx - width / 2;
  // A dark rim all round, a lower shadow, then the letters in two tones.
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) c->text(x + dx, y + dy, name, scale, kInk);
  c->text(x + 4, y + 5, name, scale, kPlum);
  c->text(x, y, name, scale, kGlow2);
  // The upper half of each letter lighter.
  Canvas top(c->w, c->h);
  top.text(x, y, name, scale, kGlow);
  for (int j = y; j < y + 3 * scale; ++j)
    for (int i = 0; i < c->w; ++i)
      if (top.at(i, j)) c->set(i, j, kGlow);
}

const u16 kNightPalette[16] = {
    rgb(0, 0, 0), rgb(0, 0, 1), rgb(0, 0, 2), rgb(1, 1, 3), rgb(2, 2, 4), rgb(1, 1, 3),
    rgb(1, 2, 2), rgb(0, 2, 1), rgb(1, 4, 1), rgb(7, 7, 3), rgb(7, 4, 1), rgb(6, 1, 1),
    rgb(3, 1, 3), rgb(6, 5, 3), rgb(3, 2, 1), rgb(7, 7, 7),
};

Canvas title_picture() {
  Canvas c(320, 224);
  night_sky(&c, 150, 7);
  c.disc(262, 38, 20, kGlow);
  c.disc(254, 32, 4, kTan);
  c.disc(268, 46, 3, kTan);
  hills(&c, 150, 40, 160, kHill, 30);
  hills(&c, 160, 24, 96, kHill2, 10);
  meadow(&c, 150, 3);
  // The band for the menu lines (rows 20-23) stays plain and dark.
  c.rect(0, 152, 320, 40, kInk);
  c.frame(64, 154, 192, 36, kPlum);
  lamp(&c, 36, 150, 70, true);
  lamp(&c, 286, 150, 60, true);
  draw_moth(&c, 60, 82, 28, 0, kPictureMoth);
  draw_moth(&c, 258, 88, 20, 1, kPictureMoth);
  title_name(&c, 160, 36);
  c.text(94, 100, "A MOTH'S NIGHT", 2, kWhite, kInk);
  // Under the menu band: a strip of grass to the foot of the screen.
  meadow(&c, 192, 11);
  return c;
}

const u16 kDuskPalette[16] = {
    rgb(0, 0, 0), rgb(0, 0, 1), rgb(2, 0, 2), rgb(4, 1, 2), rgb(6, 2, 2), rgb(2, 1, 3),
    rgb(3, 1, 3), rgb(1, 1, 1), rgb(2, 2, 1), rgb(7, 7, 4), rgb(7, 5, 1), rgb(6, 1, 1),
    rgb(2, 0, 2), rgb(6, 5, 3), rgb(3, 2, 1), rgb(7, 7, 7),
};

// Continue: a candle on a table in a dark room, the moth circling it.
Canvas continue_picture() {
  Canvas c(280, 224, kInk);
  // Wall with a window at dusk.
  c.rect(0, 0, 280, 160, kPlum);
  c.rect(96, 48, 88, 72, kRed);
  c.rect(96, 48, 88, 24, kSky1);
  c.rect(96, 72, 88, 24, kSky2);
  c.rect(96, 96, 88, 24, kSky3);
  c.frame(94, 46, 92, 76, kInk);
  c.rect(138, 48, 4, 72, kInk);
  c.rect(96, 82, 88, 3, kInk);
  // The table and the candle.
  c.rect(0, 160, 280, 64, kBrown);
  c.rect(0, 160, 280, 4, kTan);
  c.rect(134, 128, 12, 32, kWhite);
  c.rect(134, 128, 2, 32, kTan);
  c.ellipse(140, 120, 4, 8, kGlow2);
  c.ellipse(140, 122, 2, 5, kGlow);
  c.ellipse(140, 162, 26, 3, kInk);
  draw_moth(&c, 196, 100, 30, 1, kPictureMoth);
  // Dark bands where the questions and answers are printed.
  c.rect(0, 16, 280, 24, kInk);
  c.rect(0, 184, 280, 40, kInk);
  return c;
}

const u16 kEmberPalette[16] = {
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(1, 0, 0), rgb(2, 0, 1), rgb(3, 1, 1), rgb(2, 1, 1),
    rgb(3, 1, 1), rgb(1, 1, 0), rgb(2, 2, 1), rgb(6, 5, 2), rgb(6, 3, 0), rgb(5, 0, 0),
    rgb(2, 0, 1), rgb(4, 3, 2), rgb(2, 1, 0), rgb(6, 6, 6),
};

// Game over: the lamp has gone out and the moth lies in the grass.
Canvas game_over_picture() {
  Canvas c(272, 224);
  night_sky(&c, 160, 19);
  hills(&c, 164, 30, 136, kHill, 50);
  meadow(&c, 164, 5);
  lamp(&c, 136, 164, 96, false);
  // The fallen moth: wings folded, on its side in the grass.
  draw_moth(&c, 176, 176, 26, 2, kPictureMoth);
  c.rect(0, 8, 272, 24, kInk);  // the band for "GAME OVER"
  return c;
}

// Pre-game: a path over the hills under the first stars, the moth setting
// off.
Canvas pre_game_picture() {
  Canvas c(168, 112);
  night_sky(&c, 70, 23);
  c.disc(138, 22, 10, kGlow);
  hills(&c, 70, 20, 84, kHill, 0);
  meadow(&c, 76, 9);
  for (int y = 76; y < 112; ++y) {
    const int half = 4 + (y - 76) / 2;
    c.rect(84 - half, y, 2 * half, 1, kTan);
  }
  lamp(&c, 30, 84, 44, true);
  draw_moth(&c, 96, 48, 22, 0, kPictureMoth);
  c.frame(0, 0, 168, 112, kInk);
  return c;
}

// Ending: dawn over the hills, the moth flying into the sunrise.
Canvas ending_picture() {
  Canvas c(152, 112);
  for (int y = 0; y < 112; ++y) c.rect(0, y, 152, 1, y < 30 ? kSky2 : y < 55 ? kRed : kGlow2);
  c.disc(76, 78, 24, kGlow);
  c.disc(76, 78, 18, kWhite);
  hills(&c, 82, 18, 76, kPlum, 20);
  meadow(&c, 92, 13);
  draw_moth(&c, 52, 36, 20, 0, kPictureMoth);
  draw_moth(&c, 104, 28, 14, 1, kPictureMoth);
  c.frame(0, 0, 152, 112, kInk);
  return c;
}

const u16 kDawnPalette[16] = {
    rgb(0, 0, 0), rgb(0, 0, 1), rgb(1, 1, 3), rgb(2, 2, 5), rgb(3, 3, 5), rgb(3, 2, 4),
    rgb(4, 3, 4), rgb(1, 3, 1), rgb(2, 5, 1), rgb(7, 7, 3), rgb(7, 5, 2), rgb(7, 3, 2),
    rgb(4, 1, 3), rgb(6, 5, 3), rgb(3, 2, 1), rgb(7, 7, 7),
};

// The cursor figure: three sprites that make one 40 x 40 moth, a 4 x 4
// cell body at (0, 0), a 1 x 4 cell strip right of it and a 4 x 1 cell strip
// below it from x 8; tile 16 between the two strips is unused.
std::vector<u8> cursor_figure() {
  Canvas c(40, 40);
  draw_moth(&c, 20, 21, 36, 0, {1, 2, 3, 4, 5});
  std::vector<u8> out;
  Canvas body(32, 32), right(8, 32), below(32, 8);
  body.paste(c, 0, 0);
  right.paste(c, -32, 0);
  below.paste(c, -8, -32);
  out = tiles_by_columns(body);
  const std::vector<u8> r = tiles_by_columns(right);
  out.insert(out.end(), r.begin(), r.end());
  out.resize(out.size() + 32, 0);
  const std::vector<u8> b = tiles_by_columns(below);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

const u16 kCursorPalette[16] = {
    rgb(0, 0, 0), rgb(1, 0, 0), rgb(4, 2, 1), rgb(7, 6, 4), rgb(7, 4, 0), rgb(5, 3, 2),
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0),
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(7, 7, 7),
};

// The level-select screen's 46 tiles: a framed panel (the first nine: the
// corners, edges and middle) and a row of small moth and star ornaments.
std::vector<u8> level_select_tiles() {
  std::vector<u8> out;
  Canvas panel(24, 24);
  panel.rect(0, 0, 24, 24, 2);
  panel.frame(0, 0, 24, 24, 1);
  panel.frame(2, 2, 20, 20, 3);
  for (int ty = 0; ty < 3; ++ty)
    for (int tx = 0; tx < 3; ++tx) put_tile(panel, tx * 8, ty * 8, &out);
  u32 s = 41;
  while (out.size() < 46 * 32) {
    Canvas t(8, 8);
    const u32 kind = next_random(&s) % 3;
    if (kind == 0) {
      t.set(3, 1, 4), t.set(3, 5, 4), t.set(1, 3, 4), t.set(5, 3, 4), t.rect(2, 2, 3, 3, 15);
    } else if (kind == 1) {
      draw_moth(&t, 4, 4, 7, 0, {1, 5, 6, 4, 5});
    } else {
      t.set(int(next_random(&s) % 8), int(next_random(&s) % 8), 15);
    }
    put_tile(t, 0, 0, &out);
  }
  return out;
}

const u16 kSelectPalette[16] = {
    rgb(0, 0, 0), rgb(0, 0, 1), rgb(0, 0, 2), rgb(2, 2, 5), rgb(7, 7, 3), rgb(4, 2, 1),
    rgb(7, 6, 4), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0),
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(7, 7, 7),
};

// The text palette (line 3 on the screens and in play): white ink with a
// dark blue shadow, and the colours of the small objects drawn on this line.
const u16 kTextPalette[16] = {
    rgb(0, 0, 0), rgb(0, 0, 1), rgb(7, 1, 1), rgb(7, 5, 0), rgb(7, 7, 2), rgb(1, 6, 1),
    rgb(1, 3, 7), rgb(5, 2, 6), rgb(2, 2, 2), rgb(4, 4, 4), rgb(6, 6, 6), rgb(4, 2, 1),
    rgb(1, 5, 6), rgb(7, 3, 5), rgb(0, 2, 0), rgb(7, 7, 7),
};

// The start-up palettes: blank is black, the four others greys.
const u16 kBlack[16] = {};
const u16 kGreys[16] = {
    rgb(0, 0, 0), rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3), rgb(4, 4, 4), rgb(5, 5, 5),
    rgb(6, 6, 6), rgb(7, 7, 7), rgb(0, 0, 1), rgb(1, 1, 2), rgb(2, 2, 3), rgb(3, 3, 4),
    rgb(4, 4, 5), rgb(5, 5, 6), rgb(6, 6, 7), rgb(7, 7, 7),
};

}  // namespace

void art_screens(fg::FixtureMap* map) {
  replace(map, 0x036BB8, tiles_by_rows(title_picture()));
  replace(map, 0x03F7B8, palette_bytes(kNightPalette));
  replace(map, 0x05A618, cursor_figure());
  replace(map, 0x05A5F8, palette_bytes(kCursorPalette));
  replace(map, 0x05A958, tiles_by_rows(continue_picture()));
  replace(map, 0x05A938, palette_bytes(kDuskPalette));
  replace(map, 0x0365D8, level_select_tiles());
  replace(map, 0x036B98, palette_bytes(kSelectPalette));
  replace(map, 0x06BC78, tiles_by_rows(pre_game_picture()));
  replace(map, 0x06BC58, palette_bytes(kNightPalette));
  replace(map, 0x064558, tiles_by_rows(game_over_picture()));
  replace(map, 0x064538, palette_bytes(kEmberPalette));
  replace(map, 0x0623F8, tiles_by_rows(ending_picture()));
  replace(map, 0x0623D8, palette_bytes(kDawnPalette));
  replace(map, 0x059B18, palette_bytes(kTextPalette));
  replace(map, 0x074C08, palette_bytes(kBlack));
  for (u32 a : {0x074C28u, 0x074C48u, 0x074C68u, 0x074C88u}) replace(map, a, palette_bytes(kGreys));
}

}  // namespace demo
