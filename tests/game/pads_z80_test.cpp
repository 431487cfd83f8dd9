// Z80 and PSG set-up, the joypad library and the frame wait, against their
// 68000 code and through the real pad model of the bus.
#include <gtest/gtest.h>

#include "game/kit/gen.h"
#include "game/system/routines.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/bus_access.h"
#include "runtime/engine/tick_types.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/system_fixture.h"

namespace {

// Counts the reads of one address among the bus ring's newest entries since the ring's running
// total stood at `since`. Entries whose kind is at most kBusR32 count as reads. The ring keeps
// only 64 entries, so accesses older than the newest 64 are not counted.
u32 ring_reads_of(u32 address, u64 since) {
  u32 n = 0;
  // Looks back over only the entries added since the mark, and over at most 64 of them, because
  // older slots have already been overwritten.
  const u64 count = g_bus_ring.total - since < 64 ? g_bus_ring.total - since : 64;
  for (u64 i = 0; i < count; ++i) {
    // Walks backward from the newest entry, since the cursor stands one past it. The `& 63` wraps
    // the index, so cursor 0 reaches slot 63.
    const BusRingEntry& e = g_bus_ring.entries[(g_bus_ring.cursor - 1 - i) & 63];
    if (e.address == address && e.kind <= kBusR32) ++n;
  }
  return n;
}

// Only the argument's low word decides whether request_z80_bus polls 0xA11100. With a zero low
// word it returns after 90 cycles and no read. A low word of 1 costs 126 cycles, which is 36 more
// for the single poll read. Either way, the bus request and the reset release end set.
TEST(Z80Setup, RequestBusWaitsOnlyForANonZeroLowWord) {
  struct Case {
    u32 arg;
    u32 cycles;
    u32 reads;
  };
  // 0x00010000 behaves exactly like 0, which shows that the high word is ignored.
  const Case kCases[] = {{0, 90, 0}, {0x00010000, 90, 0}, {1, 126, 1}};
  for (const Case& c : kCases) {
    sysfix::load();
    dh::push_args({c.arg});
    const u64 before = g_bus_ring.total;
    const u32 cycles = dh::run_native(&game::request_z80_bus);
    EXPECT_EQ(cycles, c.cycles);
    EXPECT_EQ(ring_reads_of(0xA11100, before), c.reads);
    EXPECT_EQ(g_machine.bus.busreq, 1);
    EXPECT_EQ(g_machine.bus.reset_off, 1);

    // The fixture is reloaded because the native run changed the bus state. The second run then
    // compares the native routine with the 68000 code at 0x0027FA from that same state.
    sysfix::load();
    dh::push_args({c.arg});
    EXPECT_EQ(dh::run(0x0027FA, &game::request_z80_bus).difference, "");
  }
}

// Byte writes the routines make to the bank register's address. (The
// 68000 map ignores that address, so the register itself is not looked at.)
u8 g_bank_writes[16];
// The count stops at 16, so extra writes are dropped rather than written past the array.
u32 g_bank_write_count = 0;
// The bus write observer sees every byte write, but only writes to 0xA06000 are kept.
void watch_bank(u32 address, u8 value, u32) {
  if (address == 0xA06000 && g_bank_write_count < 16) g_bank_writes[g_bank_write_count++] = value;
}

// Argument 0x17F produces nine byte writes, and each one is the argument shifted right one more
// place. 0x17F gives 0x7F, then 0xBF, 0x5F and so on down to 0x01. Bit 0 of the successive writes
// spells the bank number, least significant bit first.
TEST(Z80Setup, SetBankShiftsNineBitsLeastSignificantFirst) {
  sysfix::load();
  dh::push_args({0x0000017F});
  g_bank_write_count = 0;
  // The observer is installed only around the native run. It is removed before the first ASSERT,
  // so a failure cannot leave it installed for later tests.
  bus_set_write_observer(&watch_bank);
  const u32 cycles = dh::run_native(&game::set_z80_bank);
  bus_set_write_observer(nullptr);
  EXPECT_EQ(cycles, 278u);
  const u8 kBytes[] = {0x7F, 0xBF, 0x5F, 0x2F, 0x17, 0x0B, 0x05, 0x02, 0x01};
  ASSERT_EQ(g_bank_write_count, 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g_bank_writes[i], kBytes[i]) << i;

  // The comparison run starts from a fresh load. It also checks the registers left behind: D0's
  // low word all ones, and A0 at the bank address.
  sysfix::load();
  dh::push_args({0x0000017F});
  const dh::Outcome o = dh::run(0x002842, &game::set_z80_bank);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(g_regs.d[0], 0x0000FFFFu);
  EXPECT_EQ(g_regs.a[0], 0x00A06000u);
}

TEST(Z80Setup, SetupZ80ClearsZ80RamAndLeavesItInReset) {
  sysfix::load();
  // The Z80 RAM is seeded with a pattern, so nearly every byte starts non-zero and any byte the
  // fill misses shows up in the readback below.
  for (u32 i = 0; i < 0x2000; ++i) g_machine.bus.z80_ram[i] = u8(0x5A ^ i);
  const u32 a7 = g_regs.a[7];
  // The observer stays installed across both the native and the 68000 run. Each run writes nine
  // bytes, and 9 + 9 = 18 exceeds the 16-entry buffer, so the count ends at its cap.
  g_bank_write_count = 0;
  bus_set_write_observer(&watch_bank);
  const dh::Outcome o = dh::run(0x0027BC, &game::setup_z80);
  bus_set_write_observer(nullptr);
  // Bank 0: nine zero bits (from each of the two runs).
  ASSERT_EQ(g_bank_write_count, 16u);
  for (u32 i = 0; i < g_bank_write_count; ++i) EXPECT_EQ(g_bank_writes[i], 0);
  EXPECT_EQ(o.difference, "");
  // Own 212, request with wait 126, the 8 KiB fill, release, bank, reset.
  EXPECT_EQ(o.native_cycles, 212u + 126 + (78 + 18 * 0x2000) + 36 + 278 + 36);
  // Every byte of the 8 KiB is read back through the 68000 map at 0xA00000 to 0xA01FFF.
  for (u32 a = 0xA00000; a < 0xA02000; ++a) ASSERT_EQ(m68k_read8(a), 0) << a;
  // The Z80 bus ends released, and the Z80 is left held in reset.
  EXPECT_EQ(g_machine.bus.busreq, 0);
  EXPECT_EQ(g_machine.bus.reset_off, 0);
  EXPECT_EQ(g_regs.a[7], a7 - 4);
}

// silence_psg sends twelve bytes to the PSG port: the same six bytes, twice. It keeps D2 and
// leaves D1's low word at 4.
TEST(PsgSetup, SilencesChannelsZeroAndTwiceTwice) {
  sysfix::load();
  // D2 is seeded with a marker so the test can show the routine preserves it.
  g_regs.d[2] = 0xCAFEF00D;
  const dh::Outcome o = dh::run(0x002918, &game::silence_psg);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 596u);
  const u8 kBytes[] = {0x80, 0x00, 0x9F, 0xC0, 0x00, 0xDF, 0x80, 0x00, 0x9F, 0xC0, 0x00, 0xDF};
  ASSERT_EQ(o.native->sound.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(o.native->sound[i].port, kAudioPortPsg);
    EXPECT_EQ(o.native->sound[i].value, kBytes[i]) << i;
  }
  EXPECT_EQ(g_regs.d[2], 0xCAFEF00Du);
  EXPECT_EQ(g_regs.d[1] & 0xFFFF, 4u);
}

