#include "host/app.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/input_script.h"
#include "game/spec.h"
#include "host/color_model.h"
#include "host/input.h"
#include "host/mouse_menu.h"
#include "host/options.h"
#include "host/pacer.h"
#include "host/present.h"
#include "host/records.h"
#include "host/rom_file.h"
#include "host/run_signals.h"
#include "host/services.h"
#include "host/settings.h"
#include "persist/native_save.h"
#include "persist/save_file.h"
#include "persist/sram_file.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/env.h"
#include "runtime/common/output_file.h"
#include "runtime/common/paths.h"
#include "runtime/common/run_outputs.h"
#include "runtime/common/std_fds.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/interrupts.h"
#include "runtime/engine/resume.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/evidence.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/m68k_interp.h"
#include "runtime/sound/audio_chips.h"
#include "runtime/sound/audio_output.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/click_detector.h"
#include "runtime/sound/sound_applier.h"
#include "runtime/sound/wav_capture.h"
#include "runtime/vdp/vdp.h"

MouseLatches g_mouse = {};

// The game record refers to the mouse-menu hooks weakly so that programs
// without the shell still link; a weak reference does not pull an object
// out of a static library, so the runner names them here to carry them.
__attribute__((used)) static void (*const kKeepMouseMenuPoll)(int, int, int, int, MouseMenuResult*) =
    &mouse_menu_poll;
__attribute__((used)) static int (*const kKeepInMenuScreen)() = &in_menu_screen;

namespace {

constexpr int kAudioInternalRateHz = 223721;

// Per-frame sound of the tick, owned here and lent to gameplay_tick.
s16 g_fm_buf[kFmBufferFrames * 2];
s16 g_psg_buf[kPsgBufferSamples];
u32 g_fm_count = 0;
u32 g_psg_count = 0;
const AudioBuffers g_audio_buffers = {g_fm_buf, kFmBufferFrames, &g_fm_count,
                                      g_psg_buf, kPsgBufferSamples, &g_psg_count};

bool g_cursor_shown = true;
// The pre-resample dump's two files (QUARVEL_AUDIO_PREDRC), while open.
RunOutput* g_predrc[2] = {nullptr, nullptr};  // FM, PSG

// Four counters of the "[VBLA]" summary; nothing in this build advances them.
u64 g_cvblank_fires = 0;
int g_vbla_exit = 0;
int g_vbla_music = 0;
int g_loc_b88 = 0;

const TickCallbacks kInteractive = {pre_frame_interactive, scanline_to_framebuffer, nullptr,
                                    post_frame_drain_audio, nullptr};
const TickCallbacks kReplay = {pre_frame_replay, scanline_to_framebuffer, nullptr,
                               post_frame_discard, nullptr};
const TickCallbacks kProbeReplay = {pre_frame_replay, nullptr, nullptr, nullptr, nullptr};

u64 us_between(u64 a, u64 b, u64 freq) { return b > a ? (b - a) * 1000000ull / freq : 0; }

void set_cursor(bool shown) {
  if (shown == g_cursor_shown) return;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  g_cursor_shown = shown;
}

}  // namespace

namespace {

// Where the frame loop may write the lines that scanline_to_framebuffer
// receives.
void line_target_sync() {
  frame_set_line_target(scanline_to_framebuffer, g_present.raw_fb, g_present.fb_stride, kFbRows);
}

}  // namespace

void pre_frame_interactive(void*) {
  line_target_sync();
  g_mouse_menu_pad = 0;
  int sl = 0, sr = 0;
  host_input_script_take_clicks(&sl, &sr);
  if (g_settings.mouse_menus && g_spec && g_spec->mouse_menu_hook) {
    int sx = 0, sy = 0;
    if (host_input_script_mouse(&sx, &sy)) {
      g_mouse.x = sx;
      g_mouse.y = sy;
    }
    MouseMenuResult r{0, 0};
    g_spec->mouse_menu_hook(g_mouse.x, g_mouse.y, g_mouse.left | sl, g_mouse.right | sr, &r);
    g_mouse.left = g_mouse.right = 0;
    if (r.active) {
      g_mouse_menu_pad = r.pad;
      set_cursor(true);
    } else {
      set_cursor(false);
    }
  } else {
    g_mouse.left = g_mouse.right = 0;
  }
  video_options_sync();
}

void pre_frame_replay(void*) {
  video_options_sync();
  line_target_sync();
}

void scanline_to_framebuffer(void*, int line, const u32* argb, int width) {
  if (line < 0 || line >= kFbRows) return;
  int n = width < g_present.fb_stride ? width : g_present.fb_stride;
  if (n <= 0) return;
  present_line_written(line, n);
  u32* row = g_present.raw_fb + std::size_t(line) * std::size_t(g_present.fb_stride);
  // The frame loop maps lines straight into the framebuffer (see
  // frame_set_line_target); only lines it could not place are copied.
  if (argb == row) return;
  std::memcpy(row, argb, std::size_t(n) * sizeof(u32));
}

namespace {

// The frame's size comes from the lines it wrote (a mode switch after its
// last line does not change what it shows), and nothing of an earlier frame
// stays inside it. Runs first in the post-frame callbacks: a screenshot
// taken there shows the finished frame.
void framebuffer_finish() {
  int w = 0, h = 0;
  if (!present_frame_finish(g_present.raw_fb, g_present.fb_stride, kFbRows, &w, &h)) return;
  g_present.frame_w = g_custom_width ? g_custom_width : w;
  g_present.frame_h = h;
}

}  // namespace

namespace {

// Both pre-resample files or neither: a dump of one chip alone is not what
// was asked. Both names are looked at before either is opened, and both
// files are open before either is emptied, so that a name that cannot be
// written leaves the other file as it was; a file this made for a dump
// that then cannot be is removed again.
void predrc_open(RunOutput* fm, RunOutput* psg, const char* base) {
  const char* off = "no pre-resample dump";
  struct stat st {};
  const bool fm_was_there = lstat(fm->path, &st) == 0;
  const bool checked = output_check("PREDRC", fm->path) && output_check("PREDRC", psg->path);
  if (checked && run_output_open(fm, true, "cannot open %s", off) &&
      run_output_open(psg, true, "cannot open %s", off)) {
    if (ftruncate(fileno(fm->stream), 0) == 0 && ftruncate(fileno(psg->stream), 0) == 0) {
      g_predrc[0] = fm;
      g_predrc[1] = psg;
      std::fprintf(stderr, "[PREDRC] dumping pre-resample mixer output to %s.{fm,psg}.s16\n",
                   EscapedText<>(base).c_str());
      return;
    }
    std::fprintf(stderr, "[PREDRC] cannot empty %s.{fm,psg}.s16: %s; %s\n",
                 EscapedText<>(base).c_str(), std::strerror(errno), off);
  }
  if (fm->stream && !fm_was_there) unlink(fm->path);
  for (RunOutput* o : {fm, psg}) {
    if (o->stream) std::fclose(o->stream);
    o->stream = nullptr;
    if (o->pending) run_output_done(o, false);
  }
}

// A write into one of the files was cut: said once, and the dump ends
// there, both files.
void predrc_lost(const RunOutput* cut) {
  std::fprintf(stderr, "[PREDRC] failed to write %s: %s\n", EscapedText<>(cut->path).c_str(),
               std::strerror(errno));
  for (RunOutput*& o : g_predrc) {
    std::fclose(o->stream);
    o->stream = nullptr;
    run_output_done(o, false);
    o = nullptr;
  }
}

// Appends count samples to one of the files; false when the file did not
// take them all (said, and the dump has ended).
bool predrc_write(RunOutput* o, const s16* samples, std::size_t count) {
  if (!count || std::fwrite(samples, sizeof(s16), count, o->stream) == count) return true;
  predrc_lost(o);
  return false;
}

}  // namespace

