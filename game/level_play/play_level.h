// The level play loop's steps that are built natively so far. play_level is
// one 68000 routine; its native form calls these steps in their place.
#pragma once

namespace game {

// The checkpoint step of every pass of the frame loop ($003E5E-$004CD3):
// the two horizontal scroll locks, the checkpoints passed and the lock that
// holds the view at the checkpoint a restart began from. Makes no call;
// falls into the palette step.
void play_level_checkpoint_step();

}  // namespace game
