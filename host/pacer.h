// Frame pacing against a performance counter.
#pragma once
#include "runtime/common/types.h"

// The counter and the waits behind the pacer; tests substitute a fake clock.
struct PacerClock {
  u64 (*now)(void* ctx);
  u64 frequency;                           // ticks per second
  void (*sleep_ms)(void* ctx, u32 ms);     // coarse wait
  void* ctx;
};

struct Pacer {
  bool armed;
  u64 deadline;       // D
  u64 period_ticks;   // P
  double period_frac; // f
  double acc;
};

void pacer_init(Pacer* p, u64 frequency, double fps);
void pacer_disarm(Pacer* p);
// One paced pass: waits for the deadline computed one frame earlier, then
// schedules the next; more than a period late resynchronises.
void pacer_wait(Pacer* p, const PacerClock& clock);

// SDL-backed clock.
PacerClock pacer_sdl_clock();

