#include "host/settings.h"

#include <cstring>

#include "host/ini_line.h"
#include "host/options.h"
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

void read_pad_binding(PadBinding* b, const char* value) {
  *b = PadBinding{kBindNone, 0, 0};
  if (std::strncmp(value, "button:", 7) == 0) {
    b->kind = kBindButton;
    b->index = parse_int_prefix(value + 7);
  } else if (std::strncmp(value, "axis:", 5) == 0) {
    b->kind = kBindAxis;
    b->index = parse_int_prefix(value + 5);
    const char* last_colon = std::strrchr(value, ':');
    b->sign = (last_colon[1] == '-') ? -1 : 1;
  }
}

int button_id_of(const char* name) {
  for (int i = 0; i < kButtonCount; ++i)
    if (std::strcmp(name, kButtonNames[i]) == 0) return i;
  return -1;
}

void apply_input_key(PlayerInputRecord* p, const char* key, const char* value) {
  if (!std::strcmp(key, "device")) {
    p->device = parse_int_prefix(value);
  } else if (!std::strcmp(key, "pad_type")) {
    p->pad_type = parse_int_prefix(value);
  } else if (!std::strcmp(key, "deadzone")) {
    p->deadzone = parse_int_prefix(value);
  } else if (!std::strncmp(key, "key.", 4)) {
    int id = button_id_of(key + 4);
    if (id >= 0) p->key[id] = parse_int_prefix(value);
  } else if (!std::strncmp(key, "pad.", 4)) {
    int id = button_id_of(key + 4);
    if (id >= 0) read_pad_binding(&p->pad[id], value);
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

void settings_read(FILE* f, SettingsBlock* s) {
  char buf[512];
  Section sec = kSecNone;
  int player = -1;
  bool at_start = true;
  while (ini_line_read(f, buf, sizeof(buf), &at_start)) {
    char* line = trim(buf);
    if (!*line || *line == '#' || *line == ';') continue;
    if (*line == '[') {
      char* close = std::strchr(line, ']');
      if (!close) continue;  // leaves the current section as it was
      *close = '\0';
      const char* name = line + 1;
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
      }
      continue;
    }
    char* eq = std::strchr(line, '=');
    if (!eq) continue;
    *eq = '\0';
    const char* key = trim(line);
    const char* value = trim(eq + 1);
    const s32 iv = parse_int_prefix(value);
    switch (sec) {
      case kSecNone:
        break;
      case kSecVideo:
        if (!std::strcmp(key, "window_scale")) s->window_scale = iv;
        else if (!std::strcmp(key, "fullscreen")) s->fullscreen = iv < 0 ? 0 : (iv > 2 ? 2 : iv);
        else if (!std::strcmp(key, "linear_filter")) s->linear_filter = iv;
        else if (!std::strcmp(key, "widescreen")) s->widescreen = iv;
        else if (!std::strcmp(key, "widescreen_cells")) s->widescreen_cells = iv;
        else if (!std::strcmp(key, "aspect")) s->aspect = aspect_parse(value);
        else if (!std::strcmp(key, "hud_stretch")) s->hud_stretch = iv != 0;
        else if (!std::strcmp(key, "hud_rows")) s->hud_rows = iv;
        else if (!std::strcmp(key, "mouse_menus")) s->mouse_menus = iv != 0;
        break;
      case kSecAudio:
        if (!std::strcmp(key, "volume")) s->volume = iv;
        break;
      case kSecLauncher:
        if (!std::strcmp(key, "skip_launcher")) s->skip_launcher = iv;
        break;
      case kSecWsMod:
        if (!std::strcmp(key, "enabled")) s->ws_mod_enabled = (iv == 1);
        else if (!std::strcmp(key, "aspect")) {
          int m = ws_mod_parse(value);
          s->ws_mod_aspect = m < 0 ? 0 : m;
        }
        break;
      case kSecRewind:
        if (!std::strcmp(key, "enabled")) s->rewind_enabled = iv != 0;
        else if (!std::strcmp(key, "depth")) s->rewind_depth = iv;
        else if (!std::strcmp(key, "interval")) s->rewind_interval = iv;
        break;
      case kSecInput:
        apply_input_key(&s->player[player], key, value);
        break;
    }
  }
}

int settings_load(const char* path) {
  if (!path || !*path) return 0;
  char why[96];
  FILE* f = input_file_open(path, why, sizeof why);  // never waits on a FIFO
  if (!f) return 0;
  settings_read(f, &g_settings);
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
