// The 68000 memory map and the chips that live on it without a record of
// their own: the I/O chip with its pads, the cartridge SRAM window, the Z80
// bus lines and the program's model of the YM2612 Timer B flag.
#include "runtime/bus/bus.h"

#include <cstring>

#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/scheduler_state.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/vdp/vdp.h"

namespace {

constexpr u8 kPsgPort = 4;

inline bool sram_hit(const BusRecord* bus, u32 a) {
  return bus->sram_enabled && bus->sram_present && a >= bus->sram_start &&
         a <= bus->sram_end;
}

// The word of the window at a; a word at the window's last byte takes its
// low byte from the first one.
inline u16 sram_word(const BusRecord* bus, u32 a) {
  u32 off = a - bus->sram_start;
  u32 next = off + 1 == bus->sram_length ? 0 : off + 1;
  return u16((bus->sram[off] << 8) | bus->sram[next]);
}

inline u16 rom_word(u32 a) {
  // The byte after the last one of the 4 MiB space lies outside the image.
  if (a + 1 < kRomImageCapacity) return be_load16(&g_rom.bytes[a]);
  return u16(g_rom.bytes[a] << 8);
}

inline u16 ram_word(u32 a) {
  return u16((g_work_ram.bytes[a & 0xFFFF] << 8) | g_work_ram.bytes[(a + 1) & 0xFFFF]);
}

inline u16 z80_ram_word(const BusRecord* bus, u32 low) {
  return u16((bus->z80_ram[low & 0x1FFF] << 8) | bus->z80_ram[(low + 1) & 0x1FFF]);
}

// Everything of the map that is neither the SRAM window, ROM nor work RAM.
// peek selects the side-effect-free variant.
u16 read_ports(BusRecord* bus, u32 a, bool peek) {
  if (a >= 0xC00000) {
    if (a <= 0xC00003) return peek ? vdp_data_peek(bus->vdp) : vdp_data_read(bus->vdp);
    if (a <= 0xC00007) return peek ? vdp_status_peek(bus->vdp) : vdp_status_read(bus->vdp);
    if (a <= 0xC0000F) return vdp_hv_counter(bus->vdp);
    return 0xFFFF;
  }
  if (a < 0xA00000) return 0xFFFF;
  if (a <= 0xA0FFFF) {
    u32 low = a & 0xFFFF;
    if (low < 0x2000) return z80_ram_word(bus, low);
    if (low < 0x6000) {
      if (!peek) timerb_update(bus, bus_absolute_clock());
      return u16(bus->ym_status * 0x0101u);
    }
    return 0xFFFF;
  }
  if (a <= 0xA1001F && a >= 0xA10000) return io_read(bus, a);
  if (a == 0xA11100) return bus->busreq ? 0x0000 : 0x0100;
  if (a == 0xA11200) return bus->reset_off ? 0x0100 : 0x0000;
  return 0xFFFF;
}

void io_write(BusRecord* bus, u32 a, u8 d) {
  switch (a & 0x1E) {
    case 0x02:
    case 0x04: {
      int p = (a & 0x1E) == 0x02 ? 0 : 1;
      u8 th = d & 0x40;
      // Six-button pads count falling TH edges within the tick.
      if (bus->six_button[p] == 1 && bus->th_state[p] != 0 && th == 0 && bus->th_count[p] < 255)
        ++bus->th_count[p];
      bus->th_state[p] = th;
      bus->pad_data[p] = d;
      break;
    }
    case 0x06:
      bus->port3_data = d;
      break;
    case 0x08:
    case 0x0A:
    case 0x0C:
      bus->pad_control[((a & 0x1E) - 0x08) >> 1] = d;
      break;
    default:
      break;  // version and serial registers take no writes
  }
}

void ym_port_write(BusRecord* bus, u32 port, u8 value) {
  ym_write_model(bus, int(port), value, bus_absolute_clock());
  sound_write_source_pc = 0xFFFF;
  audio_queue_push(bus_sound_stamp(), u8(port), value);
}

void psg_write(u8 value) {
  sound_write_source_pc = 0xFFFF;
  audio_queue_push(bus_sound_stamp(), kPsgPort, value);
}

}  // namespace

void bus_init(BusRecord* bus, VdpState* vdp) {
  std::memset(bus, 0, sizeof *bus);
  bus->vdp = vdp;
  bus->io_version = 0x80;
}

u16 bus_read16(BusRecord* bus, u32 a) {
  a &= 0xFFFFFF;
  if (bus->sram_enabled && sram_hit(bus, a)) return sram_word(bus, a);
  if (a < 0x400000) return rom_word(a);
  if (a >= 0xFF0000) return ram_word(a);
  return read_ports(bus, a, false);
}