TEST(Pads, InitSetsThePortsUp) {
  sysfix::load();
  // The pad slot bytes are filled with 0xFF, so the test can show pads_init zeroes all sixteen of
  // them.
  for (u32 a = 0xFF0338; a < 0xFF0348; ++a) dh::set_ram8(a, 0xFF);
  // A non-zero hook pointer shows that pads_init clears it.
  dh::set_ram32(0xFF55E6, 0x8100);
  const dh::Outcome o = dh::run(0x002A2C, &game::pads_init);
  EXPECT_EQ(o.difference, "");
  // Own 234 plus the 16-byte aligned fill: 404 + one block.
  EXPECT_EQ(o.native_cycles, 234u + 404 + 58);
  for (u32 a = 0xFF0338; a < 0xFF0348; ++a) EXPECT_EQ(dh::ram8(a), 0);
  EXPECT_EQ(dh::ram8(0xFF0348), 1);
  EXPECT_EQ(dh::ram8(0xFF0349), 1);
  EXPECT_EQ(dh::ram32(0xFF55E6), 0u);
  EXPECT_EQ(g_machine.bus.pad_control[0], 0x40);
  EXPECT_EQ(g_machine.bus.pad_control[1], 0x40);
  EXPECT_EQ(g_machine.bus.pad_control[2], 0x40);
}

