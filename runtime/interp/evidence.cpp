// Evidence files: what the translation missed, collected across launches of
// one build in four small TOML files beside the executable.
#include "runtime/interp/evidence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/common/atomic_file.h"
#include "runtime/common/env.h"
#include "runtime/common/output_file.h"
#include "runtime/common/paths.h"
#include "runtime/common/text_escape.h"

#ifndef QVL_ENGINE_GIT_REV
#define QVL_ENGINE_GIT_REV "unknown"
#endif

namespace {

struct EvidenceEntry {
  u32 address;
  char* note;
};

struct EvidenceSet {
  const char* stem;
  const char* kind;
  const char* section;
  const char* key;
  const char* headline;
  const char* advice;
  EvidenceEntry* entries;
  s32 count;
  s32 capacity;
  s32* slots;
  s32 slot_count;
  u32 dirty;
  u32 session;
  u64 earlier_frames;
  char first_updated[32];
  // Header of the file as last loaded.
  char hdr_game[64];
  char hdr_build[64];
  u32 hdr_sessions;
  u64 hdr_frames;
  char hdr_first[32];
};

const char kAdviceSeed[] =
    "Validate every address against disassembly before adding this file to "
    "game.discovery_files.";

// A set whose file could not be written (its failure line was printed).
bool g_write_failed[kEvidenceSetCount] = {};
// A set's temporary file that a failed replace could not remove (its line
// was printed): until it can be, no other is made beside it, so that each
// rewrite does not leave another one. Empty when none is left.
char g_left_tmp[kEvidenceSetCount][640] = {};
// Set when that file was written whole but could be neither renamed nor
// removed (an append-only folder): while it stays, the set's file is
// written in place.
bool g_in_place[kEvidenceSetCount] = {};
// A set whose file names a game id longer than any this program writes.
bool g_game_id_too_long[kEvidenceSetCount] = {};
// A set whose file names a build id longer than any this program writes.
bool g_build_id_too_long[kEvidenceSetCount] = {};

EvidenceSet g_sets[kEvidenceSetCount] = {
    {"dispatch_misses", "dispatch_miss", "functions", "extra",
     "Dispatch misses: computed-dispatch targets that had no generated function.", kAdviceSeed,
     nullptr, 0, 0, nullptr, 0, 0, 0, 0, {}, {}, {}, 0, 0, {}},
    {"floor_coverage", "tier3_floor", "functions", "extra",
     "Tier-3 floor coverage: in-ROM code the interpreter floor ran (missed entry plus its "
     "call/jump subtree).",
     kAdviceSeed, nullptr, 0, 0, nullptr, 0, 0, 0, 0, {}, {}, {}, 0, 0, {}},
    {"interior_label_misses", "interior_label_miss", "interior_labels", "addresses",
     "Interior-label misses: dispatch targets INSIDE an existing function.",
     "Never function seeds (seeding splits the parent); each one is a codegen gap to fix with "
     "in-function dispatch.",
     nullptr, 0, 0, nullptr, 0, 0, 0, 0, {}, {}, {}, 0, 0, {}},
    {"floor_unsafe", "floor_unsafe", "floor_unsafe", "addresses",
     "Floor-declined misses: the interpreter capsule did not return to the native caller "
     "(unbalanced stack or mis-decode).",
     "Root-cause each one; the miss was left as a no-op for that session.", nullptr, 0, 0,
     nullptr, 0, 0, 0, 0, {}, {}, {}, 0, 0, {}},
};

struct EvidenceGlobals {
  int initialised;
  int fresh_requested;
  char game_id[64];
  char title[128];
  char build_id[64];
  char build_info[256];
  u64 launch_frames;
  u64 frames_at_rewrite;
  long long last_flush;
  int atexit_registered;
};
EvidenceGlobals g_ev = {0, 0, "game", "", "", "", 0, 0, 0, 0};

long long (*g_now_source)() = nullptr;

long long now_seconds() { return g_now_source ? g_now_source() : (long long)std::time(nullptr); }

void format_time(char* out, size_t cap) {
  const time_t t = time_t(now_seconds());
  struct tm tmv;
  if (!gmtime_r(&t, &tmv) || std::strftime(out, cap, "%Y-%m-%dT%H:%M:%SZ", &tmv) == 0)
    std::snprintf(out, cap, "unknown");
}

void copy_text(char* out, size_t cap, const char* in) {
  size_t n = 0;
  if (in)
    while (in[n] && n + 1 < cap) ++n;
  std::memmove(out, in ? in : "", n);
  out[n] = 0;
}

// Keeps [A-Za-z0-9_-], at most 63 characters: what may become part of a
// file name.
void filter_game_id(char* out, size_t cap, const char* in) {
  size_t n = 0;
  for (const char* p = in; p && *p && n + 1 < cap && n < 63; ++p) {
    const char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_')
      out[n++] = c;
  }
  out[n] = 0;
}

u32 fnv1a32(u32 h, const u8* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

u32 build_fingerprint_exe() {
  static u32 cached = 0;
  if (cached) return cached;
  u32 h = 0x811C9DC5u;
  FILE* f = std::fopen("/proc/self/exe", "rb");
  if (f) {
    static u8 block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof(block), f)) > 0) h = fnv1a32(h, block, n);
    std::fclose(f);
  } else {
    std::fprintf(stderr,
                 "[evidence] cannot read the executable for its build fingerprint; using the "
                 "compile stamp\n");
    h = fnv1a32(h, reinterpret_cast<const u8*>(g_ev.build_info), std::strlen(g_ev.build_info));
  }
  cached = h ? h : 1;
  return cached;
}

