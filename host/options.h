// Command line of the runner and the developer file debug.ini.
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/common/types.h"

struct HostOptions {
  s32 max_frames = 0;
  s32 benchmark_frames = 0;
  u32 measure_frames = 0;
  bool runtime_uncapped = false;
  bool turbo = false;
  s32 port = 0;
  double target_fps = 0.0;
  s32 snd_dump_frame = 0;
  s32 snd_dump_vint = 0;
  s32 hash_frames = 0;
  bool hash_on_mode = false;
  bool yield_log = false;
  // Texts point into argv, which lives as long as the process.
  const char* framelog = nullptr;
  const char* mem_write_log = nullptr;
  const char* wav = nullptr;
  const char* pacing = nullptr;
  const char* interlace_display = nullptr;
  const char* input_script = nullptr;
  const char* exec_coverage_out = nullptr;
  const char* rom_path = nullptr;
  s32 script_start = 0;
  s32 script_right = 0;
  // Requests that act at once while parsing; the caller carries them out in
  // argument order right after a successful parse.
  bool psg_vol_div_given = false;
  s32 psg_vol_div = 0;
  bool fresh_evidence = false;
  bool audio_backend_seen = false;
  // --help: print the option table and stop (status 0, or 3 when the table
  // could not be printed whole).
  bool help = false;
};

// The option table of --help.
void options_print_help(FILE* out, const char* program);
// The status of a --help run once the table went to stdout: 0 when it
// reached the standard output whole; else 3 after one line on err saying
// why (a full device, a closed pipe, a standard output closed at start).
int options_help_status(FILE* err);
// The line after the usage line: where a user without a game image starts.
inline constexpr const char* kNoImageHint =
    "No game image? scripts/demo builds and plays the demo game (build/demo/demo_game.bin).\n";

// Reads a decimal integer the way the command line and the settings files do:
// leading blanks and a sign allowed, stops at the first non-digit, a
// non-number reads as 0; values beyond the i32 range saturate.
s32 parse_int_prefix(const char* text);

// Parses argv[1..argc-1] into opts (which starts from its defaults) and runs
// the post-parse checks. yield_log_env is the flag taken from the environment
// before parsing. Returns 0 to go on; otherwise the exit status, with the
// message to print in *message (a full line ending in '\n').
int options_parse(int argc, char** argv, bool yield_log_env, HostOptions* opts,
                  const char** message);

// Frames after which the loop stops (0 = no limit).
u32 options_frame_limit(const HostOptions& opts);

// --psg-vol-div report line for the value and the audio side's verdict.
void options_report_psg_div(FILE* out, s32 value, bool accepted);

// debug.ini: present-flag plus the four keys.
struct DebugIni {
  bool exists = false;
  s32 port = 0;
  double target_fps = 0.0;
  char pacing[32] = {};
  char interlace_display[32] = {};
};

// Reads debug.ini lines from an open file. A line that does not count (more
// than 255 characters, a NUL byte, no '=', an unknown key, a port or rate
// that is no number, or 0, a pacing or interlace_display value of more than
// 31 characters) is named in one "[settings]" line on report (none when
// null); the key keeps its value. A file of CR line ends is named the same
// way and no key is read (see ini_line_check); it still exists.
void debug_ini_read(FILE* f, DebugIni* ini, FILE* report = stderr);
// Opens path; a missing file leaves ini->exists false.
void debug_ini_load(const char* path, DebugIni* ini);

enum InterlaceDisplay : int { kInterlaceTv = 0, kInterlaceRaw = 1 };
enum PacingMode : int { kPacingFiber = 0, kPacingAccurate = 1 };

// Interlace display mode from the option, else a non-empty debug.ini value,
// else current. Prints the warning and the "[display]" line to out.
int interlace_display_choose(const char* option, const char* ini_value, int current, FILE* out);
// Pacer frame rate: option > 0, else debug.ini > 0, else 59.94005994005994.
// A debug.ini rate outside 1..1000 is reported and ignored (the option's
// range is checked when parsing).
double target_fps_choose(double option, double ini_value, FILE* out);
// Pacing mode from the option, else a non-empty debug.ini value, else current.
int pacing_choose(const char* option, const char* ini_value, int current, FILE* out);
// Command-server port: option when non-zero, else debug.ini when non-zero,
// else 4382. Returns 0 when the chosen value lies outside 1..65535 (the
// server must then stay off rather than listen on a truncated port).
int command_port_choose(s32 option, s32 ini_value, s32* port_out, FILE* out);
// The server runs only with a debug.ini beside the executable: without one,
// a --port names it in one line and 0 comes back; with one, as
// command_port_choose.
int command_server_port(bool ini_exists, s32 option, s32 ini_value, s32* port_out, FILE* out);
// QUARVEL_SCREEN's colour model kind; unset or empty is raw, an unknown
// name is named in one "[options]" line and is raw.
int screen_model_choose(const char* value, FILE* out);

// Whether a window on SDL's chosen video driver can be seen by nobody
// while nobody asked for that: offscreen, dummy and evdev draw nowhere, and
// without a display SDL falls back to offscreen by itself. requested is
// SDL_VIDEODRIVER (a comma-separated list, any case; null when unset); a
// driver named there was asked for (headless tests, benchmarks).
bool video_driver_unseen(const char* driver, const char* requested);
// The one line said before such a run is refused (status 1).
inline constexpr const char* kNoDisplayMessage =
    "[VIDEO] no display: SDL's %s video driver shows the window to nobody; run with a display "
    "(DISPLAY or WAYLAND_DISPLAY), under xvfb-run, or headless with SDL_VIDEODRIVER=dummy\n";

constexpr double kDefaultTargetFps = 59.94005994005994;
// Frame rates the pacer accepts: slower rates would keep it asleep while quit
// requests wait; faster ones leave nothing to pace.
constexpr double kMinTargetFps = 1.0;
constexpr double kMaxTargetFps = 1000.0;
bool target_fps_in_range(double fps);
constexpr s32 kDefaultCommandPort = 4382;

// The --mem-write-log argument ("A-B,C,...@frames") split into ranges and a frame count.
struct MemWriteLogSpec {
  u32 lo[32];
  u32 hi[32];
  int count;
  int frames;
};
void mem_write_log_spec_parse(const char* spec, MemWriteLogSpec* out);
// Whether the whole argument is such a list: 1 to 32 addresses or
// ranges (automatic base, 32 bits at most) and an optional '@' with a frame
// count, in at most 255 characters. False with the reason in why; a why of
// kMemWriteLogWhyBytes holds every reason whole, with the piece of the list
// it quotes.
constexpr std::size_t kMemWriteLogWhyBytes = 255 + 64;
bool mem_write_log_spec_check(const char* spec, char* why, std::size_t cap);
