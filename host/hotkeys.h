// The runner's own keys: what a key-down does, and which presses are kept
// away from the console pads.
#pragma once

enum HotkeyKind : int {
  kHotkeyNone = 0,
  kHotkeyQuit,
  kHotkeyFullscreen,
  kHotkeyChipDumps,
  kHotkeySlotMenu,
  kHotkeyRewindMenu,
  kHotkeySave,
  kHotkeyLoad,
};
struct HotkeyAction {
  int kind;  // HotkeyKind
  int slot;  // 1-9 for save and load
};
// What a key-down does: SDL key code, modifier state, auto-repeat flag.
HotkeyAction hotkey_action(int sym, int mod, bool repeat);
// Whether a key-down belongs to the runner rather than the game: it works a
// hotkey (Alt+Return, Ctrl+F, F1-F12 with or without Shift or Ctrl, Esc), or
// it is Tab, which fast-forwards while held.
bool hotkey_key_down(int scancode, int sym, int mod, bool repeat);
