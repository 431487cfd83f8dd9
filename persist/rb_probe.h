// Two determinism checks run by the host between ticks, driven from the
// environment: the rollback self-test (every blob section restores exactly
// its own state) and the rollback probe (save, run a few live ticks while
// recording inputs and digests, restore, replay the same inputs and compare
// every digest with the live one).
#pragma once
#include "runtime/common/types.h"

struct TickCallbacks;

int rb_probe_wanted();
void rb_probe_arm();
void rb_probe();
void rb_probe_set_replay(const TickCallbacks* callbacks);
void rb_probe_summary();
// Any state change made outside a tick (a native load, a rewind, extra
// frames, memory written by the command server or a script) makes the
// recording of a pass in progress meaningless: the pass is dropped.
void rb_probe_cancel();
// Number of failed sections; 1 when no snapshot could be taken.
int rb_selftest();

// Counters for tests and the summary.
struct RbProbeCounters {
  u32 passes, divergences, asymmetric, cancelled;
  s32 period, depth;
};
RbProbeCounters rb_probe_counters();
// Tests: forget the settings so the next call reads the environment again,
// and drop every counter and sample.
void rb_probe_reset_for_test();
