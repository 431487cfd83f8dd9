// The 68000 memory map over the BusRecord: ROM, work RAM, VDP ports, PSG, the
// Z80 area with the YM2612 status model, the I/O chip with two pads, the Z80
// bus-request and reset lines and the cartridge SRAM window. There is no byte
// read with side effects: byte reads pick a byte of the even word.
#pragma once
#include "runtime/bus/machine_record.h"
#include "runtime/common/types.h"
#include "runtime/engine/tick_types.h"

constexpr u32 kTimerBUnit = 16128;  // master clocks per Timer B count
constexpr u32 kSramMaxSize = 16384;

void bus_init(BusRecord* bus, VdpState* vdp);

u16 bus_read16(BusRecord* bus, u32 address);
void bus_write16(BusRecord* bus, u32 address, u16 value);
void bus_write8(BusRecord* bus, u32 address, u8 value);
u16 bus_peek16(BusRecord* bus, u32 address);
u8 bus_peek8(BusRecord* bus, u32 address);

// I/O chip ($A10000-$A1001F) register read, and a pad's data-register value.
u8 io_read(BusRecord* bus, u32 address);
u8 pad_read(BusRecord* bus, int port);
// Per tick, ports 0 and 1 of g_machine's bus; other ports are ignored.
// pad_set_buttons also restarts the six-button TH count.
void pad_set_buttons(int port, u16 buttons);
void pad_set_six_button(int port, int flag);

// Pad button bits of port_buttons are the FrameInput bits (kPadUp ...).

// Cartridge SRAM window. The header window ("RA" at $1B0) wins over a later
// sram_set_range. The window is mapped only after the game enables it.
void sram_from_header(BusRecord* bus);
void sram_set_range(BusRecord* bus, u32 start, u32 end);
u32 sram_size(const BusRecord* bus);  // 0 without a window
u8* sram_data(BusRecord* bus);        // the 16 KiB array

// YM2612 Timer B status model. Times are absolute master clocks.
void timerb_update(BusRecord* bus, u64 time);
void ym_write_model(BusRecord* bus, int port, u8 value, u64 time);

// 68000-side clocks: the stamp of a sound write within the frame
// (frame_cycles x 7 + master_clock_base) and the absolute time of the model.
u32 bus_sound_stamp();
u64 bus_absolute_clock();
// Z80-side absolute time of the model: video_frame_count x 896,040 +
// z80_clock_in_frame().
u64 bus_z80_absolute_clock();
