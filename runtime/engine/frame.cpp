/*
 * Runs one emulated frame per gameplay tick and carries the per-line state the rest of the engine
 * reads. Each line runs the VDP timing step, a 68000 slice, pending VBlank delivery, a Z80 line
 * and that line's interrupts, and a visible line is also rendered. After the lines, the frame's
 * sound writes go into the caller's buffers or scratch ones, then the frame log, the cycle
 * bookkeeping, the tick counter and the end hook run. gameplay_tick_finish_from resumes a frame
 * stopped after a line's slice, reusing the flags frame_line_due reported so that line's timing
 * step is not run twice.
 */
#include "runtime/engine/frame.h"

#include <cstdio>
#include <cstring>

#include "game/spec.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "runtime/common/run_outputs.h"
#include "runtime/engine/interrupts.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/evidence.h"
#include "runtime/sound/sound_applier.h"
#include "runtime/sound/z80.h"
#include "runtime/vdp/palette.h"
#include "runtime/vdp/vdp.h"

u32 current_line = 0;
u32 line_start_clock = 0;
u32 z80_line_clock = 0;
u32 video_frame_count = 0;
void (*g_tick_end_hook)() = nullptr;
void (*g_slice_end_hook)(u32 line) = nullptr;

namespace {

FrameInput s_input{};
u32 s_tick_counter = 0;

// Fallback sound buffers for ticks without their own.
s16 s_fm_buffer[kFmBufferFrames * 2];
s16 s_psg_buffer[kPsgBufferSamples];

IndexLine s_index_line;
ArgbLine s_argb_line;

struct LineTarget {
  void (*owner)(void*, int, const u32*, int);
  u32* base;
  int stride;
  int rows;
};
LineTarget s_line_target;

RunOutput* s_frame_log = nullptr;  // QUARVEL_FRAME_LOG

// Runs only while the Z80 is out of reset and has no bus request. A pending reset first clears the
// interrupt and halt flags, PC and mode. Cycles past the line's 228 carry into the next line: a
// carry of 3 starts z at 3, and if the last step ends at 230, line_carry becomes 2.
void z80_run_line() {
  BusRecord& bus = g_machine.bus;
  Z80State& z80 = g_machine.z80;
  if (bus.reset_off != 1 || bus.busreq != 0) return;
  if (bus.reset_pending) {
    z80.state &= u8(~(kZ80Iff1 | kZ80Iff2 | kZ80Halt | kZ80IrqLine | kZ80Nmi));
    z80.pc = 0;
    z80.ei_delay = 0;
    z80.im = 0;
    z80.data_bus = 0xFF;
    bus.reset_pending = 0;
  }
  u32 z = z80.line_carry;
  z80.cycles = 0;
  while (z < kZ80CyclesPerLine) {
    // Start of each step within the line in master clocks, e.g. z=10 gives 150.
    z80_line_clock = z * kZ80MasterClocks;
    u32 before = z80.cycles;
    z80_core_step(&z80);
    z += z80.cycles - before;
  }
  z80.line_carry = z - kZ80CyclesPerLine;
}

// Only the low 16 bits select the byte, so a 24-bit address such as 0xFFF628 reads work RAM offset
// 0xF628; ram_word reads big-endian.
u8 ram_byte(u32 address) { return g_work_ram.bytes[address & 0xFFFF]; }
u16 ram_word(u32 address) {
  return u16((ram_byte(address) << 8) | ram_byte(address + 1));
}

}  // namespace

// Any null pointer or non-positive stride or rows clears the target, so every line then goes
// through the loop's own line buffer.
void frame_set_line_target(void (*owner)(void*, int, const u32*, int), u32* base, int stride, int rows) {
  if (!owner || !base || stride <= 0 || rows <= 0) {
    s_line_target = {};
    return;
  }
  s_line_target = {owner, base, stride, rows};
}

