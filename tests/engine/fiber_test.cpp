#include "runtime/engine/fiber.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <xmmintrin.h>

#include <cstring>
#include <vector>

#include "runtime/common/le.h"

// switch_probe(target, out, base): loads rbx, rbp, r12-r15 with base + 1 ..
// base + 6, switches to target, and stores what those registers hold after
// the switch returns into out[0..5]. The caller's own values are preserved.
extern "C" void test_switch_to(FiberRecord* target) { fiber_switch(target); }
extern "C" void switch_probe(FiberRecord* target, u64* out, u64 base);
asm(R"(
        .text
        .globl  switch_probe
        .type   switch_probe, @function
switch_probe:
        pushq   %rbx
        pushq   %rbp
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        pushq   %rsi
        leaq    1(%rdx), %rbx
        leaq    2(%rdx), %rbp
        leaq    3(%rdx), %r12
        leaq    4(%rdx), %r13
        leaq    5(%rdx), %r14
        leaq    6(%rdx), %r15
        call    test_switch_to
        popq    %rsi
        movq    %rbx, 0(%rsi)
        movq    %rbp, 8(%rsi)
        movq    %r12, 16(%rsi)
        movq    %r13, 24(%rsi)
        movq    %r14, 32(%rsi)
        movq    %r15, 40(%rsi)
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbp
        popq    %rbx
        ret
        .size   switch_probe, .-switch_probe
)");

namespace {

FiberRecord* thread() {
  FiberRecord* t = fiber_convert_thread();
  EXPECT_NE(t, nullptr);
  return t;
}

constexpr size_t kSmallStack = 64 * 1024;

void expect_probe(const u64* seen, u64 base) {
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seen[i], base + u64(i) + 1) << "register " << i;
}

// ---- callee-saved registers, MXCSR and the x87 control word per context

struct RegisterProbe {
  FiberRecord* thread;
  u64 seen[6];
  int rounds;
  u32 mxcsr_seen_ok;
  u32 cw_seen_ok;
};

void register_entry(void* user) {
  auto* p = static_cast<RegisterProbe*>(user);
  _mm_setcsr(0x3F80);  // round down, exceptions masked
  u16 cw = 0x0C7F;     // round toward zero, 64-bit precision
  asm volatile("fldcw %0" ::"m"(cw));
  for (;;) {
    switch_probe(p->thread, p->seen, 0xF1B0000000000000ull);
    p->rounds++;
    u16 now = 0;
    asm volatile("fnstcw %0" : "=m"(now));
    p->mxcsr_seen_ok += _mm_getcsr() == 0x3F80;
    p->cw_seen_ok += now == 0x0C7F;
  }
}

TEST(Fiber, RegistersAndControlWordsSurviveSwitches) {
  RegisterProbe probe{};
  probe.thread = thread();
  FiberRecord* f = fiber_create(kSmallStack, 0, &register_entry, &probe);
  ASSERT_NE(f, nullptr);
  u32 saved_csr = _mm_getcsr();
  u16 saved_cw = 0;
  asm volatile("fnstcw %0" : "=m"(saved_cw));
  _mm_setcsr(0x7F80);  // round toward zero
  u16 mine = 0x087F;   // round up
  asm volatile("fldcw %0" ::"m"(mine));

  u64 seen[6];
  for (int round = 0; round < 5; ++round) {
    switch_probe(f, seen, 0x7A50000000000000ull + u64(round) * 16);
    expect_probe(seen, 0x7A50000000000000ull + u64(round) * 16);
    if (round > 0) expect_probe(probe.seen, 0xF1B0000000000000ull);
    u16 now = 0;
    asm volatile("fnstcw %0" : "=m"(now));
    EXPECT_EQ(_mm_getcsr(), 0x7F80u);
    EXPECT_EQ(now, 0x087F);
  }
  EXPECT_EQ(probe.rounds, 4);
  EXPECT_EQ(probe.mxcsr_seen_ok, 4u);
  EXPECT_EQ(probe.cw_seen_ok, 4u);
  _mm_setcsr(saved_csr);
  asm volatile("fldcw %0" ::"m"(saved_cw));
  fiber_destroy(f);
}

// Only MXCSR's control bits travel with a context. The sticky exception
// flags (bits 0-5) stay as the running code left them, so a thread whose
// flags are set neither forces a reload on every switch nor has its flags
// wiped or replaced by a switch.
struct CsrProbe {
  FiberRecord* thread;
  u32 seen[4];
  int rounds;
};

void csr_entry(void* user) {
  auto* p = static_cast<CsrProbe*>(user);
  _mm_setcsr(0x3F80);
  for (;;) {
    p->seen[p->rounds++ & 3] = _mm_getcsr();
    fiber_switch(p->thread);
  }
}

