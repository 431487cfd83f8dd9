// The frame ring: one machine snapshot for each of the last 600 frames, so
// that command-server queries can look back without pausing the game. The
// host captures into it after every frame it runs, only while the command
// server exists. The producers also serve the live-state commands.
#pragma once
#include "runtime/common/types.h"

constexpr u32 kFrameRingSlots = 600;

struct M68kSnapshot {
  u32 d[8];
  u32 a[8];  // a[7] is the active stack pointer
  u32 usp;
  u32 pc;
  u16 sr;
  u8 c, v, z, n, x, s;  // SR bits 0-4 and 13, as 0 or 1
  u8 imask;             // SR bits 8-10
};

struct Z80Snapshot {
  u8 a, f, b, c, d, e, h, l;  // f in the Z80's own bit order
  u8 a_alt, f_alt, b_alt, c_alt, d_alt, e_alt, h_alt, l_alt;
  u8 ixh, ixl, iyh, iyl;
  u8 i, r;
  u16 sp, pc;
  u8 iff;
  u8 irq_pending;
  u8 ram[8192];
  u8 bus_requested;
  u8 reset_held;
  u16 bank;  // low 16 bits of the bank register
};

struct VdpSnapshot {
  u32 plane_a, plane_b, window, sprite_table, hscroll;
  u32 access_addr;
  u16 access_code;
  u8 increment, display, vint, hint, h40, v30, shadow_hl, bg_color, hint_int;
  u8 plane_w_shift, plane_h_mask, hscroll_mask, vscroll_mode, in_vblank;
  u8 dma, dma_mode;
  u16 dma_len;
  u32 dma_src;  // in words, as programmed
  u8 vram[65536];
  u16 cram[64];
  u16 vsram[64];  // 40 words, then zeros
};

struct FrameSnapshot {
  u32 frame;
  M68kSnapshot m68k;
  Z80Snapshot z80;
  VdpSnapshot vdp;
  u8 fm_image[1024];  // nothing fills the chip images
  u16 fm_length;
  u8 psg_image[256];
  u16 psg_length;
  u8 wram[65536];     // byte i is $FF0000 + i
  u8 game_data[256];  // zero: this game has no game-data hook
  s32 verify_pass;    // -1: no verification pass exists
};

struct FrameRing {
  FrameSnapshot* slots;  // kFrameRingSlots, reserved at the first capture
  u32 next_frame;        // last captured frame + 1; 0 before any
  u32 last_frame;        // last captured frame; 0 before any
};

extern FrameRing g_frame_ring;

// Captures the machine into the slot of frame; returns frame + 1. Only a
// failure to reserve the ring (logged once) skips the capture.
u32 frame_ring_capture(u32 frame);
// The presence rule every reader uses.
bool frame_ring_present(u32 frame);
// The stored snapshot of a present frame, else null.
const FrameSnapshot* frame_ring_get(u32 frame);
// Empties the ring and gives its memory back, as before the first capture.
void frame_ring_reset();

void snapshot_m68k(M68kSnapshot* out);
void snapshot_z80(Z80Snapshot* out);
void snapshot_vdp(VdpSnapshot* out);
void snapshot_work_ram(u8* out);