namespace {

// Flags of the line now running, kept so that a save taken after that line's slice can read them
// through frame_line_due.
int s_line_due = 0;

// Lines first..261 of the frame; with slice_done the first line's timing
// step (which made first_due due) and its 68000 slice have already run.
void run_lines(u32 first, bool slice_done, int first_due,
               void (*scanline)(void*, int, const u32*, int), void* context) {
  VdpState* vdp = &g_machine.vdp;
  int visible = vdp_active_height(vdp);
  // Where the lines' pixels go: straight into the target's rows when the
  // target (in force as the frame's lines start) belongs to this scanline
  // function, otherwise through the line buffer.
  const LineTarget target = scanline && scanline == s_line_target.owner ? s_line_target : LineTarget{};
  // Renders the line's palette indices, then maps them straight into the target row when the row
  // index is below rows and the width fits the stride, and into s_argb_line otherwise; the
  // callback receives whichever buffer was written.
  const auto emit = [&](int out_line) {
    const int width = vdp_render_line(vdp, out_line, s_index_line);
    u32* argb = s_argb_line;
    if (out_line < target.rows && width <= target.stride)
      argb = target.base + std::size_t(out_line) * std::size_t(target.stride);
    palette_map_line(s_index_line, argb, width);
    scanline(context, out_line, argb, width);
  };
  for (u32 i = first; i < kLinesPerFrame; ++i) {
    // Only the first line of a resumed frame takes first_due in place of a fresh timing step;
    // slice_done is cleared below, so every later line runs its own timing step and slice.
    const int flags = slice_done ? first_due : vdp_line_timing(vdp, int(i));
    s_line_due = flags;
    current_line = i;
    line_start_clock = i * kMasterClocksPerLine;
    if (!slice_done) {
      z80_line_clock = 0;
      run_slice(kSliceCycles);
      if (g_slice_end_hook) g_slice_end_hook(i);
    }
    slice_done = false;
    // A VBlank still pending from an earlier line is delivered before the Z80 line; flag bit 1
    // then raises level 4, and bit 2 sets the Z80 IRQ line and raises level 6.
    deliver_pending_vblank(vdp);
    z80_run_line();
    if (flags & 1) raise_interrupt(4, vdp);
    if (flags & 2) {
      g_machine.z80.state |= kZ80IrqLine;
      raise_interrupt(6, vdp);
    }
    if (int(i) < visible) {
      // Interlace mode 2 makes two output lines of each.
      const bool two = vdp_interlace2(vdp);
      const int out_line = two ? int(i) * 2 : int(i);
      if (!scanline) {
        vdp_sprite_pass(vdp, out_line);
        if (two) vdp_sprite_pass(vdp, out_line + 1);
      } else {
        emit(out_line);
        if (two) emit(out_line + 1);
      }
    }
    g_machine.z80.line_clock += kMasterClocksPerLine;
  }
  video_frame_count += 1;
}

}  // namespace

void run_frame(void (*scanline)(void*, int, const u32*, int), void* context) {
  run_lines(0, false, 0, scanline, context);
}

int frame_line_due() { return s_line_due; }

// A line at or past the frame's end returns at once, with no sound, log or tick count.
void gameplay_tick_finish_from(u32 line, int due) {
  if (line >= kLinesPerFrame) return;
  z80_line_clock = 0;
  run_lines(line, true, due, nullptr, nullptr);
  u64 fm_count = 0, psg_count = 0;
  // The sound counts are not reported anywhere.
  apply_sound_writes(kSoundFrameClocks, s_fm_buffer, kFmBufferFrames, &fm_count, s_psg_buffer,
                     kPsgBufferSamples, &psg_count);
  frame_log_step();
  frame_end_cycles();
  s_tick_counter += 1;
  if (g_tick_end_hook) g_tick_end_hook();
}

