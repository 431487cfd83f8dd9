// The engine's one scheduler record: counters, flags, unwind counters,
// busy-wait trackers and the tail-stack carry. Its field order and offsets are
// those of the rollback "sched" section (168 bytes); the section itself is
// written field by field.
#pragma once
#include <cstddef>
#include <type_traits>

#include "runtime/common/types.h"

// Why the game fiber handed control back to the scheduler.
enum YieldReason : u32 {
  kYieldNone = 0,
  kYieldWaitForVint = 1,
  kYieldBudget = 2,
  kYieldSpinRead = 3,
  kYieldZ80Poll = 4,
  kYieldIrqPoll = 5,
  kYieldParked = 7,
};

struct SchedulerState {
  u64 frame_count;           // 0   ticks completed
  u32 cycle_acc;             // 8   68000 cycles charged, compared with sync_threshold
  u32 sync_threshold;        // 12  initially 109,312 (224 x 488)
  u32 frame_cycles;          // 16  68000 cycles of the current frame
  u32 master_clock_base;     // 20  added to frame_cycles x 7 for sound stamps
  u32 bus_cycles;            // 24  +10 per bus access, zeroed per tick
  u32 wide_extra_pixels;     // 28
  u8 reserved_32;            // 32
  u8 reserved_33;            // 33
  u16 zero_34;               // 34
  u32 vint_reached;          // 36
  u32 reserved_40;           // 40
  u32 unwind_main;           // 44  UnwindCount of the main program
  u32 unwind_irq;            // 48  UnwindCount of interrupt handlers
  u32 unwind_active_is_irq;  // 52  1 while the interrupt counter is active
  u32 reserved_56;           // 56
  u32 vblank_service;        // 60  a handler runs on the scheduler fiber
  u32 game_fiber_alive;      // 64
  u32 resume_address;        // 68
  u32 yield_reason;          // 72  YieldReason of the last yield
  u32 divisor_remainder;     // 76
  u32 cycle_divisor;         // 80  initially 1
  u32 unscaled_wait_cycles;  // 84
  u32 interleave_active;     // 88
  s32 slice_budget;          // 92
  u32 waiting_for_vint;      // 96
  u32 interrupt_debt;        // 100
  u32 debt_kind;             // 104
  u32 slice_start;           // 108
  u32 zero_112;              // 112
  u32 in_slice;              // 116
  u32 slice_length;          // 120
  u32 pending_vblank;        // 124
  u32 pending_irq_level;     // 128
  u32 park_armed;            // 132
  u32 parked;                // 136
  u32 spin_address;          // 140
  u32 spin_count;            // 144
  u32 poll_address;          // 148
  u32 poll_count;            // 152
  u32 floor_in_capsule;      // 156
  u32 bus_watchdog_count;    // 160
  s32 tail_stack_carry;      // 164 TailStackCarry
};
static_assert(std::is_standard_layout_v<SchedulerState>);
static_assert(offsetof(SchedulerState, frame_count) == 0);
static_assert(offsetof(SchedulerState, cycle_acc) == 8);
static_assert(offsetof(SchedulerState, sync_threshold) == 12);
static_assert(offsetof(SchedulerState, frame_cycles) == 16);
static_assert(offsetof(SchedulerState, master_clock_base) == 20);
static_assert(offsetof(SchedulerState, bus_cycles) == 24);
static_assert(offsetof(SchedulerState, wide_extra_pixels) == 28);
static_assert(offsetof(SchedulerState, reserved_32) == 32);
static_assert(offsetof(SchedulerState, reserved_33) == 33);
static_assert(offsetof(SchedulerState, zero_34) == 34);
static_assert(offsetof(SchedulerState, vint_reached) == 36);
static_assert(offsetof(SchedulerState, reserved_40) == 40);
static_assert(offsetof(SchedulerState, unwind_main) == 44);
static_assert(offsetof(SchedulerState, unwind_irq) == 48);
static_assert(offsetof(SchedulerState, unwind_active_is_irq) == 52);
static_assert(offsetof(SchedulerState, reserved_56) == 56);
static_assert(offsetof(SchedulerState, vblank_service) == 60);
static_assert(offsetof(SchedulerState, game_fiber_alive) == 64);
static_assert(offsetof(SchedulerState, resume_address) == 68);
static_assert(offsetof(SchedulerState, yield_reason) == 72);
static_assert(offsetof(SchedulerState, divisor_remainder) == 76);
static_assert(offsetof(SchedulerState, cycle_divisor) == 80);
static_assert(offsetof(SchedulerState, unscaled_wait_cycles) == 84);
static_assert(offsetof(SchedulerState, interleave_active) == 88);
static_assert(offsetof(SchedulerState, slice_budget) == 92);
static_assert(offsetof(SchedulerState, waiting_for_vint) == 96);
static_assert(offsetof(SchedulerState, interrupt_debt) == 100);
static_assert(offsetof(SchedulerState, debt_kind) == 104);
static_assert(offsetof(SchedulerState, slice_start) == 108);
static_assert(offsetof(SchedulerState, zero_112) == 112);
static_assert(offsetof(SchedulerState, in_slice) == 116);
static_assert(offsetof(SchedulerState, slice_length) == 120);
static_assert(offsetof(SchedulerState, pending_vblank) == 124);
static_assert(offsetof(SchedulerState, pending_irq_level) == 128);
static_assert(offsetof(SchedulerState, park_armed) == 132);
static_assert(offsetof(SchedulerState, parked) == 136);
static_assert(offsetof(SchedulerState, spin_address) == 140);
static_assert(offsetof(SchedulerState, spin_count) == 144);
static_assert(offsetof(SchedulerState, poll_address) == 148);
static_assert(offsetof(SchedulerState, poll_count) == 152);
static_assert(offsetof(SchedulerState, floor_in_capsule) == 156);
static_assert(offsetof(SchedulerState, bus_watchdog_count) == 160);
static_assert(offsetof(SchedulerState, tail_stack_carry) == 164);
static_assert(sizeof(SchedulerState) == 168);

extern SchedulerState g_sched;
