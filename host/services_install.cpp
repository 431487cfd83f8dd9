#include "host/services_install.h"

#include "diag/input_script.h"
#include "diag/mem_write_log.h"
#include "diag/fm_trace.h"
#include "diag/trace_stubs.h"
#include "host/services.h"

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
}
