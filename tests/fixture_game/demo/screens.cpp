// The demo's front-end pictures and their palettes: the title with the
// game's name, the pre-game, continue, game-over and ending pictures, the
// cursor figure and the level-select tiles. Each picture is drawn whole and
// cut into tiles in the order the screen's tile map counts them (rows of
// tiles, left to right).
#include <algorithm>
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

// A picture frame around (x, y, w, h): a dark rim, a gilded moulding and a
// dark inner line, 4 pixels in all.
void picture_frame(Canvas* c, int x, int y, int w, int h, u8 gilt, u8 gilt_light) {
  c->frame(x, y, w, h, kInk);
  c->frame(x + 1, y + 1, w - 2, h - 2, gilt);
  c->frame(x + 2, y + 2, w - 4, h - 4, gilt_light);
  c->rect(x + 2, y + 2, w - 4, 1, gilt);
  c->frame(x + 3, y + 3, w - 6, h - 6, kInk);
}

// The front-end pictures other than the title are narrower than the screen
// and placed by the screens' code (the caption text too), so each is drawn
// with a frame round the part it shows and a black margin where the frame
// would leave the screen off centre: the black the screen shows beside and
// below it then reads as the wall the picture hangs on.

// Continue: 35 x 28 cells from column 2 (screen x 16-295): its first 8
// pixels are margin, so the frame stands 24 pixels from either side. A
// candle on a table in a dark room, the moth circling it; the headings
// (cells (4, 1) and (4, 3)) sit on a plaque, the answers (row 26) and the
// pointer above them on the table.
Canvas continue_picture() {
  Canvas c(280, 224, 0);
  Canvas in(272, 224, kInk);
  // Wall with a window at dusk.
  in.rect(0, 0, 272, 160, kPlum);
  for (int y = 8; y < 160; y += 12) in.rect(0, y, 272, 1, kInk);
  in.rect(144, 44, 88, 72, kRed);
  in.rect(144, 44, 88, 24, kSky1);
  in.rect(144, 68, 88, 24, kSky2);
  in.rect(144, 92, 88, 24, kSky3);
  in.disc(206, 60, 7, kGlow);
  in.frame(142, 42, 92, 76, kInk);
  in.frame(141, 41, 94, 78, kBrown);
  in.rect(186, 44, 4, 72, kInk);
  in.rect(144, 78, 88, 3, kInk);
  // The table and the candle.
  in.rect(0, 160, 272, 64, kBrown);
  in.rect(0, 160, 272, 4, kTan);
  for (int x = 20; x < 272; x += 48) in.line(x, 170, x + 30, 170, kInk);
  in.ellipse(64, 162, 26, 3, kInk);
  in.rect(58, 120, 12, 42, kWhite);
  in.rect(58, 120, 2, 42, kTan);
  in.ellipse(64, 112, 4, 8, kGlow2);
  in.ellipse(64, 114, 2, 5, kGlow);
  in.disc(64, 112, 1, kWhite);
  // The moth circling the flame, a faint trail behind it.
  for (int i = 0; i < 10; ++i) in.set(92 + i * 4, 86 - (i * i) / 4, kTan);
  draw_moth(&in, 104, 92, 28, 1, kPictureMoth);
  // The headings' plaque: the text from x 32 to 111 on rows 1 and 3.
  in.rect(4, 4, 96, 34, kInk);
  in.frame(5, 5, 94, 32, kTan);
  // The answers' band on the table's front.
  in.rect(0, 204, 272, 16, kInk);
  in.rect(0, 203, 272, 1, kTan);
  picture_frame(&in, 0, 0, 272, 224, kBrown, kTan);
  c.paste(in, 8, 0);
  return c;
}

const u16 kEmberPalette[16] = {
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(1, 0, 0), rgb(2, 0, 1), rgb(3, 1, 1), rgb(2, 1, 1),
    rgb(3, 1, 1), rgb(1, 1, 0), rgb(2, 2, 1), rgb(6, 5, 2), rgb(6, 3, 0), rgb(5, 0, 0),
    rgb(2, 0, 1), rgb(4, 3, 2), rgb(2, 1, 0), rgb(6, 6, 6),
};

// Game over: 34 x 28 cells from column 3 of the 40-cell screen (x 24-295),
// centred. The lamp has gone out and the moth lies in the grass. The
// caption starts at a fixed cell and cannot be centred; it hangs on a sign
// over the meadow (screen x 60-131 on row 2: plane B is scrolled 4 pixels
// left).
Canvas game_over_picture() {
  Canvas c(272, 224);
  night_sky(&c, 160, 19);
  hills(&c, 164, 30, 136, kHill, 50);
  meadow(&c, 164, 5);
  lamp(&c, 136, 164, 96, false);
  // The fallen moth: wings folded, on its side in the grass.
  draw_moth(&c, 176, 176, 26, 2, kPictureMoth);
  // The sign: a board on two ropes from the top of the picture.
  c.line(44, 0, 44, 10, kTan);
  c.line(100, 0, 100, 10, kTan);
  c.rect(28, 10, 88, 20, kInk);
  c.frame(28, 10, 88, 20, kBrown);
  c.frame(29, 11, 86, 18, kTan);
  c.rect(30, 12, 84, 1, kBrown);
  c.rect(30, 27, 84, 1, kBrown);
  picture_frame(&c, 0, 0, 272, 224, kBrown, kTan);
  return c;
}