int post_frame_drain_audio(void*) {
  framebuffer_finish();
  // Samples are written as the host holds them; this host is little-endian.
  if (g_predrc[0] && predrc_write(g_predrc[0], g_fm_buf, std::size_t(g_fm_count) * 2))
    predrc_write(g_predrc[1], g_psg_buf, g_psg_count);
  boop_feed_fm(g_fm_buf, g_fm_count);
  boop_feed_psg(g_psg_buf, g_psg_count);
  u8 mode = (g_spec && g_spec->game_mode_addr) ? mem_peek8(g_spec->game_mode_addr) : 0;
  u32 vcount = (g_spec && g_spec->vblank_counter_addr) ? mem_peek32(g_spec->vblank_counter_addr) : 0;
  boop_frame_end(vcount, 0, mode);
  return 1;
}

int post_frame_discard(void*) {
  framebuffer_finish();
  return 1;
}

namespace {

struct App {
  HostOptions opts;
  u32 frame_limit = 0;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool texture_whole = false;
  bool benchmarking = false;
  bool command_server = false;
  ColorModel color_model;
  bool color_enabled = false;
  Pacer pacer;
  PacerClock clock;
  bool vsync_wanted = false;  // the renderer was asked for vertical sync
  bool vsync_on = false;      // the renderer currently waits for it
  bool vsync_reported = false;
  u64 bench_counter = 0;
  double bench_cpu = 0.0;
  u64 bench_cycles = 0;
  bool digest_every = false;
  u32 present_dump_frame = 0;
  s32 hash_mode_last = -1;
  u32 hash_mode_seq = 0;
};

App g_app;

// The outputs named on the command line or in the environment, as the run
// was asked for them (null: not asked for, or lost before the run).
struct NamedOutputs {
  RunOutput* wav;
  RunOutput* exec_coverage;
  RunOutput* framelog;
  RunOutput* frame_log;
  RunOutput* yield_log;
  RunOutput* predrc[2];
  RunOutput* present_dump;
  RunOutput* screenshot_at_exit;
  RunOutput* write_dump;
  RunOutput* applied_dump;
  RunOutput* mem_write_log;
  RunOutput* battery_ram;
  RunOutput* record;
};
NamedOutputs g_named{};

// Files a run writes on its way out, whichever way it ends.
void write_exec_coverage(RunOutput* out) {
  const char* path = out->path;
  FILE* f = run_output_open(out, false, "cannot open '%s' for writing", nullptr);
  if (!f) return;
  std::fprintf(f,
               "# executed-PC coverage from the Tier-3 interpreter (m68k_interp). One word-aligned "
               "address per line.\n");
  std::fprintf(f,
               "# force_interp=%d \xE2\x80\x94 with QUARVEL_FORCE_INTERP=1 this is the\n# complete set "
               "for the run; otherwise it is floor capsules only.\n",
               force_interp_enabled());
  long n = m68k_interp_write_coverage(f);
  if (!run_output_close(out)) return;
  if (n < 0)
    std::fprintf(stderr,
                 "[EXECCOV] nothing was interpreted this run; '%s' has no addresses. Set "
                 "QUARVEL_FORCE_INTERP=1 to interpret the whole program.\n",
                 EscapedText<>(path).c_str());
  else
    std::fprintf(stderr, "[EXECCOV] wrote %ld executed PCs to %s\n", n,
                 EscapedText<>(path).c_str());
}

void screenshot_at_exit(RunOutput* out) {
  run_output_done(out, host_screenshot_write(out->path) != 0);
}

bool fullscreen_now(SDL_Window* w) {
  Uint32 f = SDL_GetWindowFlags(w);
  return (f & SDL_WINDOW_FULLSCREEN) != 0;  // covers the desktop variant too
}

void toggle_fullscreen() {
  if (!g_app.window) return;
  if (fullscreen_now(g_app.window))
    SDL_SetWindowFullscreen(g_app.window, 0);
  else
    SDL_SetWindowFullscreen(g_app.window, g_settings.fullscreen == 2 ? SDL_WINDOW_FULLSCREEN
                                                                     : SDL_WINDOW_FULLSCREEN_DESKTOP);
  present_logical_size(g_app.renderer);
}

void save_slot(int n) {
  char name[64];
  std::snprintf(name, sizeof(name), "native_save_%d.bin", n);
  if (host_native_save(name)) host_slot_thumbnail_write(n);
}

void load_slot(int n) {
  char name[64];
  std::snprintf(name, sizeof(name), "native_save_%d.bin", n);
  host_native_load(name);
}

// Hotkeys of one key-down event. Returns false on quit.
bool handle_key(const SDL_KeyboardEvent& k, int* menu_request) {
  const HotkeyAction act = hotkey_action(k.keysym.sym, k.keysym.mod, k.repeat != 0);
  switch (act.kind) {
    case kHotkeyQuit:
      return false;
    case kHotkeyFullscreen:
      toggle_fullscreen();
      break;
    case kHotkeyChipDumps:
      host_chip_dumps(false);
      break;
    case kHotkeySlotMenu:
      *menu_request = 2;
      break;
    case kHotkeyRewindMenu:
      *menu_request = 1;
      break;
    case kHotkeySave:
      save_slot(act.slot);
      break;
    case kHotkeyLoad:
      load_slot(act.slot);
      break;
    default:
      break;
  }
  return true;
}

enum LoopEnd { kEndLimit = 1, kEndUserQuit = 2, kEndTickStopped = 3, kEndServerQuit = 4, kEndScriptExit = 5 };

void cmd_poll(CommandPollResult* r) {
  std::memset(r, 0, sizeof(*r));
  if (g_app.command_server && g_host_services.cmd_server_poll) g_host_services.cmd_server_poll(r);
}

// The script's saves that wait for their point, followed by their numbers.
struct ScriptSaves {
  u32 waiting[4096];  // a script holds at most 4,096 directives
  u32 count;
  RunOutput* out;  // the script's saves, each one write
};
ScriptSaves g_script_saves{};

void script_save_ended(u32 number, int written) {
  ScriptSaves& s = g_script_saves;
  for (u32 i = 0; i < s.count; ++i) {
    if (s.waiting[i] != number) continue;
    s.waiting[i] = s.waiting[--s.count];
    run_output_done(s.out, written != 0);
    return;
  }
}

void script_save(const char* path) {
  ScriptSaves& s = g_script_saves;
  s.out = run_output_ask(kOutputScriptSave, nullptr);
  const int r = host_native_save(path);
  if (r != 2 || s.count == sizeof s.waiting / sizeof s.waiting[0]) {
    run_output_done(s.out, r == 1);
    return;
  }
  s.waiting[s.count++] = deferred_save_last();
  deferred_save_listen(script_save_ended);
}

// Input script requests and EXIT after each pass. Returns true on EXIT.
bool script_step(u32 frame_counter) {
  if (!host_input_script_active() || !g_host_services.input_script_step) return false;
  g_host_services.input_script_step(frame_counter, mem_peek8, mem_peek16, mem_poke8, mem_poke16,
                                    mem_poke32);
  char path[kScriptPathSize];
  const HostServices& s = g_host_services;
  // Every save of the step, in the script's order, each under its own path.
  while (s.input_script_take_save && s.input_script_take_save(path, sizeof(path))) script_save(path);
  if (s.input_script_take_load && s.input_script_take_load(path, sizeof(path))) host_native_load(path);
  // Each write is recorded as asked for at its directive, then as made or lost.
  if (s.input_script_take_ram_dump && s.input_script_take_ram_dump(path, sizeof(path))) {
    RunOutput* asked = run_output_ask(kOutputScriptRamDump, nullptr);
    run_output_done(asked, s.ram_dump_write && s.ram_dump_write(path));
  }
  if (s.input_script_take_vram_dump && s.input_script_take_vram_dump(path, sizeof(path))) {
    RunOutput* asked = run_output_ask(kOutputScriptVramDump, nullptr);
    run_output_done(asked, s.vram_dump_write && s.vram_dump_write(path));
  }
  if (s.input_script_take_screenshot && s.input_script_take_screenshot(path, sizeof(path))) {
    RunOutput* asked = run_output_ask(kOutputScriptScreenshot, nullptr);
    run_output_done(asked, host_screenshot_write(path) != 0);
  }
  return s.input_script_exit_requested && s.input_script_exit_requested();
}

void upload_and_present(const u32* source) {
  present_logical_size(g_app.renderer);
  SDL_SetRenderDrawColor(g_app.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_app.renderer);
  const int pitch = 4 * g_present.fb_stride;
  if (g_app.texture_whole) {
    SDL_UpdateTexture(g_app.texture, nullptr, source, pitch);
  } else {
    SDL_Rect r{0, 0, g_present.frame_w, g_present.frame_h};
    if (r.w > 0 && r.h > 0) SDL_UpdateTexture(g_app.texture, &r, source, pitch);
  }
  present_frame(g_app.renderer, g_app.texture, PresentRect{0, 0, g_present.frame_w, g_present.frame_h});
}

void set_vsync(bool on) {
  if (on == g_app.vsync_on) return;
  // A renderer that cannot switch keeps its mode; asking again every pass
  // would change nothing.
  if (SDL_RenderSetVSync(g_app.renderer, on ? 1 : 0) != 0) {
    g_app.vsync_wanted = false;
    return;
  }
  g_app.vsync_on = on;
  if (!on && !g_app.vsync_reported) {
    g_app.vsync_reported = true;
    std::fprintf(stderr, "[VIDEO] vertical sync off while unpaced\n");
  }
}

void present_dump_maybe(u32 frame_counter) {
  RunOutput* out = g_named.present_dump;
  if (!out || !out->pending || frame_counter != g_app.present_dump_frame) return;
  const char* path = out->path;
  // Every way the dump is not written is said in one line under its own tag.
  const auto lost = [&](const char* why) {
    if (why)
      std::fprintf(stderr, "[PRESENT-DUMP] failed to write %s: %s\n", EscapedText<>(path).c_str(),
                   EscapedText<>(why).c_str());
    run_output_done(out, false);
  };
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(g_app.renderer, &w, &h) != 0 || w <= 0 || h <= 0)
    return lost(SDL_GetError());
  u32* pixels = static_cast<u32*>(std::malloc(std::size_t(w) * std::size_t(h) * 4));
  if (!pixels) return lost(std::strerror(ENOMEM));
  if (SDL_RenderReadPixels(g_app.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, w * 4) != 0) {
    lost(SDL_GetError());
  } else {
    // The system's reason, and a temporary file left behind, when there is one.
    char why[kSavePathSize + 200];
    const int r = host_png_write("PRESENT-DUMP", path, pixels, w, h, w, why, sizeof why);
    if (r == 0) {
      std::fprintf(stderr, "[PRESENT-DUMP] wrote %s %dx%d at frame %u\n",
                   EscapedText<>(path).c_str(), w, h, frame_counter);
      run_output_done(out, true);
    } else {
      lost(r == -1 ? why : nullptr);  // -2: said in its own line
    }
  }
  std::free(pixels);
}

