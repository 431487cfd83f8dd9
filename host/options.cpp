#include "host/options.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/color_model.h"
#include "host/ini_line.h"
#include "runtime/common/output_file.h"
#include "runtime/common/std_fds.h"
#include "runtime/common/text_escape.h"

s32 parse_int_prefix(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = (*p == '-');
    ++p;
  }
  s64 v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    if (v > s64(INT_MAX) + 1) v = s64(INT_MAX) + 1;  // saturate, keep reading digits
    ++p;
  }
  if (neg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return s32(v);
}

namespace {

bool is_all_digits(const char* s) {
  if (!s || !*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

const char* kMsgBenchmark = "--benchmark requires a positive frame count\n";
const char* kMsgMeasureMissing = "--measure-runtime requires a positive frame count\n";
const char* kMsgMeasureRange = "--measure-runtime requires 1..1000000 frames\n";
const char* kMsgUncapped = "--runtime-uncapped requires --measure-runtime\n";
const char* kMsgCombine =
    "--measure-runtime cannot combine with --benchmark, --turbo or --max-frames\n";
const char* kMsgBenchmarkCombine = "--benchmark cannot combine with --max-frames\n";
const char* kMsgWidescreen =
    "--widescreen requires off, fit, stage, or W:H and a custom renderer\n";
const char* kMsgPort = "--port requires a port number in 1..65535\n";
const char* kMsgTargetFps = "--target-fps requires a frame rate in 1..1000\n";
const char* kMsgFramelogEmpty = "--framelog requires a file name, not an empty one\n";
const char* kMsgWavEmpty = "--wav requires a file name, not an empty one\n";
const char* kMsgCoverageEmpty = "--exec-coverage-out requires a file name, not an empty one\n";

// Options that take the next argument as their value.
const char* const kValueOptions[] = {
    "--max-frames",   "--benchmark",    "--measure-runtime", "--framelog",     "--port",
    "--target-fps",   "--snd-dump-frame", "--snd-dump-vint", "--psg-vol-div",  "--script-start",
    "--script-right", "--mem-write-log", "--wav",            "--pacing",       "--interlace-display",
    "--hash-frames",  "--input-script", "--exec-coverage-out", "--widescreen",
};

bool takes_value(const char* a) {
  for (const char* name : kValueOptions)
    if (std::strcmp(a, name) == 0) return true;
  return false;
}

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A command-line value that is a whole decimal integer: blanks, a sign,
// digits and nothing after them, within the i32 range. "12x" is no number:
// read as 12 it would quietly stand for something the user did not write.
bool whole_int(const char* s, s32* out) {
  if (!s) return false;
  const char* p = s;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p != '\0') return false;
  const s32 v = parse_int_prefix(s);
  // parse_int_prefix saturates; a saturated value is not what was written.
  if ((v == INT_MAX || v == INT_MIN) && std::strtoll(s, nullptr, 10) != v) return false;
  *out = v;
  return true;
}

// One "[options]" line for a value that counts as not given.
void warn_not_a(const char* option, const char* value, const char* what) {
  std::fprintf(stderr, "[options] %s %s is not a %s; ignored\n", option,
               EscapedText<>(value).c_str(), what);
}

// A number of --mem-write-log: automatic base (0x hex, leading-0 octal,
// decimal), the whole text, at most 32 bits.
bool whole_address(const char* s) {
  if (!*s || *s == '-' || *s == '+' || *s == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s, &end, 0);
  return errno == 0 && end != s && *end == '\0' && v <= 0xFFFFFFFFull;
}

}  // namespace

int options_parse(int argc, char** argv, bool yield_log_env, HostOptions* o,
                  const char** message) {
  *o = HostOptions{};
  *message = nullptr;
  o->yield_log = yield_log_env;
  bool measure_given = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool has_next = (i + 1 < argc);
    const char* next = has_next ? argv[i + 1] : nullptr;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      o->help = true;
      return 0;
    }
    if (!has_next && takes_value(a) && std::strcmp(a, "--benchmark") != 0 &&
        std::strcmp(a, "--measure-runtime") != 0 && std::strcmp(a, "--widescreen") != 0) {
      std::fprintf(stderr, "[options] %s needs a value; ignored\n", EscapedText<>(a).c_str());
      continue;
    }
    // Options whose value is the next argument; without one they are ignored.
    // Each of these counts from 1: 0 would switch the option off without a
    // word, and a value that is no number read as 0.
    struct IntOpt {
      const char* name;
      s32* dst;
      const char* what;
    };
    const IntOpt int_opts[] = {
        {"--snd-dump-frame", &o->snd_dump_frame, "frame number"},
        {"--snd-dump-vint", &o->snd_dump_vint, "VBlank count"},
        {"--script-start", &o->script_start, "frame number"},
        {"--script-right", &o->script_right, "frame number"},
        {"--hash-frames", &o->hash_frames, "frame interval"},
    };
    struct TextOpt {
      const char* name;
      const char** dst;
      const char* empty;  // the refusal of an empty file name (null: not a file name)
    };
    const TextOpt text_opts[] = {
        {"--framelog", &o->framelog, kMsgFramelogEmpty},
        {"--mem-write-log", &o->mem_write_log, nullptr},
        {"--wav", &o->wav, kMsgWavEmpty},
        {"--pacing", &o->pacing, nullptr},
        {"--interlace-display", &o->interlace_display, nullptr},
        {"--input-script", &o->input_script, nullptr},
        {"--exec-coverage-out", &o->exec_coverage_out, kMsgCoverageEmpty},
    };
    bool handled = false;
    for (const IntOpt& io : int_opts) {
      if (std::strcmp(a, io.name) == 0) {
        if (has_next) {
          s32 v = 0;
          if (whole_int(next, &v) && v >= 1)
            *io.dst = v;
          else
            warn_not_a(a, next, io.what);
          ++i;
        }
        handled = true;
        break;
      }
    }
    if (handled) continue;
    for (const TextOpt& to : text_opts) {
      if (std::strcmp(a, to.name) == 0) {
        if (has_next && to.empty && !*next) {
          // An output named by nothing names no file: a slip, not a wish.
          *message = to.empty;
          return 2;
        }
        if (has_next) {
          char why[kMemWriteLogWhyBytes];
          if (to.dst == &o->mem_write_log && !mem_write_log_spec_check(next, why, sizeof why))
            std::fprintf(stderr, "[options] --mem-write-log %s: %s; ignored\n",
                         EscapedText<>(next).c_str(), EscapedText<>(why).c_str());
          else
            *to.dst = next;
          ++i;
        }
        handled = true;
        break;
      }
    }
    if (handled) continue;

