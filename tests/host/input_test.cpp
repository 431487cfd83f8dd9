#include "host/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "host/services.h"
#include "host/settings.h"

namespace {

// A fake controller: buttons and axes set by the test.
struct FakePad {
  bool button[32];
  int axis[8];
};

bool fake_button(void* ctx, int i) { return static_cast<FakePad*>(ctx)->button[i]; }
int fake_axis(void* ctx, int i) { return static_cast<FakePad*>(ctx)->axis[i]; }

// A fake input script behind the diagnostics seam.
u16 g_script_held[6];
bool g_script_active;
int g_script_drives;  // bit per player
int script_active() { return g_script_active ? 1 : 0; }
u16 script_held(int port) { return g_script_held[port]; }
int script_drives(int player) { return (g_script_drives >> player) & 1; }

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_defaults_init();
    settings_defaults();
    std::memset(keys_, 0, sizeof(keys_));
    std::memset(&pad_, 0, sizeof(pad_));
    std::memset(attached_, 0, sizeof(attached_));
    input_set_keyboard_for_test(keys_, 512);
    reader_ = GamepadReader{fake_button, fake_axis, &pad_};
    input_set_gamepads_for_test(attached_, &reader_);
    g_mouse_menu_pad = 0;
    g_cmd_pad_override = false;
    g_cmd_pad_mask = 0;
    g_current_tick_frame = 0;
    g_script_start = 0;
    g_script_right = 0;
    std::memset(g_script_held, 0, sizeof(g_script_held));
    g_script_active = false;
    g_script_drives = 0;
    g_host_services.input_script_active = script_active;
    g_host_services.input_script_held = script_held;
    g_host_services.input_script_drives_player = script_drives;
  }
  void TearDown() override {
    input_set_keyboard_for_test(nullptr, 0);
    input_set_gamepads_for_test(nullptr, nullptr);
    g_host_services = HostServices{};
  }
  u8 keys_[512];
  FakePad pad_;
  bool attached_[6];
  GamepadReader reader_;
};

TEST_F(InputTest, FrameInputBytesAsTheEngineReadsThem) {
  static_assert(sizeof(FrameInput) == 20);
  keys_[82] = 1;  // Up on port 0
  g_settings.player[1].pad_type = 1;
  FrameInput in;
  std::memset(&in, 0xAA, sizeof(in));  // every byte must be written
  frame_input_build(&in);
  u8 bytes[20];
  std::memcpy(bytes, &in, sizeof(bytes));
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 0x001);  // pad[0], host order
  for (int i = 2; i < 12; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[12], 0);  // port 0 three-button
  EXPECT_EQ(bytes[13], 1);  // port 1 six-button
  EXPECT_EQ(bytes[14], 0);
  EXPECT_EQ(bytes[15], 0);
  EXPECT_EQ(bytes[16] | (bytes[17] << 8) | (bytes[18] << 16) | (bytes[19] << 24), 1);
}

TEST_F(InputTest, DefaultsGivePortZeroOnlyAndKeyboardMapping) {
  keys_[29] = 1;   // Z -> A
  keys_[40] = 1;   // Return -> Start
  keys_[12] = 1;   // I: player 2's Up, but player 2 has no device yet
  FrameInput in;
  frame_input_build(&in);
  EXPECT_EQ(in.pad[0], 0x040 | 0x080);
  EXPECT_EQ(in.pad[1], 0);
  EXPECT_EQ(in.active_ports, 1u);
  EXPECT_EQ(in.zero, 0);

  // A second controller opens into slot 1 but port 1 stays absent and silent.
  attached_[1] = true;
  pad_.button[11] = true;  // d-pad up
  frame_input_build(&in);
  EXPECT_EQ(in.pad[1], 0);
  EXPECT_EQ(in.active_ports, 1u);

  // Once settings give player 2 a device, its keys count and the port appears.
  g_settings.player[1].device = 1;
  frame_input_build(&in);
  EXPECT_EQ(in.pad[1], 0x001);
  EXPECT_EQ(in.active_ports, 3u);
}

TEST_F(InputTest, ControllersFillPortsTwoToFive) {
  attached_[2] = true;
  pad_.button[0] = true;  // south face -> B
  FrameInput in;
  frame_input_build(&in);
  EXPECT_EQ(in.pad[2], 0x010);
  EXPECT_EQ(in.active_ports, (1u << 0) | (1u << 2));
  EXPECT_EQ(in.pad[3], 0);  // slot 3 empty
}