TEST(Fiber, MxcsrControlBitsSwitchAndStickyFlagsStay) {
  CsrProbe probe{};
  probe.thread = thread();
  FiberRecord* f = fiber_create(kSmallStack, 0, &csr_entry, &probe);
  ASSERT_NE(f, nullptr);
  const u32 saved_csr = _mm_getcsr();
  struct Case {
    u32 thread_csr;   // what the thread sets before switching in
    u32 fiber_sees;   // MXCSR inside the fiber after the switch
    u32 thread_sees;  // MXCSR on the thread after the switch back
  };
  // The fiber's own setting is 0x3F80 (round down, all masked).
  const Case cases[] = {
      {0x7F80, 0x3F80, 0x7F80},  // control bits differ, no flags
      {0x7FA0, 0x3FA0, 0x7FA0},  // precision flag set on the thread side
      {0x3FA0, 0x3FA0, 0x3FA0},  // same control bits, flag carried along
      {0x1FBF, 0x3FBF, 0x1FBF},  // every flag set, default control bits
      {0x9F81, 0x3F81, 0x9F81},  // flush-to-zero on the thread only
  };
  for (const Case& c : cases) {
    _mm_setcsr(c.thread_csr);
    const int before = probe.rounds;
    fiber_switch(f);
    const u32 back = _mm_getcsr();
    _mm_setcsr(saved_csr);
    ASSERT_EQ(probe.rounds, before + 1);
    EXPECT_EQ(probe.seen[before & 3], c.fiber_sees) << std::hex << c.thread_csr;
    EXPECT_EQ(back, c.thread_sees) << std::hex << c.thread_csr;
  }
  fiber_destroy(f);
}

// ---- basic discipline

void yield_forever(void* user) {
  auto* count = static_cast<int*>(user);
  for (;;) {
    ++*count;
    fiber_switch(fiber_convert_thread());
  }
}

TEST(Fiber, ConvertTwiceAndTrivialSwitches) {
  FiberRecord* t = thread();
  EXPECT_EQ(fiber_convert_thread(), t);
  EXPECT_EQ(fiber_current(), t);
  EXPECT_EQ(t->is_thread, 1u);
  EXPECT_EQ(t->magic, kFiberMagic);
  fiber_switch(nullptr);
  fiber_switch(t);
  EXPECT_EQ(fiber_current(), t);
  EXPECT_EQ(fiber_snapshot_bound(t), 0u);
  uintptr_t lo = 0, hi = 0;
  EXPECT_EQ(fiber_stack_bounds(t, &lo, &hi), -1);
}

TEST(Fiber, CreateLayoutAndResumeCounts) {
  thread();
  int count = 0;
  FiberRecord* f = fiber_create(0x2000000, 0x2000000, &yield_forever, &count);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->page_size, 4096u);
  EXPECT_EQ(f->header_size, 4096u);
  EXPECT_EQ(f->guard_size, 65536u);
  EXPECT_EQ(f->total_size, 33624064u);
  EXPECT_EQ(f->stack_low, f->base + 4096 + 65536);
  EXPECT_EQ(f->stack_high, f->base + f->total_size);
  EXPECT_EQ(reinterpret_cast<u8*>(f->coroutine), f->base);
  EXPECT_EQ(fiber_coroutine_state(f), kCoroSuspended);
  uintptr_t lo = 0, hi = 0;
  ASSERT_EQ(fiber_stack_bounds(f, &lo, &hi), 0);
  EXPECT_EQ(hi - lo, 0x2000000u);
  for (int i = 1; i <= 3; ++i) {
    fiber_switch(f);
    EXPECT_EQ(count, i);
    EXPECT_EQ(fiber_current(), fiber_convert_thread());
    EXPECT_EQ(fiber_coroutine_state(f), kCoroSuspended);
  }
  EXPECT_EQ(fiber_create(kSmallStack, 0, nullptr, nullptr), nullptr);
  fiber_destroy(f);
}

TEST(Fiber, ResetStartsOverWithNewEntry) {
  thread();
  int first = 0, second = 0;
  FiberRecord* f = fiber_create(kSmallStack, 0, &yield_forever, &first);
  ASSERT_NE(f, nullptr);
  fiber_switch(f);
  fiber_switch(f);
  EXPECT_EQ(first, 2);
  ASSERT_EQ(fiber_reset(f, &yield_forever, &second), 0);
  fiber_switch(f);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(fiber_reset(f, nullptr, nullptr), -1);
  EXPECT_EQ(fiber_reset(fiber_convert_thread(), &yield_forever, nullptr), -1);
  fiber_destroy(f);
}