bool file_exists(const char* path) {
  struct stat st;
  return path[0] && stat(path, &st) == 0;
}

void set_path(char* out, size_t cap, const char* stem, const char* middle, const char* suffix) {
  char name[256];
  std::snprintf(name, sizeof(name), "%s%s%s", stem, middle, suffix);
  copy_text(out, cap, path_beside_exe(name));
}

void forget_header(EvidenceSet& s) {
  s.hdr_game[0] = 0;
  g_game_id_too_long[&s - g_sets] = false;
  g_build_id_too_long[&s - g_sets] = false;
  s.hdr_build[0] = 0;
  s.hdr_sessions = 0;
  s.hdr_frames = 0;
  s.hdr_first[0] = 0;
}

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

int highest_session() {
  u32 best = 0;
  for (const EvidenceSet& s : g_sets)
    if (s.session > best) best = s.session;
  return int(best);
}

}  // namespace

char* trim_whitespace(char* text) {
  if (!text) return text;
  while (*text == ' ' || *text == '\t') ++text;
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\t' || text[n - 1] == '\n' || text[n - 1] == '\r' ||
                   text[n - 1] == ' '))
    text[--n] = 0;
  return text;
}

void evidence_clean_text(char* text) {
  if (!text) return;
  for (char* p = text; *p; ++p)
    if (*p == '\n' || *p == '\r' || *p == '#' || *p == ',' || *p == '[' || *p == ']') *p = ' ';
}

int evidence_set_find(int set, u32 address) {
  const EvidenceSet& s = g_sets[set];
  if (s.slot_count == 0) return -1;
  u32 h = (address ^ (address >> 13)) * 0x9E3779B1u;
  u32 i = (h ^ (h >> 16)) & u32(s.slot_count - 1);
  for (;;) {
    const s32 v = s.slots[i];
    if (v == 0) return -1;
    if (s.entries[v - 1].address == address) return v - 1;
    i = (i + 1) & u32(s.slot_count - 1);
  }
}

static void slot_place(s32* slots, s32 slot_count, u32 address, s32 index) {
  u32 h = (address ^ (address >> 13)) * 0x9E3779B1u;
  u32 i = (h ^ (h >> 16)) & u32(slot_count - 1);
  while (slots[i] != 0) i = (i + 1) & u32(slot_count - 1);
  slots[i] = index + 1;
}

constexpr size_t kEvidenceNoteMax = 511;

// A note is kept whole or not at all: cut, it could end inside a character.
void say_note_too_long(int set, u32 address, size_t n) {
  std::fprintf(stderr,
               "[evidence] %s.toml: the note of 0x%06X is longer than %zu bytes (%zu); the entry "
               "is kept without it\n",
               g_sets[set].stem, address, kEvidenceNoteMax, n);
}

