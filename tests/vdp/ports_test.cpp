/*
 * Drives the VDP port functions on a fresh state from make_vdp and checks the resulting state, the
 * memories and the global event ring. Control words go through vdp_control_write or the command
 * helper. After that, data writes and reads go through VRAM, CRAM or VSRAM at the current address
 * and advance it by register 15. Status and HV reads are checked for their side effects against
 * peeks, which change nothing. g_vdp_events outlives each test, so tests read sequence numbers
 * relative to next_seq as they find it, never from zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/vdp/vdp_test_util.h"

using namespace vdpt;

namespace {

// The ring slot of the newest event. next_seq is the number the next event will take, so one less,
// masked to the ring size, indexes the last one written. This is only meaningful once the test has
// recorded an event.
const VdpEvent& last_event() {
  return g_vdp_events.entries[(g_vdp_events.next_seq - 1) & kVdpEventRingMask];
}

// One control-port write: the state set before it (pending flag, code, address), the word written,
// and the state expected after it. Every register other than reg_index must keep its value.
struct CommandCase {
  const char* what;
  u8 pending, code;
  u16 address;
  u16 word;
  u8 want_pending, want_code;
  u16 want_address;
  int reg_index;  // register expected to change, -1 none
  u8 reg_value;
};

// From idle, $4123 puts its top two bits, 01, into CD1-0 and its low 14 bits into the address,
// $0123. A pending second word $0003 puts bits 1-0 into address bits 15-14, giving $C123. $0090
// puts bits 7-4 into CD5-CD2, so code $01 becomes $25. A register write $8F04 stores $04 in
// register 15 and clears the code.
const CommandCase kCommandCases[] = {
    {"first word sets low address and CD1-0", 0, 0x00, 0x0000, 0x4123, 1, 0x01, 0x0123, -1, 0},
    {"first word keeps address bits 15-14", 0, 0x00, 0xC000, 0xC001, 1, 0x03, 0xC001, -1, 0},
    {"first word keeps CD5-CD2", 0, 0x24, 0x0000, 0x4000, 1, 0x25, 0x0000, -1, 0},
    {"second word sets address bits 15-14", 1, 0x01, 0x0123, 0x0003, 0, 0x01, 0xC123, -1, 0},
    {"second word sets CD5-CD2", 1, 0x01, 0x0000, 0x0090, 0, 0x25, 0x0000, -1, 0},
    {"10xx word while pending is the second word", 1, 0x01, 0x0040, 0x8F12, 0, 0x05, 0x8040, -1, 0},
    {"register write", 0, 0x03, 0x1234, 0x8F04, 0, 0x00, 0x1234, 15, 0x04},
    {"register 23 write", 0, 0x21, 0x0000, 0x97C0, 0, 0x00, 0x0000, 23, 0xC0},
    {"register index 24-31 changes nothing but code", 0, 0x05, 0x0010, 0x9A55, 0, 0x00, 0x0010, -1, 0},
    {"11xx word from idle is a first word", 0, 0x00, 0x0000, 0xFFFF, 1, 0x03, 0x3FFF, -1, 0},
};

}  // namespace

// Each case gets its own fresh state, so no pending flag or code leaks into the next case. The 24
// registers are snapshotted so that a register write is checked both for the one it sets and for
// leaving the rest alone.
TEST(VdpPorts, CommandStateMachine) {
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.what);
    auto v = make_vdp();
    v->cmd_pending = c.pending;
    v->code = c.code;
    v->address = c.address;
    u8 before[24];
    std::memcpy(before, v->reg, 24);
    vdp_control_write(v.get(), c.word);
    EXPECT_EQ(v->cmd_pending, c.want_pending);
    EXPECT_EQ(v->code, c.want_code);
    EXPECT_EQ(v->address, c.want_address);
    for (int r = 0; r < 24; ++r) {
      EXPECT_EQ(v->reg[r], r == c.reg_index ? c.reg_value : before[r]) << "register " << r;
    }
  }
}

TEST(VdpPorts, RegisterAndCommandEvents) {
  auto v = make_vdp();
  v->line = 77;
  v->in_vblank = 1;
  const u32 seq0 = g_vdp_events.next_seq;
  // The event takes the line and vblank flag set just above, which is why both are made non-zero
  // before the write.
  vdp_control_write(v.get(), 0x9C42);  // index 28: ignored but recorded
  const VdpEvent& reg = last_event();
  EXPECT_EQ(reg.seq, seq0);
  EXPECT_EQ(reg.kind, kVdpEventRegister);
  EXPECT_EQ(reg.code, 28);
  EXPECT_EQ(reg.value, 0x42);
  EXPECT_EQ(reg.line, 77);
  EXPECT_EQ(reg.in_vblank, 1);
  // A register write records no address, increment, length or source.
  EXPECT_EQ(reg.reason, 0);
  EXPECT_EQ(reg.address, 0);
  EXPECT_EQ(reg.increment, 0);
  EXPECT_EQ(reg.length, 0);
  EXPECT_EQ(reg.source, 0u);
  // Not even when the write is to the increment register itself.
  vdp_control_write(v.get(), 0x8F04);
  EXPECT_EQ(last_event().increment, 0);
  EXPECT_EQ(v->reg[15], 4);

  vdp_control_write(v.get(), 0x4321);  // first word: no event
  // Two events so far, the two register writes; the pending first word added none.
  EXPECT_EQ(g_vdp_events.next_seq, seq0 + 2);
  // This completes the command. Its bits 1-0 become address bits 15-14, turning $0321 from the
  // first word into $8321. Code 1 comes from the first word's top bits, and increment 4 is
  // register 15 as set above.
  vdp_control_write(v.get(), 0x0002);
  EXPECT_EQ(g_vdp_events.next_seq, seq0 + 3);
  const VdpEvent& cmd = last_event();
  EXPECT_EQ(cmd.kind, kVdpEventCommand);
  EXPECT_EQ(cmd.code, 1);
  EXPECT_EQ(cmd.address, 0x8321);
  EXPECT_EQ(cmd.value, 0x0002);
  EXPECT_EQ(cmd.increment, 4);
}

TEST(VdpPorts, EventRingWrapsBySequence) {
  auto v = make_vdp();
  const u32 start = g_vdp_events.next_seq;
  // The ring's size plus five register writes wrap it. Counted from start, the newest is start +
  // size + 4, and its slot is that number masked.
  for (u32 i = 0; i < kVdpEventRingSize + 5; ++i) set_reg(v.get(), 15, u8(i));
  const u32 last = g_vdp_events.next_seq - 1;
  EXPECT_EQ(last, start + kVdpEventRingSize + 4);
  const VdpEvent& e = g_vdp_events.entries[last & kVdpEventRingMask];
  EXPECT_EQ(e.seq, last);
  // The value is the register byte, so it is the loop counter truncated to eight bits.
  EXPECT_EQ(e.value, u8(kVdpEventRingSize + 4));
  // The slot of the oldest overwritten event now holds a newer one.
  EXPECT_EQ(g_vdp_events.entries[start & kVdpEventRingMask].seq, start + kVdpEventRingSize);
}

TEST(VdpPorts, VramWordsEvenAndOdd) {
  auto v = make_vdp();
  command(v.get(), kVramWrite, 0x0100);
  // At an even address the high byte goes first, and the address then advances by the default
  // increment of 2.
  vdp_data_write(v.get(), 0xA1B2);
  EXPECT_EQ(v->vram[0x100], 0xA1);
  EXPECT_EQ(v->vram[0x101], 0xB2);
  EXPECT_EQ(v->address, 0x0102);

  // An odd address writes the word swapped, but reads it back unswapped.
  command(v.get(), kVramWrite, 0x0101);
  vdp_data_write(v.get(), 0x1234);
  EXPECT_EQ(v->vram[0x100], 0x34);
  EXPECT_EQ(v->vram[0x101], 0x12);
  // A peek returns the word without moving the address. A read returns the same word and then
  // advances the address by 2, to $0103.
  command(v.get(), kVramRead, 0x0101);
  EXPECT_EQ(vdp_data_peek(v.get()), 0x3412);
  EXPECT_EQ(v->address, 0x0101);
  EXPECT_EQ(vdp_data_read(v.get()), 0x3412);
  EXPECT_EQ(v->address, 0x0103);
}

TEST(VdpPorts, AddressWrapsAndIncrementApplies) {
  auto v = make_vdp();
  // Register 15 = $80 steps the address by 128: $FFC0 + $80 = $10040, kept to 16 bits as $0040,
  // then $00C0. Reading back from $FFC0 therefore finds both words across the wrap.
  set_reg(v.get(), 15, 0x80);
  command(v.get(), kVramWrite, 0xFFC0);
  vdp_data_write(v.get(), 0x1111);
  EXPECT_EQ(v->address, 0x0040);
  vdp_data_write(v.get(), 0x2222);
  EXPECT_EQ(v->vram[0x40], 0x22);
  EXPECT_EQ(v->address, 0x00C0);
  command(v.get(), kVramRead, 0xFFC0);
  EXPECT_EQ(vdp_data_read(v.get()), 0x1111);
  EXPECT_EQ(vdp_data_read(v.get()), 0x2222);
}

TEST(VdpPorts, CramStoresMaskWrapAndNotify) {
  auto v = make_vdp();
  std::vector<std::pair<int, u16>> calls;
  // Called once per store with the context pointer set below, the entry index and the masked word.
  v->cram_changed = [](void* ctx, int index, u16 colour) {
    static_cast<std::vector<std::pair<int, u16>>*>(ctx)->emplace_back(index, colour);
  };
  v->cram_changed_context = &calls;
  // The entry is byte address / 2 within 128 bytes, and the word is masked to $0EEE: $0006 selects
  // entry 3 and $FFFF is stored as $0EEE. $0082 & $7F = $0002 selects entry 1.
  command(v.get(), kCramWrite, 0x0006);
  vdp_data_write(v.get(), 0xFFFF);
  command(v.get(), kCramWrite, 0x0082);  // 128-byte wrap: index 1
  vdp_data_write(v.get(), 0x0246);
  EXPECT_EQ(v->cram[3], 0x0EEE);
  EXPECT_EQ(v->cram[1], 0x0246);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(3, u16(0x0EEE)));
  EXPECT_EQ(calls[1], std::make_pair(1, u16(0x0246)));
  calls.clear();
  // $0086 wraps to entry 3 as well.
  command(v.get(), kCramRead, 0x0086);
  EXPECT_EQ(vdp_data_read(v.get()), 0x0EEE);
  EXPECT_TRUE(calls.empty());  // reads never notify
  // An odd address selects the same entry and stores the word unswapped.
  command(v.get(), kCramWrite, 0x0005);
  vdp_data_write(v.get(), 0x0E02);
  EXPECT_EQ(v->cram[2], 0x0E02);
  // Without a callback the store still happens.
  v->cram_changed = nullptr;
  command(v.get(), kCramWrite, 0x007E);
  vdp_data_write(v.get(), 0x0E00);
  EXPECT_EQ(v->cram[63], 0x0E00);
}

TEST(VdpPorts, VsramBoundsAndMask) {
  auto v = make_vdp();
  // $004E / 2 is entry 39, the last of 40, and stored values are masked to ten bits.
  command(v.get(), kVsramWrite, 0x004E);  // entry 39
  vdp_data_write(v.get(), 0xFFFF);
  vdp_data_write(v.get(), 0x0123);  // byte address 80: dropped
  EXPECT_EQ(v->vsram[39], 0x03FF);
  // Both writes advanced the address, $4E to $50 to $52, even though the second one was dropped.
  EXPECT_EQ(v->address, 0x0052);
  command(v.get(), kVsramRead, 0x004E);
  EXPECT_EQ(vdp_data_read(v.get()), 0x03FF);
  EXPECT_EQ(vdp_data_read(v.get()), 0x0000);  // beyond the 40 entries
  command(v.get(), kVsramWrite, 0x0003);  // odd: entry 1, unswapped
  vdp_data_write(v.get(), 0x0102);
  EXPECT_EQ(v->vsram[1], 0x0102);
  // Entry 1 is cleared again so the loop can check that no other entry below 39 was touched, in
  // particular that the dropped write at byte 80 did not wrap onto entry 0.
  v->vsram[1] = 0;
  u16 all[40];
  std::memcpy(all, v->vsram, sizeof(all));
  for (int i = 0; i < 39; ++i) EXPECT_EQ(all[i], 0) << i;
}

// A data read, a data write and a status read each clear cmd_pending, so the next control word is
// parsed as if from idle.
TEST(VdpPorts, DataAccessEndsAPendingCommand) {
  auto v = make_vdp();
  vdp_control_write(v.get(), 0x4000);
  ASSERT_EQ(v->cmd_pending, 1);
  vdp_data_read(v.get());
  EXPECT_EQ(v->cmd_pending, 0);
  vdp_control_write(v.get(), 0x4000);
  vdp_data_write(v.get(), 0);
  EXPECT_EQ(v->cmd_pending, 0);
  vdp_control_write(v.get(), 0x4000);
  vdp_status_read(v.get());
  EXPECT_EQ(v->cmd_pending, 0);
  // After a status read an $8xxx word is a register write again.
  vdp_control_write(v.get(), 0x8A10);
  EXPECT_EQ(v->reg[10], 0x10);
}

TEST(VdpPorts, DataWriteEvent) {
  auto v = make_vdp();
  command(v.get(), kVramWrite, 0x2000);
  // The event records the command code and the increment from register 15, so it can be matched to
  // the command that caused it.
  vdp_data_write(v.get(), 0xBEEF);
  const VdpEvent& e = last_event();
  EXPECT_EQ(e.kind, kVdpEventData);
  EXPECT_EQ(e.code, kVramWrite);
  EXPECT_EQ(e.reason, 0);
  EXPECT_EQ(e.address, 0x2000);  // before the increment
  EXPECT_EQ(e.value, 0xBEEF);
  EXPECT_EQ(e.increment, 2);
}

TEST(VdpPorts, StatusWordAndSideEffects) {
  auto v = make_vdp();
  // A fresh state reads $3600. The five flags set below add bits 7, 6, 5, 3 and 1: $80 + $40 + $20
  // + $08 + $02 = $EA.
  EXPECT_EQ(vdp_status_peek(v.get()), 0x3600);
  v->vint_occurred = 1;
  v->sprite_overflow = 1;
  v->sprite_collision = 1;
  v->in_vblank = 1;
  v->dma_busy = 1;
  EXPECT_EQ(vdp_status_peek(v.get()), 0x36EA);
  EXPECT_EQ(vdp_status_peek(v.get()), 0x36EA);  // peeks change nothing
  EXPECT_EQ(vdp_status_read(v.get()), 0x36EA);
  // Bit 7 clears; overflow and collision stay; bit 2 toggles.
  EXPECT_EQ(vdp_status_read(v.get()), 0x366E);
  // Bit 2 was clear on the first read, set on the second and clear on the third, so it flips after
  // each read.
  EXPECT_EQ(vdp_status_read(v.get()), 0x366A);
  EXPECT_EQ(v->sprite_overflow, 1);
  EXPECT_EQ(v->sprite_collision, 1);
}

// Line $1A5 keeps its low eight bits, $A5, in the high byte. The low byte is $80 or $00 and
// switches with each status read, not with counter reads.
TEST(VdpPorts, HvCounterFollowsLineAndStatusReads) {
  auto v = make_vdp();
  v->line = 0x1A5;
  EXPECT_EQ(vdp_hv_counter(v.get()), 0xA580);
  vdp_status_read(v.get());
  EXPECT_EQ(vdp_hv_counter(v.get()), 0xA500);
  vdp_status_read(v.get());
  EXPECT_EQ(vdp_hv_counter(v.get()), 0xA580);
  EXPECT_EQ(vdp_hv_counter(v.get()), 0xA580);  // the counter itself has no side effect
}

TEST(VdpPorts, ResetClearsEverythingButIncrement) {
  auto v = make_vdp();
  // Filling with $5A exposes any byte that reset leaves alone. After reset only register 15 holds
  // 2, everything else is zero, callbacks included, and the global DMA stall count is cleared too.
  std::memset(v.get(), 0x5A, sizeof(VdpState));
  vdp_dma_stall_set(99);
  vdp_reset(v.get());
  EXPECT_EQ(vdp_dma_stall_get(), 0u);
  EXPECT_EQ(v->reg[15], 2);
  EXPECT_EQ(v->dma_read, nullptr);
  EXPECT_EQ(v->cram_changed, nullptr);
  VdpState zero;
  std::memset(&zero, 0, sizeof(zero));
  zero.reg[15] = 2;
  // The byte-for-byte compare also covers padding, so this passes only if reset zeroes the whole
  // object.
  EXPECT_EQ(std::memcmp(&zero, v.get(), sizeof(VdpState)), 0);
}
