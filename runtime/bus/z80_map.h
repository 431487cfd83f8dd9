// The Z80's view of the machine: its memory map over the BusRecord, the
// callbacks machine_init installs in the Z80State, the VDP's DMA source read,
// and the clocks that stamp Z80-side sound writes.
#pragma once
#include "runtime/bus/machine_record.h"
#include "runtime/common/types.h"

u8 z80_mem_read(BusRecord* bus, u16 address);
void z80_mem_write(BusRecord* bus, u16 address, u8 value);

// Z80State callbacks; user is the BusRecord.
u8 z80_read_cb(void* user, u16 address);
void z80_write_cb(void* user, u16 address, u8 value);
// Ports alias the memory map at B x 256 + port.
u8 z80_port_in(Z80State* z, u8 port);
void z80_port_out(Z80State* z, u8 port, u8 value);

// VDP DMA source read: a 68000 word with the map's normal side effects. The
// context is unused (the machine's own bus is read).
u16 vdp_dma_read(void* context, u32 address);

u16 z80_current_pc();
// Master clocks since the start of the video frame on the Z80's side:
// line_start_clock + z80_line_clock.
u32 z80_clock_in_frame();
