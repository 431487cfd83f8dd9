#include "host/settings.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/ini_line.h"
#include "host/options.h"
#include "persist/rewind.h"
#include "runtime/common/output_file.h"

SettingsBlock g_settings;

namespace {

const char* const kButtonNames[kButtonCount] = {"Up", "Down", "Left",  "Right", "A", "B",
                                                "C",  "Start", "X",    "Y",     "Z", "Mode"};
// Pad-word bits by button id: the console's bit order is not the id order.
const u16 kButtonMasks[kButtonCount] = {0x001, 0x002, 0x004, 0x008, 0x040, 0x010,
                                        0x020, 0x080, 0x100, 0x200, 0x400, 0x800};

const char* const kAspectNames[kAspectCount] = {"native", "4:3", "16:10", "16:9", "21:9", "32:9"};
const int kAspectNum[kAspectCount] = {0, 4, 16, 16, 21, 32};
const int kAspectDen[kAspectCount] = {0, 3, 10, 9, 9, 9};

const char* const kWsModNames[4] = {"fit", "16:9", "21:9", "32:9"};

const s32 kP1Keys[kButtonCount] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
const s32 kP2Keys[kButtonCount] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
const s32 kPadButtons[kButtonCount] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_trailing_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char* trim(char* s) {
  while (is_blank(*s)) ++s;
  std::size_t n = std::strlen(s);
  while (n > 0 && is_trailing_space(s[n - 1])) s[--n] = '\0';
  return s;
}

enum Section { kSecNone, kSecVideo, kSecAudio, kSecLauncher, kSecWsMod, kSecRewind, kSecInput };

// Where a line that does not count is named: one "[settings]" line each.
struct Report {
  FILE* out;
  const char* file;
  int line;
  const char* section;
};

void report_value(const Report& r, const char* key, const char* value, const char* problem) {
  if (!r.out) return;
  std::fprintf(r.out, "[settings] %s line %d: [%s] %s=%s %s; ignored\n", r.file, r.line, r.section,
               key, value, problem);
}

// An integer setting: a sign and digits, then the end of the value or a
// blank (a remark may follow it: "volume=80 quiet" reads 80). "abc", "1.5"
// or "80%" are no integer: read as 0 or cut short they would quietly stand
// for a value nobody wrote.
bool setting_int(const char* value, s32* out) {
  const char* p = value;
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p != '\0' && !is_blank(*p)) return false;
  const s32 v = parse_int_prefix(value);
  if ((v == INT32_MAX || v == INT32_MIN) && std::strtoll(value, nullptr, 10) != v) return false;
  *out = v;
  return true;
}

// An integer key: its range, or any integer for a flag (non-zero is on).
enum IntRule { kRange, kFlag };
struct IntKey {
  Section section;
  const char* key;
  s32 SettingsBlock::*field;
  IntRule rule;
  s32 lo, hi;
};
const IntKey kIntKeys[] = {
    {kSecVideo, "window_scale", &SettingsBlock::window_scale, kRange, 1, 8},
    {kSecVideo, "fullscreen", &SettingsBlock::fullscreen, kRange, 0, 2},
    {kSecVideo, "linear_filter", &SettingsBlock::linear_filter, kFlag, 0, 0},
    {kSecVideo, "widescreen", &SettingsBlock::widescreen, kFlag, 0, 0},
    // Used only when above 0; nothing else to refuse.
    {kSecVideo, "widescreen_cells", &SettingsBlock::widescreen_cells, kRange, INT32_MIN, INT32_MAX},
    {kSecVideo, "hud_stretch", &SettingsBlock::hud_stretch, kFlag, 0, 0},
    {kSecVideo, "hud_rows", &SettingsBlock::hud_rows, kRange, 0, 224},
    {kSecVideo, "mouse_menus", &SettingsBlock::mouse_menus, kFlag, 0, 0},
    {kSecAudio, "volume", &SettingsBlock::volume, kRange, 0, 100},
    {kSecLauncher, "skip_launcher", &SettingsBlock::skip_launcher, kRange, INT32_MIN, INT32_MAX},
    // Only exactly 1 turns the mod on, so 2 would read as off.
    {kSecWsMod, "enabled", &SettingsBlock::ws_mod_enabled, kRange, 0, 1},
    {kSecRewind, "enabled", &SettingsBlock::rewind_enabled, kFlag, 0, 0},
    // The ring's own limits (rewind_init clamps to them without a word).
    {kSecRewind, "depth", &SettingsBlock::rewind_depth, kRange, 4, kRewindDepthMax},
    {kSecRewind, "interval", &SettingsBlock::rewind_interval, kRange, 1, 60},
};

// Reads an integer within [lo, hi] into *out, or names the value and
// leaves *out as it was.
void read_int(const Report& r, const char* key, const char* value, s32 lo, s32 hi, s32* out) {
  s32 v = 0;
  char problem[64];
  if (!setting_int(value, &v)) {
    report_value(r, key, value, "is not a whole number");
  } else if (v < lo || v > hi) {
    std::snprintf(problem, sizeof problem, "is outside %d..%d", lo, hi);
    report_value(r, key, value, problem);
  } else {
    *out = v;
  }
}

