#include "persist/save_file.h"

#include <cstdio>
#include <cstring>

#include "runtime/common/atomic_file.h"
#include "runtime/common/output_file.h"
#include "runtime/common/paths.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"

namespace {

bool is_absolute(const char* p) {
  if (p[0] == '/' || p[0] == '\\') return true;
  const bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
  return letter && p[1] == ':';
}

}  // namespace

int save_path_resolve(const char* path, char* out) {
  out[0] = '\0';
  const char* p = path ? path : "";
  const char* full = is_absolute(p) ? p : path_beside_exe(p);
  const size_t n = std::strlen(full);
  if (n == 0 || n >= kSavePathSize) return 0;
  std::memcpy(out, full, n + 1);
  return 1;
}

const char* save_path_shown(const char* resolved, const char* path) {
  return resolved[0] ? resolved : (path ? path : "");
}

int pending_file_open(PendingFile* file, const char* path, const char* tag) {
  file->stream = nullptr;
  file->tmp[0] = '\0';
  std::snprintf(file->tag, sizeof file->tag, "%s", tag);
  // A path cut to fit would name another file.
  if (!copy_whole(file->path, sizeof file->path, path)) {
    std::fprintf(stderr, "[%s] refusing to write %s: the path is longer than %zu bytes\n", tag,
                 EscapedText<>(path).c_str(), sizeof file->path - 1);
    return -1;
  }
  if (!output_check(tag, file->path)) return -1;
  file->stream = output_temp_create(file->path, file->tmp, sizeof file->tmp);
  return file->stream ? 1 : 0;
}

int pending_file_write(PendingFile* file, const void* bytes, size_t size) {
  return size == 0 || std::fwrite(bytes, 1, size, file->stream) == size;
}

int pending_file_commit(PendingFile* file, int ok) {
  if (!file->stream) return 0;
  if (std::ferror(file->stream)) ok = 0;
  if (!atomic_file_close_synced(file->stream)) ok = 0;
  file->stream = nullptr;
  if (ok && output_replace(file->tag, file->tmp, file->path) == 1) return 1;
  std::remove(file->tmp);
  return 0;
}