u16 bus_peek16(BusRecord* bus, u32 a) {
  a &= 0xFFFFFF;
  if (sram_hit(bus, a)) return sram_word(bus, a);
  if (a < 0x400000) return rom_word(a);
  if (a >= 0xFF0000) return ram_word(a);
  return read_ports(bus, a, true);
}

u8 bus_peek8(BusRecord* bus, u32 a) {
  a &= 0xFFFFFF;
  if (a >= 0xA00000 && a <= 0xA0FFFF && (a & 0xFFFF) < 0x2000) return bus->z80_ram[a & 0x1FFF];
  if (sram_hit(bus, a)) return bus->sram[a - bus->sram_start];
  u16 w = bus_peek16(bus, a & ~1u);
  return (a & 1) ? u8(w) : u8(w >> 8);
}

void bus_write16(BusRecord* bus, u32 a, u16 v) {
  a &= 0xFFFFFF;
  // The VDP's data and control ports first: most writes that come here are
  // theirs (work RAM has its own inline path). Only the SRAM window, when
  // mapped, could lie over them.
  if (a - 0xC00000u <= 7u && !bus->sram_enabled) {
    if (a <= 0xC00003)
      vdp_data_write(bus->vdp, v);
    else
      vdp_control_write(bus->vdp, v);
    const u32 stall = vdp_dma_stall_take();
    if (stall) add_wait_cycles(stall);
    return;
  }
  if (a >= 0xFF0000) {
    g_work_ram.bytes[a & 0xFFFF] = u8(v >> 8);
    g_work_ram.bytes[(a + 1) & 0xFFFF] = u8(v);
    return;
  }
  // The window is tested against both ends, as reads are: a write outside it
  // must never index past the 16 KiB array.
  if (bus->sram_enabled && sram_hit(bus, a)) {
    u32 off = a - bus->sram_start;
    bus->sram[off] = u8(v >> 8);
    bus->sram[off + 1 == bus->sram_length ? 0 : off + 1] = u8(v);
    return;
  }
  if (a == 0xA130F0) {
    bus->sram_enabled = v & 1;
    return;
  }
  if (a < 0x400000) return;  // ROM
  if (a >= 0xC00000) {
    if (a <= 0xC0000F) {
      if (a <= 0xC00003)
        vdp_data_write(bus->vdp, v);
      else if (a <= 0xC00007)
        vdp_control_write(bus->vdp, v);
      u32 stall = vdp_dma_stall_take();
      if (stall) add_wait_cycles(stall);
    } else if (a <= 0xC00017) {
      psg_write(u8(v));
    }
    return;
  }
  if (a >= 0xA00000 && a <= 0xA0FFFF) {
    u32 low = a & 0xFFFF;
    if (low < 0x2000)
      bus->z80_ram[low] = u8(v >> 8);
    else if (low >= 0x4000 && low <= 0x4003)
      ym_port_write(bus, low & 3, u8(v));
    return;
  }
  if (a >= 0xA10000 && a <= 0xA1001F) {
    io_write(bus, a, u8(v));
    return;
  }
  if (a == 0xA11100) {
    bus->busreq = (v >> 8) & 1;
    return;
  }
  if (a == 0xA11200) {
    u8 now_off = (v >> 8) & 1;
    if (bus->reset_off == 1 && now_off == 0) bus->reset_pending = 1;
    bus->reset_off = now_off;
    return;
  }
}

void bus_write8(BusRecord* bus, u32 a, u8 b) {
  a &= 0xFFFFFF;
  if (a >= 0xFF0000) {
    g_work_ram.bytes[a & 0xFFFF] = b;
    return;
  }
  if (a >= 0xA00000 && a <= 0xA0FFFF) {
    u32 low = a & 0xFFFF;
    if (low < 0x2000)
      bus->z80_ram[low] = b;
    else if (low >= 0x4000 && low <= 0x4003)
      ym_port_write(bus, low & 3, b);
    return;
  }
  if (a == 0xC00011) {
    psg_write(b);
    return;
  }
  if (bus->sram_enabled && sram_hit(bus, a)) {
    bus->sram[a - bus->sram_start] = b;
    return;
  }
  if (a == 0xA130F0 || a == 0xA130F1) {
    bus->sram_enabled = b & 1;
    return;
  }
  bus_write16(bus, a & ~1u, u16((b << 8) | b));
}

