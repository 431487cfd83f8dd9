// Memory fills, string routines, number to text and the random generator:
// each against its 68000 code in the interpreter, with its stated cycles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/system/routines.h"
#include "runtime/bus/machine_record.h"
#include "game/kit/gen.h"
#include "tests/engine/engine_harness.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(library);
QVL_FIXTURE_BLOB(arith32);

namespace {

// Data register r holds (r + 1) × 0x01020304 and a-register r holds 0xFF2000 + 0x10 × r, so the
// tests can spot saved registers (d2-d5, a2) unchanged after a call.
void load_fixture() {
  FixtureImage img;
  img.put_blob(fixture_library, fixture_library_size);
  img.put_blob(fixture_arith32, fixture_arith32_size);
  dh::load(img);
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x01020304u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF2000u + 0x10u * u32(r);
  // A recognisable background so that every byte outside a fill shows.
  for (u32 a = 0xFF8000; a < 0xFF8200; ++a) dh::set_ram8(a, 0xEE);
}

// Only the count's low word counts. Fills of up to 15 bytes cost 162 + 18 per byte (152 when
// empty). Longer fills pay 404, plus 32 + 34 per byte to bring dst to a multiple of 4, then 58 per
// 16 bytes, 22 per long and 18 per byte. For dst 0xFF8011 and count 16: 404 + 32 + 102 = 538, then
// 13 bytes remain, giving 3 longs and 1 byte, for 538 + 66 + 18 = 622.
u32 memset_fast_cycles(u32 dst, u32 count) {
  const u32 n = count & 0xFFFF;
  if (n <= 15) return n == 0 ? 152 : 162 + 18 * n;
  u32 c = 404, m = n;
  if (dst & 3) {
    const u32 k = 4 - (dst & 3);
    c += 32 + 34 * k;
    m -= k;
  }
  return c + 58 * (m >> 4) + 22 * ((m >> 2) & 3) + 18 * (m & 3);
}

// filled is the number of bytes expected to be written. It differs from count when count exceeds
// 16 bits, e.g. 0x10010 writes 16.
struct Fill {
  u32 dst, value, count, filled;
};

TEST(Library, MemsetFastMatchesItsCodeOnEveryPath) {
  // 0xFFFFFF81 shows that only the value's low byte 0x81 is stored. Odd and even destinations
  // exercise both the aligned path and the misaligned one.
  const Fill kFills[] = {
      {0xFF8010, 0x5A, 0, 0},       {0xFF8010, 0x5A, 1, 1},
      {0xFF8011, 0x5A, 15, 15},     {0xFF8011, 0x5A, 16, 16},
      {0xFF8010, 0x5A, 16, 16},     {0xFF8012, 0xFFFFFF81, 0x10010, 16},
      {0xFF8013, 0x07, 100, 100},   {0xFF8010, 0x00, 0x1F3, 0x1F3},
      {0xFF8010, 0x12345678, 23, 23},
  };
  for (const Fill& f : kFills) {
    SCOPED_TRACE(testing::Message() << std::hex << "dst $" << f.dst << " count $" << f.count);
    load_fixture();
    dh::push_args({f.dst, f.value, f.count});
    const dh::Outcome o = dh::run(0x000568, &game::game_memset_fast);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native_cycles, memset_fast_cycles(f.dst, f.count));
    EXPECT_EQ(o.native->regs.a[0], f.dst + f.filled);
    for (u32 a = 0xFF8000; a < 0xFF8200; ++a) {
      const bool inside = a >= f.dst && a < f.dst + f.filled;
      // The recorded RAM is indexed by the address's low 16 bits.
      ASSERT_EQ(o.native->ram.bytes[a & 0xFFFF], inside ? u8(f.value) : 0xEE) << std::hex << a;
    }
    EXPECT_EQ(o.native->regs.d[2], 0x01020304u * 3);
    EXPECT_EQ(o.native->regs.d[3], 0x01020304u * 4);
  }
}

// A count of 20 takes the long path. The long written there repeats the value's low byte:
// 0xABCDEF42 gives 0x42424242.
TEST(Library, MemsetFastLongPathBuildsTheFillFromTheValueByteOnly) {
  load_fixture();
  dh::push_args({0xFF8004, 0xABCDEF42, 20});
  const dh::Outcome o = dh::run(0x000568, &game::game_memset_fast);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native->regs.d[1], 0x42424242u);
}

