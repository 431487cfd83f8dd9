// One emulated frame per gameplay tick: input into the pads, 262 scanlines
// of 68000 slice, interrupts, Z80 and rendering, then the frame's sound.
#pragma once
#include "runtime/common/clock.h"
#include "runtime/common/types.h"
#include "runtime/engine/tick_types.h"

struct RunOutput;

constexpr u32 kZ80CyclesPerLine = 228;
constexpr u32 kZ80MasterClocks = 15;
constexpr u32 kSoundFrameClocks = 895780;

// Per-line state of the frame loop.
extern u32 current_line;
extern u32 line_start_clock;   // line x 3,420
extern u32 z80_line_clock;     // Z80 cycles run in this line x 15
extern u32 video_frame_count;  // +1 per run_frame

int gameplay_tick(const FrameInput* input, const AudioBuffers* audio,
                  const TickCallbacks* callbacks);
void run_frame(void (*scanline)(void* context, int line, const u32* argb, int width),
               void* context);

// Lets the frame loop write the ARGB pixels of each visible line straight
// into the caller's framebuffer (row `line` at base + line x stride) when
// the scanline callback is `owner`: the callback then receives a pointer to
// that row and need not copy it. Lines at or past `rows`, or wider than
// `stride`, still go through the loop's own line buffer. A null owner
// switches this off.
void frame_set_line_target(void (*owner)(void* context, int line, const u32* argb, int width),
                           u32* base, int stride, int rows);

const FrameInput* tick_input_state();
void tick_input_set(const FrameInput* input);
u32 tick_counter_get();
void tick_counter_set(u32 value);

// Called once at the end of every gameplay tick when set (the save files'
// deferred save).
extern void (*g_tick_end_hook)();
// Called after every 68000 slice of a frame when set, with the line (the
// deferred save's capture at a point where the game can be resumed).
extern void (*g_slice_end_hook)(u32 line);

// The interrupts the VDP's timing step of the line now running made due
// (kVdpLineHint, kVdpLineVint): the step runs before the line's 68000
// slice, so a frame stopped after that slice must not run it again.
int frame_line_due();

// The rest of a tick whose frame stopped right after the 68000 slice of
// line (a save file taken there), the line's timing step already made with
// the interrupts due it returned: the rest of that line, the remaining
// lines without a picture, the frame's sound into scratch buffers and the
// tick's end, as gameplay_tick does them.
void gameplay_tick_finish_from(u32 line, int due);

// Every tick from now on, up to frame 9,999, has its line in out's open file
// (QUARVEL_FRAME_LOG), each line brought to the file as its tick ends; null:
// none.
void frame_log_to(RunOutput* out);
void frame_log_step();
void frame_end_cycles();
void frame_reset_bus_cycles();
void frame_reset_poll_trackers();