u8 io_read(BusRecord* bus, u32 a) {
  switch (a & 0x1E) {
    case 0x00: return bus->io_version;
    case 0x02: return pad_read(bus, 0);
    case 0x04: return pad_read(bus, 1);
    case 0x06: return 0xFF;
    case 0x08:
    case 0x0A:
    case 0x0C: return bus->pad_control[((a & 0x1E) - 0x08) >> 1];
    default: return 0;
  }
}

u8 pad_read(BusRecord* bus, int p) {
  if (p < 0 || p > 1) return 0xFF;
  u16 released = u16(~bus->port_buttons[p]);
  auto bit = [released](u16 button, int to) { return u8(((released & button) ? 1 : 0) << to); };
  bool th = (bus->pad_data[p] & 0x40) != 0;
  u32 n = bus->six_button[p] ? bus->th_count[p] : 0;
  u8 a_start = bit(kPadA, 4) | bit(kPadStart, 5);
  if (th) {
    if (n >= 3)
      return 0x40 | bit(kPadZ, 0) | bit(kPadY, 1) | bit(kPadX, 2) | bit(kPadMode, 3) |
             bit(kPadB, 4) | bit(kPadC, 5);
    return 0x40 | bit(kPadUp, 0) | bit(kPadDown, 1) | bit(kPadLeft, 2) | bit(kPadRight, 3) |
           bit(kPadB, 4) | bit(kPadC, 5);
  }
  if (n == 3) return a_start;
  if (n >= 4) return 0x0F | a_start;
  return bit(kPadUp, 0) | bit(kPadDown, 1) | a_start;
}

void pad_set_buttons(int port, u16 buttons) {
  if (port < 0 || port > 1) return;
  BusRecord& bus = g_machine.bus;
  bus.port_buttons[port] = buttons;
  bus.th_count[port] = 0;
  bus.th_state[port] = bus.pad_data[port] & 0x40;
}

void pad_set_six_button(int port, int flag) {
  if (port < 0 || port > 1) return;
  g_machine.bus.six_button[port] = flag != 0;
}

namespace {
int sram_accept(BusRecord* bus, u32 start, u32 end) {
  // Compared as end - start so that a range spanning all 32 bits cannot wrap
  // its length to 0 and pass as a window the 16 KiB array cannot back.
  if (end <= start || end - start > kSramMaxSize - 1) return 0;
  bus->sram_present = 1;
  bus->sram_start = start;
  bus->sram_end = end;
  bus->sram_length = end - start + 1;
  return 1;
}
}  // namespace

void sram_from_header(BusRecord* bus) {
  if (g_rom.bytes[0x1B0] != 'R' || g_rom.bytes[0x1B1] != 'A') return;
  sram_accept(bus, be_load32(&g_rom.bytes[0x1B4]) & ~1u, be_load32(&g_rom.bytes[0x1B8]));
}

void sram_set_range(BusRecord* bus, u32 start, u32 end) {
  if (bus->sram_present || start == 0) return;
  sram_accept(bus, start & ~1u, end);
}

u32 sram_size(const BusRecord* bus) { return bus->sram_present ? bus->sram_length : 0; }

u8* sram_data(BusRecord* bus) { return bus->sram; }

void timerb_update(BusRecord* bus, u64 t) {
  if (!bus->timerb_running || bus->timerb_period == 0 || t < bus->timerb_next) return;
  if (bus->ym_reg27 & 0x08) bus->ym_status |= 2;
  // Next overflow strictly after t; overflows missed in between are not counted.
  bus->timerb_next += ((t - bus->timerb_next) / bus->timerb_period + 1) * bus->timerb_period;
}

void ym_write_model(BusRecord* bus, int port, u8 v, u64 t) {
  timerb_update(bus, t);
  int part = (port >> 1) & 1;
  if ((port & 1) == 0) {
    bus->ym_latch[part] = v;
    return;
  }
  if (part == 1) return;
  switch (bus->ym_latch[0]) {
    case 0x26:
      bus->ym_reg26 = v;
      bus->timerb_period = u64(256 - v) * kTimerBUnit;
      break;
    case 0x27:
      if (v & 0x10) bus->ym_status &= u8(~1u);
      if (v & 0x20) bus->ym_status &= u8(~2u);
      bus->ym_reg27 = v;
      if (v & 0x02) {
        if (bus->timerb_period == 0) bus->timerb_period = u64(256 - bus->ym_reg26) * kTimerBUnit;
        bus->timerb_next = t + bus->timerb_period;
        bus->timerb_running = 1;
      } else {
        bus->timerb_running = 0;
      }
      break;
    default:
      break;
  }
}
