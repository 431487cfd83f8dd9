// Whether the picture of a level shows any plane-B cell that the level's
// map never wrote: the check of the level plays of both images (the fixture
// game and the demo game share the maps, the routines and the plane layout).
//
//   if (fg::in_level_play()) EXPECT_EQ(fg::playfield_check().holes, "");
#pragma once
#include <string>

namespace fg {

// The play loop runs: the level's frame hook is installed and the attempt
// has no result yet (between attempts the set-up clears and redraws the
// planes while the picture is on).
bool in_level_play();

struct PlayfieldCheck {
  // The cells of plane B that the playfield shows with the VDP's present
  // scroll values (every pixel of the lines above the status bar's place,
  // across the display's width) and that hold a tile word no block of the
  // level's map expands to (the map in use: `BlockMap`, `MapWidth` x
  // `MapHeight`); one line per such cell, "" when there is none. A cell
  // left as the plane's clearing left it, or streamed from past the map's
  // end, shows there.
  std::string holes;
  // The scroll shown is that of a counter past its wrap limit: the
  // frame's blank came while a pass of the play loop had moved the view
  // but not yet wrapped the counter and moved the block window (a pass
  // that ran past its frame), and the frame hook's scroll refresh showed
  // the counter as it was. Such a frame can show a line or two of the
  // plane beyond the window, whatever the data.
  bool unwrapped = false;
};
PlayfieldCheck playfield_check();

}  // namespace fg