int gameplay_tick(const FrameInput* input, const AudioBuffers* audio,
                  const TickCallbacks* callbacks) {
  static const TickCallbacks kNone{};
  // With no callbacks, every hook in the value-initialised kNone is null.
  const TickCallbacks& cb = callbacks ? *callbacks : kNone;
  // A null input keeps the previous tick's input.
  if (input) std::memcpy(&s_input, input, sizeof s_input);

  frame_reset_bus_cycles();
  for (int port = 0; port < 2; ++port) {
    pad_set_six_button(port, s_input.six_button[port]);
    pad_set_buttons(port, s_input.pad[port]);
  }
  if (cb.pre) cb.pre(cb.user);
  frame_reset_poll_trackers();
  run_frame(cb.scanline, cb.scanline_context);

  u64 fm_count = 0, psg_count = 0;
  // The caller's buffers are used only when both fm and psg are given; the counts are narrowed to
  // u32.
  if (audio && audio->fm && audio->psg) {
    apply_sound_writes(kSoundFrameClocks, audio->fm, audio->fm_capacity, &fm_count, audio->psg,
                       audio->psg_capacity, &psg_count);
    if (audio->fm_count_out) *audio->fm_count_out = u32(fm_count);
    if (audio->psg_count_out) *audio->psg_count_out = u32(psg_count);
  } else {
    apply_sound_writes(kSoundFrameClocks, s_fm_buffer, kFmBufferFrames, &fm_count, s_psg_buffer,
                       kPsgBufferSamples, &psg_count);
  }

  // A post callback returning 0 ends the tick there: no log step, cycle end, tick count or end
  // hook, and the result is 0.
  if (cb.post && cb.post(cb.user) == 0) return 0;
  frame_log_step();
  frame_end_cycles();
  s_tick_counter += 1;
  if (g_tick_end_hook) g_tick_end_hook();
  return 1;
}

const FrameInput* tick_input_state() { return &s_input; }
void tick_input_set(const FrameInput* input) {
  if (input) std::memcpy(&s_input, input, sizeof s_input);
}
u32 tick_counter_get() { return s_tick_counter; }
void tick_counter_set(u32 value) { s_tick_counter = value; }

void frame_log_to(RunOutput* out) { s_frame_log = out; }

void frame_log_step() {
  g_sched.bus_cycles = 0;
  // frame_count still advances past 9,999, after which no lines are logged.
  if (s_frame_log && s_frame_log->stream && g_sched.frame_count <= 9999) {
    const GameSpec& gs = *g_spec;
    // Two big-endian words joined into one 32-bit counter.
    u32 fcnt = (u32(ram_word(gs.vblank_counter_addr)) << 16) | ram_word(gs.vblank_counter_addr + 2);
    std::fprintf(
        s_frame_log->stream,
        "F%03llu mode=%02X vbl=%02X cnt=%04X scrl=%04X plc=%04X fcnt=%08X obj0=%02X/%02X\n",
        (unsigned long long)g_sched.frame_count, ram_byte(gs.game_mode_addr),
        ram_byte(gs.vbla_routine_addr), ram_word(0xFFF628), ram_word(0xFFF700), ram_word(0xFFF680),
        fcnt, ram_byte(gs.object0_addr), ram_byte(gs.object0_addr + 1));
    // Each frame's line reaches the file as it ends; a line the file does
    // not take ends the log with one line.
    run_output_keep(s_frame_log);
  }
  g_sched.frame_count += 1;
  evidence_tick();
}

void frame_end_cycles() {
  SchedulerState& s = g_sched;
  // When this frame never reached VInt, cycle_acc is raised to at least sync_threshold before the
  // watchdog and the late-budget check run. The per-frame flag and cycles are then cleared in
  // every case.
  if (s.vint_reached == 0) {
    if (s.cycle_acc < s.sync_threshold) s.cycle_acc = s.sync_threshold;
    instruction_watchdog();
    if (s.in_slice == 1 && s.vblank_service == 0 && s.cycle_acc >= kLateBudgetCycles) budget_check();
  }
  s.vint_reached = 0;
  s.frame_cycles = 0;
  charge_gate_refresh();
}

void frame_reset_bus_cycles() { g_sched.bus_cycles = 0; }

// Cleared before each frame runs, so spin and poll counts never carry across ticks.
void frame_reset_poll_trackers() {
  g_sched.spin_address = 0;
  g_sched.spin_count = 0;
  g_sched.poll_address = 0;
  g_sched.poll_count = 0;
}
