#include "host/pacer.h"

#include <SDL.h>

namespace {
constexpr double kPacerMaxPeriodTicks = 9007199254740992.0;  // 2^53
}  // namespace

void pacer_init(Pacer* p, u64 frequency, double fps) {
  double period = double(frequency) / fps;
  // A tiny rate gives a period beyond what the counter arithmetic can hold
  // (the conversion to ticks would be undefined, and the wait multiplies the
  // ticks left by 1,000); such a rate waits the longest period it can.
  if (!(period < kPacerMaxPeriodTicks)) period = kPacerMaxPeriodTicks;
  if (!(period >= 0.0)) period = 0.0;
  p->armed = false;
  p->deadline = 0;
  p->period_ticks = u64(period);
  p->period_frac = period - double(p->period_ticks);
  p->acc = 0.0;
}

void pacer_disarm(Pacer* p) { p->armed = false; }

void pacer_wait(Pacer* p, const PacerClock& c) {
  u64 now = c.now(c.ctx);
  if (!p->armed || (now > p->deadline && now - p->deadline > p->period_ticks)) {
    p->deadline = now;
    p->acc = 0.0;
    p->armed = true;
  }
  const u64 d = p->deadline;
  p->acc += p->period_frac;
  u64 next = d + p->period_ticks;
  if (p->acc >= 1.0) {
    next += 1;
    p->acc -= 1.0;
  }
  p->deadline = next;
  if (now < d) {
    u64 ms = (d - now) * 1000 / c.frequency;
    if (ms > 2) c.sleep_ms(c.ctx, u32(ms - 1));
    while (c.now(c.ctx) < d) {
    }
  }
}

namespace {
u64 sdl_now(void*) { return SDL_GetPerformanceCounter(); }
void sdl_sleep(void*, u32 ms) { SDL_Delay(ms); }
}  // namespace

PacerClock pacer_sdl_clock() {
  return PacerClock{sdl_now, SDL_GetPerformanceFrequency(), sdl_sleep, nullptr};
}