TEST(Library, MemsetBytesWritesCountBytes) {
  const Fill kFills[] = {{0xFF8010, 0x33, 0, 0}, {0xFF8011, 0x33, 1, 1}, {0xFF8011, 0x1A5, 37, 37},
                         {0xFF8020, 0x77, 0x10003, 3}};
  for (const Fill& f : kFills) {
    SCOPED_TRACE(f.count);
    load_fixture();
    dh::push_args({f.dst, f.value, f.count});
    const dh::Outcome o = dh::run(0x0006C2, &game::game_memset_bytes);
    EXPECT_EQ(o.difference, "");
    // 78 cycles plus 18 per byte; a count of 0x10003 writes 3 bytes, because only the low word
    // counts.
    EXPECT_EQ(o.native_cycles, 78 + 18 * f.filled);
    EXPECT_EQ(o.native->regs.a[0], f.dst + f.filled);
    EXPECT_EQ(o.native->regs.d[0] & 0xFFFF, 0xFFFFu);
    for (u32 a = 0xFF8000; a < 0xFF8100; ++a) {
      const bool inside = a >= f.dst && a < f.dst + f.filled;
      ASSERT_EQ(o.native->ram.bytes[a & 0xFFFF], inside ? u8(f.value) : 0xEE) << std::hex << a;
    }
  }
}

TEST(Library, StrlenAndStrcpy) {
  for (const char* text : {"", "A", "abc", "Fifteen chars!!"}) {
    SCOPED_TRACE(text);
    const u32 len = u32(std::strlen(text));
    load_fixture();
    for (u32 i = 0; i <= len; ++i) dh::set_ram8(0xFF8100 + i, u8(text[i]));
    dh::push_args({0xFF8100});
    dh::Outcome o = dh::run(0x0006FE, &game::game_strlen);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native->regs.d[0], len);
    EXPECT_EQ(o.native->regs.a[0], len + 1);
    EXPECT_EQ(o.native_cycles, 74 + 18 * len);

    load_fixture();
    for (u32 i = 0; i <= len; ++i) dh::set_ram8(0xFF8100 + i, u8(text[i]));
    // Arguments are pushed destination first, then source. The odd destination 0xFF8011 gets the
    // text plus its terminator, and the byte after stays 0xEE.
    dh::push_args({0xFF8011, 0xFF8100});
    o = dh::run(0x000710, &game::game_strcpy);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native->regs.d[0], 0xFF8011u);
    EXPECT_EQ(o.native->regs.d[1], 0xFF8011u);
    EXPECT_EQ(o.native->regs.a[0], 0xFF8011u + len + 1);
    EXPECT_EQ(o.native->regs.a[1], 0xFF8100u + len + 1);
    EXPECT_EQ(o.native_cycles, 82 + 26 * len);
    for (u32 i = 0; i <= len; ++i) EXPECT_EQ(o.native->ram.bytes[0x8011 + i], u8(text[i]));
    EXPECT_EQ(o.native->ram.bytes[0x8011 + len + 1], 0xEE);
  }
}

struct Number {
  s32 value, width;
  const char* text;
};