// A header value the loader keeps in a field of cap bytes: whole, or left
// out (out becomes "") with one line and false.
bool take_header_value(int set, const char* key, char* out, size_t cap, const char* value,
                       const char* outcome) {
  const size_t n = std::strlen(value);
  if (n < cap) {
    std::memcpy(out, value, n + 1);
    return true;
  }
  out[0] = 0;
  std::fprintf(stderr, "[evidence] %s.toml: %s is longer than %zu bytes (%zu); %s\n",
               g_sets[set].stem, key, cap - 1, n, outcome);
  return false;
}

int evidence_set_insert(int set, u32 address, const char* note) {
  EvidenceSet& s = g_sets[set];
  if (evidence_set_find(set, address) >= 0) return 0;
  if (s.count == s.capacity) {
    const s32 cap = s.capacity ? s.capacity * 2 : 64;
    void* p = std::realloc(s.entries, size_t(cap) * sizeof(EvidenceEntry));
    if (!p) return 0;
    s.entries = static_cast<EvidenceEntry*>(p);
    s.capacity = cap;
  }
  if (s.slot_count < 2 * s.count + 2) {
    const s32 n = s.slot_count ? s.slot_count * 2 : 256;
    s32* slots = static_cast<s32*>(std::calloc(size_t(n), sizeof(s32)));
    if (slots) {
      for (s32 i = 0; i < s.count; ++i) slot_place(slots, n, s.entries[i].address, i);
      std::free(s.slots);
      s.slots = slots;
      s.slot_count = n;
    } else if (s.slot_count < s.count + 2) {
      return 0;
    }
  }
  // Notes also come from files: cleaned, trimmed and held to the length of
  // the runner's own notes, so the line written for an entry always fits the
  // loader's line buffer and reads back as the same note.
  char* copy = nullptr;
  if (note && note[0]) {
    copy = strdup(note);
    if (!copy) return 0;
    evidence_clean_text(copy);
    const char* trimmed = trim_whitespace(copy);
    const size_t n = std::strlen(trimmed);
    if (n > kEvidenceNoteMax) say_note_too_long(set, address & 0xFFFFFF, n);
    if (n == 0 || n > kEvidenceNoteMax) {
      std::free(copy);
      copy = nullptr;
    } else {
      std::memmove(copy, trimmed, n + 1);
    }
  }
  s.entries[s.count] = {address, copy};
  slot_place(s.slots, s.slot_count, address, s.count);
  ++s.count;
  return 1;
}

void evidence_set_clear(int set) {
  EvidenceSet& s = g_sets[set];
  for (s32 i = 0; i < s.count; ++i) std::free(s.entries[i].note);
  s.count = 0;
  if (s.slots) std::memset(s.slots, 0, size_t(s.slot_count) * sizeof(s32));
}

int evidence_load_set(int set, const char* path) {
  EvidenceSet& s = g_sets[set];
  evidence_set_clear(set);
  forget_header(s);
  char why[96];
  FILE* f = input_file_open(path, why, sizeof why);  // never waits on a FIFO
  if (!f) return 0;
  char line[1024];
  bool in_array = false;
  while (std::fgets(line, sizeof(line), f)) {
    // A line longer than the buffer is none the runner writes: it is
    // skipped whole, as a piece of it could pass for an entry or a header.
    if (!std::strchr(line, '\n')) {
      int c = std::getc(f);
      if (c != EOF && c != '\n') {
        while ((c = std::getc(f)) != EOF && c != '\n') {
        }
        // Its game id, too, is longer than any this program writes.
        char* h = trim_whitespace(line);
        if (*h == '#') {
          for (++h; *h == ' ' || *h == '\t';) ++h;
          if (starts_with(h, "game:")) g_game_id_too_long[set] = true;
        }
        continue;
      }
    }
    char* t = trim_whitespace(line);
    if (t[0] == '#') {
      char* c = t + 1;
      while (*c == ' ' || *c == '\t') ++c;
      if (starts_with(c, "game:")) {
        c += 5;
        while (*c == ' ' || *c == '\t') ++c;
        size_t n = 0;
        while (c[n] && c[n] != ' ' && c[n] != '\t') ++n;
        // Cut, the id would park the file under a name it never had.
        g_game_id_too_long[set] = n >= sizeof(s.hdr_game);
        if (g_game_id_too_long[set]) n = 0;
        std::memcpy(s.hdr_game, c, n);
        s.hdr_game[n] = 0;
      } else if (starts_with(c, "build_id:")) {
        // Too long, it is no build's of this program: another build's.
        g_build_id_too_long[set] =
            !take_header_value(set, "build_id", s.hdr_build, sizeof(s.hdr_build),
                               trim_whitespace(c + 9), "taken for another build's");
      } else if (starts_with(c, "sessions:")) {
        s.hdr_sessions = u32(std::strtoul(c + 9, nullptr, 10));
      } else if (starts_with(c, "frames:")) {
        s.hdr_frames = u64(std::strtoull(c + 7, nullptr, 10));
      } else if (starts_with(c, "first_updated:")) {
        take_header_value(set, "first_updated", s.hdr_first, sizeof(s.hdr_first),
                          trim_whitespace(c + 14), "this launch's time is written in its place");
      }
      continue;
    }
    if (!in_array) {
      const size_t n = std::strlen(t);
      if (n > 0 && t[n - 1] == '[' && std::strchr(t, '=')) in_array = true;
      continue;
    }
    if (t[0] == ']') {
      in_array = false;
      continue;
    }
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
      const u32 a = u32(std::strtoul(t + 2, nullptr, 16)) & 0xFFFFFF;
      const char* hash = std::strchr(t, '#');
      const char* note = hash ? trim_whitespace(const_cast<char*>(hash + 1)) : nullptr;
      evidence_set_insert(set, a, note);
    }
  }
  std::fclose(f);
  return 1;
}

