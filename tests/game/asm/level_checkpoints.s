| The checkpoint step of play_level, run by the tests as a routine of its
| own: entered where the scroll refresh falls into it, and ended by an RTS
| placed where the palette step begins.
        .include "level_play/level_checkpoint_step.inc"

        .org    0x003E5E
checkpoint_step:
        checkpoint_step
        rts
