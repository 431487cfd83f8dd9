/*
 * Implements the path rule and the pending file that the save and dump writers share.
 * save_path_resolve places a relative path beside the executable and refuses any result that would
 * not fit. A PendingFile goes through one open, any number of writes and then one commit. The open
 * creates a temporary file beside the target, and each write records the first errno in err. The
 * commit either renames the temporary file over the target or removes it and composes the reason
 * that pending_file_why returns.
 */
#include "persist/save_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/common/atomic_file.h"
#include "runtime/common/output_file.h"
#include "runtime/common/paths.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"

namespace {

bool is_absolute(const char* p) {
  // A drive-letter form such as "C:" counts as absolute; p[1] is read only when p[0] is a letter,
  // so an empty string stops at its terminator.
  if (p[0] == '/' || p[0] == '\\') return true;
  const bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
  return letter && p[1] == ':';
}

// Keeps the first failure's errno (EIO when the step left none).
void note_failure(PendingFile* file, int err) {
  // A later failure never overwrites an earlier errno, so the reason reported is the first step
  // that went wrong.
  if (!file->err) file->err = err ? err : EIO;
}

}  // namespace

int save_path_resolve(const char* path, char* out) {
  out[0] = '\0';
  const char* p = path ? path : "";
  const char* full = is_absolute(p) ? p : path_beside_exe(p);
  const size_t n = std::strlen(full);
  // A length of kSavePathSize would leave no room for the terminator, so 511 bytes is the longest
  // path accepted.
  if (n == 0 || n >= kSavePathSize) return 0;
  std::memcpy(out, full, n + 1);
  return 1;
}

const char* save_path_shown(const char* resolved, const char* path) {
  return resolved[0] ? resolved : (path ? path : "");
}

const char* save_path_too_long() {
  static_assert(kSavePathSize == 512, "the text names the longest path kept");
  return "the path is longer than 511 bytes";
}

int pending_file_open(PendingFile* file, const char* path, const char* tag) {
  file->stream = nullptr;
  file->tmp[0] = '\0';
  file->err = 0;
  file->why[0] = '\0';
  std::snprintf(file->tag, sizeof file->tag, "%s", tag);
  // A path cut to fit would name another file.
  if (!copy_whole(file->path, sizeof file->path, path)) {
    std::fprintf(stderr, "[%s] refusing to write %s: the path is longer than %zu bytes\n", tag,
                 EscapedText<>(path).c_str(), sizeof file->path - 1);
    return -1;
  }
  if (!output_check(tag, file->path)) return -1;
  file->stream = output_temp_create(file->path, file->tmp, sizeof file->tmp);
  if (!file->stream) {
    note_failure(file, errno);
    std::snprintf(file->why, sizeof file->why, "%s", output_temp_why(file->err));
  }
  return file->stream ? 1 : 0;
}

int pending_file_write(PendingFile* file, const void* bytes, size_t size) {
  // A zero-size write succeeds without touching the stream.
  if (size == 0 || std::fwrite(bytes, 1, size, file->stream) == size) return 1;
  note_failure(file, errno);
  return 0;
}

int pending_file_commit(PendingFile* file, int ok) {
  if (!file->stream) return 0;
  // A stream error that no earlier step noted still fails the commit, with EIO as its errno.
  if (std::ferror(file->stream)) {
    note_failure(file, 0);
    ok = 0;
  }
  if (!atomic_file_close_synced(file->stream)) {
    note_failure(file, errno);
    ok = 0;
  }
  // From here on the stream is closed, so a second commit returns 0 at the first check.
  file->stream = nullptr;
  int replaced = 0;
  if (ok) {
    replaced = output_replace(file->tag, file->tmp, file->path);
    if (replaced == 1) return 1;
    // A negative result is a refusal that has already printed its line, so no errno is noted for
    // it.
    if (replaced == 0) note_failure(file, errno);
  }
  char left[sizeof file->tmp + 128];
  const int kept = output_temp_remove(file->tmp, left, sizeof left);
  if (replaced < 0) {
    // A refusal has said why in its own line.
    if (kept) output_temp_left_say(file->tag, file->tmp, kept);
    return -1;
  }
  // Makes err nonzero on this path, so strerror names a failure even when ok came in as 0 with no
  // failed step noted.
  note_failure(file, 0);
  std::snprintf(file->why, sizeof file->why, "%s%s", std::strerror(file->err), left);
  return 0;
}

const char* pending_file_why(const PendingFile* file) {
  if (file->why[0]) return file->why;
  return std::strerror(file->err ? file->err : EIO);
}
