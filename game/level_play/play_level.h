// The level play loop and the player control from the pad.
#pragma once

namespace game {

// $003882: one level from its first frame to its result (LevelResult, the
// sub-area mark and the score bonus are what it leaves behind).
void play_level();

// $004D6A: the player slot CurrentSlot selects, moved from its pad word
// (the long at 4(A7)): walking, crouching, the shot request, the jump rise,
// the view scroll, and the pause with the button sequence to the level
// select.
void player_update();

// The checkpoint step of every pass of the frame loop ($003E5E-$004CD3):
// the two horizontal scroll locks, the checkpoints passed and the lock that
// holds the view at the checkpoint a restart began from. Makes no call;
// falls into the palette step.
void play_level_checkpoint_step();

}  // namespace game
