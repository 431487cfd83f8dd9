#include "host/options.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/color_model.h"
#include "host/ini_line.h"
#include "runtime/common/output_file.h"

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
const char* kMsgWidescreen =
    "--widescreen requires off, fit, stage, or W:H and a custom renderer\n";
const char* kMsgPort = "--port requires a port number in 1..65535\n";
const char* kMsgTargetFps = "--target-fps requires a frame rate in 1..1000\n";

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

// A whole number that is not negative, as parse_int_prefix reads it: blanks,
// an optional plus sign, then at least one digit.
bool starts_with_count(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  if (*s == '+') ++s;
  return *s >= '0' && *s <= '9';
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
      std::fprintf(stderr, "[options] %s needs a value; ignored\n", a);
      continue;
    }
    // Options whose value is the next argument; without one they are ignored.
    struct IntOpt {
      const char* name;
      s32* dst;
    };
    const IntOpt int_opts[] = {
        {"--snd-dump-frame", &o->snd_dump_frame}, {"--snd-dump-vint", &o->snd_dump_vint},
        {"--script-start", &o->script_start},     {"--script-right", &o->script_right},
        {"--hash-frames", &o->hash_frames},
    };
    struct TextOpt {
      const char* name;
      const char** dst;
    };
    const TextOpt text_opts[] = {
        {"--framelog", &o->framelog},
        {"--mem-write-log", &o->mem_write_log},
        {"--wav", &o->wav},
        {"--pacing", &o->pacing},
        {"--interlace-display", &o->interlace_display},
        {"--input-script", &o->input_script},
        {"--exec-coverage-out", &o->exec_coverage_out},
    };
    bool handled = false;
    for (const IntOpt& io : int_opts) {
      if (std::strcmp(a, io.name) == 0) {
        if (has_next) {
          *io.dst = parse_int_prefix(next);
          ++i;
        }
        handled = true;
        break;
      }
    }
    if (handled) continue;
    for (const TextOpt& to : text_opts) {
      if (std::strcmp(a, to.name) == 0) {
        if (has_next) {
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
      if (starts_with_count(next)) {
        o->max_frames = parse_int_prefix(next);
      } else {
        std::fprintf(stderr, "[options] --max-frames %s is not a frame count; ignored\n", next);
      }
      ++i;
    } else if (std::strcmp(a, "--turbo") == 0) {
      o->turbo = true;
    } else if (std::strcmp(a, "--benchmark") == 0) {
      s32 n = has_next ? parse_int_prefix(next) : 0;
      // A negative count would turn into a huge unsigned frame limit.
      if (!has_next || n <= 0) {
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
        s32 p = parse_int_prefix(next);
        // 0 leaves the choice to debug.ini; anything else must be a real port.
        if (p < 0 || p > 65535) {
          *message = kMsgPort;
          return 2;
        }
        o->port = p;
        ++i;
      }
    } else if (std::strcmp(a, "--target-fps") == 0) {
      char* end = nullptr;
      const double parsed = has_next ? std::strtod(next, &end) : 0.0;
      if (has_next && end == next) {
        std::fprintf(stderr, "[options] --target-fps %s is not a frame rate; ignored\n", next);
        ++i;
      } else if (has_next) {
        const double fps = parsed;
        // 0 or below leaves the choice to debug.ini; a rate the pacer would
        // wait seconds (or ages) for, or spin through, is refused.
        if (fps > 0.0 || fps != fps) {
          if (!target_fps_in_range(fps)) {
            *message = kMsgTargetFps;
            return 2;
          }
        }
        o->target_fps = fps;
        ++i;
      }
    } else if (std::strcmp(a, "--psg-vol-div") == 0) {
      if (has_next) {
        o->psg_vol_div_given = true;
        o->psg_vol_div = parse_int_prefix(next);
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
      std::fprintf(stderr, "[options] unknown option %s ignored (--help lists the options)\n", a);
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

void debug_ini_read(FILE* f, DebugIni* ini) {
  ini->exists = true;
  char line[256];
  bool at_start = true;
  while (ini_line_read(f, line, sizeof(line), &at_start)) {
    char* eq = std::strchr(line, '=');
    if (!eq) continue;
    *eq = '\0';
    char* key = trim(line);
    char* value = trim(eq + 1);
    if (std::strcmp(key, "port") == 0) {
      ini->port = parse_int_prefix(value);
    } else if (std::strcmp(key, "target_fps") == 0) {
      ini->target_fps = std::strtod(value, nullptr);
    } else if (std::strcmp(key, "pacing") == 0) {
      copy_text(ini->pacing, sizeof(ini->pacing), value);
    } else if (std::strcmp(key, "interlace_display") == 0) {
      copy_text(ini->interlace_display, sizeof(ini->interlace_display), value);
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
      std::fprintf(out, "[display] unknown interlace_display=%s (use tv|raw); using tv\n", v);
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
      std::fprintf(out, "[pacing] unknown mode '%s' \xE2\x80\x94 using compiled default\n", v);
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
                 value);
    return kColorRaw;
  }
  return kind;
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
      {"--widescreen off", "4:3 picture (fit, stage and W:H need a custom renderer: status 2)"},
      {"--help", "this list"},
  };
  std::fprintf(out, "Usage: %s [options] <rom.bin>\n", program ? program : "quarvel");
  std::fputs(kNoImageHint, out);
  for (const Row& r : kRows) std::fprintf(out, "  %-32s %s\n", r.option, r.effect);
}
