/*
 * Turns keyboard and gamepad state into console pad words according to each player's bindings in
 * g_settings. Gamepads are opened into player slots through SDL; test hooks can replace both the
 * keyboard array and the pad reads. pad_button_pressed ORs the menu, script and override sources
 * with the devices for the first two ports. frame_input_build assembles a whole FrameInput from
 * those. input_key_down records runner keys so the buttons bound to them stay masked until
 * release.
 */
#include "host/input.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "host/hotkeys.h"
#include "host/services.h"
#include "runtime/common/text_escape.h"

u16 g_mouse_menu_pad = 0;
bool g_cmd_pad_override = false;
u8 g_cmd_pad_mask = 0;
// Frame number compared against g_script_start and g_script_right; zero in either means that timed
// press is off.
u32 g_current_tick_frame = 0;
s32 g_script_start = 0;
s32 g_script_right = 0;

namespace {

struct GamepadTable {
  SDL_GameController* handle[kPlayerCount];
  SDL_JoystickID instance[kPlayerCount];
  int limit;
  int quick_save;
  int quick_load;
};

// Instance -1 marks an empty slot; up to `limit` slots get pads, 2 by default.
GamepadTable g_pads = {{}, {-1, -1, -1, -1, -1, -1}, 2, 0, 0};

const u8* g_test_keys = nullptr;
int g_test_numkeys = 0;
const bool* g_test_attached = nullptr;
const GamepadReader* g_test_reader = nullptr;

// These adapters let gamepad_buttons_from read a real controller the same way as a test reader.
bool sdl_button(void* ctx, int index) {
  return SDL_GameControllerGetButton(static_cast<SDL_GameController*>(ctx),
                                     SDL_GameControllerButton(index)) != 0;
}
int sdl_axis(void* ctx, int index) {
  return SDL_GameControllerGetAxis(static_cast<SDL_GameController*>(ctx),
                                   SDL_GameControllerAxis(index));
}

int clamp_deadzone(int dz) { return dz < 0 ? 0 : (dz > 100 ? 100 : dz); }

// Keys whose press belonged to the runner (Alt+Return, F7, Tab ...): they
// stay away from the pads until released, so Alt+Return does not also
// press Start.
constexpr int kHeldHotkeysMax = 16;
int g_held_hotkeys[kHeldHotkeysMax];
int g_held_hotkey_count = 0;

// Forgets the keys that are up again; the rest mask the buttons bound to them.
u16 held_hotkey_buttons(const PlayerInputRecord& rec, const u8* keys, int numkeys) {
  int kept = 0;
  // Compacts the list in place, dropping keys that are no longer down in `keys`.
  for (int i = 0; i < g_held_hotkey_count; ++i) {
    const int sc = g_held_hotkeys[i];
    if (keys && sc < numkeys && keys[sc]) g_held_hotkeys[kept++] = sc;
  }
  g_held_hotkey_count = kept;
  u16 bits = 0;
  for (int i = 0; i < kept; ++i)
    for (int id = 0; id < kButtonCount; ++id)
      if (rec.key[id] == g_held_hotkeys[i]) bits |= button_mask(id);
  return bits;
}

}  // namespace

void input_set_keyboard_for_test(const u8* keys, int numkeys) {
  g_test_keys = keys;
  g_test_numkeys = numkeys;
}

void input_key_down(int scancode, int sym, int mod, bool repeat) {
  // Only scancodes 1-511 are tracked, each once. Once 16 are held, further runner keys are not
  // recorded and their bound buttons reach the pads.
  if (scancode < 1 || scancode > 511 || !hotkey_key_down(scancode, sym, mod, repeat)) return;
  for (int i = 0; i < g_held_hotkey_count; ++i)
    if (g_held_hotkeys[i] == scancode) return;
  if (g_held_hotkey_count < kHeldHotkeysMax) g_held_hotkeys[g_held_hotkey_count++] = scancode;
}

