// Z80 core: reset, the reset pulse, stepping, HALT, the EI delay, NMI and
// maskable interrupts in modes 0, 1 and 2.
#include <gtest/gtest.h>

#include <memory>

#include "tests/sound/z80_test_bus.h"

namespace {

// Both interrupt flip-flops together; most of the acceptance tests set or check them as a pair.
constexpr u8 kIff = kZ80Iff1 | kZ80Iff2;

// Every byte of the struct is filled with $A5 first, so any field that reset does not write still
// reads $A5 afterwards. The state byte starts at $FF: reset clears only its low five bits and
// keeps bits 5 to 7 as $E0. The reserved word and both line fields keep their fill.
TEST_F(Z80Test, ResetSetsPowerOnValuesAndKeepsForeignFields) {
  Z80State s;
  std::memset(&s, 0xA5, sizeof s);
  s.state = 0xFF;
  z80_core_reset(&s);
  EXPECT_EQ(s.mem_read, nullptr);
  EXPECT_EQ(s.mem_write, nullptr);
  EXPECT_EQ(s.port_in, nullptr);
  EXPECT_EQ(s.port_out, nullptr);
  EXPECT_EQ(s.user, nullptr);
  EXPECT_EQ(s.cycles, 0u);
  EXPECT_EQ(s.pc, 0x0000);
  EXPECT_EQ(s.sp, 0xFFFF);
  EXPECT_EQ(s.ix, 0);
  EXPECT_EQ(s.iy, 0);
  EXPECT_EQ(s.wz, 0);
  EXPECT_EQ(s.a, 0xFF);
  // A and the architectural F both come out of reset as $FF, while the other registers are zero.
  EXPECT_EQ(z80_core_flags(&s), 0xFF);
  // This relies on B, C, D, E, H, L being consecutive bytes in Z80State. Likewise A' through L'
  // are seven consecutive bytes, with F' stored separately.
  const u8* regs = &s.b;  // B..L then A'..L'
  for (int k = 0; k < 6; ++k) EXPECT_EQ(regs[k], 0) << k;
  const u8* alt = &s.a_alt;
  for (int k = 0; k < 7; ++k) EXPECT_EQ(alt[k], 0) << k;
  EXPECT_EQ(s.f_alt, 0);
  EXPECT_EQ(s.i, 0);
  EXPECT_EQ(s.r, 0);
  EXPECT_EQ(s.ei_delay, 0);
  EXPECT_EQ(s.im, 0);
  EXPECT_EQ(s.data_bus, 0);
  EXPECT_EQ(s.state, 0xE0) << "bits 5-7 are not the core's";
  EXPECT_EQ(s.reserved_76, 0xA5A5A5A5u);
  EXPECT_EQ(s.line_carry, 0xA5A5A5A5u);
  EXPECT_EQ(s.line_clock, 0xA5A5A5A5u);
}

// The fixture core has its callbacks wired and every register set to a non-default value. A reset
// pulse changes only PC, ei_delay, im, the data bus (to $FF) and the core's own state bits.
// Everything else, including the cycle count and the callbacks, survives.
TEST_F(Z80Test, ResetPulseRestartsAtZeroAndKeepsRegisters) {
  z.a = 0x12;
  z.sp = 0x1FF0;
  z.b = 0x34;
  z.i = 0x56;
  z.r = 0x78;
  z.wz = 0x9ABC;
  z.ix = 0x1111;
  z.pc = 0x4321;
  z.ei_delay = 1;
  z.im = 2;
  z.data_bus = 0x00;
  z.state = 0xE0 | kIff | kZ80Halt | kZ80IrqLine | kZ80Nmi;
  set_flags(0x5A);
  z.cycles = 77;
  z80_core_reset_pulse(&z);
  EXPECT_EQ(z.pc, 0x0000);
  EXPECT_EQ(z.ei_delay, 0);
  EXPECT_EQ(z.im, 0);
  EXPECT_EQ(z.data_bus, 0xFF);
  EXPECT_EQ(z.state, 0xE0);
  EXPECT_EQ(z.a, 0x12);
  EXPECT_EQ(z.sp, 0x1FF0);
  EXPECT_EQ(z.b, 0x34);
  EXPECT_EQ(z.i, 0x56);
  EXPECT_EQ(z.r, 0x78);
  EXPECT_EQ(z.wz, 0x9ABC);
  EXPECT_EQ(z.ix, 0x1111);
  EXPECT_EQ(flags(), 0x5A);
  EXPECT_EQ(z.cycles, 77u);
  EXPECT_NE(z.mem_read, nullptr);
}

// The core stores F with its bit order reversed. C ($01) is stored as $80, S ($80) as $01, and H|N
// ($12 = 00010010) as 01001000 = $48. flags() converts back to architectural order.
TEST_F(Z80Test, FlagsAreStoredBitReversed) {
  set_flags(0x01);  // C
  EXPECT_EQ(z.f, 0x80);
  set_flags(0x80);  // S
  EXPECT_EQ(z.f, 0x01);
  set_flags(0x12);  // H, N
  EXPECT_EQ(z.f, 0x48);
  EXPECT_EQ(flags(), 0x12);
}

// The first step executes the HALT itself and moves PC to $0001. After that, each halted step
// costs 4 cycles and performs no memory access at all. PC stays put, yet R still advances: $05
// plus one for the HALT fetch plus three halted steps gives $09.
TEST_F(Z80Test, HaltedStepIsFourCycleNoOpWithoutFetch) {
  program({0x76, 0x3C});  // HALT; INC A
  z.r = 0x05;
  EXPECT_EQ(step(), 4u);
  EXPECT_EQ(z.pc, 0x0001);
  EXPECT_TRUE(z.state & kZ80Halt);
  log().clear();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(step(), 4u);
  EXPECT_TRUE(log().empty()) << "a halted step reads nothing";
  EXPECT_EQ(z.pc, 0x0001);
  EXPECT_EQ(z.a, 0xFF) << "INC A after the HALT never ran";
  EXPECT_EQ(z.r, 0x09);
}

// R increments only its low seven bits and keeps bit 7: $7F wraps to $00, and $FF to $80. The
// 1000-step loop confirms that bit 7, once set, is never lost.
TEST_F(Z80Test, RAdvanceKeepsBit7) {
  struct Case {
    u8 before, after;
  } cases[] = {{0x00, 0x01}, {0x7F, 0x00}, {0xFF, 0x80}, {0x80, 0x81}, {0xC5, 0xC6}};
  for (const Case& c : cases) {
    z.pc = 0x100;
    z.r = c.before;
    step();  // NOP
    EXPECT_EQ(z.r, c.after) << std::hex << int(c.before);
  }
  z.r = 0x80;
  for (int k = 0; k < 1000; ++k) {
    step();
    ASSERT_GE(z.r, 0x80);
  }
}

// EI sets both flip-flops but blocks acceptance for one more instruction. The second step runs the
// NOP and then takes the mode 1 interrupt, costing 4 + 13 cycles. The pushed return address is
// $0002, stored low byte first at $7FFE. Acceptance clears both flip-flops and the IRQ line.
TEST_F(Z80Test, EiTakesEffectAfterTheFollowingInstruction) {
  program({0xFB, 0x00, 0x00});  // EI; NOP; NOP
  z.im = 1;
  z.sp = 0x8000;
  z.state = kZ80IrqLine;
  EXPECT_EQ(step(), 4u) << "no acceptance in the EI step";
  EXPECT_EQ(z.state & kIff, kIff);
  EXPECT_EQ(z.pc, 0x0001);
  EXPECT_EQ(step(), 4u + 13u) << "NOP then mode-1 acceptance";
  EXPECT_EQ(z.pc, 0x0038);
  EXPECT_EQ(mem(0x7FFE), 0x02) << "pushed the address after the NOP";
  EXPECT_EQ(mem(0x7FFF), 0x00);
  EXPECT_EQ(z.state & (kIff | kZ80IrqLine), 0);
}

// Every EI restarts the postponement. After three EIs in a row, PC is 3 and the line is still
// pending; only the step that runs the NOP at 3 takes the interrupt.
TEST_F(Z80Test, RunOfEiKeepsPostponing) {
  program({0xFB, 0xFB, 0xFB, 0x00});
  z.im = 1;
  z.state = kZ80IrqLine;
  step();
  step();
  step();
  EXPECT_EQ(z.pc, 0x0003);
  EXPECT_TRUE(z.state & kZ80IrqLine);
  step();
  EXPECT_EQ(z.pc, 0x0038);
}

// A loaded delay of 3 counts down once per step. The flip-flops become set in the third step, but
// that step does not accept. The fourth step runs the NOP at 3 and then vectors to $0038.
TEST_F(Z80Test, LoadedEiDelayAboveOneCountsDown) {
  program({0x00, 0x00, 0x00, 0x00});
  z.im = 1;
  z.state = kZ80IrqLine;
  z.ei_delay = 3;
  step();
  EXPECT_EQ(z.ei_delay, 2);
  EXPECT_EQ(z.state & kIff, 0);
  step();
  EXPECT_EQ(z.state & kIff, 0);
  step();
  EXPECT_EQ(z.state & kIff, kIff) << "set when the delay passes from 1 to 0";
  EXPECT_EQ(z.pc, 0x0003);
  step();
  EXPECT_EQ(z.pc, 0x0038);
}

// An NMI ignores IFF1. The step runs the NOP (4 cycles) and then the NMI acceptance (11 cycles).
// PC and WZ both become $0066, and $0001 is pushed. R advances once for the NOP and once for the
// acceptance: $10 to $12.
TEST_F(Z80Test, NmiAcceptedWithInterruptsDisabled) {
  program({0x00});
  z.sp = 0x8000;
  z.r = 0x10;
  z.state = kZ80Nmi;
  EXPECT_EQ(step(), 4u + 11u);
  EXPECT_EQ(z.pc, 0x0066);
  EXPECT_EQ(z.wz, 0x0066);
  EXPECT_EQ(z.sp, 0x7FFE);
  EXPECT_EQ(mem(0x7FFE), 0x01);
  EXPECT_EQ(z.state, 0);
  EXPECT_EQ(z.r, 0x12);
}

// NMI acceptance clears IFF1 but leaves IFF2 and the IRQ line alone. The handler's first NOP
// therefore runs without the maskable interrupt being taken.
TEST_F(Z80Test, NmiKeepsIff2AndIrqLineSoMaskableWaits) {
  program({0x00});
  load(0x0066, {0x00, 0x00});
  z.im = 1;
  z.sp = 0x8000;
  z.state = kIff | kZ80IrqLine | kZ80Nmi;
  step();
  EXPECT_EQ(z.pc, 0x0066);
  EXPECT_EQ(z.state, kZ80Iff2 | kZ80IrqLine);
  step();
  EXPECT_EQ(z.pc, 0x0067) << "IFF1 clear: the IRQ line waits";
  EXPECT_TRUE(z.state & kZ80IrqLine);
}

// An NMI that is pending during the EI step waits as well. It is taken only after the following
// instruction.
TEST_F(Z80Test, NmiInTheEiStepWaitsOneStep) {
  program({0xFB, 0x00});
  z.state = kZ80Nmi;
  step();
  EXPECT_EQ(z.pc, 0x0001);
  EXPECT_TRUE(z.state & kZ80Nmi);
  step();
  EXPECT_EQ(z.pc, 0x0066);
}

// With IFF1 clear, a high IRQ line is ignored even though IFF2 is set; state is left exactly as it
// was.
TEST_F(Z80Test, Iff2AloneDoesNotAcceptIrq) {
  program({0x00, 0x00});
  z.im = 1;
  z.state = kZ80Iff2 | kZ80IrqLine;
  EXPECT_EQ(step(), 4u);
  EXPECT_EQ(z.pc, 0x0001);
  EXPECT_EQ(z.state, kZ80Iff2 | kZ80IrqLine);
}

// After two halted steps the IRQ line rises. The next step costs the halted 4 cycles plus 13 for
// acceptance and clears the halt. It pushes $0001, the address after the HALT, and advances R
// twice.
TEST_F(Z80Test, Mode1AcceptanceAndHaltWake) {
  program({0x76});  // HALT
  z.im = 1;
  z.sp = 0x8000;
  z.state = kIff;
  step();
  step();
  z.state |= kZ80IrqLine;
  u8 r0 = z.r;
  EXPECT_EQ(step(), 4u + 13u);
  EXPECT_EQ(z.pc, 0x0038);
  EXPECT_EQ(z.wz, 0x0038);
  EXPECT_EQ(z.state & kZ80Halt, 0);
  EXPECT_EQ(mem(0x7FFE), 0x01) << "the address after HALT";
  EXPECT_EQ(z80_r_delta(r0, z.r), 2);
}

// In mode 2 the vector address is I × 256 + data bus = $1234, with bit 0 of the bus byte kept. The
// log shows the opcode fetch, then the high byte read from $1235 before the low byte from $1234.
// The return address $0001 is pushed low byte first. 19 cycles are charged beyond the NOP.
TEST_F(Z80Test, Mode2ReadsVectorHighByteFirst) {
  program({0x00});
  load(0x1234, {0x78, 0x56});
  z.im = 2;
  z.i = 0x12;
  z.data_bus = 0x34;  // bit 0 is not cleared
  load(0x1235, {0x56});
  z.sp = 0x8000;
  z.state = kIff | kZ80IrqLine;
  log().clear();
  EXPECT_EQ(step(), 4u + 19u);
  EXPECT_EQ(z.pc, 0x5678);
  EXPECT_EQ(z.wz, 0x5678);
  std::vector<Z80Access> expect = {
      {'r', 0x0000, 0x00, 0}, {'r', 0x1235, 0x56, 0}, {'r', 0x1234, 0x78, 0},
      {'w', 0x7FFE, 0x01, 0}, {'w', 0x7FFF, 0x00, 0},
  };
  EXPECT_EQ(log(), expect);
}

// In mode 0 the data-bus byte is executed as the interrupt's instruction. The RST cases cost 22
// beyond the NOP, and a NOP costs 15. In the CB case only the prefix comes from the bus: its
// second byte, $07 (RLC A), is read at PC $0001, and PC moves past it to $0002. R gets one extra
// step for that byte.
TEST_F(Z80Test, Mode0RunsDataBusByte) {
  struct Case {
    const char* name;
    u8 data_bus;
    std::initializer_list<u8> after;  // bytes following the interrupted NOP
    u32 cycles;                       // beyond the NOP's 4
    u16 pc;
    int r_delta;  // beyond the NOP's own advance
  } cases[] = {
      {"RST 38", 0xFF, {}, 22, 0x0038, 2},
      {"RST 10", 0xD7, {}, 22, 0x0010, 2},
      {"NOP", 0x00, {}, 15, 0x0001, 2},
      // CB 07: the second byte comes from memory at PC, which moves past it.
      {"CB from memory", 0xCB, {0x07}, 11 + 8, 0x0002, 3},
  };
  for (const Case& c : cases) {
    // Calling SetUp again gives every case a fresh fixture: memory, log and core state.
    SetUp();
    program({0x00});
    load(0x0001, c.after);
    z.im = 0;
    z.data_bus = c.data_bus;
    z.sp = 0x8000;
    z.a = 0x81;
    z.state = kIff | kZ80IrqLine;
    u8 r0 = z.r;
    EXPECT_EQ(step(), 4u + c.cycles) << c.name;
    EXPECT_EQ(z.pc, c.pc) << c.name;
    EXPECT_EQ(z80_r_delta(r0, z.r), 1 + c.r_delta) << c.name;
    EXPECT_EQ(z.state & (kIff | kZ80IrqLine), 0) << c.name;
  }
  // The RLC A of the CB case really ran.
  EXPECT_EQ(z.a, 0x03);
}

// A mode 0 RST pushes the address of the instruction after the interrupted NOP ($0001) and loads
// WZ with the RST target $0038.
TEST_F(Z80Test, Mode0RstPushesNextInstructionAndSetsWz) {
  program({0x00});
  z.data_bus = 0xFF;
  z.sp = 0x8000;
  z.state = kIff | kZ80IrqLine;
  step();
  EXPECT_EQ(mem(0x7FFE), 0x01);
  EXPECT_EQ(z.wz, 0x0038);
}

// Interrupt mode 3 writes a report to stderr. The interrupt is still consumed: both flip-flops and
// the line are cleared and R advances twice. Nothing is pushed, PC is unchanged, and no acceptance
// cycles are charged.
TEST_F(Z80Test, UnsupportedModeConsumesInterrupt) {
  program({0x00});
  z.im = 3;
  z.sp = 0x8000;
  z.state = kIff | kZ80IrqLine;
  u8 r0 = z.r;
  testing::internal::CaptureStderr();
  u32 spent = step();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "unsupported interrupt mode 3\n");
  EXPECT_EQ(spent, 4u) << "no cycles for the acceptance";
  EXPECT_EQ(z.pc, 0x0001);
  EXPECT_EQ(z.sp, 0x8000);
  EXPECT_EQ(z.state, 0);
  EXPECT_EQ(z80_r_delta(r0, z.r), 2);
}

