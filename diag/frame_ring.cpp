/*
 * Keeps a snapshot of the machine for each recent frame in a 600-slot ring indexed by frame number
 * modulo 600: 68000 and Z80 registers, Z80 RAM, VDP registers and memories, and work RAM.
 * frame_ring_capture reserves the ring on its first call, fills the slot through the snapshot_*
 * producers, then advances next_frame. frame_ring_present and frame_ring_get use next_frame and
 * the slot's stored frame number to decide whether a frame is still held. frame_ring_reset frees
 * the ring and returns it to its state before any capture.
 */
#include "diag/frame_ring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/spec.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/registers.h"
#include "runtime/sound/z80_state.h"

FrameRing g_frame_ring = {};

namespace {
bool g_reserve_failed = false;

bool ring_reserve() {
  if (g_frame_ring.slots) return true;
  // After one failed calloc every capture skips at once; only frame_ring_reset lets it try again.
  if (g_reserve_failed) return false;
  // About 85 MB, kept for the whole run; calloc leaves untouched pages to the
  // kernel until a capture writes them.
  g_frame_ring.slots =
      static_cast<FrameSnapshot*>(std::calloc(kFrameRingSlots, sizeof(FrameSnapshot)));
  if (!g_frame_ring.slots) {
    g_reserve_failed = true;
    std::fprintf(stderr, "[cmd] cannot reserve the frame ring (%zu bytes); frames are not kept\n",
                 size_t(kFrameRingSlots) * sizeof(FrameSnapshot));
    return false;
  }
  return true;
}

// Mirrors bit i to bit 7 - i: $01 becomes $80, and $13 becomes $C8.
u8 reverse_bits(u8 v) {
  u8 r = 0;
  for (int i = 0; i < 8; ++i)
    if (v & (1u << i)) r |= u8(0x80u >> i);
  return r;
}
}  // namespace

void snapshot_m68k(M68kSnapshot* out) {
  std::memset(out, 0, sizeof(*out));
  std::memcpy(out->d, g_regs.d, sizeof(out->d));
  std::memcpy(out->a, g_regs.a, sizeof(out->a));
  out->usp = g_regs.usp;
  out->pc = g_regs.pc;
  out->sr = g_regs.sr;
  const u16 sr = g_regs.sr;
  out->c = sr & 1;
  out->v = (sr >> 1) & 1;
  out->z = (sr >> 2) & 1;
  out->n = (sr >> 3) & 1;
  out->x = (sr >> 4) & 1;
  out->s = (sr >> 13) & 1;
  out->imask = (sr >> 8) & 7;
}

void snapshot_z80(Z80Snapshot* out) {
  std::memset(out, 0, sizeof(*out));
  const Z80State& z = g_machine.z80;
  out->a = z.a;
  // The core keeps the active F bit-reversed; F' is already in Z80 order.
  out->f = reverse_bits(z.f);
  out->b = z.b;
  out->c = z.c;
  out->d = z.d;
  out->e = z.e;
  out->h = z.h;
  out->l = z.l;
  out->a_alt = z.a_alt;
  out->f_alt = z.f_alt;
  out->b_alt = z.b_alt;
  out->c_alt = z.c_alt;
  out->d_alt = z.d_alt;
  out->e_alt = z.e_alt;
  out->h_alt = z.h_alt;
  out->l_alt = z.l_alt;
  out->ixh = u8(z.ix >> 8);
  out->ixl = u8(z.ix);
  out->iyh = u8(z.iy >> 8);
  out->iyl = u8(z.iy);
  out->i = z.i;
  out->r = z.r;
  out->sp = z.sp;
  out->pc = z.pc;
  out->iff = (z.state & kZ80Iff1) ? 1 : 0;
  out->irq_pending = (z.state & kZ80IrqLine) ? 1 : 0;
  std::memcpy(out->ram, g_machine.bus.z80_ram, sizeof(out->ram));
  out->bus_requested = g_machine.bus.busreq ? 1 : 0;
  out->reset_held = g_machine.bus.reset_off == 0 ? 1 : 0;
  out->bank = u16(g_machine.bus.bank);
}