void input_set_gamepads_for_test(const bool* attached, const GamepadReader* reader) {
  g_test_attached = attached;
  g_test_reader = reader;
}

u16 gamepad_buttons_from(const PlayerInputRecord& rec, const GamepadReader& pad) {
  // Example: a deadzone of 25 gives 25 * 32767 / 100 = 8191 in integer division.
  const int threshold = clamp_deadzone(rec.deadzone) * 32767 / 100;
  // pad_type 1 reads every binding; otherwise only the first eight are read.
  const int ids = (rec.pad_type == 1) ? kButtonCount : 8;
  u16 bits = 0;
  for (int id = 0; id < ids; ++id) {
    const PadBinding& b = rec.pad[id];
    bool down = false;
    if (b.kind == kBindButton) {
      down = pad.button(pad.ctx, b.index);
    } else if (b.kind == kBindAxis) {
      int v = pad.axis(pad.ctx, b.index);
      // A negative sign binds the axis's negative direction.
      down = (b.sign < 0) ? (v < -threshold) : (v > threshold);
    }
    if (down) bits |= button_mask(id);
  }
  // The left stick doubles as a d-pad.
  const int x = pad.axis(pad.ctx, SDL_CONTROLLER_AXIS_LEFTX);
  const int y = pad.axis(pad.ctx, SDL_CONTROLLER_AXIS_LEFTY);
  if (x < -threshold) bits |= button_mask(kBtnLeft);
  if (x > threshold) bits |= button_mask(kBtnRight);
  if (y < -threshold) bits |= button_mask(kBtnUp);
  if (y > threshold) bits |= button_mask(kBtnDown);
  return bits;
}

u16 keyboard_buttons_from(const PlayerInputRecord& rec, const u8* keys, int numkeys) {
  u16 bits = 0;
  if (!keys) return 0;
  for (int id = 0; id < kButtonCount; ++id) {
    int k = rec.key[id];
    // A key is read only if it lies within both 1-511 and the state array's length.
    if (k >= 1 && k <= 511 && k < numkeys && keys[k]) bits |= button_mask(id);
  }
  return bits;
}

void gamepad_open_device(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  int slot = -1;
  // Takes the lowest free slot below the limit; with none free, the device stays closed.
  for (int i = 0; i < g_pads.limit; ++i)
    if (!g_pads.handle[i]) {
      slot = i;
      break;
    }
  if (slot < 0) return;
  SDL_GameController* gc = SDL_GameControllerOpen(device_index);
  if (!gc) {
    std::fprintf(stderr, "[gamepad] SDL_GameControllerOpen(%d): %s\n", device_index,
                 EscapedText<>(SDL_GetError()).c_str());
    return;
  }
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  for (int i = 0; i < kPlayerCount; ++i)
    if (g_pads.handle[i] && g_pads.instance[i] == id) {
      // Already open in another slot; SDL reference-counts the handle.
      SDL_GameControllerClose(gc);
      return;
    }
  g_pads.handle[slot] = gc;
  g_pads.instance[slot] = id;
  const char* name = SDL_GameControllerName(gc);
  std::fprintf(stderr, "[gamepad] P%d: %s\n", slot + 1,
               EscapedText<>(name ? name : "(unnamed)").c_str());
}

void gamepads_open(int limit) {
  g_pads.limit = (limit <= 0) ? 2 : (limit > kPlayerCount ? kPlayerCount : limit);
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) gamepad_open_device(i);
}

