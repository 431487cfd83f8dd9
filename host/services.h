// Seams to the persistence subsystem (save states, rewind, screenshots,
// dumps, rollback probe, state digests) and the diagnostics subsystem
// (command server, input scripts, trace logs, symbol table). Every entry
// starts null; the program's main fills those this build has
// (install_host_services, host/services_install.h), and the host_* wrappers
// below behave as "not available in this build" (with a message where a user
// asked for the feature) for any entry still null.
#pragma once
#include <cstddef>

#include "diag/cmd_poll_result.h"
#include "runtime/common/types.h"


struct StateDigestParts {
  u64 part[10];  // cpu, timing, work_ram, z80_registers, z80_ram, bus, vdp, fm, psg, audio_queue
};

struct TickCallbacks;
struct RunOutput;
struct SDL_Renderer;
struct SDL_Texture;

struct HostServices {
  // Diagnostics and automation.
  int (*input_script_load)(const char* path);
  int (*input_script_active)();
  u16 (*input_script_held)(int port);
  int (*input_script_drives_player)(int player);
  int (*input_script_mouse)(int* x, int* y);
  void (*input_script_take_clicks)(int* left, int* right);
  void (*input_script_step)(u32 frame, u8 (*peek8)(u32), u16 (*peek16)(u32),
                            void (*poke8)(u32, u8), void (*poke16)(u32, u16),
                            void (*poke32)(u32, u32));
  bool (*input_script_take_save)(char* path, std::size_t cap);
  bool (*input_script_take_load)(char* path, std::size_t cap);
  bool (*input_script_take_ram_dump)(char* path, std::size_t cap);
  bool (*input_script_take_vram_dump)(char* path, std::size_t cap);
  bool (*input_script_take_screenshot)(char* path, std::size_t cap);
  int (*input_script_exit_requested)();
  int (*input_script_exit_code)();
  int (*crash_report_load_symbols)(const char* csv_path);
  void (*cmd_server_start)(int port);
  void (*cmd_server_poll)(CommandPollResult* out);
  int (*cmd_server_paused)();
  void (*cmd_reply_frames_run)(int frames);
  void (*cmd_server_stop)();
  void (*frame_ring_capture)(u32 frame);
  int (*mem_write_log_arm)(const u32* lo, const u32* hi, int count, int frames, RunOutput* out);
  void (*mem_write_log_frame_end)();
  void (*fm_trace_frame_end)();
  const char* (*chip_ring_dump)(const char* name);  // nullptr: written; else why not
  const char* (*snd_ring_dump)(const char* name);
  const char* (*z80_ram_dump)(const char* name);
  // State snapshots and persistence.
  int (*native_save)(const char* name);
  int (*native_load)(const char* name);
  void (*slot_thumbnail_write)(int slot);
  int (*slot_menu_open)();
  int (*rewind_menu_open)();
  void (*state_menu_run)(SDL_Renderer* r, SDL_Texture* t, int* running, int turbo);
  void (*rewind_init)(const char* exe_dir, int enabled, int depth, int interval);
  void (*rewind_capture)(const u32* fb, int stride, int w, int h);
  void (*rewind_shutdown)();
  int (*screenshot_write)(const char* path);
  int (*ram_dump_write)(const char* path);
  int (*vram_dump_write)(const char* path);
  int (*png_write)(const char* tag, const char* path, const u32* argb, int w, int h, int stride,
                   char* why, size_t why_cap);
  void (*rb_probe_set_replay)(const TickCallbacks* cb);
  int (*rb_probe_wanted)();
  void (*rb_probe_arm)();
  void (*rb_probe)();
  void (*rb_probe_summary)();
  void (*rb_probe_cancel)();
  void (*rb_state_digest)();
  u64 (*machine_state_digest)(StateDigestParts* parts);
};

extern HostServices g_host_services;

// Wrappers used by the shell. Each one is safe with the entry absent.
int host_input_script_load(const char* path);
int host_input_script_active();
u16 host_input_script_held(int port);
int host_input_script_drives_player(int player);
int host_input_script_mouse(int* x, int* y);
void host_input_script_take_clicks(int* left, int* right);
// The diagnostics library's loader unless a test installed its own.
int host_crash_report_load_symbols(const char* csv_path);
int host_command_server_available();
int host_native_save(const char* name);
int host_native_load(const char* name);
void host_slot_thumbnail_write(int slot);
int host_slot_menu_open();
int host_rewind_menu_open();
int host_screenshot_write(const char* path);
// png_write_as under tag (0 written; -1 with the reason for the caller's
// line in why, why_cap bytes; -2 said in a line: a refusal, or no PNG output
// in this build).
int host_png_write(const char* tag, const char* path, const u32* argb, int w, int h, int stride,
                   char* why, size_t why_cap);
void host_chip_dumps(bool with_z80);
// True when a machine state digest can be computed in this build.
bool host_state_digest_available();
u64 host_machine_state_digest(StateDigestParts* parts);
