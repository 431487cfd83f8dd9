// Presentation: logical size, aspect, side crop, fitted copy with edge bars
// and the HUD band, plus the framebuffers the scanline callback fills.
#pragma once
#include "runtime/common/types.h"

struct SDL_Renderer;
struct SDL_Texture;

constexpr int kFbStride = 512;
constexpr int kFbRows = 480;

struct PresentLayout {
  s32 fb_stride;
  s32 widescreen_columns;
  u32* raw_fb;
  u32* display_fb;
  s32 black_bars;
  s32 logical_w, logical_h;
  s32 frame_w, frame_h;
};

extern PresentLayout g_present;
extern int g_interlace_display;  // 0 tv, 1 raw
extern int g_widescreen_flag;
extern int g_custom_width;       // only a custom widescreen renderer sets it
extern int g_plane_b_diag;
extern int g_menu_active;        // last result of the game's menu predicate

struct PresentRect {
  int x, y, w, h;
};
struct PresentCopy {
  PresentRect src;
  PresentRect dst;
};
// At most three copies: two edge bars and the picture, or playfield + HUD.
struct PresentPlan {
  int count;
  PresentCopy op[3];
};

// What the plan depends on, gathered so that the decisions are testable
// without a renderer.
struct PresentInputs {
  int aspect;         // settings aspect id
  int active_width;   // VDP active width (320 or 256)
  int menu;           // the game shows a menu screen
  int hud_stretch;
  int hud_rows;
  int side_crop;      // columns dropped per side by the cropped copy
  int logical_w, logical_h;
  int frame_w, frame_h;
};

int aspect_width_for_height_id(int aspect, int h);
int aspect_width_for_height(int h);  // with the settings aspect
// Logical size for a frame: halves interlaced frames in tv mode, widens for
// non-native aspects.
void present_logical_size_compute(int frame_w, int frame_h, int aspect, int interlace_mode,
                                  int* w, int* h);
void present_plan_cropped(PresentPlan* plan, PresentRect src, int n, int lw, int lh);
void present_plan_fitted(PresentPlan* plan, PresentRect src, int active, int lw, int lh, bool bars);
void present_plan_frame(PresentPlan* plan, const PresentInputs& in, PresentRect src);
// The inputs as they stand when a frame is presented (after its tick): the
// game's menu predicate is asked now, not when the tick began.
PresentInputs present_inputs_now();

// Start-up: widescreen flag, aspect and HUD rows from settings and the
// environment; prints the aspect line.
void video_env_config();
// SDL side.
void present_logical_size(SDL_Renderer* renderer);
void present_frame(SDL_Renderer* renderer, SDL_Texture* texture, PresentRect src);
void present_copy_cropped(SDL_Renderer* r, SDL_Texture* t, PresentRect src, int n, int lw, int lh);
void present_copy_fitted(SDL_Renderer* r, SDL_Texture* t, PresentRect src, int active, int lw,
                         int lh, bool bars);
void video_options_sync();
int widescreen_flag_set(int flag);
int widescreen_custom_mode_set(const char* name, int w, int h);
void present_forget_logical_size();

// The frame's own lines. The scanline callback notes each line it writes
// (row, width); present_frame_finish, once the frame's lines are in,
// decides the frame's size from them alone (the widest line, the rows
// written) and fills what they left of it: the columns right of a narrower
// line and rows no line reached, in opaque black. Nothing of an earlier
// frame is left inside the size, whatever the VDP's mode says after the
// frame. Returns 0 when no line was written since the last finish (the
// framebuffer and *w, *h are left alone); the notes start over either way.
void present_line_written(int line, int width);
int present_frame_finish(u32* fb, int stride, int rows, int* w, int* h);

// Window size at start-up: settings scale clamped to 1..8, width from the
// aspect, shrunk to the usable desktop when check_desktop (windowed or
// benchmarking) and the desktop size is known (usable_w, usable_h > 0).
struct WindowPlan {
  int w, h;
  int scale;
  bool report;  // print the "window scale a -> b" line
};
WindowPlan window_plan(int setting_scale, int aspect, bool check_desktop, int usable_w, int usable_h);
