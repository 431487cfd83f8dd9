// Start-up of the sound chips and the chip blocks of native save files.
#pragma once
#include <cstdio>

#include "runtime/sound/fm_chip.h"
#include "runtime/sound/psg.h"

// fm_init, psg_reset, then shadow_arm.
void audio_chips_init();
// The FM block followed by the PSG block; 1 on success.
int audio_chips_state_write(FILE* f);
int audio_chips_state_read(FILE* f);