    if (std::strcmp(a, "--max-frames") == 0) {
      // "abc" would read as 0 (no limit) and "-5" as a negative count: both
      // would run on without end, so they are named and left out.
      s32 v = 0;
      if (whole_int(next, &v) && v >= 0)
        o->max_frames = v;
      else
        warn_not_a(a, next, "frame count");
      ++i;
    } else if (std::strcmp(a, "--turbo") == 0) {
      o->turbo = true;
    } else if (std::strcmp(a, "--benchmark") == 0) {
      s32 n = 0;
      // A negative count would turn into a huge unsigned frame limit.
      if (!has_next || !whole_int(next, &n) || n <= 0) {
        *message = kMsgBenchmark;
        return 2;
      }
      o->benchmark_frames = n;
      ++i;
    } else if (std::strcmp(a, "--measure-runtime") == 0) {
      if (!has_next) {
        *message = kMsgMeasureMissing;
        return 2;
      }
      ++i;
      // Digits only: "12x", "-5" and "+5" are all refused. Leading zeros are
      // still a whole number; strtoul saturates, so a long run of digits
      // cannot wrap into the range.
      if (!is_all_digits(next)) {
        *message = kMsgMeasureRange;
        return 2;
      }
      unsigned long v = std::strtoul(next, nullptr, 10);
      if (v < 1 || v > 1000000) {
        *message = kMsgMeasureRange;
        return 2;
      }
      o->measure_frames = u32(v);
      measure_given = true;
    } else if (std::strcmp(a, "--runtime-uncapped") == 0) {
      o->runtime_uncapped = true;
    } else if (std::strcmp(a, "--launcher") == 0 || std::strcmp(a, "--no-launcher") == 0) {
      // accepted for compatibility with old shortcuts; nothing to do
    } else if (std::strcmp(a, "--port") == 0) {
      if (has_next) {
        s32 p = 0;
        // Neither "abc" nor 0 names a port: both would quietly leave the
        // choice to debug.ini. A number beyond the port range is refused.
        if (!whole_int(next, &p) || p == 0) {
          warn_not_a(a, next, "port number");
        } else if (p < 0 || p > 65535) {
          *message = kMsgPort;
          return 2;
        } else {
          o->port = p;
        }
        ++i;
      }
    } else if (std::strcmp(a, "--target-fps") == 0) {
      char* end = nullptr;
      const double fps = has_next ? std::strtod(next, &end) : 0.0;
      if (has_next && (end == next || *end != '\0' || !(fps > 0.0 || fps != fps))) {
        // No number, a number with more after it, or one that is no rate
        // (0 or below): the choice stays with debug.ini, said in one line.
        warn_not_a(a, next, "frame rate");
        ++i;
      } else if (has_next) {
        // A rate the pacer would wait seconds (or ages) for, or spin
        // through, is refused.
        if (!target_fps_in_range(fps)) {
          *message = kMsgTargetFps;
          return 2;
        }
        o->target_fps = fps;
        ++i;
      }
    } else if (std::strcmp(a, "--psg-vol-div") == 0) {
      if (has_next) {
        // The range (1..64) is the mixer's to judge and report; a value
        // that is no number never reaches it.
        s32 v = 0;
        if (whole_int(next, &v)) {
          o->psg_vol_div_given = true;
          o->psg_vol_div = v;
        } else {
          warn_not_a(a, next, "divisor");
        }
        ++i;
      }
    } else if (std::strcmp(a, "--hash-on-mode") == 0) {
      o->hash_on_mode = true;
    } else if (std::strcmp(a, "--yield-log") == 0) {
      o->yield_log = true;
    } else if (std::strcmp(a, "--fresh-evidence") == 0) {
      o->fresh_evidence = true;
    } else if (starts_with(a, "--pacing=")) {
      o->pacing = a + std::strlen("--pacing=");
    } else if (starts_with(a, "--interlace-display=")) {
      o->interlace_display = a + std::strlen("--interlace-display=");
    } else if (starts_with(a, "--audio-backend=")) {
      o->audio_backend_seen = true;
    } else if (std::strcmp(a, "--widescreen") == 0) {
      // Off is what this build always shows; every other choice needs a
      // custom widescreen renderer, which this game does not have.
      if (!has_next || std::strcmp(next, "off") != 0) {
        *message = kMsgWidescreen;
        return 2;
      }
      ++i;
    } else if (a[0] != '-') {
      o->rom_path = a;
    } else {
      // Ignored, so that old shortcuts still start; but a typo must not
      // silently change the run.
      std::fprintf(stderr, "[options] unknown option %s ignored (--help lists the options)\n",
                   EscapedText<>(a).c_str());
    }
  }
  if (o->runtime_uncapped && !measure_given) {
    *message = kMsgUncapped;
    return 2;
  }
  if (measure_given) {
    if (o->benchmark_frames != 0 || o->turbo || o->max_frames != 0) {
      *message = kMsgCombine;
      return 2;
    }
    o->max_frames = s32(o->measure_frames);
  }
  // The benchmark's own count is the frame limit: a second one would be
  // dropped without a word.
  if (o->benchmark_frames != 0 && o->max_frames != 0) {
    *message = kMsgBenchmarkCombine;
    return 2;
  }
  if (o->benchmark_frames != 0) o->turbo = true;
  return 0;
}