// The frame loop. Returns how it ended; *frames_out is the frame counter.
LoopEnd frame_loop(u32* frames_out, int* running_out) {
  const HostOptions& o = g_app.opts;
  int running = 1;
  u32 frame = 0;
  u16 prev_menu = 0;
  int last_turbo = o.turbo ? 1 : 0;
  u64 prev_conceals = 0;
  const u64 freq = SDL_GetPerformanceFrequency();
  LoopEnd end = kEndLimit;
  for (;;) {
    if (g_app.frame_limit && frame >= g_app.frame_limit) {
      end = kEndLimit;
      break;
    }
    const u64 t0 = SDL_GetPerformanceCounter();
    CommandPollResult cmd;
    cmd_poll(&cmd);
    if (cmd.quit) {
      end = kEndServerQuit;
      running = 0;
      break;
    }
    if (cmd.set_input) {
      g_cmd_pad_override = true;
      g_cmd_pad_mask = u8(cmd.pad_mask);
    }
    if (cmd.release) {
      g_cmd_pad_override = false;
      g_cmd_pad_mask = 0;
    }
    if (g_app.command_server && g_host_services.cmd_server_paused && g_host_services.cmd_server_paused()) {
      SDL_Event e;
      bool quit = false;
      while (SDL_PollEvent(&e)) {
        gamepad_handle_event(&e);
        if (e.type == SDL_QUIT) quit = true;
      }
      if (quit) {
        end = kEndUserQuit;
        running = 0;
        break;
      }
      if (!running) {
        end = kEndLimit;
        break;
      }
      cmd_poll(&cmd);
      if (cmd.quit) {
        end = kEndServerQuit;
        running = 0;
        break;
      }
      SDL_Delay(5);
      continue;
    }
    int menu_request = 0;
    bool user_quit = false;
    SDL_Event e;
    const bool events = input_events_due(g_app.benchmarking, gamepads_in_use() != 0, frame);
    while (events && SDL_PollEvent(&e)) {
      if (e.type == SDL_MOUSEMOTION) {
        g_mouse.x = e.motion.x;
        g_mouse.y = e.motion.y;
      } else if (e.type == SDL_MOUSEBUTTONDOWN &&
                 (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)) {
        g_mouse.x = e.button.x;
        g_mouse.y = e.button.y;
        if (e.button.button == SDL_BUTTON_LEFT) g_mouse.left = 1;
        else g_mouse.right = 1;
      }
      gamepad_handle_event(&e);
      if (e.type == SDL_QUIT) {
        user_quit = true;
        break;
      }
      if (e.type == SDL_KEYDOWN)
        input_key_down(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod,
                       e.key.repeat != 0);
      if (e.type == SDL_KEYDOWN && !handle_key(e.key, &menu_request)) {
        user_quit = true;
        break;
      }
    }
    if (user_quit) {
      running = 0;
      end = kEndUserQuit;
      break;
    }
    if (!running) {
      end = kEndLimit;
      break;
    }
    // Menus.
    const u16 buttons = u16(pad_menu_buttons());
    int opened = 0;
    const bool rewind_combo = (buttons & 3) == 3 && (prev_menu & 3) != 3;
    const bool slot_combo = (buttons & 5) == 5 && (prev_menu & 5) != 5;
    if (rewind_combo) opened = host_rewind_menu_open();
    else if (slot_combo) opened = host_slot_menu_open();
    else if (menu_request == 1) opened = host_rewind_menu_open();
    else if (menu_request == 2) opened = host_slot_menu_open();
    prev_menu = buttons;
    if (opened && g_host_services.state_menu_run) {
      g_host_services.state_menu_run(g_app.renderer, g_app.texture, &running, last_turbo);
      if (!running) {
        end = kEndUserQuit;
        break;
      }
      prev_menu = u16(pad_menu_buttons());
      continue;
    }
    const int qs = pad_quicksave_take();
    const int ql = pad_quickload_take();
    if (qs) save_slot(qs);
    else if (ql) load_slot(ql);

    const u8* keys = SDL_GetKeyboardState(nullptr);
    int turbo = (keys[SDL_SCANCODE_TAB] || pad_turbo_held() || o.turbo) ? 1 : 0;
    if (o.measure_frames) turbo = 0;
    last_turbo = turbo;
    audio_set_enabled(turbo ? 0 : 1);
    const u64 t_input = SDL_GetPerformanceCounter();

    // Simulation.
    std::memset(g_fm_buf, 0, std::size_t(g_fm_count) * 4);
    std::memset(g_psg_buf, 0, std::size_t(g_psg_count) * 2);
    g_fm_count = g_psg_count = 0;
    g_current_tick_frame = frame;
    FrameInput input;
    frame_input_build(&input);
    const bool probe = g_host_services.rb_probe_wanted && g_host_services.rb_probe_wanted();
    if (probe && g_host_services.rb_probe_arm) g_host_services.rb_probe_arm();
    const int ok = gameplay_tick(&input, &g_audio_buffers, &kInteractive);
    if (ok) {
      if (probe && g_host_services.rb_probe) g_host_services.rb_probe();
      if (g_app.digest_every && g_host_services.rb_state_digest) g_host_services.rb_state_digest();
    }
    const u64 t_sim = SDL_GetPerformanceCounter();
    const u64 t_layout = SDL_GetPerformanceCounter();
    u32 index = frame;
    if (!ok) {
      std::fprintf(stderr, "[session] tick stopped by the post-drain hook (reverse-debug quit)\n");
      running = 0;
      end = kEndTickStopped;
      break;
    }
    frame_log_write(index);
    if (o.snd_dump_frame > 0 && index == u32(o.snd_dump_frame)) {
      host_chip_dumps(true);
      std::fprintf(stderr, "[CHIP-TRACE] auto-dumped chip_ring at frame %u\n", index);
    }
    if (g_app.command_server) {
      if (g_host_services.frame_ring_capture) g_host_services.frame_ring_capture(index);
      if (g_host_services.fm_trace_frame_end) g_host_services.fm_trace_frame_end();
    }
    if (g_host_services.mem_write_log_frame_end) g_host_services.mem_write_log_frame_end();
    if (cmd.run_frames > 0) {
      // Ticks the probe does not record would make its replay diverge.
      if (g_host_services.rb_probe_cancel) g_host_services.rb_probe_cancel();
      // The reply tells how many extra frames really ran, also when a tick
      // ended them early.
      u32 ran = 0;
      for (u32 i = 0; i < cmd.run_frames; ++i) {
        ++index;
        g_current_tick_frame = index;
        std::memset(g_fm_buf, 0, sizeof(g_fm_buf));
        std::memset(g_psg_buf, 0, sizeof(g_psg_buf));
        g_fm_count = g_psg_count = 0;
        frame_input_build(&input);
        if (!gameplay_tick(&input, &g_audio_buffers, &kReplay)) {
          running = 0;
          break;
        }
        ++ran;
        if (g_app.command_server && g_host_services.frame_ring_capture)
          g_host_services.frame_ring_capture(index);
      }
      if (g_app.command_server && g_host_services.cmd_reply_frames_run)
        g_host_services.cmd_reply_frames_run(int(ran));
    }
    const u64 t_post = SDL_GetPerformanceCounter();

    // Sound.
    if (!turbo || wav_capture_active())
      audio_push_frame(index, turbo ? 0 : 1, g_fm_buf, g_fm_count, g_psg_buf, g_psg_count);
    if (g_app.command_server && !turbo && index != 0 && index % 300 == 0) {
      const u32 q = audio_queued_bytes();
      std::fprintf(stderr,
                   "[AUDIO-Q] frame=%u  queued=%u bytes (%.1f frames worth)  psg_count=%zu  "
                   "fm_count=%zu\n",
                   index, q, g_psg_count ? double(q) / (4.0 * g_psg_count) : 0.0,
                   std::size_t(g_psg_count), std::size_t(g_fm_count));
    }
    frame = index + 1;
    const u64 t_audio = SDL_GetPerformanceCounter();

    // Persistence.
    if (script_step(frame)) {
      *frames_out = frame;
      *running_out = running;
      return kEndScriptExit;
    }
    if (o.hash_frames > 0 && frame % u32(o.hash_frames) == 0)
      std::fprintf(stderr, "[FBHASH] frame=%u w=%d h=%d hash=0x%016llX\n", frame, g_present.frame_w,
                   g_present.frame_h, (unsigned long long)framebuffer_hash());
    if (o.hash_on_mode && g_spec && g_spec->game_mode_addr) {
      const s32 m = mem_peek8(g_spec->game_mode_addr);
      if (m != g_app.hash_mode_last) {
        g_app.hash_mode_last = m;
        std::fprintf(stderr, "[MODEHASH] seq=%u mode=0x%02X frame=%u w=%d h=%d hash=0x%016llX\n",
                     g_app.hash_mode_seq++, unsigned(m), frame, g_present.frame_w, g_present.frame_h,
                     (unsigned long long)framebuffer_hash());
      }
    }
    if (!g_app.benchmarking) sram_settle_check(frame);
    const u64 t_persist = SDL_GetPerformanceCounter();

    // Presentation and pacing.
    const u32* source = g_present.raw_fb;
    if (!g_app.benchmarking) {
      if (g_app.color_enabled) {
        color_model_apply(&g_app.color_model, g_present.raw_fb, g_present.display_fb,
                          g_present.frame_w, g_present.frame_h, g_present.fb_stride);
        source = g_present.display_fb;
      }
      upload_and_present(source);
      present_dump_maybe(frame);
    }
    // Unpaced passes must not wait for the display's refresh either.
    if (g_app.vsync_wanted && !g_app.benchmarking) set_vsync(!turbo);
    if (turbo || o.runtime_uncapped)
      pacer_disarm(&g_app.pacer);
    else
      pacer_wait(&g_app.pacer, g_app.clock);
    const u64 t_pacer = SDL_GetPerformanceCounter();
    if (!g_app.benchmarking) SDL_RenderPresent(g_app.renderer);
    if (g_host_services.rewind_capture)
      g_host_services.rewind_capture(source, g_present.fb_stride, g_present.frame_w, g_present.frame_h);
    const u64 t_present = SDL_GetPerformanceCounter();

    if (!turbo && !g_app.benchmarking) {
      AudioTiming at{};
      audio_host_timing(&at);
      HostTimingEntry pass{};
      pass.frame = index;
      pass.total_us = u32(us_between(t0, t_present, freq));
      pass.phase_us[kPhaseInput] = u32(us_between(t0, t_input, freq));
      pass.phase_us[kPhaseSimulation] = u32(us_between(t_input, t_sim, freq));
      pass.phase_us[kPhaseLayout] = u32(us_between(t_sim, t_layout, freq));
      pass.phase_us[kPhasePost] = u32(us_between(t_layout, t_post, freq));
      pass.phase_us[kPhaseAudio] = u32(us_between(t_post, t_audio, freq));
      pass.phase_us[kPhasePersistence] = u32(us_between(t_audio, t_persist, freq));
      pass.phase_us[kPhasePacer] = u32(us_between(t_persist, t_pacer, freq));
      pass.phase_us[kPhasePresent] = u32(us_between(t_pacer, t_present, freq));
      pass.conceals = at.conceals;
      pass.repeated = at.repeated;
      pass.lock_us = at.lock_us;
      pass.callback_us = at.callback_us;
      pass.fill_us = at.fill_us;
      host_timing_note(&g_host_timing, &prev_conceals, pass);
    }
  }
  *frames_out = frame;
  *running_out = running;
  return end;
}

