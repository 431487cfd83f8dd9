// The Z80 sound processor core. A leaf: it touches only the Z80State record
// and reaches memory and ports through the record's four callbacks.
//
// z80_core_step runs one instruction (or one halted no-op) and then takes a
// pending NMI or maskable interrupt. The executors below are the stepping
// machinery itself; they are public because mode-0 interrupt acceptance and
// the tests feed them opcodes directly. Each one receives an opcode byte that
// has already been fetched (PC is past it) and reads any further bytes at PC.
#pragma once
#include "runtime/common/types.h"
#include "runtime/sound/z80_state.h"

// Power-on reset: callbacks and user pointer cleared, A = F = $FF,
// SP = $FFFF, everything else 0. State bits 5-7, the reserved word, the
// carried cycles and the line clock keep their values. The caller installs
// the callbacks afterwards.
void z80_core_reset(Z80State* z);

// The console's reset pulse (the 68000 holding and releasing the Z80 reset),
// applied by the scheduler before the next step: IFF1, IFF2, HALT, IRQ line
// and NMI request cleared, PC $0000, EI delay 0, interrupt mode 0, data-bus
// byte $FF. Every other register, the callbacks and the counters stay.
void z80_core_reset_pulse(Z80State* z);

// One instruction plus interrupt acceptance; every T-state spent is added to
// z->cycles.
void z80_core_step(Z80State* z);

// Unprefixed opcode (also the mode-0 interrupt path).
void z80_core_exec(Z80State* z, u8 opcode);
// Second byte after $CB.
void z80_core_exec_cb(Z80State* z, u8 opcode);
// Byte after $DD (index = &z->ix) or $FD (index = &z->iy).
void z80_core_exec_ddfd(Z80State* z, u8 opcode, u16* index);
// Last byte of DD CB d op / FD CB d op; address = index + d, WZ already set.
void z80_core_exec_xycb(Z80State* z, u8 opcode, u16 address);
// Second byte after $ED.
void z80_core_exec_ed(Z80State* z, u8 opcode);

// The active F in architectural order (S Z Y H X P/V N C from bit 7 down),
// for every reader outside the core (digests, snapshots, debuggers).
u8 z80_core_flags(const Z80State* z);
// Stores an architectural-order flag byte as the active F.
void z80_core_set_flags(Z80State* z, u8 flags);
