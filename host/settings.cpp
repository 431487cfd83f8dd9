#include "host/settings.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/ini_line.h"
#include "host/options.h"
#include "persist/rewind.h"
#include "runtime/common/output_file.h"
#include "runtime/common/text_escape.h"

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

// Names a line whose value is not what the key takes, and says what the
// program makes of it instead (`outcome`: "ignored", "8 is used", ...).
void report_value(const Report& r, const char* key, const char* value, const char* problem,
                  const char* outcome) {
  if (!r.out) return;
  std::fprintf(r.out, "[settings] %s line %d: [%s] %s=%s %s; %s\n", EscapedText<>(r.file).c_str(),
               r.line, EscapedText<>(r.section).c_str(), EscapedText<>(key).c_str(),
               EscapedText<>(value).c_str(), problem, outcome);
}

// An integer written as one: a sign and digits, then the end of the value
// or a blank (a remark may follow it: "volume=80 quiet" reads 80).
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

s32 clamp_to(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// How a key's integer is used. The file's values keep the meaning they have
// always had (the integer conversion reads a leading number, anything else
// as 0; ranges are clamped); a value that is not written as such an integer,
// or lies outside its range, is named with what is used instead.
enum IntRule {
  kClamped,     // clamped into lo..hi (on reading or where it is used)
  kFlag,        // non-zero is on
  kExactlyOne,  // only exactly 1 is on
  kAnyInt,      // any integer
};
struct IntKey {
  Section section;
  const char* key;
  s32 SettingsBlock::*field;
  IntRule rule;
  s32 lo, hi;
  bool clamp_on_read;  // stored clamped; otherwise stored as read, clamped by its user
};
const IntKey kIntKeys[] = {
    {kSecVideo, "window_scale", &SettingsBlock::window_scale, kClamped, 1, 8, false},
    {kSecVideo, "fullscreen", &SettingsBlock::fullscreen, kClamped, 0, 2, true},
    {kSecVideo, "linear_filter", &SettingsBlock::linear_filter, kFlag, 0, 0, false},
    {kSecVideo, "widescreen", &SettingsBlock::widescreen, kFlag, 0, 0, false},
    // Used only when above 0.
    {kSecVideo, "widescreen_cells", &SettingsBlock::widescreen_cells, kAnyInt, 0, 0, false},
    {kSecVideo, "hud_stretch", &SettingsBlock::hud_stretch, kFlag, 0, 0, false},
    {kSecVideo, "hud_rows", &SettingsBlock::hud_rows, kClamped, 0, 224, false},
    {kSecVideo, "mouse_menus", &SettingsBlock::mouse_menus, kFlag, 0, 0, false},
    {kSecAudio, "volume", &SettingsBlock::volume, kClamped, 0, 100, false},
    {kSecLauncher, "skip_launcher", &SettingsBlock::skip_launcher, kAnyInt, 0, 0, false},
    {kSecWsMod, "enabled", &SettingsBlock::ws_mod_enabled, kExactlyOne, 0, 1, false},
    {kSecRewind, "enabled", &SettingsBlock::rewind_enabled, kFlag, 0, 0, false},
    // The ring's own limits, which rewind_init clamps to.
    {kSecRewind, "depth", &SettingsBlock::rewind_depth, kClamped, 4, kRewindDepthMax, false},
    {kSecRewind, "interval", &SettingsBlock::rewind_interval, kClamped, 1, 60, false},
};

// Reads an integer key's value into *out as its rule takes it, naming a
// value that is no such integer or lies outside the key's range.
void read_int_key(const Report& r, const IntKey& k, const char* value, s32* out) {
  s32 v = 0;
  const bool whole = setting_int(value, &v);
  if (!whole) v = parse_int_prefix(value);
  char problem[48];
  char outcome[64];
  problem[0] = outcome[0] = '\0';
  switch (k.rule) {
    case kClamped: {
      const s32 used = clamp_to(v, k.lo, k.hi);
      *out = k.clamp_on_read ? used : v;
      if (!whole)
        std::snprintf(problem, sizeof problem, "is not a whole number (%d..%d)", k.lo, k.hi);
      else if (used != v)
        std::snprintf(problem, sizeof problem, "is outside %d..%d", k.lo, k.hi);
      std::snprintf(outcome, sizeof outcome, "%d is used", used);
      break;
    }
    case kFlag:
      *out = v != 0;
      if (!whole) std::snprintf(problem, sizeof problem, "is not a whole number (0 off, 1 on)");
      std::snprintf(outcome, sizeof outcome, "read as %d: %s", v, v ? "on" : "off");
      break;
    case kExactlyOne:
      *out = v == 1;
      if (!whole || (v != 0 && v != 1)) std::snprintf(problem, sizeof problem, "is not 0 or 1");
      std::snprintf(outcome, sizeof outcome, "%s", v == 1 ? "on" : "off");
      break;
    case kAnyInt:
      *out = v;
      if (!whole) std::snprintf(problem, sizeof problem, "is not a whole number");
      std::snprintf(outcome, sizeof outcome, "read as %d", v);
      break;
  }
  if (problem[0]) report_value(r, k.key, value, problem, outcome);
}

// pad.<Button> as the file format reads it: "button:N", "axis:N", "axis:N:-"
// (its lower half); any other text leaves the button unbound.
PadBinding pad_binding_read(const char* value) {
  PadBinding b{kBindNone, 0, 0};
  if (std::strncmp(value, "button:", 7) == 0) {
    b.kind = kBindButton;
    b.index = parse_int_prefix(value + 7);
  } else if (std::strncmp(value, "axis:", 5) == 0) {
    b.kind = kBindAxis;
    b.index = parse_int_prefix(value + 5);
    const char* last_colon = std::strrchr(value, ':');
    b.sign = (last_colon[1] == '-') ? -1 : 1;
  }
  return b;
}

// Whether a binding is written the way the file format means it: "button:N"
// or "axis:N" with N a controller's button or axis, "axis:N:-"/"axis:N:+",
// or "none" (or nothing) to unbind.
bool pad_binding_well_formed(const char* value) {
  if (!*value || !std::strcmp(value, "none")) return true;
  s32 index = 0;
  if (!std::strncmp(value, "button:", 7))
    return setting_int(value + 7, &index) && index >= 0 && index < SDL_CONTROLLER_BUTTON_MAX;
  if (std::strncmp(value, "axis:", 5) != 0) return false;
  const char* p = value + 5;
  if (*p < '0' || *p > '9') return false;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (index < 100) index = index * 10 + (*p - '0');  // far past the axis count: refused below
  if (*p == ':' && (p[1] == '-' || p[1] == '+')) p += 2;
  return (*p == '\0' || is_blank(*p)) && index < SDL_CONTROLLER_AXIS_MAX;
}

int button_id_of(const char* name) {
  for (int i = 0; i < kButtonCount; ++i)
    if (std::strcmp(name, kButtonNames[i]) == 0) return i;
  return -1;
}

// An integer of an input section, kept as read (its users bound it);
// named with what it then means when it is not written as a whole number
// or lies outside lo..hi.
void read_input_int(const Report& r, const char* key, const char* value, s32 lo, s32 hi,
                    s32* out, const char* (*meaning)(s32 v, char* buf, size_t size)) {
  s32 v = 0;
  const bool whole = setting_int(value, &v);
  if (!whole) v = parse_int_prefix(value);
  *out = v;
  if (whole && v >= lo && v <= hi) return;
  char problem[48];
  char outcome[80];
  if (whole)
    std::snprintf(problem, sizeof problem, "is outside %d..%d", lo, hi);
  else
    std::snprintf(problem, sizeof problem, "is not a whole number (%d..%d)", lo, hi);
  report_value(r, key, value, problem, meaning(v, outcome, sizeof outcome));
}

const char* device_meaning(s32 v, char* buf, size_t size) {
  const bool keys = v & 1, pad = v & 2;
  std::snprintf(buf, size, "read as %d: %s", v,
                keys && pad ? "keyboard and controller"
                            : (keys ? "keyboard" : (pad ? "controller" : "no device")));
  return buf;
}
const char* pad_type_meaning(s32 v, char* buf, size_t size) {
  std::snprintf(buf, size, "read as %d: %s buttons", v, v == 1 ? "six" : "three");
  return buf;
}
const char* deadzone_meaning(s32 v, char* buf, size_t size) {
  std::snprintf(buf, size, "%d is used", clamp_to(v, 0, 100));
  return buf;
}
const char* scancode_meaning(s32 v, char* buf, size_t size) {
  if (v >= 1 && v <= 511)
    std::snprintf(buf, size, "read as %d", v);
  else
    std::snprintf(buf, size, "the button has no key");
  return buf;
}

void apply_input_key(const Report& r, PlayerInputRecord* p, const char* key, const char* value) {
  const int id = (!std::strncmp(key, "key.", 4) || !std::strncmp(key, "pad.", 4))
                     ? button_id_of(key + 4)
                     : -1;
  if (!std::strcmp(key, "device")) {
    read_input_int(r, key, value, 0, 3, &p->device, device_meaning);
  } else if (!std::strcmp(key, "pad_type")) {
    read_input_int(r, key, value, 0, 1, &p->pad_type, pad_type_meaning);
  } else if (!std::strcmp(key, "deadzone")) {
    read_input_int(r, key, value, 0, 100, &p->deadzone, deadzone_meaning);
  } else if (!std::strncmp(key, "key.", 4) && id >= 0) {
    read_input_int(r, key, value, 0, 511, &p->key[id], scancode_meaning);
  } else if (!std::strncmp(key, "pad.", 4) && id >= 0) {
    const PadBinding b = pad_binding_read(value);
    p->pad[id] = b;
    if (!pad_binding_well_formed(value)) {
      char outcome[48];
      if (b.kind == kBindButton)
        std::snprintf(outcome, sizeof outcome, "read as button:%d", b.index);
      else if (b.kind == kBindAxis)
        std::snprintf(outcome, sizeof outcome, "read as axis:%d%s", b.index, b.sign < 0 ? ":-" : "");
      else
        std::snprintf(outcome, sizeof outcome, "the button is unbound");
      report_value(r, key, value, "is not a binding (button:N, axis:N, axis:N:-, none)", outcome);
    }
  } else if (r.out) {
    std::fprintf(r.out, "[settings] %s line %d: [%s] has no key %s; ignored\n",
                 EscapedText<>(r.file).c_str(), r.line, EscapedText<>(r.section).c_str(),
                 EscapedText<>(key).c_str());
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
  bool too_long = false;
  IniLineMarks marks;
  while (ini_line_read(f, buf, sizeof(buf), &at_start, &too_long, &marks)) {
    ++r.line;
    const IniLineUse use = ini_line_check(report, r.file, r.line, sizeof(buf), too_long, marks);
    if (use == kIniFileRefused) return;
    if (use == kIniLineIgnored) continue;
    char* line = trim(buf);
    if (!*line || *line == '#' || *line == ';') continue;
    char* close = *line == '[' ? std::strchr(line, ']') : nullptr;
    if (*line == '[' && !close) {
      // The section stays as it was.
      if (report)
        std::fprintf(report, "[settings] %s line %d: \"%s\" has no ']'; ignored\n",
                     EscapedText<>(r.file).c_str(), r.line, EscapedText<>(line).c_str());
      continue;
    }
    if (close) {
      *close = '\0';
      const char* name = line + 1;
      // A key written after the header on its line would be lost unseen.
      const char* rest = trim(close + 1);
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
                       EscapedText<>(r.file).c_str(), r.line, EscapedText<>(name).c_str());
      }
      if (*rest && sec != kSecNone && report)
        std::fprintf(report,
                     "[settings] %s line %d: [%s] has \"%s\" after it; the section is used, the "
                     "text ignored\n",
                     EscapedText<>(r.file).c_str(), r.line, EscapedText<>(name).c_str(),
                     EscapedText<>(rest).c_str());
      continue;
    }
    char* eq = std::strchr(line, '=');
    if (!eq) {
      if (report)
        std::fprintf(report,
                     "[settings] %s line %d: \"%s\" is neither [section] nor key=value; ignored\n",
                     EscapedText<>(r.file).c_str(), r.line, EscapedText<>(line).c_str());
      continue;
    }
    *eq = '\0';
    const char* key = trim(line);
    const char* value = trim(eq + 1);
    if (sec == kSecNone) {
      // Keys of an unknown section were named with its header.
      if (!section_seen && report)
        std::fprintf(report, "[settings] %s line %d: %s comes before any section; ignored\n",
                     EscapedText<>(r.file).c_str(), r.line, EscapedText<>(key).c_str());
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
      read_int_key(r, k, value, &(s->*k.field));
    }
    if (known) continue;
    if (sec == kSecVideo && !std::strcmp(key, "aspect")) {
      // Empty is native; "off" and "4x3" are 4:3.
      const int id = aspect_parse(value);
      s->aspect = id;
      if (id == 0 && *value && std::strcmp(value, "native") != 0)
        report_value(r, key, value, "is not an aspect (native, 4:3, 16:10, 16:9, 21:9, 32:9)",
                     "native is used");
    } else if (sec == kSecWsMod && !std::strcmp(key, "aspect")) {
      const int m = ws_mod_parse(value);
      s->ws_mod_aspect = m < 0 ? 0 : m;
      if (m < 0)
        report_value(r, key, value, "is not a widescreen mode (adaptive, fit, 16:9, 21:9, 32:9)",
                     "fit is used");
    } else if (report) {
      std::fprintf(report, "[settings] %s line %d: [%s] has no key %s; ignored\n",
                   EscapedText<>(r.file).c_str(), r.line, EscapedText<>(section).c_str(),
                   EscapedText<>(key).c_str());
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