// Prints the measurement's record on standard output: its one write, whole
// when the line reached the descriptor (said in one line when it did not).
void print_benchmark_record(RunOutput* out, u32 frames) {
  const HostOptions& o = g_app.opts;
  const u64 now = SDL_GetPerformanceCounter();
  BenchmarkFigures f{};
  f.game = (g_spec && g_spec->short_name) ? g_spec->short_name : "game";
  f.frames = frames;
  f.seconds = double(now - g_app.bench_counter) / double(SDL_GetPerformanceFrequency());
  f.cpu_seconds = process_cpu_seconds() - g_app.bench_cpu;
  f.cpu_cycles = process_cpu_cycles() - g_app.bench_cycles;
  StateDigestParts parts;
  f.state_digest = host_machine_state_digest(&parts);
  f.audio_digest = host_state_digest_available()
                       ? benchmark_audio_digest(parts.part[7], parts.part[8], parts.part[9])
                       : 0;
  if (!host_state_digest_available())
    std::fprintf(stderr, "[bench] machine state digests are not available in this build; "
                         "state_fnv1a64 and audio_state_fnv1a64 read 0\n");
  f.vdp_plane_impl = vdp_renderer_name();
  f.workload_scope = o.benchmark_frames ? "uncapped-core"
                                        : (o.runtime_uncapped ? "uncapped-runtime" : "paced-runtime");
  f.requested_frames = o.measure_frames ? o.measure_frames : u32(o.benchmark_frames);
  DeliveryStats ds{};
  audio_delivery_stats(&ds);
  f.audio_flushes = ds.flushes;
  f.mixed_fm_frames = ds.total_fm_frames;
  f.mixed_psg_frames = ds.total_psg_frames;
  audio_bridge_totals(&f.audio_pushed_frames, &f.audio_overflow_drops);
  if (frames != f.requested_frames)
    std::fprintf(stderr,
                 "[bench] the run ended after %u of %u frames; its record is not complete\n",
                 frames, f.requested_frames);
  char line[1024];
  benchmark_record_format(line, sizeof(line), f);
  // Only this line's own writes count.
  std::clearerr(stdout);
  std::fputs(line, stdout);
  char why[128];
  const bool whole = stdout_printed_whole(why, sizeof why);
  if (!whole) std::fprintf(stderr, "[bench] failed to print the record: %s\n", why);
  run_output_done(out, whole);
}

