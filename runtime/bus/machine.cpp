// The machine record's power-on state and its two stored forms: the save-file
// block and the rollback "machine" section. Both are produced by an explicit
// field serializer, so pointer words and padding are always zero in the bytes,
// and both loads check the values before they touch the live record.
#include "runtime/bus/machine.h"

#include <cstring>

#include "runtime/bus/bus.h"
#include "runtime/bus/z80_map.h"
#include "runtime/common/le.h"
#include "runtime/engine/frame.h"
#include "runtime/sound/z80.h"
#include "runtime/vdp/palette.h"
#include "runtime/vdp/vdp.h"

namespace {

constexpr size_t kTrailerOffset = kMachineRecordSize;  // 90,576
constexpr u8 kZ80ResetClearBits = kZ80Iff1 | kZ80Iff2 | kZ80Halt | kZ80IrqLine | kZ80Nmi;
constexpr u32 kVdpLines = 262;

// Staging areas for loads and saves (main thread only, between ticks).
u8 g_io_buffer[kMachineSectionSize];
MachineRecord g_staging;

// Calls fn(field, element size, element count) for every stored field of the
// record, in offset order. Pointer words and padding are not fields.
template <class Record, class Fn>
void for_each_field(Record& r, Fn fn) {
  auto f = [&](auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_array_v<T>)
      fn(&field, sizeof(std::remove_extent_t<T>), std::extent_v<T>);
    else
      fn(&field, sizeof(T), size_t(1));
  };
  auto& v = r.vdp;
  f(v.vram); f(v.cram); f(v.vsram); f(v.reg); f(v.cmd_pending); f(v.code); f(v.address);
  f(v.reserved_772); f(v.in_vblank); f(v.hblank_flag); f(v.dma_busy); f(v.sprite_overflow);
  f(v.sprite_collision); f(v.vint_occurred); f(v.reserved_779); f(v.hint_counter); f(v.line);
  f(v.fill_pending); f(v.reserved_785);
  auto& b = r.bus;
  f(b.z80_ram); f(b.bank); f(b.busreq); f(b.reset_off); f(b.reset_pending); f(b.ym_latch);
  f(b.ym_reg26); f(b.ym_reg27); f(b.ym_status); f(b.timerb_running); f(b.timerb_next);
  f(b.timerb_period); f(b.port_buttons); f(b.six_button); f(b.th_count); f(b.th_state);
  f(b.pad_data); f(b.port3_data); f(b.pad_control); f(b.io_version); f(b.sram);
  f(b.sram_start); f(b.sram_end); f(b.sram_length); f(b.sram_present); f(b.sram_enabled);
  auto& z = r.z80;
  f(z.cycles); f(z.pc); f(z.sp); f(z.ix); f(z.iy); f(z.wz);
  f(z.a); f(z.b); f(z.c); f(z.d); f(z.e); f(z.h); f(z.l);
  f(z.a_alt); f(z.b_alt); f(z.c_alt); f(z.d_alt); f(z.e_alt); f(z.h_alt); f(z.l_alt);
  f(z.f_alt); f(z.i); f(z.r); f(z.f); f(z.ei_delay); f(z.im); f(z.data_bus); f(z.state);
  f(z.reserved_76); f(z.line_carry); f(z.line_clock);
}

void store_element(u8* out, const u8* field, size_t size) {
  switch (size) {
    case 2: { u16 v; std::memcpy(&v, field, 2); le_store16(out, v); break; }
    case 4: { u32 v; std::memcpy(&v, field, 4); le_store32(out, v); break; }
    case 8: { u64 v; std::memcpy(&v, field, 8); le_store64(out, v); break; }
    default: *out = *field; break;
  }
}

void load_element(const u8* in, u8* field, size_t size) {
  switch (size) {
    case 2: { u16 v = le_load16(in); std::memcpy(field, &v, 2); break; }
    case 4: { u32 v = le_load32(in); std::memcpy(field, &v, 4); break; }
    case 8: { u64 v = le_load64(in); std::memcpy(field, &v, 8); break; }
    default: *field = *in; break;
  }
}

