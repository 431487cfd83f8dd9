// The flag-free forms the translator writes into runs of register-only
// instructions charged at once: natively, with the runs charged at once and
// (a charge observer holding the gate at 0) instruction by instruction, the
// routine must end as the interpreter ends it, registers, SR with X and
// memory alike, on both of its paths.
#include <gtest/gtest.h>

#include "runtime/engine/scheduler.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(flag_runs);

namespace game {
void flag_runs();  // tests/game/support/flag_runs_gen.cpp
}

namespace {

constexpr u32 kEntry = 0x0CF400;
constexpr u32 kInput = 0xFF2000;
constexpr u32 kOutput = 0xFF2100;

u32 s_charges = 0;

struct Case;
u32 expected_x(const Case& c);
void count_charge() { ++s_charges; }

struct Case {
  const char* name;
  u32 first, second;  // the longs at (A0) and 4(A0)
  u16 sr;             // X set or clear before the routine
};

// The X the routine ends with, worked out from its two inputs: the SUB.L's
// borrow where the first is 1, the NEG.L's borrow where it is 0, 2 or 3, the
// ADD.W's carry where it is larger.
u32 expected_x(const Case& c) {
  const u32 d1 = c.second - c.first;
  if (c.first == 1) return c.first > c.second ? 0x10 : 0;
  if (c.first <= 3) return d1 != 0 ? 0x10 : 0;
  const u32 d3 = (c.first * 144) & c.first;
  const u32 d2 = u32(s32(3 | d3) >> 2);
  return (d2 & 0xFFFF) + (d1 & 0xFFFF) > 0xFFFF ? 0x10 : 0;
}

TEST(FlagRuns, EndAsTheInterpreterEndsThem) {
  const Case cases[] = {
      {"SUB borrow, X clear before", 1, 0, 0x2700},
      {"no SUB borrow, X set before", 1, 5, 0x2710},
      {"NEG borrow, X clear before", 2, 5, 0x2700},
      {"no NEG borrow, X set before", 2, 2, 0x2710},
      {"zero", 0, 0, 0x2710},
      {"ADD carry", 0x12345687, 0x12355686, 0x2700},
      {"no ADD carry", 0x12345687, 0x12345687, 0x2710},
      {"sign set, no ADD carry", 0x80000009, 0x80010008, 0x2710},
  };
  for (const Case& c : cases) {
    for (bool one_by_one : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (one_by_one ? ", charged one by one" : ", charged at once"));
      FixtureImage img;
      img.put_blob(fixture_flag_runs, fixture_flag_runs_size);
      dh::load(img);
      g_regs.a[0] = kInput;
      g_regs.a[1] = kOutput;
      g_regs.sr = c.sr;
      g_regs.d[4] = 0xDEADBEEF;
      for (int i = 0; i < 4; ++i) {
        g_work_ram.bytes[0x2000 + i] = u8(c.first >> (24 - 8 * i));
        g_work_ram.bytes[0x2004 + i] = u8(c.second >> (24 - 8 * i));
      }
      s_charges = 0;
      g_charge_observer = one_by_one ? count_charge : nullptr;
      charge_gate_refresh();
      const dh::Outcome o = dh::run(kEntry, &game::flag_runs);
      g_charge_observer = nullptr;
      charge_gate_refresh();
      EXPECT_EQ(o.difference, "");
      EXPECT_EQ(o.native->regs.sr & 0x10, expected_x(c)) << "X at the end";
      // The observer saw every instruction's charge on its own.
      if (one_by_one) {
        EXPECT_GE(s_charges, 16u);
      }
    }
  }
}

}  // namespace
