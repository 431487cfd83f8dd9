// Per-scanline interrupt timing and the display-mode queries.
#include "runtime/vdp/vdp.h"

int vdp_active_height(const VdpState* v) { return (v->reg[1] & 0x08) ? 240 : 224; }

int vdp_output_height(const VdpState* v) {
  return vdp_active_height(v) << vdp_interlace2(v);
}

int vdp_line_timing(VdpState* v, int line) {
  // The height is read at every call, so a 30-row switch mid-frame moves
  // (or skips) this frame's vertical interrupt.
  const int height = vdp_active_height(v);
  int due = 0;
  v->line = u16(line);
  if (line < height) {
    if (v->hint_counter) {
      --v->hint_counter;
    } else {
      v->hint_counter = v->reg[10];
      if (v->reg[0] & 0x10) due |= kVdpLineHint;
    }
  } else {
    v->hint_counter = v->reg[10];
    if (line == height) {
      v->in_vblank = 1;
      v->vint_occurred = 1;
      if (v->reg[1] & 0x20) due |= kVdpLineVint;
    }
  }
  if (line == 0) v->in_vblank = 0;
  return due;
}