int evidence_write_file(int set, FILE* stream) {
  const EvidenceSet& s = g_sets[set];
  char now[32];
  format_time(now, sizeof(now));
  std::fprintf(stream, "# %s\n", s.headline);
  std::fprintf(stream, "# %s\n", s.advice);
  std::fprintf(stream, "# Accumulates across launches of this build only; a different build\n");
  std::fprintf(stream, "# (executable or ROM) starts a fresh file and keeps the old one as\n");
  std::fprintf(stream, "# %s.prev.toml. Each entry comment gives the session and frame it was\n",
               s.stem);
  std::fprintf(stream, "# first seen in.\n");
  std::fprintf(stream, "#\n");
  std::fprintf(stream, "# game:           %s (%s)\n", g_ev.game_id, g_ev.title);
  std::fprintf(stream, "# build_id:       %s\n", g_ev.build_id);
  std::fprintf(stream, "# build_info:     %s\n", g_ev.build_info);
  std::fprintf(stream, "# sessions:       %u\n", s.session);
  std::fprintf(stream, "# frames:         %llu\n",
               (unsigned long long)(s.earlier_frames + g_ev.launch_frames));
  std::fprintf(stream, "# session_frames: %llu (latest session)\n",
               (unsigned long long)g_ev.launch_frames);
  std::fprintf(stream, "# entries:        %d\n", s.count);
  std::fprintf(stream, "# first_updated:  %s\n", s.first_updated);
  std::fprintf(stream, "# last_updated:   %s\n", now);
  std::fprintf(stream, "format_version = 1\n");
  std::fprintf(stream, "evidence_kind = \"%s\"\n", s.kind);
  std::fprintf(stream, "\n");
  std::fprintf(stream, "[%s]\n", s.section);
  std::fprintf(stream, "%s = [\n", s.key);
  for (s32 i = 0; i < s.count; ++i) {
    if (s.entries[i].note)
      std::fprintf(stream, "  0x%06X, # %s\n", s.entries[i].address, s.entries[i].note);
    else
      std::fprintf(stream, "  0x%06X,\n", s.entries[i].address);
  }
  std::fprintf(stream, "]\n");
  return atomic_file_close_synced(stream);
}

