#include "host/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/ini_line.h"
#include "host/options.h"

namespace {

FILE* text_file(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  return f;
}

// One settings.ini exercising the dialect's corners.
const char* kSettingsFixture =
    "window_scale = 5\n"                 // before any section: ignored
    "[Video]\n"                          // wrong case: not the video section
    "window_scale=7\n"
    "[video]\n"
    "  window_scale\t=  3  \r\n"
    "fullscreen=7\n"
    "linear_filter=1\n"
    "aspect =  16:9  \n"
    "hud_stretch=5\n"
    "hud_rows=-4\n"
    "mouse_menus=0\n"
    "# a comment\n"
    "; another = comment\n"
    "no equals sign here\n"
    "unknown_key=1\n"
    "[video\n"                           // no ']': ignored, section stays video
    "widescreen_cells=12\n"
    "[audio]\n"
    "volume=80 remark after a blank\n"
    "[launcher]\n"
    "skip_launcher=1\n"
    "[mods.widescreen]\n"
    "enabled=2\n"
    "aspect=21:9\n"
    "[rewind]\n"
    "enabled=2\n"
    "depth=100\n"
    "interval=3\n"
    "interval=4\n"                       // the last one wins
    "[input.p1]\n"
    "pad.A=axis:2:-\n"
    "pad.B=none\n"
    "pad.C=axis:1\n"
    "pad.Start=button:9\n"
    "key.start=99\n"                     // button names are case-sensitive
    "key.Start=40\n"
    "key.Bogus=5\n"
    "pad_type=1\n"
    "deadzone=150\n"
    "[input.p2]\n"
    "device=1\n"
    "[input.p7]\n"                       // no such player: ignored
    "device=3\n"
    "[somewhere]\n"
    "volume=5\n";

TEST(Settings, DefaultsBeforeAnyFile) {
  SettingsBlock s{};
  input_defaults_fill(&s);
  settings_defaults_fill(&s);
  EXPECT_EQ(s.window_scale, 2);
  EXPECT_EQ(s.widescreen_cells, 8);
  EXPECT_EQ(s.hud_stretch, 1);
  EXPECT_EQ(s.hud_rows, 40);
  EXPECT_EQ(s.mouse_menus, 1);
  EXPECT_EQ(s.volume, 100);
  EXPECT_EQ(s.rewind_enabled, 1);
  EXPECT_EQ(s.rewind_depth, 60);
  EXPECT_EQ(s.rewind_interval, 6);
  // Devices: P1 keyboard and pad, P2 nothing, P3-P6 pad only.
  const s32 devices[6] = {3, 0, 2, 2, 2, 2};
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(s.player[p].device, devices[p]) << p;
    EXPECT_EQ(s.player[p].deadzone, 25);
    EXPECT_EQ(s.player[p].pad_type, 0);
  }
  const s32 p1_keys[12] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
  const s32 p2_keys[12] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
  const s32 pad[12] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};
  for (int b = 0; b < 12; ++b) {
    EXPECT_EQ(s.player[0].key[b], p1_keys[b]) << button_name(b);
    EXPECT_EQ(s.player[1].key[b], p2_keys[b]) << button_name(b);
    EXPECT_EQ(s.player[2].key[b], 0);
    EXPECT_EQ(s.player[4].pad[b].kind, kBindButton);
    EXPECT_EQ(s.player[4].pad[b].index, pad[b]) << button_name(b);
  }
}

std::string read_reporting(const std::string& text, SettingsBlock* s) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* report = open_memstream(&buf, &len);
  FILE* f = text_file(text);
  settings_read(f, s, report, "settings.ini");
  std::fclose(f);
  std::fclose(report);
  std::string out(buf, len);
  std::free(buf);
  return out;
}

