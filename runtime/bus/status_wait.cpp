#include "runtime/bus/status_wait.h"

#include <cstdlib>

#include "diag/crash_report.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/engine/fiber.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/scheduler_state.h"
#include "runtime/interp/m68k_cc.h"
#include "runtime/vdp/vdp.h"

namespace {

// The step made next.
enum StatusWaitStep : u32 {
  kPassStart,   // the passes that cannot end the loop in one go, then the read's first bookkeeping
  kReadBudget,  // the read's bus cycles and budget test (after the spin detector)
  kRead,        // the read itself, then MOVE.W (A0),D0's charge
  kMove,        // MOVE.W D0,D1
  kTest,        // BTST #bit,D1
  kBranch,      // Bcc
  kDecide,      // back to the pass start, or out of the loop
};

// Lives on the stack of whoever runs the loop: a rollback restore of the
// game fiber's stack brings back the step that goes with it.
struct StatusWaitRecord {
  u32 pc;
  u32 bit;
  u32 again;
  u32 step;
  u32 set;     // the pass's tested bit, from the Bcc on
  u32 pad;
  u64 epoch;   // fiber_context_epoch() when the game fiber parked here
  u64 yields;  // g_game_fiber_yields once the fiber is suspended here
};

constexpr u8 kPassCharges[4] = {8, 4, 10, 10};

// The record of the loop the game fiber may be suspended in. Trusted only
// while the epoch and the yield count it holds are the current ones: the
// fiber yielded exactly once since it parked (here), and its stack was not
// replaced.
StatusWaitRecord* s_parked = nullptr;

int s_slices_mode = kStatusSlicesQuick;
u64 s_slices_stepped = 0;
u64 s_slices_quick = 0;

inline void set_d16(int n, u32 v) { g_regs.d[n] = (g_regs.d[n] & 0xFFFF0000u) | (v & 0xFFFFu); }
inline u32 d16(int n) { return g_regs.d[n] & 0xFFFFu; }

// Outside interrupt handlers the loop marks where it stands, for the save
// files: inside the read at pc, or after an instruction (at the next one).
inline void mark(u32 kind, u32 pc) {
  if (g_sched.vblank_service == 0) native_position_mark(kind, pc);
}

// Before a step that may yield: the game fiber (not a handler, not the
// scheduler's own run) parks its record, expecting one yield.
inline u64 park(StatusWaitRecord& w) {
  const u64 yields = g_game_fiber_yields;
  if (!g_yields_stay && g_sched.vblank_service == 0 && g_game_fiber &&
      fiber_current() == g_game_fiber) {
    w.epoch = fiber_context_epoch();
    w.yields = yields + 1;
    s_parked = &w;
  }
  return yields;
}

enum class After { kGoOn, kAgain, kStop };

// What follows a step that may have yielded. Without a yield the loop goes
// on. After one, the scheduler's own run stops (the fiber stays where it
// is); the resumed fiber goes on from the record's step, which the
// scheduler may have moved on meanwhile.
inline After after(StatusWaitRecord& w, u64 yields_before) {
  if (g_game_fiber_yields == yields_before) return After::kGoOn;
  if (!g_yields_stay) return After::kAgain;
  w.yields = g_game_fiber_yields;
  return After::kStop;
}

// The steps of a pass by their place in it, each ending in its charge:
// 0 the read and MOVE.W (A0),D0, 1 MOVE.W D0,D1, 2 BTST, 3 Bcc.
[[gnu::always_inline]] inline void pass_step(StatusWaitRecord& w, u32 place, u16 read_value) {
  switch (place) {
    case 0:
      set_d16(0, read_value);
      m68k_flags_logic(g_regs.sr, d16(0), 1);
      mark(kResumeAtInsn, w.pc + 2);
      break;
    case 1:
      set_d16(1, d16(0));
      m68k_flags_logic(g_regs.sr, d16(1), 1);
      mark(kResumeAtInsn, w.pc + 4);
      break;
    case 2:
      g_regs.sr = u16((g_regs.sr & ~kCcZ) | (((g_regs.d[1] >> w.bit) & 1u) ? 0 : kCcZ));
      mark(kResumeAtInsn, w.pc + 8);
      break;
    default:
      w.set = (g_regs.sr & kCcZ) ? 0 : 1;
      mark(kResumeAtInsn, w.set == w.again ? w.pc : w.pc + 10);
      break;
  }
}

// The steps of places from..to (to < 4) of a pass whose read gave v, in
// order.
[[gnu::always_inline]] inline void steps(StatusWaitRecord& w, u32 from, u32 to, u16 v) {
  if (from == 0) pass_step(w, 0, v);
  if (from <= 1 && to >= 1) pass_step(w, 1, v);
  if (from <= 2 && to >= 2) pass_step(w, 2, v);
  if (to >= 3) pass_step(w, 3, v);
}

// The loop from w.step on. Returns when it is left (w.step kDecide with the
// bit not `again`) or, on the scheduler's side, at the first yield.
void run(StatusWaitRecord& w) {
  using namespace bus_inline;
  SchedulerState& s = g_sched;
  for (;;) {
    After next = After::kGoOn;
    switch (w.step) {
      case kPassStart: {
        // The passes before the one whose steps can end the slice.
        if (vdp_status_bit(&g_machine.vdp, w.bit) == w.again) {
          u16 last = 0;
          // The registers as the last of them leaves them (the marks the
          // steps make are replaced by the read's just below).
          if (m68k_status_poll_passes(g_regs.a[0], kPassCharges, 4, ~0u, &last) != 0)
            for (u32 place = 0; place < 3; ++place) pass_step(w, place, last);
        }
        // MOVE.W (A0),D0: the read's bookkeeping in the general read's
        // order, up to the spin detector.
        mark(kResumeAtRead, w.pc);
        const u32 a = g_regs.a[0] & 0xFFFFFF;
        watchdog_step(a, 0);
        ring_put(a, kBusR16);
        w.step = kReadBudget;
        const u64 y = park(w);
        spin_step(a);
        next = after(w, y);
        if (next != After::kGoOn) break;
      }
        [[fallthrough]];
      case kReadBudget: {
        s.bus_cycles += kBusCyclesPerAccess;
        w.step = kRead;
        const u64 y = park(w);
        budget_test();
        next = after(w, y);
        if (next != After::kGoOn) break;
      }
        [[fallthrough]];
      case kRead:
      case kMove:
      case kTest:
      case kBranch: {
        // The read itself (from kRead), then the instructions, each with
        // its charge.
        static_assert(kMove == kRead + 1 && kTest == kRead + 2 && kBranch == kRead + 3 &&
                      kDecide == kRead + 4);
        u32 place = w.step - kRead;
        const u16 v = place == 0 ? bus_read16(&g_machine.bus, g_regs.a[0] & 0xFFFFFF) : 0;
        for (; place < 4 && next == After::kGoOn; ++place) {
          pass_step(w, place, v);
          w.step = kMove + place;
          const u64 y = park(w);
          m68k_charge(kPassCharges[place]);
          next = after(w, y);
        }
        if (next != After::kGoOn) break;
      }
        [[fallthrough]];
      case kDecide:
        if (w.set != w.again) return;
        w.step = kPassStart;
        continue;
      default:
        return;
    }
    if (next == After::kStop) return;
  }
}

// The pass under way at the record's step: the place in it the next step
// makes (kNoPlace inside the read, which only the stepped run carries on),
// and the bit it goes by where its read is made already, otherwise the
// loop's own value.
constexpr u32 kNoPlace = 4;
struct PassUnderWay {
  u32 place;
  u32 bit;
};
inline PassUnderWay pass_under_way(const StatusWaitRecord& w) {
  switch (w.step) {
    case kPassStart:
      return {0, w.again};
    case kMove:
      return {1, (g_regs.d[0] >> w.bit) & 1};
    case kTest:
      return {2, (g_regs.d[1] >> w.bit) & 1};
    case kBranch:
      return {3, (g_regs.sr & kCcZ) ? 0u : 1u};
    case kDecide:
      return {0, w.set};
    default:
      return {kNoPlace, w.again};
  }
}

// Whether a (masked) is the VDP's status port with nothing else mapped over
// it: its reads then show the tested bit as it stands, which only the
// scheduler's side changes, between slices.
inline bool status_port_alone(u32 a) {
  const BusRecord& bus = g_machine.bus;
  return a >= 0xC00004 && a <= 0xC00007 &&
         !(bus.sram_enabled && bus.sram_present && a >= bus.sram_start && a <= bus.sram_end);
}

// Cycles of a pass's charges before each place (and the whole pass).
constexpr u32 kBefore[5] = {0, 8, 12, 22, 32};
constexpr u32 kPassCycles = kBefore[4];
static_assert(kBefore[1] == kPassCharges[0] && kBefore[2] == kBefore[1] + kPassCharges[1] &&
              kBefore[3] == kBefore[2] + kPassCharges[2] &&
              kBefore[4] == kBefore[3] + kPassCharges[3]);

// The place in a pass, from `from` on, of the charge that brings the
// pass's cycles from kBefore[from] to at least kBefore[from] + budget.
constexpr u32 trip_place(u32 from, u32 budget) {
  u32 i = from;
  while (kBefore[i + 1] - kBefore[from] < budget) ++i;
  return i;
}

// The place of the charge that spends a budget of 1..32 cycles from a
// pass's start.
constexpr u8 kTripOfLast[kPassCycles + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
// Where the instruction after each place starts (the Bcc's is its target
// or pc+10).
constexpr u8 kPlaceEnd[4] = {2, 4, 8, 10};

constexpr bool trip_table_holds() {
  for (u32 r = 1; r <= kPassCycles; ++r)
    if (kTripOfLast[r] != trip_place(0, r)) return false;
  return true;
}
static_assert(trip_table_holds());

// A whole slice of n cycles of the parked loop in one go, in place of
// run_slice's own set-up, the fiber's slice and run_slice's end: where the
// slice's only test that can do more than count is the budget test of a
// charge. That is late in the frame's cycle count with the accesses' tests
// joined to the charges' (no cycle divisor, no observer, no handler), where
// the gate run_slice sets is the end of the budget (the instruction
// watchdog and the wrap of cycle_acc farther), with the spin detector and
// the access watchdog out of reach of the slice's reads. The steps before the
// one whose charge spends the budget only count, so their sums are added at
// once (the reads all alike in the ring, the status reads in one); that last
// charge ends the slice, and the record is left as its budget test, the
// budget-spent yield and run_slice's end would leave it. False, with
// nothing changed, elsewhere.
bool whole_slice(StatusWaitRecord& w, u32 n) {
  SchedulerState& s = g_sched;
  if (g_yields_stay || s.interleave_active != 0 || n > 0x10000 || !slice_gate_is_budget_end(n))
    return false;
  const u32 acc = s.cycle_acc;
  const PassUnderWay under_way = pass_under_way(w);
  const u32 first = under_way.place;
  if (first == kNoPlace) return false;
  // Every read of the slice sees the bit as it is now, so neither they nor
  // the pass under way may end the loop.
  const u32 a = g_regs.a[0] & 0xFFFFFF;
  if (under_way.bit != w.again || !status_port_alone(a) ||
      vdp_status_bit(&g_machine.vdp, w.bit) != w.again)
    return false;

  // Where the budget runs out: in the rest of the pass under way, or after
  // whole passes in the steps of the last one.
  const u32 rest = first != 0 ? kPassCycles - kBefore[first] : 0;
  u32 trip, charges, spent;
  if (n <= rest) {
    trip = trip_place(first, n);
    spent = kBefore[trip] - kBefore[first];
    charges = trip - first;
    if (s.bus_watchdog_count >= kBusWatchdogLimit) return false;
    steps(w, first, trip, 0);
  } else {
    const u32 left = n - rest;
    const u32 whole = (left - 1) / kPassCycles;
    trip = kTripOfLast[left - whole * kPassCycles];
    const u32 reads = whole + 1;
    spent = rest + whole * kPassCycles + kBefore[trip];
    charges = (first != 0 ? 4 - first : 0) + whole * 4 + trip;
    const u32 spin = (s.spin_address == a ? s.spin_count : 0) + reads;
    if (spin > bus_inline::kSpinLimit || s.bus_watchdog_count + reads >= kBusWatchdogLimit)
      return false;
    s.spin_address = a;
    s.spin_count = spin;
    s.bus_cycles += reads * bus_inline::kBusCyclesPerAccess;
    // The ring keeps the last 64 reads, all alike.
    bus_ring_put_repeated(a, kBusR16, reads);
    // The registers as the last pass leaves them. Of what the passes before
    // it leave, only D1 outlives its read (MOVE.W (A0),D0 sets every flag the
    // loop touches but X, which it keeps): the last whole pass's word, or
    // the pass under way's MOVE.W D0,D1. MOVE.W D0,D1 sets the flags the
    // read's MOVE set.
    u16 before_last = 0;
    const u16 v = vdp_status_read_n(&g_machine.vdp, reads, &before_last);
    const u32 d0 = g_regs.d[0];
    u32 d1 = g_regs.d[1];
    if (trip >= 1)
      d1 = (d1 & 0xFFFF0000u) | v;
    else if (whole > 0)
      d1 = (d1 & 0xFFFF0000u) | before_last;
    else if (first == 1)
      d1 = (d1 & 0xFFFF0000u) | (d0 & 0xFFFFu);
    g_regs.d[0] = (d0 & 0xFFFF0000u) | v;
    g_regs.d[1] = d1;
    const u32 tested = (d1 >> w.bit) & 1;
    u16 sr = u16((g_regs.sr & ~kCcNZVC) | m68k_nz_bits(v, 1));
    if (trip >= 2) sr = u16((sr & ~kCcZ) | (tested ? 0 : kCcZ));
    g_regs.sr = sr;
    u32 at = w.pc + kPlaceEnd[trip];
    if (trip == 3) {
      w.set = tested;
      if (tested == w.again) at = w.pc;
    }
    native_position_mark(kResumeAtInsn, at);
  }
  w.step = trip == 0 ? kMove : trip == 1 ? kTest : trip == 2 ? kBranch : kDecide;

  // The charges, the last of them the one that spends the budget. Its
  // budget test takes the slice's cycles off the budget and finds it spent;
  // the yield that follows zeroes the access watchdog's count. The gate
  // stays where the slice's start set it (the end of the budget, now behind
  // the cycle count, so the next charge refreshes it if nothing else has).
  const u32 used = spent + kPassCharges[trip];
  g_insn_count += charges + 1;
  s.frame_cycles += used;
  s.cycle_acc = acc + used;
  s.slice_start = s.frame_cycles;
  s.slice_budget = s32(n) - s32(used);
  s.unscaled_wait_cycles = 0;
  s.in_slice = 0;
  g_slice_start_insn = g_insn_count;
  g_budget_test_insn = g_insn_count;
  g_charge_gate = acc + n;
  g_access_tests_deferred = 1;
  budget_yield_count += 1;
  s.bus_watchdog_count = 0;
  s.yield_reason = kYieldBudget;
  w.yields = ++g_game_fiber_yields;
  return true;
}

// The record of the loop the game fiber is parked in, if it may be trusted.
inline StatusWaitRecord* parked_record() {
  StatusWaitRecord* w = s_parked;
  if (w && (w->epoch != fiber_context_epoch() || w->yields != g_game_fiber_yields)) {
    s_parked = nullptr;
    return nullptr;
  }
  return w;
}

}  // namespace

void m68k_status_wait(u32 pc, u32 bit, u32 again) {
  StatusWaitRecord w{};
  w.pc = pc;
  w.bit = bit;
  w.again = again ? 1 : 0;
  w.step = kPassStart;
  run(w);
  if (s_parked == &w) s_parked = nullptr;
}

int status_wait_whole_slice(u32 n) {
  if (!s_parked || s_slices_mode != kStatusSlicesQuick) return 0;
  StatusWaitRecord* w = parked_record();
  if (!w || !whole_slice(*w, n)) return 0;
  ++s_slices_quick;
  return 1;
}

int status_wait_take_slice() {
  if (!s_parked || s_slices_mode == kStatusSlicesOnFiber) return 0;
  StatusWaitRecord* w = parked_record();
  if (!w) return 0;
  const SchedulerState& s = g_sched;
  if (s.in_slice != 1 || s.vblank_service != 0 || s.interleave_active != 0 || s.cycle_divisor > 1 ||
      g_yields_stay)
    return 0;
  // Every read of the slice sees the bit as it is now, so neither they nor
  // the pass under way may end the loop.
  const u32 a = g_regs.a[0] & 0xFFFFFF;
  if (!status_port_alone(a) || vdp_status_bit(&g_machine.vdp, w->bit) != w->again ||
      pass_under_way(*w).bit != w->again)
    return 0;
  const u64 before = g_game_fiber_yields;
  g_yields_stay = 1;
  run(*w);
  ++s_slices_stepped;
  g_yields_stay = 0;
  w->yields = g_game_fiber_yields;
  if (g_game_fiber_yields == before) {
    // The loop ended without the fiber: nothing can carry on after it.
    crash_report("status wait: the loop ended inside a slice the scheduler ran for it", &g_regs,
                 a, 0, s.frame_count);
    std::exit(2);
  }
  return 1;
}

void status_wait_set_slices(int mode) {
  s_slices_mode = mode < kStatusSlicesOnFiber || mode > kStatusSlicesQuick ? kStatusSlicesQuick : mode;
}
u64 status_wait_slices_stepped() { return s_slices_stepped; }
u64 status_wait_slices_quick() { return s_slices_quick; }
