// User settings (settings.ini beside the executable) and the name tables of
// aspects and widescreen modes.
#pragma once
#include <cstdio>
#include <type_traits>

#include "runtime/common/types.h"

enum PadBindingKind : s32 { kBindNone = 0, kBindButton = 1, kBindAxis = 2 };

struct PadBinding {
  s32 kind;   // PadBindingKind
  s32 index;  // controller button or axis number
  s32 sign;   // axis: negative = lower half
};

constexpr int kButtonCount = 12;
constexpr int kPlayerCount = 6;

struct PlayerInputRecord {
  s32 device;    // bit 0 keyboard, bit 1 game controller
  s32 pad_type;  // 1 = six-button pad
  s32 deadzone;  // percent, clamped to 0..100 when used
  s32 key[kButtonCount];
  PadBinding pad[kButtonCount];
};

struct SettingsBlock {
  s32 window_scale;
  s32 fullscreen;
  s32 linear_filter;
  s32 widescreen;
  s32 widescreen_cells;
  s32 aspect;
  s32 hud_stretch;
  s32 hud_rows;
  s32 mouse_menus;
  s32 ws_mod_enabled;
  s32 ws_mod_aspect;
  s32 volume;
  s32 skip_launcher;
  s32 rewind_enabled;
  s32 rewind_depth;
  s32 rewind_interval;
  PlayerInputRecord player[kPlayerCount];
};
static_assert(std::is_standard_layout_v<SettingsBlock>);

extern SettingsBlock g_settings;

// Console button ids: Up Down Left Right A B C Start X Y Z Mode.
enum ButtonId : int {
  kBtnUp = 0, kBtnDown, kBtnLeft, kBtnRight, kBtnA, kBtnB, kBtnC, kBtnStart,
  kBtnX, kBtnY, kBtnZ, kBtnMode,
};
u16 button_mask(int id);
const char* button_name(int id);

// The six default player records (run before settings_defaults).
void input_defaults_init();
void input_defaults_fill(SettingsBlock* s);
void settings_defaults();
void settings_defaults_fill(SettingsBlock* s);
// Reads path into g_settings; 1 when it was opened (whatever its lines
// hold), 0 when it cannot be opened.
int settings_load(const char* path);
// Reads an open settings file into s (over whatever s holds). A line that
// does not count (more than 511 characters, a NUL byte, an unknown section
// or key, a value that is no number or lies outside its key's range, a name
// that is no aspect or binding, text after a section header) is named in one
// "[settings]" line on report (none when null), with the file name and line
// number; its key keeps the value it had. A file whose first line holds a
// carriage return before more text (lines ended by CR alone) is named the
// same way and changes nothing (see ini_line_check).
void settings_read(FILE* f, SettingsBlock* s, FILE* report = stderr,
                   const char* file = "settings.ini");

// Aspect table: ids 0-5 "native", "4:3", "16:10", "16:9", "21:9", "32:9".
constexpr int kAspectCount = 6;
const char* aspect_name(int id);
void aspect_ratio(int id, int* num, int* den);
int aspect_parse(const char* text);

// Widescreen mod modes "fit", "16:9", "21:9", "32:9" ("adaptive" = 0).
int ws_mod_parse(const char* text);
void ws_mod_report(void (*callback)(const char* name, int index, void* user), void* user);
