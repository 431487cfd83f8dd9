/*
 * Tests the host's command-line parsing and the small choosers and checkers around it. A shared
 * helper builds an argv array, runs options_parse, and returns its status, its message and the
 * filled HostOptions. Most tests are tables of cases. Each case gives an argument list and the
 * result expected from it: a status and message for fatal refusals, an exact stderr warning for
 * values that are ignored, or a field value. The helpers that take a FILE* write into
 * open_memstream buffers, so the tests can compare their report lines word for word.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/color_model.h"

namespace {

// One call's outcome: status is options_parse's return value, message is the text it pointed msg
// at (empty when it left msg null), and opts is the structure it filled.
struct Parsed {
  int status;
  std::string message;
  HostOptions opts;
};

// yield_env goes through unchanged as options_parse's third argument; with true and no arguments,
// yield_log comes out set.
Parsed parse(std::vector<std::string> args, bool yield_env = false) {
  // "quarvel" becomes argv[0], so options_parse sees the caller's arguments from index 1 on, just
  // as main would pass them.
  args.insert(args.begin(), "quarvel");
  // Value-initialised, so status is 0 and opts starts zeroed before options_parse writes to it.
  Parsed p{};
  const char* msg = nullptr;
  // argv strings must outlive the options that point into them; keep copies.
  static std::vector<std::vector<std::string>> keep;
  // keep is never cleared. When the outer vector grows, it moves the inner vectors, whose string
  // buffers stay where they are, so pointers taken by earlier calls stay valid for the whole test
  // program.
  keep.push_back(args);
  std::vector<char*> kept;
  // data() on a non-const std::string yields the char* that argv needs, pointing into the kept
  // copy.
  for (auto& a : keep.back()) kept.push_back(a.data());
  // The trailing null ends argv as main's does; argc leaves it out. For example, {"--benchmark",
  // "300"} gives four entries and argc 3.
  kept.push_back(nullptr);
  p.status = options_parse(int(kept.size()) - 1, kept.data(), yield_env, &p.opts, &msg);
  p.message = msg ? msg : "";
  return p;
}

// One message serves every --measure-runtime value that is present but not a whole number in
// 1..1000000. That covers zero, a sign, trailing letters and overflow.
const char* kMeasureRange = "--measure-runtime requires 1..1000000 frames\n";

// Fatal refusals: each case must return status 2 and put exactly the expected text in the message,
// not on stderr.
TEST(Options, RejectedCommandLinesExitWithTheirMessage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // The contrasts matter. A "+" sign, or zeros that read as 0, fail --measure-runtime, while
  // --max-frames accepts "+7". A missing value gets its own message. Combination checks hold in
  // either order. Only a widescreen value in any case other than lower-case "off" gives status 2.
  // For --target-fps, a positive rate outside 1..1000, or nan, is fatal, while 0 and negative
  // rates only warn.
  const Case cases[] = {
      {{"--measure-runtime", "0"}, 2, kMeasureRange},
      {{"--measure-runtime", "-5"}, 2, kMeasureRange},
      {{"--measure-runtime", "12x"}, 2, kMeasureRange},
      {{"--measure-runtime", "1000001"}, 2, kMeasureRange},
      {{"--measure-runtime", "+5"}, 2, kMeasureRange},
      {{"--measure-runtime", "99999999999"}, 2, kMeasureRange},
      {{"--measure-runtime", "000000000"}, 2, kMeasureRange},
      {{"--measure-runtime", "99999999999999999999999999"}, 2, kMeasureRange},
      {{"--measure-runtime"}, 2, "--measure-runtime requires a positive frame count\n"},
      {{"--benchmark"}, 2, "--benchmark requires a positive frame count\n"},
      {{"--benchmark", "0"}, 2, "--benchmark requires a positive frame count\n"},
      {{"--benchmark", "abc"}, 2, "--benchmark requires a positive frame count\n"},
      {{"--benchmark", "-3"}, 2, "--benchmark requires a positive frame count\n"},
      {{"--benchmark", "12abc"}, 2, "--benchmark requires a positive frame count\n"},
      {{"--runtime-uncapped"}, 2, "--runtime-uncapped requires --measure-runtime\n"},
      {{"--measure-runtime", "10", "--turbo"},
       2,
       "--measure-runtime cannot combine with --benchmark, --turbo or --max-frames\n"},
      {{"--max-frames", "5", "--measure-runtime", "10"},
       2,
       "--measure-runtime cannot combine with --benchmark, --turbo or --max-frames\n"},
      {{"--benchmark", "7", "--measure-runtime", "10"},
       2,
       "--measure-runtime cannot combine with --benchmark, --turbo or --max-frames\n"},
      // The benchmark's count is its frame limit; a second one, in either
      // order, would be dropped without a word.
      {{"--benchmark", "100", "--max-frames", "5"},
       2,
       "--benchmark cannot combine with --max-frames\n"},
      {{"--max-frames", "500", "--benchmark", "100"},
       2,
       "--benchmark cannot combine with --max-frames\n"},
      {{"--max-frames", "100", "--benchmark", "100", "rom.bin"},
       2,
       "--benchmark cannot combine with --max-frames\n"},
      {{"--widescreen"},
       2,
       "--widescreen requires off, fit, stage, or W:H and a custom renderer\n"},
      {{"--widescreen", "fit"},
       2,
       "--widescreen requires off, fit, stage, or W:H and a custom renderer\n"},
      {{"--widescreen", "stage"},
       2,
       "--widescreen requires off, fit, stage, or W:H and a custom renderer\n"},
      {{"--widescreen", "16:9"},
       2,
       "--widescreen requires off, fit, stage, or W:H and a custom renderer\n"},
      {{"--widescreen", "OFF"},
       2,
       "--widescreen requires off, fit, stage, or W:H and a custom renderer\n"},
      {{"--port", "70000"}, 2, "--port requires a port number in 1..65535\n"},
      {{"--port", "-1"}, 2, "--port requires a port number in 1..65535\n"},
      // A rate the pacer would sleep through for ages, or cannot pace.
      {{"--target-fps", "1e-300"}, 2, "--target-fps requires a frame rate in 1..1000\n"},
      {{"--target-fps", "0.5"}, 2, "--target-fps requires a frame rate in 1..1000\n"},
      {{"--target-fps", "1000.5"}, 2, "--target-fps requires a frame rate in 1..1000\n"},
      {{"--target-fps", "inf"}, 2, "--target-fps requires a frame rate in 1..1000\n"},
      {{"--target-fps", "nan"}, 2, "--target-fps requires a frame rate in 1..1000\n"},
  };
  // Each case runs in a fresh parse. The joined argument text labels a failing expectation with
  // the command line that caused it.
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    EXPECT_EQ(p.status, c.status) << joined;
    EXPECT_EQ(p.message, c.message) << joined;
  }
}

// Accepted command lines must return status 0, and the fields they set must be readable
// afterwards.
TEST(Options, AcceptedCommandLines) {
  // 1000000 is the inclusive top of the range: it sets measure_frames, copies it into max_frames,
  // and options_frame_limit reports it.
  Parsed p = parse({"--measure-runtime", "1000000"});
  ASSERT_EQ(p.status, 0) << p.message;
  EXPECT_EQ(p.opts.measure_frames, 1000000u);
  EXPECT_EQ(p.opts.max_frames, 1000000);
  EXPECT_EQ(options_frame_limit(p.opts), 1000000u);

  // Leading zeros do not change a whole decimal number.
  for (const char* v : {"00000010", "0000000000000001000000"}) {
    // Unlike "000000000", these have leading zeros but a value inside the range. strtoul in base
    // 10 gives the expected 10 and 1000000.
    p = parse({"--measure-runtime", v});
    ASSERT_EQ(p.status, 0) << v << ": " << p.message;
    EXPECT_EQ(p.opts.measure_frames, std::strtoul(v, nullptr, 10)) << v;
  }

  // The checks run after all arguments: uncapped before the measurement is fine.
  p = parse({"--runtime-uncapped", "--measure-runtime", "10"});
  ASSERT_EQ(p.status, 0) << p.message;
  EXPECT_TRUE(p.opts.runtime_uncapped);
  EXPECT_EQ(p.opts.measure_frames, 10u);

  // A benchmark turns turbo on and sets the limit.
  p = parse({"--benchmark", "300", "rom.bin"});
  ASSERT_EQ(p.status, 0);
  EXPECT_TRUE(p.opts.turbo);
  EXPECT_EQ(options_frame_limit(p.opts), 300u);
  EXPECT_STREQ(p.opts.rom_path, "rom.bin");

  // --max-frames as the last argument is ignored: no limit.
  p = parse({"rom.bin", "--max-frames"});
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(options_frame_limit(p.opts), 0u);

  // The last non-option argument is the ROM; unknown dashes are ignored.
  p = parse({"first.bin", "--bogus", "second.bin", "--launcher", "--no-launcher"});
  ASSERT_EQ(p.status, 0);
  EXPECT_STREQ(p.opts.rom_path, "second.bin");
}

TEST(Options, ValuesAndPrefixForms) {
  // Both the separate-value form and the "--name=value" form are used. "--interlace-display=" must
  // give an empty string, not null. The value after --mem-write-log is consumed by the option, so
  // it never becomes the ROM path.
  Parsed p = parse({"--max-frames", "12", "--script-start", "100", "--script-right", "7",
                    "--hash-frames", "1", "--pacing=accurate", "--interlace-display=",
                    "--target-fps", "50.5", "--port", "5000", "--psg-vol-div", "99",
                    "--audio-backend=foo", "--fresh-evidence", "--yield-log", "--wav", "out.wav",
                    "--framelog", "f.log", "--exec-coverage-out", "cov.txt", "--hash-on-mode",
                    "--snd-dump-frame", "42", "--input-script", "s.txt", "--mem-write-log",
                    "0xFF0000-0xFF0010@5"});
  ASSERT_EQ(p.status, 0) << p.message;
  const HostOptions& o = p.opts;
  EXPECT_EQ(o.max_frames, 12);
  EXPECT_EQ(o.script_start, 100);
  EXPECT_EQ(o.script_right, 7);
  EXPECT_EQ(o.hash_frames, 1);
  EXPECT_STREQ(o.pacing, "accurate");
  EXPECT_STREQ(o.interlace_display, "");
  EXPECT_DOUBLE_EQ(o.target_fps, 50.5);
  EXPECT_EQ(o.port, 5000);
  // 99 is stored with the "given" flag set; judging the divisor is left to a later report, not to
  // the parser.
  EXPECT_TRUE(o.psg_vol_div_given);
  EXPECT_EQ(o.psg_vol_div, 99);
  EXPECT_TRUE(o.audio_backend_seen);
  EXPECT_TRUE(o.fresh_evidence);
  EXPECT_TRUE(o.yield_log);
  EXPECT_STREQ(o.wav, "out.wav");
  EXPECT_STREQ(o.framelog, "f.log");
  EXPECT_STREQ(o.exec_coverage_out, "cov.txt");
  EXPECT_TRUE(o.hash_on_mode);
  EXPECT_EQ(o.snd_dump_frame, 42);
  EXPECT_STREQ(o.input_script, "s.txt");
  // Without any bare word, rom_path stays null, and parsing still succeeds.
  EXPECT_EQ(o.rom_path, nullptr);

  // The yield log can come from the environment alone.
  EXPECT_TRUE(parse({}, true).opts.yield_log);
  EXPECT_FALSE(parse({}, false).opts.yield_log);
}

// parse_int_prefix skips leading spaces and takes an optional sign. It reads digits up to the
// first non-digit and returns 0 when there are none. It clamps to the s32 range, so "99999999999"
// reads as 2147483647. The lowest value is written as -2147483647 - 1 because 2147483648 does not
// fit in an int literal.
TEST(Options, IntegerPrefixReading) {
  struct Case {
    const char* text;
    s32 value;
  };
  const Case cases[] = {{"42", 42},       {"  -7", -7},  {"+3x", 3},    {"abc", 0},
                        {"", 0},          {"80 remark", 80}, {"99999999999", 2147483647},
                        {"-99999999999", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(parse_int_prefix(c.text), c.value) << c.text;
}

// open_memstream sets buf and len only once the stream is closed, so fclose must come before the
// string is built, and the caller frees buf. It takes a plain function pointer, so only
// capture-free lambdas fit.
std::string capture(void (*fn)(FILE*)) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  fn(f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

// The third argument selects the report. true prints the plain value line; false adds a refusal,
// which this test checks only by its leading text.
TEST(Options, PsgDivisorReportSaysWhenTheValueWasRejected) {
  EXPECT_EQ(capture([](FILE* f) { options_report_psg_div(f, 16, true); }),
            "[audio] PSG vol div = 16\n");
  std::string rejected = capture([](FILE* f) { options_report_psg_div(f, 0, false); });
  EXPECT_NE(rejected.find("PSG vol div = 0 rejected"), std::string::npos) << rejected;
}

// The range list is split at commas, and empty pieces are skipped, so ",," still yields three
// ranges. A single number gives lo equal to hi. Numbers follow C base prefixes: "0x" is hex, a
// leading "0" is octal (0100 is 64), and anything else is decimal. "@25" sets the frame count.
TEST(Options, MemoryWriteLogRanges) {
  MemWriteLogSpec s;
  mem_write_log_spec_parse("0xFF0000-0xFF00FF,16,,0100-0x200@25", &s);
  ASSERT_EQ(s.count, 3);
  EXPECT_EQ(s.lo[0], 0xFF0000u);
  EXPECT_EQ(s.hi[0], 0xFF00FFu);
  EXPECT_EQ(s.lo[1], 16u);
  EXPECT_EQ(s.hi[1], 16u);
  EXPECT_EQ(s.lo[2], 0100u);  // leading 0: octal
  EXPECT_EQ(s.hi[2], 0x200u);
  EXPECT_EQ(s.frames, 25);

  std::string many;
  // Forty single addresses. The parser keeps the first 32 and does not refuse the rest. frames is
  // reset to 0 because this spec has no "@".
  for (int i = 0; i < 40; ++i) many += std::to_string(i) + ",";
  mem_write_log_spec_parse(many.c_str(), &s);
  EXPECT_EQ(s.count, 32);
  EXPECT_EQ(s.frames, 0);
}

}  // namespace

namespace {

// Both ends of 1..1000 are inclusive, and fractional rates are kept exactly as strtod reads them.
TEST(Options, FrameRateRangeEdgesAndFallbacks) {
  for (const char* v : {"1", "1000", "59.94"}) {
    Parsed p = parse({"--target-fps", v});
    ASSERT_EQ(p.status, 0) << v << ": " << p.message;
    EXPECT_DOUBLE_EQ(p.opts.target_fps, std::strtod(v, nullptr));
  }
  // 0 and negative rates still leave the choice to debug.ini.
  for (const char* v : {"0", "-5"}) {
    Parsed p = parse({"--target-fps", v});
    ASSERT_EQ(p.status, 0) << v;
  }
  // debug.ini cannot get round the range either: reported, then the default.
  char* text = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&text, &len);
  // The first argument 0.0 means no command-line rate was given. A debug.ini rate outside 1..1000
  // is reported and replaced by kDefaultTargetFps. An in-range one is reported with four decimals
  // and used.
  EXPECT_DOUBLE_EQ(target_fps_choose(0.0, 1e-300, out), kDefaultTargetFps);
  EXPECT_DOUBLE_EQ(target_fps_choose(0.0, 5000.0, out), kDefaultTargetFps);
  EXPECT_DOUBLE_EQ(target_fps_choose(0.0, 30.0, out), 30.0);
  std::fclose(out);
  const std::string report(text, len);
  std::free(text);
  EXPECT_NE(report.find("[pacer] debug.ini target_fps=1e-300 is outside 1..1000; ignored\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("[pacer] debug.ini target_fps=5000 is outside 1..1000; ignored\n"), std::string::npos);
  EXPECT_NE(report.find("[pacer] target frame rate: 30.0000 fps\n"), std::string::npos);
}

// Ignored input is never fatal. Each case returns 0, writes exactly one warning line (or none) to
// stderr, and leaves the frame limit and target_fps as if the option were absent. "--max-frame 100
// rom.bin" shows the misspelt option skipped: "100" is then read as a bare word, which "rom.bin"
// later replaces.
TEST(Options, UnknownOptionsAndMissingValuesAreNamedOnce) {
  struct Case {
    std::vector<std::string> args;
    const char* warning;  // "" for none
    u32 limit;
  };
  const Case cases[] = {
      {{"--max-frame", "100", "rom.bin"},
       "[options] unknown option --max-frame ignored (--help lists the options)\n",
       0},
      {{"-x", "rom.bin"}, "[options] unknown option -x ignored (--help lists the options)\n", 0},
      {{"rom.bin", "--max-frames"}, "[options] --max-frames needs a value; ignored\n", 0},
      {{"rom.bin", "--wav"}, "[options] --wav needs a value; ignored\n", 0},
      {{"--max-frames", "100", "rom.bin", "--launcher", "--pacing=fiber"}, "", 100},
      // A value that is no frame count is named and counts as not given.
      {{"--max-frames", "abc", "rom.bin"},
       "[options] --max-frames abc is not a frame count; ignored\n",
       0},
      {{"--max-frames", "-5", "rom.bin"},
       "[options] --max-frames -5 is not a frame count; ignored\n",
       0},
      {{"--max-frames", "", "rom.bin"},
       "[options] --max-frames  is not a frame count; ignored\n",
       0},
      {{"--max-frames", "0", "rom.bin"}, "", 0},
      {{"--max-frames", "+7", "rom.bin"}, "", 7},
      {{"--target-fps", "abc", "rom.bin"},
       "[options] --target-fps abc is not a frame rate; ignored\n",
       0},
      {{"--target-fps", "fast", "--max-frames", "9", "rom.bin"},
       "[options] --target-fps fast is not a frame rate; ignored\n",
       9},
      // 0 or below is no rate either: the choice stays with debug.ini.
      {{"--target-fps", "0", "rom.bin"}, "[options] --target-fps 0 is not a frame rate; ignored\n", 0},
      // Off is the picture this build shows anyway.
      {{"--widescreen", "off", "rom.bin"}, "", 0},
  };
  for (const Case& c : cases) {
    // The warnings go to stderr rather than to the message, so gtest's internal capture collects
    // them around the single parse call.
    testing::internal::CaptureStderr();
    Parsed p = parse(c.args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.status, 0) << c.args[0];
    EXPECT_EQ(err, c.warning) << c.args[0];
    EXPECT_EQ(options_frame_limit(p.opts), c.limit) << c.args[0];
    // An exact double comparison is fine here, because an ignored or absent rate is left at
    // exactly 0.0.
    EXPECT_EQ(p.opts.target_fps, 0.0) << c.args[0];
    EXPECT_STREQ(p.opts.rom_path, "rom.bin");
  }
}

// The same as capture, but a std::function accepts lambdas that capture, such as ones storing the
// result in a local.
std::string captured(const std::function<void(FILE*)>& write) {
  char* text = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&text, &len);
  write(out);
  std::fclose(out);
  std::string s(text, len);
  std::free(text);
  return s;
}

// Without debug.ini, the server is off and port is set to 0; a --port given then gets a line
// saying why it had no effect. With debug.ini, the --port value wins, then the ini port, then
// 4382. An ini port of 70000 is refused with a line, and the server stays off.
TEST(Options, CommandServerRunsOnlyWithADebugIni) {
  struct Case {
    bool ini;
    s32 option, ini_port;
    int on;
    s32 port;
    const char* line;
  };
  const Case cases[] = {
      {false, 5000, 0, 0, 0,
       "[cmd] --port 5000: the command server is off; a debug.ini beside the executable turns it "
       "on\n"},
      {false, 0, 0, 0, 0, ""},
      {true, 5000, 0, 1, 5000, ""},
      {true, 0, 6000, 1, 6000, ""},
      {true, 0, 0, 1, 4382, ""},
      {true, 0, 70000, 0, 0, "[cmd] port 70000 is outside 1..65535; command server not started\n"},
  };
  for (const Case& c : cases) {
    // The -1 starting values show that the function writes both results in every case, 0 included.
    s32 port = -1;
    int on = -1;
    const std::string out =
        captured([&](FILE* f) { on = command_server_port(c.ini, c.option, c.ini_port, &port, f); });
    EXPECT_EQ(on, c.on) << c.ini << " " << c.option;
    EXPECT_EQ(port, c.port) << c.ini << " " << c.option;
    EXPECT_EQ(out, c.line) << c.ini << " " << c.option;
  }
}

// A null or empty value is raw without a word. Names must match in lower case exactly, so "CRT"
// counts as unknown: it falls back to raw and prints a line quoting QUARVEL_SCREEN.
TEST(Options, ScreenModelNamesAnUnknownValue) {
  struct Case {
    const char* value;
    int kind;
    bool named;
  };
  const Case cases[] = {
      {nullptr, kColorRaw, false},
      {"", kColorRaw, false},
      {"raw", kColorRaw, false},
      {"crt", kColorCrt, false},
      {"trinitron", kColorTrinitron, false},
      {"composite", kColorComposite, false},
      {"linear", kColorLinear, false},
      {"bogus", kColorRaw, true},
      {"CRT", kColorRaw, true},
  };
  for (const Case& c : cases) {
    int kind = -1;
    const std::string out = captured([&](FILE* f) { kind = screen_model_choose(c.value, f); });
    // "(unset)" only labels failures; the null case expects no line, so it never enters the
    // expected text.
    const std::string v = c.value ? c.value : "(unset)";
    EXPECT_EQ(kind, c.kind) << v;
    EXPECT_EQ(out, c.named ? "[options] QUARVEL_SCREEN=" + v +
                                 " is not a screen model (raw, crt, trinitron, composite, linear); "
                                 "ignored\n"
                           : "")
        << v;
  }
}

TEST(Options, HelpStopsParsingAndListsEveryOption) {
  for (const char* flag : {"--help", "-h"}) {
    // Even with a bad option after it: help is asked for first.
    Parsed p = parse({flag, "--benchmark", "0"});
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(p.opts.help);
  }
  char* text = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&text, &len);
  options_print_help(out, "quarvel");
  std::fclose(out);
  const std::string help(text, len);
  std::free(text);
  // rfind with position 0 can only match at the start, so this checks that the usage line begins
  // the text.
  EXPECT_EQ(help.rfind("Usage: quarvel [options] <rom.bin>\n", 0), 0u) << help;
  EXPECT_NE(help.find("No game image? scripts/demo"), std::string::npos) << help;
  // Every option must appear with two spaces before it and one after, as an entry in the help
  // listing; a mention elsewhere in the prose does not pass.
  for (const char* name : {"--max-frames",
                           "--turbo",
                           "--benchmark",
                           "--measure-runtime",
                           "--runtime-uncapped",
                           "--target-fps",
                           "--pacing",
                           "--interlace-display",
                           "--port",
                           "--psg-vol-div",
                           "--script-start",
                           "--script-right",
                           "--hash-frames",
                           "--hash-on-mode",
                           "--framelog",
                           "--wav",
                           "--exec-coverage-out",
                           "--fresh-evidence",
                           "--input-script",
                           "--yield-log",
                           "--snd-dump-frame",
                           "--mem-write-log",
                           "--widescreen",
                           "--help"})
    EXPECT_NE(help.find(std::string("  ") + name + " "), std::string::npos) << name;
}

}  // namespace

namespace {

// Every numeric option, given a value that is no number of its kind, names
// it in one "[options]" line and runs as if it was not given; the values
// they take keep working.
TEST(Options, BadValuesAreNamedAndCountAsNotGiven) {
  using Field = long long (*)(const HostOptions&);
  // The capture-free lambdas convert to one function-pointer type. Each reads one field widened to
  // long long, so one table can check fields of different types.
  const Field port = [](const HostOptions& o) -> long long { return o.port; };
  const Field start = [](const HostOptions& o) -> long long { return o.script_start; };
  const Field right = [](const HostOptions& o) -> long long { return o.script_right; };
  const Field hash = [](const HostOptions& o) -> long long { return o.hash_frames; };
  const Field dump = [](const HostOptions& o) -> long long { return o.snd_dump_frame; };
  const Field vint = [](const HostOptions& o) -> long long { return o.snd_dump_vint; };
  const Field frames = [](const HostOptions& o) -> long long { return o.max_frames; };
  // Multiplying by ten makes 50.5 compare as exactly 505, and an ignored rate (0.0) as 0.
  const Field fps = [](const HostOptions& o) -> long long { return (long long)(o.target_fps * 10); };
  // -1000 marks "not given", so it is told apart from every divisor value, 0 included.
  const Field div = [](const HostOptions& o) -> long long {
    return o.psg_vol_div_given ? o.psg_vol_div : -1000;
  };
  const Field mwl = [](const HostOptions& o) -> long long { return o.mem_write_log != nullptr; };
  struct Case {
    std::vector<std::string> args;
    std::string warning;  // "" for none
    Field field;
    long long value;  // the field after parsing
  };
  // Thirty-three addresses, one more than the 32 a list may hold, so --mem-write-log refuses them
  // all rather than keeping 32.
  const std::string many_ranges = [] {
    std::string t;
    for (int i = 0; i < 33; ++i) t += std::to_string(i) + ",";
    return t;
  }();
  // Pieces as long as a list may be, of whole characters: the reason quotes
  // each one whole and ends with its explanation.
  const std::string smileys =
      std::string(84, 'a') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
  // "1@" plus 253 characters makes 255, the longest spec allowed, so the length check passes and
  // the 253-character frame part is quoted whole.
  const std::string long_frames = "1@" + std::string(253, 'x');
  // A port of 0 or junk only warns, while 70000 is fatal. "99999999999" overflows, so --max-frames
  // names it, while 2147483647 is kept. "-inf", like -5, is no frame rate and draws a warning, not
  // status 2.
  const Case cases[] = {
      {{"--port", "0"}, "[options] --port 0 is not a port number; ignored\n", port, 0},
      {{"--port", "abc"}, "[options] --port abc is not a port number; ignored\n", port, 0},
      {{"--port", "50x"}, "[options] --port 50x is not a port number; ignored\n", port, 0},
      {{"--port", "5000"}, "", port, 5000},
      {{"--port", "65535"}, "", port, 65535},
      {{"--script-start", "abc"}, "[options] --script-start abc is not a frame number; ignored\n", start, 0},
      {{"--script-start", "0"}, "[options] --script-start 0 is not a frame number; ignored\n", start, 0},
      {{"--script-start", "-5"}, "[options] --script-start -5 is not a frame number; ignored\n", start, 0},
      {{"--script-start", "100"}, "", start, 100},
      {{"--script-right", "12x"}, "[options] --script-right 12x is not a frame number; ignored\n", right, 0},
      {{"--script-right", "1"}, "", right, 1},
      {{"--hash-frames", "abc"}, "[options] --hash-frames abc is not a frame interval; ignored\n", hash, 0},
      {{"--hash-frames", "0"}, "[options] --hash-frames 0 is not a frame interval; ignored\n", hash, 0},
      {{"--hash-frames", "-1"}, "[options] --hash-frames -1 is not a frame interval; ignored\n", hash, 0},
      {{"--hash-frames", "60"}, "", hash, 60},
      {{"--snd-dump-frame", "x"}, "[options] --snd-dump-frame x is not a frame number; ignored\n", dump, 0},
      {{"--snd-dump-frame", "0"}, "[options] --snd-dump-frame 0 is not a frame number; ignored\n", dump, 0},
      {{"--snd-dump-frame", "42"}, "", dump, 42},
      {{"--snd-dump-vint", "x"}, "[options] --snd-dump-vint x is not a VBlank count; ignored\n", vint, 0},
      {{"--max-frames", "12abc"}, "[options] --max-frames 12abc is not a frame count; ignored\n", frames, 0},
      {{"--max-frames", "99999999999"},
       "[options] --max-frames 99999999999 is not a frame count; ignored\n", frames, 0},
      {{"--max-frames", "2147483647"}, "", frames, 2147483647},
      {{"--target-fps", "-5"}, "[options] --target-fps -5 is not a frame rate; ignored\n", fps, 0},
      {{"--target-fps", "60fps"}, "[options] --target-fps 60fps is not a frame rate; ignored\n", fps, 0},
      {{"--target-fps", "-inf"}, "[options] --target-fps -inf is not a frame rate; ignored\n", fps, 0},
      {{"--target-fps", "50.5"}, "", fps, 505},
      {{"--psg-vol-div", "abc"}, "[options] --psg-vol-div abc is not a divisor; ignored\n", div, -1000},
      {{"--psg-vol-div", "4x"}, "[options] --psg-vol-div 4x is not a divisor; ignored\n", div, -1000},
      // In range or not, a number goes to the mixer, which reports its verdict.
      {{"--psg-vol-div", "99"}, "", div, 99},
      {{"--psg-vol-div", "4"}, "", div, 4},
      {{"--mem-write-log", "abc"},
       "[options] --mem-write-log abc: \"abc\" is not an address or a range A-B; ignored\n", mwl, 0},
      {{"--mem-write-log", "0xFF0000-zz"},
       "[options] --mem-write-log 0xFF0000-zz: \"0xFF0000-zz\" is not an address or a range A-B; "
       "ignored\n",
       mwl, 0},
      {{"--mem-write-log", "0xFF0000@x"},
       "[options] --mem-write-log 0xFF0000@x: \"x\" after '@' is not a frame count; ignored\n", mwl, 0},
      {{"--mem-write-log", "@5"}, "[options] --mem-write-log @5: no address given; ignored\n", mwl, 0},
      {{"--mem-write-log", many_ranges},
       "[options] --mem-write-log " + many_ranges + ": 33 ranges, more than 32; ignored\n", mwl, 0},
      {{"--mem-write-log", "0x10," + smileys},
       "[options] --mem-write-log 0x10," + smileys + ": \"" + smileys +
           "\" is not an address or a range A-B; ignored\n",
       mwl, 0},
      {{"--mem-write-log", long_frames},
       "[options] --mem-write-log " + long_frames + ": \"" + long_frames.substr(2) +
           "\" after '@' is not a frame count; ignored\n",
       mwl, 0},
      {{"--mem-write-log", "0xFF0000-0xFF0010@5"}, "", mwl, 1},
      {{"--mem-write-log", "16,,0100"}, "", mwl, 1},
  };
  for (const Case& c : cases) {
    // Every case has exactly two arguments, so the trace can name both.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = c.args;
    // The ROM goes last so that rom_path proves the option took its value, whether or not the
    // value was ignored.
    args.push_back("rom.bin");
    testing::internal::CaptureStderr();
    Parsed p = parse(args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(err, c.warning);
    EXPECT_EQ(c.field(p.opts), c.value);
    EXPECT_STREQ(p.opts.rom_path, "rom.bin");  // the value was taken as the option's, not as the ROM
  }
}

TEST(Options, MemoryWriteLogSpecificationCheck) {
  // The checker writes its reason here, bounded by the size passed alongside it.
  char why[96];
  // "1@0" shows that a frame count of 0 is allowed, and "0xFFFFFFFF" is the highest address
  // accepted, while "0x100000000" is refused.
  for (const char* ok : {"0xFF0000", "0xFF0000-0xFF00FF,16,,0100-0x200@25", "1@0", "0xFFFFFFFF"})
    EXPECT_TRUE(mem_write_log_spec_check(ok, why, sizeof why)) << ok;
  for (const char* bad : {"", ",", "0x", "1-", "-1", "1@-3", "0x100000000", "1-2-3", "1@5x"})
    EXPECT_FALSE(mem_write_log_spec_check(bad, why, sizeof why)) << bad;
  // 256 characters are refused for their length alone; the content is never weighed.
  EXPECT_FALSE(mem_write_log_spec_check(std::string(256, '1').c_str(), why, sizeof why));
  EXPECT_STREQ(why, "longer than 255 characters");
}

// Without a display SDL settles on a driver that draws nowhere; only a run
// that asked for such a driver may use it.
TEST(Options, VideoDriversThatShowNothing) {
  // A driver that shows nothing counts as unseen unless the requested list names it. Entries in
  // the list are compared whole and without regard to case: "x11,offscreen" names offscreen, but
  // "offscreenx" does not. A null or empty request names nothing, and a null driver is never
  // unseen.
  struct Case {
    const char* driver;
    const char* requested;
    bool unseen;
  };
  const Case cases[] = {
      {"offscreen", nullptr, true},  // SDL's own fall-back without a display
      {"offscreen", "", true},
      {"dummy", nullptr, true},
      {"evdev", nullptr, true},
      {"dummy", "dummy", false},
      {"dummy", "DUMMY", false},
      {"offscreen", "offscreen", false},
      {"offscreen", "x11,offscreen", false},
      {"offscreen", "x11,wayland", true},
      {"offscreen", "offscreenx", true},
      {"x11", nullptr, false},
      {"wayland", nullptr, false},
      {"KMSDRM", nullptr, false},
      {nullptr, nullptr, false},
  };
  // Null pointers are printed as "null" so a failing case can still be identified.
  for (const Case& c : cases)
    EXPECT_EQ(video_driver_unseen(c.driver, c.requested), c.unseen)
        << (c.driver ? c.driver : "null") << " / " << (c.requested ? c.requested : "null");
}

}  // namespace