int startup_fail(int status) { return status; }

// The frame of the present dump (QUARVEL_PRESENT_FRAME) when the dump is
// asked for: a whole number from 1, digits alone. Frame 0 is never
// presented, so a dump without a number would never be taken. false after
// one line saying why.
bool present_frame_choose(u32* frame) {
  *frame = 0;
  if (!env_value("QUARVEL_PRESENT_DUMP")) return true;
  const char* text = env_value("QUARVEL_PRESENT_FRAME");
  if (!text) {
    std::fputs(
        "QUARVEL_PRESENT_DUMP requires QUARVEL_PRESENT_FRAME, the frame to dump (a whole "
        "number from 1)\n",
        stderr);
    return false;
  }
  u64 v = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9' && v <= 0xFFFFFFFFull; ++p) v = v * 10 + u64(*p - '0');
  if (*p || v < 1 || v > 0xFFFFFFFFull) {
    std::fprintf(stderr,
                 "QUARVEL_PRESENT_FRAME %s is not a frame number (a whole number from 1 to "
                 "4294967295)\n",
                 EscapedText<>(text).c_str());
    return false;
  }
  *frame = u32(v);
  return true;
}

// An output asked for whose name cannot be used, said in its line: recorded
// as lost, and never written.
RunOutput* ask_lost(const OutputKind& kind) {
  run_output_done(run_output_ask(kind, nullptr), false);
  return nullptr;
}

// Every output named on the command line or in the environment, and the
// record the run owes, in the register. false when two name one file (said
// in one line): nothing has been written.
bool ask_named_outputs(const HostOptions& o) {
  NamedOutputs& n = g_named;
  n = NamedOutputs{};
  bool refused = false;
  const auto ask = [&](const OutputKind& kind, const char* path) {
    RunOutput* out = run_output_ask(kind, path);
    refused |= out == nullptr;
    return out;
  };
  // A log or dump a variable names, handed to the system as it is: none
  // when unset or empty; lost when the system cannot take the name (said).
  const auto ask_setting_log = [&](const OutputKind& kind, const char* setting,
                                   const char* off) -> RunOutput* {
    const char* path = env_value(setting);
    if (!path) return nullptr;
    return system_path_fits(kind.tag, setting, path, off) ? ask(kind, path) : ask_lost(kind);
  };
  if (o.benchmark_frames) n.record = ask(kOutputBenchmarkRecord, nullptr);
  if (o.measure_frames) n.record = ask(kOutputMeasureRecord, nullptr);
  if (o.wav) n.wav = ask(kOutputWav, o.wav);
  if (o.exec_coverage_out) n.exec_coverage = ask(kOutputExecCoverage, o.exec_coverage_out);
  if (o.framelog) n.framelog = ask(kOutputFramelogOption, o.framelog);
  n.frame_log = ask_setting_log(kOutputFrameLog, "QUARVEL_FRAME_LOG", "no frame log");
  n.write_dump = ask_setting_log(kOutputWriteDump, "QUARVEL_AUDIO_WRITEDUMP", "no write dump");
  n.applied_dump =
      ask_setting_log(kOutputAppliedDump, "QUARVEL_AUDIO_APPLIEDDUMP", "no applied-write dump");
  if (o.yield_log) {
    const char* env = std::getenv("QUARVEL_YIELD_LOG");
    const bool named = env && *env && std::strcmp(env, "1") != 0;
    const char* path = named ? env : path_beside_exe("yield_log_native.log");
    constexpr std::size_t kYieldLogPathMax = 511;
    if (std::strlen(path) > kYieldLogPathMax) {
      say_too_long("yield-log", "QUARVEL_YIELD_LOG", env, kYieldLogPathMax, "no yield log");
      n.yield_log = ask_lost(kOutputYieldLog);
    } else {
      n.yield_log = *path ? ask(kOutputYieldLog, path) : ask_lost(kOutputYieldLog);
    }
  }
  if (const char* base = env_value("QUARVEL_AUDIO_PREDRC")) {
    // Both names are made before either file is asked for: neither may be cut.
    char fm[600], psg[600];
    if (!format_whole(fm, sizeof(fm), "%s.fm.s16", base) ||
        !format_whole(psg, sizeof(psg), "%s.psg.s16", base)) {
      say_too_long("PREDRC", "QUARVEL_AUDIO_PREDRC", base,
                   sizeof(psg) - 1 - std::strlen(".psg.s16"), "no pre-resample dump");
      ask_lost(kOutputPreResampleDump);
    } else {
      n.predrc[0] = ask(kOutputPreResampleDump, fm);
      n.predrc[1] = ask(kOutputPreResampleDump, psg);
    }
  }
  // The two pictures take the screenshot's path rule: no longer path.
  const auto ask_picture = [&](const OutputKind& kind, const char* setting, const char* path,
                               const char* off) -> RunOutput* {
    if (std::strlen(path) <= kSavePathSize - 1) return ask(kind, path);
    say_too_long(kind.tag, setting, path, kSavePathSize - 1, off);
    return ask_lost(kind);
  };
  if (const char* path = env_value("QUARVEL_PRESENT_DUMP")) {
    n.present_dump =
        ask_picture(kOutputPresentDump, "QUARVEL_PRESENT_DUMP", path, "no present dump");
    if (n.present_dump && g_app.benchmarking)
      run_output_unreached(n.present_dump, "a --benchmark run presents no frame");
    else if (n.present_dump)
      run_output_unreached(n.present_dump, "the run ended before frame %u was presented",
                           g_app.present_dump_frame);
  }
  if (const char* shot = env_value("QUARVEL_SCREENSHOT_AT_EXIT")) {
    char resolved[kSavePathSize];
    n.screenshot_at_exit =
        ask_picture(kOutputScreenshotAtExit, "QUARVEL_SCREENSHOT_AT_EXIT",
                    save_path_resolve(shot, resolved) ? resolved : shot, "no screenshot at exit");
  }
  if (o.mem_write_log && g_host_services.mem_write_log_arm) {
    const char* path = path_beside_exe("mem_write_log_native.log");
    n.mem_write_log = *path ? ask(kOutputMemWriteLog, path) : ask_lost(kOutputMemWriteLog);
  }
  return !refused;
}

