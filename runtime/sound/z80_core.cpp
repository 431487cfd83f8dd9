// Z80 stepping: power-on reset, one instruction per step, then NMI and
// maskable interrupt acceptance.
#include <cstdio>

#include "runtime/sound/z80.h"
#include "runtime/sound/z80_ops.h"

using namespace z80ops;

void z80_core_reset(Z80State* z) {
  z->mem_read = nullptr;
  z->mem_write = nullptr;
  z->port_in = nullptr;
  z->port_out = nullptr;
  z->user = nullptr;
  z->cycles = 0;
  z->pc = 0x0000;
  z->sp = 0xFFFF;
  z->ix = 0;
  z->iy = 0;
  z->wz = 0;
  z->a = 0xFF;
  z->f = 0xFF;  // all flags set reads the same in either bit order
  z->b = z->c = z->d = z->e = z->h = z->l = 0;
  z->a_alt = z->b_alt = z->c_alt = z->d_alt = z->e_alt = z->h_alt = z->l_alt = 0;
  z->f_alt = 0;
  z->i = 0;
  z->r = 0;
  z->ei_delay = 0;
  z->im = 0;
  z->data_bus = 0;
  // Only the interrupt and halt bits are cleared; every other state bit, among them bits 5-7,
  // keeps its value.
  z->state &= static_cast<u8>(~(kZ80Iff1 | kZ80Iff2 | kZ80Halt | kZ80IrqLine | kZ80Nmi));
}

void z80_core_reset_pulse(Z80State* z) {
  z->state &= static_cast<u8>(~(kZ80Iff1 | kZ80Iff2 | kZ80Halt | kZ80IrqLine | kZ80Nmi));
  z->pc = 0x0000;
  z->ei_delay = 0;
  z->im = 0;
  z->data_bus = 0xFF;
}

u8 z80_core_flags(const Z80State* z) { return get_f(z); }
void z80_core_set_flags(Z80State* z, u8 flags) { set_f(z, flags); }

static void z80_accept_interrupts(Z80State* z) {
  // An NMI is taken even with IFF1 clear and ahead of any maskable request. Clearing only IFF1
  // leaves IFF2 holding the old enable, which RETN copies back.
  if (z->state & kZ80Nmi) {
    z->cycles += 11;
    r_advance(z);
    z->state &= static_cast<u8>(~(kZ80Iff1 | kZ80Halt | kZ80Nmi));
    push(z, z->pc);
    z->pc = 0x0066;
    z->wz = 0x0066;
    return;
  }
  // A maskable interrupt needs both IFF1 and the IRQ line. Acceptance clears the line, so each
  // assertion is taken once.
  if ((z->state & (kZ80Iff1 | kZ80IrqLine)) != (kZ80Iff1 | kZ80IrqLine)) return;
  z->state &= static_cast<u8>(~(kZ80Iff1 | kZ80Iff2 | kZ80Halt | kZ80IrqLine));
  r_advance(z);
  switch (z->im) {
    case 0:
      // The interrupting device's byte runs as an instruction; further
      // bytes it needs come from memory at PC.
      z->cycles += 11;
      // z80_core_exec adds the opcode's own table count and R step on top of these 11, so RST $38
      // ($FF) from the bus costs 11 + 11 = 22.
      z80_core_exec(z, z->data_bus);
      break;
    case 1:
      z->cycles += 13;
      push(z, z->pc);
      z->pc = 0x0038;
      z->wz = 0x0038;
      break;
    case 2: {
      z->cycles += 19;
      // For example I = $12 and bus byte $FF read the handler address at $12FF.
      u16 vector = static_cast<u16>((z->i << 8) | z->data_bus);
      u16 target = rd16(z, vector);
      push(z, z->pc);
      z->pc = target;
      z->wz = target;
      break;
    }
    default:
      std::fprintf(stderr, "unsupported interrupt mode %d\n", static_cast<int>(z->im));
      break;
  }
}

void z80_core_step(Z80State* z) {
  u8 op = 0x00;  // a halted core executes NOPs without fetching
  if (!(z->state & kZ80Halt)) op = fetch(z);
  z80_core_exec(z, op);

  // EI sets the delay to 1. The step that ran EI raises IFF1 and IFF2 here and returns without
  // accepting anything, so the instruction after EI always runs before any interrupt, an NMI
  // included.
  if (z->ei_delay) [[unlikely]] {
    u8 was = z->ei_delay;
    z->ei_delay = static_cast<u8>(was - 1);
    if (was == 1) z->state |= kZ80Iff1 | kZ80Iff2;
    return;
  }
  u8 s = z->state;
  if ((s & kZ80Nmi) || (s & (kZ80Iff1 | kZ80IrqLine)) == (kZ80Iff1 | kZ80IrqLine)) [[unlikely]]
    z80_accept_interrupts(z);
}
