/*
 * Maps an SDL key-down to a runner action and a save slot. hotkey_key_down reuses that mapping and
 * adds Tab, so the input layer can tell which presses to keep away from the pads.
 */
#include "host/hotkeys.h"

#include <SDL.h>

HotkeyAction hotkey_action(int sym, int mod, bool repeat) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool gui = (mod & KMOD_GUI) != 0;
  // Escape quits whatever modifiers are held.
  if (sym == SDLK_ESCAPE) return {kHotkeyQuit, 0};
  if ((sym == SDLK_RETURN && alt) || (sym == SDLK_f && (ctrl || gui)) || sym == SDLK_F11)
    return {kHotkeyFullscreen, 0};
  if (sym == SDLK_F12) return {kHotkeyChipDumps, 0};
  if (sym >= SDLK_F1 && sym <= SDLK_F9) {
    const int n = int(sym - SDLK_F1) + 1;
    // F7 and F8 open menus only on a first press without Shift or Ctrl. Shift+F7 saves slot 7;
    // Ctrl+F7 or an auto-repeat loads it.
    if ((sym == SDLK_F7 || sym == SDLK_F8) && !repeat && !shift && !ctrl)
      return {sym == SDLK_F7 ? kHotkeySlotMenu : kHotkeyRewindMenu, 0};
    return {shift ? kHotkeySave : kHotkeyLoad, n};
  }
  return {kHotkeyNone, 0};
}

bool hotkey_key_down(int scancode, int sym, int mod, bool repeat) {
  return scancode == SDL_SCANCODE_TAB || hotkey_action(sym, mod, repeat).kind != kHotkeyNone;
}
