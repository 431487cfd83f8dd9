#include "persist/sram_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/bus/bus.h"
#include "runtime/bus/machine_record.h"
#include "runtime/common/atomic_file.h"
#include "runtime/common/fnv.h"
#include "runtime/common/output_file.h"
#include "runtime/common/paths.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"

SramFileState g_sram_file = {};

namespace {

// The image's file name: what follows the last '/' or '\\' of its path.
const char* image_name(const char* rom_path) {
  const char* base = rom_path ? rom_path : "";
  const char* cut = path_last_separator(base);
  return cut ? cut + 1 : base;
}

}  // namespace

int sram_file_name_for(const char* rom_path, char* out, u32 cap) {
  if (cap) out[0] = '\0';
  const char* base = image_name(rom_path);
  const char* dot = std::strrchr(base, '.');
  const std::size_t stem = dot ? std::size_t(dot - base) : std::strlen(base);
  static const char kExt[] = ".srm";
  const std::size_t n = stem + sizeof kExt - 1;
  // Dropping or shortening the extension would name another file, even the
  // image itself.
  if (n > kSramNameMax || n >= cap) return 0;
  std::memcpy(out, base, stem);
  std::memcpy(out + stem, kExt, sizeof kExt);
  return 1;
}

u64 sram_hash() {
  u32 size = sram_size(&g_machine.bus);
  if (size == 0) return kFnvOffsetBasis;
  return fnv1a64(kFnvOffsetBasis, sram_data(&g_machine.bus), size);
}

void sram_load(const char* rom_path) {
  g_sram_file = SramFileState{};
  const u32 size = sram_size(&g_machine.bus);
  if (size == 0) return;
  char name[kSramNameMax + 1];
  if (!sram_file_name_for(rom_path, name, sizeof(name))) {
    std::fprintf(stderr,
                 "[SRAM] save file name for %s would be longer than %u bytes (the image's name "
                 "without its extension, then .srm); battery RAM will not be kept\n",
                 EscapedText<>(image_name(rom_path)).c_str(), unsigned(kSramNameMax));
    return;
  }
  copy_whole(g_sram_file.path, sizeof(g_sram_file.path), path_beside_exe(name));
  if (!g_sram_file.path[0]) {
    // The name did not fit beside the executable; writing anyway would put
    // the battery RAM into a file named ".tmp" in the current directory.
    std::fprintf(stderr,
                 "[SRAM] save file name for %s is too long beside the executable; "
                 "battery RAM will not be kept\n",
                 EscapedText<>(name).c_str());
    return;
  }
  g_sram_file.present = true;
  char why[96];
  FILE* f = input_file_open(g_sram_file.path, why, sizeof why);
  if (!f && errno != ENOENT) {
    // A save file that is there but could not be read (its permissions, a
    // read error) is as unread as a foreign one: the first flush keeps it
    // before replacing it. What is not a regular file is never replaced.
    struct stat st = {};
    if (stat(g_sram_file.path, &st) == 0 && S_ISREG(st.st_mode)) g_sram_file.keep_old = true;
    std::fprintf(stderr, "[SRAM] cannot read %s (%s) \xE2\x80\x94 starting fresh\n",
                 EscapedText<>(g_sram_file.path).c_str(), why);
  } else if (!f) {
    std::fprintf(stderr, "[SRAM] no save file yet (%s) \xE2\x80\x94 starting fresh\n",
                 EscapedText<>(g_sram_file.path).c_str());
  } else {
    long len = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
    if (len != long(size)) {
      g_sram_file.keep_old = true;
      std::fprintf(stderr,
                   "[SRAM] IGNORING %s \xE2\x80\x94 file %ld B != cart SRAM %zu B "
                   "(truncated/oversized/foreign); starting fresh\n",
                   EscapedText<>(g_sram_file.path).c_str(), len, std::size_t(size));
    } else {
      std::fseek(f, 0, SEEK_SET);
      std::size_t got = std::fread(sram_data(&g_machine.bus), 1, size, f);
      if (got != size) g_sram_file.keep_old = true;
      std::fprintf(stderr, "[SRAM] loaded %zu/%zu bytes from %s\n", got, std::size_t(size),
                   EscapedText<>(g_sram_file.path).c_str());
    }
    std::fclose(f);
  }
  g_sram_file.last_hash = sram_hash();
  g_sram_file.dirty = false;
}