// With BC = 3, LDIR copies one byte, sees BC = 2 and repeats by leaving PC on itself (21 cycles).
// The interrupt is then accepted (13 cycles). The pushed return address is $0100, so after the
// handler LDIR resumes with C = 2.
TEST_F(Z80Test, InterruptBetweenBlockRepetitionsPushesBlockAddress) {
  load(0x0100, {0xED, 0xB0});  // LDIR
  z.pc = 0x0100;
  z.im = 1;
  z.sp = 0x8000;
  z.b = 0x00;
  z.c = 0x03;
  z.h = 0x20;
  z.d = 0x30;
  z.state = kIff | kZ80IrqLine;
  EXPECT_EQ(step(), 21u + 13u);
  EXPECT_EQ(z.pc, 0x0038);
  EXPECT_EQ(mem(0x7FFE), 0x00);
  EXPECT_EQ(mem(0x7FFF), 0x01) << "returns to the LDIR itself";
  EXPECT_EQ(z.c, 0x02);
}

// DI clears both flip-flops. RETI ($4D) leaves IFF1 unchanged, while RETN and its mirrors ($45,
// $7D, $55) copy IFF2 into IFF1. The two-byte cases are the returns: they pop $1234 from $8000,
// and the pop sets both PC and WZ.
TEST_F(Z80Test, DiAndRetnRetiFlipFlops) {
  struct Case {
    const char* name;
    std::initializer_list<u8> code;
    u8 state_before, state_after;
  } cases[] = {
      {"DI", {0xF3}, kIff, 0},
      {"RETI keeps IFF1 clear", {0xED, 0x4D}, kZ80Iff2, kZ80Iff2},
      {"RETN copies IFF2", {0xED, 0x45}, kZ80Iff2, kIff},
      {"RETN mirror 7D", {0xED, 0x7D}, kZ80Iff2, kIff},
      {"RETN clears IFF1", {0xED, 0x55}, kZ80Iff1, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    program(c.code);
    load(0x8000, {0x34, 0x12});
    z.sp = 0x8000;
    z.state = c.state_before;
    step();
    EXPECT_EQ(z.state, c.state_after) << c.name;
    if (c.code.size() == 2) {
      EXPECT_EQ(z.pc, 0x1234) << c.name;
      EXPECT_EQ(z.wz, 0x1234) << c.name;
    }
  }
}

}  // namespace
