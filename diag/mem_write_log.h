// Memory-write log: every 68000 write that falls into chosen address ranges,
// one line per byte with the writer's stack context and the frame's cycle,
// into a text file that closes itself after a number of presented frames.
// The header is in the file as soon as the log starts and each presented
// frame's lines by the end of that frame, so the file can be read while the
// log runs.
// Armed from the command line (--mem-write-log) or by the command server.
#pragma once
#include <cstdio>

#include "runtime/common/run_outputs.h"
#include "runtime/common/types.h"

constexpr int kMemWriteLogMaxRanges = 32;
// The command server's form always has a limit; 0 or less becomes this.
constexpr int kMemWriteLogCommandFrames = 600;

struct MemWriteLog {
  bool active;
  RunOutput* out;      // its file is open for writing while armed
  s32 frame_limit;     // presented frames until it closes; 0: no limit
  s32 frames_logged;   // presented frames ended since arming (wall_frame)
  s32 range_count;     // 1..32 while armed
  u32 range_lo[kMemWriteLogMaxRanges];
  u32 range_hi[kMemWriteLogMaxRanges];  // inclusive, range_lo <= range_hi
  RunOutput command_out;                // the command server's log: counts nothing
};

extern MemWriteLog g_mem_write_log;

// Command-line form: count inclusive ranges of 24-bit addresses (a reversed
// range is swapped), frames > 0 a limit, into out's file, emptied. 1 when
// armed; 0 for a count outside 1..32 or no output (nothing changes, nothing
// said); -1 for a file that cannot be opened, said in one line (the log is
// then stopped). A log that is not written whole (not opened, or a write
// that fails, said in one line) is lost to out.
int mem_write_log_arm(const u32* lo, const u32* hi, int count, int frames, RunOutput* out);
// Command server's form: single addresses, frames below 1 become 600, the
// file is mem_write_log_native.log in the current directory. 1 when armed;
// 0 otherwise (a file that cannot be opened is said in one line). A loss
// is the client's to see, not the run's.
int mem_write_log_arm_addresses(const u32* addresses, int count, int frames);
// Closes the log (if open) and prints how many frames it covered.
void mem_write_log_stop();
// Host, after every presented frame: hands the frame's lines to the file,
// counts the frame and closes at the limit.
void mem_write_log_frame_end();
// The write observer: one call per byte written through the 68000 path.
void mem_write_log_write_line(u32 address, u8 value, u32 cycle);

// Low 24 bits of the four longs on top of the 68000 stack (A7 from the
// register file, read straight from work RAM, each byte wrapping within it).
void stack_return_words(u32 a7, u32 out[4]);
