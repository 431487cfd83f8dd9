#include "runtime/common/run_outputs.h"

#include <sys/stat.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "runtime/common/output_file.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"

namespace {

// Every output a run is asked for is one of a kind, and only the
// pre-resample dump has two files.
constexpr std::size_t kRunOutputsMax = 2 * (sizeof kOutputKinds / sizeof kOutputKinds[0]);

struct Register {
  RunOutput outputs[kRunOutputsMax];
  std::size_t count;
};

Register g_register;

// The folder of path made absolute, then its last name: two spellings of
// one target give the same text. Empty when the folder cannot be resolved.
void target_name(const char* path, char* out, std::size_t cap) {
  out[0] = '\0';
  const std::size_t dir_len = output_folder_length(path);
  char dir[kRunOutputPathBytes];
  if (dir_len >= sizeof dir) return;
  if (dir_len == 0) {
    std::strcpy(dir, ".");
  } else {
    std::memcpy(dir, path, dir_len);
    dir[dir_len] = '\0';
  }
  char real[PATH_MAX];
  if (!realpath(dir, real)) return;
  if (!format_whole(out, cap, "%s/%s", real, path + dir_len)) out[0] = '\0';
}

// Whether two paths name one file: the same name, the same file where it
// exists, or the same name in the same folder where it does not yet.
bool same_target(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  struct stat sa {
  }, sb{};
  const bool a_there = stat(a, &sa) == 0, b_there = stat(b, &sb) == 0;
  if (a_there && b_there) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (a_there != b_there) return false;
  char ta[kRunOutputPathBytes + PATH_MAX], tb[kRunOutputPathBytes + PATH_MAX];
  target_name(a, ta, sizeof ta);
  target_name(b, tb, sizeof tb);
  return ta[0] && std::strcmp(ta, tb) == 0;
}

void set_up(RunOutput* out, const OutputKind& kind, const char* path) {
  *out = RunOutput{};
  out->kind = &kind;
  out->pending = 1;
  if (path) std::memcpy(out->path, path, std::strlen(path) + 1);
  std::snprintf(out->unreached, sizeof out->unreached, "%s",
                kind.life == OutputLife::kGrows ? "the run ended before it was opened"
                                                : "the run ended before it was written");
}

}  // namespace

RunOutput* run_output_ask(const OutputKind& kind, const char* path) {
  Register& r = g_register;
  if (!path) {
    for (std::size_t i = 0; i < r.count; ++i) {
      RunOutput& o = r.outputs[i];
      if (o.kind == &kind && !o.path[0]) {
        ++o.pending;
        return &o;
      }
    }
  } else {
    for (std::size_t i = 0; i < r.count; ++i) {
      const RunOutput& o = r.outputs[i];
      if (!o.path[0] || !same_target(o.path, path)) continue;
      std::fprintf(stderr, "[%s] %s and %s both name %s; neither is written\n", kind.tag,
                   o.kind->what, kind.what, EscapedText<>(path).c_str());
      return nullptr;
    }
  }
  if (r.count == kRunOutputsMax) {
    // Every output is asked for once, so the register cannot fill.
    std::fprintf(stderr, "[%s] the output register is full\n", kind.tag);
    std::abort();
  }
  RunOutput* out = &r.outputs[r.count++];
  if (path && std::strlen(path) >= kRunOutputPathBytes) {
    // No system opens it: lost at once, and nothing tries.
    say_too_long(kind.tag, kind.what, path, kRunOutputPathBytes - 1, "not written");
    set_up(out, kind, nullptr);
    run_output_done(out, false);
    return out;
  }
  set_up(out, kind, path);
  return out;
}

void run_output_use(RunOutput* out, const OutputKind& kind, const char* path) {
  set_up(out, kind, path && std::strlen(path) < kRunOutputPathBytes ? path : nullptr);
}

void run_output_unreached(RunOutput* out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(out->unreached, sizeof out->unreached, format, args);
  va_end(args);
}

void run_output_done(RunOutput* out, bool whole) {
  if (out->pending) --out->pending;
  if (!whole) out->lost = true;
}

std::FILE* run_output_open(RunOutput* out, bool append, const char* failed, const char* off) {
  if (!out->pending) return nullptr;  // lost before it was opened
  out->stream = output_stream_open(out->kind->tag, out->path, append, failed, off);
  if (!out->stream) run_output_done(out, false);
  return out->stream;
}

int run_output_keep(RunOutput* out) {
  if (!out->stream || output_stream_flush(out->kind->tag, out->path, out->stream)) return 1;
  // Said by the flush: the close adds no second line.
  std::fclose(out->stream);
  out->stream = nullptr;
  run_output_done(out, false);
  return 0;
}

int run_output_close(RunOutput* out) {
  if (!out->stream) return out->lost ? 0 : 1;
  const bool whole = output_stream_close(out->kind->tag, out->path, out->stream) != 0;
  out->stream = nullptr;
  run_output_done(out, whole);
  return whole ? 1 : 0;
}

int run_outputs_finish(int code) {
  Register& r = g_register;
  for (std::size_t i = 0; i < r.count; ++i) {
    RunOutput& o = r.outputs[i];
    if (o.finish) o.finish(&o);
    run_output_close(&o);
    if (!o.pending) continue;
    std::fprintf(stderr, "[%s] %s %s: %s\n", o.kind->tag,
                 o.path[0] ? EscapedText<>(o.path).c_str() : o.kind->what, o.kind->how,
                 o.unreached);
    o.pending = 0;
    o.lost = true;
  }
  if (code != 0 || !run_outputs_lost()) return code;
  for (const OutputKind* kind : kOutputKinds)
    if (run_outputs_lost(kind))
      std::fprintf(stderr, "[%s] %s %s; exit status 3\n", kind->tag, kind->what, kind->how);
  return 3;
}

bool run_outputs_lost(const OutputKind* kind) {
  const Register& r = g_register;
  for (std::size_t i = 0; i < r.count; ++i)
    if (r.outputs[i].lost && (!kind || r.outputs[i].kind == kind)) return true;
  return false;
}

void run_outputs_clear() {
  for (std::size_t i = 0; i < g_register.count; ++i) g_register.outputs[i] = RunOutput{};
  g_register.count = 0;
}
