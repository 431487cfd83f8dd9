// The demo game's moth, drawn at any size: the player's forms, the cursor
// figure and the pictures share it.
#pragma once
#include "tests/fixture_game/demo/art.h"

namespace demo {

struct MothColours {
  u8 outline, wing, wing_light, spot, body;
};

// A moth seen from above, centred on (cx, cy), wings spanning about span
// pixels; wings 0 spread, 1 half raised, 2 folded up.
void draw_moth(Canvas* c, int cx, int cy, int span, int wings, const MothColours& k);

}  // namespace demo