// ---- snapshots

struct Lcg {
  FiberRecord* thread;
  u64 out;
};

// Keeps its state in a stack array and in registers across yields, so a
// snapshot has to bring back both to repeat the sequence.
void lcg_entry(void* user) {
  auto* p = static_cast<Lcg*>(user);
  volatile u64 history[16] = {};
  u64 x = 12345;
  for (unsigned i = 0;; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    history[i & 15] = x;
    p->out = x ^ history[(i + 9) & 15];
    fiber_switch(p->thread);
  }
}

std::vector<u64> run_lcg(FiberRecord* f, Lcg& p, int n) {
  std::vector<u64> v;
  for (int i = 0; i < n; ++i) {
    fiber_switch(f);
    v.push_back(p.out);
  }
  return v;
}

TEST(FiberSnapshot, NeverRunFiberIsSmall) {
  thread();
  Lcg p{thread(), 0};
  FiberRecord* f = fiber_create(kSmallStack, 0, &lcg_entry, &p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fiber_snapshot_bound(f), 256u + 320u);
  std::vector<u8> buf(fiber_snapshot_bound(f));
  ASSERT_EQ(fiber_snapshot_save(f, buf.data(), buf.size()), buf.size());
  EXPECT_EQ(le_load32(buf.data()), kFiberSnapshotMagic);
  EXPECT_EQ(le_load32(buf.data() + 4), 1u);
  EXPECT_EQ(le_load64(buf.data() + 8), reinterpret_cast<uintptr_t>(f->stack_low));
  EXPECT_EQ(le_load64(buf.data() + 16), reinterpret_cast<uintptr_t>(f->stack_high));
  EXPECT_EQ(le_load64(buf.data() + 24), reinterpret_cast<uintptr_t>(f->stack_high) - 256);
  EXPECT_EQ(le_load64(buf.data() + 32), 256u);
  EXPECT_EQ(le_load64(buf.data() + 40), 272u);
  // The saved stack pointer is the context's second word.
  EXPECT_EQ(le_load64(buf.data() + 48 + 8), reinterpret_cast<uintptr_t>(f->stack_high));
  EXPECT_EQ(fiber_snapshot_save(f, buf.data(), buf.size() - 1), 0u);
  fiber_destroy(f);
}

TEST(FiberSnapshot, LoadAndResumeRepeatsTheRun) {
  Lcg p{thread(), 0};
  FiberRecord* f = fiber_create(kSmallStack, 0, &lcg_entry, &p);
  ASSERT_NE(f, nullptr);
  run_lcg(f, p, 20);
  size_t bound = fiber_snapshot_bound(f);
  ASSERT_GT(bound, 576u);
  std::vector<u8> snap(bound);
  ASSERT_EQ(fiber_snapshot_save(f, snap.data(), snap.size()), bound);

  std::vector<u64> first = run_lcg(f, p, 40);
  ASSERT_EQ(fiber_snapshot_load(f, snap.data(), snap.size()), 0);
  std::vector<u64> second = run_lcg(f, p, 40);
  EXPECT_EQ(first, second);
  // And again from the same snapshot.
  ASSERT_EQ(fiber_snapshot_load(f, snap.data(), snap.size()), 0);
  EXPECT_EQ(run_lcg(f, p, 40), first);
  fiber_destroy(f);
}