TEST(Settings, FixtureCoversTheDialect) {
  SettingsBlock s{};
  input_defaults_fill(&s);
  settings_defaults_fill(&s);
  const std::string report = read_reporting(kSettingsFixture, &s);
  EXPECT_EQ(s.window_scale, 3);
  EXPECT_EQ(s.fullscreen, 2);  // clamped on reading
  EXPECT_EQ(s.linear_filter, 1);
  EXPECT_EQ(s.aspect, 3);      // trimmed "16:9"
  EXPECT_EQ(s.hud_stretch, 1);
  EXPECT_EQ(s.hud_rows, -4);   // kept; the presentation clamps it
  EXPECT_EQ(s.mouse_menus, 0);
  EXPECT_EQ(s.widescreen_cells, 12);
  EXPECT_EQ(s.volume, 80);
  EXPECT_EQ(s.skip_launcher, 1);
  EXPECT_EQ(s.ws_mod_enabled, 0);  // only exactly 1 turns the mod on
  EXPECT_EQ(s.ws_mod_aspect, 2);
  EXPECT_EQ(s.rewind_enabled, 1);  // any non-zero turns rewind on
  EXPECT_EQ(s.rewind_depth, 100);
  EXPECT_EQ(s.rewind_interval, 4);

  const PlayerInputRecord& p1 = s.player[0];
  EXPECT_EQ(p1.pad[kBtnA].kind, kBindAxis);
  EXPECT_EQ(p1.pad[kBtnA].index, 2);
  EXPECT_EQ(p1.pad[kBtnA].sign, -1);
  EXPECT_EQ(p1.pad[kBtnB].kind, kBindNone);  // "none" unbinds
  EXPECT_EQ(p1.pad[kBtnC].kind, kBindAxis);
  EXPECT_EQ(p1.pad[kBtnC].index, 1);
  EXPECT_EQ(p1.pad[kBtnC].sign, 1);
  EXPECT_EQ(p1.pad[kBtnStart].kind, kBindButton);
  EXPECT_EQ(p1.pad[kBtnStart].index, 9);
  EXPECT_EQ(p1.key[kBtnStart], 40);
  EXPECT_EQ(p1.pad_type, 1);
  EXPECT_EQ(p1.deadzone, 150);  // kept; clamped to 100 where it is used
  EXPECT_EQ(s.player[1].device, 1);
  EXPECT_EQ(s.player[2].device, 2);  // [input.p7] did not leak anywhere

  // Every line that does not count as written is named once, with its line
  // number and what is used instead; the keys of an unknown section are
  // named with its header only.
  const char* kSections =
      " is not a section (video, audio, launcher, mods.widescreen, rewind, input.p1 to input.p6); "
      "its keys are ignored\n";
  EXPECT_EQ(report,
            "[settings] settings.ini line 1: window_scale comes before any section; ignored\n"
            "[settings] settings.ini line 2: [Video]" + std::string(kSections) +
            "[settings] settings.ini line 6: [video] fullscreen=7 is outside 0..2; 2 is used\n"
            "[settings] settings.ini line 10: [video] hud_rows=-4 is outside 0..224; 0 is used\n"
            "[settings] settings.ini line 14: \"no equals sign here\" is neither [section] nor "
            "key=value; ignored\n"
            "[settings] settings.ini line 15: [video] has no key unknown_key; ignored\n"
            "[settings] settings.ini line 16: \"[video\" has no ']'; ignored\n"
            "[settings] settings.ini line 23: [mods.widescreen] enabled=2 is not 0 or 1; off\n"
            "[settings] settings.ini line 35: [input.p1] has no key key.start; ignored\n"
            "[settings] settings.ini line 37: [input.p1] has no key key.Bogus; ignored\n"
            "[settings] settings.ini line 39: [input.p1] deadzone=150 is outside 0..100; 100 is used\n"
            "[settings] settings.ini line 42: [input.p7]" + kSections +
            "[settings] settings.ini line 44: [somewhere]" + kSections);
}