u32 options_frame_limit(const HostOptions& o) {
  if (o.benchmark_frames != 0) return u32(o.benchmark_frames);
  // A negative --max-frames has no sensible meaning; run without a limit.
  return o.max_frames > 0 ? u32(o.max_frames) : 0u;
}

void options_report_psg_div(FILE* out, s32 value, bool accepted) {
  if (accepted)
    std::fprintf(out, "[audio] PSG vol div = %d\n", value);
  else
    std::fprintf(out, "[audio] PSG vol div = %d rejected (accepted: 1..64); keeping the current divisor\n",
                 value);
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_trailing_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips leading blanks and tabs; cuts trailing blanks, tabs, CR and LF in place.
char* trim(char* s) {
  while (is_blank(*s)) ++s;
  std::size_t n = std::strlen(s);
  while (n > 0 && is_trailing_space(s[n - 1])) s[--n] = '\0';
  return s;
}

void copy_text(char* dst, std::size_t cap, const char* src) {
  std::size_t n = std::strlen(src);
  if (n > cap - 1) n = cap - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

void debug_ini_read(FILE* f, DebugIni* ini, FILE* report) {
  ini->exists = true;
  char line[256];
  bool at_start = true;
  int number = 0;
  auto say = [&](const char* key, const char* value, const char* problem) {
    if (report)
      std::fprintf(report, "[settings] debug.ini line %d: %s=%s %s; ignored\n", number,
                   EscapedText<>(key).c_str(), EscapedText<>(value).c_str(), problem);
  };
  // A mode name is short; a longer value is no mode, and cut it would be
  // named as one the file does not hold.
  auto take_mode = [&](const char* key, const char* value, char* to, std::size_t cap) {
    if (std::strlen(value) < cap) {
      copy_text(to, cap, value);
      return;
    }
    char problem[48];
    std::snprintf(problem, sizeof problem, "is longer than %zu characters", cap - 1);
    say(key, value, problem);
  };
  bool too_long = false;
  IniLineMarks marks;
  while (ini_line_read(f, line, sizeof(line), &at_start, &too_long, &marks)) {
    ++number;
    const IniLineUse use =
        ini_line_check(report, "debug.ini", number, sizeof(line), too_long, marks);
    if (use == kIniFileRefused) return;  // still there: the server runs as with an empty file
    if (use == kIniLineIgnored) continue;
    char* eq = std::strchr(line, '=');
    if (!eq) {
      const char* text = trim(line);
      if (*text && report)
        std::fprintf(report, "[settings] debug.ini line %d: \"%s\" is not key=value; ignored\n",
                     number, EscapedText<>(text).c_str());
      continue;
    }
    *eq = '\0';
    char* key = trim(line);
    char* value = trim(eq + 1);
    if (std::strcmp(key, "port") == 0) {
      // 0 or "abc" named no port and quietly left the default in force. A
      // number beyond the port range is reported when the server starts.
      s32 port = 0;
      if (whole_int(value, &port) && port != 0)
        ini->port = port;
      else
        say(key, value, "is not a port number");
    } else if (std::strcmp(key, "target_fps") == 0) {
      char* end = nullptr;
      const double fps = std::strtod(value, &end);
      if (end != value && *end == '\0' && fps > 0.0)
        ini->target_fps = fps;  // its range is checked where the rate is chosen
      else
        say(key, value, "is not a frame rate");
    } else if (std::strcmp(key, "pacing") == 0) {
      take_mode(key, value, ini->pacing, sizeof(ini->pacing));
    } else if (std::strcmp(key, "interlace_display") == 0) {
      take_mode(key, value, ini->interlace_display, sizeof(ini->interlace_display));
    } else if (report) {
      std::fprintf(report,
                   "[settings] debug.ini line %d: %s is not a key (port, target_fps, pacing, "
                   "interlace_display); ignored\n",
                   number, EscapedText<>(key).c_str());
    }
  }
}

void debug_ini_load(const char* path, DebugIni* ini) {
  *ini = DebugIni{};
  if (!path || !*path) return;
  char why[96];
  FILE* f = input_file_open(path, why, sizeof why);  // never waits on a FIFO
  if (!f) return;
  debug_ini_read(f, ini);
  std::fclose(f);
}

int interlace_display_choose(const char* option, const char* ini_value, int current, FILE* out) {
  const char* v = option ? option : ((ini_value && *ini_value) ? ini_value : nullptr);
  int mode = current;
  if (v && *v) {
    if (!std::strcmp(v, "tv") || !std::strcmp(v, "original") || !std::strcmp(v, "squash")) {
      mode = kInterlaceTv;
    } else if (!std::strcmp(v, "raw") || !std::strcmp(v, "full") || !std::strcmp(v, "expanded")) {
      mode = kInterlaceRaw;
    } else {
      std::fprintf(out, "[display] unknown interlace_display=%s (use tv|raw); using tv\n",
                   EscapedText<>(v).c_str());
      mode = kInterlaceTv;
    }
  }
  std::fprintf(out, "[display] interlace_display=%s\n", mode == kInterlaceRaw ? "raw" : "tv");
  return mode;
}

bool target_fps_in_range(double fps) { return fps >= kMinTargetFps && fps <= kMaxTargetFps; }

double target_fps_choose(double option, double ini_value, FILE* out) {
  if (ini_value > 0.0 && !target_fps_in_range(ini_value)) {
    std::fprintf(out, "[pacer] debug.ini target_fps=%g is outside %g..%g; ignored\n", ini_value,
                 kMinTargetFps, kMaxTargetFps);
    ini_value = 0.0;
  }
  double fps = option > 0.0 ? option : (ini_value > 0.0 ? ini_value : kDefaultTargetFps);
  std::fprintf(out, "[pacer] target frame rate: %.4f fps\n", fps);
  return fps;
}

int pacing_choose(const char* option, const char* ini_value, int current, FILE* out) {
  const char* v = option ? option : ((ini_value && *ini_value) ? ini_value : nullptr);
  int mode = current;
  if (v) {
    if (!std::strcmp(v, "accurate")) {
      mode = kPacingAccurate;
    } else if (!std::strcmp(v, "fiber")) {
      mode = kPacingFiber;
    } else {
      std::fprintf(out, "[pacing] unknown mode '%s' \xE2\x80\x94 using compiled default\n",
                   EscapedText<>(v).c_str());
    }
  }
  std::fprintf(out, "[pacing] mode=%s\n", mode == kPacingAccurate ? "accurate" : "fiber");
  return mode;
}

int command_port_choose(s32 option, s32 ini_value, s32* port_out, FILE* out) {
  s32 p = option != 0 ? option : (ini_value != 0 ? ini_value : kDefaultCommandPort);
  if (p < 1 || p > 65535) {
    std::fprintf(out, "[cmd] port %d is outside 1..65535; command server not started\n", p);
    *port_out = 0;
    return 0;
  }
  *port_out = p;
  return 1;
}

int command_server_port(bool ini_exists, s32 option, s32 ini_value, s32* port_out, FILE* out) {
  *port_out = 0;
  if (!ini_exists) {
    if (option != 0)
      std::fprintf(out,
                   "[cmd] --port %d: the command server is off; a debug.ini beside the executable "
                   "turns it on\n",
                   option);
    return 0;
  }
  return command_port_choose(option, ini_value, port_out, out);
}

int screen_model_choose(const char* value, FILE* out) {
  int kind = kColorRaw;
  if (!value || !*value) return kColorRaw;
  if (!color_model_parse(value, &kind)) {
    std::fprintf(out,
                 "[options] QUARVEL_SCREEN=%s is not a screen model (raw, crt, trinitron, "
                 "composite, linear); ignored\n",
                 EscapedText<>(value).c_str());
    return kColorRaw;
  }
  return kind;
}

bool video_driver_unseen(const char* driver, const char* requested) {
  if (!driver) return false;
  static const char* const kUnseen[] = {"offscreen", "dummy", "evdev"};
  bool unseen = false;
  for (const char* name : kUnseen) unseen = unseen || strcasecmp(driver, name) == 0;
  if (!unseen) return false;
  const std::size_t n = std::strlen(driver);
  for (const char* p = requested; p && *p;) {
    const char* comma = std::strchr(p, ',');
    const std::size_t len = comma ? std::size_t(comma - p) : std::strlen(p);
    if (len == n && strncasecmp(p, driver, n) == 0) return false;
    p = comma ? comma + 1 : nullptr;
  }
  return true;
}

void mem_write_log_spec_parse(const char* spec, MemWriteLogSpec* out) {
  *out = MemWriteLogSpec{};
  char buf[256];
  copy_text(buf, sizeof(buf), spec ? spec : "");
  char* at = std::strchr(buf, '@');
  if (at) {
    *at = '\0';
    out->frames = parse_int_prefix(at + 1);
  }
  char* p = buf;
  while (*p && out->count < 32) {
    char* comma = std::strchr(p, ',');
    if (comma) *comma = '\0';
    if (*p) {
      u32 lo = u32(std::strtoul(p, nullptr, 0));
      const char* dash = std::strchr(p, '-');
      u32 hi = dash ? u32(std::strtoul(dash + 1, nullptr, 0)) : lo;
      out->lo[out->count] = lo;
      out->hi[out->count] = hi;
      ++out->count;
    }
    if (!comma) break;
    p = comma + 1;
  }
}

bool mem_write_log_spec_check(const char* spec, char* why, std::size_t cap) {
  if (!spec || std::strlen(spec) > 255) {
    std::snprintf(why, cap, "longer than 255 characters");
    return false;
  }
  char buf[256];
  copy_text(buf, sizeof(buf), spec);
  if (char* at = std::strchr(buf, '@')) {
    *at = '\0';
    s32 frames = 0;
    if (!whole_int(at + 1, &frames) || frames < 0) {
      std::snprintf(why, cap, "\"%s\" after '@' is not a frame count", at + 1);
      return false;
    }
  }
  int count = 0;
  for (char* p = buf;;) {
    char* comma = std::strchr(p, ',');
    if (comma) *comma = '\0';
    if (*p) {
      char* dash = std::strchr(p, '-');
      if (dash) *dash = '\0';
      if (!whole_address(p) || (dash && !whole_address(dash + 1))) {
        if (dash) *dash = '-';
        std::snprintf(why, cap, "\"%s\" is not an address or a range A-B", p);
        return false;
      }
      ++count;
    }
    if (!comma) break;
    p = comma + 1;
  }
  if (count == 0) {
    std::snprintf(why, cap, "no address given");
    return false;
  }
  if (count > 32) {
    std::snprintf(why, cap, "%d ranges, more than 32", count);
    return false;
  }
  return true;
}

void options_print_help(FILE* out, const char* program) {
  struct Row {
    const char* option;
    const char* effect;
  };
  static const Row kRows[] = {
      {"--max-frames N", "stop after N frames"},
      {"--turbo", "run unpaced"},
      {"--benchmark N", "hidden window, no sound, N frames, then the benchmark record"},
      {"--measure-runtime N", "paced run of N frames (1..1000000), then the benchmark record"},
      {"--runtime-uncapped", "with --measure-runtime: no vertical sync and no pacer"},
      {"--target-fps F", "pacer frame rate (1..1000, default 59.94)"},
      {"--pacing accurate|fiber", "pacing mode"},
      {"--interlace-display tv|raw", "how interlace mode 2 is shown"},
      {"--port N", "command-server port (1..65535; the server runs only with a debug.ini)"},
      {"--psg-vol-div N", "PSG divisor in the mix (1..64, default 8)"},
      {"--script-start N", "press Start from frame N"},
      {"--script-right N", "hold Right from frame N"},
      {"--hash-frames N", "print a frame hash every N frames"},
      {"--hash-on-mode", "print a frame hash when the game mode changes"},
      {"--framelog PATH", "per-frame log"},
      {"--wav PATH", "capture the mix as a WAV file"},
      {"--exec-coverage-out PATH", "list of the ROM addresses the interpreter executed"},
      {"--fresh-evidence", "start the evidence collection over"},
      {"--input-script PATH", "run an input script"},
      {"--yield-log", "log the game fiber's yields"},
      {"--snd-dump-frame N", "dump the sound chips' rings at frame N"},
      {"--mem-write-log A-B,...@FRAMES", "log writes to the given address ranges"},
      {"--widescreen off", "accepted; the picture is the one settings.ini's aspect chooses (fit, stage and W:H need a custom renderer: status 2)"},
      {"--help", "this list"},
  };
  std::fprintf(out, "Usage: %s [options] <rom.bin>\n",
               EscapedText<>(program ? program : "quarvel").c_str());
  std::fputs(kNoImageHint, out);
  for (const Row& r : kRows) std::fprintf(out, "  %-32s %s\n", r.option, r.effect);
}

int options_help_status(FILE* err) {
  char why[128];
  if (stdout_printed_whole(why, sizeof why)) return 0;
  std::fprintf(
      err, "[options] --help: the option table was not printed whole (%s); exit status 3\n", why);
  return 3;
}
