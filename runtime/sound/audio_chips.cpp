#include "runtime/sound/audio_chips.h"

#include "runtime/sound/fm_shadow.h"

void audio_chips_init() {
  fm_init();
  psg_reset();
  shadow_arm();
}

int audio_chips_state_write(FILE* f) { return fm_state_write(f) && psg_state_write(f) ? 1 : 0; }

int audio_chips_state_read(FILE* f) { return fm_state_read(f) && psg_state_read(f) ? 1 : 0; }
