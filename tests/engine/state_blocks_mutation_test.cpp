// Mutated CPU blocks, "sched" sections and "exec" sections: each is either
// refused with the engine untouched, or gives an engine that runs frames and
// saves again to the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/bus/machine.h"
#include "runtime/common/le.h"
#include "runtime/engine/fiber.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/state_blocks.h"
#include "tests/engine/engine_harness.h"
#include "tests/support/mutation.h"

namespace {

using mutation::Field;
using Bytes = std::vector<u8>;

// Deterministic work of the game: a call through the table, RAM updates and
// a tail call, with a counting VBlank handler.
void mix_routine() {
  u16 v = m68k_read16(0xFF0100);
  u16 w = m68k_read16(0xFF0102);
  m68k_charge(24);
  v = u16(v * 75 + 74);
  m68k_write16(0xFF0100, v);
  m68k_write16(0xFF0102, u16(w ^ (v >> 3)));
  m68k_charge(1 + (v & 31));
  if (v & 1) tail_call(0x001200);
}
void tail_routine() {
  u16 x = m68k_read16(0xFF0104);
  m68k_write16(0xFF0104, u16(x + 3));
  m68k_charge(18);
}
void busy_game() {
  g_regs.sr = 0x2000;
  for (;;) {
    call_by_address(0x001100);
    g_regs.d[3] += m68k_read16(0xFF0100);
  }
}
void counting_vblank() {
  u16 n = m68k_read16(0xFF0106);
  m68k_write16(0xFF0106, u16(n + 1));
  m68k_charge(200);
}

const DispatchEntry kTable[] = {
    {0x000200, 0, &eh::reset_routine}, {0x00032E, 0, &eh::hblank_routine},
    {0x00033C, 0, &eh::vblank_routine}, {0x001100, 0, &mix_routine},
    {0x001200, 0, &tail_routine},       {0, 0, nullptr},
};

struct Snapshot {
  Bytes exec, sched, machine, ram;
  u8 cpu[kCpuBlockSize];
};

Bytes exec_bytes() {
  Bytes b(exec_section_save(nullptr, 0));
  EXPECT_EQ(exec_section_save(b.data(), b.size()), b.size());
  return b;
}
Bytes sched_bytes() {
  Bytes b(kSchedSectionSize);
  EXPECT_EQ(sched_section_save(b.data(), b.size()), b.size());
  return b;
}
Bytes cpu_bytes() {
  Bytes b(kCpuBlockSize);
  cpu_block_store(b.data());
  return b;
}

Snapshot take() {
  Snapshot s;
  s.exec = exec_bytes();
  s.sched = sched_bytes();
  cpu_block_store(s.cpu);
  s.machine.resize(machine_section_save(nullptr, 0));
  machine_section_save(s.machine.data(), s.machine.size());
  s.ram.assign(g_work_ram.bytes, g_work_ram.bytes + kWorkRamSize);
  return s;
}

void restore(const Snapshot& s) {
  ASSERT_EQ(exec_section_load(s.exec.data(), s.exec.size()), 1);
  ASSERT_EQ(sched_section_load(s.sched.data(), s.sched.size()), 1);
  cpu_block_fetch(s.cpu);
  ASSERT_EQ(machine_section_load(s.machine.data(), s.machine.size()), 1);
  std::memcpy(g_work_ram.bytes, s.ram.data(), kWorkRamSize);
}

// A game three frames in, with its state kept.
Snapshot start_busy_game() {
  eh::start(nullptr, kTable, 5);
  eh::program = &busy_game;
  eh::vblank_body = &counting_vblank;
  g_machine.vdp.reg[1] = 0x60;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  return take();
}

void run_frames() {
  for (int i = 0; i < 3; ++i) gameplay_tick(nullptr, nullptr, nullptr);
}

// Every engine state the live snapshot holds, for the "refused changes
// nothing" check.
Bytes engine_picture() {
  Bytes out = exec_bytes();
  Bytes s = sched_bytes();
  Bytes c = cpu_bytes();
  out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

TEST(EngineMutation, CpuBlockOfASaveFile) {
  const Snapshot snap = start_busy_game();
  const Bytes good(snap.cpu, snap.cpu + kCpuBlockSize);
  std::vector<Field> fields;
  for (size_t o = 0; o < 76; o += 4) fields.push_back({o, 4});
  for (size_t o : {64, 66}) fields.push_back({o, 2});
  fields.push_back({76, 8});
  for (size_t o : {84, 88}) fields.push_back({o, 4});
  fields.push_back({92, 1});
  mutation::Mutator m(0xC0B10C01);
  // The block has no refusal: a short one reads as zeros. What is loaded must
  // run and save again to the same bytes.
  mutation::Loader l{[&](const Bytes& b) {
                       restore(snap);
                       std::FILE* f = mutation::stream_of(b);
                       cpu_block_read(f);
                       std::fclose(f);
                       return 1;
                     },
                     cpu_bytes, run_frames, nullptr};
  mutation::Tally t = mutation::drive(m, good, good, fields, 1500, l);
  EXPECT_EQ(t.accepted, 1500);
}

TEST(EngineMutation, SchedSection) {
  const Snapshot snap = start_busy_game();
  std::vector<Field> fields{{0, 8}};
  for (size_t o = 8; o < kSchedSectionSize; o += 4) fields.push_back({o, 4});
  for (size_t o : {32, 33}) fields.push_back({o, 1});
  fields.push_back({34, 2});
  mutation::Mutator m(0x5C4ED001);
  mutation::Loader l{[&](const Bytes& b) {
                       restore(snap);
                       return sched_section_load(b.data(), b.size());
                     },
                     sched_bytes, run_frames, engine_picture};
  testing::internal::CaptureStderr();
  mutation::Tally t = mutation::drive(m, snap.sched, snap.sched, fields, 2000, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

// The exec section holds the game fiber's own stack, which only this process
// can judge; the mutations go to its frame: the stated lengths and the
// snapshot header.
TEST(EngineMutation, ExecSectionFrame) {
  const Snapshot snap = start_busy_game();
  std::vector<Field> fields{{8, 4}};
  fields.push_back({12, 4});  // snapshot magic
  fields.push_back({16, 4});  // version
  for (size_t o = 20; o < 60; o += 8) fields.push_back({o, 8});  // bounds, start, length, context size
  mutation::Mutator m(0xE8EC0001);
  mutation::Loader l{[&](const Bytes& b) {
                       restore(snap);
                       return exec_section_load(b.data(), b.size());
                     },
                     exec_bytes, run_frames, engine_picture};
  // Only frame fields, truncation and extension: no random stack bytes.
  int accepted = 0, refused = 0;
  for (int i = 0; i < 1500; ++i) {
    Bytes input = snap.exec;
    const u64 kind = m.below(3);
    if (kind == 0) {
      const Field& f = fields[m.below(fields.size())];
      mutation::Mutator::put(input, f.offset, f.width, m.boundary(f.width));
    } else if (kind == 1) {
      input.resize(m.below(input.size()));
    } else {
      input.resize(input.size() + 1 + m.below(16), 0);
    }
    restore(snap);
    const Bytes before = engine_picture();
    if (l.load(input) == 0) {
      ++refused;
      ASSERT_EQ(engine_picture(), before) << "iteration " << i;
      continue;
    }
    ++accepted;
    ASSERT_EQ(input, snap.exec) << "a changed frame was accepted at iteration " << i;
    run_frames();
  }
  std::printf("[mutation] %d accepted, %d refused\n", accepted, refused);
  EXPECT_GT(refused, 0);
}

}  // namespace
