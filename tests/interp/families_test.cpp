// Assembled 68000 programs, one per instruction family, run as capsules;
// every stored register and flag word was worked out by hand from the
// processor's definition. Note that the MOVE storing one result sets N and Z
// for the next instruction, which several expected flag words rely on.
#include <gtest/gtest.h>

#include <vector>

#include "tests/interp/interp_harness.h"

// Makes fixture_families and fixture_families_size available; the first five table entries run
// from this image, at different entry addresses.
QVL_FIXTURE_BLOB(families);
QVL_FIXTURE_BLOB(families_more);

namespace {

// One capsule program: where it starts, where it stores its results and the longs those results
// must equal.
struct Family {
  const char* name;
  const std::uint8_t* blob;
  // Held by address and read through *f.blob_size when the image is loaded.
  const std::size_t* blob_size;
  u32 entry;
  // Expected long i is read at results + 4*i, so the fifth family's eleven longs span 0xFF0900 to
  // 0xFF0928.
  u32 results;  // work-RAM address of the stored longs
  std::vector<u32> expected;
};

// Flag words are SR values over the starting 0x2700 in the 68000 bit order C=1, V=2, Z=4, N=8,
// X=0x10, so 0x2704 is Z alone and 0x2719 is X, N and C.
const Family kFamilies[] = {
    {"moves and addressing modes", fixture_families, &fixture_families_size, 0x1000, 0xFF0100,
     {0x11223344, 0x2708, 0x00008899, 0x00001804, 0x00000003, 0xFFFE0003, 0xFFFFFFFE, 0x2708,
      0x00000080, 0x11221234, 0x2704, 0x00FF02FC, 0xCAFEBABE, 0x11225555, 0x00000002}},
    {"arithmetic and logic", fixture_families, &fixture_families_size, 0x1100, 0xFF0400,
     {0x270A, 0x80000000, 0x2715, 0x00000000, 0x2719, 0x000000FF, 0x2714, 0x2710, 0xF0F000F0,
      0xF0F000FF, 0x2714, 0x2719, 0xFFFFFFFF, 0xFFFF0000, 0x2719, 0x0000FF9C, 0x80000082, 0x2714,
      0x00FF04FE, 0x2718, 0xFFFFFF80, 0xFF80FFFF}},
    {"branches, loops, calls and jumps", fixture_families, &fixture_families_size, 0x1200, 0xFF0600,
     {10, 0x0000FFFF, 10, 20, 40, 0x0B, 1, 2, 0xFF, 0xFF}},
    {"frames, condition codes, bits and multiplies", fixture_families, &fixture_families_size, 0x1300, 0xFF0700,
     {1, 3, 0x00FFFE00, 0x00FFFDF4, 0x00FFFDFC, 0, 0x00FFFE00, 0x00001234, 0x00FFFE00,
      0x00001234, 0x271F, 0x2710, 0x270F, 0x00000085, 0xFFFFFFEB, 0x0002FFFD, 0x2704,
      0x80000000, 0x2708, 0x00FFFE84}},
    {"extended, decimal and shifts", fixture_families, &fixture_families_size, 0x1400, 0xFF0900,
     {0, 2, 0x2700, 0x00002000, 0x00FF0B00, 0x2711, 2, 0x2708, 0x0000F000, 0x2700, 0x0000000F}},
    {"every condition and four branches", fixture_families_more, &fixture_families_more_size,
     0x1000, 0xFF0100,
     {0xFF00FF00, 0xFF00FF00, 0x00FF00FF, 0xFF00FF00,   // N V
      0xFF0000FF, 0x00FF00FF, 0xFF00FF00, 0xFF0000FF,   // Z C
      0xFF00FF00, 0xFF00FF00, 0xFF0000FF, 0x00FF00FF,   // N
      0x0000000A}},
    {"multi-word and decimal arithmetic", fixture_families_more, &fixture_families_more_size,
     0x1100, 0xFF0200,
     {0x2700, 0x00000000, 0xFFFFFFFF, 0x00FF0300, 0x00FF0308, 0x2719, 0xFFFFFFFF, 0xFFFFFFFF,
      0x2704, 0x2700, 0x00000025, 0x2719, 0x00000099, 0x270A, 0x00018000}},
    {"rotates through X, edge counts and memory shifts", fixture_families_more,
     &fixture_families_more_size, 0x1200, 0xFF0400,
     {0x2711, 0x00000003, 0x2708, 0x00000080, 0x2717, 0x00000000, 0x2719, 0xFFFFFFFF, 0x2718,
      0x00000081, 0x2715, 0x00000000, 0x2711, 0x2709, 0x2715, 0x270A, 0x00FF0482,
      0x00008000}},
    {"divides, compares, MOVEM words, SR forms, bits and RTR", fixture_families_more,
     &fixture_families_more_size, 0x1300, 0xFF0500,
     {0x2710, 0x00010021, 0x2710, 0xFFFF0004, 0x271A, 0x00010000, 0x2710, 0x00000006,
      0x2710, 0x00018000, 0x2719, 0x00FF0582, 0x00FF0592, 0xFFFF8000, 0x00007FFF,
      0x00FF05A4, 0x22224444, 0x00FF05A0, 0x2716, 0xA71F, 0x00FF1234, 0x2704, 0x00000002,
      0x2700, 0x2704, 0x271B, 0x2718, 0xFF01800F, 0x2714, 0xFF00800F, 0x2701, 0x00008000,
      0x271F}},
};

TEST(Families, EachFamilyMatchesItsWorkedOutResults) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.name);
    // Each family starts from a fresh machine, so no family's registers or RAM leak into the next.
    ih::reset_machine();
    FixtureImage img;
    img.put_blob(f.blob, *f.blob_size);
    ih::load_image(img);
    // A known starting SR makes the stored flag words predictable.
    g_regs.sr = 0x2700;
    u32 exit_pc = 0;
    // An ASSERT failure returns from the whole test, so the remaining families are not run.
    ASSERT_EQ(ih::call(f.entry, &exit_pc), kInterpDone);
    EXPECT_EQ(exit_pc, ih::kReturnAddress);
    EXPECT_EQ(g_regs.a[7], ih::kStackTop);  // the capsule leaves A7 on the return address
    for (size_t i = 0; i < f.expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ih::ram32(f.results + 4 * u32(i)), f.expected[i]);
    }
    // The long just past the list must be zero, so a program that stores one result too many fails
    // here; for the fifth family that long is 0xFF092C.
    EXPECT_EQ(ih::ram32(f.results + 4 * u32(f.expected.size())), 0u);  // nothing beyond
  }
}