TEST(Library, NumberToTextMatchesItsCodeWithTheStatedCost) {
  const Number kNumbers[] = {
      {0, 0, ""},          {0, 1, "0"},           {-5, 3, "-005"},
      {1234, 2, "1234"},   {s32(0x80000000), 0, "-2147483648"},
      {7, -3, "7"},        {2147483647, 12, "002147483647"}, {-1, 0, "-1"},
  };
  for (const Number& n : kNumbers) {
    SCOPED_TRACE(n.text);
    load_fixture();
    dh::push_args({u32(n.value), 0xFF8100, u32(n.width)});
    const dh::Outcome o = dh::run(0x000724, &game::number_to_text);
    EXPECT_EQ(o.difference, "");
    const u32 len = u32(std::strlen(n.text));
    EXPECT_EQ(o.native->regs.d[0], len);
    std::string got;
    for (u32 i = 0; o.native->ram.bytes[0x8100 + i] && i < 20; ++i)
      got += char(o.native->ram.bytes[0x8100 + i]);
    EXPECT_EQ(got, n.text);
    // Fixed part, per digit (with umod32 and udiv32 by 10, both on the
    // short-divisor path), per leading zero, then strcpy and strlen.
    const u32 magnitude = n.value < 0 ? 0u - u32(n.value) : u32(n.value);
    u32 digits = 0;
    for (u32 m = magnitude; m; m /= 10) ++digits;
    const u32 zeros = n.width > s32(digits) ? u32(n.width) - digits : 0;
    const u32 per_digit = 154 + (196 + 422 + 258) + 422;
    // For -5 at width 3: 360 + 1452 + 2 × 34 + (82 + 104) + (74 + 72) = 2212 cycles.
    const u32 expected = (n.value < 0 ? 360 : 352) + per_digit * digits + 34 * zeros +
                         (82 + 26 * len) + (74 + 18 * len);
    EXPECT_EQ(o.native_cycles, expected);
    for (int r = 2; r < 6; ++r) EXPECT_EQ(o.native->regs.d[r], 0x01020304u * u32(r + 1));
    EXPECT_EQ(o.native->regs.a[2], 0x00FF2020u);
  }
}

TEST(Library, RandomWordFromSeedAndCounter) {
  struct Draw {
    u16 seed;
    u16 line;
    u8 hblank;
    u32 result;
  };
  // HV counter = line << 8 | (HBlank ? 0 : $80).
  const Draw kDraws[] = {{0xD94B, 0, 1, 0xDE32}, {0xD94B, 0x37, 0, 0}, {0x0001, 0xE0, 1, 0}};
  for (const Draw& w : kDraws) {
    load_fixture();
    g_machine.vdp.line = w.line;
    g_machine.vdp.hblank_flag = w.hblank;
    dh::set_ram16(0xFF0354, w.seed);
    const dh::Outcome o = dh::run(0x000E52, &game::random_word);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native_cycles, 172u);
    const u16 hv = u16(w.line << 8 | (w.hblank ? 0 : 0x80));
    const u16 t = u16((w.seed >> 1) ^ hv ^ w.seed);
    const u16 r = u16((t << 1) ^ t);
    // A result of 0 in the table pins nothing. Those draws are checked only against the formula
    // and the run.
    if (w.result) {
      EXPECT_EQ(r, w.result);
    }
    EXPECT_EQ(o.native->regs.d[0], u32(r));
    EXPECT_EQ(o.native->regs.d[1] & 0xFFFF, u32(t));
    // The new word replaces the seed, so the next draw starts from it.
    EXPECT_EQ(dh::ram16(0xFF0354), r);
  }
}

}  // namespace

// game_strlen ends the slice on every taken pass of its scan.
namespace {

u32 g_len_result = 0;
// Written by the scheduled body and read by the test between slices.
volatile int g_len_done = 0;

void strlen_body() {
  gen::push32(0xFF8100);
  gen::push32(0x000800);
  call_with_frame(&game::game_strlen);
  g_len_result = gen::d(0);
  g_len_done = 1;
}

// A string of n characters must yield on an interrupt poll exactly n times before strlen returns.
// An empty string yields none.
TEST(Library, StrlenEndsOneSliceAPass) {
  for (const char* text : {"", "abc"}) {
    SCOPED_TRACE(text);
    eh::start(&strlen_body);
    for (u32 i = 0; i <= std::strlen(text); ++i) dh::set_ram8(0xFF8100 + i, u8(text[i]));
    g_regs.a[7] = 0xFFFE00;
    g_len_done = 0;
    u32 poll_yields = 0;
    for (int s = 0; s < 10 && !g_len_done; ++s) {
      eh::slice();
      if (g_sched.yield_reason == kYieldIrqPoll) ++poll_yields;
    }
    EXPECT_EQ(g_len_done, 1);
    EXPECT_EQ(g_len_result, u32(std::strlen(text)));
    EXPECT_EQ(poll_yields, u32(std::strlen(text)));
  }
  // The dispatch table is emptied and g_spec set back to kGameSpec for the tests that run after
  // this one.
  dispatch_install_table(nullptr, 0);
  g_spec = &kGameSpec;
}

}  // namespace