// Start reads back as 0x80, while A, C and Up read back as 0x40, 0x20 and 0x01. Six-button extras
// never appear in the result. Port 2 returns 0 in 54 cycles without reading anything.
TEST(Pads, ReadThreeButtonPadThroughTheBus) {
  struct Case {
    u32 port;
    u16 pressed;
    bool six;
    u32 result;
    u32 cycles;
  };
  const Case kCases[] = {
      {0, kPadStart, false, 0x80, 198},
      {0, kPadUp | kPadA | kPadC, false, 0x61, 198},
      {1, 0xFF, false, 0xFF, 198},
      {1, kPadB | kPadRight, true, 0x18, 198},
      {0, kPadX | kPadMode | kPadA, true, 0x40, 198},  // six-button extras unseen
      {2, 0xFF, false, 0, 54},
      {0x00010000, 0xFF, false, 0xFF, 198},  // only the low word counts
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "port " << c.port << " buttons " << c.pressed);
    sysfix::load();
    // Ports 1 and 2 get control 0x40 first, which is the value pads_init sets.
    m68k_write8(0xA10009, 0x40);
    m68k_write8(0xA1000B, 0x40);
    pad_set_six_button(0, c.six);
    pad_set_six_button(1, c.six);
    // Buttons go on port 0 or port 1. For the port-2 case they go on port 0, and the routine must
    // still return 0.
    pad_set_buttons(c.port & 1, c.pressed);
    dh::push_args({c.port});
    const dh::Outcome o = dh::run(0x002B48, &game::read_three_button_pad);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native->regs.d[0], c.result);
    EXPECT_EQ(o.native_cycles, c.cycles);
  }
}

// An argument whose low word is all ones returns the OR of all eight slots. Here that is
// 0x01|0x12|0x20|0x40|0x80 = 0xF3, at 458 cycles. Other values index a slot by the low word alone,
// at 160 cycles.
TEST(Pads, PadButtonsReadsSlotsAndTheirUnion) {
  struct Case {
    u32 arg, result, cycles;
  };
  const Case kCases[] = {{0xFFFFFFFF, 0xF3, 458}, {0x0000FFFF, 0xF3, 458}, {1, 0x12, 160},
                         {9, 0xBEEF, 160},         {0x00020000, 0x01, 160}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arg);
    sysfix::load();
    const u16 slots[8] = {0x01, 0x12, 0x20, 0, 0x40, 0, 0, 0x80};
    for (u32 i = 0; i < 8; ++i) dh::set_ram16(0xFF0338 + 2 * i, slots[i]);
    // Index 9 reads 0xFF0338 + 2*9 = 0xFF034A, which lies past the eight slots and the two port
    // flags. This word marks that read.
    dh::set_ram16(0xFF034A, 0xBEEF);
    dh::push_args({c.arg});
    const dh::Outcome o = dh::run(0x002A9C, &game::pad_buttons);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native->regs.d[0], c.result);
    EXPECT_EQ(o.native_cycles, c.cycles);
  }
}

