// Drawing helpers for the demo game's art: a small indexed-colour canvas cut
// into 8 x 8 tiles of 4-bit pixels, colour words, and the demo's font.
#pragma once
#include <string>
#include <vector>

#include "runtime/common/types.h"

namespace demo {

// A picture of colour indices 0-15 (0 is transparent on the console).
struct Canvas {
  int w = 0, h = 0;
  std::vector<u8> px;
  Canvas(int width, int height, u8 fill = 0) : w(width), h(height), px(size_t(width * height), fill) {}
  u8 at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[size_t(y * w + x)]; }
  void set(int x, int y, u8 c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y * w + x)] = c;
  }
  void rect(int x, int y, int rw, int rh, u8 c);
  void frame(int x, int y, int rw, int rh, u8 c);
  void disc(int cx, int cy, int r, u8 c);
  void ellipse(int cx, int cy, int rx, int ry, u8 c);
  void line(int x0, int y0, int x1, int y1, u8 c);
  // Text in the demo font, each font pixel drawn as a scale x scale square;
  // shadow 0 draws none.
  void text(int x, int y, const std::string& s, int scale, u8 c, u8 shadow = 0);
  // Copies another canvas in, skipping its colour 0.
  void paste(const Canvas& src, int x, int y, bool flip_x = false);
};

// Tiles of the canvas in rows of tiles (the order a picture's tile map
// counts them in), 32 bytes each.
std::vector<u8> tiles_by_rows(const Canvas& c);
// Tiles of the canvas in columns of tiles (the order of a sprite's cells).
std::vector<u8> tiles_by_columns(const Canvas& c);
// One 8 x 8 tile of the canvas at pixel (x, y), appended to out.
void put_tile(const Canvas& c, int x, int y, std::vector<u8>* out);

// A CRAM word from 3-bit red, green, blue.
constexpr u16 rgb(int r, int g, int b) { return u16((b & 7) << 9 | (g & 7) << 5 | (r & 7) << 1); }
// 16 colours as the 32 bytes of a palette.
std::vector<u8> palette_bytes(const u16 (&colours)[16]);

// The demo font: 5 x 7 glyphs in an 8 x 8 cell; true where the glyph of
// the character c (upper case; lower case draws as upper case) has a pixel.
bool font_pixel(char c, int x, int y);
// An 8 x 8 glyph tile: pixels in colour ink, a shadow down-right in shade.
void glyph_tile(char c, u8 ink, u8 shade, std::vector<u8>* out);

}  // namespace demo
