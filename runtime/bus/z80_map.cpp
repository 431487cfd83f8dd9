// The Z80's memory map: its own 8 KiB RAM, the YM2612 ports (with the Timer
// B model on the Z80's clock), the bank shift register, the PSG and a 32 KiB
// window into 68000 space selected by the bank.
#include "runtime/bus/z80_map.h"

#include "runtime/bus/bus.h"
#include "runtime/bus/memory.h"
#include "runtime/sound/audio_queue.h"

namespace {

constexpr u8 kPsgPort = 4;

inline u32 window_address(const BusRecord* bus, u16 a) {
  return ((bus->bank << 15) + (a - 0x8000u)) & 0xFFFFFF;
}

}  // namespace

u16 z80_current_pc() { return g_machine.z80.pc; }

u8 z80_mem_read(BusRecord* bus, u16 a) {
  if (a < 0x4000) return bus->z80_ram[a & 0x1FFF];
  if (a < 0x6000) {
    timerb_update(bus, bus_z80_absolute_clock());
    return bus->ym_status;
  }
  if (a < 0x8000) return 0xFF;
  u32 m = window_address(bus, a);
  if (m >= 0xA00000 && m <= 0xA0FFFF && (m & 0xFFFF) < 0x2000) return bus->z80_ram[m & 0x1FFF];
  if (bus->sram_enabled && bus->sram_present && m >= bus->sram_start && m <= bus->sram_end)
    return bus->sram[m - bus->sram_start];
  u16 w = bus_read16(bus, m & ~1u);
  return (m & 1) ? u8(w) : u8(w >> 8);
}

void z80_mem_write(BusRecord* bus, u16 a, u8 v) {
  if (a < 0x4000) {
    bus->z80_ram[a & 0x1FFF] = v;
    return;
  }
  if (a < 0x6000) {
    u8 port = a & 3;
    ym_write_model(bus, port, v, bus_z80_absolute_clock());
    sound_write_source_pc = g_machine.z80.pc;
    audio_queue_push(z80_clock_in_frame(), port, v);
    return;
  }
  if (a < 0x6100) {
    // One bit per write enters at bit 8; nine writes make a bank number.
    bus->bank = ((bus->bank >> 1) + (u32(v & 1) << 8)) & 0x1FF;
    return;
  }
  if (a == 0x7F11) {
    sound_write_source_pc = g_machine.z80.pc;
    audio_queue_push(z80_clock_in_frame(), kPsgPort, v);
    return;
  }
  if (a < 0x8000) return;
  bus_write8(bus, window_address(bus, a), v);
}

u8 z80_read_cb(void* user, u16 address) {
  return z80_mem_read(static_cast<BusRecord*>(user), address);
}

void z80_write_cb(void* user, u16 address, u8 value) {
  z80_mem_write(static_cast<BusRecord*>(user), address, value);
}

u8 z80_port_in(Z80State* z, u8 port) {
  return z80_mem_read(static_cast<BusRecord*>(z->user), u16((z->b << 8) | port));
}

void z80_port_out(Z80State* z, u8 port, u8 value) {
  z80_mem_write(static_cast<BusRecord*>(z->user), u16((z->b << 8) | port), value);
}

u16 vdp_dma_read(void*, u32 address) { return bus_read16(&g_machine.bus, address); }
