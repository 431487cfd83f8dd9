// Keyboard and game controllers to console pad words, and the per-tick
// FrameInput with the overrides of ports 0 and 1.
#pragma once
#include "host/settings.h"
#include "runtime/common/types.h"
#include "runtime/engine/tick_types.h"

union SDL_Event;

// Overrides read by the port 0/1 sampler.
extern u16 g_mouse_menu_pad;       // mouse-menu presses of port 0 (0 = none)
extern bool g_cmd_pad_override;    // command-server override active
extern u8 g_cmd_pad_mask;          // its Up Down Left Right B C A Start bits
extern u32 g_current_tick_frame;   // frame index of the tick being built
extern s32 g_script_start;         // --script-start (0 off)
extern s32 g_script_right;         // --script-right (0 off)

// Reads one controller: button and axis state by SDL number.
struct GamepadReader {
  bool (*button)(void* ctx, int index);
  int (*axis)(void* ctx, int index);  // -32768..32767
  void* ctx;
};

// Pure pad-word mapping of one player's controller bindings.
u16 gamepad_buttons_from(const PlayerInputRecord& rec, const GamepadReader& pad);
// Pure pad-word mapping of one player's keys over a keyboard state array.
u16 keyboard_buttons_from(const PlayerInputRecord& rec, const u8* keys, int numkeys);

// Every key-down the runner sees (SDL scancode and key code, modifiers,
// auto-repeat): a press that works a hotkey does not reach the pads until
// the key is released.
void input_key_down(int scancode, int sym, int mod, bool repeat);

// Tests replace the keyboard and the controllers; nullptr restores SDL.
void input_set_keyboard_for_test(const u8* keys, int numkeys);
// attached[i] says whether slot i holds a controller; reader serves them all.
void input_set_gamepads_for_test(const bool* attached, const GamepadReader* reader);

void gamepads_open(int limit);
void gamepad_open_device(int device_index);
void gamepad_handle_event(const SDL_Event* event);
void gamepads_close();
int gamepad_attached(int slot);
// 1 when a controller is open in any slot (or attached, under the test
// override).
int gamepads_in_use();

// Whether the frame loop pumps the window system's events before the pass
// of this frame. A benchmark's window is hidden and shows nothing: with no
// controller in use the only event it can be sent is a quit request, so it
// pumps every kBenchmarkEventInterval-th pass and spares the others the
// pump's system calls. Every other run, and a benchmark with a controller
// open, pumps every pass.
constexpr u32 kBenchmarkEventInterval = 16;
bool input_events_due(bool benchmarking, bool pads_in_use, u32 frame);
u16 gamepad_buttons(int player);
u16 keyboard_buttons(int player);
u16 player_buttons(int player);
bool player_present(int player);
bool pad_button_pressed(int port, int id);
void frame_input_build(FrameInput* out);
u32 pad_menu_buttons();
int pad_turbo_held();
int pad_quicksave_take();
int pad_quickload_take();
