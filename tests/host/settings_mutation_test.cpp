// Mutated settings.ini and debug.ini files: whatever the text, the readers
// stay inside their buffers, keep every value in the range its reader
// promises, read the same text to the same record every time, take a line
// holding a NUL, or a file of CR line ends, as no text and name it, and what
// they read drives the input mapping, the display choices and the pacer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/options.h"
#include "host/pacer.h"
#include "host/settings.h"
#include "tests/support/mutation.h"

namespace {

using Bytes = std::vector<u8>;

const char* kSettings =
    "[video]\n"
    "window_scale=3\n"
    "fullscreen=1\n"
    "linear_filter=1\n"
    "widescreen=1\n"
    "widescreen_cells=12\n"
    "aspect=16:9\n"
    "hud_stretch=1\n"
    "hud_rows=30\n"
    "mouse_menus=0\n"
    "[audio]\n"
    "volume=80\n"
    "[launcher]\n"
    "skip_launcher=1\n"
    "[mods.widescreen]\n"
    "enabled=1\n"
    "aspect=21:9\n"
    "[rewind]\n"
    "enabled=1\n"
    "depth=100\n"
    "interval=4\n"
    "[input.p1]\n"
    "device=3\n"
    "pad_type=1\n"
    "deadzone=30\n"
    "key.Up=82\n"
    "key.Start=40\n"
    "key.Mode=42\n"
    "pad.A=axis:2:-\n"
    "pad.B=none\n"
    "pad.C=axis:1\n"
    "pad.Start=button:9\n"
    "[input.p2]\n"
    "device=2\n"
    "pad.X=button:3\n"
    "[input.p6]\n"
    "device=1\n"
    "key.Z=29\n";

const char* kDebugIni =
    "port=5001\n"
    "target_fps = 50.0\n"
    "pacing=accurate\n"
    "interlace_display=raw\n";

// Values that have hurt integer and number readers before.
const char* const kNastyValues[] = {
    "99999999999999999999", "-2147483649", "2147483648", "-0", "0x7F", "1e-300", "1e300",
    "-1e-300", "nan", "inf", "-inf", "axis:", "axis:-", "button:", "button:-5",
    "axis:99999999999:-", "", "=", "[", "]", "16:9:", "\t \r", "4:3\x01", "axis:1:-:-"};

// Text mutations on top of the byte mutations: over-long lines, nasty values
// after an '=', lost or doubled line ends, NUL bytes.
Bytes mutate_text(mutation::Mutator& m, const char* base) {
  Bytes b(base, base + std::strlen(base));
  switch (m.below(5)) {
    case 0: return m.mutate(b, {});
    case 1: {  // a long run without a line end
      const size_t at = m.below(b.size() + 1);
      const size_t n = 200 + m.below(1200);
      Bytes run(n);
      for (size_t i = 0; i < n; ++i) run[i] = u8("key.A=1234567890 [video]"[m.below(24)]);
      b.insert(b.begin() + long(at), run.begin(), run.end());
      return b;
    }
    case 2: {  // a nasty value after some '='
      std::vector<size_t> eqs;
      for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == '=') eqs.push_back(i);
      const size_t at = eqs[m.below(eqs.size())] + 1;
      size_t end = at;
      while (end < b.size() && b[end] != '\n') ++end;
      const char* v = kNastyValues[m.below(sizeof kNastyValues / sizeof *kNastyValues)];
      b.erase(b.begin() + long(at), b.begin() + long(end));
      b.insert(b.begin() + long(at), v, v + std::strlen(v));
      return b;
    }
    case 3: {  // line ends removed or doubled
      for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == '\n' && m.below(4) == 0) b[i] = m.below(2) ? ' ' : '\r';
      return b;
    }
    default: {  // NUL bytes
      const int n = 1 + int(m.below(4));
      for (int i = 0; i < n; ++i) b[m.below(b.size())] = 0;
      return b;
    }
  }
}

SettingsBlock read_settings(const Bytes& text) {
  SettingsBlock s;
  std::memset(&s, 0, sizeof s);
  input_defaults_fill(&s);
  settings_defaults_fill(&s);
  std::FILE* f = mutation::stream_of(text);
  settings_read(f, &s, nullptr);
  std::fclose(f);
  return s;
}