bool is_flag(u8 v) { return v <= 1; }

int refuse(const char* what) {
  std::fprintf(stderr, "[LOAD] machine state refused: %s\n", what);
  return 0;
}

void install_z80_callbacks(MachineRecord& m) {
  m.z80.mem_read = z80_read_cb;
  m.z80.mem_write = z80_write_cb;
  m.z80.port_in = z80_port_in;
  m.z80.port_out = z80_port_out;
  m.z80.user = &m.bus;
}

void rebuild_palette() {
  for (int i = 0; i < 64; ++i) palette_update(nullptr, i, g_machine.vdp.cram[i]);
}

// Replaces the live record's stored fields with the staging record's; the
// live pointer words are left as they are.
void adopt_staging() {
  for_each_field(g_staging, [](void* src, size_t size, size_t count) {
    size_t offset = size_t(static_cast<u8*>(src) - reinterpret_cast<u8*>(&g_staging));
    std::memcpy(reinterpret_cast<u8*>(&g_machine) + offset, src, size * count);
  });
}

}  // namespace

void machine_record_serialize(const MachineRecord& record, u8* out) {
  // The fields come in offset order and do not overlap, so each byte is
  // written once: a field's bytes, or a zero for the pointer words and
  // padding before it (and after the last field).
  const u8* base = reinterpret_cast<const u8*>(&record);
  size_t done = 0;
  for_each_field(record, [&](const void* field, size_t size, size_t count) {
    const u8* p = static_cast<const u8*>(field);
    size_t offset = size_t(p - base);
    if (offset > done) std::memset(out + done, 0, offset - done);
    done = offset + size * count;
    if (size == 1) {
      std::memcpy(out + offset, p, count);
      return;
    }
    for (size_t i = 0; i < count; ++i) store_element(out + offset + i * size, p + i * size, size);
  });
  std::memset(out + done, 0, kMachineRecordSize - done);
}

constexpr u32 kZ80LineCycles = 228;

int machine_record_check(const MachineRecord& m) {
  const BusRecord& b = m.bus;
  if (!is_flag(b.sram_present) || !is_flag(b.sram_enabled)) return refuse("SRAM flags");
  if (b.sram_present) {
    if (b.sram_length == 0 || b.sram_length > kSramMaxSize) return refuse("SRAM size");
    if (b.sram_start > 0xFFFFFFFFu - (b.sram_length - 1) ||
        b.sram_end != b.sram_start + b.sram_length - 1)
      return refuse("SRAM window bounds");
  }
  if (b.bank > 0x1FF) return refuse("Z80 bank register");
  if (!is_flag(b.busreq) || !is_flag(b.reset_off) || !is_flag(b.reset_pending) ||
      !is_flag(b.timerb_running) || !is_flag(b.six_button[0]) || !is_flag(b.six_button[1]))
    return refuse("bus line flags");
  if (b.timerb_period % kTimerBUnit != 0 || b.timerb_period > u64(256) * kTimerBUnit)
    return refuse("Timer B period");
  const VdpState& v = m.vdp;
  if (v.code > 0x3F || !is_flag(v.cmd_pending) || !is_flag(v.fill_pending))
    return refuse("VDP command state");
  if (v.line >= kVdpLines) return refuse("VDP line");
  if (m.z80.im > 2 || m.z80.state > 0x1F) return refuse("Z80 interrupt state");
  // The carry is what the last instruction of a line ran past its 228
  // cycles, always less than a line; a larger one would silence the Z80 for
  // as many lines as it takes to pay it off.
  if (m.z80.line_carry >= kZ80LineCycles) return refuse("Z80 line carry");
  return 1;
}