// pad.<Button>: "button:N", "axis:N", "axis:N:-" (lower half), "axis:N:+",
// or "none" (or nothing) to unbind. Returns false for any other text.
bool pad_binding_parse(const char* value, PadBinding* b) {
  if (!*value || !std::strcmp(value, "none")) {
    *b = PadBinding{kBindNone, 0, 0};
    return true;
  }
  s32 index = 0;
  if (!std::strncmp(value, "button:", 7)) {
    if (!setting_int(value + 7, &index) || index < 0 || index >= SDL_CONTROLLER_BUTTON_MAX)
      return false;
    *b = PadBinding{kBindButton, index, 0};
    return true;
  }
  if (std::strncmp(value, "axis:", 5) != 0) return false;
  const char* p = value + 5;
  if (*p < '0' || *p > '9') return false;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (index < 100) index = index * 10 + (*p - '0');  // far past the axis count: refused below
  s32 sign = 1;
  if (*p == ':' && (p[1] == '-' || p[1] == '+')) {
    sign = p[1] == '-' ? -1 : 1;
    p += 2;
  }
  if ((*p != '\0' && !is_blank(*p)) || index >= SDL_CONTROLLER_AXIS_MAX) return false;
  *b = PadBinding{kBindAxis, index, sign};
  return true;
}

int button_id_of(const char* name) {
  for (int i = 0; i < kButtonCount; ++i)
    if (std::strcmp(name, kButtonNames[i]) == 0) return i;
  return -1;
}

void apply_input_key(const Report& r, PlayerInputRecord* p, const char* key, const char* value) {
  if (!std::strcmp(key, "device")) {
    read_int(r, key, value, 0, 3, &p->device);
  } else if (!std::strcmp(key, "pad_type")) {
    read_int(r, key, value, 0, 1, &p->pad_type);
  } else if (!std::strcmp(key, "deadzone")) {
    read_int(r, key, value, 0, 100, &p->deadzone);
  } else if (!std::strncmp(key, "key.", 4) && button_id_of(key + 4) >= 0) {
    read_int(r, key, value, 0, SDL_NUM_SCANCODES - 1, &p->key[button_id_of(key + 4)]);
  } else if (!std::strncmp(key, "pad.", 4) && button_id_of(key + 4) >= 0) {
    PadBinding b{};
    if (pad_binding_parse(value, &b))
      p->pad[button_id_of(key + 4)] = b;
    else
      report_value(r, key, value, "is not a binding (button:N, axis:N, axis:N:-, none)");
  } else if (r.out) {
    std::fprintf(r.out, "[settings] %s line %d: [%s] has no key %s; ignored\n", r.file, r.line,
                 r.section, key);
  }
}

}  // namespace

u16 button_mask(int id) { return (id >= 0 && id < kButtonCount) ? kButtonMasks[id] : 0; }
const char* button_name(int id) { return (id >= 0 && id < kButtonCount) ? kButtonNames[id] : "?"; }

void input_defaults_fill(SettingsBlock* s) {
  for (int p = 0; p < kPlayerCount; ++p) {
    PlayerInputRecord& r = s->player[p];
    r = PlayerInputRecord{};
    r.device = (p == 0) ? 3 : (p == 1 ? 0 : 2);
    r.pad_type = 0;
    r.deadzone = 25;
    for (int b = 0; b < kButtonCount; ++b) {
      r.key[b] = (p == 0) ? kP1Keys[b] : (p == 1 ? kP2Keys[b] : 0);
      r.pad[b] = PadBinding{kBindButton, kPadButtons[b], 0};
    }
  }
}

void input_defaults_init() { input_defaults_fill(&g_settings); }

void settings_defaults_fill(SettingsBlock* s) {
  s->window_scale = 2;
  s->fullscreen = 0;
  s->linear_filter = 0;
  s->widescreen = 0;
  s->widescreen_cells = 8;
  s->aspect = 0;
  s->hud_stretch = 1;
  s->hud_rows = 40;
  s->mouse_menus = 1;
  s->ws_mod_enabled = 0;
  s->ws_mod_aspect = 0;
  s->volume = 100;
  s->skip_launcher = 0;
  s->rewind_enabled = 1;
  s->rewind_depth = 60;
  s->rewind_interval = 6;
}

void settings_defaults() { settings_defaults_fill(&g_settings); }

