/*
 * Draws the moth by layering Canvas shapes, so later ones cover earlier ones: for each side the
 * forewing and hindwing outlines, then their fills, a highlight and a spot; then the body with its
 * stripes, the head and the antennae.
 */
#include "tests/fixture_game/demo/moth.h"

namespace demo {

void draw_moth(Canvas* c, int cx, int cy, int span, int wings, const MothColours& k) {
  const int half = span / 2;
  // Raised wings are narrower and sit higher.
  const int reach = wings == 0 ? half : wings == 1 ? half * 3 / 4 : half / 2;
  // For span 20: half 10, so wings 1 gives reach 7 and lift 2, wings 2 gives reach 5 and lift 4.
  const int lift = wings == 0 ? 0 : wings == 1 ? span / 10 : span / 5;
  // The +1 keeps every radius at least 1 for tiny spans: span 7, wings 0 gives fw_rx 2, fw_ry 2.
  const int fw_rx = reach * 5 / 9 + 1, fw_ry = span / 5 + 1;
  const int hw_rx = reach * 4 / 10 + 1, hw_ry = span / 7 + 1;
  // side -1 draws the left wing pair, side 1 mirrors it on the right.
  for (int side = -1; side <= 1; side += 2) {
    const int fx = cx + side * (reach - fw_rx + 1), fy = cy - span / 8 - lift;
    const int hx = cx + side * (hw_rx + span / 16), hy = cy + span / 6 - lift / 2;
    // Outline first, then the fill one pixel in.
    c->ellipse(fx, fy, fw_rx + 1, fw_ry + 1, k.outline);
    c->ellipse(hx, hy, hw_rx + 1, hw_ry + 1, k.outline);
    c->ellipse(fx, fy, fw_rx, fw_ry, k.wing);
    c->ellipse(hx, hy, hw_rx, hw_ry, k.wing_light);
    c->ellipse(fx + side * fw_rx / 4, fy - fw_ry / 3, fw_rx / 2, fw_ry / 3, k.wing_light);
    const int spot = span / 12 + 1;
    c->disc(fx + side * fw_rx / 3, fy + fw_ry / 4, spot, k.spot);
    // A dark centre appears only from span 24 on, where spot reaches 3.
    if (spot > 2) c->disc(fx + side * fw_rx / 3, fy + fw_ry / 4, spot / 2, k.outline);
  }
  // Body and head.
  const int bw = span / 14 + 1, bh = span / 4 + 1;
  c->ellipse(cx, cy + bh / 3, bw + 1, bh + 1, k.outline);
  c->ellipse(cx, cy + bh / 3, bw, bh, k.body);
  for (int j = -bh / 2; j < bh; j += 3) c->line(cx - bw + 1, cy + bh / 3 + j, cx + bw - 1, cy + bh / 3 + j, k.outline);
  const int head = bw + 1;
  c->disc(cx, cy - bh * 2 / 3, head, k.outline);
  // The fill radius is clamped to 1 so the head never vanishes.
  c->disc(cx, cy - bh * 2 / 3, head - 1 > 0 ? head - 1 : 1, k.body);
  // Feathered antennae.
  const int ay = cy - bh * 2 / 3 - head;
  const int al = span / 5 + 2;
  c->line(cx - 1, ay, cx - al / 2 - 1, ay - al, k.outline);
  c->line(cx + 1, ay, cx + al / 2 + 1, ay - al, k.outline);
}

}  // namespace demo