void gamepad_handle_event(const SDL_Event* e) {
  if (e->type == SDL_CONTROLLERDEVICEADDED) {
    gamepad_open_device(e->cdevice.which);
  } else if (e->type == SDL_CONTROLLERDEVICEREMOVED) {
    // For removal, `which` is the joystick instance id, so the slot is found by instance.
    for (int i = 0; i < kPlayerCount; ++i) {
      if (g_pads.handle[i] && g_pads.instance[i] == e->cdevice.which) {
        const char* name = SDL_GameControllerName(g_pads.handle[i]);
        std::fprintf(stderr, "[gamepad] P%d removed: %s\n", i + 1,
                     EscapedText<>(name ? name : "(unnamed)").c_str());
        SDL_GameControllerClose(g_pads.handle[i]);
        g_pads.handle[i] = nullptr;
        g_pads.instance[i] = -1;
      }
    }
  } else if (e->type == SDL_CONTROLLERBUTTONDOWN) {
    // Quick save and load come only from player 1's pad, and not when it is six-button.
    if (!g_pads.handle[0] || e->cbutton.which != g_pads.instance[0] ||
        g_settings.player[0].pad_type == 1)
      return;
    if (e->cbutton.button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER) {
      g_pads.quick_save = 1;
    } else if (e->cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) {
      // With Back held, the right shoulder does not arm a quick load.
      if (!SDL_GameControllerGetButton(g_pads.handle[0], SDL_CONTROLLER_BUTTON_BACK))
        g_pads.quick_load = 1;
    }
  }
}

void gamepads_close() {
  for (int i = 0; i < kPlayerCount; ++i) {
    if (g_pads.handle[i]) SDL_GameControllerClose(g_pads.handle[i]);
    g_pads.handle[i] = nullptr;
    g_pads.instance[i] = -1;
  }
  g_pads.quick_save = 0;
  g_pads.quick_load = 0;
  g_pads.limit = 2;
}

int gamepad_attached(int slot) {
  if (slot < 0 || slot >= kPlayerCount) return 0;
  if (g_test_attached) return g_test_attached[slot] ? 1 : 0;
  return (g_pads.handle[slot] && SDL_GameControllerGetAttached(g_pads.handle[slot])) ? 1 : 0;
}

int gamepads_in_use() {
  for (int i = 0; i < kPlayerCount; ++i) {
    // Counts opened handles, not whether they are still attached.
    if (g_test_attached ? g_test_attached[i] : g_pads.handle[i] != nullptr) return 1;
  }
  return 0;
}

bool input_events_due(bool benchmarking, bool pads_in_use, u32 frame) {
  // While benchmarking without pads, events are polled only every kBenchmarkEventInterval frames.
  return !benchmarking || pads_in_use || frame % kBenchmarkEventInterval == 0;
}

u16 gamepad_buttons(int player) {
  if (player < 0 || player >= kPlayerCount) return 0;
  if (g_test_attached) {
    if (!g_test_attached[player] || !g_test_reader) return 0;
    return gamepad_buttons_from(g_settings.player[player], *g_test_reader);
  }
  SDL_GameController* gc = g_pads.handle[player];
  if (!gc) return 0;
  GamepadReader r{sdl_button, sdl_axis, gc};
  return gamepad_buttons_from(g_settings.player[player], r);
}

u16 keyboard_buttons(int player) {
  if (player < 0 || player >= kPlayerCount) return 0;
  const PlayerInputRecord& rec = g_settings.player[player];
  int n = g_test_numkeys;
  const u8* keys = g_test_keys ? g_test_keys : SDL_GetKeyboardState(&n);
  const u16 bits = keyboard_buttons_from(rec, keys, n);
  // Masking also prunes released hotkeys, so the held list shrinks only while keyboard players are
  // read.
  return g_held_hotkey_count ? u16(bits & ~held_hotkey_buttons(rec, keys, n)) : bits;
}

u16 player_buttons(int player) {
  if (player < 0 || player >= kPlayerCount) return 0;
  // Bit 1 selects the keyboard, bit 2 the gamepad; with both set, their buttons are ORed.
  const s32 dev = g_settings.player[player].device;
  u16 bits = 0;
  if (dev & 1) bits |= keyboard_buttons(player);
  if (dev & 2) bits |= gamepad_buttons(player);
  return bits;
}