void snapshot_vdp(VdpSnapshot* out) {
  std::memset(out, 0, sizeof(*out));
  const VdpState& v = g_machine.vdp;
  const u8* r = v.reg;
  // Table bases come from the register fields: for example, r[2] = $30 gives $30 << 10 = $C000,
  // and r[4] = $07 gives $07 << 13 = $E000.
  out->plane_a = u32(r[2] & 0x38) << 10;
  out->plane_b = u32(r[4] & 0x07) << 13;
  out->window = u32(r[3] & 0x3E) << 10;
  out->sprite_table = u32(r[5] & 0x7F) << 9;
  out->hscroll = u32(r[13] & 0x3F) << 10;
  out->access_addr = v.address;
  out->access_code = v.code;
  out->increment = r[15];
  out->display = (r[1] >> 6) & 1;
  out->vint = (r[1] >> 5) & 1;
  out->hint = (r[0] >> 4) & 1;
  out->h40 = (r[12] & 0x81) ? 1 : 0;
  out->v30 = (r[1] >> 3) & 1;
  out->shadow_hl = (r[12] >> 3) & 1;
  out->bg_color = r[7] & 0x3F;
  out->hint_int = r[10];
  static const u8 kShift[4] = {5, 6, 6, 7};
  static const u8 kMask[4] = {31, 63, 63, 127};
  // The two-bit size fields of register 16 index the tables: r[16] = $11 gives a width shift of 6
  // and a height mask of 63.
  out->plane_w_shift = kShift[r[16] & 3];
  out->plane_h_mask = kMask[(r[16] >> 4) & 3];
  out->hscroll_mask = r[11] & 3;
  out->vscroll_mode = (r[11] >> 2) & 1;
  out->in_vblank = v.in_vblank;
  out->dma = (r[1] >> 4) & 1;
  out->dma_mode = r[23] >> 6;
  out->dma_len = u16((r[20] << 8) | r[19]);
  // A 23-bit word address built from the low 7 bits of register 23 and registers 22 and 21;
  // register 23's top two bits are dma_mode.
  out->dma_src = (u32(r[23] & 0x7F) << 16) | (u32(r[22]) << 8) | r[21];
  std::memcpy(out->vram, v.vram, sizeof(out->vram));
  std::memcpy(out->cram, v.cram, sizeof(v.cram));
  // Copied by the source's size, so any words of the field beyond it stay zero from the memset.
  std::memcpy(out->vsram, v.vsram, sizeof(v.vsram));
}

void snapshot_work_ram(u8* out) { std::memcpy(out, g_work_ram.bytes, kWorkRamSize); }

u32 frame_ring_capture(u32 frame) {
  g_frame_ring.last_frame = frame;
  // last_frame moves even when no ring can be had, and frame + 1 is returned either way, so the
  // caller's count goes on.
  if (!ring_reserve()) return frame + 1;
  FrameSnapshot* s = &g_frame_ring.slots[frame % kFrameRingSlots];
  // Every field is written below or must read zero; the producers clear
  // their own records, so only the rest needs clearing here.
  s->frame = frame;
  s->verify_pass = -1;
  snapshot_m68k(&s->m68k);
  snapshot_z80(&s->z80);
  snapshot_vdp(&s->vdp);
  snapshot_work_ram(s->wram);
  std::memset(s->fm_image, 0, sizeof(s->fm_image));
  s->fm_length = 0;
  std::memset(s->psg_image, 0, sizeof(s->psg_image));
  s->psg_length = 0;
  std::memset(s->game_data, 0, sizeof(s->game_data));
  if (g_spec && g_spec->frame_ring_game_data) g_spec->frame_ring_game_data(s->game_data);
  // Set only after a full capture, so readers never count a frame whose slot was not written.
  g_frame_ring.next_frame = frame + 1;
  return frame + 1;
}

bool frame_ring_present(u32 frame) {
  const u32 c = g_frame_ring.next_frame;
  // Held frames are c - 600 .. c - 1; with c = 1000, that is frames 400..999. The slot's stored
  // frame must also match, which rules out a frame in that window that was never captured.
  if (c == 0 || !g_frame_ring.slots) return false;
  if (frame >= c) return false;
  if (c > kFrameRingSlots && frame < c - kFrameRingSlots) return false;
  return g_frame_ring.slots[frame % kFrameRingSlots].frame == frame;
}

const FrameSnapshot* frame_ring_get(u32 frame) {
  return frame_ring_present(frame) ? &g_frame_ring.slots[frame % kFrameRingSlots] : nullptr;
}

void frame_ring_reset() {
  std::free(g_frame_ring.slots);
  g_frame_ring.slots = nullptr;
  g_reserve_failed = false;
  g_frame_ring.next_frame = 0;
  g_frame_ring.last_frame = 0;
}
