#include "host/services_install.h"

#include "diag/cmd_dispatch.h"
#include "diag/cmd_server.h"
#include "diag/fm_trace.h"
#include "diag/frame_ring.h"
#include "diag/input_script.h"
#include "diag/mem_write_log.h"
#include "diag/trace_stubs.h"
#include "host/present.h"
#include "host/services.h"
#include "host/state_menu_loop.h"
#include "persist/dumps.h"
#include "persist/native_save.h"
#include "persist/png_writer.h"
#include "persist/rb_probe.h"
#include "persist/rewind.h"
#include "persist/state_menu.h"
#include "persist/state_digest.h"

namespace {

// The per-tick digest of QUARVEL_RB_DIGEST_EVERY is computed for its cost
// only; nothing reads the record.
StateDigest g_tick_digest;
void tick_digest() { rb_state_digest(&g_tick_digest); }

u64 machine_digest_parts(StateDigestParts* out) {
  MachineStateDigest m;
  const u64 folded = machine_state_digest(&m);
  if (out) {
    const u64 parts[10] = {m.cpu, m.timing, m.work_ram, m.z80_registers, m.z80_ram,
                           m.bus, m.vdp,    m.fm,       m.psg,           m.audio_queue};
    for (int i = 0; i < 10; ++i) out->part[i] = parts[i];
  }
  return folded;
}

// Screenshots show the raw framebuffer of the last rendered frame, before
// the present-time colour model.
void last_frame(ScreenshotFrame* out) {
  *out = {g_present.raw_fb, g_present.frame_w, g_present.frame_h, g_present.fb_stride};
}

void frame_ring_capture_frame(u32 frame) { frame_ring_capture(frame); }

}  // namespace

void install_host_services() {
  HostServices& s = g_host_services;
  // Diagnostics and automation: input scripts.
  s.input_script_load = input_script_load;
  s.input_script_active = input_script_active;
  s.input_script_held = input_script_held;
  s.input_script_drives_player = input_script_drives_player;
  s.input_script_mouse = input_script_mouse;
  s.input_script_take_clicks = input_script_take_clicks;
  s.input_script_step = input_script_step;
  s.input_script_take_save = input_script_take_save;
  s.input_script_take_load = input_script_take_load;
  s.input_script_take_ram_dump = input_script_take_ram_dump;
  s.input_script_take_vram_dump = input_script_take_vram_dump;
  s.input_script_take_screenshot = input_script_take_screenshot;
  s.input_script_exit_requested = input_script_exit_requested;
  s.input_script_exit_code = input_script_exit_code;
  // Diagnostics and automation: trace logs and dump entries.
  s.mem_write_log_arm = mem_write_log_arm;
  s.mem_write_log_frame_end = mem_write_log_frame_end;
  s.fm_trace_frame_end = fm_trace_frame_end;
  s.chip_ring_dump = chip_ring_dump;
  s.snd_ring_dump = snd_ring_dump;
  s.z80_ram_dump = z80_ram_dump;
  // Diagnostics and automation: command server and frame ring.
  s.cmd_server_start = cmd_server_start;
  s.cmd_server_poll = cmd_server_poll;
  s.cmd_server_paused = cmd_server_paused;
  s.cmd_reply_frames_run = cmd_reply_frames_run;
  s.cmd_server_stop = cmd_server_stop;
  s.frame_ring_capture = frame_ring_capture_frame;
  // What the commands need of the host; the wrappers answer "not available"
  // for a service this build lacks.
  g_cmd_host_hooks.native_save = host_native_save;
  g_cmd_host_hooks.native_load = host_native_load;
  g_cmd_host_hooks.screenshot_write = host_screenshot_write;
  g_cmd_host_hooks.widescreen_flag_set = widescreen_flag_set;
  g_cmd_host_hooks.widescreen_custom_mode_set = widescreen_custom_mode_set;
  // State snapshots and persistence: save states, screenshots, dumps.
  s.native_save = native_save;
  s.native_load = native_load;
  s.screenshot_write = screenshot_write;
  screenshot_set_source(last_frame);
  s.ram_dump_write = ram_dump_write;
  s.vram_dump_write = vram_dump_write;
  s.png_write = png_write_as;
  // State snapshots and persistence: state digests.
  s.rb_state_digest = tick_digest;
  s.machine_state_digest = machine_digest_parts;
  // State snapshots and persistence: rewind ring, save-state menu, rollback
  // self-test and probe.
  s.rewind_init = rewind_init;
  s.rewind_capture = rewind_capture;
  s.rewind_shutdown = rewind_shutdown;
  s.rewind_menu_open = rewind_menu_open;
  s.slot_menu_open = slot_menu_open;
  s.slot_thumbnail_write = slot_thumbnail_write;
  s.state_menu_run = state_menu_run;
  s.rb_probe_set_replay = rb_probe_set_replay;
  s.rb_probe_wanted = rb_probe_wanted;
  s.rb_probe_arm = rb_probe_arm;
  s.rb_probe = rb_probe;
  s.rb_probe_summary = rb_probe_summary;
  s.rb_probe_cancel = rb_probe_cancel;
}
