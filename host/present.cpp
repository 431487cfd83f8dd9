/*
 * Turns VDP-written lines into pictures on an SDL renderer. Each drawn row's width is recorded,
 * present_frame_finish pads the frame to its widest row, and present_frame snapshots settings,
 * game spec and layout into PresentInputs. present_plan_frame turns those inputs into at most a
 * few source-to-destination copies, and run_plan draws them. The layout, widescreen and menu state
 * sit in globals; video_env_config settles them from settings and the environment,
 * present_logical_size fixes the logical size SDL scales to, and video_options_sync pushes the
 * flags to the VDP.
 */
#include "host/present.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/spec.h"
#include "host/settings.h"
#include "runtime/bus/machine_record.h"
#include "runtime/common/env.h"
#include "runtime/common/text_escape.h"
#include "runtime/vdp/palette.h"
#include "runtime/vdp/vdp.h"

namespace {
u32 g_raw_fb_static[kFbStride * kFbRows];
u32 g_display_fb_static[kFbStride * kFbRows];
// Width of each row written since the last finish (0: not written).
s16 g_line_width[kFbRows];
// Width of the last frame finished (0: none yet).
int g_finished_width = 0;
// Last logical size handed to SDL successfully, so an unchanged size is not set again on every
// frame.
SDL_Renderer* g_last_logical_renderer = nullptr;
int g_last_logical_w = 0;
int g_last_logical_h = 0;
}  // namespace

PresentLayout g_present = {kFbStride, 8, g_raw_fb_static, g_display_fb_static, 1, 320, 224, 320, 224};
int g_interlace_display = 0;
int g_widescreen_flag = 0;
int g_custom_width = 0;
int g_plane_b_diag = 0;
int g_menu_active = 0;

// Rounds h*num/den to nearest: a 4:3 ratio at h 224 gives (896+1)/3 = 299. An unknown ratio or a
// non-positive height gives 0, which callers treat as "use another width".
int aspect_width_for_height_id(int aspect, int h) {
  int num = 0, den = 0;
  aspect_ratio(aspect, &num, &den);
  if (num == 0 || den == 0 || h <= 0) return 0;
  return (h * num + den / 2) / den;
}

int aspect_width_for_height(int h) { return aspect_width_for_height_id(g_settings.aspect, h); }

void present_logical_size_compute(int frame_w, int frame_h, int aspect, int interlace_mode, int* w,
                                  int* h) {
  int hh = frame_h;
  // Only a TV-mode interlaced frame (display mode 0) is halved, rounding up, so 448 rows show as
  // 224; raw mode keeps every row.
  if (hh > 240 && interlace_mode == 0) hh = (hh + 1) / 2;
  int ww;
  if (aspect != 0) {
    ww = aspect_width_for_height_id(aspect, hh);
    if (ww < 1) ww = frame_w;
  } else {
    // Without an aspect the logical width stays 320 whatever the frame width; narrower frames are
    // then cropped or fitted by present_plan_frame.
    ww = 320;
  }
  *w = ww;
  *h = hh;
}

void present_plan_cropped(PresentPlan* plan, PresentRect src, int n, int lw, int lh) {
  PresentRect s = src;
  // Crops n columns from each side only when something would remain; the rest is stretched over
  // the whole logical area.
  if (n > 0 && src.w > 2 * n) s = PresentRect{src.x + n, src.y, src.w - 2 * n, src.h};
  plan->op[plan->count++] = PresentCopy{s, PresentRect{0, 0, lw, lh}};
}

void present_plan_fitted(PresentPlan* plan, PresentRect src, int active, int lw, int lh, bool bars) {
  // The picture's own columns are centred in the source: active 256 in a 320-wide source starts 32
  // columns in. Its destination width keeps the source's pixel ratio against lh, rounded and
  // capped at lw.
  int aw = active < src.w ? active : src.w;
  int dw = (aw * lh + src.h / 2) / src.h;
  if (dw > lw) dw = lw;
  PresentRect pic_src{src.x + (src.w - aw) / 2, src.y, aw, src.h};
  if (bars) {
    // Margins split the spare width, with any odd column going right: lw 398 and dw 256 give 71
    // and 71. Each margin stretches the picture's outermost source column across it.
    int l = (lw - dw) / 2;
    int r = lw - l - dw;
    if (l > 0) plan->op[plan->count++] = PresentCopy{{pic_src.x, src.y, 1, src.h}, {0, 0, l, lh}};
    if (r > 0)
      plan->op[plan->count++] =
          PresentCopy{{pic_src.x + aw - 1, src.y, 1, src.h}, {l + dw, 0, r, lh}};
  }
  plan->op[plan->count++] = PresentCopy{pic_src, PresentRect{(lw - dw) / 2, 0, dw, lh}};
}