DebugIni read_debug(const Bytes& text) {
  DebugIni ini;
  std::FILE* f = mutation::stream_of(text);
  debug_ini_read(f, &ini, nullptr);
  std::fclose(f);
  return ini;
}

bool same(const SettingsBlock& a, const SettingsBlock& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What both readers make of NUL bytes and of lines ended by a CR alone,
// worked out from the text's lines (split at each line feed): a first line
// in which a CR is followed by more than CRs is how a file of CR line ends
// reads, and nothing of the file counts; otherwise a line holding a NUL
// counts as an empty line, named by its number.
struct Refusals {
  bool file = false;
  std::vector<int> nul_lines;
  Bytes as_read;  // the text as it counts
};
Refusals refusals_of(const Bytes& text) {
  Refusals r;
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = start;
    while (end < text.size() && text[end] != '\n') ++end;
    ++number;
    bool nul = false, inner_cr = false;
    for (size_t i = start; i < end; ++i) {
      nul = nul || text[i] == 0;
      inner_cr = inner_cr || (i > start && text[i - 1] == '\r' && text[i] != '\r');
    }
    if (number == 1 && inner_cr) {
      r.file = true;
      r.as_read.clear();
      return r;
    }
    if (nul)
      r.nul_lines.push_back(number);
    else
      r.as_read.insert(r.as_read.end(), text.begin() + long(start), text.begin() + long(end));
    if (end < text.size()) r.as_read.push_back('\n');
    start = end + 1;
  }
  return r;
}

// The report of a reader, and that it names what refusals_of says it must.
template <typename Read>
void expect_refusals_named(const char* file, const Refusals& want, Read read) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* report = open_memstream(&buf, &len);
  read(report);
  std::fclose(report);
  const std::string out(buf, len);
  std::free(buf);
  const std::string head = std::string("[settings] ") + file + " line ";
  if (want.file) {
    ASSERT_EQ(out, head +
                       "1: a carriage return inside the line (lines end in LF or CR LF, not CR "
                       "alone); the file is not read\n");
  }
  for (int n : want.nul_lines) {
    ASSERT_NE(out.find(head + std::to_string(n) + ": a NUL byte inside the line; ignored\n"),
              std::string::npos)
        << out;
  }
}

struct ReaderLog {
  int calls = 0;
};
bool pad_button(void* ctx, int) {
  ++static_cast<ReaderLog*>(ctx)->calls;
  return true;
}
int pad_axis(void* ctx, int index) {
  ++static_cast<ReaderLog*>(ctx)->calls;
  return (index & 1) ? 32767 : -32768;
}