namespace {

// Says why the set's file was not replaced, once while it keeps failing:
// "[evidence] <failed> <path>: <why><left>", and that the file, untouched,
// keeps what it held (where there is one).
void say_not_replaced(int set, const char* failed, const char* path, const char* why,
                      const char* left) {
  if (!g_write_failed[set]) {
    struct stat st {};
    const bool kept = lstat(path, &st) == 0 && S_ISREG(st.st_mode);
    std::fprintf(stderr, "[evidence] %s %s: %s%s%s\n", failed, EscapedText<>(path).c_str(), why,
                 left, kept ? "; it keeps what it held" : "");
  }
  g_write_failed[set] = true;
}

// Writes the set's file in place, the one way left where no temporary file
// can take its place (no free name, or a folder that renames nothing); a
// write that fails part-way leaves the file cut, which is why nothing else
// is written this way. left names the temporary file such a folder kept
// ("" when none, or when it has been said): a write that works then says
// that it was written in place. A failure is said once while it keeps
// failing; a refusal, said by the open, each time.
void write_in_place(int set, const char* path, const char* left) {
  FILE* f =
      output_stream_open("evidence", path, false, g_write_failed[set] ? nullptr : "cannot write %s",
                         left[0] ? left + 2 : nullptr);
  if (f && evidence_write_file(set, f)) {
    g_write_failed[set] = false;
    if (left[0])
      std::fprintf(stderr, "[evidence] wrote %s in place%s\n", EscapedText<>(path).c_str(), left);
    return;
  }
  const int err = errno;
  if (f && !g_write_failed[set])
    std::fprintf(stderr, "[evidence] cannot write %s: %s%s\n", EscapedText<>(path).c_str(),
                 std::strerror(err), left);
  g_write_failed[set] = true;
}

}  // namespace

void evidence_write_set(int set) {
  // Files exist only for sets opened by evidence_init; a floor event before
  // that (tests of other parts) has no header to write.
  if (!g_ev.initialised) return;
  char path[600], tmp[640];
  set_path(path, sizeof(path), g_sets[set].stem, "", ".toml");
  if (!path[0]) return;
  // Only a regular file of our own is replaced or rewritten.
  if (const char* why = output_refusal(path)) {
    if (!g_write_failed[set])
      std::fprintf(stderr, "[evidence] refusing to write %s: %s\n", EscapedText<>(path).c_str(),
                   why);
    g_write_failed[set] = true;
    return;
  }
  char left[sizeof(tmp) + 128] = "";
  if (g_left_tmp[set][0]) {
    if (output_temp_remove(g_left_tmp[set], left, sizeof(left)) != 0) {
      // Still there: no new temporary file is made beside it. Left by a
      // folder that renames nothing, the file is written in place; left by
      // a write that failed, nothing is written until it can be removed.
      if (g_in_place[set]) write_in_place(set, path, "");
      return;
    }
    g_left_tmp[set][0] = 0;
    g_in_place[set] = false;
  }
  FILE* f = output_temp_create(path, tmp, sizeof(tmp));
  if (!f) {
    const int err = errno;
    // Every temporary name beside it taken: in place rather than not at all.
    if (err == EEXIST)
      write_in_place(set, path, "");
    else
      say_not_replaced(set, "cannot create a temporary file for", path, output_temp_why(err), "");
    return;
  }
  // The file keeps what it held unless the whole new one takes its place.
  const bool whole = evidence_write_file(set, f) != 0;
  int err = errno;  // of the write, when it failed
  int replaced = 0;
  if (whole) {
    replaced = output_replace("evidence", tmp, path);
    if (replaced == 1) {
      g_write_failed[set] = false;
      return;
    }
    err = errno;
  }
  const int kept = output_temp_remove(tmp, left, sizeof(left));
  if (kept) copy_text(g_left_tmp[set], sizeof(g_left_tmp[set]), tmp);
  if (replaced < 0) {
    // Refused at the rename: the refusal has had its line and the name is
    // no file of ours; what it left behind gets a second.
    if (kept) output_temp_left_say("evidence", tmp, kept);
    g_write_failed[set] = true;
    return;
  }
  if (whole && kept) {
    // Written whole, yet neither renamed nor removed: a folder that takes
    // new files but changes no name (append-only). In place from now on.
    g_in_place[set] = true;
    write_in_place(set, path, left);
    return;
  }
  say_not_replaced(set, "cannot write", path, std::strerror(err ? err : EIO), left);
}