// A value that is no number of its key, lies outside the key's range, or
// names no aspect or binding, is named in one line that says what is used
// instead; the file keeps the meaning it always had (a value that is no
// number reads as its leading number, or 0; ranges are clamped), and the
// values a key takes are taken without a word.
TEST(Settings, BadValuesAreNamedWithWhatIsUsed) {
  using Field = s32 (*)(const SettingsBlock&);
  const Field scale = [](const SettingsBlock& s) { return s.window_scale; };
  const Field full = [](const SettingsBlock& s) { return s.fullscreen; };
  const Field volume = [](const SettingsBlock& s) { return s.volume; };
  const Field filter = [](const SettingsBlock& s) { return s.linear_filter; };
  const Field aspect = [](const SettingsBlock& s) { return s.aspect; };
  const Field ws_aspect = [](const SettingsBlock& s) { return s.ws_mod_aspect; };
  const Field depth = [](const SettingsBlock& s) { return s.rewind_depth; };
  const Field interval = [](const SettingsBlock& s) { return s.rewind_interval; };
  const Field rewind = [](const SettingsBlock& s) { return s.rewind_enabled; };
  const Field device = [](const SettingsBlock& s) { return s.player[0].device; };
  const Field pad_type = [](const SettingsBlock& s) { return s.player[0].pad_type; };
  const Field dead = [](const SettingsBlock& s) { return s.player[0].deadzone; };
  const Field key_up = [](const SettingsBlock& s) { return s.player[0].key[kBtnUp]; };
  // Kind, index and sign in one number: 1000 * kind + 10 * index + (sign < 0).
  const Field pad_a = [](const SettingsBlock& s) {
    const PadBinding& b = s.player[0].pad[kBtnA];
    return 1000 * b.kind + 10 * b.index + (b.sign < 0 ? 1 : 0);
  };
  struct Case {
    const char* text;
    const char* line;  // after "[settings] settings.ini line 2: "; "" when taken as written
    Field field;
    s32 value;
  };
  const char* kNoBinding = "is not a binding (button:N, axis:N, axis:N:-, none)";
  const std::string nb = kNoBinding;
  const std::string a_bad_binding[] = {
      "[input.p1] pad.A=btn:3 " + nb + "; the button is unbound",
      "[input.p1] pad.A=button:abc " + nb + "; read as button:0",
      "[input.p1] pad.A=button:99 " + nb + "; read as button:99",
      "[input.p1] pad.A=axis:9 " + nb + "; read as axis:9",
      "[input.p1] pad.A=axis:1:x " + nb + "; read as axis:1",
  };
  const Case cases[] = {
      {"[video]\nwindow_scale=abc\n", "[video] window_scale=abc is not a whole number (1..8); 1 is used",
       scale, 0},
      {"[video]\nwindow_scale=1.5\n", "[video] window_scale=1.5 is not a whole number (1..8); 1 is used",
       scale, 1},
      {"[video]\nwindow_scale=0\n", "[video] window_scale=0 is outside 1..8; 1 is used", scale, 0},
      {"[video]\nwindow_scale=12\n", "[video] window_scale=12 is outside 1..8; 8 is used", scale, 12},
      {"[video]\nwindow_scale=8\n", "", scale, 8},
      {"[video]\nwindow_scale=99999999999\n",
       "[video] window_scale=99999999999 is not a whole number (1..8); 8 is used", scale, 2147483647},
      {"[video]\nfullscreen=7\n", "[video] fullscreen=7 is outside 0..2; 2 is used", full, 2},
      {"[video]\nfullscreen=-1\n", "[video] fullscreen=-1 is outside 0..2; 0 is used", full, 0},
      {"[video]\nfullscreen=1\n", "", full, 1},
      {"[video]\nlinear_filter=yes\n",
       "[video] linear_filter=yes is not a whole number (0 off, 1 on); read as 0: off", filter, 0},
      {"[video]\nlinear_filter=2\n", "", filter, 1},  // non-zero is on
      {"[video]\naspect=16x9\n",
       "[video] aspect=16x9 is not an aspect (native, 4:3, 16:10, 16:9, 21:9, 32:9); native is used",
       aspect, 0},
      {"[video]\naspect=Native\n",
       "[video] aspect=Native is not an aspect (native, 4:3, 16:10, 16:9, 21:9, 32:9); native is used",
       aspect, 0},
      {"[video]\naspect=4x3\n", "", aspect, 1},
      {"[video]\naspect=\n", "", aspect, 0},
      {"[audio]\nvolume=500\n", "[audio] volume=500 is outside 0..100; 100 is used", volume, 500},
      {"[audio]\nvolume=-1\n", "[audio] volume=-1 is outside 0..100; 0 is used", volume, -1},
      {"[audio]\nvolume=80%\n", "[audio] volume=80% is not a whole number (0..100); 80 is used",
       volume, 80},
      {"[audio]\nvolume=\n", "[audio] volume= is not a whole number (0..100); 0 is used", volume, 0},
      {"[audio]\nvolume=0\n", "", volume, 0},
      {"[audio]\nvolume=+40 ; remark\n", "", volume, 40},
      {"[mods.widescreen]\naspect=wide\n",
       "[mods.widescreen] aspect=wide is not a widescreen mode (adaptive, fit, 16:9, 21:9, 32:9); fit "
       "is used",
       ws_aspect, 0},
      {"[mods.widescreen]\naspect=32:9\n", "", ws_aspect, 3},
      {"[rewind]\ndepth=2\n", "[rewind] depth=2 is outside 4..240; 4 is used", depth, 2},
      {"[rewind]\ndepth=240\n", "", depth, 240},
      {"[rewind]\ninterval=0\n", "[rewind] interval=0 is outside 1..60; 1 is used", interval, 0},
      {"[rewind]\ninterval=61\n", "[rewind] interval=61 is outside 1..60; 60 is used", interval, 61},
      {"[rewind]\nenabled=off\n",
       "[rewind] enabled=off is not a whole number (0 off, 1 on); read as 0: off", rewind, 0},
      {"[rewind]\nenabled=0\n", "", rewind, 0},
      {"[input.p1]\ndevice=4\n", "[input.p1] device=4 is outside 0..3; read as 4: no device", device, 4},
      {"[input.p1]\ndevice=one\n",
       "[input.p1] device=one is not a whole number (0..3); read as 0: no device", device, 0},
      {"[input.p1]\ndevice=1\n", "", device, 1},
      {"[input.p1]\npad_type=2\n", "[input.p1] pad_type=2 is outside 0..1; read as 2: three buttons",
       pad_type, 2},
      {"[input.p1]\ndeadzone=-1\n", "[input.p1] deadzone=-1 is outside 0..100; 0 is used", dead, -1},
      {"[input.p1]\nkey.Up=600\n", "[input.p1] key.Up=600 is outside 0..511; the button has no key",
       key_up, 600},
      {"[input.p1]\nkey.Up=abc\n",
       "[input.p1] key.Up=abc is not a whole number (0..511); the button has no key", key_up, 0},
      {"[input.p1]\nkey.Up=0\n", "", key_up, 0},  // no key
      {"[input.p1]\npad.A=btn:3\n", a_bad_binding[0].c_str(), pad_a, 0},
      {"[input.p1]\npad.A=button:abc\n", a_bad_binding[1].c_str(), pad_a, 1000},
      {"[input.p1]\npad.A=button:99\n", a_bad_binding[2].c_str(), pad_a, 1990},
      {"[input.p1]\npad.A=axis:9\n", a_bad_binding[3].c_str(), pad_a, 2090},
      {"[input.p1]\npad.A=axis:1:x\n", a_bad_binding[4].c_str(), pad_a, 2010},
      {"[input.p1]\npad.A=button:3\n", "", pad_a, 1030},
      {"[input.p1]\npad.A=axis:5:+\n", "", pad_a, 2050},
      {"[input.p1]\npad.A=axis:2:-\n", "", pad_a, 2021},
      {"[input.p1]\npad.A=none\n", "", pad_a, 0},
      {"[input.p1]\npad.A=\n", "", pad_a, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SettingsBlock s{};
    input_defaults_fill(&s);
    settings_defaults_fill(&s);
    const std::string report = read_reporting(c.text, &s);
    EXPECT_EQ(report, *c.line ? "[settings] settings.ini line 2: " + std::string(c.line) + "\n"
                              : std::string());
    EXPECT_EQ(c.field(s), c.value);
  }
}

// Text a line holds that its reader would not take, or would take as other
// text than the file holds, is named: a key written after a section header
// (the section is used), a NUL byte (the line is ignored), and a first line
// with a carriage return inside it, which is how a file whose lines end in
// CR alone reads (nothing of the file is used). A CR before the line end,
// however many, is no such text.
TEST(Settings, TextTheReaderWouldLoseIsNamed) {
  using namespace std::string_literals;
  using Field = s32 (*)(const SettingsBlock&);
  const Field scale = [](const SettingsBlock& s) { return s.window_scale; };
  const Field volume = [](const SettingsBlock& s) { return s.volume; };
  const std::string kCrFile =
      "[settings] settings.ini line 1: a carriage return inside the line (lines end in LF or CR "
      "LF, not CR alone); the file is not read\n";
  const struct {
    std::string text;
    std::string report;
    Field field;
    s32 value;
  } cases[] = {
      {"[video] window_scale=3\nwindow_scale=4\n",
       "[settings] settings.ini line 1: [video] has \"window_scale=3\" after it; the section is "
       "used, the text ignored\n",
       scale, 4},
      {"[video]\n[audio]  ; loud\nvolume=30\n",
       "[settings] settings.ini line 2: [audio] has \"; loud\" after it; the section is used, the "
       "text ignored\n",
       volume, 30},
      // An unknown section's line already says its keys are ignored.
      {"[vidoe] window_scale=3\n",
       "[settings] settings.ini line 1: [vidoe] is not a section (video, audio, launcher, "
       "mods.widescreen, rewind, input.p1 to input.p6); its keys are ignored\n",
       scale, 2},
      {"[video]\t \r\nwindow_scale=3\n", "", scale, 3},
      {"[video]\rwindow_scale=3\r", kCrFile, scale, 2},
      {"[video]\rwindow_scale=3\r\n[audio]\nvolume=30\n", kCrFile, volume, 100},
      {"# mine\r[video]\rwindow_scale=3\r", kCrFile, scale, 2},
      {"[video]\rwindow_scale=3\r" + std::string(600, '#'), kCrFile, scale, 2},
      {"[video]\r\r\nwindow_scale=3\r\r\n", "", scale, 3},
      {"[video]\nwindow_scale=3\r", "", scale, 3},
      // Past the first line a CR is one of the line's characters, named by
      // the reader of the value it is in.
      {"[video]\nwindow_scale=3\rfullscreen=1\n",
       "[settings] settings.ini line 2: [video] window_scale=3\\rfullscreen=1 is not a whole "
       "number (1..8); 3 is used\n",
       scale, 3},
      {"[video]\nwindow_scale=3\0 4\n"s,
       "[settings] settings.ini line 2: a NUL byte inside the line; ignored\n", scale, 2},
      {"[video]\nwindow_scale=4\nwindow_scale=3\0\n"s,
       "[settings] settings.ini line 3: a NUL byte inside the line; ignored\n", scale, 4},
      {"[video]\n# a\0b\nwindow_scale=4\n"s,
       "[settings] settings.ini line 2: a NUL byte inside the line; ignored\n", scale, 4},
      {"[video]\nwindow_scale=3\0"s + std::string(600, ' ') + "\n",
       "[settings] settings.ini line 2: a NUL byte inside the line; ignored\n", scale, 2},
      {"\0[video]\nwindow_scale=3\n"s,
       "[settings] settings.ini line 1: a NUL byte inside the line; ignored\n"
       "[settings] settings.ini line 2: window_scale comes before any section; ignored\n",
       scale, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SettingsBlock s{};
    input_defaults_fill(&s);
    settings_defaults_fill(&s);
    EXPECT_EQ(read_reporting(c.text, &s), c.report);
    EXPECT_EQ(c.field(s), c.value);
  }
}

TEST(Settings, FullscreenClampAndMissingFile) {
  SettingsBlock s{};
  settings_defaults_fill(&s);
  FILE* f = text_file("[video]\nfullscreen=-1\n");
  settings_read(f, &s, nullptr);
  std::fclose(f);
  EXPECT_EQ(s.fullscreen, 0);
  EXPECT_EQ(settings_load("/nonexistent/dir/settings.ini"), 0);
}

TEST(Settings, AspectAndWidescreenNames) {
  struct Case {
    const char* text;
    int id;
  };
  const Case aspects[] = {{"", 0},     {nullptr, 0}, {"off", 1},   {"4x3", 1},  {"4:3", 1},
                          {"16:10", 2}, {"16:9", 3},  {"21:9", 4},  {"32:9", 5}, {"16x9", 0},
                          {"Native", 0}, {"native", 0}};
  for (const Case& c : aspects) EXPECT_EQ(aspect_parse(c.text), c.id) << (c.text ? c.text : "null");
  EXPECT_STREQ(aspect_name(3), "16:9");
  EXPECT_STREQ(aspect_name(9), "native");
  int num = -1, den = -1;
  aspect_ratio(2, &num, &den);
  EXPECT_EQ(num, 16);
  EXPECT_EQ(den, 10);
  aspect_ratio(6, &num, nullptr);
  EXPECT_EQ(num, 0);
  const Case mods[] = {{nullptr, -1}, {"adaptive", 0}, {"fit", 0}, {"16:9", 1},
                       {"21:9", 2},   {"32:9", 3},     {"wide", -1}};
  for (const Case& c : mods) EXPECT_EQ(ws_mod_parse(c.text), c.id) << (c.text ? c.text : "null");
}

TEST(Settings, ButtonMasksAreNotInBitOrder) {
  const u16 masks[12] = {0x001, 0x002, 0x004, 0x008, 0x040, 0x010,
                         0x020, 0x080, 0x100, 0x200, 0x400, 0x800};
  for (int id = 0; id < 12; ++id) EXPECT_EQ(button_mask(id), masks[id]) << button_name(id);
  EXPECT_EQ(button_mask(12), 0);
  EXPECT_STREQ(button_name(4), "A");
  EXPECT_STREQ(button_name(12), "?");
}

// debug.ini: same trimming, no sections, no comments; later lines win.
TEST(DebugIni, KeysAndChoices) {
  DebugIni ini;
  FILE* f = text_file(
      "  port =  5001 \r\n"
      "port=6000\n"
      "# port=7000 is not a comment here\n"
      "target_fps = 50.0\n"
      "pacing= accurate \n"
      "interlace_display=raw\n"
      "Port=1\n"
      "nothing here\n");
  debug_ini_read(f, &ini);
  std::fclose(f);
  EXPECT_TRUE(ini.exists);
  EXPECT_EQ(ini.port, 6000);
  EXPECT_DOUBLE_EQ(ini.target_fps, 50.0);
  EXPECT_STREQ(ini.pacing, "accurate");
  EXPECT_STREQ(ini.interlace_display, "raw");

  DebugIni missing;
  debug_ini_load("/nonexistent/debug.ini", &missing);
  EXPECT_FALSE(missing.exists);

  DebugIni empty;
  FILE* e = text_file("");
  debug_ini_read(e, &empty);
  std::fclose(e);
  EXPECT_TRUE(empty.exists);  // an empty file still turns the server on
}

// debug.ini lines that do not count are named too; the key keeps its value.
TEST(DebugIni, BadLinesAreNamed) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* problem;  // after "[settings] debug.ini line 3: "; "" when accepted
    s32 port;
    double fps;
  };
  const Case cases[] = {
      {"port=0", "port=0 is not a port number", 5001, 25.0},
      {"port=abc", "port=abc is not a port number", 5001, 25.0},
      {"port=80x", "port=80x is not a port number", 5001, 25.0},
      {"port=6000", "", 6000, 25.0},
      {"target_fps=abc", "target_fps=abc is not a frame rate", 5001, 25.0},
      {"target_fps=0", "target_fps=0 is not a frame rate", 5001, 25.0},
      {"target_fps=-5", "target_fps=-5 is not a frame rate", 5001, 25.0},
      {"target_fps=nan", "target_fps=nan is not a frame rate", 5001, 25.0},
      {"target_fps=50fps", "target_fps=50fps is not a frame rate", 5001, 25.0},
      {"target_fps=50.5", "", 5001, 50.5},
      {"Port=1", "Port is not a key (port, target_fps, pacing, interlace_display)", 5001, 25.0},
      {"nothing here", "\"nothing here\" is not key=value", 5001, 25.0},
      {"port=6000\0 1"s, "a NUL byte inside the line", 5001, 25.0},
      {"\0port=6000"s, "a NUL byte inside the line", 5001, 25.0},
      {"port=6000\r1", "port=6000\\r1 is not a port number", 5001, 25.0},
      {"port=6000\r\r", "", 6000, 25.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DebugIni ini;
    char* buf = nullptr;
    size_t len = 0;
    FILE* report = open_memstream(&buf, &len);
    FILE* f = text_file("port=5001\ntarget_fps=25\n" + c.text + "\n");
    // The line under test is the third one.
    debug_ini_read(f, &ini, report);
    std::fclose(f);
    std::fclose(report);
    const std::string out(buf, len);
    std::free(buf);
    EXPECT_EQ(out, *c.problem ? "[settings] debug.ini line 3: " + std::string(c.problem) + "; ignored\n"
                              : std::string());
    EXPECT_EQ(ini.port, c.port);
    EXPECT_DOUBLE_EQ(ini.target_fps, c.fps);
  }
}

// A debug.ini whose lines end in CR alone reads as one line; its keys are
// not read, in one line, and the file is still there to turn the server on.
TEST(DebugIni, AFileOfCrLineEndsIsNotRead) {
  const struct {
    const char* text;
    s32 port;
    double fps;
  } cases[] = {
      {"port=6000\rtarget_fps=30\r", 0, 0.0},
      {"port=6000\rtarget_fps=30\r\nport=7000\n", 0, 0.0},
      {"port=6000\r\r\ntarget_fps=30\r", 6000, 30.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DebugIni ini;
    FILE* report = std::tmpfile();
    FILE* f = text_file(c.text);
    debug_ini_read(f, &ini, report);
    std::fclose(f);
    std::rewind(report);
    std::string out;
    for (int ch; (ch = std::fgetc(report)) != EOF;) out += char(ch);
    std::fclose(report);
    EXPECT_EQ(out, c.port ? ""
                          : "[settings] debug.ini line 1: a carriage return inside the line (lines "
                            "end in LF or CR LF, not CR alone); the file is not read\n");
    EXPECT_TRUE(ini.exists);
    EXPECT_EQ(ini.port, c.port);
    EXPECT_DOUBLE_EQ(ini.target_fps, c.fps);
  }
}

std::string run_to_text(void (*fn)(FILE*, void*), void* ctx) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  fn(f, ctx);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(DebugIni, InterlacePacingRateAndPort) {
  struct Interlace {
    const char* option;
    const char* ini;
    int mode;
    bool warns;
  };
  const Interlace cases[] = {
      {nullptr, "", 0, false},    {nullptr, "raw", 1, false}, {"tv", "raw", 0, false},
      {"full", nullptr, 1, false}, {"expanded", "", 1, false}, {"squash", "", 0, false},
      {"", "raw", 0, false},      // "--interlace-display=" keeps the current mode silently
      {"weird", "", 0, true},
  };
  for (const Interlace& c : cases) {
    struct Ctx {
      const Interlace* c;
      int mode;
    } ctx{&c, -1};
    std::string out = run_to_text(
        [](FILE* f, void* p) {
          Ctx* x = static_cast<Ctx*>(p);
          x->mode = interlace_display_choose(x->c->option, x->c->ini, 0, f);
        },
        &ctx);
    EXPECT_EQ(ctx.mode, c.mode) << (c.option ? c.option : "null");
    EXPECT_EQ(out.find("unknown interlace_display") != std::string::npos, c.warns) << out;
    EXPECT_NE(out.find(c.mode ? "[display] interlace_display=raw\n" : "[display] interlace_display=tv\n"),
              std::string::npos);
  }

  struct PacingCtx {
    int mode;
  } pc{};
  std::string out = run_to_text(
      [](FILE* f, void* p) { static_cast<PacingCtx*>(p)->mode = pacing_choose("Fiber", "accurate", 0, f); },
      &pc);
  EXPECT_EQ(pc.mode, kPacingFiber);
  EXPECT_NE(out.find("[pacing] unknown mode 'Fiber'"), std::string::npos) << out;
  out = run_to_text(
      [](FILE* f, void* p) { static_cast<PacingCtx*>(p)->mode = pacing_choose(nullptr, "accurate", 0, f); },
      &pc);
  EXPECT_EQ(pc.mode, kPacingAccurate);
  EXPECT_NE(out.find("[pacing] mode=accurate\n"), std::string::npos);

  FILE* sink = std::fopen("/dev/null", "w");
  EXPECT_DOUBLE_EQ(target_fps_choose(0.0, 0.0, sink), 59.94005994005994);
  EXPECT_DOUBLE_EQ(target_fps_choose(-5.0, 50.0, sink), 50.0);
  EXPECT_DOUBLE_EQ(target_fps_choose(75.0, 50.0, sink), 75.0);

  struct Port {
    s32 option, ini;
    int ok;
    s32 port;
  };
  const Port ports[] = {{0, 0, 1, 4382}, {5000, 6000, 1, 5000},
                        {0, 6000, 1, 6000}, {0, 70000, 0, 0}, {0, -5, 0, 0}};
  for (const Port& p : ports) {
    s32 got = -1;
    EXPECT_EQ(command_port_choose(p.option, p.ini, &got, sink), p.ok) << p.ini;
    EXPECT_EQ(got, p.port) << p.ini;
  }
  std::fclose(sink);
}

}  // namespace

namespace {

// A line longer than the reader holds (511 characters in settings.ini, 255
// in debug.ini, line end not counted) is refused whole in one line: cut, it
// would be read as a value the file does not hold, and its tail is never
// read as a line of its own. A line of exactly that length is read.
std::string report_of(FILE* report) {
  std::rewind(report);
  std::string text;
  for (int c; (c = std::fgetc(report)) != EOF;) text += char(c);
  std::fclose(report);
  return text;
}

TEST(SettingsFiles, OverLongLinesAreRefusedWhole) {
  const std::string blanks(502, ' ');
  SettingsBlock s;
  settings_defaults_fill(&s);
  FILE* report = std::tmpfile();
  FILE* f = text_file("[video]\nhud_rows=" + blanks + "window_scale=5\nfullscreen=1\n" +
                      "[audio]\nvolume=30" + std::string(502, ' ') + "\r\n" + "volume=40" +
                      std::string(503, ' ') + "\n");
  settings_read(f, &s, report);
  std::fclose(f);
  EXPECT_EQ(s.hud_rows, 40);     // unchanged, not read from the line's start
  EXPECT_EQ(s.window_scale, 2);  // unchanged
  EXPECT_EQ(s.fullscreen, 1);    // the next line is still read
  EXPECT_EQ(s.volume, 30);       // 511 characters and a CR LF line end: whole
  EXPECT_EQ(report_of(report),
            "[settings] settings.ini line 2: longer than 511 characters; ignored\n"
            "[settings] settings.ini line 6: longer than 511 characters; ignored\n");

  DebugIni ini;
  report = std::tmpfile();
  f = text_file("pacing=" + std::string(300, ' ') + "port=7777\ntarget_fps=30\n" + "target_fps=40" +
                std::string(243, ' ') + "\n" + "port=12" + std::string(248, ' ') + "\n");
  debug_ini_read(f, &ini, report);
  std::fclose(f);
  EXPECT_EQ(ini.port, 12);  // 255 characters: whole
  EXPECT_DOUBLE_EQ(ini.target_fps, 30.0);
  EXPECT_EQ(report_of(report),
            "[settings] debug.ini line 1: longer than 255 characters; ignored\n"
            "[settings] debug.ini line 3: longer than 255 characters; ignored\n");
  // A long last line without a line end is refused too and ends the file;
  // the key keeps its value.
  ini = DebugIni{};
  report = std::tmpfile();
  f = text_file("interlace_display=raw\nport=6001\ninterlace_display=tv" + std::string(400, 'x'));
  debug_ini_read(f, &ini, report);
  std::fclose(f);
  EXPECT_EQ(ini.port, 6001);
  EXPECT_STREQ(ini.interlace_display, "raw");
  EXPECT_EQ(report_of(report),
            "[settings] debug.ini line 3: longer than 255 characters; ignored\n");
  // A mode name of more than 31 characters is no mode: named and ignored,
  // never kept cut.
  ini = DebugIni{};
  report = std::tmpfile();
  const std::string mode31 = "accurate" + std::string(23, 'z');
  f = text_file("pacing=" + mode31 + "\npacing=" + mode31 +
                "z\ninterlace_display=" + std::string(32, 'r') + "\n");
  debug_ini_read(f, &ini, report);
  std::fclose(f);
  EXPECT_EQ(std::string(ini.pacing), mode31);
  EXPECT_STREQ(ini.interlace_display, "");
  EXPECT_EQ(report_of(report), "[settings] debug.ini line 2: pacing=" + mode31 +
                                   "z is longer than 31 characters; ignored\n"
                                   "[settings] debug.ini line 3: interlace_display=" +
                                   std::string(32, 'r') +
                                   " is longer than 31 characters; ignored\n");
}

// The reader both files share hands each line back without its line end,
// LF or CR LF; a CR anywhere else is the line's own, whatever the buffer's
// size: a line comes back the same, or too long, by its length alone.
TEST(SettingsFiles, LinesComeBackWithoutTheirLineEnd) {
  const struct {
    std::string text;
    std::size_t cap;
    std::vector<std::string> lines;  // "<long>" for a line refused as too long
  } cases[] = {
      {"ab\r\ncd\n", 16, {"ab", "cd"}},
      {"ab\r\n\r\ncd", 16, {"ab", "", "cd"}},
      {"a\rb\r\r\n", 16, {"a\rb\r"}},
      {"ab\r", 16, {"ab\r"}},  // no line feed: no line end but the file's
      {"abc\r\nabcd\r\n", 4, {"abc", "<long>"}},
      {"\xEF\xBB\xBF" "ab\r\n", 16, {"ab"}},
      // The CR before the LF is the line end even past the room; the one
      // before it is the line's own and has room.
      {"ab\r\r\n", 4, {"ab\r"}},
      {"ab\r\r\n", 8, {"ab\r"}},
      {"ab\r\r\n", 3, {"<long>"}},
      // A CR last in the file is the line's own: with no room it is too long.
      {"abc\r", 4, {"<long>"}},
      {"abc\r", 5, {"abc\r"}},
      {"a\r", 2, {"<long>"}},
      {"\r", 2, {"\r"}},
      {"ab\n\r", 3, {"ab", "\r"}},
      // A CR past the room with a byte after it: too long, and the next
      // line is still read.
      {"abc\rd\nx\n", 4, {"<long>", "x"}},
      {"abc\r\nx\r\n", 4, {"abc", "x"}},
  };
  auto read_all = [](const std::string& text, std::size_t cap) {
    FILE* f = text_file(text);
    std::vector<std::string> got;
    std::vector<char> buf(cap);
    bool at_start = true;
    bool too_long = false;
    IniLineMarks marks;
    while (ini_line_read(f, buf.data(), buf.size(), &at_start, &too_long, &marks))
      got.push_back(too_long ? "<long>" : std::string(buf.data()));
    std::fclose(f);
    return got;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_all(c.text, c.cap), c.lines);
    // Where every line came back whole, each buffer size gives the same
    // lines, and "<long>" for each longer than the size holds.
    bool whole = true;
    for (const auto& line : c.lines) whole = whole && line != "<long>";
    if (!whole) continue;
    for (std::size_t cap = 2; cap <= c.text.size() + 1; ++cap) {
      SCOPED_TRACE("buffer of " + std::to_string(cap) + " bytes");
      std::vector<std::string> want;
      for (const auto& line : c.lines) want.push_back(line.size() > cap - 1 ? "<long>" : line);
      EXPECT_EQ(read_all(c.text, cap), want);
    }
  }
}

// Beside its text the reader says whether a line holds a NUL byte, and a
// carriage return with more after it than CRs and the line end, over the
// whole line: the same whatever the buffer's size.
TEST(SettingsFiles, LinesSayWhatElseTheyHold) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::vector<std::string> marks;  // per line: "", "nul", "cr" or "nul cr"
  } cases[] = {
      {"a\0b\n"s, {"nul"}},
      {"ab\0"s, {"nul"}},
      {"a\rb\n", {"cr"}},
      {"[video]\rwindow_scale=3\r", {"cr"}},
      {"a\r\rb", {"cr"}},
      {"a\r b\r\n", {"cr"}},
      {"a\0\rb\nc\n"s, {"nul cr", ""}},
      {"ab\r\r\n\r\ncd\r", {"", "", ""}},
      {"ab\r\nc\0d\r\n"s, {"", "nul"}},
      {"\xEF\xBB\xBF\rx\n", {"cr"}},
      {"\xEF\xBB\rx\n", {"cr"}},
      {"abc\rd\nx\n", {"cr", ""}},
  };
  auto read_marks = [](const std::string& text, std::size_t cap) {
    FILE* f = text_file(text);
    std::vector<std::string> got;
    std::vector<char> buf(cap);
    bool at_start = true;
    bool too_long = false;
    IniLineMarks marks;
    while (ini_line_read(f, buf.data(), buf.size(), &at_start, &too_long, &marks))
      got.push_back(marks.nul && marks.inner_cr ? "nul cr"
                    : marks.nul                 ? "nul"
                    : marks.inner_cr            ? "cr"
                                                : "");
    std::fclose(f);
    return got;
  };
  for (const auto& c : cases) {
    for (std::size_t cap = 2; cap <= c.text.size() + 1; ++cap) {
      SCOPED_TRACE(c.text + " with a buffer of " + std::to_string(cap) + " bytes");
      EXPECT_EQ(read_marks(c.text, cap), c.marks);
    }
  }
}

TEST(SettingsFiles, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
  SettingsBlock s;
  settings_defaults_fill(&s);
  FILE* f = text_file("\xEF\xBB\xBF[video]\r\nwindow_scale=4\r\n[audio]\r\nvolume=30\r\n");
  settings_read(f, &s);
  std::fclose(f);
  EXPECT_EQ(s.window_scale, 4);
  EXPECT_EQ(s.volume, 30);
  // Only at the very start: elsewhere the bytes are part of the line.
  settings_defaults_fill(&s);
  f = text_file("[video]\n\xEF\xBB\xBFwindow_scale=4\n");
  settings_read(f, &s);
  std::fclose(f);
  EXPECT_EQ(s.window_scale, 2);

  DebugIni ini;
  f = text_file("\xEF\xBB\xBFport=5005\n");
  debug_ini_read(f, &ini);
  std::fclose(f);
  EXPECT_EQ(ini.port, 5005);
}

}  // namespace