// Pre-game: 21 x 14 cells from column 6 of the 32-cell screen (x 48-215, y
// 0-111): its last column of cells and its first row are margin, so the
// frame stands 48 pixels from either side. A path over the hills under
// the first stars, the moth setting off. The caption prints below it.
Canvas pre_game_picture() {
  Canvas c(168, 112);
  Canvas in(160, 104);
  night_sky(&in, 62, 23);
  in.disc(130, 22, 10, kGlow);
  hills(&in, 62, 20, 84, kHill, 0);
  meadow(&in, 68, 9);
  for (int y = 68; y < 104; ++y) {
    const int half = 4 + (y - 68) / 2;
    in.rect(80 - half, y, 2 * half, 1, kTan);
  }
  lamp(&in, 28, 78, 44, true);
  draw_moth(&in, 92, 42, 22, 0, kPictureMoth);
  picture_frame(&in, 0, 0, 160, 104, kBrown, kTan);
  c.paste(in, 0, 8);
  return c;
}

// Ending: 19 x 14 cells from column 6 of the 32-cell screen (x 48-199, y
// 0-111): its first column and row of cells are margin, so the frame
// stands 56 pixels from either side. Dawn over the hills, the moth flying
// into the sunrise. The caption prints below it.
Canvas ending_picture() {
  Canvas c(152, 112);
  Canvas in(144, 104);
  for (int y = 0; y < 104; ++y) in.rect(0, y, 144, 1, y < 26 ? kSky2 : y < 50 ? kRed : kGlow2);
  in.disc(72, 72, 24, kGlow);
  in.disc(72, 72, 18, kWhite);
  hills(&in, 76, 18, 76, kPlum, 20);
  meadow(&in, 86, 13);
  draw_moth(&in, 48, 34, 20, 0, kPictureMoth);
  draw_moth(&in, 100, 26, 14, 1, kPictureMoth);
  picture_frame(&in, 0, 0, 144, 104, kBrown, kTan);
  c.paste(in, 8, 8);
  return c;
}

const u16 kDawnPalette[16] = {
    rgb(0, 0, 0), rgb(0, 0, 1), rgb(1, 1, 3), rgb(2, 2, 5), rgb(3, 3, 5), rgb(3, 2, 4),
    rgb(4, 3, 4), rgb(1, 3, 1), rgb(2, 5, 1), rgb(7, 7, 3), rgb(7, 5, 2), rgb(7, 3, 2),
    rgb(4, 1, 3), rgb(6, 5, 3), rgb(3, 2, 1), rgb(7, 7, 7),
};

// The cursor figure: three sprites that make one 40 x 40 picture, a 4 x 4
// cell block at (0, 0), a 1 x 4 cell column right of it and a 4 x 1 cell
// strip below it from x 8; tile 16 between the two is unused. The menus put
// the strip on the row of the item it selects, ending just left of the
// item's text, so the strip holds the pointing part: an arrow whose tip is
// its right end. The moth above rides the arrow, head up, wings raised:
// nothing above the strip points anywhere.
enum Cursor : u8 {
  kCOutline = 1,
  kCBrown = 2,
  kCCream = 3,
  kCOrange = 4,
  kCBrownMid = 5,
  kCShaft = 6,
  kCHead = 7,
  kCHeadLight = 8,
  kCFeather = 9,
};

std::vector<u8> cursor_figure() {
  Canvas c(40, 40);
  // The arrow: shaft from x 9, rows 36-37 (the middle of a menu item's text
  // row on the title page), the head from x 31 to its tip at x 39,
  // outlined so it reads on a dark and on a light ground.
  c.rect(9, 35, 23, 4, kCOutline);
  c.rect(10, 36, 22, 2, kCShaft);
  for (int x = 31; x <= 39; ++x) {
    const int half = std::min((39 - x) / 2, 3);
    c.rect(x, 36 - half, 1, 2 * half + 2, kCOutline);
    if (x > 31 && half > 0) c.rect(x, 37 - half, 1, 2 * half, x < 35 ? kCHead : kCHeadLight);
  }
  // The fletching at the tail, swept back.
  for (int i = 0; i < 4; ++i) {
    c.line(9 + i, 35, 12 + i, 33, kCFeather);
    c.line(9 + i, 38, 11 + i, 39, kCFeather);
  }
  // The moth rides the back of the shaft, its legs holding on. It keeps
  // left of x 26 on rows 16-25: on the title page the figure at the second
  // item has the first item's text there.
  c.line(11, 28, 10, 35, kCOutline);
  c.line(15, 28, 17, 35, kCOutline);
  draw_moth(&c, 13, 18, 28, 1, {kCOutline, kCBrown, kCCream, kCOrange, kCBrownMid});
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
    rgb(6, 6, 6), rgb(7, 5, 0), rgb(7, 7, 3), rgb(6, 2, 2), rgb(0, 0, 0), rgb(0, 0, 0),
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
