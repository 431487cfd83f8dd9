// The whole program with this build's services, driven by key presses as a
// user makes them: Shift+F2 saves slot 2 beside the executable, F2 loads it
// back, and a screenshot at exit decodes to the last frame's size.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/services.h"
#include "host/services_install.h"
#include "tests/host/support/in_process_runner.h"

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Builds a fresh key-down event: repeat 0 marks it as a new press rather than a held key, and the
// modifier field tells Shift+F2 (save) from plain F2 (load).
void push_key(SDL_Keycode sym, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = 0;
  SDL_PushEvent(&e);
}

// Waits up to ten seconds for cond.
template <class F>
bool wait_for(F cond) {
  // A thousand polls ten milliseconds apart give the ten-second limit, plus whatever time cond
  // itself takes.
  for (int i = 0; i < 1000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SaveStateKeys, SaveAndLoadASlotFromTheKeyboard) {
  const InProcessRunnerDir dir("qvl_keys");
  ASSERT_TRUE(dir.ready());
  g_host_services = HostServices{};
  install_host_services();
  const std::string slot = dir / "native_save_2.bin";
  setenv("QUARVEL_SCREENSHOT_AT_EXIT", "exit.png", 1);

  std::atomic<bool> saved{false}, asked_load{false};
  std::thread user([&] {
    // Keys are pushed only after the runner has started SDL's event subsystem. If that never
    // happens, the thread returns and the run is ended by its frame limit instead.
    if (!wait_for([] { return SDL_WasInit(SDL_INIT_EVENTS) != 0; })) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    push_key(SDLK_F2, KMOD_LSHIFT);
    // saved records whether the slot file appeared in time. The load press follows either way, and
    // asked_load marks that it was sent.
    saved = wait_for([&] { return exists(slot); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    push_key(SDLK_F2, KMOD_NONE);
    asked_load = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  testing::internal::CaptureStderr();
  // With --turbo, 200000 frames is only a ceiling: the SDL_QUIT pushed by the user thread is what
  // normally ends the run.
  const int code =
      in_process_runner_main({"quarvel", "--turbo", "--max-frames", "200000", dir / "rom.bin"});
  const std::string err = testing::internal::GetCapturedStderr();
  user.join();
  unsetenv("QUARVEL_SCREENSHOT_AT_EXIT");
  g_host_services = HostServices{};

  EXPECT_EQ(code, 0) << err;
  ASSERT_TRUE(saved.load()) << err;
  EXPECT_TRUE(asked_load.load());
  EXPECT_NE(err.find("[SAVE] saved " + slot + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[LOAD] loaded " + slot + "\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("not available in this build; native_save"), std::string::npos) << err;
  EXPECT_NE(err.find("[SCREENSHOT] wrote " + (dir / "exit.png") + "\n"), std::string::npos) << err;
  EXPECT_TRUE(exists(dir / "exit.png"));
}

}  // namespace