TEST_F(InputTest, KeyCodesOutsideOneTo511AreIgnored) {
  g_settings.player[0].key[kBtnUp] = 0;
  g_settings.player[0].key[kBtnDown] = 512;
  keys_[0] = 1;
  EXPECT_EQ(keyboard_buttons(0), 0);
}

TEST_F(InputTest, OverridesOnlyAddPresses) {
  keys_[79] = 1;  // Right held on the keyboard
  g_cmd_pad_override = true;
  g_cmd_pad_mask = 0x04;  // the command server says Left
  FrameInput in;
  frame_input_build(&in);
  EXPECT_EQ(in.pad[0], 0x004 | 0x008);

  // Mouse menu and script presses add to port 0 too; the script reaches port 1.
  g_cmd_pad_override = false;
  g_mouse_menu_pad = 0x020;
  g_script_active = true;
  g_script_held[0] = 0x40;
  g_script_held[1] = 0x80;
  frame_input_build(&in);
  EXPECT_EQ(in.pad[0], 0x008 | 0x020 | 0x040);
  EXPECT_EQ(in.pad[1], 0x080);
  // The script's mask counts only while the script is active.
  g_script_active = false;
  frame_input_build(&in);
  EXPECT_EQ(in.pad[1], 0);
  // The command override is port 0 only.
  g_cmd_pad_override = true;
  g_cmd_pad_mask = 0xFF;
  EXPECT_FALSE(pad_button_pressed(1, kBtnUp));
  EXPECT_FALSE(pad_button_pressed(2, kBtnUp));
}

TEST_F(InputTest, ScriptDrivenPlayersAndHighPorts) {
  g_script_active = true;
  g_script_held[4] = 0x1F0;  // only the low 8 bits go to ports 2-5
  g_script_drives = 1 << 4;
  FrameInput in;
  frame_input_build(&in);
  EXPECT_EQ(in.pad[4], 0xF0);
  EXPECT_EQ(in.active_ports, (1u << 0) | (1u << 4));
}

TEST_F(InputTest, ScriptStartAndRightPresses) {
  g_script_start = 100;
  g_script_right = 300;
  struct Case {
    u32 frame;
    bool start, a, right;
  };
  const Case cases[] = {
      {99, false, false, false}, {100, true, false, false}, {101, true, false, false},
      {102, false, false, false}, {299, false, false, false}, {300, false, false, true},
      {799, false, false, true},  {800, false, true, true},   {801, false, true, true},
      {802, false, false, true},  {850, false, true, true},   {851, false, true, true},
      {852, false, false, true},  {900, false, true, true},   {901, false, true, true},
      {902, false, false, true},
  };
  for (const Case& c : cases) {
    g_current_tick_frame = c.frame;
    EXPECT_EQ(pad_button_pressed(0, kBtnStart), c.start) << c.frame;
    EXPECT_EQ(pad_button_pressed(0, kBtnA), c.a) << c.frame;
    EXPECT_EQ(pad_button_pressed(0, kBtnRight), c.right) << c.frame;
    EXPECT_FALSE(pad_button_pressed(1, kBtnStart)) << c.frame;
  }
}

TEST_F(InputTest, SixButtonExtrasComeOnlyFromRealDevices) {
  g_settings.player[0].pad_type = 1;
  keys_[4] = 1;    // A key -> X
  keys_[42] = 1;   // Backspace -> Mode
  g_mouse_menu_pad = 0x0F00;  // overrides cannot press X/Y/Z/Mode
  FrameInput in;
  frame_input_build(&in);
  EXPECT_EQ(in.six_button[0], 1);
  EXPECT_EQ(in.six_button[1], 0);
  EXPECT_EQ(in.pad[0], 0x100 | 0x800);
  // Three-button pads never report the extras.
  g_settings.player[0].pad_type = 0;
  frame_input_build(&in);
  EXPECT_EQ(in.pad[0], 0);
}

