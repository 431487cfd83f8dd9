// The level play loop and the player control from the pad.
#pragma once

namespace game {

// $003882: one level from its first frame to its result (LevelResult, the
// sub-area mark and the score bonus are what it leaves behind).
void play_level();

// The checkpoint step of every pass of the frame loop ($003E5E-$004CD3):
// the two horizontal scroll locks, the checkpoints passed and the lock that
// holds the view at the checkpoint a restart began from. Makes no call;
// falls into the palette step.
void play_level_checkpoint_step();

}  // namespace game