void present_plan_frame(PresentPlan* plan, const PresentInputs& in, PresentRect src) {
  // The plan is emptied first, so an invalid size below leaves nothing to draw.
  plan->count = 0;
  if (in.aspect != 0) {
    int lw = in.logical_w > 0 ? in.logical_w : in.frame_w;
    int lh = in.logical_h > 0 ? in.logical_h : in.frame_h;
    if (src.w <= 0 || src.h <= 0 || lw <= 0 || lh <= 0) return;
    // Menus and full 320-wide modes keep their proportions; margins are filled only for aspect ids
    // above 1, the stretching ratios.
    if (in.menu || in.active_width == 320) {
      present_plan_fitted(plan, src, in.active_width, lw, lh, in.aspect > 1);
    } else if (in.aspect == 1) {
      plan->op[plan->count++] = PresentCopy{src, PresentRect{0, 0, lw, lh}};
    } else if (in.hud_stretch && in.hud_rows > 0 && in.hud_rows < src.h && src.w > 256) {
      int play = src.h - in.hud_rows;
      // The playfield gets its share of the logical height, kept between 1 and lh-1 so both copies
      // have rows: 192 of 224 rows at lh 224 gives f = 192.
      int f = lh * play / src.h;
      if (f < 1) f = 1;
      if (f >= lh) f = lh - 1;
      plan->op[plan->count++] =
          PresentCopy{PresentRect{src.x, src.y, src.w, play}, PresentRect{0, 0, lw, f}};
      plan->op[plan->count++] =
          PresentCopy{PresentRect{src.x + (src.w - 256) / 2, src.y + play, 256, in.hud_rows},
                      PresentRect{0, f, lw, lh - f}};
    } else {
      present_plan_cropped(plan, src, in.side_crop, lw, lh);
    }
  } else {
    int lw = in.logical_w > 0 ? in.logical_w : 320;
    int lh = in.logical_h > 0 ? in.logical_h : in.frame_h;
    if (src.w <= 0 || src.h <= 0 || lw <= 0 || lh <= 0) return;
    if (in.menu) {
      present_plan_fitted(plan, src, in.active_width, lw, lh, true);
    } else if (in.active_width < lw) {
      present_plan_cropped(plan, src, in.side_crop, lw, lh);
    } else {
      plan->op[plan->count++] = PresentCopy{src, PresentRect{0, 0, lw, lh}};
    }
  }
}

