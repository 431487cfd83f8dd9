// The console's hardware state outside the 68000: VDP, bus and I/O, Z80.
// Stored raw (90,576 bytes) in save files and, with its pointer words zeroed,
// in the rollback "machine" section.
#pragma once
#include <cstddef>
#include <type_traits>

#include "runtime/common/types.h"
#include "runtime/sound/z80_state.h"
#include "runtime/vdp/vdp_state.h"

// Holds the console's hardware state outside the 68000 as one standard-layout record: the VDP
// part, then the bus and I/O part, then the Z80 part. The static_asserts fix every stored offset,
// so a layout change fails the build instead of shifting the save formats. The serializer in
// machine.cpp walks the named fields in offset order and writes pointer words and padding as zero.
// Loads check the values before adopting them, and live pointers are re-installed afterwards.
struct BusRecord {
  // Not a stored field: it serializes as zero, adopting a load leaves the live word as it was, and
  // machine_init and machine_rewire point it at g_machine.vdp.
  VdpState* vdp;          // 0      (record offset 65,824)
  u8 z80_ram[8192];       // 8
  // machine_record_check refuses any value above 0x1FF.
  u32 bank;               // 8,200  9-bit Z80 bank register
  // The pad arrays are not fields: they are always written as zero and never read back from the
  // data.
  u8 pad_8204[4];         // 8,204
  u8 busreq;              // 8,208
  u8 reset_off;           // 8,209
  u8 reset_pending;       // 8,210
  u8 ym_latch[2];         // 8,211
  u8 ym_reg26;            // 8,213
  u8 ym_reg27;            // 8,214
  u8 ym_status;           // 8,215
  // Must be 0 or 1, like busreq, reset_off and reset_pending, or the load is refused.
  u8 timerb_running;      // 8,216
  u8 pad_217[7];          // 8,217
  u64 timerb_next;        // 8,224
  // Must be a whole number of kTimerBUnit steps, at most 256 of them.
  u64 timerb_period;      // 8,232
  u16 port_buttons[2];    // 8,240
  // Each element must be 0 or 1.
  u8 six_button[2];       // 8,244
  u8 th_count[2];         // 8,246
  u8 th_state[2];         // 8,248
  u8 pad_data[2];         // 8,250
  u8 port3_data;          // 8,252
  u8 pad_control[3];      // 8,253
  u8 io_version;          // 8,256
  u8 sram[16384];         // 8,257
  u8 pad_16641[3];        // 24,641
  // When sram_present is set, sram_length must be 1..kSramMaxSize and sram_end must equal
  // sram_start + sram_length - 1 without wrapping; for example start 0x200000 with length 0x4000
  // needs end 0x203FFF.
  u32 sram_start;         // 24,644
  u32 sram_end;           // 24,648
  u32 sram_length;        // 24,652
  // The status-wait code treats an enabled, present window over 0xC00004..0xC00007 as mapping over
  // the VDP status port.
  u8 sram_present;        // 24,656
  u8 sram_enabled;        // 24,657
  u8 pad_24658[6];        // 24,658
};
// offsetof is only conditionally supported on non-standard-layout types, so every offset check
// below relies on these asserts.
static_assert(std::is_standard_layout_v<BusRecord>);
static_assert(sizeof(BusRecord) == 24664);

struct MachineRecord {
  VdpState vdp;  // 0
  BusRecord bus; // 65,824
  Z80State z80;  // 90,488
};
static_assert(std::is_standard_layout_v<MachineRecord>);
static_assert(sizeof(MachineRecord) == 90576);
static_assert(offsetof(MachineRecord, bus) == 65824);
static_assert(offsetof(MachineRecord, z80) == 90488);
// dma_read is a callback word: it is never serialized, and machine_init and machine_load_file set
// it again.
static_assert(offsetof(MachineRecord, vdp) + offsetof(VdpState, dma_read) == 65792);
// Offsets of the bus fields within the whole record, as the formats give them.
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, z80_ram) == 65832);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, bank) == 74024);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, busreq) == 74032);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, reset_off) == 74033);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, reset_pending) == 74034);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, ym_latch) == 74035);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, ym_reg26) == 74037);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, ym_reg27) == 74038);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, ym_status) == 74039);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, timerb_running) == 74040);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, timerb_next) == 74048);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, timerb_period) == 74056);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, port_buttons) == 74064);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, six_button) == 74068);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, th_count) == 74070);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, th_state) == 74072);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, pad_data) == 74074);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, port3_data) == 74076);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, pad_control) == 74077);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, io_version) == 74080);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, sram) == 74081);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, sram_start) == 90468);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, sram_end) == 90472);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, sram_length) == 90476);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, sram_present) == 90480);
static_assert(offsetof(MachineRecord, bus) + offsetof(BusRecord, sram_enabled) == 90481);
static_assert(offsetof(MachineRecord, z80) + offsetof(Z80State, cycles) == 90528);
static_assert(offsetof(MachineRecord, z80) + offsetof(Z80State, pc) == 90532);
static_assert(offsetof(MachineRecord, z80) + offsetof(Z80State, ei_delay) == 90560);
static_assert(offsetof(MachineRecord, z80) + offsetof(Z80State, im) == 90561);
static_assert(offsetof(MachineRecord, z80) + offsetof(Z80State, data_bus) == 90562);
static_assert(offsetof(MachineRecord, z80) + offsetof(Z80State, state) == 90563);
static_assert(offsetof(MachineRecord, z80) + offsetof(Z80State, line_carry) == 90568);
static_assert(offsetof(MachineRecord, z80) + offsetof(Z80State, line_clock) == 90572);

// The trailer of both stored forms starts at this offset, so the frame count lands at byte 90,576.
constexpr size_t kMachineRecordSize = sizeof(MachineRecord);

// Defined in memory.cpp and zero-initialised at load; machine_init gives it its power-on state.
extern MachineRecord g_machine;
