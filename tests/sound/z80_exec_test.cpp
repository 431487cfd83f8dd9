// Z80 instruction execution: cycles and R per opcode space, flags (bits 5
// and 3 included), WZ, index registers, access order, block and I/O
// instructions, undefined ED codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/sound/z80_test_bus.h"

namespace {

using Setup = void (*)(Z80State&);
// Used where a case needs no register setup before its step.
void no_setup(Z80State&) {}
// Setup is a plain function pointer, so case lambdas cannot capture the fixture. They reach the
// test bus through the `user` field instead, which these helpers cast back.
Z80TestBus& bus_of(Z80State& s) { return *static_cast<Z80TestBus*>(s.user); }
u8* ram(Z80State& s) { return bus_of(s).ram; }

// Architectural flag bits.
constexpr u8 S = 0x80, Zf = 0x40, Y = 0x20, H = 0x10, X = 0x08, PV = 0x04, N = 0x02, C = 0x01;

// Each pair setter writes the high byte to the first register of the pair and the low byte to the
// second.
void set_hl(Z80State& s, u16 v) {
  s.h = static_cast<u8>(v >> 8);
  s.l = static_cast<u8>(v);
}
void set_bc(Z80State& s, u16 v) {
  s.b = static_cast<u8>(v >> 8);
  s.c = static_cast<u8>(v);
}
void set_de(Z80State& s, u16 v) {
  s.d = static_cast<u8>(v >> 8);
  s.e = static_cast<u8>(v);
}

// ---------------------------------------------------------------- cycles and R

struct CycleCase {
  const char* name;
  std::initializer_list<u8> code;
  Setup setup;
  u32 cycles;
  // Number of R increments that z80_r_delta counts for the single step.
  int r_delta;
};

// Each case loads its code at 0, sets SP to $8000, applies its setup and runs exactly one step.
// The plain and DD/FD index forms advance R once per opcode or prefix byte fetched, so a DD DD
// chain gives 3. The displacement and final byte of DD CB forms are not counted.
TEST_F(Z80Test, CyclesAndRefreshPerInstruction) {
  const CycleCase cases[] = {
      {"NOP", {0x00}, no_setup, 4, 1},
      {"LD BC,nn", {0x01, 0x34, 0x12}, no_setup, 10, 1},
      {"LD (HL),n", {0x36, 0x05}, [](Z80State& s) { set_hl(s, 0x4000); }, 10, 1},
      {"INC (HL)", {0x34}, [](Z80State& s) { set_hl(s, 0x4000); }, 11, 1},
      {"JR e", {0x18, 0x02}, no_setup, 12, 1},
      {"JR NZ not taken", {0x20, 0x02}, [](Z80State& s) { z80_core_set_flags(&s, Zf); }, 7, 1},
      {"JR NZ taken", {0x20, 0x02}, [](Z80State& s) { z80_core_set_flags(&s, 0); }, 12, 1},
      {"DJNZ taken", {0x10, 0xFE}, [](Z80State& s) { s.b = 2; }, 13, 1},
      {"DJNZ not taken", {0x10, 0xFE}, [](Z80State& s) { s.b = 1; }, 8, 1},
      {"CALL NZ taken", {0xC4, 0x00, 0x10}, [](Z80State& s) { z80_core_set_flags(&s, 0); }, 17, 1},
      {"CALL NZ not taken", {0xC4, 0x00, 0x10}, [](Z80State& s) { z80_core_set_flags(&s, Zf); }, 10, 1},
      {"RET Z taken", {0xC8}, [](Z80State& s) { z80_core_set_flags(&s, Zf); }, 11, 1},
      {"RET Z not taken", {0xC8}, [](Z80State& s) { z80_core_set_flags(&s, 0); }, 5, 1},
      {"JP C taken", {0xDA, 0x00, 0x10}, [](Z80State& s) { z80_core_set_flags(&s, C); }, 10, 1},
      {"JP C not taken", {0xDA, 0x00, 0x10}, [](Z80State& s) { z80_core_set_flags(&s, 0); }, 10, 1},
      {"CALL nn", {0xCD, 0x00, 0x10}, no_setup, 17, 1},
      {"RET", {0xC9}, no_setup, 10, 1},
      {"RST 08", {0xCF}, no_setup, 11, 1},
      {"PUSH BC", {0xC5}, no_setup, 11, 1},
      {"POP BC", {0xC1}, no_setup, 10, 1},
      {"EX (SP),HL", {0xE3}, no_setup, 19, 1},
      {"LD SP,HL", {0xF9}, no_setup, 6, 1},
      {"IN A,(n)", {0xDB, 0x10}, no_setup, 11, 1},
      {"OUT (n),A", {0xD3, 0x10}, no_setup, 11, 1},
      {"LD (nn),HL", {0x22, 0x00, 0x40}, no_setup, 16, 1},
      {"LD (nn),A", {0x32, 0x00, 0x40}, no_setup, 13, 1},
      {"ADD HL,BC", {0x09}, no_setup, 11, 1},
      {"CB RLC B", {0xCB, 0x00}, no_setup, 8, 2},
      {"CB BIT 0,(HL)", {0xCB, 0x46}, no_setup, 12, 2},
      {"CB RLC (HL)", {0xCB, 0x06}, [](Z80State& s) { set_hl(s, 0x4000); }, 15, 2},
      {"CB SET 0,(HL)", {0xCB, 0xC6}, [](Z80State& s) { set_hl(s, 0x4000); }, 15, 2},
      {"DD 00 (ignored prefix)", {0xDD, 0x00}, no_setup, 8, 2},
      {"DD DD 21 (last prefix governs)", {0xDD, 0xDD, 0x21, 0x34, 0x12}, no_setup, 18, 3},
      {"DD 76 (HALT)", {0xDD, 0x76}, no_setup, 8, 2},
      {"DD ED 44 (NEG)", {0xDD, 0xED, 0x44}, no_setup, 12, 3},
      {"LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, no_setup, 14, 2},
      {"ADD IX,BC", {0xDD, 0x09}, no_setup, 15, 2},
      {"LD (nn),IX", {0xDD, 0x22, 0x00, 0x40}, no_setup, 20, 2},
      {"INC IX", {0xDD, 0x23}, no_setup, 10, 2},
      {"INC IXH", {0xDD, 0x24}, no_setup, 8, 2},
      {"LD IXH,n", {0xDD, 0x26, 0x05}, no_setup, 11, 2},
      {"INC (IX+d)", {0xFD, 0x34, 0x05}, [](Z80State& s) { s.iy = 0x4000; }, 23, 2},
      {"LD (IX+d),n", {0xDD, 0x36, 0x05, 0x07}, [](Z80State& s) { s.ix = 0x4000; }, 19, 2},
      {"LD B,(IX+d)", {0xDD, 0x46, 0x05}, no_setup, 19, 2},
      {"LD (IX+d),B", {0xDD, 0x70, 0x05}, [](Z80State& s) { s.ix = 0x4000; }, 19, 2},
      {"LD B,IXH", {0xDD, 0x44}, no_setup, 8, 2},
      {"ADD A,IXH", {0xDD, 0x84}, no_setup, 8, 2},
      {"ADD A,(IX+d)", {0xDD, 0x86, 0x01}, no_setup, 19, 2},
      {"POP IX", {0xDD, 0xE1}, no_setup, 14, 2},
      {"PUSH IX", {0xDD, 0xE5}, no_setup, 15, 2},
      {"EX (SP),IX", {0xDD, 0xE3}, no_setup, 23, 2},
      {"JP (IX)", {0xDD, 0xE9}, no_setup, 8, 2},
      {"LD SP,IX", {0xDD, 0xF9}, no_setup, 10, 2},
      {"RLC (IX+d)", {0xDD, 0xCB, 0x05, 0x06}, [](Z80State& s) { s.ix = 0x4000; }, 23, 2},
      {"BIT 0,(IX+d)", {0xDD, 0xCB, 0x05, 0x46}, no_setup, 20, 2},
      {"SET 0,(IY+d)", {0xFD, 0xCB, 0x05, 0xC6}, [](Z80State& s) { s.iy = 0x4000; }, 23, 2},
      {"IN B,(C)", {0xED, 0x40}, no_setup, 12, 2},
      {"OUT (C),B", {0xED, 0x41}, no_setup, 12, 2},
      {"SBC HL,BC", {0xED, 0x42}, no_setup, 15, 2},
      {"LD (nn),BC", {0xED, 0x43, 0x00, 0x40}, no_setup, 20, 2},
      {"NEG", {0xED, 0x44}, no_setup, 8, 2},
      {"RETN", {0xED, 0x45}, no_setup, 14, 2},
      {"IM 1", {0xED, 0x56}, no_setup, 8, 2},
      {"LD I,A", {0xED, 0x47}, no_setup, 9, 2},
      {"LD A,I", {0xED, 0x57}, no_setup, 9, 2},
      {"RRD", {0xED, 0x67}, [](Z80State& s) { set_hl(s, 0x4000); }, 18, 2},
      {"LDI", {0xED, 0xA0}, [](Z80State& s) { set_de(s, 0x4000); }, 16, 2},
      {"LDIR repeating", {0xED, 0xB0}, [](Z80State& s) { set_bc(s, 2); set_de(s, 0x4000); }, 21, 2},
      {"LDIR finishing", {0xED, 0xB0}, [](Z80State& s) { set_bc(s, 1); set_de(s, 0x4000); }, 16, 2},
      {"undefined ED 00", {0xED, 0x00}, no_setup, 8, 2},
  };
  for (const CycleCase& c : cases) {
    SetUp();
    program(c.code);
    z.sp = 0x8000;
    c.setup(z);
    u8 r0 = z.r;
    // Undefined ED 00 reports to stderr; capturing keeps that line out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(step(), c.cycles) << c.name;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(z80_r_delta(r0, z.r), c.r_delta) << c.name;
  }
}

// LD A,R reads R after its own two fetches have advanced it, so $10 reads as $12. LD R,A then
// stores all eight bits ($85), and the next NOP advances it to $86.
TEST_F(Z80Test, RefreshRegisterLoadsAndReads) {
  program({0xED, 0x5F, 0x3E, 0x85, 0xED, 0x4F, 0x00});  // LD A,R; LD A,$85; LD R,A; NOP
  z.r = 0x10;
  step();
  EXPECT_EQ(z.a, 0x12) << "LD A,R sees its own two advances";
  step();
  step();
  EXPECT_EQ(z.r, 0x85) << "LD R,A sets all eight bits";
  step();
  EXPECT_EQ(z.r, 0x86);
}

// ---------------------------------------------------------------- flags

struct FlagCase {
  const char* name;
  std::initializer_list<u8> code;
  Setup setup;
  // When the expected value is -1, A is not compared.
  int a;  // expected A, or -1 when A does not matter
  u8 f;   // expected architectural F
};

TEST_F(Z80Test, FlagsByInstruction) {
  // Each case fixes A and the architectural flags that the instruction must produce. Bits 5 and 3
  // (Y and X) are checked explicitly. For example, SUB 1 from $00 gives $FF with S, H, N and C,
  // plus Y and X copied from bits 5 and 3 of $FF. CP instead takes Y and X from its operand: CP
  // $28 sets both while A stays $00.
  const FlagCase cases[] = {
      {"ADD overflow", {0x80}, [](Z80State& s) { s.a = 0x7F; s.b = 0x01; z80_core_set_flags(&s, 0); }, 0x80, S | H | PV},
      {"ADD carry to zero", {0x80}, [](Z80State& s) { s.a = 0xFF; s.b = 0x01; }, 0x00, Zf | H | C},
      {"ADC uses carry", {0xCE, 0x00}, [](Z80State& s) { s.a = 0x0F; z80_core_set_flags(&s, C); }, 0x10, H},
      {"SUB borrow", {0xD6, 0x01}, [](Z80State& s) { s.a = 0x00; }, 0xFF, S | Y | H | X | N | C},
      {"SBC overflow", {0xDE, 0x00}, [](Z80State& s) { s.a = 0x80; z80_core_set_flags(&s, C); }, 0x7F, Y | H | X | PV | N},
      {"CP bits 5/3 from operand", {0xFE, 0x28}, [](Z80State& s) { s.a = 0x00; }, 0x00, S | Y | H | X | N | C},
      {"CP equal", {0xFE, 0xD7}, [](Z80State& s) { s.a = 0xD7; }, 0xD7, Zf | N},
      {"AND zero", {0xE6, 0xF0}, [](Z80State& s) { s.a = 0x0F; }, 0x00, Zf | H | PV},
      {"XOR even parity", {0xEE, 0x00}, [](Z80State& s) { s.a = 0xFF; }, 0xFF, S | Y | X | PV},
      {"OR", {0xF6, 0x02}, [](Z80State& s) { s.a = 0x01; z80_core_set_flags(&s, 0xFF); }, 0x03, PV},
      {"INC to $80 keeps C", {0x3C}, [](Z80State& s) { s.a = 0x7F; z80_core_set_flags(&s, C); }, 0x80, S | H | PV | C},
      {"DEC to $7F keeps C clear", {0x3D}, [](Z80State& s) { s.a = 0x80; z80_core_set_flags(&s, 0); }, 0x7F, Y | H | X | PV | N},
      {"DEC to zero", {0x05}, [](Z80State& s) { s.b = 0x01; z80_core_set_flags(&s, C); }, -1, Zf | N | C},
      {"RLCA keeps S Z P/V", {0x07}, [](Z80State& s) { s.a = 0x81; z80_core_set_flags(&s, S | Zf | PV | H | N); }, 0x03, S | Zf | PV | C},
      {"RRA through carry", {0x1F}, [](Z80State& s) { s.a = 0x01; z80_core_set_flags(&s, C); }, 0x80, C},
      {"RLA bits 5/3 of new A", {0x17}, [](Z80State& s) { s.a = 0x14; z80_core_set_flags(&s, 0); }, 0x28, Y | X},
      {"CPL", {0x2F}, [](Z80State& s) { s.a = 0x55; z80_core_set_flags(&s, C); }, 0xAA, Y | H | X | N | C},
      {"SCF with A=$28", {0x37}, [](Z80State& s) { s.a = 0x28; z80_core_set_flags(&s, H | N); }, 0x28, Y | X | C},
      {"CCF with C set", {0x3F}, [](Z80State& s) { s.a = 0x00; z80_core_set_flags(&s, C | N); }, 0x00, H},
      {"CCF with C clear", {0x3F}, [](Z80State& s) { s.a = 0x08; z80_core_set_flags(&s, H); }, 0x08, X | C},
      {"DAA after $09+$01", {0xC6, 0x01, 0x27}, [](Z80State& s) { s.a = 0x09; }, 0x10, H},
      {"DAA after $10-$01", {0xD6, 0x01, 0x27}, [](Z80State& s) { s.a = 0x10; }, 0x09, X | PV | N},
      {"DAA after $99+$01", {0xC6, 0x01, 0x27}, [](Z80State& s) { s.a = 0x99; }, 0x00, Zf | H | PV | C},
      {"NEG $80", {0xED, 0x44}, [](Z80State& s) { s.a = 0x80; }, 0x80, S | PV | N | C},
      {"NEG $00", {0xED, 0x44}, [](Z80State& s) { s.a = 0x00; }, 0x00, Zf | N},
      {"NEG mirror 7C", {0xED, 0x7C}, [](Z80State& s) { s.a = 0x01; }, 0xFF, S | Y | H | X | N | C},
      {"ADD HL keeps S Z P/V", {0x19}, [](Z80State& s) { set_hl(s, 0x0FFF); set_de(s, 0x0001); z80_core_set_flags(&s, S | Zf | PV | N | C); }, -1, S | Zf | PV | H},
      {"ADD HL bits 13/11", {0x19}, [](Z80State& s) { set_hl(s, 0x2700); set_de(s, 0x0100); z80_core_set_flags(&s, 0); }, -1, Y | X},
      {"ADC HL overflow", {0xED, 0x4A}, [](Z80State& s) { set_hl(s, 0x7FFF); set_bc(s, 0); z80_core_set_flags(&s, C); }, -1, S | H | PV},
      {"ADC HL 16-bit zero", {0xED, 0x5A}, [](Z80State& s) { set_hl(s, 0xFF00); set_de(s, 0x0100); z80_core_set_flags(&s, 0); }, -1, Zf | H | C},
      {"SBC HL borrow", {0xED, 0x52}, [](Z80State& s) { set_hl(s, 0x0000); set_de(s, 0x0001); z80_core_set_flags(&s, 0); }, -1, S | Y | H | X | N | C},
      {"SBC HL,HL zero", {0xED, 0x62}, [](Z80State& s) { set_hl(s, 0x1234); z80_core_set_flags(&s, 0); }, -1, Zf | N},
      {"SBC HL high byte zero only", {0xED, 0x42}, [](Z80State& s) { set_hl(s, 0x1201); set_bc(s, 0x1200); z80_core_set_flags(&s, 0); }, -1, N},
      {"BIT 7,(HL) after LD A,($2800)", {0x3A, 0x00, 0x28, 0xCB, 0x7E}, [](Z80State& s) { set_hl(s, 0x4000); ram(s)[0x4000] = 0x80; z80_core_set_flags(&s, 0); }, 0x00, S | Y | H | X},
      {"BIT 0,B from register", {0xCB, 0x40}, [](Z80State& s) { s.b = 0x28; z80_core_set_flags(&s, C); }, -1, Zf | Y | H | X | PV | C},
      {"BIT 7,A set", {0xCB, 0x7F}, [](Z80State& s) { s.a = 0x80; z80_core_set_flags(&s, 0); }, 0x80, S | H},
      {"BIT 0,(IX+d) from address", {0xDD, 0xCB, 0x10, 0x46}, [](Z80State& s) { s.ix = 0x27F8; ram(s)[0x2808] = 0x01; z80_core_set_flags(&s, 0); }, -1, Y | H | X},
      {"SLL (HL) $80", {0xCB, 0x36}, [](Z80State& s) { set_hl(s, 0x4000); ram(s)[0x4000] = 0x80; }, -1, C},
      {"SRA keeps sign", {0xCB, 0x2F}, [](Z80State& s) { s.a = 0x81; }, 0xC0, S | PV | C},
      {"RR through carry", {0xCB, 0x1F}, [](Z80State& s) { s.a = 0x00; z80_core_set_flags(&s, C); }, 0x80, S},
      {"SRL to zero", {0xCB, 0x3F}, [](Z80State& s) { s.a = 0x01; }, 0x00, Zf | PV | C},
      {"LD A,I keeps bits 5/3", {0xED, 0x57}, [](Z80State& s) { s.i = 0x00; s.state = kZ80Iff2; z80_core_set_flags(&s, Y | X | N | H); }, 0x00, Zf | Y | X | PV},
      {"LD A,I bits 5/3 not from value", {0xED, 0x57}, [](Z80State& s) { s.i = 0xA8; s.state = 0; z80_core_set_flags(&s, C); }, 0xA8, S | C},
      {"LD A,R P/V from IFF2", {0xED, 0x5F}, [](Z80State& s) { s.r = 0x3E; s.state = kZ80Iff2; z80_core_set_flags(&s, 0); }, 0x40, PV},
      {"IN B,(C) $28 keeps bits 5/3", {0xED, 0x40}, [](Z80State& s) { bus_of(s).port_value = 0x28; z80_core_set_flags(&s, 0); }, -1, PV},
      {"IN (C) zero keeps Y X C", {0xED, 0x70}, [](Z80State& s) { bus_of(s).port_value = 0x00; z80_core_set_flags(&s, Y | X | C | H | N); }, -1, Zf | Y | X | PV | C},
      {"IN A,(n) leaves F", {0xDB, 0x01}, [](Z80State& s) { bus_of(s).port_value = 0x00; z80_core_set_flags(&s, S | C); }, 0x00, S | C},
      {"RLD", {0xED, 0x6F}, [](Z80State& s) { set_hl(s, 0x4000); ram(s)[0x4000] = 0x12; s.a = 0x34; z80_core_set_flags(&s, C | H | N); }, 0x31, Y | C},
      {"RRD", {0xED, 0x67}, [](Z80State& s) { set_hl(s, 0x4000); ram(s)[0x4000] = 0x12; s.a = 0x34; z80_core_set_flags(&s, 0); }, 0x32, Y},
      {"LDI bits from A+byte", {0xED, 0xA0}, [](Z80State& s) { set_hl(s, 0x4000); set_de(s, 0x5000); set_bc(s, 2); ram(s)[0x4000] = 0x0A; s.a = 0; z80_core_set_flags(&s, S | Zf | C | H | N); }, -1, S | Zf | Y | X | PV | C},
      {"LDI BC reaches zero", {0xED, 0xA0}, [](Z80State& s) { set_hl(s, 0x4000); set_de(s, 0x5000); set_bc(s, 1); s.a = 0; z80_core_set_flags(&s, 0); }, -1, 0},
      {"CPI k = A - byte - H", {0xED, 0xA1}, [](Z80State& s) { set_hl(s, 0x4000); set_bc(s, 1); ram(s)[0x4000] = 0x01; s.a = 0x10; z80_core_set_flags(&s, C); }, 0x10, Y | H | X | N | C},
      {"CPI match", {0xED, 0xA1}, [](Z80State& s) { set_hl(s, 0x4000); set_bc(s, 5); ram(s)[0x4000] = 0x3C; s.a = 0x3C; z80_core_set_flags(&s, 0); }, 0x3C, Zf | PV | N},
      {"INI B to zero keeps the rest", {0xED, 0xA2}, [](Z80State& s) { set_hl(s, 0x4000); s.b = 1; z80_core_set_flags(&s, S | Y | H | X | PV | C); }, -1, 0xFF},
      {"OUTD B not zero", {0xED, 0xAB}, [](Z80State& s) { set_hl(s, 0x4000); s.b = 2; z80_core_set_flags(&s, Zf); }, -1, N},
  };
  for (const FlagCase& c : cases) {
    SetUp();
    program(c.code);
    c.setup(z);
    // Steps continue while PC is still inside the case's code, capped at four steps.
    // Multi-instruction cases such as ADD then DAA, or LD A,(nn) then BIT, therefore run to their
    // end.
    size_t steps = 0;
    while (z.pc < c.code.size() && steps++ < 4) step();
    if (c.a >= 0) {
      EXPECT_EQ(z.a, c.a) << c.name;
    }
    EXPECT_EQ(flags(), c.f) << c.name << ": got 0x" << std::hex << int(flags());
  }
}

// Every 8-bit ALU operation on every operand pair, against a reference
// written with signed integers and the flag rules spelled out.
u8 reference_alu(unsigned kind, u8 a, u8 b, unsigned cin, u8* out_a) {
  // Counts set bits directly, so the reference does not share a parity table with the core.
  auto parity_even = [](u8 v) {
    int bits = 0;
    for (int k = 0; k < 8; ++k) bits += (v >> k) & 1;
    return (bits % 2) == 0;
  };
  int res = 0;
  u8 f = 0;
  // Kinds follow opcode order: 0 ADD, 1 ADC, 2 SUB, 3 SBC, 4 AND, 5 XOR, 6 OR, 7 CP. CP is
  // computed as a subtraction.
  bool arith = kind < 4 || kind == 7;
  if (arith) {
    bool sub = kind >= 2;
    // Only ADC and SBC use the carry input; ADD, SUB and CP ignore it.
    int c = (kind == 1 || kind == 3) ? static_cast<int>(cin) : 0;
    int sa = static_cast<s8>(a), sb = static_cast<s8>(b);
    // Three widths are computed: unsigned for C, low nibble for H, and signed for overflow. For
    // $7F + $01: wide = $80, nibble = 15 + 1 = 16 (H), signed = 127 + 1 = 128 (PV).
    int wide = sub ? a - b - c : a + b + c;
    int nibble = sub ? (a & 15) - (b & 15) - c : (a & 15) + (b & 15) + c;
    int sw = sub ? sa - sb - c : sa + sb + c;
    res = wide & 0xFF;
    if (res & 0x80) f |= S;
    if (res == 0) f |= Zf;
    if (nibble < 0 || nibble > 15) f |= H;
    if (sw < -128 || sw > 127) f |= PV;
    if (sub) f |= N;
    if (wide < 0 || wide > 255) f |= C;
    // CP copies Y and X from the operand, while the other arithmetic kinds copy them from the
    // result.
    u8 xy = kind == 7 ? b : static_cast<u8>(res);
    f |= xy & (Y | X);
  } else {
    res = kind == 4 ? (a & b) : kind == 5 ? (a ^ b) : (a | b);
    if (res & 0x80) f |= S;
    if (res == 0) f |= Zf;
    f |= res & (Y | X);
    // Only AND sets H. The logic kinds never set N or C, and PV reports even parity of the result.
    if (kind == 4) f |= H;
    if (parity_even(static_cast<u8>(res))) f |= PV;
  }
  *out_a = kind == 7 ? a : static_cast<u8>(res);
  return f;
}

// Runs 8 kinds × 2 carry values × 256 × 256 operand pairs, about a million single steps, through
// the immediate forms.
TEST_F(Z80Test, AluMatchesReferenceForAllOperands) {
  static const char* kNames[8] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
  for (unsigned kind = 0; kind < 8; ++kind) {
    int mismatches = 0;
    for (unsigned cin = 0; cin < 2; ++cin) {
      for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
          z.pc = 0;
          // The immediate opcodes sit 8 apart starting at $C6: ADD A,n is $C6, ADC $CE, and so on
          // up to CP $FE.
          bus().ram[0] = static_cast<u8>(0xC6 + kind * 8);  // op A,n
          bus().ram[1] = static_cast<u8>(b);
          z.a = static_cast<u8>(a);
          set_flags(cin ? C : 0);
          // Clearing the log each step stops it from growing across a million steps.
          log().clear();
          step();
          u8 want_a;
          u8 want_f = reference_alu(kind, static_cast<u8>(a), static_cast<u8>(b), cin, &want_a);
          // Only the first three mismatches per kind are printed, but all of them are counted for
          // the check at the end.
          if ((z.a != want_a || flags() != want_f) && ++mismatches <= 3) {
            ADD_FAILURE() << kNames[kind] << " a=" << a << " b=" << b << " c=" << cin << ": A "
                          << int(z.a) << " vs " << int(want_a) << ", F " << int(flags()) << " vs "
                          << int(want_f);
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << kNames[kind];
  }
}

// ---------------------------------------------------------------- WZ

struct WzCase {
  const char* name;
  std::initializer_list<u8> code;
  Setup setup;
  u16 wz;
};

// $BEEF acts as a sentinel. Cases where the instruction must leave WZ alone expect to see it
// unchanged.
void wz_preset(Z80State& s) { s.wz = 0xBEEF; }

TEST_F(Z80Test, WzAfterInstruction) {
  // Some worked values. LD A,(BC) gives BC + 1. LD (BC),A gives A in the high byte and C + 1
  // wrapped in the low byte, with no carry: A = $12, C = $FF gives $1200. JR $10 from PC 2 gives
  // $12. IN A,($FF) with A = $12 gives $12FF + 1 = $1300. ADD HL and SBC HL give HL + 1 using HL
  // before the operation. INI gives one above BC after B is decremented: $0510 to $0410 to $0411.
  // IND and OUTD give two below it: $040E, and $0100 to $0000 to $FFFE.
  const WzCase cases[] = {
      {"LD A,(BC)", {0x0A}, [](Z80State& s) { set_bc(s, 0x1234); }, 0x1235},
      {"LD A,(DE)", {0x1A}, [](Z80State& s) { set_de(s, 0xFFFF); }, 0x0000},
      {"LD (BC),A no carry into high", {0x02}, [](Z80State& s) { s.a = 0x12; set_bc(s, 0x40FF); }, 0x1200},
      {"LD ($20FF),A", {0x32, 0xFF, 0x20}, [](Z80State& s) { s.a = 0x12; }, 0x1200},
      {"LD A,(nn)", {0x3A, 0xFF, 0x20}, no_setup, 0x2100},
      {"LD HL,(nn)", {0x2A, 0x34, 0x12}, no_setup, 0x1235},
      {"LD (nn),HL", {0x22, 0x34, 0x42}, no_setup, 0x4235},
      {"LD BC,(nn)", {0xED, 0x4B, 0x34, 0x12}, no_setup, 0x1235},
      {"LD (nn),SP", {0xED, 0x73, 0x34, 0x42}, no_setup, 0x4235},
      {"LD IX,(nn)", {0xDD, 0x2A, 0x34, 0x12}, no_setup, 0x1235},
      {"JP nn", {0xC3, 0x34, 0x12}, no_setup, 0x1234},
      {"JP cc not taken", {0xC2, 0x34, 0x12}, [](Z80State& s) { z80_core_set_flags(&s, Zf); }, 0x1234},
      {"CALL cc not taken", {0xCC, 0x34, 0x12}, [](Z80State& s) { z80_core_set_flags(&s, 0); }, 0x1234},
      {"JR e", {0x18, 0x10}, no_setup, 0x0012},
      {"JR cc not taken", {0x38, 0x10}, [](Z80State& s) { wz_preset(s); z80_core_set_flags(&s, 0); }, 0xBEEF},
      {"DJNZ taken", {0x10, 0xFE}, [](Z80State& s) { s.b = 5; }, 0x0000},
      {"RET", {0xC9}, [](Z80State& s) { ram(s)[0x8000] = 0x78; ram(s)[0x8001] = 0x56; }, 0x5678},
      {"RST 38", {0xFF}, no_setup, 0x0038},
      {"JP (HL) unchanged", {0xE9}, [](Z80State& s) { wz_preset(s); set_hl(s, 0x4000); }, 0xBEEF},
      {"EX (SP),HL", {0xE3}, [](Z80State& s) { ram(s)[0x8000] = 0x78; ram(s)[0x8001] = 0x56; }, 0x5678},
      {"ADD HL,BC", {0x09}, [](Z80State& s) { set_hl(s, 0x1FFF); set_bc(s, 0x1000); }, 0x2000},
      {"SBC HL,DE", {0xED, 0x52}, [](Z80State& s) { set_hl(s, 0xFFFF); }, 0x0000},
      {"ADD IY,SP", {0xFD, 0x39}, [](Z80State& s) { s.iy = 0x0100; }, 0x0101},
      {"RLD", {0xED, 0x6F}, [](Z80State& s) { set_hl(s, 0x4000); }, 0x4001},
      {"LD B,(IX-2)", {0xDD, 0x46, 0xFE}, [](Z80State& s) { s.ix = 0x4000; }, 0x3FFE},
      {"RES 0,(IY+d)", {0xFD, 0xCB, 0x7F, 0x86}, [](Z80State& s) { s.iy = 0x4000; }, 0x407F},
      {"IN A,($FF)", {0xDB, 0xFF}, [](Z80State& s) { s.a = 0x12; }, 0x1300},
      {"OUT ($FF),A", {0xD3, 0xFF}, [](Z80State& s) { s.a = 0x12; }, 0x1300},
      {"IN A,(C)", {0xED, 0x78}, [](Z80State& s) { set_bc(s, 0x12FF); }, 0x1300},
      {"OUT (C),A", {0xED, 0x79}, [](Z80State& s) { set_bc(s, 0x12FF); }, 0x1300},
      {"IN B,(C) unchanged", {0xED, 0x40}, wz_preset, 0xBEEF},
      {"OUT (C),0 unchanged", {0xED, 0x71}, wz_preset, 0xBEEF},
      {"LDI unchanged", {0xED, 0xA0}, [](Z80State& s) { wz_preset(s); set_bc(s, 5); set_de(s, 0x4000); }, 0xBEEF},
      {"LDIR finishing unchanged", {0xED, 0xB0}, [](Z80State& s) { wz_preset(s); set_bc(s, 1); set_de(s, 0x4000); }, 0xBEEF},
      {"LDIR repeating", {0xED, 0xB0}, [](Z80State& s) { set_bc(s, 2); set_de(s, 0x4000); }, 0x0001},
      {"CPI", {0xED, 0xA1}, wz_preset, 0xBEF0},
      {"CPD", {0xED, 0xA9}, wz_preset, 0xBEEE},
      {"CPIR finishing", {0xED, 0xB1}, [](Z80State& s) { wz_preset(s); set_bc(s, 1); s.a = 0x55; }, 0xBEF1},
      {"CPIR repeating", {0xED, 0xB1}, [](Z80State& s) { set_bc(s, 3); s.a = 0x55; }, 0x0001},
      {"CPDR finishing", {0xED, 0xB9}, [](Z80State& s) { wz_preset(s); set_bc(s, 1); s.a = 0x55; }, 0xBEEF},
      {"INI", {0xED, 0xA2}, [](Z80State& s) { set_bc(s, 0x0510); set_hl(s, 0x4000); }, 0x0411},
      {"IND minus two", {0xED, 0xAA}, [](Z80State& s) { set_bc(s, 0x0510); set_hl(s, 0x4000); }, 0x040E},
      {"OTIR", {0xED, 0xB3}, [](Z80State& s) { set_bc(s, 0x0510); set_hl(s, 0x4000); }, 0x0411},
      {"OUTD minus two", {0xED, 0xAB}, [](Z80State& s) { set_bc(s, 0x0100); set_hl(s, 0x4000); }, 0xFFFE},
      {"LD A,B unchanged", {0x78}, wz_preset, 0xBEEF},
  };
  for (const WzCase& c : cases) {
    SetUp();
    program(c.code);
    // SP = $8000 makes RET and EX (SP),HL read the two bytes each setup places at $8000.
    z.sp = 0x8000;
    c.setup(z);
    step();
    EXPECT_EQ(z.wz, c.wz) << c.name << ": got 0x" << std::hex << z.wz;
  }
}

// ---------------------------------------------------------------- index registers

TEST_F(Z80Test, IndexFormsUseRealHAndL) {
  // DD 66 d: LD H,(IX+d); DD 74 d: LD (IX+d),H; DD 26 n: LD IXH,n
  program({0xDD, 0x66, 0x02, 0xDD, 0x74, 0x03, 0xDD, 0x26, 0x99, 0xFD, 0x6C});
  // Forms with a memory operand use the real H: DD 66 loads H and DD 74 stores H, leaving IX
  // intact. Only forms without a memory operand address the index halves.
  load(0x4002, {0x5A});
  z.ix = 0x4000;
  z.iy = 0x1234;
  step();
  EXPECT_EQ(z.h, 0x5A);
  EXPECT_EQ(z.ix, 0x4000);
  step();
  EXPECT_EQ(mem(0x4003), 0x5A);
  step();
  // LD IXH,$99 replaces only the high byte of IX: $4000 becomes $9900, and H is not touched.
  EXPECT_EQ(z.ix, 0x9900);
  EXPECT_EQ(z.h, 0x5A);
  step();  // FD 6C: LD IYL,IYH
  EXPECT_EQ(z.iy, 0x1212);
}

// Indexed CB operations on $81 at IX + 5. They write the result to memory, and also to a register
// when the low three bits of the opcode name one (0 names B). RLC gives $03, SET 1 gives $83 and
// RES 7 gives $01. BIT writes nothing. H, L and IX never change, and PC ends past all four bytes.
TEST_F(Z80Test, IndexedBitOpsWriteMemoryAndMaybeRegister) {
  struct Case {
    const char* name;
    u8 op;
    u8 mem_after;
    int b_after;  // -1: B unchanged
  } cases[] = {
      {"RLC (IX+d)", 0x06, 0x03, -1},
      {"RLC (IX+d),B", 0x00, 0x03, 0x03},
      {"SET 1,(IX+d),B", 0xC8, 0x83, 0x83},
      {"RES 7,(IX+d)", 0xBE, 0x01, -1},
      {"BIT 0,(IX+d) code 0 writes nothing", 0x40, 0x81, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    program({0xDD, 0xCB, 0x05, c.op});
    load(0x4005, {0x81});
    z.ix = 0x4000;
    z.b = 0x77;
    Z80State before = z;
    step();
    EXPECT_EQ(mem(0x4005), c.mem_after) << c.name;
    EXPECT_EQ(z.b, c.b_after < 0 ? 0x77 : c.b_after) << c.name;
    EXPECT_EQ(z.h, before.h) << c.name;
    EXPECT_EQ(z.l, before.l) << c.name;
    EXPECT_EQ(z.ix, 0x4000) << c.name;
    EXPECT_EQ(z.pc, 4) << c.name;
  }
}

// When prefixes are chained, only the last one counts: FD DD 21 loads IX and leaves IY alone. A
// prefix before an opcode with no index form, such as DD 00, costs 8 cycles and changes nothing
// beyond cycles, R and PC.
TEST_F(Z80Test, PrefixChainsLastOneGoverns) {
  program({0xFD, 0xDD, 0x21, 0x34, 0x12});  // FD DD LD IX,nn
  step();
  EXPECT_EQ(z.ix, 0x1234);
  EXPECT_EQ(z.iy, 0x0000);
  EXPECT_EQ(z.pc, 5);

  SetUp();
  program({0xDD, 0x00});
  Z80State before = z;
  EXPECT_EQ(step(), 8u);
  // The expected cycles, R and PC are copied into the saved state, so the byte comparison checks
  // every other field.
  before.cycles = z.cycles;
  before.r = z.r;
  before.pc = 2;
  EXPECT_EQ(std::memcmp(&before, &z, sizeof z), 0) << "DD 00 changes nothing else";

  SetUp();
  program({0xDD, 0x21, 0x00, 0x00});  // the HL form is untouched
  set_hl(z, 0xABCD);
  step();
  EXPECT_EQ(z.h, 0xAB);
  EXPECT_EQ(z.l, 0xCD);
}

// Every opcode without an index form runs after DD or FD exactly as it runs
// unprefixed, plus the prefix's 4 cycles, one R step and one byte; every
// index form charges its published count.
TEST_F(Z80Test, IndexPrefixWithoutIndexFormIsTransparent) {
  struct Form {
    u8 op, cycles;
  };
  // Opcodes that do have an index form, each with the total cycles charged including the prefix.
  // These forms are only checked for timing.
  static const Form kForms[] = {
      {0x09, 15}, {0x19, 15}, {0x29, 15}, {0x39, 15}, {0x21, 14}, {0x22, 20}, {0x2A, 20},
      {0x23, 10}, {0x2B, 10}, {0x24, 8},  {0x25, 8},  {0x2C, 8},  {0x2D, 8},  {0x26, 11},
      {0x2E, 11}, {0x34, 23}, {0x35, 23}, {0x36, 19}, {0x44, 8},  {0x45, 8},  {0x4C, 8},
      {0x4D, 8},  {0x54, 8},  {0x55, 8},  {0x5C, 8},  {0x5D, 8},  {0x60, 8},  {0x61, 8},
      {0x62, 8},  {0x63, 8},  {0x64, 8},  {0x65, 8},  {0x67, 8},  {0x68, 8},  {0x69, 8},
      {0x6A, 8},  {0x6B, 8},  {0x6C, 8},  {0x6D, 8},  {0x6F, 8},  {0x7C, 8},  {0x7D, 8},
      {0x46, 19}, {0x4E, 19}, {0x56, 19}, {0x5E, 19}, {0x66, 19}, {0x6E, 19}, {0x7E, 19},
      {0x70, 19}, {0x71, 19}, {0x72, 19}, {0x73, 19}, {0x74, 19}, {0x75, 19}, {0x77, 19},
      {0x84, 8},  {0x85, 8},  {0x8C, 8},  {0x8D, 8},  {0x94, 8},  {0x95, 8},  {0x9C, 8},
      {0x9D, 8},  {0xA4, 8},  {0xA5, 8},  {0xAC, 8},  {0xAD, 8},  {0xB4, 8},  {0xB5, 8},
      {0xBC, 8},  {0xBD, 8},  {0x86, 19}, {0x8E, 19}, {0x96, 19}, {0x9E, 19}, {0xA6, 19},
      {0xAE, 19}, {0xB6, 19}, {0xBE, 19}, {0xE1, 14}, {0xE5, 15}, {0xE3, 23}, {0xE9, 8},
      {0xF9, 10},
  };
  // Fills all of RAM from a fixed linear congruential sequence, taking bits 16 to 23 of each
  // value. It then sets every register to a distinct value. The prefixed and plain runs therefore
  // start from identical memory and registers apart from PC.
  auto prepare = [this](u16 pc) {
    u32 seed = 12345;
    for (u8& b : bus().ram) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<u8>(seed >> 16);
    }
    z.pc = pc;
    z.sp = 0x8000;
    z.a = 0x3C; z.b = 0x12; z.c = 0x34; z.d = 0x56; z.e = 0x78; z.h = 0x9A; z.l = 0xBC;
    z.a_alt = 0xA1; z.b_alt = 0xB2; z.c_alt = 0xC3; z.d_alt = 0xD4; z.e_alt = 0xE5;
    z.h_alt = 0xF6; z.l_alt = 0x07; z.f_alt = 0x42;
    z.ix = 0x4321;
    z.iy = 0x6543;
    z.i = 0x20;
    z.r = 0x10;
    z.wz = 0x1111;
    z.im = 1;
    z.state = 0;
    z.ei_delay = 0;
    z.cycles = 0;
    set_flags(0x95);
  };
  // The prefixed run starts at $0FFF with the prefix there and the opcode at $1000. The plain run
  // starts at $1000 over the same memory. Both execute the same opcode with the same following
  // bytes, so they must end in the same state.
  for (u8 prefix : {0xDD, 0xFD}) {
    for (int op = 0; op < 256; ++op) {
      // These four are prefixes themselves and are covered by their own tests.
      if (op == 0xCB || op == 0xDD || op == 0xFD || op == 0xED) continue;
      const Form* form = nullptr;
      for (const Form& f : kForms)
        if (f.op == op) form = &f;
      prepare(0x0FFF);
      bus().ram[0x0FFF] = prefix;
      bus().ram[0x1000] = static_cast<u8>(op);
      u32 spent = step();
      if (form) {
        EXPECT_EQ(spent, form->cycles) << std::hex << int(prefix) << " " << op;
        continue;
      }
      Z80State prefixed = z;
      std::vector<u8> ram_prefixed(bus().ram, bus().ram + 65536);
      prepare(0x1000);
      bus().ram[0x0FFF] = prefix;
      bus().ram[0x1000] = static_cast<u8>(op);
      u32 plain = step();
      EXPECT_EQ(spent, plain + 4) << std::hex << int(prefix) << " " << op;
      // The prefixed run's R must be exactly one step ahead of the plain run's R.
      EXPECT_EQ(z80_r_delta(z.r, prefixed.r), 1) << std::hex << int(prefix) << " " << op;
      // PC is left uncorrected: both runs must end at the same address.
      prefixed.cycles = z.cycles;
      prefixed.r = z.r;
      EXPECT_EQ(std::memcmp(&prefixed, &z, sizeof z), 0) << std::hex << int(prefix) << " " << op;
      EXPECT_TRUE(std::equal(ram_prefixed.begin(), ram_prefixed.end(), bus().ram))
          << std::hex << int(prefix) << " " << op;
    }
  }
}

// ---------------------------------------------------------------- access order

TEST_F(Z80Test, MemoryAccessOrder) {
  struct Case {
    const char* name;
    std::initializer_list<u8> code;
    // Logged accesses that remain after the skipped opcode and prefix fetches. In memory entries
    // the fourth field is always 0.
    std::vector<Z80Access> accesses;  // after the opcode fetches
    int skip;                         // opcode/prefix fetches to ignore
  } cases[] = {
      {"LD HL,(nn) high first", {0x2A, 0x00, 0x40}, {{'r', 2, 0x40, 0}, {'r', 1, 0x00, 0}, {'r', 0x4001, 0, 0}, {'r', 0x4000, 0, 0}}, 1},
      {"LD (nn),HL low first", {0x22, 0x00, 0x40}, {{'r', 2, 0x40, 0}, {'r', 1, 0x00, 0}, {'w', 0x4000, 0xCD, 0}, {'w', 0x4001, 0xAB, 0}}, 1},
      {"PUSH HL", {0xE5}, {{'w', 0x7FFE, 0xCD, 0}, {'w', 0x7FFF, 0xAB, 0}}, 1},
      {"EX (SP),HL", {0xE3}, {{'r', 0x8001, 0, 0}, {'r', 0x8000, 0, 0}, {'w', 0x8000, 0xCD, 0}, {'w', 0x8001, 0xAB, 0}}, 1},
      {"DD CB d op then operand", {0xDD, 0xCB, 0x02, 0x46}, {{'r', 2, 0x02, 0}, {'r', 3, 0x46, 0}, {'r', 0x4002, 0, 0}}, 2},
      {"LD (IX+d),n", {0xDD, 0x36, 0x01, 0x99}, {{'r', 2, 0x01, 0}, {'r', 3, 0x99, 0}, {'w', 0x4001, 0x99, 0}}, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    program(c.code);
    z.sp = 0x8000;
    z.ix = 0x4000;
    set_hl(z, 0xABCD);
    log().clear();
    step();
    // Drops the c.skip fetches at the front so only the operand and data accesses are compared.
    std::vector<Z80Access> got(log().begin() + c.skip, log().end());
    EXPECT_EQ(got, c.accesses) << c.name;
  }
}

// ---------------------------------------------------------------- block instructions

TEST_F(Z80Test, LdirSingleAndRepeat) {
  load(0x0100, {0xED, 0xB0});
  load(0x4000, {0x11, 0x22});
  z.pc = 0x0100;
  set_hl(z, 0x4000);
  set_de(z, 0x5000);
  set_bc(z, 1);
  EXPECT_EQ(step(), 16u);
  EXPECT_EQ(mem(0x5000), 0x11);
  EXPECT_EQ(z.b | z.c, 0);
  EXPECT_EQ(flags() & PV, 0);
  EXPECT_EQ(z.pc, 0x0102);

  z.pc = 0x0100;
  set_hl(z, 0x4000);
  set_de(z, 0x5000);
  set_bc(z, 2);
  EXPECT_EQ(step(), 21u);
  EXPECT_EQ(z.pc, 0x0100);
  EXPECT_EQ(z.wz, 0x0101);
  EXPECT_EQ(flags() & PV, PV);
  EXPECT_EQ(step(), 16u);
  EXPECT_EQ(mem(0x5001), 0x22);
  EXPECT_EQ(z.pc, 0x0102);
}

// A = 3 matches the third byte, so CPIR stops after three steps. BC drops from 10 to 7 and HL
// points just past the match, at $4003. Z is set by the match and PV by the non-zero BC.
TEST_F(Z80Test, CpirStopsOnMatch) {
  load(0x4000, {0x01, 0x02, 0x03, 0x04});
  program({0xED, 0xB1});
  set_hl(z, 0x4000);
  set_bc(z, 10);
  z.a = 0x03;
  int steps = 0;
  // The loop runs until CPIR completes and PC leaves 0; the 20-step cap stops a runaway repeat.
  while (z.pc == 0 && steps < 20) {
    step();
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(z.b << 8 | z.c, 7);
  EXPECT_EQ(z.h << 8 | z.l, 0x4003);
  EXPECT_EQ(flags() & (Zf | PV), Zf | PV);
}

// OUTI's port access carries B = 5, the value before the decrement, in the log's fourth field. B
// only becomes 4 after the output.
TEST_F(Z80Test, OutputBlockSeesBBeforeDecrement) {
  program({0xED, 0xA3});  // OUTI
  load(0x4000, {0x5A});
  set_hl(z, 0x4000);
  z.b = 0x05;
  z.c = 0x7F;
  step();
  std::vector<Z80Access> outs;
  for (const Z80Access& a : log())
    if (a.kind == 'o' || a.kind == 'i') outs.push_back(a);
  std::vector<Z80Access> expect = {{'o', 0x7F, 0x5A, 0x05}};
  EXPECT_EQ(outs, expect);
  EXPECT_EQ(z.b, 0x04);
  EXPECT_EQ(z.h << 8 | z.l, 0x4001);
}

// INDR reads the port while B still holds its old value (2, then 1). Bytes are stored downward at
// $4001 and $4000, leaving HL at $3FFF. The first step repeats (21 cycles) and the second finishes
// (16 cycles) with Z and N set.
TEST_F(Z80Test, InputBlockReadsPortBeforeB) {
  program({0xED, 0xBA});  // INDR
  set_hl(z, 0x4001);
  z.b = 0x02;
  z.c = 0x10;
  bus().port_value = 0x66;
  EXPECT_EQ(step(), 21u);
  EXPECT_EQ(step(), 16u);
  std::vector<Z80Access> ins;
  for (const Z80Access& a : log())
    if (a.kind == 'i') ins.push_back(a);
  std::vector<Z80Access> expect = {{'i', 0x10, 0x66, 0x02}, {'i', 0x10, 0x66, 0x01}};
  EXPECT_EQ(ins, expect);
  EXPECT_EQ(mem(0x4001), 0x66);
  EXPECT_EQ(mem(0x4000), 0x66);
  EXPECT_EQ(z.h << 8 | z.l, 0x3FFF);
  EXPECT_EQ(flags() & (Zf | N), Zf | N);
}

// OTDR outputs bytes downward from $4001, so the values appear as $A2 then $A1. While B is
// non-zero after the decrement it leaves PC at 0 with Z clear. The step that brings B to zero
// moves PC to 2 and sets Z.
TEST_F(Z80Test, OtdrRepeatsUntilBIsZero) {
  program({0xED, 0xBB});
  load(0x4000, {0xA1, 0xA2});
  set_hl(z, 0x4001);
  z.b = 2;
  EXPECT_EQ(step(), 21u);
  EXPECT_EQ(z.b, 1);
  EXPECT_EQ(z.pc, 0);
  EXPECT_EQ(flags() & Zf, 0);
  EXPECT_EQ(step(), 16u);
  EXPECT_EQ(z.b, 0);
  EXPECT_EQ(z.pc, 2);
  EXPECT_EQ(flags() & Zf, Zf);
  std::vector<u8> values;
  for (const Z80Access& a : log())
    if (a.kind == 'o') values.push_back(a.value);
  EXPECT_EQ(values, (std::vector<u8>{0xA2, 0xA1}));
}

// ---------------------------------------------------------------- ports

TEST_F(Z80Test, PortNumbersAndValues) {
  struct Case {
    const char* name;
    std::initializer_list<u8> code;
    Z80Access access;
  } cases[] = {
      {"IN A,(n)", {0xDB, 0x42}, {'i', 0x42, 0x9C, 0x12}},
      {"OUT (n),A", {0xD3, 0x42}, {'o', 0x42, 0xA7, 0x12}},
      {"IN D,(C)", {0xED, 0x50}, {'i', 0x34, 0x9C, 0x12}},
      {"OUT (C),E", {0xED, 0x59}, {'o', 0x34, 0xE0, 0x12}},
      {"OUT (C),0", {0xED, 0x71}, {'o', 0x34, 0x00, 0x12}},
      {"OUT (C),H", {0xED, 0x61}, {'o', 0x34, 0x80, 0x12}},
  };
  for (const Case& c : cases) {
    SetUp();
    program(c.code);
    z.a = 0xA7;
    set_bc(z, 0x1234);
    z.e = 0xE0;
    z.h = 0x80;
    bus().port_value = 0x9C;
    step();
    std::vector<Z80Access> ports;
    for (const Z80Access& a : log())
      if (a.kind == 'o' || a.kind == 'i') ports.push_back(a);
    ASSERT_EQ(ports.size(), 1u) << c.name;
    EXPECT_EQ(ports[0], c.access) << c.name;
  }
  // Input lands in the named register: D for ED 50, A for IN A,(n). ED 70 only sets flags; here a
  // zero input sets Z while A, D, H and L stay as they were.
  SetUp();
  program({0xED, 0x50, 0xDB, 0x01, 0xED, 0x70});
  bus().port_value = 0x9C;
  step();
  EXPECT_EQ(z.d, 0x9C);
  step();
  EXPECT_EQ(z.a, 0x9C);
  z.a = 0x11;
  z.d = 0x22;
  bus().port_value = 0x00;
  Z80State before = z;
  step();  // IN (C): flags only
  EXPECT_EQ(z.a, before.a);
  EXPECT_EQ(z.d, before.d);
  EXPECT_EQ(z.h, before.h);
  EXPECT_EQ(z.l, before.l);
  EXPECT_EQ(flags() & Zf, Zf);
}

// ---------------------------------------------------------------- undefined ED

TEST_F(Z80Test, UndefinedEdCodesReportAndDoNothing) {
  struct Case {
    u8 op;
    const char* line;
  } cases[] = {
      {0x77, "unknown ED opcode: 77\n"}, {0x7F, "unknown ED opcode: 7F\n"},
      {0x4E, "unknown ED opcode: 4E\n"}, {0x6E, "unknown ED opcode: 6E\n"},
      {0x00, "unknown ED opcode: 00\n"}, {0xFF, "unknown ED opcode: FF\n"},
      {0xA4, "unknown ED opcode: A4\n"}, {0xBC, "unknown ED opcode: BC\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    program({0xED, c.op, 0x3C});
    // Non-default A, HL, BC and im let the byte comparison catch any register the undefined code
    // might have written.
    z.im = 2;
    z.a = 0x10;
    set_hl(z, 0x4000);
    set_bc(z, 0x0102);
    z.r = 0x20;
    Z80State before = z;
    testing::internal::CaptureStderr();
    u32 spent = step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(spent, 8u) << c.line;
    EXPECT_EQ(z.r, 0x22) << c.line;
    before.cycles = z.cycles;
    before.r = z.r;
    before.pc = 2;
    EXPECT_EQ(std::memcmp(&before, &z, sizeof z), 0) << c.line;
    // The following INC A takes A from $10 to $11.
    step();
    EXPECT_EQ(z.a, 0x11) << "execution continues with the next byte";
  }
}

// ---------------------------------------------------------------- exchanges

TEST_F(Z80Test, ExchangeAndStackOfFlags) {
  // EX AF,AF' swaps A with A' and F with F'. Because F is stored bit-reversed while F' is not, the
  // swap converts in both directions. A second EX restores the original pair.
  program({0x08, 0x08});
  z.a = 0x12;
  set_flags(S | C);
  z.a_alt = 0x34;
  z.f_alt = Zf | N;  // F' is kept in architectural order
  step();
  EXPECT_EQ(z.a, 0x34);
  EXPECT_EQ(flags(), Zf | N);
  EXPECT_EQ(z.a_alt, 0x12);
  EXPECT_EQ(z.f_alt, S | C);
  step();
  EXPECT_EQ(z.a, 0x12);
  EXPECT_EQ(flags(), S | C);

  SetUp();
  program({0x37, 0xF5, 0xF1});  // SCF; PUSH AF; POP AF
  z.a = 0x00;
  set_flags(0);
  z.sp = 0x8000;
  step();
  step();
  // SCF sets C, so PUSH AF stores F = $01 at $7FFE and A = $00 above it at $7FFF. POP AF reads F
  // from the lower address.
  EXPECT_EQ(mem(0x7FFE), 0x01) << "architectural F pushed";
  EXPECT_EQ(mem(0x7FFF), 0x00);
  bus().ram[0x7FFE] = S | H;
  bus().ram[0x7FFF] = 0x77;
  step();
  EXPECT_EQ(z.a, 0x77);
  EXPECT_EQ(flags(), S | H);
}

// EXX swaps BC, DE and HL with their alternates as whole pairs. EX DE,HL then trades DE = $1314
// with HL = $1516.
TEST_F(Z80Test, ExxAndExDeHl) {
  program({0xD9, 0xEB});
  set_bc(z, 0x0102);
  set_de(z, 0x0304);
  set_hl(z, 0x0506);
  z.b_alt = 0x11; z.c_alt = 0x12; z.d_alt = 0x13; z.e_alt = 0x14; z.h_alt = 0x15; z.l_alt = 0x16;
  step();
  EXPECT_EQ((std::vector<u8>{z.b, z.c, z.d, z.e, z.h, z.l}),
            (std::vector<u8>{0x11, 0x12, 0x13, 0x14, 0x15, 0x16}));
  EXPECT_EQ((std::vector<u8>{z.b_alt, z.c_alt, z.d_alt, z.e_alt, z.h_alt, z.l_alt}),
            (std::vector<u8>{1, 2, 3, 4, 5, 6}));
  step();
  EXPECT_EQ((std::vector<u8>{z.d, z.e, z.h, z.l}), (std::vector<u8>{0x15, 0x16, 0x13, 0x14}));
}

TEST_F(Z80Test, SameRegisterLoadsChangeNothing) {
  // The seven unprefixed loads of a register into itself: B, C, D, E, H, L and A.
  for (u8 op : {0x40, 0x49, 0x52, 0x5B, 0x64, 0x6D, 0x7F}) {
    SetUp();
    program({op});
    z.a = 0x1A; z.b = 0x2B; z.c = 0x3C; z.d = 0x4D; z.e = 0x5E; z.h = 0x6F; z.l = 0x70;
    set_flags(0x5A);
    Z80State before = z;
    step();
    before.cycles = z.cycles;
    before.r = z.r;
    before.pc = 1;
    EXPECT_EQ(std::memcmp(&before, &z, sizeof z), 0) << std::hex << int(op);
  }
}

// Covers each IM code and its mirror: $46 and $66 select mode 0, $56 and $76 mode 1, $5E and $7E
// mode 2. im starts at a different value in every case, so each step must actually change it.
TEST_F(Z80Test, InterruptModeInstructions) {
  struct Case {
    u8 op;
    u8 im;
  } cases[] = {{0x46, 0}, {0x66, 0}, {0x56, 1}, {0x76, 1}, {0x5E, 2}, {0x7E, 2}};
  for (const Case& c : cases) {
    SetUp();
    program({0xED, c.op});
    z.im = c.im == 0 ? 1 : 0;
    step();
    EXPECT_EQ(z.im, c.im) << std::hex << int(c.op);
  }
}

}  // namespace