int machine_record_deserialize(const u8* in, MachineRecord* record) {
  std::memset(&g_staging, 0, sizeof g_staging);
  u8* base = reinterpret_cast<u8*>(&g_staging);
  for_each_field(g_staging, [&](void* field, size_t size, size_t count) {
    u8* p = static_cast<u8*>(field);
    size_t offset = size_t(p - base);
    if (size == 1) {
      std::memcpy(p, in + offset, count);
      return;
    }
    for (size_t i = 0; i < count; ++i) load_element(in + offset + i * size, p + i * size, size);
  });
  if (!machine_record_check(g_staging)) return 0;
  if (record != &g_staging) std::memcpy(record, &g_staging, sizeof g_staging);
  return 1;
}

void machine_rewire(int palette) {
  g_machine.bus.vdp = &g_machine.vdp;
  install_z80_callbacks(g_machine);
  if (palette) rebuild_palette();
}

void machine_init() {
  std::memset(&g_machine, 0, sizeof g_machine);
  vdp_reset(&g_machine.vdp);
  bus_init(&g_machine.bus, &g_machine.vdp);
  z80_core_reset(&g_machine.z80);
  g_machine.bus.vdp = &g_machine.vdp;
  Z80State& z = g_machine.z80;
  z.state &= u8(~kZ80ResetClearBits);
  z.pc = 0;
  z.ei_delay = 0;
  z.im = 0;
  g_machine.vdp.dma_read = vdp_dma_read;
  g_machine.vdp.dma_read_context = nullptr;
  g_machine.vdp.cram_changed = palette_update;
  g_machine.vdp.cram_changed_context = nullptr;
  install_z80_callbacks(g_machine);
  z.data_bus = 0xFF;
  g_palette.argb[kPaletteBlackBar] = kPaletteOpaqueBlack;
}

int machine_save_file(std::FILE* file) {
  machine_record_serialize(g_machine, g_io_buffer);
  if (std::fwrite(g_io_buffer, 1, kMachineRecordSize, file) != kMachineRecordSize) return 0;
  u8 count[8];
  le_store64(count, video_frame_count);
  if (std::fwrite(count, 1, sizeof count, file) != sizeof count) return 0;
  return 1;
}

int machine_load_file(std::FILE* file) {
  // Everything is read and checked before the live record changes, so a
  // refused block leaves the machine as it was.
  if (std::fread(g_io_buffer, 1, kMachineBlockSize, file) != kMachineBlockSize) return 0;
  if (!machine_record_deserialize(g_io_buffer, &g_staging)) return 0;
  adopt_staging();
  video_frame_count = u32(le_load64(g_io_buffer + kTrailerOffset));
  g_machine.vdp.dma_read = vdp_dma_read;
  g_machine.vdp.dma_read_context = nullptr;
  g_machine.vdp.cram_changed = palette_update;
  g_machine.vdp.cram_changed_context = nullptr;
  machine_rewire(1);
  return 1;
}

size_t machine_section_save(u8* destination, size_t capacity) {
  if (!destination) return kMachineSectionSize;
  if (capacity < kMachineSectionSize) return 0;
  machine_record_serialize(g_machine, destination);
  u8* t = destination + kTrailerOffset;
  le_store64(t, video_frame_count);
  le_store32(t + 8, current_line);
  le_store32(t + 12, vdp_dma_stall_get());
  le_store32(t + 16, u32(vdp_sprite_limit_off()));
  le_store32(t + 20, 0);
  return kMachineSectionSize;
}

int machine_section_load(const u8* source, size_t length) {
  if (!source || length != kMachineSectionSize) return 0;
  if (!machine_record_deserialize(source, &g_staging)) return 0;
  // The live VDP callback words stay in place: the staged copy never carries
  // any, and adopting it leaves every pointer word untouched.
  adopt_staging();
  machine_rewire(0);
  const u8* t = source + kTrailerOffset;
  video_frame_count = u32(le_load64(t));
  current_line = le_load32(t + 8);
  vdp_dma_stall_set(le_load32(t + 12));
  vdp_set_sprite_limit_off(int(le_load32(t + 16)));
  rebuild_palette();
  return 1;
}
