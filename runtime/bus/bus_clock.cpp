// The clocks the bus stamps sound writes and runs the Timer B model with,
// kept apart from the map so that the map reads the frame loop's counters
// only through these.
#include "runtime/bus/bus.h"
#include "runtime/bus/z80_map.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/scheduler_state.h"

u32 bus_sound_stamp() { return g_sched.frame_cycles * 7u + g_sched.master_clock_base; }

u64 bus_absolute_clock() {
  return u64(video_frame_count) * u64(kMasterClocksPerFrame) + bus_sound_stamp();
}

u32 z80_clock_in_frame() { return line_start_clock + z80_line_clock; }

u64 bus_z80_absolute_clock() {
  return u64(video_frame_count) * u64(kMasterClocksPerFrame) + z80_clock_in_frame();
}