// Opens the logs and dumps asked for, which grow until the run ends, and
// starts the capture: each that cannot be opened says why in its one line
// and is lost, and the run goes on without it.
void open_growing_outputs(const HostOptions& o) {
  NamedOutputs& n = g_named;
  if (o.mem_write_log) {
    MemWriteLogSpec spec;
    mem_write_log_spec_parse(o.mem_write_log, &spec);
    if (!g_host_services.mem_write_log_arm) {
      // Not a fault in the user's ranges: the logger is simply not built in.
      std::fprintf(
          stderr, "[MEM-WRITE-LOG] the memory-write log is not available in this build (spec=%s)\n",
          EscapedText<>(o.mem_write_log).c_str());
    } else if (n.mem_write_log &&
               g_host_services.mem_write_log_arm(spec.lo, spec.hi, spec.count, spec.frames,
                                                 n.mem_write_log) == 0) {
      // A file that could not be opened (-1) has said why in its own line.
      std::fprintf(stderr, "[MEM-WRITE-LOG] failed to arm (spec=%s)\n",
                   EscapedText<>(o.mem_write_log).c_str());
      run_output_done(n.mem_write_log, false);
    }
  }
  if (n.wav) wav_capture_start(n.wav);  // a failure says why in its one line
  if (n.framelog && run_output_open(n.framelog, false, "cannot open %s", "no frame log"))
    framelog_to(n.framelog);
  if (n.frame_log && run_output_open(n.frame_log, false, "cannot open %s", "no frame log"))
    frame_log_to(n.frame_log);
  if (n.yield_log && run_output_open(n.yield_log, false, "cannot open %s", "no yield log")) {
    g_yield_log = n.yield_log;
    std::fputs("# frame cycle_acc v_vblank_count vbla_routine\n", n.yield_log->stream);
    std::fprintf(stderr, "[yield-log] writing %s\n", EscapedText<>(n.yield_log->path).c_str());
  }
  if (n.predrc[0] && n.predrc[1])
    predrc_open(n.predrc[0], n.predrc[1], env_value("QUARVEL_AUDIO_PREDRC"));
  if (n.write_dump && run_output_open(n.write_dump, false, "cannot open %s", "no write dump"))
    audio_queue_dump_to(n.write_dump);
  if (n.applied_dump &&
      run_output_open(n.applied_dump, false, "cannot open %s", "no applied-write dump"))
    applier_dump_to(n.applied_dump);
}

// The one end of every run, however it ends (the frame limit, a script's
// EXIT, a quit, Esc or the window closed, a signal, the command server's
// quit): the saves still waiting, the closing records and files, every
// output the run was asked for finished, and the status.
int finish_run(LoopEnd end, u32 frames, int running) {
  App& app = g_app;
  const HostOptions& o = app.opts;
  NamedOutputs& n = g_named;
  // The saves still waiting for their point are written first: the game
  // goes on, unseen and unheard, until each one is written or given up
  // (within the deferral's bound).
  native_save_finish();
  deferred_save_unlisten(script_save_ended);
  int code = 0;
  switch (end) {
    case kEndScriptExit:
      host_timing_dump(&g_host_timing, stderr);
      code = g_host_services.input_script_exit_code ? g_host_services.input_script_exit_code() : 0;
      std::fprintf(stderr, "[input_script] exiting per script directive (code=%d)\n", code);
      break;
    case kEndUserQuit:
      if (app.window) SDL_HideWindow(app.window);
      audio_close();
      host_timing_dump(&g_host_timing, stderr);
      if (host_timing_dump_enabled())
        std::fprintf(stderr, "[session] loop ended: running=%d frame=%u\n", 0, frames);
      break;
    case kEndLimit:
      host_timing_dump(&g_host_timing, stderr);
      std::fprintf(stderr, "[session] loop ended: running=%d frame=%u\n", running, frames);
      break;
    default:
      host_timing_dump(&g_host_timing, stderr);
      std::fprintf(stderr, "[session] loop ended: running=%d frame=%u\n", 0, frames);
      break;
  }
  // The run's closing records, also after a script's EXIT: a scripted run
  // is checked by its digest and the rollback probe's summary too.
  if (env_switch_on("QUARVEL_RUN_DONE"))
    std::fprintf(stderr, "RUN_DONE frames=%u state=%016llx\n", frames,
                 (unsigned long long)host_machine_state_digest(nullptr));
  if (g_host_services.rb_probe_summary) g_host_services.rb_probe_summary();
  if (n.screenshot_at_exit) screenshot_at_exit(n.screenshot_at_exit);
  const bool exited = end == kEndScriptExit;
  if (app.frame_limit && !exited) std::fprintf(stderr, "[DONE] %u frames completed\n", frames);
  // A measurement is read from its record, so it has one however the run
  // ended.
  if (n.record) print_benchmark_record(n.record, frames);
  if (!exited && (end != kEndUserQuit || host_timing_dump_enabled())) {
    std::fprintf(
        stderr,
        "[INTERP] hybrid_jmp/call_interpret: %d total calls, %d unique true-miss addrs, %llu "
        "raw miss events\n",
        int(computed_jump_count), int(unique_miss_count()), (unsigned long long)floor_call_count());
    std::fprintf(stderr, "[VBLA] cvblank_fires=%llu VBla_Exit=%d VBla_Music=%d loc_B88=%d\n",
                 (unsigned long long)g_cvblank_fires, g_vbla_exit, g_vbla_music, g_loc_b88);
  }
  if (n.exec_coverage) write_exec_coverage(n.exec_coverage);
  // Also catches a change made in the very last frame, which no settle
  // check has seen yet. A benchmark never writes the file.
  if (n.battery_ram) run_output_done(n.battery_ram, sram_flush_on_exit() >= 0);
  if (app.command_server && g_host_services.cmd_server_stop) g_host_services.cmd_server_stop();
  // A capture the command server started is finished like the run's own.
  wav_capture_stop();
  // A run-time measurement that did not play every frame has failed, and
  // EXIT 0 must not pass it off as a whole one. A run that lost a write it
  // was asked for has failed too, whatever else ends it.
  if (code == 0 && o.measure_frames && frames != o.measure_frames) code = 2;
  const int status = run_outputs_finish(code);
  if (g_host_services.rewind_shutdown) g_host_services.rewind_shutdown();
  runtime_shutdown();
  audio_close();
  if (app.texture) SDL_DestroyTexture(app.texture);
  gamepads_close();
  if (app.renderer) SDL_DestroyRenderer(app.renderer);
  if (app.window) SDL_DestroyWindow(app.window);
  SDL_Quit();
  return status;
}

}  // namespace

