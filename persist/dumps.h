// Screenshots and memory dumps for developers and test tools. Each resolves
// its path with the rule of persist/save_file.h, writes through a temporary
// file renamed over the target, prints one line and returns 1 on success,
// 0 otherwise (the previous file, if any, then stays as it was).
#pragma once
#include "runtime/common/types.h"

// Where the host keeps the last rendered frame: the raw framebuffer before
// the present-time colour model, its current size and its row stride.
struct ScreenshotFrame {
  const u32* pixels;
  int width;
  int height;
  int stride;  // pixels per row
};
// The host installs the function that describes its frame; without one a
// screenshot fails.
void screenshot_set_source(void (*source)(ScreenshotFrame* out));

// The last rendered frame as the installed source describes it; 0 without a
// source or a usable frame.
int screenshot_frame(ScreenshotFrame* out);

// PNG of the last rendered frame: "[SCREENSHOT] wrote %s" or
// "[SCREENSHOT] failed to write %s: <why>".
int screenshot_write(const char* path);
// The 65,536 bytes of work RAM as held ($FF0000 first): "[RAMDUMP] wrote %s",
// "[RAMDUMP] failed to open %s: <why>" or "[RAMDUMP] failed while writing
// %s: <why>".
int ram_dump_write(const char* path);
// The 65,536 bytes of VRAM in address order, and a line that decodes where
// the VDP's tables lie: "[VRAMDUMP] wrote %s (planeA=$%04X planeB=$%04X
// window=$%04X sprites=$%04X hscroll=$%04X plane_size=$%02X mode=$%02X)".
int vram_dump_write(const char* path);