namespace {

// What a failed flush leaves behind, said after its reason: the flush
// replaces the file in one rename, so a file that is there was not touched.
const char* failure_tail() {
  struct stat st = {};
  const bool kept = stat(g_sram_file.path, &st) == 0 && S_ISREG(st.st_mode);
  if (g_sram_file.last_chance)
    return kept ? "; the file was not replaced and keeps what it held" : "";
  return kept ? "; the file was not replaced and keeps what it held; retrying quietly"
              : "; retrying quietly";
}

// A failing flush is retried every frame: say why once, then stay quiet
// until a write works again.
// left names a temporary file that could not be removed ("" when none).
void flush_failed(const char* step, const char* why, const char* left) {
  if (g_sram_file.write_failed) return;
  g_sram_file.write_failed = true;
  std::fprintf(stderr, "[SRAM] cannot save battery RAM to %s (%s: %s)%s%s\n",
               EscapedText<>(g_sram_file.path).c_str(), step, why, left, failure_tail());
}

int (*g_link)(const char*, const char*) = link;

// Copies the file at from into a new file at to (never an existing one).
// Returns 0 on success, else the errno of the step that failed; EEXIST when
// the name is taken. A part-written copy is removed.
int copy_to_new_file(const char* from, const char* to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    const int err = errno;
    close(in);
    return err;
  }
  int err = 0;
  char buf[4096];
  for (;;) {
    const ssize_t got = read(in, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(out, buf + done, std::size_t(got - done));
      if (put <= 0) {
        if (put < 0 && errno == EINTR) continue;
        err = put < 0 ? errno : EIO;
        break;
      }
      done += put;
    }
    if (err) break;
  }
  if (!err && fsync(out) != 0) err = errno;
  if (close(out) != 0 && !err) err = errno;
  close(in);
  if (err) unlink(to);
  return err;
}

// The backup's name number n: "<path>.bak", "<path>.bak2", ...; a short
// one beside it, "quarvel.srm.bak", "quarvel.srm.bak2", ..., where that is
// longer than the folder states it takes (a .srm name of 252 bytes or more)
// or, short_name set, once the folder has refused it.
void backup_name(char* bak, std::size_t cap, unsigned n, bool short_name) {
  char number[16] = "";
  if (n > 1) std::snprintf(number, sizeof number, "%u", n);
  if (!short_name) {
    std::snprintf(bak, cap, "%s.bak%s", g_sram_file.path, number);
    if (output_name_fits(bak)) return;
  }
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "srm.bak%s", number);
  output_short_name(bak, cap, g_sram_file.path, suffix);
}

// Keeps the unread file as bak: a second link to it or, where the folder
// makes no links (EPERM, EXDEV, EMLINK ...), a copy, as every later try
// then is (*copying). 0, or the errno of the failure: EEXIST when the name
// is taken, ENOENT when the file is gone.
int keep_as(const char* bak, bool* copying) {
  if (!*copying) {
    if (g_link(g_sram_file.path, bak) == 0) return 0;
    const int err = errno;
    if (err == ENOENT || err == EEXIST || err == ENAMETOOLONG) return err;
    *copying = true;
  }
  return copy_to_new_file(g_sram_file.path, bak);
}

