// The machine record: power-on state, the "machine" rollback section and the
// save-file block. Round trips give identical bytes; truncated, overlong and
// bad inputs are refused and leave the machine as it was.
#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/bus/z80_map.h"
#include "tests/bus/bus_fixture.h"

namespace {

// The four pointer words here start at the VDP's dma_read, which the serializer test zeroes as 32
// bytes. The bus's pointer back to the VDP follows directly at 65824, so the 40 bytes from this
// offset cover all five words.
constexpr size_t kVdpCallbacks = 65792;  // four words
constexpr size_t kBusVdpRef = 65824;
// These five words are the first 40 bytes of the Z80 record. The save format holds them as zero,
// and a load must never take them from its input.
constexpr size_t kZ80Callbacks = 90488;  // five words

// Puts a machine into a busy, non-default state through its own interfaces
// and a few direct stores.
void make_busy_machine() {
  // Starts from a reset machine so that only the values below, which the tests check by offset,
  // differ from power-on.
  bus_test_reset();
  FixtureImage img;
  // Declares an SRAM window from 0x200000 to 0x200FFF in the header. The serializer test expects
  // its size as 0x200FFF - 0x200000 + 1 = 0x1000.
  img.put_text(0x1B0, "RA").put32(0x1B4, 0x200000).put32(0x1B8, 0x200FFF);
  bus_test_load_rom(img);
  sram_from_header(&g_machine.bus);
  // Maps the SRAM window, so the writes below go to SRAM. Word i holds i*7+1; the word at 0x200002
  // (i = 2) reads 0x000F, which the round-trip tests check.
  m68k_write8(0xA130F1, 1);
  for (u32 i = 0; i < 0x1000; i += 2) m68k_write16(0x200000 + i, u16(i * 7 + 1));
  // The round-trip test reads Z80 address 1 and expects 1*13+5.
  for (u32 i = 0; i < 0x2000; ++i) g_machine.bus.z80_ram[i] = u8(i * 13 + 5);
  m68k_write32(0xC00004, 0x40000000);
  for (u32 i = 0; i < 512; ++i) m68k_write16(0xC00000, u16(i * 0x0101 + 3));
  m68k_write32(0xC00004, 0xC0000000);  // CRAM
  for (u32 i = 0; i < 64; ++i) m68k_write16(0xC00000, u16(i * 0x0222));
  // VDP register 15 becomes 4, away from its power-on value of 2.
  m68k_write16(0xC00004, 0x8F04);
  // Requests the Z80 bus. The serializer test expects the busreq byte at 74032 to be 1.
  m68k_write16(0xA11100, 0x0100);
  m68k_write16(0xA11200, 0x0100);
  // Timer B register 0x26 gets 0xC0, which gives a period of (256 - 0xC0) = 0x40 units of 16128.
  // The serializer test reads that as a 64-bit value at 74056.
  m68k_write8(0xA04000, 0x26);
  m68k_write8(0xA04001, 0xC0);
  m68k_write8(0xA04000, 0x27);
  m68k_write8(0xA04001, 0x0A);
  pad_set_six_button(0, 1);
  pad_set_buttons(0, kPadA | kPadX);
  // A TH high then low on pad port 1, so the six-button pad's protocol state is not the power-on
  // one.
  m68k_write8(0xA10003, 0x40);
  m68k_write8(0xA10003, 0x00);
  // Nine writes to 0x6000, one bit each, load the Z80 bank register. A load refuses a bank that
  // needs more than 9 bits.
  for (int i = 0; i < 9; ++i) z80_mem_write(&g_machine.bus, 0x6000, u8(i & 1));
  Z80State& z = g_machine.z80;
  z.cycles = 1234;
  z.pc = 0x0456;
  z.sp = 0x1FF0;
  z.a = 0x12;
  z.f = 0x34;
  z.h_alt = 0x56;
  z.im = 1;
  z.state = kZ80Iff1 | kZ80Iff2;
  z.line_carry = 3;
  // 3420*100 = 342000, the value the serializer test expects at 90572.
  z.line_clock = 3420 * 100;
  g_machine.vdp.line = 200;
  // The frame count, current line, DMA stall and sprite-limit flag lie outside the record. The
  // section stores them after it, at 90576, 90584, 90588 and 90592.
  video_frame_count = 4321;
  current_line = 200;
  vdp_dma_stall_set(77);
  vdp_set_sprite_limit_off(1);
}

// A call with a null buffer and size 0 returns the size needed; the second call fills a buffer of
// exactly that size.
std::vector<u8> section_bytes() {
  std::vector<u8> out(machine_section_save(nullptr, 0));
  EXPECT_EQ(machine_section_save(out.data(), out.size()), out.size());
  return out;
}

TEST(MachineInit, PowerOnState) {
  bus_test_reset();
  // A non-zero Z80 RAM byte shows that machine_init clears Z80 RAM rather than leaving it.
  g_machine.bus.z80_ram[5] = 1;
  machine_init();
  const MachineRecord& m = g_machine;
  EXPECT_EQ(m.bus.z80_ram[5], 0);
  EXPECT_EQ(m.bus.io_version, 0x80);
  EXPECT_EQ(m.bus.vdp, &m.vdp);
  EXPECT_EQ(m.vdp.reg[15], 2);
  EXPECT_EQ(m.vdp.dma_read, &vdp_dma_read);
  EXPECT_EQ(m.vdp.cram_changed, &palette_update);
  EXPECT_EQ(m.vdp.dma_read_context, nullptr);
  EXPECT_EQ(m.z80.mem_read, &z80_read_cb);
  EXPECT_EQ(m.z80.mem_write, &z80_write_cb);
  EXPECT_EQ(m.z80.port_in, &z80_port_in);
  EXPECT_EQ(m.z80.port_out, &z80_port_out);
  EXPECT_EQ(m.z80.user, &m.bus);
  EXPECT_EQ(m.z80.data_bus, 0xFF);
  EXPECT_EQ(m.z80.pc, 0);
  EXPECT_EQ(m.z80.state & 0x1F, 0);
  EXPECT_EQ(m.z80.sp, 0xFFFF);
  EXPECT_EQ(g_palette.argb[192], 0xFF000000u);
  EXPECT_EQ(sram_size(&m.bus), 0u);
}

TEST(MachineSerializer, MatchesTheRecordWithPointersZeroed) {
  make_busy_machine();
  std::vector<u8> bytes(kMachineRecordSize);
  machine_record_serialize(g_machine, bytes.data());
  // On this little-endian host the format is the record's own bytes, with
  // the pointer words and padding zero.
  MachineRecord copy;
  std::memcpy(&copy, &g_machine, sizeof copy);
  // Zeroes the four VDP pointer words, the same 32 bytes that kVdpCallbacks covers.
  std::memset(&copy.vdp.dma_read, 0, 32);
  copy.bus.vdp = nullptr;
  std::memset(&copy.z80, 0, 40);
  // Padding arrays between bus fields; the serializer writes them as zero.
  std::memset(copy.bus.pad_8204, 0, sizeof copy.bus.pad_8204);
  std::memset(copy.bus.pad_217, 0, sizeof copy.bus.pad_217);
  std::memset(copy.bus.pad_16641, 0, sizeof copy.bus.pad_16641);
  std::memset(copy.bus.pad_24658, 0, sizeof copy.bus.pad_24658);
  EXPECT_EQ(std::memcmp(bytes.data(), &copy, kMachineRecordSize), 0);
  for (size_t i = kVdpCallbacks; i < kBusVdpRef + 8; ++i) ASSERT_EQ(bytes[i], 0) << i;
  for (size_t i = kZ80Callbacks; i < kZ80Callbacks + 40; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Fields at the offsets the format gives.
  EXPECT_EQ(le_load32(&bytes[74024]), g_machine.bus.bank);
  EXPECT_EQ(bytes[74032], 1);  // busreq
  // 0x40 units of 16128 each, from the Timer B value 0xC0 written in make_busy_machine.
  EXPECT_EQ(le_load64(&bytes[74056]), u64(0x40) * 16128);
  EXPECT_EQ(le_load32(&bytes[90468]), 0x200000u);
  EXPECT_EQ(le_load32(&bytes[90476]), 0x1000u);
  EXPECT_EQ(le_load32(&bytes[90528]), 1234u);
  EXPECT_EQ(le_load16(&bytes[90532]), 0x0456);
  EXPECT_EQ(bytes[90561], 1);  // interrupt mode
  EXPECT_EQ(le_load32(&bytes[90572]), 342000u);
  // CRAM begins at 65536, so word 1 sits at byte 65538 and holds 1 * 0x0222.
  EXPECT_EQ(le_load16(&bytes[65536 + 2]), 0x0222);  // CRAM word 1
}

// The serializer writes every byte of its output and nothing past it, so
// whatever a reused buffer held before (a rewind ring's old blob) never
// shows in the bytes.
TEST(MachineSerializer, WritesEveryByteWhateverTheBufferHeld) {
  make_busy_machine();
  std::vector<u8> zeroed(kMachineRecordSize, 0);
  machine_record_serialize(g_machine, zeroed.data());
  // Each fill value must vanish from the output and stay in the 16 bytes past its end. That shows
  // the serializer neither skips a byte nor overruns the buffer.
  for (const u8 fill : {u8(0xFF), u8(0xA5), u8(0x01)}) {
    SCOPED_TRACE(int(fill));
    std::vector<u8> bytes(kMachineRecordSize + 16, fill);
    machine_record_serialize(g_machine, bytes.data());
    EXPECT_EQ(std::memcmp(bytes.data(), zeroed.data(), kMachineRecordSize), 0);
    for (size_t i = kMachineRecordSize; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], fill) << i;
    std::vector<u8> section(kMachineSectionSize + 16, fill);
    ASSERT_EQ(machine_section_save(section.data(), section.size()), kMachineSectionSize);
    // A section starts with the record exactly as machine_record_serialize writes it.
    EXPECT_EQ(std::memcmp(section.data(), zeroed.data(), kMachineRecordSize), 0);
    EXPECT_EQ(std::vector<u8>(section.begin(), section.begin() + kMachineSectionSize),
              section_bytes());
    for (size_t i = kMachineSectionSize; i < section.size(); ++i) ASSERT_EQ(section[i], fill) << i;
  }
}

TEST(MachineSection, RoundTripGivesIdenticalBytes) {
  make_busy_machine();
  const std::vector<u8> first = section_bytes();
  ASSERT_EQ(first.size(), kMachineSectionSize);
  EXPECT_EQ(le_load64(&first[90576]), 4321u);
  EXPECT_EQ(le_load32(&first[90584]), 200u);
  EXPECT_EQ(le_load32(&first[90588]), 77u);
  EXPECT_EQ(le_load32(&first[90592]), 1u);
  EXPECT_EQ(le_load32(&first[90596]), 0u);

  // Setting the stall and sprite-limit flag to 0 means their checked values can only come from the
  // loaded section.
  bus_test_reset();
  vdp_dma_stall_set(0);
  vdp_set_sprite_limit_off(0);
  ASSERT_EQ(machine_section_load(first.data(), first.size()), 1);
  EXPECT_EQ(section_bytes(), first);
  EXPECT_EQ(video_frame_count, 4321u);
  EXPECT_EQ(current_line, 200u);
  EXPECT_EQ(vdp_dma_stall_get(), 77u);
  EXPECT_EQ(vdp_sprite_limit_off(), 1);
  // The loaded machine works: pointers are the live ones.
  EXPECT_EQ(g_machine.bus.vdp, &g_machine.vdp);
  EXPECT_EQ(g_machine.z80.user, &g_machine.bus);
  // SRAM word 1 was written as 2*7+1 = 15.
  EXPECT_EQ(m68k_read16(0x200002), 0x000F);
  EXPECT_EQ(g_machine.z80.mem_read(g_machine.z80.user, 0x0001), u8(1 * 13 + 5));
}

TEST(MachineSection, LoadRebuildsThePaletteFromCram) {
  make_busy_machine();
  // CRAM values the callback never saw.
  for (int i = 0; i < 64; ++i) g_machine.vdp.cram[i] = u16((63 - i) * 0x0202 & 0x0EEE);
  const std::vector<u8> section = section_bytes();
  bus_test_reset();
  // A sentinel in every palette entry shows which entries the load rewrote.
  for (int i = 0; i < 192; ++i) g_palette.argb[i] = 0x12345678;
  ASSERT_EQ(machine_section_load(section.data(), section.size()), 1);
  PaletteTable loaded = g_palette;
  // Recomputes the palette from the loaded CRAM through the callback itself; it must match what
  // the load left.
  for (int i = 0; i < 64; ++i) palette_update(nullptr, i, g_machine.vdp.cram[i]);
  for (int i = 0; i < 192; ++i) {
    EXPECT_EQ(loaded.argb[i], g_palette.argb[i]) << i;
    EXPECT_NE(loaded.argb[i], 0x12345678u) << i;
  }
}

TEST(MachineSection, LiveCallbacksStayInPlace) {
  make_busy_machine();
  std::vector<u8> section = section_bytes();
  // Callback bytes of another run would be zero; even non-zero garbage there
  // must never be taken.
  std::memset(&section[kVdpCallbacks], 0xAB, 40);
  std::memset(&section[kZ80Callbacks], 0xCD, 40);
  bus_test_reset();
  int marker = 0;
  // Set after the reset and before the load, so the load must leave this live pointer in place.
  g_machine.vdp.dma_read_context = &marker;  // a live value the load must keep
  ASSERT_EQ(machine_section_load(section.data(), section.size()), 1);
  EXPECT_EQ(g_machine.vdp.dma_read, &vdp_dma_read);
  EXPECT_EQ(g_machine.vdp.dma_read_context, &marker);
  EXPECT_EQ(g_machine.vdp.cram_changed, &palette_update);
  EXPECT_EQ(g_machine.bus.vdp, &g_machine.vdp);
  EXPECT_EQ(g_machine.z80.mem_read, &z80_read_cb);
  EXPECT_EQ(g_machine.z80.port_out, &z80_port_out);
  EXPECT_EQ(g_machine.z80.user, &g_machine.bus);
}

// Offsets and values a load must refuse.
struct BadField {
  const char* what;
  size_t offset;
  int width;
  u64 value;
};
// Each entry is one field changed in an otherwise good image. In the busy machine, SRAM start
// 0x200000 and size 0x1000 require the end 0x200FFF, so 0x201000 breaks start + size - 1. A Timer
// B period must be a whole number of 16128 units, so 16129 is refused, and 257 units exceeds the
// 256 allowed.
const BadField kBadFields[] = {
    {"SRAM present flag 2", 90480, 1, 2},
    {"SRAM size 0", 90476, 4, 0},
    {"SRAM size 16,385", 90476, 4, 16385},
    {"SRAM end not start + size - 1", 90472, 4, 0x201000},
    {"SRAM start near the top wraps", 90468, 4, 0xFFFFFF00},
    {"bank above 9 bits", 74024, 4, 0x200},
    {"busreq 2", 74032, 1, 2},
    {"Timer B period off its unit", 74056, 8, 16129},
    {"Timer B period above 256 units", 74056, 8, u64(257) * 16128},
    {"VDP code above 6 bits", 65769, 1, 0x40},
    {"VDP command flag 2", 65768, 1, 2},
    {"VDP line 262", 65782, 2, 262},
    {"Z80 interrupt mode 3", 90561, 1, 3},
    {"Z80 state bits above 4", 90563, 1, 0x20},
    {"Z80 line carry of a whole line", 90568, 4, 228},
    {"Z80 line carry near 2^32", 90568, 4, 0xFFFFFFF0},
};

// Stores v little-endian in 1, 2, 4 or, for any other width, 8 bytes.
void put_field(u8* p, int width, u64 v) {
  switch (width) {
    case 1: *p = u8(v); break;
    case 2: le_store16(p, u16(v)); break;
    case 4: le_store32(p, u32(v)); break;
    default: le_store64(p, v); break;
  }
}

TEST(MachineSection, RefusedInputLeavesTheMachineUntouched) {
  make_busy_machine();
  const std::vector<u8> good = section_bytes();
  // A second busy machine, changed below, makes "before" differ from "good". A refused load that
  // applied any part of "good" then shows as a difference.
  make_busy_machine();
  m68k_write16(0xFF0000, 0x1111);
  g_machine.bus.z80_ram[0] = 0x99;
  video_frame_count = 9;
  current_line = 3;
  const std::vector<u8> before = section_bytes();

  std::vector<u8> longer = good;
  longer.push_back(0);
  // A null pointer, an input one byte short and one a byte long are each refused, though the
  // length matches in the first case.
  EXPECT_EQ(machine_section_load(nullptr, kMachineSectionSize), 0);
  EXPECT_EQ(machine_section_load(good.data(), kMachineSectionSize - 1), 0);
  EXPECT_EQ(machine_section_load(longer.data(), longer.size()), 0);
  // A result of -1 from first_difference means the two byte runs are equal.
  EXPECT_EQ(first_difference(section_bytes(), before), -1);

  testing::internal::CaptureStderr();
  for (const BadField& b : kBadFields) {
    SCOPED_TRACE(b.what);
    std::vector<u8> bad = good;
    put_field(&bad[b.offset], b.width, b.value);
    EXPECT_EQ(machine_section_load(bad.data(), bad.size()), 0);
    EXPECT_EQ(first_difference(section_bytes(), before), -1);
  }
  std::string log = testing::internal::GetCapturedStderr();
  // Only the SRAM size refusal's message is checked; the other refusals need only return 0 and
  // change nothing.
  EXPECT_NE(log.find("[LOAD] machine state refused: SRAM size"), std::string::npos) << log;
  // The unmodified section still loads.
  EXPECT_EQ(machine_section_load(good.data(), good.size()), 1);
  EXPECT_EQ(section_bytes(), good);
  // Size queries.
  EXPECT_EQ(machine_section_save(nullptr, 0), kMachineSectionSize);
  std::vector<u8> small(kMachineSectionSize - 1);
  // A buffer one byte too small gets nothing written and a return of 0.
  EXPECT_EQ(machine_section_save(small.data(), small.size()), 0u);
}

// A temporary file holding the given bytes, positioned at its start.
std::FILE* file_with(const std::vector<u8>& bytes) {
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::rewind(f);
  return f;
}

// The block's length is the file position after saving. A negative ftell result gives an empty
// vector rather than a huge size.
std::vector<u8> saved_block() {
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(machine_save_file(f), 1);
  long n = std::ftell(f);
  std::vector<u8> out(size_t(n > 0 ? n : 0));
  std::rewind(f);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  return out;
}

TEST(MachineFile, RoundTripGivesIdenticalBytes) {
  make_busy_machine();
  const std::vector<u8> first = saved_block();
  ASSERT_EQ(first.size(), kMachineBlockSize);
  // As in the section, the frame count follows the record directly.
  EXPECT_EQ(le_load64(&first[kMachineRecordSize]), 4321u);
  for (size_t i = kVdpCallbacks; i < kBusVdpRef + 8; ++i) ASSERT_EQ(first[i], 0) << i;
  for (size_t i = kZ80Callbacks; i < kZ80Callbacks + 40; ++i) ASSERT_EQ(first[i], 0) << i;

  bus_test_reset();
  std::FILE* f = file_with(first);
  ASSERT_EQ(machine_load_file(f), 1);
  std::fclose(f);
  EXPECT_EQ(saved_block(), first);
  EXPECT_EQ(video_frame_count, 4321u);
  EXPECT_EQ(g_machine.bus.vdp, &g_machine.vdp);
  EXPECT_EQ(g_machine.z80.user, &g_machine.bus);
  EXPECT_EQ(g_machine.vdp.dma_read, &vdp_dma_read);
  EXPECT_EQ(g_machine.vdp.cram_changed, &palette_update);
  EXPECT_EQ(m68k_read16(0x200002), 0x000F);
}

TEST(MachineFile, PointerWordsInTheFileAreNeverTaken) {
  make_busy_machine();
  std::vector<u8> block = saved_block();
  std::memset(&block[kVdpCallbacks], 0x41, 40);
  std::memset(&block[kZ80Callbacks], 0x42, 40);
  bus_test_reset();
  std::FILE* f = file_with(block);
  ASSERT_EQ(machine_load_file(f), 1);
  std::fclose(f);
  EXPECT_EQ(g_machine.vdp.dma_read, &vdp_dma_read);
  // The file path leaves the context words null, where the section test kept a live context.
  EXPECT_EQ(g_machine.vdp.dma_read_context, nullptr);
  EXPECT_EQ(g_machine.vdp.cram_changed, &palette_update);
  EXPECT_EQ(g_machine.vdp.cram_changed_context, nullptr);
  EXPECT_EQ(g_machine.bus.vdp, &g_machine.vdp);
  EXPECT_EQ(g_machine.z80.mem_read, &z80_read_cb);
  EXPECT_EQ(g_machine.z80.mem_write, &z80_write_cb);
  EXPECT_EQ(g_machine.z80.port_in, &z80_port_in);
  EXPECT_EQ(g_machine.z80.port_out, &z80_port_out);
  EXPECT_EQ(g_machine.z80.user, &g_machine.bus);
}

TEST(MachineFile, RefusedFilesLeaveTheMachineUntouched) {
  make_busy_machine();
  const std::vector<u8> good = saved_block();
  make_busy_machine();
  m68k_write16(0xFF0000, 0x2222);
  g_machine.bus.sram[0] = 0x77;
  video_frame_count = 11;
  const std::vector<u8> before = saved_block();

  std::vector<u8> truncated(good.begin(), good.end() - 1);
  // Ends the input after the record, without the trailing fields, so the load runs out of bytes
  // partway through the block.
  std::vector<u8> record_only(good.begin(), good.begin() + kMachineRecordSize);
  for (const std::vector<u8>* input : {&truncated, &record_only}) {
    std::FILE* f = file_with(*input);
    EXPECT_EQ(machine_load_file(f), 0);
    std::fclose(f);
    EXPECT_EQ(first_difference(saved_block(), before), -1);
  }
  testing::internal::CaptureStderr();
  for (const BadField& b : kBadFields) {
    SCOPED_TRACE(b.what);
    std::vector<u8> bad = good;
    put_field(&bad[b.offset], b.width, b.value);
    std::FILE* f = file_with(bad);
    EXPECT_EQ(machine_load_file(f), 0);
    std::fclose(f);
    EXPECT_EQ(first_difference(saved_block(), before), -1);
  }
  testing::internal::GetCapturedStderr();
  // A longer file loads the block and leaves the rest for the caller, which
  // judges the end of the file.
  std::vector<u8> longer = good;
  longer.push_back(0x5A);
  std::FILE* f = file_with(longer);
  EXPECT_EQ(machine_load_file(f), 1);
  // The load stops exactly at the block's end and leaves the extra byte unread.
  EXPECT_EQ(std::ftell(f), long(kMachineBlockSize));
  std::fclose(f);
  EXPECT_EQ(saved_block(), good);
}

TEST(MachineFile, ShortWriteFails) {
  bus_test_reset();
  // Every write to /dev/full fails, so machine_save_file must report the failed write.
  std::FILE* f = std::fopen("/dev/full", "w");
  if (!f) GTEST_SKIP() << "/dev/full is not available";
  // Unbuffered, so the failure shows in the save's own writes rather than only at fclose.
  std::setvbuf(f, nullptr, _IONBF, 0);
  EXPECT_EQ(machine_save_file(f), 0);
  std::fclose(f);
}

}  // namespace