TEST(SettingsMutation, SettingsIniReader) {
  mutation::Mutator m(0x5E771001);
  static u8 keys[512];
  std::memset(keys, 1, sizeof keys);
  for (int i = 0; i < 4000; ++i) {
    const Bytes text = mutate_text(m, kSettings);
    const SettingsBlock s = read_settings(text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    // The same text reads the same way, and reading it over its own result
    // changes nothing.
    ASSERT_TRUE(same(read_settings(text), s)) << i;
    SettingsBlock again = s;
    std::FILE* f = mutation::stream_of(text);
    settings_read(f, &again, nullptr);
    std::fclose(f);
    ASSERT_TRUE(same(again, s)) << i;
    // A refused line or file counts as no text at all, and is named.
    const Refusals want = refusals_of(text);
    ASSERT_TRUE(same(read_settings(want.as_read), s)) << i;
    expect_refusals_named("settings.ini", want, [&](std::FILE* report) {
      SettingsBlock named;
      std::memset(&named, 0, sizeof named);
      std::FILE* in = mutation::stream_of(text);
      settings_read(in, &named, report);
      std::fclose(in);
    });
    if (HasFatalFailure()) return;
    // The ranges the reader itself promises.
    ASSERT_GE(s.fullscreen, 0);
    ASSERT_LE(s.fullscreen, 2);
    ASSERT_GE(s.aspect, 0);
    ASSERT_LT(s.aspect, kAspectCount);
    ASSERT_GE(s.ws_mod_aspect, 0);
    ASSERT_LE(s.ws_mod_aspect, 3);
    for (s32 flag : {s.ws_mod_enabled, s.hud_stretch, s.mouse_menus, s.rewind_enabled}) {
      ASSERT_TRUE(flag == 0 || flag == 1) << flag;
    }
    for (const PlayerInputRecord& p : s.player) {
      for (const PadBinding& b : p.pad) {
        ASSERT_TRUE(b.kind == kBindNone || b.kind == kBindButton || b.kind == kBindAxis) << b.kind;
        if (b.kind == kBindAxis) {
          ASSERT_TRUE(b.sign == 1 || b.sign == -1) << b.sign;
        }
      }
      // And the records drive the input mapping.
      ReaderLog log;
      GamepadReader reader{pad_button, pad_axis, &log};
      const u16 pad_bits = gamepad_buttons_from(p, reader);
      ASSERT_EQ(pad_bits & ~0x0FFF, 0);
      ASSERT_GE(log.calls, 2);
      ASSERT_EQ(keyboard_buttons_from(p, keys, 512) & ~0x0FFF, 0);
    }
    int num = -1, den = -1;
    aspect_ratio(s.aspect, &num, &den);
    if (s.aspect != 0) {  // "native" has no fixed ratio
      ASSERT_GT(num, 0);
      ASSERT_GT(den, 0);
    }
    ASSERT_NE(aspect_name(s.aspect), nullptr);
  }
}

TEST(SettingsMutation, DebugIniReader) {
  mutation::Mutator m(0xDEB61001);
  std::FILE* sink = std::fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  for (int i = 0; i < 4000; ++i) {
    const Bytes text = mutate_text(m, kDebugIni);
    const DebugIni ini = read_debug(text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    ASSERT_TRUE(ini.exists);
    ASSERT_LT(std::strlen(ini.pacing), sizeof ini.pacing);
    ASSERT_LT(std::strlen(ini.interlace_display), sizeof ini.interlace_display);
    const DebugIni again = read_debug(text);
    ASSERT_EQ(again.port, ini.port);
    ASSERT_TRUE(again.target_fps == ini.target_fps ||
                (std::isnan(again.target_fps) && std::isnan(ini.target_fps)));
    ASSERT_STREQ(again.pacing, ini.pacing);
    ASSERT_STREQ(again.interlace_display, ini.interlace_display);
    const Refusals want = refusals_of(text);
    const DebugIni as_read = read_debug(want.as_read);
    ASSERT_EQ(as_read.port, ini.port);
    ASSERT_TRUE(as_read.target_fps == ini.target_fps ||
                (std::isnan(as_read.target_fps) && std::isnan(ini.target_fps)));
    ASSERT_STREQ(as_read.pacing, ini.pacing);
    ASSERT_STREQ(as_read.interlace_display, ini.interlace_display);
    expect_refusals_named("debug.ini", want, [&](std::FILE* report) {
      DebugIni named;
      std::FILE* in = mutation::stream_of(text);
      debug_ini_read(in, &named, report);
      std::fclose(in);
    });
    if (HasFatalFailure()) break;

    // The values drive the start-up choices and the pacer.
    const int display = interlace_display_choose(nullptr, ini.interlace_display, kInterlaceTv, sink);
    ASSERT_TRUE(display == kInterlaceTv || display == kInterlaceRaw);
    const int pacing = pacing_choose(nullptr, ini.pacing, kPacingFiber, sink);
    ASSERT_TRUE(pacing == kPacingFiber || pacing == kPacingAccurate);
    s32 port = -1;
    if (command_port_choose(0, ini.port, &port, sink)) {
      ASSERT_GE(port, 1);
      ASSERT_LE(port, 65535);
    }
    const double fps = target_fps_choose(0.0, ini.target_fps, sink);
    ASSERT_GT(fps, 0.0);
    // The pacer's period is the rate's, as far as its counter can hold it.
    const u64 frequency = 1000000000;
    Pacer p;
    pacer_init(&p, frequency, fps);
    const double period = double(frequency) / fps;
    if (period < 1e15) {
      ASSERT_NEAR(double(p.period_ticks) + p.period_frac, period, 1.0) << fps;
    } else {
      ASSERT_GE(double(p.period_ticks), 1e15) << fps;
    }
    ASSERT_GE(p.period_frac, 0.0);
    ASSERT_LT(p.period_frac, 1.0);
  }
  std::fclose(sink);
}

}  // namespace