// Keeps the file that start-up could not use under the first free name of
// "<path>.bak", "<path>.bak2", "<path>.bak3" ..., as a second link to it, or
// as a copy where the file system makes no links: the flush's rename then
// replaces only the .srm name. Never replaces an existing backup. When no
// backup can be written at all (a full disk), says so once and lets the
// flush go ahead: the running game's saves matter more than a file that
// could not be read. What that costs is said by the flush once it has
// replaced the file (it may fail as well, and then nothing is lost). Returns
// 1 when nothing is left to keep.
int keep_old_file() {
  char bak[560];
  bool copying = false;
  // Set once the folder has refused a name its stated limit said it takes
  // (some file systems state more than they take).
  bool short_name = false;
  int err = 0;
  for (unsigned n = 1; n != 0; ++n) {
    err = output_long_then_short(&short_name, [&](bool short_form) {
      backup_name(bak, sizeof bak, n, short_form);
      return keep_as(bak, &copying);
    });
    if (err == 0) {
      std::fprintf(stderr, "[SRAM] kept the unread %s as %s%s\n",
                   EscapedText<>(g_sram_file.path).c_str(), EscapedText<>(bak).c_str(),
                   copying ? " (a copy)" : "");
      return 1;
    }
    if (err == ENOENT && access(g_sram_file.path, F_OK) != 0) return 1;  // gone: nothing to keep
    if (err != EEXIST) break;
  }
  if (g_sram_file.backup_failed) return 0;
  g_sram_file.backup_failed = true;
  std::fprintf(stderr, "[SRAM] could not keep the unread %s as a backup (%s)\n",
               EscapedText<>(g_sram_file.path).c_str(), std::strerror(err));
  return 0;
}

// A target that is no regular file of our own, found before the flush or
// at its rename: said once, like any other failure, and retried quietly.
// At the rename, tmp names the flush's temporary file and left_err the
// errno of its removal (0: it is gone); one that stays is named in a line
// of its own, with the refusal.
void flush_refused(const char* why, const char* tmp = "", int left_err = 0) {
  if (!g_sram_file.write_failed) {
    std::fprintf(stderr, "[SRAM] refusing to write %s: %s%s\n",
                 EscapedText<>(g_sram_file.path).c_str(), why,
                 g_sram_file.last_chance ? "" : "; retrying quietly");
    if (left_err) output_temp_left_say("SRAM", tmp, left_err);
  }
  g_sram_file.write_failed = true;
}

// Removes the temporary file a failed flush made; one that cannot be
// removed is kept in mind (so that retries do not leave a new one each
// time) and left's words name it for the failure line. Returns 0 when none
// is left, else the errno of the removal.
int remove_temporary(const char* tmp, char* left, std::size_t cap) {
  const int err = output_temp_remove(tmp, left, cap);
  if (err == 0)
    g_sram_file.left_tmp[0] = '\0';
  else if (tmp != g_sram_file.left_tmp)
    std::snprintf(g_sram_file.left_tmp, sizeof g_sram_file.left_tmp, "%s", tmp);
  return err;
}

}  // namespace

