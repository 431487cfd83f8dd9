#include "runtime/sound/audio_chips.h"

#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/ym2612.h"

void audio_chips_init() {
  fm_init();
  psg_reset();
  shadow_arm();
}

int audio_chips_state_write(FILE* f) { return fm_state_write(f) && psg_state_write(f) ? 1 : 0; }

// The PSG block can only be judged after the FM block has been taken, so the
// FM chip's state is kept aside and put back when the PSG block is refused:
// a refused pair leaves both chips as they were.
int audio_chips_state_read(FILE* f) {
  static u8 fm_before[kYmStateBytes + 28 + 4 * kFmBufferCapacity];
  const u64 kept = fm_section_save(fm_before, sizeof fm_before);
  if (!fm_state_read(f)) return 0;
  if (psg_state_read(f)) return 1;
  if (kept) fm_section_load(fm_before, kept);
  return 0;
}