// The same programs through the single step, as forced-interpreter mode runs
// them: identical results.
TEST(Families, SingleStepsGiveTheSameResults) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.name);
    ih::reset_machine();
    FixtureImage img;
    img.put_blob(f.blob, *f.blob_size);
    ih::load_image(img);
    g_regs.sr = 0x2700;
    // ih::call is not used on this path, so the stack and return address are set up by hand.
    g_regs.a[7] = ih::kStackTop;
    ih::set_ram32(ih::kStackTop, 0x000800);  // return into a STOP, which halts
    // STOP #$2700 leaves SR unchanged while halting the stepping loop.
    ih::put_words(0x800, {0x4E72, 0x2700});
    g_regs.pc = f.entry;
    InterpStatus st;
    int steps = 0;
    // The loop ends on the first status other than kInterpDone, or after 10000 steps. If the cap
    // is reached, st is still kInterpDone and the ASSERT below fails.
    while ((st = m68k_interp_step()) == kInterpDone && ++steps < 10000) {
    }
    ASSERT_EQ(st, kInterpHalted);
    // A halt at 0x800 shows that the program's final RTS returned to the planted STOP and did not
    // halt anywhere else.
    EXPECT_EQ(g_interp.halt_pc, 0x800u);
    // Only the listed longs are checked here; the first test already checks the long past them.
    for (size_t i = 0; i < f.expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ih::ram32(f.results + 4 * u32(i)), f.expected[i]);
    }
  }
}

}  // namespace