void settings_read(FILE* f, SettingsBlock* s, FILE* report, const char* file) {
  char buf[512];
  Section sec = kSecNone;
  char section[512] = "";
  bool section_seen = false;  // a header was read (known or not)
  int player = -1;
  bool at_start = true;
  Report r{report, file ? file : "settings.ini", 0, section};
  while (ini_line_read(f, buf, sizeof(buf), &at_start)) {
    ++r.line;
    char* line = trim(buf);
    if (!*line || *line == '#' || *line == ';') continue;
    char* close = *line == '[' ? std::strchr(line, ']') : nullptr;
    if (*line == '[' && !close) {
      // The section stays as it was.
      if (report)
        std::fprintf(report, "[settings] %s line %d: \"%s\" has no ']'; ignored\n", r.file, r.line, line);
      continue;
    }
    if (close) {
      *close = '\0';
      const char* name = line + 1;
      std::snprintf(section, sizeof section, "%s", name);
      section_seen = true;
      player = -1;
      if (!std::strcmp(name, "video")) sec = kSecVideo;
      else if (!std::strcmp(name, "audio")) sec = kSecAudio;
      else if (!std::strcmp(name, "launcher")) sec = kSecLauncher;
      else if (!std::strcmp(name, "mods.widescreen")) sec = kSecWsMod;
      else if (!std::strcmp(name, "rewind")) sec = kSecRewind;
      else if (!std::strncmp(name, "input.p", 7) && name[7] >= '1' && name[7] <= '6' && !name[8]) {
        sec = kSecInput;
        player = name[7] - '1';
      } else {
        sec = kSecNone;
        if (report)
          std::fprintf(report,
                       "[settings] %s line %d: [%s] is not a section (video, audio, launcher, "
                       "mods.widescreen, rewind, input.p1 to input.p6); its keys are ignored\n",
                       r.file, r.line, name);
      }
      continue;
    }
    char* eq = std::strchr(line, '=');
    if (!eq) {
      if (report)
        std::fprintf(report, "[settings] %s line %d: \"%s\" is neither [section] nor key=value; ignored\n",
                     r.file, r.line, line);
      continue;
    }
    *eq = '\0';
    const char* key = trim(line);
    const char* value = trim(eq + 1);
    if (sec == kSecNone) {
      // Keys of an unknown section were named with its header.
      if (!section_seen && report)
        std::fprintf(report, "[settings] %s line %d: %s comes before any section; ignored\n", r.file,
                     r.line, key);
      continue;
    }
    if (sec == kSecInput) {
      apply_input_key(r, &s->player[player], key, value);
      continue;
    }
    bool known = false;
    for (const IntKey& k : kIntKeys) {
      if (k.section != sec || std::strcmp(key, k.key) != 0) continue;
      known = true;
      if (k.rule == kFlag) {
        s32 v = 0;
        if (setting_int(value, &v))
          s->*k.field = v != 0;
        else
          report_value(r, key, value, "is not a whole number (0 off, 1 on)");
      } else {
        read_int(r, key, value, k.lo, k.hi, &(s->*k.field));
      }
    }
    if (known) continue;
    if (sec == kSecVideo && !std::strcmp(key, "aspect")) {
      // Empty is native; "off" and "4x3" are 4:3.
      const int id = aspect_parse(value);
      if (id != 0 || !*value || !std::strcmp(value, "native"))
        s->aspect = id;
      else
        report_value(r, key, value, "is not an aspect (native, 4:3, 16:10, 16:9, 21:9, 32:9)");
    } else if (sec == kSecWsMod && !std::strcmp(key, "aspect")) {
      const int m = ws_mod_parse(value);
      if (m >= 0)
        s->ws_mod_aspect = m;
      else
        report_value(r, key, value, "is not a widescreen mode (adaptive, fit, 16:9, 21:9, 32:9)");
    } else if (report) {
      std::fprintf(report, "[settings] %s line %d: [%s] has no key %s; ignored\n", r.file, r.line,
                   section, key);
    }
  }
}

int settings_load(const char* path) {
  if (!path || !*path) return 0;
  char why[96];
  FILE* f = input_file_open(path, why, sizeof why);  // never waits on a FIFO
  if (!f) return 0;
  settings_read(f, &g_settings, stderr, "settings.ini");
  std::fclose(f);
  return 1;
}

const char* aspect_name(int id) { return (id >= 0 && id < kAspectCount) ? kAspectNames[id] : "native"; }

void aspect_ratio(int id, int* num, int* den) {
  bool ok = id >= 0 && id < kAspectCount;
  if (num) *num = ok ? kAspectNum[id] : 0;
  if (den) *den = ok ? kAspectDen[id] : 0;
}

int aspect_parse(const char* text) {
  if (!text || !*text) return 0;
  if (!std::strcmp(text, "off") || !std::strcmp(text, "4x3")) return 1;
  for (int i = 0; i < kAspectCount; ++i)
    if (!std::strcmp(text, kAspectNames[i])) return i;
  return 0;
}

int ws_mod_parse(const char* text) {
  if (!text) return -1;
  if (!std::strcmp(text, "adaptive")) return 0;
  for (int i = 0; i < 4; ++i)
    if (!std::strcmp(text, kWsModNames[i])) return i;
  return -1;
}

void ws_mod_report(void (*callback)(const char* name, int index, void* user), void* user) {
  if (!g_settings.ws_mod_enabled) {
    callback("off", 0, user);
    return;
  }
  int i = g_settings.ws_mod_aspect;
  if (i < 0 || i > 3) i = 0;
  callback(kWsModNames[i], i, user);
}