// Polls with the pad model: the hook runs only when a slot changed.
TEST(Pads, PollCallsTheInputHookOnlyOnAChange) {
  sysfix::load();
  dh::set_ram8(0xFF0348, 1);
  dh::set_ram8(0xFF0349, 1);
  // The hook is pointed at the fixture's recording hook, which counts its calls and stores the
  // three arguments of the last call.
  dh::set_ram32(0xFF55E6, sysfix::kInputHookCode);
  m68k_write8(0xA10009, 0x40);
  m68k_write8(0xA1000B, 0x40);
  struct Step {
    u16 port0, port1;
    u16 calls;      // total hook calls so far
    u32 args[3];    // the last call's (slot, changed, buttons)
  };
  // The hook receives the slot, the changed bits (old XOR new) and the new buttons. Releasing
  // Start therefore gives changed 0x80 and buttons 0. Port 2's A and Up arrive as slot 1 with
  // 0x41.
  const Step kSteps[] = {
      {0, 0, 0, {0, 0, 0}},
      {kPadStart, 0, 1, {0, 0x80, 0x80}},
      {kPadStart, 0, 1, {0, 0x80, 0x80}},  // held: no call
      {0, 0, 2, {0, 0x80, 0}},             // released
      {0, kPadA | kPadUp, 3, {1, 0x41, 0x41}},
  };
  for (const Step& s : kSteps) {
    pad_set_buttons(0, s.port0);
    pad_set_buttons(1, s.port1);
    const dh::Outcome o = dh::run(0x002B92, &game::pads_poll);
    EXPECT_EQ(o.difference, "");
    // Each slot holds only the low byte of its port's buttons.
    EXPECT_EQ(dh::ram16(0xFF0338), s.port0 & 0xFF);
    EXPECT_EQ(dh::ram16(0xFF033A), s.port1 & 0xFF);
    EXPECT_EQ(dh::ram16(sysfix::kInputHookCalls), s.calls);
    if (s.calls) {
      EXPECT_EQ(dh::ram32(sysfix::kInputHookArgs), s.args[0]);
      EXPECT_EQ(dh::ram32(sysfix::kInputHookArgs + 4), s.args[1]);
      EXPECT_EQ(dh::ram32(sysfix::kInputHookArgs + 8), s.args[2]);
    }
  }
}

TEST(Pads, PollWithoutHookOrWithAPortOff) {
  sysfix::load();
  dh::set_ram8(0xFF0348, 1);
  // A zero flag for port 2 makes the poll skip that port, so its slot keeps 0x0055.
  dh::set_ram8(0xFF0349, 0);
  dh::set_ram16(0xFF033A, 0x0055);
  m68k_write8(0xA10009, 0x40);
  pad_set_buttons(0, kPadB);
  pad_set_buttons(1, kPadC);
  const dh::Outcome o = dh::run(0x002B92, &game::pads_poll);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram16(0xFF0338), kPadB);  // updated without a hook
  EXPECT_EQ(dh::ram16(0xFF033A), 0x0055);  // port 2 not read
  // 66 + port 1 (110, no hook) + 30 + port 2's flag test 26 + 60 + the read.
  EXPECT_EQ(o.native_cycles, 66u + 110 + 30 + 26 + 60 + 198);
}

TEST(Pads, PollAdaptorSlotsReportReleases) {
  sysfix::load();
  // Bit 3 of port 1's flag takes the adaptor path.
  dh::set_ram8(0xFF0348, 0x09);  // port 1 with its adaptor bit
  dh::set_ram8(0xFF0349, 0);
  dh::set_ram32(0xFF55E6, sysfix::kInputHookCode);
  dh::set_ram16(0xFF033C, 0x0011);  // slot 2 held buttons
  m68k_write8(0xA10009, 0x40);
  const dh::Outcome o = dh::run(0x002B92, &game::pads_poll);
  EXPECT_EQ(o.difference, "");
  // The adaptor slots read back as empty, so slot 2's held 0x11 is reported as a release: slot 2,
  // changed 0x11.
  EXPECT_EQ(dh::ram16(0xFF033C), 0);
  EXPECT_EQ(dh::ram16(sysfix::kInputHookCalls), 1);
  EXPECT_EQ(dh::ram32(sysfix::kInputHookArgs), 2u);
  EXPECT_EQ(dh::ram32(sysfix::kInputHookArgs + 4), 0x11u);
}

