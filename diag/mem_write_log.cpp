// Memory-write log: arming, per-frame countdown and the write observer.
#include "diag/mem_write_log.h"

#include <cstring>

#include "game/spec.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/memory.h"
#include "runtime/common/run_outputs.h"
#include "runtime/common/text_escape.h"
#include "runtime/engine/registers.h"

MemWriteLog g_mem_write_log;

namespace {

constexpr const char* kCommandLogName = "mem_write_log_native.log";

u8 ram_at(u32 index) { return g_work_ram.bytes[index & (kWorkRamSize - 1)]; }

// Closes the file; a write that did not reach it is said and lost.
void close_file() {
  MemWriteLog& m = g_mem_write_log;
  if (m.out) run_output_close(m.out);
  m.out = nullptr;
}

void stop_quietly() {
  MemWriteLog& m = g_mem_write_log;
  close_file();
  m.active = false;
  bus_set_write_observer(nullptr);
}

// Opens the file and writes the two header lines; the ranges must be in
// place. 1 when the log is running; 0 when the file cannot be opened, said
// in one line.
int start(RunOutput* out, int frames) {
  MemWriteLog& m = g_mem_write_log;
  close_file();
  std::FILE* f = run_output_open(out, false, "cannot open %s", nullptr);
  if (!f) {
    stop_quietly();
    return 0;
  }
  m.out = out;
  std::fputs(
      "# wall_frame internal_frame game_mode address value a7 ret0 ret1 ret2 ret3 target_cycle "
      "yield\n",
      f);
  std::fputs("# watching:", f);
  for (s32 i = 0; i < m.range_count; ++i) {
    if (m.range_lo[i] == m.range_hi[i])
      std::fprintf(f, " 0x%06X", m.range_lo[i]);
    else
      std::fprintf(f, " 0x%06X-0x%06X", m.range_lo[i], m.range_hi[i]);
  }
  std::fputs("\n", f);
  // The header goes out at once: a log is read while it is being written.
  if (!run_output_keep(out)) {
    stop_quietly();
    return 0;
  }
  m.active = true;
  m.frames_logged = 0;
  m.frame_limit = frames > 0 ? frames : 0;
  bus_set_write_observer(mem_write_log_write_line);
  return 1;
}

}  // namespace

void stack_return_words(u32 a7, u32 out[4]) {
  for (u32 k = 0; k < 4; ++k) {
    const u32 at = a7 + 4 * k;
    out[k] = (u32(ram_at(at + 1)) << 16) | (u32(ram_at(at + 2)) << 8) | ram_at(at + 3);
  }
}

int mem_write_log_arm(const u32* lo, const u32* hi, int count, int frames, RunOutput* out) {
  if (count < 1 || count > kMemWriteLogMaxRanges || !lo || !hi || !out) return 0;
  MemWriteLog& m = g_mem_write_log;
  m.range_count = count;
  for (int i = 0; i < count; ++i) {
    const u32 a = lo[i] & 0xFFFFFF, b = hi[i] & 0xFFFFFF;
    m.range_lo[i] = a < b ? a : b;
    m.range_hi[i] = a < b ? b : a;
  }
  if (!start(out, frames)) return -1;
  std::fprintf(stderr, "[MEM-WRITE-LOG] Started (CLI): %s (%d addrs, %d frames)\n",
               EscapedText<>(out->path).c_str(), count, frames);
  return 1;
}

int mem_write_log_arm_addresses(const u32* addresses, int count, int frames) {
  if (count < 1 || !addresses) return 0;
  if (count > kMemWriteLogMaxRanges) count = kMemWriteLogMaxRanges;
  if (frames < 1) frames = kMemWriteLogCommandFrames;
  MemWriteLog& m = g_mem_write_log;
  m.range_count = count;
  for (int i = 0; i < count; ++i) m.range_lo[i] = m.range_hi[i] = addresses[i] & 0xFFFFFF;
  run_output_use(&m.command_out, kOutputMemWriteLog, kCommandLogName);
  if (!start(&m.command_out, frames)) return 0;
  std::fprintf(stderr, "[MEM-WRITE-LOG] Started: %s (%d addrs, %d frames)\n", kCommandLogName, count, frames);
  return 1;
}

void mem_write_log_stop() {
  stop_quietly();
  std::fprintf(stderr, "[MEM-WRITE-LOG] Stopped (%d frames)\n", int(g_mem_write_log.frames_logged));
}

void mem_write_log_frame_end() {
  MemWriteLog& m = g_mem_write_log;
  if (!m.active) return;
  // The frame's lines reach the file when it ends; within the frame they
  // stay in the stream's buffer, off the game's bus accesses.
  if (!run_output_keep(m.out)) {
    // Said once: the log stops here rather than fail every frame.
    stop_quietly();
    return;
  }
  ++m.frames_logged;
  if (m.frame_limit > 0 && m.frames_logged >= m.frame_limit) {
    stop_quietly();
    std::fprintf(stderr, "[MEM-WRITE-LOG] Captured %d frames\n", int(m.frames_logged));
  }
}

void mem_write_log_write_line(u32 address, u8 value, u32 cycle) {
  MemWriteLog& m = g_mem_write_log;
  std::FILE* f = m.out ? m.out->stream : nullptr;
  if (!f) return;
  const u32 a = address & 0xFFFFFF;
  bool hit = false;
  for (s32 i = 0; i < m.range_count && !hit; ++i) hit = m.range_lo[i] <= a && a <= m.range_hi[i];
  if (!hit) return;
  u32 ret[4];
  const u32 a7 = g_regs.a[7];
  stack_return_words(a7, ret);
  const u32 mode_at = g_spec ? g_spec->game_mode_addr : 0;
  const u32 counter_at = g_spec ? g_spec->vblank_counter_addr : 0;
  const u32 internal_frame = (u32(ram_at(counter_at)) << 24) | (u32(ram_at(counter_at + 1)) << 16) |
                             (u32(ram_at(counter_at + 2)) << 8) | ram_at(counter_at + 3);
  // Formatted on the stack and written without the stream lock: this runs
  // inside the game's bus accesses.
  char line[192];
  const int n = std::snprintf(line, sizeof line,
                              "%d %u %u 0x%06X 0x%02X 0x%06X 0x%06X 0x%06X 0x%06X 0x%06X %u %llu \n",
                              int(m.frames_logged), internal_frame, unsigned(ram_at(mode_at)), a,
                              unsigned(value), a7 & 0xFFFFFF, ret[0], ret[1], ret[2], ret[3], cycle,
                              (unsigned long long)budget_yield_count);
  if (n > 0)
    fwrite_unlocked(line, 1, std::size_t(n) < sizeof line ? std::size_t(n) : sizeof line - 1, f);
}