void evidence_open_set(int set) {
  EvidenceSet& s = g_sets[set];
  char path[600], prev[600], mine[600];
  set_path(path, sizeof(path), s.stem, "", ".toml");
  set_path(prev, sizeof(prev), s.stem, "", ".prev.toml");
  char mine_mid[80];
  std::snprintf(mine_mid, sizeof(mine_mid), ".%s", g_ev.game_id);
  set_path(mine, sizeof(mine), s.stem, mine_mid, ".toml");

  bool loaded = path[0] && evidence_load_set(set, path);
  if (loaded && (s.hdr_game[0] || g_game_id_too_long[set])) {
    char other[64];
    filter_game_id(other, sizeof(other), s.hdr_game);
    if (std::strcmp(other, g_ev.game_id) != 0) {
      if (g_game_id_too_long[set]) {
        std::fprintf(stderr,
                     "[evidence] %s.toml names a game id longer than %zu characters; its entries "
                     "are dropped\n",
                     s.stem, sizeof(s.hdr_game) - 1);
      } else if (other[0]) {
        char parked[600], mid[80];
        std::snprintf(mid, sizeof(mid), ".%s", other);
        set_path(parked, sizeof(parked), s.stem, mid, ".toml");
        if (parked[0] && atomic_file_rename(path, parked))
          std::fprintf(stderr, "[evidence] %s.toml belongs to %s; parked it as %s.%s.toml\n",
                       s.stem, other, s.stem, other);
      } else {
        std::fprintf(stderr,
                     "[evidence] %s.toml names no usable game id; its entries are dropped\n",
                     s.stem);
      }
      evidence_set_clear(set);
      forget_header(s);
      loaded = false;
    }
  }
  if (!loaded && mine[0] && file_exists(mine)) {
    if (atomic_file_rename(mine, path)) loaded = evidence_load_set(set, path);
  }
  if (loaded) {
    const char* reason = nullptr;
    if (g_ev.fresh_requested)
      reason = "fresh evidence requested";
    else if (g_build_id_too_long[set])
      reason = "written by a different build";
    else if (!s.hdr_build[0])
      reason = "no build stamp (older runner)";
    else if (std::strcmp(s.hdr_build, g_ev.build_id) != 0)
      reason = "written by a different build";
    if (reason) {
      const char* shown = g_build_id_too_long[set] ? "a build id too long to show"
                          : s.hdr_build[0]         ? s.hdr_build
                                                   : "unstamped";
      if (s.count > 0 && prev[0] && atomic_file_rename(path, prev))
        std::fprintf(stderr, "[evidence] %s.toml: %s (%s); moved %d entries to %s.prev.toml\n",
                     s.stem, reason, EscapedText<>(shown).c_str(), s.count, s.stem);
      evidence_set_clear(set);
      forget_header(s);
    }
  }
  s.session = s.hdr_sessions + 1;
  s.earlier_frames = s.hdr_frames;
  if (s.hdr_first[0])
    copy_text(s.first_updated, sizeof(s.first_updated), s.hdr_first);
  else
    format_time(s.first_updated, sizeof(s.first_updated));
  s.dirty = 0;
  evidence_write_set(set);
  if (s.count > 0)
    std::fprintf(stderr, "[evidence] %s.toml: %d entries from %u earlier session(s) of this build\n",
                 s.stem, s.count, s.hdr_sessions);
}

void evidence_init(const char* game_id, const char* title, const u8* rom, size_t rom_length) {
  if (g_ev.initialised) return;
  g_ev.initialised = 1;
  if (env_switch_on("QUARVEL_EVIDENCE_FRESH")) g_ev.fresh_requested = 1;

  filter_game_id(g_ev.game_id, sizeof(g_ev.game_id), game_id);
  if (!g_ev.game_id[0]) copy_text(g_ev.game_id, sizeof(g_ev.game_id), "game");
  copy_text(g_ev.title, sizeof(g_ev.title), (title && title[0]) ? title : g_ev.game_id);
  evidence_clean_text(g_ev.title);

  const u32 rom_hash = fnv1a32(0x811C9DC5u, rom, rom ? rom_length : 0);
  std::snprintf(g_ev.build_info, sizeof(g_ev.build_info),
                "game %s git %s; engine git %s; compiled %s %s; %s", "0.1.0", "unknown",
                QVL_ENGINE_GIT_REV, __DATE__, __TIME__, "release");
  evidence_clean_text(g_ev.build_info);
  std::snprintf(g_ev.build_id, sizeof(g_ev.build_id), "exe=%08x rom=%08x",
                build_fingerprint_exe(), rom_hash);

  for (int i = 0; i < kEvidenceSetCount; ++i) evidence_open_set(i);

  g_ev.frames_at_rewrite = 0;
  g_ev.last_flush = now_seconds();
  if (!g_ev.atexit_registered) {
    g_ev.atexit_registered = 1;
    std::atexit(evidence_flush_at_exit);
  }
  std::fprintf(stderr, "[evidence] build %s (%s); session %u of this build\n", g_ev.build_id,
               g_ev.build_info, unsigned(highest_session()));
}

