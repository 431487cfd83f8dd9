#include "host/services_install.h"

#include "diag/cmd_dispatch.h"
#include "diag/cmd_server.h"
#include "diag/frame_ring.h"
#include "host/present.h"
#include "host/services.h"

namespace {
void frame_ring_capture_frame(u32 frame) { frame_ring_capture(frame); }
}  // namespace

void install_host_services() {
  HostServices& s = g_host_services;
  // Command server and frame ring.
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
}
