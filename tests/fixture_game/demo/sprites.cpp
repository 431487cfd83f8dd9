// The demo's sprites and status bar: the player's four forms (moths, each
// its own kind), the lost player and the bursts, the form-change sparkles,
// shots, the enemies, pickups and platforms, the health meter and the
// status bar, with the two palettes of play they are drawn in.
//
// A sprite of w x h cells takes its tiles column by column; the frames
// below are where the game's sprite code starts each shape in a set.
#include <functional>

#include "tests/fixture_game/demo/art.h"
#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/demo/moth.h"

namespace demo {

namespace {

// Line 1 of play: the player, the status bar, pickups, platforms, effects.
enum Line1 : u8 {
  kOutline = 1,
  kBrownDark = 2,
  kBrown = 3,
  kTan = 4,
  kCream = 5,
  kOrange = 6,
  kGreenDark = 7,
  kGreen = 8,
  kPurple = 9,
  kPink = 10,
  kGrey = 11,
  kWhite = 12,
  kYellow = 13,
  kRed = 14,
  kPanel = 15,
};

const u16 kLine1[16] = {
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(2, 1, 0), rgb(4, 2, 1), rgb(6, 5, 3), rgb(7, 7, 5), rgb(7, 4, 0), rgb(1, 3, 1),
    rgb(3, 6, 3), rgb(4, 1, 5), rgb(7, 4, 6), rgb(4, 4, 5), rgb(7, 7, 7), rgb(7, 7, 1), rgb(7, 1, 1), rgb(0, 0, 2),
};

// Line 2 of play: the enemies.
enum Line2 : u8 {
  kEInk = 1,
  kERedDark = 2,
  kERed = 3,
  kEOrange = 4,
  kEYellow = 5,
  kEGreen = 6,
  kEGreenDark = 7,
  kEBlue = 8,
  kEBlueLight = 9,
  kEWhite = 10,
  kEGrey = 11,
  kEPurple = 12,
};

const u16 kLine2[16] = {
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(3, 0, 0), rgb(6, 1, 1), rgb(7, 4, 0), rgb(7, 7, 2), rgb(2, 6, 1), rgb(0, 3, 0),
    rgb(1, 2, 6), rgb(3, 5, 7), rgb(7, 7, 7), rgb(4, 4, 4), rgb(5, 2, 6), rgb(2, 2, 2), rgb(7, 3, 5), rgb(7, 7, 7),
};

// A set of tiles being drawn: frames placed at tile k, in columns.
struct Sheet {
  std::vector<u8> bytes;
  std::vector<bool> drawn;
  explicit Sheet(u32 count) : bytes(size_t(count) * 32, 0), drawn(count, false) {}
  void frame(u32 k, const Canvas& c) {
    const std::vector<u8> t = tiles_by_columns(c);
    for (u32 i = 0; i < t.size() / 32 && k + i < drawn.size(); ++i) {
      std::copy(t.begin() + i * 32, t.begin() + (i + 1) * 32, bytes.begin() + (k + i) * 32);
      drawn[k + i] = true;
    }
  }
  // Tiles of a picture in rows (the status bar's tile maps).
  void rows(u32 k, const Canvas& c) {
    const std::vector<u8> t = tiles_by_rows(c);
    for (u32 i = 0; i < t.size() / 32 && k + i < drawn.size(); ++i) {
      std::copy(t.begin() + i * 32, t.begin() + (i + 1) * 32, bytes.begin() + (k + i) * 32);
      drawn[k + i] = true;
    }
  }
  // Every tile no frame took: a small sparkle of its own.
  void fill_rest(u8 a, u8 b) {
    for (u32 k = 0; k < drawn.size(); ++k) {
      if (drawn[k]) continue;
      Canvas t(8, 8);
      const int x = 2 + int(k * 3 % 4), y = 2 + int(k * 5 % 4);
      t.set(x, y, a), t.set(x - 1, y, b), t.set(x + 1, y, b), t.set(x, y - 1, b), t.set(x, y + 1, b);
      std::vector<u8> one;
      put_tile(t, 0, 0, &one);
      std::copy(one.begin(), one.end(), bytes.begin() + k * 32);
    }
  }
};

// A standing moth in a w x h pixel frame: feet on the bottom row.
Canvas moth_frame(int w, int h, int span, int wings, int bob, const MothColours& k, bool legs = true) {
  Canvas c(w, h);
  const int cy = h - span / 2 - 4 - bob;
  if (legs) {
    c.line(w / 2 - 2, cy + span / 6, w / 2 - 4, h - 1, k.outline);
    c.line(w / 2 + 2, cy + span / 6, w / 2 + 4, h - 1, k.outline);
  }
  draw_moth(&c, w / 2, cy, span, wings, k);
  return c;
}

const MothColours kForm0 = {kOutline, kBrown, kTan, kOrange, kBrownDark};
const MothColours kForm1 = {kOutline, kGreen, kCream, kYellow, kGreenDark};
const MothColours kForm2 = {kOutline, kPurple, kPink, kYellow, kPurple};
const MothColours kForm3 = {kOutline, kGrey, kWhite, kRed, kBrownDark};

// Form 0: the brown moth, 3 x 4 cells; crouching frames 3 x 2; the wing
// gust of its action 4 x 2 and its edge 1 x 2.
std::vector<u8> form0() {
  Sheet s(120);
  s.frame(0, moth_frame(24, 32, 20, 0, 0, kForm0));
  s.frame(12, moth_frame(24, 32, 20, 1, 1, kForm0));
  s.frame(24, moth_frame(24, 16, 14, 2, 0, kForm0, false));
  s.frame(30, moth_frame(24, 16, 16, 1, 0, kForm0, false));
  const int walk[5][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 4}, {0, 5}};
  for (int i = 0; i < 5; ++i) s.frame(36 + 12 * i, moth_frame(24, 32, 20, walk[i][0], walk[i][1], kForm0));
  s.frame(96, moth_frame(24, 16, 16, 0, 0, kForm0, false));
  for (int i = 0; i < 2; ++i) {
    Canvas gust(32, 16);
    for (int r = 0; r < 3; ++r) {
      gust.ellipse(12 + i * 4, 8, 14 - r * 4, 6 - r * 2, r % 2 ? kCream : kWhite);
    }
    gust.ellipse(8 + i * 4, 8, 8, 3, 0);
    s.frame(102 + 8 * i, gust);
  }
  Canvas edge(8, 16);
  edge.line(1, 2, 6, 8, kWhite), edge.line(1, 14, 6, 8, kWhite), edge.set(6, 8, kYellow);
  s.frame(118, edge);
  s.fill_rest(kWhite, kCream);
  return s.bytes;
}

// Form 1: the green moth with long tails, 3 x 4 cells.
Canvas luna(int wings, int bob) {
  Canvas c = moth_frame(24, 32, 20, wings, bob, kForm1);
  const int y = 32 - 14 - bob;
  c.line(9, y, 6, 31 - bob / 2, kGreen), c.line(14, y, 17, 31 - bob / 2, kGreen);
  c.set(6, 31 - bob / 2, kYellow), c.set(17, 31 - bob / 2, kYellow);
  return c;
}
std::vector<u8> form1() {
  Sheet s(121);
  s.frame(0, luna(0, 0));
  s.frame(12, luna(1, 1));
  s.frame(24, moth_frame(24, 16, 14, 2, 0, kForm1, false));
  s.frame(30, moth_frame(24, 16, 16, 1, 0, kForm1, false));
  for (int i = 0; i < 7; ++i) s.frame(36 + 12 * i, luna(i % 3, (i * 2) % 5));
  s.fill_rest(kYellow, kGreen);
  return s.bytes;
}

// Form 2: the great purple moth, 4 x 4 cells, its antennae above 2 x 1,
// glowing spores 1 x 1 and 2 x 2.
std::vector<u8> form2() {
  Sheet s(95);
  const int body[5] = {0, 16, 32, 48, 66};
  for (int i = 0; i < 5; ++i) s.frame(u32(body[i]), moth_frame(32, 32, 28, i % 3, i % 2 * 2, kForm2));
  for (u32 k : {64u, 82u}) {
    Canvas top(16, 8);
    top.line(7, 7, 2, 1, kOutline), top.line(8, 7, 13, 1, kOutline);
    top.set(2, 1, kYellow), top.set(13, 1, kYellow);
    s.frame(k, top);
  }
  for (u32 i = 0; i < 3; ++i) {
    Canvas spore(8, 8);
    spore.disc(3, 3, 2 + int(i % 2), kPink);
    spore.disc(3, 3, 1, kWhite);
    s.frame(84 + i, spore);
  }
  for (u32 i = 0; i < 2; ++i) {
    Canvas spore(16, 16);
    spore.disc(7, 7, 6 - int(i) * 2, kPurple);
    spore.disc(7, 7, 4 - int(i), kPink);
    spore.disc(7, 7, 2, kWhite);
    s.frame(87 + 4 * i, spore);
  }
  s.fill_rest(kPink, kPurple);
  return s.bytes;
}

// Form 3: the grey hawk moth, 4 x 4 cells, a wing-arm beside it 1 x 2 and
// a dart 2 x 2.
std::vector<u8> form3() {
  Sheet s(108);
  const int body[6] = {0, 16, 32, 50, 68, 86};
  for (int i = 0; i < 6; ++i) {
    Canvas c = moth_frame(32, 32, 26, i % 3, i % 2 * 2, kForm3);
    // Hawk moths have narrow, swept wings: cut the lower corners.
    for (int y = 22; y < 28; ++y) c.rect(0, y, 3 + (y - 22), 1, 0), c.rect(29 - (y - 22), y, 3 + (y - 22), 1, 0);
    s.frame(u32(body[i]), c);
  }
  const int arm[4] = {48, 66, 84, 102};
  for (int i = 0; i < 4; ++i) {
    Canvas a(8, 16);
    a.line(1, 2 + i, 6, 8, kGrey), a.line(1, 3 + i, 6, 9, kOutline), a.rect(5, 7, 3, 3, kWhite);
    s.frame(u32(arm[i]), a);
  }
  Canvas dart(16, 16);
  dart.line(1, 8, 14, 8, kWhite), dart.line(10, 5, 14, 8, kWhite), dart.line(10, 11, 14, 8, kWhite);
  dart.line(1, 7, 8, 7, kGrey);
  s.frame(104, dart);
  s.fill_rest(kWhite, kGrey);
  return s.bytes;
}

// Common tiles 1: the form-change sparkles, every tile a sparkle of its own
// so the effect's pieces read in any order.
std::vector<u8> sparkles(u32 count) {
  Sheet s(count);
  for (u32 k = 0; k < count; ++k) {
    Canvas t(8, 8);
    const int r = 1 + int(k % 3);
    t.line(3 - r, 3, 3 + r, 3, kYellow), t.line(3, 3 - r, 3, 3 + r, kYellow);
    t.set(3, 3, kWhite);
    if (k % 2) t.set(6, 6, kCream), t.set(1, 6, kPink);
    s.frame(k, t);
  }
  return s.bytes;
}

// Common tiles 2: the lost player's ghost rising (3 x 4, two frames), its
// halo (2 x 1) and a burst (4 x 4).
std::vector<u8> common2() {
  Sheet s(42);
  for (int i = 0; i < 2; ++i) {
    Canvas g = moth_frame(24, 32, 20, 2 * i, 3, {kOutline, kWhite, kGrey, kCream, kGrey}, false);
    s.frame(u32(12 * i), g);
  }
  Canvas halo(16, 8);
  halo.ellipse(8, 4, 7, 2, kYellow);
  halo.ellipse(8, 4, 5, 1, 0);
  s.frame(24, halo);
  Canvas burst(32, 32);
  for (int a = 0; a < 8; ++a) {
    static const int dx[8] = {15, 11, 0, -11, -15, -11, 0, 11}, dy[8] = {0, 11, 15, 11, 0, -11, -15, -11};
    burst.line(16, 16, 16 + dx[a], 16 + dy[a], a % 2 ? kOrange : kYellow);
  }
  burst.disc(16, 16, 6, kYellow);
  burst.disc(16, 16, 3, kWhite);
  s.frame(26, burst);
  s.fill_rest(kYellow, kOrange);
  return s.bytes;
}

// Common tiles 3: the form icons (2 x 2 cells each, in rows), the health
// meter's empty slots (4 x 1) and a health pip.
std::vector<u8> common3() {
  Sheet s(21);
  const MothColours forms[4] = {kForm0, kForm1, kForm2, kForm3};
  for (u32 f = 0; f < 4; ++f) {
    Canvas icon(16, 16, kPanel);
    draw_moth(&icon, 8, 8, 14, 0, forms[f]);
    s.rows(4 * f, icon);
  }
  Canvas slots(32, 8, kPanel);
  for (int i = 0; i < 4; ++i) slots.frame(i * 8 + 1, 1, 6, 6, kGrey);
  s.rows(16, slots);
  Canvas pip(8, 8, kPanel);
  pip.disc(3, 3, 3, kRed);
  pip.set(2, 2, kWhite);
  s.rows(20, pip);
  return s.bytes;
}

// Common tiles 4: the status bar's frame (corners, edges, fill), its labels
// and the digits, the pause mark, the panel's pictures as play and as the
// pause shows them, the item icon and the black of the edge columns.
std::vector<u8> common4() {
  Sheet s(90);
  auto cell = [&](u32 k, const std::function<void(Canvas*)>& draw) {
    Canvas t(8, 8, kPanel);
    draw(&t);
    s.rows(k, t);
  };
  // 0 1 2 / 3 4 5 / 6 7 8: the frame.
  for (u32 k = 0; k < 9; ++k)
    cell(k, [k](Canvas* t) {
      const int col = int(k % 3), row = int(k / 3);
      if (row == 0) t->rect(0, 1, 8, 2, kGrey), t->rect(0, 1, 8, 1, kWhite);
      if (row == 2) t->rect(0, 5, 8, 2, kGrey);
      if (col == 0) t->rect(1, 0, 2, 8, kGrey), t->rect(1, 0, 1, 8, kWhite);
      if (col == 2) t->rect(5, 0, 2, 8, kGrey);
      if (row == 0 && col == 0) t->rect(0, 0, 8, 1, 0), t->rect(0, 0, 1, 8, 0), t->rect(3, 3, 5, 5, kPanel);
      if (row == 0 && col == 2) t->rect(5, 3, 2, 5, kGrey), t->rect(0, 3, 5, 5, kPanel);
      if (row == 2 && col == 0) t->rect(3, 0, 5, 5, kPanel);
      if (row == 2 && col == 2) t->rect(0, 0, 5, 5, kPanel);
    });
  // Labels: letters on the panel.
  auto letters = [&](u32 k, const char* text, u8 ink) {
    for (u32 i = 0; text[i]; ++i) {
      Canvas t(8, 8, kPanel);
      t.text(1, 0, std::string(1, text[i]), 1, ink, kOutline);
      s.rows(k + i, t);
    }
  };
  letters(9, "TOPSCORE", kYellow);  // 9-11 "TOP", 12-16 "SCORE"
  // 17-18: the pause mark, two cells that the pause draws twice on the row
  // between the numbers, above the lives and the lantern's corner. Anything
  // drawn there floats loose between the labels, so they are the panel's
  // plain fill, as resuming writes back: the paused panel below already
  // says so.
  cell(17, [](Canvas*) {});
  cell(18, [](Canvas*) {});
  letters(19, "x", kWhite);
  letters(20, "0123456789", kWhite);  // the digits the status bar prints
  letters(30, ":", kWhite);
  // The panel's four pictures, drawn from 31 on and again, for the pause,
  // from 60 on (the same places 29 tiles further): the labels stay, the
  // lantern is out, the moth rests with folded wings and the row under
  // "ITEMS" says so.
  for (const bool paused : {false, true}) {
    const u32 at = paused ? 29 : 0;
    letters(31 + at, "TIME", kYellow);
    letters(35 + at, "ITEMS ", kYellow);
    if (paused) {
      letters(41 + at, "PAUSED", kWhite);
    } else {
      // Under the label a line of small lights.
      for (u32 i = 0; i < 6; ++i)
        cell(41 + i, [](Canvas* t) {
          t->set(3, 2, kOrange);
          t->rect(0, 5, 8, 1, kGrey);
        });
    }
    // Beside it a 2 x 2 lantern.
    Canvas lantern(16, 16, kPanel);
    lantern.rect(5, 1, 6, 2, kGrey);
    lantern.disc(8, 9, 5, paused ? kGrey : kOrange);
    lantern.disc(8, 9, 3, paused ? kOutline : kYellow);
    if (!paused) lantern.set(8, 8, kWhite);
    s.rows(47 + at, [&] {
      Canvas top(16, 8);
      top.paste(lantern, 0, 0);
      return top;
    }());
    s.rows(49 + at, [&] {
      Canvas bottom(16, 8);
      bottom.paste(lantern, 0, -8);
      return bottom;
    }());
    // The player's portrait, 3 x 3 cells in rows.
    Canvas portrait(24, 24, kPanel);
    portrait.frame(0, 0, 24, 24, kGrey);
    draw_moth(&portrait, 12, 13, 20, paused ? 2 : 0, kForm0);
    s.rows(51 + at, portrait);
  }
  cell(89, [](Canvas* t) { t->rect(0, 0, 8, 8, kOutline); });
  return s.bytes;
}

// Common tiles 5: the pickups, 2 x 2 cells: a glowing orb (two frames), a
// flame (two), a star, a drop of nectar, a leaf and a bell.
std::vector<u8> pickups() {
  Sheet s(32);
  for (int i = 0; i < 8; ++i) {
    Canvas c(16, 16);
    switch (i) {
      case 0:
      case 1:
        c.disc(8, 8, 7 - i, kOrange), c.disc(8, 8, 5 - i, kYellow), c.disc(6, 6, 1, kWhite);
        break;
      case 2:
      case 3:
        c.ellipse(8, 10, 4, 5, kRed), c.ellipse(8 + (i - 2), 8, 3, 5, kOrange), c.ellipse(8, 10, 2, 3, kYellow);
        c.rect(5, 14, 6, 2, kBrown);
        break;
      case 4:
        c.line(8, 1, 8, 15, kYellow), c.line(1, 8, 15, 8, kYellow), c.line(3, 3, 13, 13, kYellow);
        c.line(13, 3, 3, 13, kYellow), c.disc(8, 8, 3, kWhite);
        break;
      case 5:
        c.disc(8, 10, 5, kPink), c.line(8, 1, 4, 8, kPink), c.line(8, 1, 12, 8, kPink), c.set(6, 9, kWhite);
        break;
      case 6:
        c.ellipse(8, 8, 4, 7, kGreen), c.line(8, 1, 8, 15, kGreenDark);
        break;
      default:
        c.ellipse(8, 8, 6, 6, kYellow), c.rect(2, 8, 13, 6, 0), c.rect(2, 8, 13, 2, kYellow);
        c.set(8, 11, kBrown), c.rect(7, 1, 2, 2, kBrown);
        break;
    }
    s.frame(u32(4 * i), c);
  }
  return s.bytes;
}

// A platform: a crate-like block of 2 x 2 cells, or a plank 4 x 2.
Canvas platform_block(int kind) {
  Canvas c(16, 16);
  const u8 face = kind == 0 ? kTan : kind == 1 ? kGrey : kGreen;
  c.rect(0, 0, 16, 16, face);
  c.frame(0, 0, 16, 16, kOutline);
  c.rect(1, 1, 14, 1, kCream);
  if (kind == 0) c.line(2, 2, 13, 13, kBrown), c.line(13, 2, 2, 13, kBrown);
  if (kind == 1) c.rect(3, 7, 10, 2, kOutline);
  if (kind == 2) c.line(8, 2, 8, 13, kGreenDark);
  return c;
}

Canvas plank(u8 face, u8 light) {
  Canvas c(32, 16);
  c.rect(0, 2, 32, 8, face);
  c.rect(0, 2, 32, 1, light);
  c.frame(0, 2, 32, 8, kOutline);
  for (int x = 7; x < 32; x += 8) c.rect(x, 4, 1, 4, kOutline);
  c.line(6, 10, 10, 14, kOutline), c.line(25, 10, 21, 14, kOutline);
  return c;
}

std::vector<u8> platforms() {
  Sheet s(36);
  for (int i = 0; i < 3; ++i) s.frame(u32(4 * i), platform_block(i));
  s.frame(12, plank(kBrown, kTan));
  s.frame(20, plank(kGrey, kWhite));
  s.frame(28, plank(kGreen, kCream));
  return s.bytes;
}

std::vector<u8> plank_tiles(u8 face, u8 light) { return tiles_by_columns(plank(face, light)); }

// The enemies (line 2): a beetle walking (five 2 x 2 frames), a wasp
// (two 2 x 4 frames), a spider (two 2 x 2 frames) and more beetles in the
// colours of the sets past them.
Canvas beetle(int step, u8 shell, u8 light) {
  Canvas c(16, 16);
  for (int l = 0; l < 3; ++l) {
    const int x = 4 + l * 4, swing = ((step + l) % 2) ? 1 : -1;
    c.line(x, 11, x + swing, 15, kEInk);
  }
  c.ellipse(8, 9, 7, 5, kEInk);
  c.ellipse(8, 9, 6, 4, shell);
  c.line(8, 5, 8, 13, kEInk);
  c.set(5, 7, light), c.set(11, 7, light);
  c.disc(14, 9, 2, kEInk);
  c.set(15, 8, kEWhite);
  c.line(15, 7, 15 + (step % 2), 3, kEInk);
  return c;
}

Canvas wasp(int frame) {
  Canvas c(16, 32);
  c.ellipse(8, 22, 5, 8, kEInk);
  c.ellipse(8, 22, 4, 7, kEYellow);
  for (int y = 17; y < 30; y += 4) c.rect(4, y, 9, 2, kEInk);
  c.disc(8, 11, 4, kEInk);
  c.disc(8, 11, 3, kEOrange);
  c.disc(8, 5, 3, kEInk);
  c.set(7, 4, kERed), c.set(9, 4, kERed);
  const int lift = frame ? 3 : 0;
  c.ellipse(3, 10 - lift, 3, 5, kEBlueLight);
  c.ellipse(13, 10 - lift, 3, 5, kEBlueLight);
  c.line(8, 30, 8, 31, kEInk);
  return c;
}

Canvas spider(int frame) {
  Canvas c(16, 16);
  for (int l = 0; l < 4; ++l) {
    const int y = 6 + l * 2 + (frame && l % 2 ? 1 : 0);
    c.line(7, 8, 1, y + 3, kEInk), c.line(8, 8, 14, y + 3, kEInk);
  }
  c.disc(8, 8, 4, kEPurple);
  c.disc(8, 5, 2, kEInk);
  c.set(7, 5, kERed), c.set(9, 5, kERed);
  c.line(8, 0, 8, 3, kEGrey);
  return c;
}

std::vector<u8> enemies(u32 count, u8 shell, u8 light) {
  Sheet s(count);
  for (int i = 0; i < 5; ++i) s.frame(u32(4 * i), beetle(i, shell, light));
  s.frame(20, wasp(0));
  s.frame(28, wasp(1));
  s.frame(36, spider(0));
  s.frame(40, spider(1));
  for (u32 k = 44; k + 4 <= count; k += 4) s.frame(k, beetle(int(k / 4), kEBlue, kEBlueLight));
  s.fill_rest(kEYellow, kEOrange);
  return s.bytes;
}

}  // namespace

