// Mutated machine save-file blocks and "machine" rollback sections: each is
// either refused with the machine untouched, or gives a machine whose VDP,
// bus, pads, SRAM and Z80 keep working and which saves again to the same
// bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "runtime/bus/z80_map.h"
#include "runtime/sound/z80.h"
#include "runtime/vdp/palette.h"
#include "tests/bus/bus_fixture.h"
#include "tests/support/mutation.h"

namespace {

using mutation::Field;
using Bytes = std::vector<u8>;

constexpr int kIterations = 1500;

// A busy machine: SRAM window mapped, VRAM and CRAM written, the Z80 banked
// and mid-program, pads in six-button mode, the VDP mid-frame.
void busy_machine(int variant) {
  bus_test_reset();
  FixtureImage img;
  img.put_text(0x1B0, "RA").put32(0x1B4, 0x200000).put32(0x1B8, 0x200FFF);
  // A little Z80 program in its RAM is written below; the ROM holds data the
  // banked window reads.
  for (u32 a = 0x1000; a < 0x1100; a += 2) img.put16(a, u16(a * 3 + u32(variant)));
  bus_test_load_rom(img);
  sram_from_header(&g_machine.bus);
  m68k_write8(0xA130F1, 1);
  for (u32 i = 0; i < 0x1000; i += 2) m68k_write16(0x200000 + i, u16(i * 7 + 1 + u32(variant)));
  // Z80: LD A,($8010); LD ($1F00),A; LD BC,$4000; LD (BC),A; INC A; JR -7
  static const u8 kZ80Program[] = {0x3A, 0x10, 0x80, 0x32, 0x00, 0x1F, 0x01, 0x00,
                                   0x40, 0x02, 0x3C, 0x18, 0xF3};
  for (u32 i = 0; i < 0x2000; ++i) g_machine.bus.z80_ram[i] = u8(i * 13 + 5 + variant);
  for (u32 i = 0; i < sizeof kZ80Program; ++i) g_machine.bus.z80_ram[i] = kZ80Program[i];
  m68k_write32(0xC00004, 0x40000000);
  for (u32 i = 0; i < 1024; ++i) m68k_write16(0xC00000, u16(i * 0x0101 + 3 + u32(variant)));
  m68k_write32(0xC00004, 0xC0000000);  // CRAM
  for (u32 i = 0; i < 64; ++i) m68k_write16(0xC00000, u16(i * 0x0222 + u32(variant) * 2));
  m68k_write32(0xC00004, 0x40000010);  // VSRAM
  for (u32 i = 0; i < 40; ++i) m68k_write16(0xC00000, u16(i * 5));
  m68k_write16(0xC00004, 0x8164);  // display on, VBlank interrupt, DMA on
  m68k_write16(0xC00004, 0x8230);
  m68k_write16(0xC00004, 0x8407);
  m68k_write16(0xC00004, 0x8578);
  m68k_write16(0xC00004, 0x8C81);
  m68k_write16(0xC00004, 0x8F02);
  m68k_write16(0xC00004, 0x9011);
  m68k_write16(0xA11100, 0x0100);
  m68k_write16(0xA11200, 0x0100);
  m68k_write8(0xA04000, 0x26);
  m68k_write8(0xA04001, 0xC0);
  pad_set_six_button(0, 1);
  pad_set_buttons(0, kPadA | kPadX);
  m68k_write8(0xA10003, 0x40);
  m68k_write8(0xA10003, 0x00);
  for (int i = 0; i < 9; ++i) z80_mem_write(&g_machine.bus, 0x6000, u8((i + variant) & 1));
  Z80State& z = g_machine.z80;
  z.cycles = 1234;
  z.sp = 0x1FF0;
  z.im = 1;
  z.state = kZ80Iff1 | kZ80Iff2;
  z.line_carry = 3;
  z.line_clock = 3420 * 100;
  g_machine.vdp.line = u16(150 + variant);
  video_frame_count = 4321 + u64(variant);
  current_line = u32(150 + variant);
  vdp_dma_stall_set(77);
  vdp_set_sprite_limit_off(variant & 1);
}

Bytes section_bytes() {
  Bytes out(machine_section_save(nullptr, 0));
  EXPECT_EQ(machine_section_save(out.data(), out.size()), out.size());
  return out;
}

Bytes file_bytes() {
  return mutation::stream_bytes([](std::FILE* f) { ASSERT_EQ(machine_save_file(f), 1); });
}

// The section plus what a load recomputes (the palette) and the trailer's
// owners: what "refused changes nothing" compares.
Bytes machine_picture() {
  Bytes out = section_bytes();
  const u8* p = reinterpret_cast<const u8*>(&g_palette);
  out.insert(out.end(), p, p + sizeof g_palette);
  return out;
}

// A frame's worth of use: every line timed and rendered, the Z80 run, the
// ports, SRAM, pads and VDP ports read and written.
void run_machine() {
  static IndexLine line_buffer;
  VdpState* v = &g_machine.vdp;
  u32 seed = 0x1234567;
  // First at the loaded line and DMA stall, as a resumed frame would.
  m68k_read16(0xC00008);
  m68k_write8(0xA04000, 0x28);
  m68k_write8(0xA04001, 0xF0);
  m68k_write8(0xC00011, 0x9F);
  for (int i = 0; i < 16; ++i) z80_core_step(&g_machine.z80);
  vdp_dma_stall_take();
  for (int line = 0; line < 262; ++line) {
    current_line = u32(line);
    vdp_line_timing(v, line);
    if (line < vdp_output_height(v)) vdp_render_line(v, line, line_buffer);
    else vdp_sprite_pass(v, line);
    for (int i = 0; i < 4; ++i) z80_core_step(&g_machine.z80);
    seed = seed * 1103515245u + 12345u;
    switch (line % 8) {
      case 0: m68k_read16(0xC00004); m68k_read16(0xC00008); break;
      case 1: m68k_read16(0xC00000); break;
      case 2: m68k_read16(0x200000 + (seed & 0xFFE)); m68k_write16(0x200010, u16(seed)); break;
      case 3: m68k_write8(0xA10003, u8(seed & 0x40)); m68k_read8(0xA10003); break;
      case 4: m68k_read8(0xA04000); m68k_write8(0xA04000, 0x2A); m68k_write8(0xA04001, u8(seed)); break;
      case 5: m68k_read16(0xA11100); m68k_read8(0xA00000 + (seed & 0x1FFF)); break;
      case 6: m68k_write16(0xC00000, u16(seed)); break;
      default: m68k_write8(0xC00011, u8(0x90 | (seed & 15))); break;
    }
  }
  // A DMA fill and a 68000-to-VRAM transfer through the loaded registers.
  m68k_write16(0xC00004, 0x8F02);
  m68k_write16(0xC00004, 0x9310);
  m68k_write16(0xC00004, 0x9400);
  m68k_write16(0xC00004, 0x9780);
  m68k_write32(0xC00004, 0x40000082);
  m68k_write16(0xC00000, 0x1234);
  m68k_write16(0xC00004, 0x9320);
  m68k_write16(0xC00004, 0x9400);
  m68k_write16(0xC00004, 0x9500);
  m68k_write16(0xC00004, 0x9600);
  m68k_write16(0xC00004, 0x977F);
  m68k_write32(0xC00004, 0x60000080);
  audio_queue_reset();
}

std::vector<Field> machine_fields(bool section) {
  std::vector<Field> f;
  for (size_t o = 65536; o < 65744; o += 2) f.push_back({o, 2});  // CRAM, VSRAM
  for (size_t o = 65744; o < 65792; ++o) f.push_back({o, 1});     // registers, command state
  for (size_t o : {65770, 65780, 65782}) f.push_back({o, 2});
  f.push_back({74024, 4});
  for (size_t o = 74032; o < 74041; ++o) f.push_back({o, 1});
  for (size_t o : {74048, 74056}) f.push_back({o, 8});
  for (size_t o : {74064, 74066}) f.push_back({o, 2});
  for (size_t o = 74068; o < 74081; ++o) f.push_back({o, 1});
  for (size_t o : {90468, 90472, 90476}) f.push_back({o, 4});
  for (size_t o : {90480, 90481}) f.push_back({o, 1});
  for (size_t o = 90528; o < 90576; ++o) f.push_back({o, 1});
  for (size_t o = 90528; o < 90576; o += 2) f.push_back({o, 2});
  for (size_t o = 90528; o < 90576; o += 4) f.push_back({o, 4});
  f.push_back({90576, 8});
  if (section)
    for (size_t o : {90584, 90588, 90592, 90596}) f.push_back({o, 4});
  return f;
}

TEST(MachineMutation, RollbackSection) {
  busy_machine(1);
  run_machine();
  const Bytes good = section_bytes();
  busy_machine(2);
  const Bytes live = section_bytes();
  mutation::Mutator m(0x3AC41001);
  mutation::Loader l{[](const Bytes& b) { return machine_section_load(b.data(), b.size()); },
                     section_bytes, run_machine, machine_picture};
  testing::internal::CaptureStderr();
  mutation::Tally t = mutation::drive(m, good, live, machine_fields(true), kIterations, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

TEST(MachineMutation, SaveFileBlock) {
  busy_machine(1);
  run_machine();
  const Bytes good = file_bytes();
  busy_machine(2);
  const Bytes live = file_bytes();
  mutation::Mutator m(0x3AC41002);
  mutation::Loader l{[](const Bytes& b) {
                       std::FILE* f = mutation::stream_of(b);
                       int ok = machine_load_file(f);
                       std::fclose(f);
                       return ok;
                     },
                     file_bytes, run_machine, machine_picture};
  testing::internal::CaptureStderr();
  mutation::Tally t = mutation::drive(m, good, live, machine_fields(false), kIterations, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

}  // namespace