TEST_F(InputTest, ControllerBindingsDeadzoneAndStick) {
  PlayerInputRecord rec = g_settings.player[0];
  rec.deadzone = 25;
  rec.pad[kBtnA] = PadBinding{kBindAxis, 5, 1};   // right trigger
  rec.pad[kBtnC] = PadBinding{kBindAxis, 3, -1};  // right stick up
  rec.pad[kBtnB] = PadBinding{kBindNone, 0, 0};
  const int threshold = 25 * 32767 / 100;
  pad_.axis[5] = threshold + 1;
  pad_.axis[3] = -threshold;  // not beyond the threshold
  pad_.axis[0] = -32768;      // left stick full left
  pad_.axis[1] = threshold + 1;  // and down
  pad_.button[0] = true;      // was B's button, now unbound
  EXPECT_EQ(gamepad_buttons_from(rec, reader_), 0x040 | 0x004 | 0x002);

  // Deadzone 150 acts as 100: only a full negative deflection passes.
  rec.deadzone = 150;
  pad_.axis[5] = 32767;
  pad_.axis[3] = -32768;
  pad_.axis[0] = 0;
  pad_.axis[1] = 0;
  EXPECT_EQ(gamepad_buttons_from(rec, reader_), 0x020);
  // A negative deadzone acts as 0.
  rec.deadzone = -10;
  pad_.axis[5] = 1;
  pad_.axis[3] = 0;
  EXPECT_EQ(gamepad_buttons_from(rec, reader_), 0x040);

  // Ids 8-11 only for six-button pads.
  PlayerInputRecord six = g_settings.player[0];
  std::memset(&pad_, 0, sizeof(pad_));
  pad_.button[3] = true;  // north face -> X
  EXPECT_EQ(gamepad_buttons_from(six, reader_), 0);
  six.pad_type = 1;
  EXPECT_EQ(gamepad_buttons_from(six, reader_), 0x100);
}

TEST_F(InputTest, PresenceNeedsKeyboardOrAnAttachedController) {
  EXPECT_TRUE(player_present(0));
  EXPECT_FALSE(player_present(1));
  EXPECT_FALSE(player_present(2));
  attached_[2] = true;
  EXPECT_TRUE(player_present(2));
  EXPECT_FALSE(player_present(6));
  EXPECT_EQ(player_buttons(-1), 0);
}

// A window the user plays in pumps its events every pass; a hidden
// benchmark without controllers only every 16th, from its first pass on;
// an open controller (in any slot) brings back every pass.
TEST_F(InputTest, EventPumpEveryPassExceptAnIdleBenchmark) {
  EXPECT_EQ(gamepads_in_use(), 0);
  struct Case {
    bool benchmarking;
    bool pads;
    u32 frame;
    bool due;
  } cases[] = {
      {false, false, 0, true},          {false, false, 1, true},
      {false, false, 15, true},         {false, true, 7, true},
      {true, false, 0, true},           {true, false, 1, false},
      {true, false, 15, false},         {true, false, 16, true},
      {true, false, 17, false},         {true, false, 4294967295u, false},
      {true, false, 4294967280u, true}, {true, true, 1, true},
      {true, true, 17, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input_events_due(c.benchmarking, c.pads, c.frame), c.due)
        << "benchmarking " << c.benchmarking << " pads " << c.pads << " frame " << c.frame;
  }
  attached_[5] = true;
  EXPECT_EQ(gamepads_in_use(), 1);
  EXPECT_TRUE(input_events_due(true, gamepads_in_use() != 0, 1));
}

}  // namespace

#include <SDL.h>

#include "host/app.h"
#include "host/hotkeys.h"