namespace {

// True for values beginning with 1, T, Y (any case) or "on"; "off" and a lone "O" are false.
bool env_starts_on(const char* v) {
  if (!v || !*v) return false;
  char c = v[0];
  if (c == '1' || c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
  return (c == 'O' || c == 'o') && (v[1] == 'N' || v[1] == 'n');
}

// Each copy is drawn in plan order; SDL scales every source rectangle to its destination.
void run_plan(SDL_Renderer* r, SDL_Texture* t, const PresentPlan& plan) {
  for (int i = 0; i < plan.count; ++i) {
    const PresentCopy& c = plan.op[i];
    SDL_Rect s{c.src.x, c.src.y, c.src.w, c.src.h};
    SDL_Rect d{c.dst.x, c.dst.y, c.dst.w, c.dst.h};
    SDL_RenderCopy(r, t, &s, &d);
  }
}

}  // namespace

void video_env_config() {
  SettingsBlock& s = g_settings;
  if (s.widescreen) g_widescreen_flag = 1;
  if (s.widescreen_cells > 0) g_present.widescreen_columns = s.widescreen_cells;
  // The environment can turn widescreen on but not off.
  if (env_starts_on(std::getenv("QUARVEL_WIDESCREEN"))) g_widescreen_flag = 1;
  const char* asp = std::getenv("QUARVEL_ASPECT");
  if (asp && *asp) s.aspect = aspect_parse(asp);
  // Widescreen without an aspect takes aspect id 3; aspect id 1 then forces widescreen off and
  // every other aspect forces it on.
  if (g_widescreen_flag && s.aspect == 0) s.aspect = 3;
  if (s.aspect == 1) g_widescreen_flag = 0;
  else if (s.aspect != 0) g_widescreen_flag = 1;
  if (g_widescreen_flag) {
    int num = 0, den = 0;
    aspect_ratio(s.aspect, &num, &den);
    int cols = 1;
    // Columns beyond 241 pixels at height 224, in 16-pixel cells: a 398-wide view gives
    // (398-241)/16 = 9. The result is then clamped to 1, the game's maximum and 16.
    if (den != 0) cols = ((num * 224 + den / 2) / den - 241) / 16;
    if (cols < 1) cols = 1;
    if (g_spec && g_spec->wide_max_columns > 0 && cols > g_spec->wide_max_columns)
      cols = g_spec->wide_max_columns;
    if (cols > 16) cols = 16;
    g_present.widescreen_columns = cols;
  }
  if (s.hud_rows < 0) s.hud_rows = 0;
  if (s.hud_rows > 224) s.hud_rows = 224;
  const char* wc = std::getenv("QUARVEL_WIDESCREEN_COLUMNS");
  // This explicit count replaces the computed one and skips the game and 16-column limits.
  if (wc && *wc && std::atoi(wc) > 0) g_present.widescreen_columns = std::atoi(wc);
  if (env_switch_on("QUARVEL_WS_BGDIAG")) {
    g_plane_b_diag = 1;
    std::fprintf(stderr,
                 "[VIDEO-WIDESCREEN] Plane B diagnostic ON (constant hscroll + wrap marker)\n");
  } else {
    g_plane_b_diag = 0;
  }
  const char* bars = std::getenv("QUARVEL_WS_BARS");
  if (bars && *bars) {
    // Any other non-empty value is reported and leaves black_bars as it was.
    if (!std::strcmp(bars, "black")) g_present.black_bars = 1;
    else if (!std::strcmp(bars, "backdrop")) g_present.black_bars = 0;
    else
      std::fprintf(
          stderr,
          "[VIDEO-WIDESCREEN] unknown QUARVEL_WS_BARS=%s (use black|backdrop); using black\n",
          EscapedText<>(bars).c_str());
  }
  if (g_widescreen_flag)
    std::fprintf(stderr,
                 "[VIDEO-WIDESCREEN] aspect=%s is presentation-only: the authentic VDP view is "
                 "scaled to the window (no extra columns)\n",
                 aspect_name(s.aspect));
  std::fprintf(stderr, "[VIDEO-ASPECT] aspect=%s hud_stretch=%d hud_rows=%d mouse_menus=%d\n",
               aspect_name(s.aspect), s.hud_stretch, s.hud_rows, s.mouse_menus);
}

void present_forget_logical_size() {
  // With the cache cleared, the next present_logical_size reaches SDL even for a renderer at the
  // same address and an unchanged size.
  g_last_logical_renderer = nullptr;
  g_last_logical_w = g_last_logical_h = 0;
}

void present_logical_size(SDL_Renderer* renderer) {
  int w = 0, h = 0;
  present_logical_size_compute(g_present.frame_w, g_present.frame_h, g_settings.aspect,
                               g_interlace_display, &w, &h);
  // The layout's logical size is updated even without a renderer, since the plan reads it.
  g_present.logical_w = w;
  g_present.logical_h = h;
  if (!renderer) return;
  if (renderer == g_last_logical_renderer && w == g_last_logical_w && h == g_last_logical_h) return;
  // The cache changes only on success, so a failed call is tried again on the next frame.
  if (SDL_RenderSetLogicalSize(renderer, w, h) == 0) {
    g_last_logical_renderer = renderer;
    g_last_logical_w = w;
    g_last_logical_h = h;
  }
}

void present_copy_cropped(SDL_Renderer* r, SDL_Texture* t, PresentRect src, int n, int lw, int lh) {
  PresentPlan plan{};
  present_plan_cropped(&plan, src, n, lw, lh);
  run_plan(r, t, plan);
}

void present_copy_fitted(SDL_Renderer* r, SDL_Texture* t, PresentRect src, int active, int lw,
                         int lh, bool bars) {
  PresentPlan plan{};
  present_plan_fitted(&plan, src, active, lw, lh, bars);
  run_plan(r, t, plan);
}

PresentInputs present_inputs_now() {
  PresentInputs in{};
  in.aspect = g_settings.aspect;
  // The width of the frame being shown, from its own lines: the VDP may
  // have switched modes after its last line. (No extra or minimum width is
  // set in this build, so a frame's width is its active width.) Before the
  // host has finished any frame (ticks run without its frame loop), the
  // VDP's mode is all there is.
  in.active_width = g_finished_width > 0 ? g_finished_width : vdp_active_width(&g_machine.vdp);
  // The tick may have left or entered a menu screen since the pre-frame
  // callback asked; the picture being shown is the one after the tick.
  in.menu = (g_spec && g_spec->menu_screen_active) ? g_spec->menu_screen_active() : 0;
  in.hud_stretch = g_settings.hud_stretch;
  in.hud_rows = g_settings.hud_rows;
  // Columns the game asks to hide on each side when a narrow mode is cropped.
  in.side_crop = g_spec ? int(g_spec->side_crop_columns) : 0;
  in.logical_w = g_present.logical_w;
  in.logical_h = g_present.logical_h;
  in.frame_w = g_present.frame_w;
  in.frame_h = g_present.frame_h;
  return in;
}

void present_frame(SDL_Renderer* renderer, SDL_Texture* texture, PresentRect src) {
  // Inputs are read anew for each frame, so menu and mode changes show at once.
  const PresentInputs in = present_inputs_now();
  PresentPlan plan{};
  present_plan_frame(&plan, in, src);
  run_plan(renderer, texture, plan);
}

void video_options_sync() {
  // No custom widescreen renderer exists in this build: the custom width
  // stays 0 and the VDP renders its own width.
  g_custom_width = 0;
  // Samples the menu state for the VDP side, separately from the one present_inputs_now reads.
  g_menu_active = (g_spec && g_spec->menu_screen_active) ? g_spec->menu_screen_active() : 0;
  vdp_set_extra_width(0);
  vdp_set_plane_b_diag(g_plane_b_diag);
  vdp_set_min_width(0);
  vdp_set_black_bars(g_present.black_bars);
}

int widescreen_flag_set(int flag) {
  g_widescreen_flag = flag ? 1 : 0;
  return g_widescreen_flag;
}

int widescreen_custom_mode_set(const char*, int, int) {
  // Needs a custom widescreen renderer, which this game does not have.
  return 0;
}

void present_line_written(int line, int width) {
  // Rows outside the frame and non-positive widths are ignored, leaving the row marked unwritten.
  if (line < 0 || line >= kFbRows || width <= 0) return;
  if (width > kFbStride) width = kFbStride;
  g_line_width[line] = s16(width);
}

int present_frame_finish(u32* fb, int stride, int rows, int* w, int* h) {
  if (rows > kFbRows) rows = kFbRows;
  int fw = 0, fh = 0;
  for (int y = 0; y < rows; ++y) {
    // Height runs to the last written row, so unwritten rows in between still count and are
    // painted black whole: rows at 256 wide plus one at 320 give a 320-wide frame, the others
    // padded black from 256 to 319.
    if (g_line_width[y] == 0) continue;
    if (g_line_width[y] > fw) fw = g_line_width[y];
    fh = y + 1;
  }
  const bool any = fw > 0;
  if (fw > stride) fw = stride;
  if (any && fb) {
    for (int y = 0; y < fh; ++y) {
      u32* row = fb + std::size_t(y) * std::size_t(stride);
      for (int x = g_line_width[y]; x < fw; ++x) row[x] = kPaletteOpaqueBlack;
    }
  }
  // Widths are cleared on every call, so each frame is measured from its own lines only.
  std::memset(g_line_width, 0, sizeof g_line_width);
  // With nothing written, *w, *h and the finished width keep their previous values.
  if (!any) return 0;
  g_finished_width = fw;
  *w = fw;
  *h = fh;
  return 1;
}

WindowPlan window_plan(int setting_scale, int aspect, bool check_desktop, int usable_w,
                       int usable_h) {
  WindowPlan p{};
  // Scale is clamped to 1..8; the base is the aspect's width at 224 rows, or 320.
  int scale = setting_scale < 1 ? 1 : (setting_scale > 8 ? 8 : setting_scale);
  int base_w = aspect != 0 ? aspect_width_for_height_id(aspect, 224) : 320;
  if (base_w < 1) base_w = 320;
  const int base_h = 224;
  p.w = base_w * scale;
  p.h = base_h * scale;
  if (check_desktop && usable_w > 0 && usable_h > 0) {
    while (scale > 1 && (base_w * scale > usable_w || base_h * scale > usable_h)) --scale;
    p.w = base_w * scale;
    p.h = base_h * scale;
    if (p.w > usable_w) p.w = usable_w;
    if (p.h > usable_h) p.h = usable_h;
    // Set when the scale differs from the setting, which also counts a setting clamped up to 1.
    p.report = scale != setting_scale;
  }
  p.scale = scale;
  return p;
}
