// The runner's program entry: start-up, the frame loop and shutdown.
#pragma once
#include "host/hotkeys.h"
#include "runtime/common/types.h"
#include "runtime/engine/tick_types.h"

int host_main(int argc, char** argv);

// Tick callbacks handed to gameplay_tick.
void pre_frame_interactive(void* user);
void pre_frame_replay(void* user);
void scanline_to_framebuffer(void* context, int line, const u32* argb, int width);
int post_frame_drain_audio(void* user);
int post_frame_discard(void* user);

// Mouse latches the event loop fills and the interactive pre-frame consumes.
struct MouseLatches {
  int x, y;
  int left, right;
};
extern MouseLatches g_mouse;