namespace {

TEST(Hotkeys, KeyDownActions) {
  struct Case {
    int sym, mod;
    bool repeat;
    int kind, slot;
  };
  const Case cases[] = {
      {SDLK_F7, 0, false, kHotkeySlotMenu, 0},
      {SDLK_F8, 0, false, kHotkeyRewindMenu, 0},
      {SDLK_F7, KMOD_LCTRL, false, kHotkeyLoad, 7},   // Ctrl turns the menu key into a load
      {SDLK_F7, 0, true, kHotkeyLoad, 7},             // so does auto-repeat
      {SDLK_F8, KMOD_RSHIFT, false, kHotkeySave, 8},
      {SDLK_F3, KMOD_LSHIFT, false, kHotkeySave, 3},
      {SDLK_F1, 0, false, kHotkeyLoad, 1},
      {SDLK_F9, KMOD_ALT, true, kHotkeyLoad, 9},
      {SDLK_ESCAPE, KMOD_SHIFT, true, kHotkeyQuit, 0},
      {SDLK_RETURN, KMOD_LALT, false, kHotkeyFullscreen, 0},
      {SDLK_RETURN, 0, false, kHotkeyNone, 0},
      {SDLK_f, KMOD_RCTRL, false, kHotkeyFullscreen, 0},
      {SDLK_f, KMOD_LGUI, false, kHotkeyFullscreen, 0},
      {SDLK_f, 0, false, kHotkeyNone, 0},
      {SDLK_F11, 0, true, kHotkeyFullscreen, 0},
      {SDLK_F12, KMOD_CTRL, false, kHotkeyChipDumps, 0},
      {SDLK_F10, 0, false, kHotkeyNone, 0},
      {SDLK_TAB, 0, false, kHotkeyNone, 0},  // Tab works by being held, not by events
  };
  for (const Case& c : cases) {
    HotkeyAction a = hotkey_action(c.sym, c.mod, c.repeat);
    EXPECT_EQ(a.kind, c.kind) << SDL_GetKeyName(c.sym) << " mod " << c.mod << " repeat " << c.repeat;
    EXPECT_EQ(a.slot, c.slot) << SDL_GetKeyName(c.sym);
  }
}

// A key pressed as a hotkey, or with Alt or Ctrl to make one, stays away
// from the pads until it is released; the same key pressed on its own is
// the game's.
TEST_F(InputTest, HotkeyPressesDoNotReachThePads) {
  struct Case {
    const char* what;
    int scancode, sym, mod;
    bool kept_with_mod;  // the press with mod reaches no pad
    bool kept_alone;     // the press without modifiers reaches no pad
  };
  std::vector<Case> cases = {
      {"Alt+Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true, false},
      {"right Alt+Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT, true, false},
      {"Shift+Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LSHIFT, false, false},
      {"Ctrl+F", SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL, true, false},
      {"Ctrl+F7", SDL_SCANCODE_F7, SDLK_F7, KMOD_LCTRL, true, true},
      {"Ctrl+F8", SDL_SCANCODE_F8, SDLK_F8, KMOD_RCTRL, true, true},
      {"F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, true, true},
      {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, true, true},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, true, true},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, true, true},
      {"Alt+Z (no hotkey)", SDL_SCANCODE_Z, SDLK_z, KMOD_LALT, false, false},
      {"F10 (no hotkey)", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, false, false},
  };
  for (int n = 0; n < 9; ++n)
    cases.push_back({"Shift+F1..F9", SDL_SCANCODE_F1 + n, SDLK_F1 + n, KMOD_LSHIFT, true, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " scancode " + std::to_string(c.scancode));
    for (int k = 0; k < kButtonCount; ++k) g_settings.player[0].key[k] = 0;
    g_settings.player[0].key[kBtnStart] = c.scancode;
    g_settings.player[0].key[kBtnA] = SDL_SCANCODE_A;
    const u16 start = button_mask(kBtnStart);
    const u16 a = button_mask(kBtnA);
    FrameInput in;
    auto port0 = [&in]() {
      frame_input_build(&in);
      return in.pad[0];
    };
    for (int round = 0; round < 2; ++round) {
      const bool with_mod = round == 0;
      const bool kept = with_mod ? c.kept_with_mod : c.kept_alone;
      keys_[c.scancode] = 1;
      input_key_down(c.scancode, c.sym, with_mod ? c.mod : KMOD_NONE, false);
      EXPECT_EQ(port0() & start, kept ? 0 : start) << (with_mod ? "with modifier" : "alone");
      // Held over later frames, with auto-repeat and other keys going down.
      input_key_down(c.scancode, c.sym, with_mod ? c.mod : KMOD_NONE, true);
      keys_[SDL_SCANCODE_A] = 1;
      input_key_down(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false);
      EXPECT_EQ(port0(), u16((kept ? 0 : start) | a)) << (with_mod ? "with modifier" : "alone");
      keys_[SDL_SCANCODE_A] = 0;
      keys_[c.scancode] = 0;
      EXPECT_EQ(port0(), 0);
    }
    // Held down from before with no key-down seen (the state menu took the
    // events): the game's.
    keys_[c.scancode] = 1;
    EXPECT_EQ(port0() & start, start);
    keys_[c.scancode] = 0;
    EXPECT_EQ(port0(), 0);
  }
}

}  // namespace
