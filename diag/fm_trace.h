// FM trace: the same kind of frame-bounded log as the memory-write log, meant
// for FM chip writes. Armed only by the command server's fm_trace command.
// Nothing in the runtime reports FM writes to its observer slot, so the file
// only ever holds its header line.
#pragma once
#include <cstdio>

#include "runtime/common/types.h"

// The command's default, also for a value below 1.
constexpr int kFmTraceDefaultFrames = 300;

struct FmTrace {
  bool active;
  std::FILE* file;     // fm_trace_native.log in the current directory
  s32 frame_limit;
  s32 frames_traced;   // presented frames ended since arming
  u64 start_frame;     // the frame ring's last frame when armed
};

extern FmTrace g_fm_trace;

using FmWriteObserverFn = void (*)(u32 address, u8 value, u32 master_cycle);
// Holds fm_trace_write_line exactly while the trace is active.
extern FmWriteObserverFn g_fm_write_observer;

// Arms (or re-arms, truncating) the trace. 1 when running, 0 when the file
// cannot be opened, said in one line (the trace is then stopped).
int fm_trace_arm(int frames, u64 start_frame);
// Closes the trace (if open) and prints how many frames it covered.
void fm_trace_stop();
// Host, after every presented frame when the command server is on.
void fm_trace_frame_end();
void fm_trace_write_line(u32 address, u8 value, u32 master_cycle);
