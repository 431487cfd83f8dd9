#include "host/state_menu_loop.h"

#include <SDL.h>

#include "host/input.h"
#include "host/present.h"
#include "persist/native_save.h"
#include "persist/state_menu.h"
#include "runtime/sound/audio_output.h"

namespace {

// Bits of pad_menu_buttons().
constexpr u32 kPadBack = 1, kPadRightStick = 2, kPadRightShoulder = 4;
constexpr u32 kPadUp = 8, kPadDown = 16, kPadLeft = 32, kPadRight = 64;
constexpr u32 kPadA = 128, kPadB = 256, kPadX = 512;
constexpr u32 kPadDirs = kPadUp | kPadDown | kPadLeft | kPadRight;
constexpr u32 kFirstRepeatMs = 350;
constexpr u32 kRepeatMs = 90;

u32 (*g_now_ms)() = nullptr;

u32 now_ms() { return g_now_ms ? g_now_ms() : SDL_GetTicks(); }

bool slot_grid() { return state_menu_mode() == kStateMenuSlots; }

// Return, Space or the controller's A.
void activate() {
  const bool was_rewind = state_menu_mode() == kStateMenuRewind;
  if (state_menu_activate() && was_rewind) audio_bridge_reset();
}

void on_key(const SDL_KeyboardEvent& k) {
  const bool repeat = k.repeat != 0;
  switch (k.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_F7:
    case SDLK_F8:
      if (!repeat) state_menu_close();
      break;
    case SDLK_LEFT: state_menu_move(-1); break;
    case SDLK_RIGHT: state_menu_move(+1); break;
    case SDLK_UP:
      if (slot_grid()) state_menu_move(-3);
      break;
    case SDLK_DOWN:
      if (slot_grid()) state_menu_move(+3);
      break;
    case SDLK_RETURN:
    case SDLK_SPACE:
      if (!repeat) activate();
      break;
    case SDLK_s:
      if (!repeat && slot_grid()) slot_menu_save();
      break;
    default: break;
  }
}

// First matching row only.
void on_buttons(u32 pressed) {
  if (pressed & kPadB) state_menu_close();
  else if (pressed & kPadA) activate();
  else if ((pressed & kPadX) && slot_grid()) slot_menu_save();
  else if (pressed & kPadLeft) state_menu_move(-1);
  else if (pressed & kPadRight) state_menu_move(+1);
  else if ((pressed & kPadUp) && slot_grid()) state_menu_move(-3);
  else if ((pressed & kPadDown) && slot_grid()) state_menu_move(+3);
}

void move_held(u32 dirs) {
  if (dirs & kPadLeft) state_menu_move(-1);
  else if (dirs & kPadRight) state_menu_move(+1);
  else if ((dirs & kPadUp) && slot_grid()) state_menu_move(-3);
  else if ((dirs & kPadDown) && slot_grid()) state_menu_move(+3);
}

void draw(SDL_Renderer* r, SDL_Texture* game, SDL_Texture* overlay, const u32* pixels) {
  SDL_UpdateTexture(overlay, nullptr, pixels, kOverlayWidth * 4);
  // The frozen game picture fills the target; the overlay keeps its own
  // 10:7 shape, centred. The target is the renderer's logical size, which
  // can be wider than the game frame (a 32-cell mode in a 4:3 window): sized
  // to the frame, the overlay would sit squeezed at the left.
  const int gw = g_present.frame_w, gh = g_present.frame_h;
  int tw = 0, th = 0;
  SDL_RenderGetLogicalSize(r, &tw, &th);
  if (tw <= 0 || th <= 0) {
    tw = gw;
    th = gh;
  }
  int ow = th * kOverlayWidth / kOverlayHeight;
  if (tw < ow) ow = tw;
  SDL_RenderClear(r);
  const SDL_Rect src{0, 0, gw, gh};
  SDL_RenderCopy(r, game, &src, nullptr);
  const SDL_Rect dst{(tw - ow) / 2, 0, ow, th};
  SDL_RenderCopy(r, overlay, nullptr, &dst);
  SDL_RenderPresent(r);
}

// Keys and buttons that opened or closed the menu must not reach the host:
// Escape in particular would quit the program.
bool release_pending() {
  const u8* keys = SDL_GetKeyboardState(nullptr);
  static const SDL_Scancode held_keys[] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_S,
                                           SDL_SCANCODE_F7,     SDL_SCANCODE_F8,    SDL_SCANCODE_ESCAPE};
  for (SDL_Scancode sc : held_keys)
    if (keys[sc]) return true;
  return (pad_menu_buttons() & (kPadBack | kPadRightStick | kPadRightShoulder | kPadA | kPadB)) != 0;
}

}  // namespace

bool menu_repeat_due(MenuRepeat* r, u32 dirs, u32 now) {
  if (dirs != r->dirs) {
    r->dirs = dirs;
    r->next_ms = now + kFirstRepeatMs;
    return false;
  }
  if (!dirs || s32(now - r->next_ms) < 0) return false;
  r->next_ms = now + kRepeatMs;
  return true;
}

void state_menu_set_clock_for_test(u32 (*fn)()) { g_now_ms = fn; }

void state_menu_run(SDL_Renderer* renderer, SDL_Texture* game_texture, int* running, int fast_forward) {
  SDL_Texture* overlay =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kOverlayWidth, kOverlayHeight);
  if (!overlay) {
    state_menu_close();
    return;
  }
  SDL_SetTextureBlendMode(overlay, SDL_BLENDMODE_BLEND);
  audio_set_enabled(0);
  u32 prev_buttons = pad_menu_buttons();
  MenuRepeat repeat{0, 0};
  while (*running && state_menu_mode() != kStateMenuClosed) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 16)) {
      do {
        gamepad_handle_event(&e);
        if (e.type == SDL_QUIT) *running = 0;
        else if (e.type == SDL_KEYDOWN) on_key(e.key);
      } while (*running && SDL_PollEvent(&e));
    }
    if (!*running) break;
    u32 buttons = prev_buttons;
    if (state_menu_mode() != kStateMenuClosed) {
      buttons = pad_menu_buttons();
      on_buttons(buttons & ~prev_buttons);
      const u32 dirs = buttons & kPadDirs;
      if (menu_repeat_due(&repeat, dirs, now_ms())) move_held(dirs);
    }
    // A save waits for a point the game can be resumed from: the game runs,
    // unseen and unheard behind the frozen picture, one frame a pass until
    // the save is written or given up, while its card says "SAVING".
    if (native_save_waiting_count() > 0) native_save_settle(1);
    const u32* pixels = nullptr;
    int w = 0, h = 0;
    if (!state_menu_render(&pixels, &w, &h)) break;
    draw(renderer, game_texture, overlay, pixels);
    prev_buttons = buttons;
  }
  SDL_DestroyTexture(overlay);
  pad_quicksave_take();
  pad_quickload_take();
  while (*running) {
    SDL_PumpEvents();
    if (!release_pending()) break;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 16)) {
      gamepad_handle_event(&e);
      if (e.type == SDL_QUIT) *running = 0;
    }
  }
  audio_set_enabled(fast_forward ? 0 : 1);
}