void sram_flush() {
  if (!g_sram_file.present) return;
  // A backup that cannot be written is tried again on the next flush; the
  // flush goes ahead either way.
  if (g_sram_file.keep_old && keep_old_file()) g_sram_file.keep_old = false;
  // Only a regular file of our own is ever replaced.
  if (const char* why = output_refusal(g_sram_file.path)) {
    flush_refused(why);
    return;
  }
  char left[sizeof g_sram_file.left_tmp + 128];
  // The last failure's temporary file, still there: while it cannot be
  // removed, no new one is made beside it.
  if (g_sram_file.left_tmp[0]) {
    if (const int err = remove_temporary(g_sram_file.left_tmp, left, sizeof left)) {
      flush_failed("remove", std::strerror(err), left);
      return;
    }
  }
  // The temporary file is created new: two runners beside one executable
  // never write into the same one, and no planted link is followed.
  char tmp[sizeof g_sram_file.left_tmp];
  FILE* f = output_temp_create(g_sram_file.path, tmp, sizeof tmp);
  if (!f) {
    flush_failed("open", output_temp_why(errno), "");
    return;
  }
  const u32 size = sram_size(&g_machine.bus);
  int err = 0;
  const char* step = nullptr;
  if (std::fwrite(sram_data(&g_machine.bus), 1, size, f) != size) {
    err = errno;
    step = "write";
  }
  // Flush, sync and close; all must succeed before the old file is replaced.
  if (!atomic_file_close_synced(f) && !step) {
    err = errno;
    step = "sync";
  }
  if (!step) {
    // Checked once more: what stands at the name now may have changed
    // since the flush began.
    if (const char* why = output_refusal(g_sram_file.path)) {
      flush_refused(why, tmp, remove_temporary(tmp, left, sizeof left));
      return;
    }
    // An unread file that no backup keeps: its size now, for the line that
    // says what the rename cost (said only once it has happened).
    struct stat old = {};
    const bool unkept = g_sram_file.keep_old && stat(g_sram_file.path, &old) == 0;
    if (atomic_file_rename(tmp, g_sram_file.path)) {
      g_sram_file.dirty = false;
      g_sram_file.write_failed = false;
      g_sram_file.keep_old = false;
      if (unkept)
        std::fprintf(stderr,
                     "[SRAM] the unread %s was replaced without a backup: its %lld bytes are "
                     "lost\n",
                     EscapedText<>(g_sram_file.path).c_str(), (long long)old.st_size);
      std::fprintf(stderr, "[SRAM] flushed %zu bytes to %s\n", std::size_t(size),
                   EscapedText<>(g_sram_file.path).c_str());
      return;
    }
    err = errno;
    step = "rename";
  }
  remove_temporary(tmp, left, sizeof left);
  flush_failed(step, std::strerror(err), left);
}

void sram_set_link_for_test(int (*make_link)(const char* from, const char* to)) {
  g_link = make_link ? make_link : link;
}

int sram_settle_check(u32 frame) {
  if (!g_sram_file.present) return 0;
  const u64 h = sram_hash();
  if (h != g_sram_file.last_hash) {
    g_sram_file.last_hash = h;
    g_sram_file.changed_frame = frame;
    g_sram_file.dirty = true;
    return 0;
  }
  if (g_sram_file.dirty && u32(frame - g_sram_file.changed_frame) >= kSramSettleFrames) {
    sram_flush();
    return g_sram_file.dirty ? 0 : 1;
  }
  return 0;
}

namespace {

// The last flush of a run: nothing retries it, and a failure is said as the
// loss it is.
int flush_last_chance() {
  g_sram_file.last_chance = true;
  sram_flush();
  if (g_sram_file.dirty) {
    std::fprintf(stderr,
                 "[SRAM] battery RAM could not be saved to %s; its latest changes are lost\n",
                 EscapedText<>(g_sram_file.path).c_str());
    return -1;
  }
  return 1;
}

}  // namespace

int sram_flush_on_exit() {
  g_sram_file.exit_flushed = true;
  if (!g_sram_file.present) return 0;
  const u64 h = sram_hash();
  if (h != g_sram_file.last_hash) {
    g_sram_file.last_hash = h;
    g_sram_file.dirty = true;
  }
  if (!g_sram_file.dirty) return 0;
  return flush_last_chance();
}

namespace {
bool g_crash_handler_registered = false;
}  // namespace

void sram_crash_flush_arm() {
  g_sram_file.crash_armed = true;
  if (g_crash_handler_registered) return;
  g_crash_handler_registered = true;
  std::atexit(sram_flush_on_crash);
}

void sram_flush_on_crash() {
  if (!g_sram_file.crash_armed || g_sram_file.exit_flushed || !g_sram_file.present) return;
  g_sram_file.crash_armed = false;
  const bool settled = sram_hash() == g_sram_file.last_hash;
  if (!settled) {
    std::fprintf(stderr, "[SRAM] battery RAM changed during the last frame; %s left as it was\n",
                 EscapedText<>(g_sram_file.path).c_str());
    return;
  }
  if (g_sram_file.dirty) flush_last_chance();
}
