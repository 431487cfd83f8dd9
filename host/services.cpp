/*
 * Holds the one table of host function pointers and wraps each entry, so callers behave the same
 * whether or not a subsystem was installed. The table starts zeroed, so each wrapper falls back
 * until its entry is filled in. A wrapper calls its entry when it is set. Otherwise it returns a
 * neutral value (0, or -2 for PNG output). Where a user asked for the feature, it also writes a
 * line to stderr, in some cases only once per kind.
 */
#include "host/services.h"

#include <cstdio>
#include <cstring>

#include "diag/crash_report.h"
#include "runtime/common/text_escape.h"

// Value-initialised, so every pointer starts null and each wrapper tests its entry before calling
// it.
HostServices g_host_services = {};

namespace {
// A missing feature is announced once per kind so that a held key does not
// flood the console.
void say_once(bool* said, const char* line) {
  // The flag is set before printing, so every later call with the same flag returns silently for
  // the rest of the run.
  if (*said) return;
  *said = true;
  std::fputs(line, stderr);
}
bool g_said_script, g_said_shot, g_said_dump;
}  // namespace

int host_input_script_load(const char* path) {
  if (g_host_services.input_script_load) return g_host_services.input_script_load(path);
  std::fprintf(stderr,
               "[input_script] input scripts are not available in this build (%s ignored)\n",
               EscapedText<>(path ? path : "").c_str());
  g_said_script = true;
  return 0;
}

int host_input_script_active() {
  return g_host_services.input_script_active ? g_host_services.input_script_active() : 0;
}

u16 host_input_script_held(int port) {
  return g_host_services.input_script_held ? g_host_services.input_script_held(port) : 0;
}

int host_input_script_drives_player(int player) {
  return g_host_services.input_script_drives_player
             ? g_host_services.input_script_drives_player(player)
             : 0;
}

int host_input_script_mouse(int* x, int* y) {
  return g_host_services.input_script_mouse ? g_host_services.input_script_mouse(x, y) : 0;
}

// Both counts are cleared first, so the caller reads zero clicks when there is no entry or the
// entry leaves them untouched.
void host_input_script_take_clicks(int* left, int* right) {
  *left = 0;
  *right = 0;
  if (g_host_services.input_script_take_clicks) g_host_services.input_script_take_clicks(left, right);
}

int host_crash_report_load_symbols(const char* csv_path) {
  // Crash reports are part of every build; only a test replaces the loader.
  return g_host_services.crash_report_load_symbols
             ? g_host_services.crash_report_load_symbols(csv_path)
             : crash_report_load_symbols(csv_path);
}

int host_command_server_available() {
  // Both start and poll are needed: a build with a start entry but no poll entry reports 0.
  return g_host_services.cmd_server_start && g_host_services.cmd_server_poll ? 1 : 0;
}

// Saves, loads and menus come from single key presses, so each request is
// answered: a user must never take a later silent press for a save.
int host_native_save(const char* name) {
  if (g_host_services.native_save) return g_host_services.native_save(name);
  std::fprintf(stderr, "[SAVE] save states are not available in this build; %s not saved\n",
               EscapedText<>(name ? name : "").c_str());
  return 0;
}

int host_native_load(const char* name) {
  if (g_host_services.native_load) return g_host_services.native_load(name);
  std::fprintf(stderr, "[LOAD] save states are not available in this build; %s not loaded\n",
               EscapedText<>(name ? name : "").c_str());
  return 0;
}

void host_slot_thumbnail_write(int slot) {
  if (g_host_services.slot_thumbnail_write) g_host_services.slot_thumbnail_write(slot);
}

int host_slot_menu_open() {
  if (g_host_services.slot_menu_open) return g_host_services.slot_menu_open();
  std::fputs("[SAVE] the save-slot menu is not available in this build\n", stderr);
  return 0;
}

int host_rewind_menu_open() {
  if (g_host_services.rewind_menu_open) return g_host_services.rewind_menu_open();
  std::fputs("[rewind] the rewind menu is not available in this build\n", stderr);
  return 0;
}

int host_screenshot_write(const char* path) {
  if (g_host_services.screenshot_write) return g_host_services.screenshot_write(path);
  // This shares g_said_shot with host_png_write, so after either notice the other one is never
  // printed.
  say_once(&g_said_shot, "[SCREENSHOT] screenshots are not available in this build\n");
  return 0;
}

int host_png_write(const char* tag, const char* path, const u32* argb, int w, int h, int stride,
                   char* why, size_t why_cap) {
  if (g_host_services.png_write)
    return g_host_services.png_write(tag, path, argb, w, h, stride, why, why_cap);
  say_once(&g_said_shot, "[SCREENSHOT] PNG output is not available in this build\n");
  // Per the header, -2 means a line was already printed, so the caller should not add its own.
  return -2;  // said in that line
}

void host_chip_dumps(bool with_z80) {
  // The wrapper goes on if either ring dump exists, and each dump then runs only when its own
  // entry is set.
  if (!g_host_services.chip_ring_dump && !g_host_services.snd_ring_dump) {
    say_once(&g_said_dump, "[CHIP] chip and sound ring dumps are not available in this build\n");
    return;
  }
  // The reason strings the dump entries return are not read here.
  if (g_host_services.chip_ring_dump) g_host_services.chip_ring_dump("chip_ring.txt");
  if (g_host_services.snd_ring_dump) g_host_services.snd_ring_dump("snd_ring.txt");
  // The Z80 RAM dump needs both the with_z80 request and its own entry; a missing entry is not
  // announced.
  if (with_z80 && g_host_services.z80_ram_dump) g_host_services.z80_ram_dump("z80_ram.bin");
}

bool host_state_digest_available() { return g_host_services.machine_state_digest != nullptr; }

u64 host_machine_state_digest(StateDigestParts* parts) {
  // Parts are zeroed first, so with no digest entry the caller gets ten zero parts and a result of
  // 0.
  if (parts) std::memset(parts, 0, sizeof(*parts));
  return g_host_services.machine_state_digest ? g_host_services.machine_state_digest(parts) : 0;
}