void art_sprites(fg::FixtureMap* map) {
  replace(map, 0x06E138, form0());
  replace(map, 0x06F058, form1());
  replace(map, 0x06FF78, form2());
  replace(map, 0x070B58, form3());
  replace(map, 0x0718D8, sparkles(21));
  replace(map, 0x071B78, common2());
  replace(map, 0x0720B8, common3());
  replace(map, 0x072358, common4());
  replace(map, 0x072E98, pickups());
  replace(map, 0x073298, platforms());
  replace(map, 0x073718, plank_tiles(kGrey, kWhite));
  replace(map, 0x073918, plank_tiles(kGreen, kCream));
  replace(map, 0x03F7F8, enemies(52, kERed, kEOrange));
  replace(map, 0x03FE98, enemies(52, kEGreen, kEYellow));
  replace(map, 0x040518, enemies(20, kEPurple, kEWhite));
  replace(map, 0x040798, enemies(52, kEGrey, kEWhite));
  replace(map, 0x040E18, enemies(64, kEGreenDark, kEGreen));
  replace(map, 0x041618, enemies(20, kERedDark, kEYellow));
  replace(map, 0x06F038, palette_bytes(kLine1));
  replace(map, 0x03FE78, palette_bytes(kLine2));
}

}  // namespace demo
