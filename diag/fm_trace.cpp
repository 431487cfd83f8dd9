// FM trace: arming, per-frame countdown and its (unfed) line writer.
#include "diag/fm_trace.h"

#include "diag/mem_write_log.h"
#include "runtime/common/output_file.h"
#include "runtime/engine/registers.h"

FmTrace g_fm_trace;
FmWriteObserverFn g_fm_write_observer;

namespace {

constexpr const char* kFmTraceName = "fm_trace_native.log";

// Closes the file and clears the active flag and the observer slot without a message;
// frames_traced is kept, so fm_trace_stop and fm_trace_frame_end can still print it.
void stop_quietly() {
  FmTrace& t = g_fm_trace;
  if (t.file) std::fclose(t.file);
  t.file = nullptr;
  t.active = false;
  g_fm_write_observer = nullptr;
}

}  // namespace

int fm_trace_arm(int frames, u64 start_frame) {
  FmTrace& t = g_fm_trace;
  if (frames < 1) frames = kFmTraceDefaultFrames;
  // Re-arming closes any open file first, so the new log starts afresh.
  if (t.file) std::fclose(t.file);
  t.file = output_log_open("FM-TRACE", kFmTraceName, nullptr);
  if (!t.file) {
    stop_quietly();
    return 0;
  }
  std::fputs("# frame master_cycle address value a7 ret0 ret1 ret2 ret3\n", t.file);
  t.active = true;
  t.frame_limit = frames;
  t.frames_traced = 0;
  t.start_frame = start_frame;
  g_fm_write_observer = fm_trace_write_line;
  std::fprintf(stderr, "[FM-TRACE] Started: %s (%d frames)\n", kFmTraceName, frames);
  return 1;
}

void fm_trace_stop() {
  stop_quietly();
  std::fprintf(stderr, "[FM-TRACE] Stopped (%d frames)\n", int(g_fm_trace.frames_traced));
}

void fm_trace_frame_end() {
  FmTrace& t = g_fm_trace;
  if (!t.active) return;
  ++t.frames_traced;
  // After arming, frame_limit is at least 1, so with the default the trace stops itself once 300
  // frames have ended.
  if (t.frame_limit > 0 && t.frames_traced >= t.frame_limit) {
    stop_quietly();
    std::fprintf(stderr, "[FM-TRACE] Captured %d frames\n", int(t.frames_traced));
  }
}

void fm_trace_write_line(u32 address, u8 value, u32 master_cycle) {
  FmTrace& t = g_fm_trace;
  if (!t.file) return;
  u32 ret[4];
  const u32 a7 = g_regs.a[7];
  // Fills ret with four words as stack_return_words reads them from the stack at A7; they are
  // logged beside A7's low 24 bits.
  stack_return_words(a7, ret);
  std::fprintf(t.file, "%d %u 0x%06X 0x%02X 0x%06X 0x%06X 0x%06X 0x%06X 0x%06X\n", int(t.frames_traced),
               master_cycle, address, unsigned(value), a7 & 0xFFFFFF, ret[0], ret[1], ret[2], ret[3]);
}