void evidence_request_fresh() { g_ev.fresh_requested = 1; }

int evidence_add(int set, u32 address, u64 frame, const char* extra_note) {
  if (set < 0 || set >= kEvidenceSetCount) return 0;
  address &= 0xFFFFFF;
  if (evidence_set_find(set, address) >= 0) return 0;
  char note[kEvidenceNoteMax + 1];
  const bool extra = extra_note && extra_note[0];
  const int n = std::snprintf(note, sizeof(note), "session %u frame %llu%s%s", g_sets[set].session,
                              (unsigned long long)frame, extra ? " " : "", extra ? extra_note : "");
  const bool whole = n >= 0 && size_t(n) <= kEvidenceNoteMax;
  if (!whole && n >= 0) say_note_too_long(set, address, size_t(n));
  if (!evidence_set_insert(set, address, whole ? note : nullptr)) return 0;
  g_sets[set].dirty = 1;
  return 1;
}

int evidence_has(int set, u32 address) {
  if (set < 0 || set >= kEvidenceSetCount) return 0;
  return evidence_set_find(set, address & 0xFFFFFF) >= 0 ? 1 : 0;
}

int evidence_count(int set) {
  if (set < 0 || set >= kEvidenceSetCount) return 0;
  return g_sets[set].count;
}

const char* evidence_note(int set, u32 address) {
  if (set < 0 || set >= kEvidenceSetCount) return nullptr;
  const int i = evidence_set_find(set, address & 0xFFFFFF);
  return i >= 0 ? g_sets[set].entries[i].note : nullptr;
}

void evidence_write_if_dirty(int set) {
  if (set < 0 || set >= kEvidenceSetCount || !g_sets[set].dirty) return;
  g_sets[set].dirty = 0;
  evidence_write_set(set);
}

void evidence_flush_all() {
  if (!g_ev.initialised) return;
  g_ev.last_flush = now_seconds();
  bool dirty = false;
  for (const EvidenceSet& s : g_sets) dirty |= s.dirty != 0;
  if (!dirty && g_ev.launch_frames == g_ev.frames_at_rewrite) return;
  g_ev.frames_at_rewrite = g_ev.launch_frames;
  for (int i = 0; i < kEvidenceSetCount; ++i) {
    g_sets[i].dirty = 0;
    evidence_write_set(i);
  }
}

void evidence_flush_at_exit() { evidence_flush_all(); }

int evidence_flush_count() {
  evidence_flush_all();
  return g_sets[kEvidenceDispatchMisses].count;
}

void evidence_tick() {
  ++g_ev.launch_frames;
  if (g_ev.initialised && g_ev.launch_frames % 600 == 0 && now_seconds() - g_ev.last_flush >= 60)
    evidence_flush_all();
}

const char* evidence_build_id() { return g_ev.build_id; }
const char* evidence_game_id() { return g_ev.game_id; }
const char* evidence_build_info() { return g_ev.build_info; }
u32 evidence_session(int set) {
  return (set >= 0 && set < kEvidenceSetCount) ? g_sets[set].session : 0;
}
int evidence_slot_count(int set) {
  return (set >= 0 && set < kEvidenceSetCount) ? g_sets[set].slot_count : 0;
}
u64 evidence_launch_frames() { return g_ev.launch_frames; }

void evidence_set_time_source(long long (*now)()) { g_now_source = now; }

void evidence_reset() {
  for (int i = 0; i < kEvidenceSetCount; ++i) {
    EvidenceSet& s = g_sets[i];
    evidence_set_clear(i);
    std::free(s.entries);
    std::free(s.slots);
    s.entries = nullptr;
    s.slots = nullptr;
    s.count = s.capacity = s.slot_count = 0;
    s.dirty = 0;
    s.session = 0;
    s.earlier_frames = 0;
    s.first_updated[0] = 0;
    forget_header(s);
    g_write_failed[i] = false;
    g_left_tmp[i][0] = 0;
    g_in_place[i] = false;
  }
  g_ev.initialised = 0;
  g_ev.fresh_requested = 0;
  copy_text(g_ev.game_id, sizeof(g_ev.game_id), "game");
  g_ev.title[0] = 0;
  g_ev.launch_frames = 0;
  g_ev.frames_at_rewrite = 0;
}