bool player_present(int player) {
  if (player < 0 || player >= kPlayerCount) return false;
  const s32 dev = g_settings.player[player].device;
  // A keyboard player is always present; a gamepad-only player is present only while the pad is
  // attached.
  return (dev & 1) || ((dev & 2) && gamepad_attached(player));
}

bool pad_button_pressed(int port, int id) {
  if (port < 0 || port > 1 || id < 0 || id > 7) return false;
  const u16 bit = button_mask(id);
  // Sources are ORed: the first that holds the bit returns true.
  if (port == 0 && g_mouse_menu_pad && (g_mouse_menu_pad & bit)) return true;
  if (host_input_script_active() && (host_input_script_held(port) & bit)) return true;
  if (port == 0 && (g_script_start || g_script_right)) {
    const u32 f = g_current_tick_frame;
    const u32 s = u32(g_script_start);
    const u32 r = u32(g_script_right);
    // Example: with start 100, Start is held on frames 100-101 and A on 800-801, 850-851 and
    // 900-901. Right is held from frame g_script_right onward.
    if (id == kBtnStart && s && f >= s && f < s + 2) return true;
    if (id == kBtnRight && r && f >= r) return true;
    if (id == kBtnA && s &&
        ((f >= s + 700 && f < s + 702) || (f >= s + 750 && f < s + 752) ||
         (f >= s + 800 && f < s + 802)))
      return true;
  }
  if (port == 0 && g_cmd_pad_override && (g_cmd_pad_mask & bit)) return true;
  return (player_buttons(port) & bit) != 0;
}

void frame_input_build(FrameInput* out) {
  std::memset(out, 0, sizeof(*out));
  for (int p = 0; p < 2; ++p) {
    const bool six = g_settings.player[p].pad_type == 1;
    out->six_button[p] = six ? 1 : 0;
    u16 w = 0;
    for (int id = 0; id < 8; ++id)
      if (pad_button_pressed(p, id)) w |= button_mask(id);
    // X, Y, Z and Mode come only from the real devices.
    if (six) w |= player_buttons(p) & 0x0F00;
    out->pad[p] = w;
  }
  for (int p = 2; p < kPlayerCount; ++p)
    out->pad[p] = u16(player_buttons(p) | (host_input_script_held(p) & 0xFF));
  u32 mask = 0;
  for (int p = 0; p < kPlayerCount; ++p)
    if (player_present(p) || host_input_script_drives_player(p)) mask |= 1u << p;
  out->active_ports = mask;
}

// Uses its own bit layout for player 1's pad, independent of the bindings.
u32 pad_menu_buttons() {
  SDL_GameController* gc = g_pads.handle[0];
  if (!gc) return 0;
  struct Map {
    SDL_GameControllerButton b;
    u32 bit;
  };
  static const Map map[] = {
      {SDL_CONTROLLER_BUTTON_BACK, 1},         {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 2},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 4}, {SDL_CONTROLLER_BUTTON_DPAD_UP, 8},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 16},   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 32},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 64},  {SDL_CONTROLLER_BUTTON_A, 128},
      {SDL_CONTROLLER_BUTTON_B, 256},          {SDL_CONTROLLER_BUTTON_X, 512},
  };
  u32 bits = 0;
  for (const Map& m : map)
    if (SDL_GameControllerGetButton(gc, m.b)) bits |= m.bit;
  return bits;
}

int pad_turbo_held() {
  SDL_GameController* gc = g_pads.handle[0];
  if (!gc || g_settings.player[0].pad_type == 1) return 0;
  return SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_BACK) ? 1 : 0;
}

int pad_quicksave_take() {
  // Take-and-clear: each shoulder press is reported once.
  int v = g_pads.quick_save;
  g_pads.quick_save = 0;
  return v;
}

int pad_quickload_take() {
  int v = g_pads.quick_load;
  g_pads.quick_load = 0;
  return v;
}