TEST(Pads, SetInputHookAndWaitFrames) {
  sysfix::load();
  dh::push_args({0x8100});
  // set_input_hook stores its argument as the hook pointer that pads_poll calls through.
  dh::Outcome o = dh::run(0x002A70, &game::set_input_hook);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 48u);
  EXPECT_EQ(dh::ram32(0xFF55E6), 0x8100u);

  struct Case {
    u32 count, calls;
  };
  // wait_frames waits only on the low word of its count, so 0x00010000 waits no frames, like 0.
  for (const Case& c : {Case{0, 0}, Case{0x00010000, 0}, Case{3, 3}, Case{1, 1}}) {
    sysfix::load();
    dh::push_args({c.count});
    o = dh::run(0x002DA4, &game::wait_frames);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram16(sysfix::kWaitCalls), c.calls);
    // The stand-in's own charges are the interpreter's; only count the wait's.
    if (c.calls == 0) {
      // With no frames to wait, the whole cost is the routine's own 74 cycles.
      EXPECT_EQ(o.native_cycles, 74u);
    }
  }
}

// Callees that charge only their RTS, so that a run's total is the
// routine's own charges plus 16 per callee run. (They record nothing, so
// these runs are not compared with the fixture's recording stand-ins.)
void rts_only() { gen::rts(); }

// Each path's total is built from per-step charges. For example, the adaptor case pays 3 × (164 +
// 54 + 14 + 22) = 762 for its three slots, plus one hook call.
TEST(Pads, PollChargesItsStatedCostsPerPath) {
  struct Case {
    const char* what;
    u8 flag1, flag2;
    u16 pad0, pad1;  // buttons held now (the slots held 0 before)
    u16 slot2_before;
    u32 cycles;
  };
  constexpr u32 kEnter = 66, kLeave = 60, kRead = 198, kNoPortRead = 54, kHookRts = 16;
  constexpr u32 kPort1 = 110, kPort2 = 104, kHookTest = 14, kBit3 = 30, kFlag2 = 26;
  constexpr u32 kHook1 = 110, kHook2 = 104, kAdaptorSetUp = 20, kSlot = 164, kSlotEnd = 22;
  constexpr u32 kAdaptorHook = 110;
  const Case kCases[] = {
      {"port 1 changed", 1, 1, kPadStart, 0, 0,
       kEnter + kPort1 + kRead + kHookTest + kHook1 + kHookRts + kBit3 + kFlag2 + kPort2 + kRead +
           kHookTest + kBit3 + kLeave},
      {"port 2 changed", 1, 1, 0, kPadA, 0,
       kEnter + kPort1 + kRead + kHookTest + kBit3 + kFlag2 + kPort2 + kRead + kHookTest + kHook2 +
           kHookRts + kBit3 + kLeave},
      {"port 1 adaptor, slot 2 released", 9, 0, 0, 0, 0x0011,
       kEnter + kPort1 + kRead + kHookTest + kBit3 + kAdaptorSetUp +
           3 * (kSlot + kNoPortRead + kHookTest + kSlotEnd) + kAdaptorHook + kHookRts + kFlag2 +
           kLeave},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The hook code is replaced by rts_only, so each hook call adds exactly 16 cycles.
    sysfix::load_with({{sysfix::kInputHookCode, 0, &rts_only}});
    dh::set_ram8(0xFF0348, c.flag1);
    dh::set_ram8(0xFF0349, c.flag2);
    dh::set_ram32(0xFF55E6, sysfix::kInputHookCode);
    dh::set_ram16(0xFF033C, c.slot2_before);
    m68k_write8(0xA10009, 0x40);
    m68k_write8(0xA1000B, 0x40);
    pad_set_buttons(0, c.pad0);
    pad_set_buttons(1, c.pad1);
    EXPECT_EQ(dh::run_native(&game::pads_poll), c.cycles);
  }
}

TEST(Pads, WaitFramesChargesThirtyAFrame) {
  for (u32 count : {0u, 1u, 3u}) {
    SCOPED_TRACE(count);
    sysfix::load_with({{0x00120A, 0, &rts_only}});
    dh::push_args({count});
    // Each frame adds 30 of the wait's own cycles plus 16 for the callee's RTS. A count of 3 gives
    // 74 + 3 × 46 = 212.
    EXPECT_EQ(dh::run_native(&game::wait_frames), 74 + count * (30 + 16));
  }
}

}  // namespace