TEST(FiberSnapshot, LoadRefusalClasses) {
  Lcg pa{thread(), 0}, pb{thread(), 0};
  FiberRecord* a = fiber_create(kSmallStack, 0, &lcg_entry, &pa);
  FiberRecord* b = fiber_create(kSmallStack, 0, &lcg_entry, &pb);
  ASSERT_TRUE(a && b);
  run_lcg(a, pa, 5);
  run_lcg(b, pb, 3);
  std::vector<u8> snap(fiber_snapshot_bound(a));
  ASSERT_EQ(fiber_snapshot_save(a, snap.data(), snap.size()), snap.size());

  struct Case {
    const char* what;
    size_t offset;  // field to change, or SIZE_MAX for none
    u64 value;
    size_t length;  // 0: full length
    int expected;
  };
  const size_t full = snap.size();
  const u64 high = reinterpret_cast<uintptr_t>(a->stack_high);
  const u64 start = le_load64(snap.data() + 24);
  const Case cases[] = {
      {"length 319", SIZE_MAX, 0, 319, -2},
      {"one byte short", SIZE_MAX, 0, full - 1, -2},
      {"bad magic", 0, 0x12345678, 0, -2},
      {"bad version", 4, 2, 0, -2},
      {"bad context size", 40, 271, 0, -2},
      {"stack_low differs", 8, reinterpret_cast<uintptr_t>(a->stack_low) + 4096, 0, -3},
      {"stack_high differs", 16, high + 4096, 0, -3},
      {"copy_start above the stack", 24, high + 8, 0, -4},
      {"copy_start moved", 24, start + 8, 0, -4},
      {"saved sp below copy_start", 48 + 8, start - 8, 0, -4},
  };
  for (const Case& c : cases) {
    std::vector<u8> bad = snap;
    if (c.offset != SIZE_MAX) {
      if (c.offset == 0 || c.offset == 4)
        le_store32(bad.data() + c.offset, u32(c.value));
      else
        le_store64(bad.data() + c.offset, c.value);
    }
    EXPECT_EQ(fiber_snapshot_load(a, bad.data(), c.length ? c.length : full), c.expected) << c.what;
  }
  EXPECT_EQ(fiber_snapshot_load(a, nullptr, full), -1);
  EXPECT_EQ(fiber_snapshot_load(fiber_convert_thread(), snap.data(), full), -1);

  // A's snapshot into B (other bounds) is refused and B carries on untouched.
  Lcg pc{thread(), 0};
  FiberRecord* c = fiber_create(kSmallStack, 0, &lcg_entry, &pc);
  run_lcg(c, pc, 3);
  std::vector<u64> expected_b = run_lcg(c, pc, 10);
  EXPECT_EQ(fiber_snapshot_load(b, snap.data(), full), -3);
  EXPECT_EQ(run_lcg(b, pb, 10), expected_b);

  // A refused load left A untouched too.
  Lcg pd{thread(), 0};
  FiberRecord* d = fiber_create(kSmallStack, 0, &lcg_entry, &pd);
  run_lcg(d, pd, 5);
  EXPECT_EQ(run_lcg(a, pa, 10), run_lcg(d, pd, 10));
  fiber_destroy(a);
  fiber_destroy(b);
  fiber_destroy(c);
  fiber_destroy(d);
}

// ---- fatal paths

void touch_guard(void* user) {
  auto* f = static_cast<FiberRecord**>(user);
  volatile u8* p = (*f)->stack_low - 1;
  *p = 1;
  for (;;) fiber_switch(fiber_convert_thread());
}

__attribute__((noinline)) int recurse_deep(int n) {
  volatile u8 frame[4096];
  frame[0] = u8(n);
  frame[4095] = u8(n);
  return n > 0 ? recurse_deep(n - 1) + frame[0] : frame[4095];
}

void overflow_entry(void*) {
  recurse_deep(1 << 20);
  for (;;) fiber_switch(fiber_convert_thread());
}

void returning_entry(void*) {}

void switch_to_other(void* user) {
  fiber_switch(static_cast<FiberRecord*>(user));
  for (;;) fiber_switch(fiber_convert_thread());
}

using FiberDeathTest = ::testing::Test;

// The guard fault kills the process with SIGSEGV; under AddressSanitizer its
// own fault handler reports the same fault and exits with status 1.
#if defined(__SANITIZE_ADDRESS__)
#define EXPECT_GUARD_FAULT(statement) \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), "SEGV on unknown address|stack-overflow")
#else
#define EXPECT_GUARD_FAULT(statement) \
  EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGSEGV), "")
#endif

TEST_F(FiberDeathTest, TouchingTheGuardRegionDies) {
  EXPECT_GUARD_FAULT({
    thread();
    FiberRecord* f = nullptr;
    f = fiber_create(kSmallStack, 0, &touch_guard, &f);
    fiber_switch(f);
  });
  EXPECT_GUARD_FAULT({
    thread();
    FiberRecord* f = fiber_create(kSmallStack, 0, &overflow_entry, nullptr);
    fiber_switch(f);
  });
}

TEST_F(FiberDeathTest, MisuseIsFatal) {
  EXPECT_DEATH(
      {
        thread();
        FiberRecord* f = fiber_create(kSmallStack, 0, &returning_entry, nullptr);
        fiber_switch(f);
      },
      "\\[fiber\\] FATAL: fiber entry returned \\(it is contracted to loop forever\\)");
  EXPECT_DEATH(
      {
        thread();
        FiberRecord* other = fiber_create(kSmallStack, 0, &yield_forever, nullptr);
        FiberRecord* f = fiber_create(kSmallStack, 0, &switch_to_other, other);
        fiber_switch(f);
      },
      "\\[fiber\\] FATAL: unsupported switch \\(only thread <-> created fiber\\)");
  EXPECT_DEATH(
      {
        FiberRecord bogus{};
        fiber_switch(&bogus);
      },
      "fiber_switch with an unconverted thread or invalid target");
}

}  // namespace
