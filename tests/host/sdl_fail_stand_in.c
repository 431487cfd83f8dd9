/* Preloaded into the runner by tests (LD_PRELOAD): the SDL call named by
 * QVL_SDL_FAIL (SDL_CreateWindow, SDL_CreateRenderer, SDL_CreateTexture or
 * SDL_GameControllerOpen) fails, its error text holding bytes a terminal
 * obeys (ESC, CR, a C1 control, a byte of no UTF-8 character). For the
 * controller, one device is reported, so that the runner tries to open it.
 * Every other call goes to SDL itself. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

/* The text tests expect escaped in the runner's line. */
static const char kFailText[] = "stand-in n\x1b[31m\r\xc2\x9bz\xff";

static int failing(const char* name) {
  const char* which = getenv("QVL_SDL_FAIL");
  return which && strcmp(which, name) == 0;
}

static void* fail(void) {
  SDL_SetError("%s", kFailText);
  return NULL;
}

static void* real(const char* name) { return dlsym(RTLD_NEXT, name); }

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  if (failing("SDL_CreateWindow")) return fail();
  SDL_Window* (*f)(const char*, int, int, int, int, Uint32) =
      (SDL_Window * (*)(const char*, int, int, int, int, Uint32)) real("SDL_CreateWindow");
  return f(title, x, y, w, h, flags);
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
  if (failing("SDL_CreateRenderer")) return fail();
  SDL_Renderer* (*f)(SDL_Window*, int, Uint32) =
      (SDL_Renderer * (*)(SDL_Window*, int, Uint32)) real("SDL_CreateRenderer");
  return f(window, index, flags);
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
  if (failing("SDL_CreateTexture")) return fail();
  SDL_Texture* (*f)(SDL_Renderer*, Uint32, int, int, int) =
      (SDL_Texture * (*)(SDL_Renderer*, Uint32, int, int, int)) real("SDL_CreateTexture");
  return f(renderer, format, access, w, h);
}

int SDL_NumJoysticks(void) {
  if (failing("SDL_GameControllerOpen")) return 1;
  int (*f)(void) = (int (*)(void))real("SDL_NumJoysticks");
  return f();
}

SDL_bool SDL_IsGameController(int device_index) {
  if (failing("SDL_GameControllerOpen")) return device_index == 0 ? SDL_TRUE : SDL_FALSE;
  SDL_bool (*f)(int) = (SDL_bool(*)(int))real("SDL_IsGameController");
  return f(device_index);
}

SDL_GameController* SDL_GameControllerOpen(int device_index) {
  if (failing("SDL_GameControllerOpen")) return fail();
  SDL_GameController* (*f)(int) = (SDL_GameController * (*)(int)) real("SDL_GameControllerOpen");
  return f(device_index);
}