int host_main(int argc, char** argv) {
  App& app = g_app;
  run_signals_install();
  run_outputs_clear();
  // 1. Executable directory, defaults, options.
  if (paths_init() < 0) return 1;
  input_defaults_init();
  const char* message = nullptr;
  int status = options_parse(argc, argv, env_switch_on("QUARVEL_YIELD_LOG"), &app.opts, &message);
  if (status != 0) {
    std::fputs(message, stderr);
    return status;
  }
  HostOptions& o = app.opts;
  if (o.help) {
    options_print_help(stdout, argv[0]);
    return options_help_status(stderr);
  }
  if (o.psg_vol_div_given) {
    audio_set_psg_divisor(o.psg_vol_div);
    options_report_psg_div(stderr, o.psg_vol_div, audio_psg_divisor() == o.psg_vol_div);
  }
  if (o.fresh_evidence) evidence_request_fresh();
  if (o.audio_backend_seen) std::fprintf(stderr, "[audio] --audio-backend is obsolete (one backend)\n");
  // Options this game record gives nothing to act on would run without effect.
  if (o.hash_on_mode && !(g_spec && g_spec->game_mode_addr))
    std::fprintf(stderr, "[options] --hash-on-mode needs the game-mode address, which this game does "
                         "not name; no mode hashes\n");
  if (o.snd_dump_vint && !(g_spec && g_spec->vblank_counter_addr))
    std::fprintf(stderr, "[options] --snd-dump-vint needs the VBlank counter address, which this game "
                         "does not name; no dump\n");
  if (!present_frame_choose(&app.present_dump_frame)) return 2;
  g_script_start = o.script_start;
  g_script_right = o.script_right;
  app.frame_limit = options_frame_limit(o);
  app.benchmarking = o.benchmark_frames != 0;

  // 2. Settings.
  settings_defaults();
  settings_load(path_beside_exe("settings.ini"));
  if (g_spec->settings_hook) g_spec->settings_hook(path_beside_exe("settings.ini"));

  // 3.-5. The ROM image.
  char chosen[kChosenPathBytes + 1];
  const char* rom_path = o.rom_path;
  if (!rom_path) {
    const int chose = file_dialog_choose_rom(g_spec->title, chosen, sizeof(chosen));
    if (chose < 0) return 1;  // the chooser answered; its answer is named
    if (chose == 0) {
      std::fprintf(stderr, "Usage: %s <rom.bin>  (or install zenity/kdialog for a file picker)\n",
                   EscapedText<>(argv[0]).c_str());
      std::fputs(kNoImageHint, stderr);
      return 1;
    }
    rom_path = chosen;
  }
  u8* rom = nullptr;
  long rom_size = 0;
  status = rom_read_file(rom_path, &rom, &rom_size);
  if (status != 0) return status;
  // No output of the run (script, server, F-keys, battery RAM, logs) may
  // replace or write into the image, under any name or link.
  output_protect_file(rom_path);
  {
    // A slip on the command line must not truncate the image itself.
    const struct {
      const char* option;
      const char* path;
    } outputs[] = {{"--framelog", o.framelog}, {"--wav", o.wav}, {"--exec-coverage-out", o.exec_coverage_out}};
    for (const auto& out : outputs) {
      if (output_is_protected(out.path)) {
        std::fprintf(stderr, "%s %s is the ROM image; refusing to overwrite it\n", out.option,
                     EscapedText<>(out.path).c_str());
        std::free(rom);
        return 2;
      }
    }
  }
  // Every output named on the command line or in the environment is
  // recorded before anything is started: two given one file are refused
  // before either is touched.
  if (!ask_named_outputs(o)) {
    std::free(rom);
    return 2;
  }
  char identity_msg[400];
  if (rom_identity_check(rom, rom_size, g_spec->title, g_spec->rom_size, g_spec->rom_crc32,
                         identity_msg, sizeof(identity_msg))) {
    std::fputs(identity_msg, stderr);
    std::free(rom);
    return 1;
  }
  {
    // The size alone lets any 1 MiB file through; one that cannot be the
    // game would play a black screen without a word.
    char vector_msg[kRomWarningBytes];
    if (!rom_reset_vector_check(rom, rom_size, rom_path, vector_msg, sizeof(vector_msg)))
      std::fputs(vector_msg, stderr);
  }
  // 6.-7. Input script and symbols.
  // A script that does not load would leave a run with a frame limit ending
  // in success having tested nothing; the loader has said why.
  if (o.input_script && !host_input_script_load(o.input_script)) {
    std::free(rom);
    return 2;
  }
  char sym_path[640];
  const int symbols = symbols_path_for_rom(rom_path, sym_path, sizeof(sym_path))
                          ? host_crash_report_load_symbols(sym_path)
                          : 0;
  if (!sym_path[0])
    std::fprintf(stderr,
                 "[crash_report] the symbol table's path beside %s would be longer than %zu "
                 "bytes; no symbols\n",
                 EscapedText<>(rom_path).c_str(), sizeof(sym_path) - 1);
  if (symbols > 0)
    std::fprintf(stderr, "[crash_report] loaded %d symbols from %s\n", symbols,
                 EscapedText<>(sym_path).c_str());

  // 8.-13. SDL, window, renderer, texture.
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", EscapedText<>(SDL_GetError()).c_str());
    return startup_fail(1);
  }
  // Without a display SDL settles on a driver that draws nowhere, and the
  // run would go on unseen until killed, ending "successfully".
  if (video_driver_unseen(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
    std::fprintf(stderr, kNoDisplayMessage, EscapedText<>(SDL_GetCurrentVideoDriver()).c_str());
    SDL_Quit();
    return startup_fail(1);
  }
  gamepads_open(int(g_spec->player_count));
  const char* title = (g_spec->title && *g_spec->title) ? g_spec->title : "Vemo Quarvel";
  video_env_config();
  {
    const bool check_desktop = app.benchmarking || g_settings.fullscreen == 0;
    SDL_Rect usable{0, 0, 0, 0};
    bool have_desktop = check_desktop && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
                        usable.h > 0;
    WindowPlan wp = window_plan(g_settings.window_scale, g_settings.aspect, have_desktop,
                                usable.w, usable.h);
    if (wp.report)
      std::fprintf(stderr, "[VIDEO] window scale %d -> %d to fit %dx%d desktop\n",
                   g_settings.window_scale, wp.scale, usable.w, usable.h);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (app.benchmarking) {
      flags |= SDL_WINDOW_HIDDEN;
    } else {
      flags |= (getenv("KTV_SCRIPT") && getenv("KTV_TEST_HIDDEN")) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
      if (g_settings.fullscreen == 2) flags |= SDL_WINDOW_FULLSCREEN;
      else if (g_settings.fullscreen == 1) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    app.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wp.w, wp.h, flags);
    if (!app.window) {
      std::fprintf(stderr, "SDL_CreateWindow: %s\n", EscapedText<>(SDL_GetError()).c_str());
      return startup_fail(1);
    }
    // Native is square pixels (a 10:7 picture), not 4:3: the line names the
    // aspect the window was sized for.
    std::fprintf(stderr, "[VIDEO] window %dx%d (%s)\n", wp.w, wp.h, aspect_name(g_settings.aspect));
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, g_settings.linear_filter ? "1" : "0");
  const bool want_vsync = !app.benchmarking && !o.runtime_uncapped;
  app.renderer = SDL_CreateRenderer(app.window, -1,
                                    SDL_RENDERER_ACCELERATED | (want_vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!app.renderer) app.renderer = SDL_CreateRenderer(app.window, -1, SDL_RENDERER_ACCELERATED);
  // Headless displays (dummy driver, bare X servers) offer only the software
  // renderer; it presents the same picture.
  if (!app.renderer) app.renderer = SDL_CreateRenderer(app.window, -1, SDL_RENDERER_SOFTWARE);
  if (!app.renderer) {
    std::fprintf(stderr, "SDL_CreateRenderer: %s\n", EscapedText<>(SDL_GetError()).c_str());
    return startup_fail(1);
  }
  {
    SDL_RendererInfo info{};
    const char* name = "(unknown)";
    int vsync = 0;
    if (SDL_GetRendererInfo(app.renderer, &info) == 0) {
      if (info.name) name = info.name;
      vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0;
    }
    app.vsync_on = vsync != 0;
    app.vsync_wanted = app.vsync_on;
    std::fprintf(stderr, "%s name=%s vsync=%d\n",
                 app.benchmarking ? "QUARVELRECOMP_BENCHMARK_RENDERER" : "[VIDEO] renderer",
                 EscapedText<>(name).c_str(), vsync);
  }
  present_logical_size(app.renderer);
  app.texture = SDL_CreateTexture(app.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  g_present.fb_stride, kFbRows);
  if (!app.texture) {
    std::fprintf(stderr, "SDL_CreateTexture: %s\n", EscapedText<>(SDL_GetError()).c_str());
    return startup_fail(1);
  }
  {
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    app.texture_whole = SDL_GetTextureScaleMode(app.texture, &mode) != 0 || mode != SDL_ScaleModeNearest;
  }
  // 14. Audio.
  if (!app.benchmarking) {
    if (audio_open(kAudioInternalRateHz) != 0 && o.measure_frames) {
      std::fprintf(stderr, "--measure-runtime requires a working audio device/mixer\n");
      SDL_Quit();
      return 2;
    }
    audio_set_volume(g_settings.volume);
  }
  // 15.-17. Machine, runtime, colour model, SRAM.
  machine_init();
  runtime_init(rom, std::size_t(rom_size));
  audio_chips_init();
  boop_reset();
  {
    const char* screen = env_value("QUARVEL_SCREEN");
    const int kind = screen_model_choose(screen, stderr);
    if (kind != kColorRaw) {
      color_model_build(&app.color_model, kind, -1.0);
      app.color_enabled = true;
      std::fprintf(stderr,
                   "[VIDEO-SCREEN] present-time color model '%s' ENABLED (present-only; raw VDP "
                   "output unchanged + still the oracle)\n",
                   EscapedText<>(screen).c_str());
    } else {
      color_model_build(&app.color_model, kColorRaw, -1.0);
    }
  }
  sram_from_header(&g_machine.bus);
  sram_set_range(&g_machine.bus, g_spec->sram_start, g_spec->sram_end);
  sram_load(rom_path);
  if (!app.benchmarking) sram_crash_flush_arm();
  std::free(rom);
  rom = nullptr;

  // 18. debug.ini.
  DebugIni ini;
  debug_ini_load(path_beside_exe("debug.ini"), &ini);
  g_interlace_display = interlace_display_choose(o.interlace_display, ini.interlace_display,
                                                 g_interlace_display, stderr);
  const double fps = target_fps_choose(o.target_fps, ini.target_fps, stderr);
  {
    s32 port = 0;
    if (command_server_port(ini.exists, o.port, ini.port, &port, stderr)) {
      if (host_command_server_available()) {
        g_host_services.cmd_server_start(port);
        app.command_server = true;
      } else {
        std::fprintf(stderr, "[cmd] the command server is not available in this build (port %d)\n", port);
      }
    }
  }
  g_pacing_accurate = pacing_choose(o.pacing, ini.pacing, g_pacing_accurate ? kPacingAccurate : kPacingFiber,
                                    stderr) == kPacingAccurate;

  // 19.-20. The logs and dumps the run was asked for, opened to grow until
  // the run ends, and the battery RAM, which the run owes its player.
  if (g_sram_file.present && !app.benchmarking &&
      !(g_named.battery_ram = run_output_ask(kOutputBatteryRam, g_sram_file.path))) {
    SDL_Quit();
    return 2;
  }
  open_growing_outputs(o);
  // 21.-22. Probe and rewind.
  if (g_host_services.rb_probe_set_replay) g_host_services.rb_probe_set_replay(&kProbeReplay);
  app.digest_every = env_switch_on("QUARVEL_RB_DIGEST_EVERY");
  {
    int enabled = g_settings.rewind_enabled;
    if (g_spec->save_unavailable && g_spec->save_unavailable()) enabled = 0;
    if (g_host_services.rewind_init)
      g_host_services.rewind_init(exe_dir(), enabled, g_settings.rewind_depth, g_settings.rewind_interval);
  }
  // 23. Into the loop.
  audio_set_enabled(o.turbo ? 0 : 1);
  host_timing_clear(&g_host_timing);
  app.clock = pacer_sdl_clock();
  pacer_init(&app.pacer, app.clock.frequency, fps);
  if (o.benchmark_frames || o.measure_frames) {
    app.bench_counter = SDL_GetPerformanceCounter();
    app.bench_cpu = process_cpu_seconds();
    app.bench_cycles = process_cpu_cycles();
  }

  // An unpaced run never waits for the display (Tab switches it per pass).
  if (app.vsync_wanted && !app.benchmarking && o.turbo) set_vsync(false);

  u32 frames = 0;
  int running = 1;
  native_set_settle_ticks(&kReplay);
  g_script_saves = ScriptSaves{};
  const LoopEnd end = frame_loop(&frames, &running);
  return finish_run(end, frames, running);
}
