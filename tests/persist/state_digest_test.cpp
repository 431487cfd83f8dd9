// The digests checked against FNV-1a computed here, byte by byte, over the
// documented bytes, and the isolation of their parts.
#include "persist/state_digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/bus/bus.h"
#include "runtime/bus/machine_record.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/z80.h"
#include "tests/persist/persist_harness.h"

namespace {

// The reference: the published FNV-1a step, from the state-digest start.
struct Fnv {
  // The state starts from the state-digest seed, not the usual FNV offset basis, so an untouched
  // Fnv() equals the digest of a part that hashes no bytes.
  u64 h = 0x14650FB0739D0383ull;
  // Xors the byte in before multiplying by the 64-bit FNV prime; the product wraps modulo 2^64.
  void byte(u8 b) { h = (h ^ b) * 0x100000001B3ull; }
  void bytes(const u8* p, size_t n) {
    for (size_t i = 0; i < n; ++i) byte(p[i]);
  }
  // Feeds the low width bytes of v, least significant first: le(0x2704, 2) feeds 0x04, then 0x27.
  // Bits above width are dropped.
  void le(u64 v, int width) {
    for (int i = 0; i < width; ++i) byte(u8(v >> (8 * i)));
  }
};

class Digest : public ::testing::Test {
 protected:
  // Every test digests a machine that has already run three harness ticks; a failed tick stops the
  // test before any of its checks.
  void SetUp() override {
    ph::start();
    for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(ph::tick(i));
  }
};

// Indices 0 to 11 name the twelve parts in the order combined folds them, and any other index,
// negative ones included, gives "?".
TEST_F(Digest, PartNames) {
  const char* names[] = {"exec", "cpu", "sched", "ram", "vdp",   "bus",
                         "z80",  "fm",  "psg",   "evq", "input", "game"};
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(digest_part_name(i), names[i]);
  EXPECT_STREQ(digest_part_name(12), "?");
  EXPECT_STREQ(digest_part_name(-1), "?");
}

TEST_F(Digest, RollbackPartsMatchAnIndependentHash) {
  // D0 to D7 become 0x01010101 times 1 to 8 (D2 = 0x03030303), so each register's bytes differ
  // from every other register's and a misplaced register changes the hash.
  for (int i = 0; i < 8; ++i) g_regs.d[i] = 0x01010101u * u32(i + 1);
  for (int i = 0; i < 8; ++i) g_regs.a[i] = 0xA0B0C000u + u32(i);
  g_regs.sr = 0x2704;
  g_regs.pc = 0x00123456;
  g_regs.usp = 0x00FFFE00;
  g_work_ram.bytes[0x1234] = 0x5A;
  Z80State& z = g_machine.z80;
  z.cycles = 0x01020304;
  z.pc = 0x1234;
  z.sp = 0x1FF0;
  z.ix = 0xABCD;
  z.iy = 0x4321;
  z.wz = 0x0F0F;
  z.a = 0x11;
  z.b = 0x22;
  z.f = 0x81;
  z.f_alt = 0x42;
  z.i = 0x3F;
  z.r = 0x7E;
  z.im = 1;
  z.state = kZ80Iff1 | kZ80Halt;
  z.line_carry = 17;
  z.line_clock = 3420 * 5;

  StateDigest d;
  rb_state_digest(&d);

  Fnv ram;
  ram.bytes(g_work_ram.bytes, 65536);
  EXPECT_EQ(d.part[kDigestRam], ram.h);

  Fnv cpu;
  // The reference cpu part is the D registers, then the A registers at 4 bytes each, SR as 2 bytes
  // plus two zero bytes, then PC and USP: 32 + 32 + 4 + 8 = 76 bytes.
  for (int i = 0; i < 8; ++i) cpu.le(g_regs.d[i], 4);
  for (int i = 0; i < 8; ++i) cpu.le(g_regs.a[i], 4);
  cpu.le(g_regs.sr, 2);
  cpu.le(0, 2);
  cpu.le(g_regs.pc, 4);
  cpu.le(g_regs.usp, 4);
  EXPECT_EQ(d.part[kDigestCpu], cpu.h);

  // "z80": the 88-byte record with its callback and user words zero, then
  // the machine section's trailer.
  Fnv z80;
  // The reference z80 record adds up to 88 bytes: 40 zero bytes, 4 for cycles, 5 words of 2, 22
  // single bytes and 3 words of 4 (40 + 4 + 10 + 22 + 12).
  for (int i = 0; i < 40; ++i) z80.byte(0);
  z80.le(z.cycles, 4);
  for (u16 w : {z.pc, z.sp, z.ix, z.iy, z.wz}) z80.le(w, 2);
  for (u8 b : {z.a,     z.b,     z.c,        z.d,     z.e,        z.h,     z.l,     z.a_alt,
               z.b_alt, z.c_alt, z.d_alt,    z.e_alt, z.h_alt,    z.l_alt, z.f_alt, z.i,
               z.r,     z.f,     z.ei_delay, z.im,    z.data_bus, z.state})
    z80.byte(b);
  z80.le(z.reserved_76, 4);
  z80.le(z.line_carry, 4);
  z80.le(z.line_clock, 4);
  // The trailer after the record is an 8-byte frame count, a 4-byte current line and three 4-byte
  // words that are zero in the state the harness leaves between ticks.
  z80.le(video_frame_count, 8);
  z80.le(current_line, 4);
  z80.le(0, 4);  // no DMA stall pending between ticks
  z80.le(0, 4);  // sprite limit on
  z80.le(0, 4);
  EXPECT_EQ(d.part[kDigestZ80], z80.h);

  // combined folds the twelve parts.
  Fnv combined;
  // Each part's 64-bit value goes in as 8 little-endian bytes in index order, so combined is the
  // hash of 96 bytes.
  for (u64 p : d.part) combined.le(p, 8);
  EXPECT_EQ(d.combined, combined.h);

  // "game" is empty, "evq" is a zero count.
  EXPECT_EQ(d.part[kDigestGame], Fnv().h);
  Fnv evq;
  evq.le(0, 4);
  EXPECT_EQ(d.part[kDigestEvq], evq.h);

  // Two digests with no tick between are equal.
  StateDigest again;
  rb_state_digest(&again);
  // Taking a digest must not change the state it reads.
  EXPECT_TRUE(ph::same(d, again));
}

// This layout differs from the rollback one: the cpu part drops PC and the two padding bytes, and
// cycles take 8 bytes.
TEST_F(Digest, MachinePartsMatchAnIndependentHash) {
  g_regs.pc = 0x000400;
  g_regs.sr = 0x2310;
  g_regs.usp = 0x12345678;
  Z80State& z = g_machine.z80;
  z.cycles = 0xFEDCBA98;
  z.pc = 0x0102;
  z.sp = 0x0304;
  z.ix = 0x0506;
  z.iy = 0x0708;
  z.wz = 0x090A;
  z.h_alt = 0x55;
  // The reference below feeds 0xD5 as the flag byte, so the digest must hash what the setter
  // stored.
  z80_core_set_flags(&z, 0xD5);  // S Z H P/V C... in architectural order
  z.ei_delay = 1;
  z.im = 2;
  z.data_bus = 0xFF;
  z.state = kZ80Iff1 | kZ80Iff2 | kZ80IrqLine;

  MachineStateDigest m;
  const u64 folded = machine_state_digest(&m);

  Fnv cpu;
  for (int i = 0; i < 8; ++i) cpu.le(g_regs.d[i], 4);
  for (int i = 0; i < 8; ++i) cpu.le(g_regs.a[i], 4);
  cpu.le(g_regs.sr, 2);
  cpu.le(g_regs.usp, 4);
  EXPECT_EQ(m.cpu, cpu.h);

  Fnv ram;
  ram.bytes(g_work_ram.bytes, 65536);
  EXPECT_EQ(m.work_ram, ram.h);

  Fnv zr;
  zr.le(z.cycles, 8);
  for (u16 w : {z.pc, z.sp, z.ix, z.iy, z.wz}) zr.le(w, 2);
  for (u8 b : {z.a, z.b, z.c, z.d, z.e, z.h, z.l, z.a_alt, z.b_alt, z.c_alt, z.d_alt, z.e_alt,
               z.h_alt, z.l_alt, z.f_alt, z.i, z.r})
    zr.byte(b);
  // After the 17 register bytes come flags 0xD5, ei_delay 1, im 2, data_bus 0xFF, then 26 (16 + 8
  // + 2) as the byte expected for the state set above.
  zr.byte(0xD5);
  zr.byte(1);
  zr.byte(2);
  zr.byte(0xFF);
  zr.byte(16 + 8 + 2);
  EXPECT_EQ(m.z80_registers, zr.h);

  Fnv zram;
  zram.bytes(g_machine.bus.z80_ram, 8192);
  EXPECT_EQ(m.z80_ram, zram.h);

  // The fm and audio-queue parts are compared with their own digest functions rather than rebuilt
  // here.
  EXPECT_EQ(m.fm, fm_fingerprint());
  EXPECT_EQ(m.audio_queue, audio_queue_digest());

  Fnv fold;
  // The ten part values are folded in this fixed order, 80 bytes in all.
  for (u64 p : {m.cpu, m.timing, m.work_ram, m.z80_registers, m.z80_ram, m.bus, m.vdp, m.fm, m.psg,
                m.audio_queue})
    fold.le(p, 8);
  EXPECT_EQ(folded, fold.h);
  // A null out pointer still returns the same folded value.
  EXPECT_EQ(machine_state_digest(nullptr), folded);
}

// The bus part ends after the SRAM-enabled byte unless the SRAM size is 1 to
// 16,384, when that many SRAM bytes follow.
TEST_F(Digest, BusPartCoversTheSramOnlyForAPlausibleSize) {
  BusRecord& b = g_machine.bus;
  // Builds the bus part by hand. The bank is followed by four zero bytes, and SRAM contents are
  // appended only when with_sram is set.
  auto expected = [&](bool with_sram) {
    Fnv h;
    h.le(b.bank, 4);
    h.le(0, 4);
    for (u8 v : {b.busreq, b.reset_off, b.reset_pending}) h.byte(v);
    h.le(b.port_buttons[0], 2);
    h.le(b.port_buttons[1], 2);
    for (u8 v : {b.six_button[0], b.six_button[1], b.th_count[0], b.th_count[1], b.th_state[0],
                 b.th_state[1], b.pad_data[0], b.pad_data[1], b.port3_data, b.pad_control[0],
                 b.pad_control[1], b.pad_control[2], b.io_version})
      h.byte(v);
    h.le(b.sram_start, 4);
    h.le(b.sram_end, 4);
    h.le(b.sram_length, 4);
    h.byte(b.sram_present);
    h.byte(b.sram_enabled);
    if (with_sram) h.bytes(b.sram, b.sram_length);
    return h.h;
  };
  // A nonzero first SRAM byte makes even a 1-byte SRAM change the hash.
  b.sram[0] = 0x99;
  struct Case {
    u32 size;
    bool hashed;
  };
  // The sizes sit on both edges of the 1 to 16,384 window. Both digest_bus_state and the machine
  // digest's bus field must agree with the reference.
  for (Case c :
       {Case{0, false}, Case{1, true}, Case{512, true}, Case{16384, true}, Case{16385, false}}) {
    b.sram_length = c.size;
    EXPECT_EQ(digest_bus_state(), expected(c.hashed)) << c.size;
    MachineStateDigest m;
    machine_state_digest(&m);
    EXPECT_EQ(m.bus, expected(c.hashed)) << c.size;
  }
  // Puts the length back to zero so later tests see no SRAM hashed.
  b.sram_length = 0;
}

TEST_F(Digest, EmptyQueueHashesAZeroCount) {
  audio_queue_reset();
  Fnv h;
  // The machine digest writes the queue count as 8 bytes, where the rollback evq part uses 4.
  h.le(0, 8);
  MachineStateDigest m;
  machine_state_digest(&m);
  EXPECT_EQ(m.audio_queue, h.h);
}

// Each change shows in its own part and the combined value, nowhere else.
TEST_F(Digest, PartsAreIsolated) {
  struct Case {
    const char* what;
    void (*change)();
    std::vector<u32> parts;
  };
  // Some mappings here are less obvious: Z80 RAM lands in the bus part, the tick counter in input,
  // and a queued sound write in evq.
  const Case cases[] = {
      {"VRAM byte", [] { g_machine.vdp.vram[0x8001] ^= 0x40; }, {kDigestVdp}},
      {"CRAM word", [] { g_machine.vdp.cram[5] ^= 0x0E; }, {kDigestVdp}},
      {"Z80 RAM byte", [] { g_machine.bus.z80_ram[0x1FFF] ^= 1; }, {kDigestBus}},
      {"Z80 register", [] { g_machine.z80.iy ^= 0x100; }, {kDigestZ80}},
      {"work RAM byte", [] { g_work_ram.bytes[0xFFFF] ^= 0x80; }, {kDigestRam}},
      {"68000 PC", [] { g_regs.pc += 2; }, {kDigestCpu}},
      {"tick counter", [] { tick_counter_set(tick_counter_get() + 1); }, {kDigestInput}},
      {"pending sound write", [] { audio_queue_push(1, 4, 0x9F); }, {kDigestEvq}},
  };
  for (const Case& c : cases) {
    const StateDigest before = ph::digest();
    c.change();
    const StateDigest after = ph::digest();
    for (u32 p = 0; p < kDigestPartCount; ++p) {
      bool expect_change = false;
      // The part is expected to change only when the case lists it.
      for (u32 q : c.parts) expect_change |= q == p;
      EXPECT_EQ(before.part[p] != after.part[p], expect_change)
          << c.what << ": part " << digest_part_name(int(p));
    }
    // Whatever part moves, combined must move with it.
    EXPECT_NE(before.combined, after.combined) << c.what;
  }
}

TEST_F(Digest, MachineDigestIgnoresThePcAndFollowsItsParts) {
  const u64 base = machine_state_digest(nullptr);
  // The machine digest leaves PC out, so flipping one PC bit keeps the folded value.
  g_regs.pc ^= 0x10;
  EXPECT_EQ(machine_state_digest(nullptr), base);
  MachineStateDigest a, b;
  machine_state_digest(&a);
  g_work_ram.bytes[7] ^= 1;
  machine_state_digest(&b);
  EXPECT_NE(a.work_ram, b.work_ram);
  EXPECT_EQ(a.fm, b.fm);
  EXPECT_EQ(a.vdp, b.vdp);
  g_machine.vdp.vram[3] ^= 1;
  machine_state_digest(&a);
  EXPECT_NE(a.vdp, b.vdp);
  EXPECT_EQ(a.work_ram, b.work_ram);
  const u64 fm_before = a.fm;
  // Two FM writes must reach the state behind m.fm.
  fm_write(0, 0x30);
  fm_write(1, 0x55);
  machine_state_digest(&a);
  EXPECT_NE(a.fm, fm_before);
}

// The interleaved plan gives exactly the values of hashing each part alone,
// whatever the mix of lengths, empty ranges and jobs per part.
TEST(DigestPlanRun, InterleavedEqualsSequential) {
  // A fixed seed makes any failing round repeat.
  std::mt19937_64 rng(0x5EED);
  std::vector<u8> data(200000);
  for (u8& b : data) b = u8(rng());
  for (int round = 0; round < 200; ++round) {
    constexpr u32 kParts = 6;
    u64 parts[kParts];
    Fnv ref[kParts];
    // Each output slot starts at the seed; the plan hashes into parts in place.
    for (u32 p = 0; p < kParts; ++p) parts[p] = ref[p].h;
    DigestPlan plan;
    plan.parts = parts;
    plan.count = 0;
    const int ranges = 1 + int(rng() % 40);
    for (int r = 0; r < ranges; ++r) {
      const u32 part = u32(rng() % kParts);
      // About a quarter of ranges are empty and the rest are shorter than 70,000 bytes; at keeps
      // every range inside data.
      const u64 len = (rng() % 4 == 0) ? 0 : rng() % 70000;
      const u64 at = rng() % (data.size() - len);
      // Several ranges can target one part. The plan must hash them in the order added, as the
      // reference does.
      digest_plan_add(&plan, part, data.data() + at, len);
      ref[part].bytes(data.data() + at, len);
    }
    digest_plan_run(&plan);
    for (u32 p = 0; p < kParts; ++p)
      ASSERT_EQ(parts[p], ref[p].h) << "round " << round << " part " << p;
    // Running the plan leaves it with no jobs.
    EXPECT_EQ(plan.count, 0u);
  }
}

}  // namespace
