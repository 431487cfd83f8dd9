#include "host/rom_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/common/crc32.h"
#include "runtime/common/output_file.h"
#include "runtime/common/paths.h"
#include "runtime/common/text_escape.h"
#include "runtime/common/whole_text.h"

int rom_read_file(const char* path, u8** bytes_out, long* size_out) {
  *bytes_out = nullptr;
  *size_out = 0;
  // Non-blocking, so that opening a FIFO cannot wait for a writer forever;
  // the type check below then refuses it before anything is read.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    std::fprintf(stderr, "fopen: %s: %s\n", EscapedText<>(path).c_str(), std::strerror(errno));
    return 1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    std::fprintf(stderr, "fopen: %s: %s\n", EscapedText<>(path).c_str(), std::strerror(errno));
    close(fd);
    return 1;
  }
  if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "ROM image %s is a %s, not a regular file\n", EscapedText<>(path).c_str(),
                 file_kind_name(st.st_mode));
    close(fd);
    return 1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    std::fprintf(stderr, "fopen: %s: %s\n", EscapedText<>(path).c_str(), std::strerror(errno));
    close(fd);
    return 1;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 1 || size > kRomMaxBytes) {
    std::fprintf(stderr, "ROM size out of range: %ld bytes\n", size < 0 ? 0L : size);
    std::fclose(f);
    return 1;
  }
  std::fseek(f, 0, SEEK_SET);
  u8* buf = static_cast<u8*>(std::malloc(std::size_t(size)));
  if (!buf) {
    std::fclose(f);
    return 1;
  }
  if (std::fread(buf, 1, std::size_t(size), f) != std::size_t(size)) {
    std::fprintf(stderr, "ROM read error\n");
    std::free(buf);
    std::fclose(f);
    return 1;
  }
  std::fclose(f);
  *bytes_out = buf;
  *size_out = size;
  return 0;
}

int rom_identity_check(const u8* bytes, long size, const char* title, u32 expected_size,
                       u32 expected_crc, char* out, std::size_t cap) {
  const char* t = (title && *title) ? title : "game";
  if (expected_size != 0 && u64(size) != expected_size) {
    std::snprintf(out, cap,
                  "ROM identity mismatch for %s: size=%u, expected=%u. Refusing to execute "
                  "address-specific recompiled code.\n",
                  t, u32(size), expected_size);
    return 1;
  }
  if (expected_crc != 0) {
    const u32 crc = rom_crc32(bytes, std::size_t(size));
    if (crc != expected_crc) {
      std::snprintf(out, cap,
                    "ROM identity mismatch for %s: CRC32=%08X, expected=%08X. Refusing to execute "
                    "address-specific recompiled code.\n",
                    t, crc, expected_crc);
      return 1;
    }
  }
  if (cap) out[0] = '\0';
  return 0;
}

int rom_reset_vector_check(const u8* bytes, long size, const char* path, char* out,
                           std::size_t cap) {
  if (cap) out[0] = '\0';
  // What follows the path. The path takes the room left, escaped and cut
  // between two characters when it is long, so that the line ends whole.
  char rest[160];
  if (bytes && size >= 8) {
    const u32 vector = (u32(bytes[4]) << 24) | (u32(bytes[5]) << 16) | (u32(bytes[6]) << 8) | bytes[7];
    if (vector == kGameResetAddress) return 1;
    std::snprintf(rest, sizeof rest,
                  " cannot be the game: its reset vector (the long at $000004) is $%08X, not the "
                  "game's reset routine $%06X; running it anyway\n",
                  vector, kGameResetAddress);
  } else {
    std::snprintf(rest, sizeof rest,
                  " cannot be the game: %ld bytes hold no reset vector; running it anyway\n", size);
  }
  static const char kHead[] = "[ROM] warning: ";
  const std::size_t fixed = sizeof kHead - 1 + std::strlen(rest);
  char shown[kEscapedBytesPerByte * kShownPathBytes + 1];
  const std::size_t room = cap > fixed ? std::min(cap - fixed, sizeof shown) : 1;
  text_escape(shown, room, path, std::strlen(path));
  std::snprintf(out, cap, "%s%s%s", kHead, shown, rest);
  return 0;
}

int run_capture(const char* const* argv, char* out, std::size_t cap, std::size_t* answer_bytes) {
  if (answer_bytes) *answer_bytes = 0;
  if (cap == 0) return 0;
  out[0] = '\0';
  int fds[2];
  if (pipe(fds) != 0) return 0;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);  // not installed: the parent treats it as a cancel
  }
  close(fds[1]);
  // All of it is read and counted; out keeps what fits. The line end that
  // closes the answer is no part of it and needs no room.
  std::size_t total = 0;
  std::size_t used = 0;
  char last = '\0';
  char chunk[512];
  for (;;) {
    ssize_t n = read(fds[0], chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (used + 1 < cap) out[used++] = chunk[i];
    }
    total += std::size_t(n);
    last = chunk[n - 1];
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::size_t answer = total - (last == '\n' ? 1 : 0);
  const bool exited_0 = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (answer_bytes && exited_0) *answer_bytes = answer;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && total == 0) {
    out[0] = '\0';
    return -1;
  }
  // A cut path would name another file: an answer too long is no answer.
  if (!exited_0 || answer == 0 || answer > cap - 1) {
    out[0] = '\0';
    return 0;
  }
  out[answer] = '\0';
  return 1;
}

namespace {
bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Runs one chooser: 1 with a file that is there in out; 0 cancelled, or an
// answer naming nothing; -1 not installed; -2 an answer longer than cap - 1
// bytes, named in one line.
int ask_chooser(const char* const* argv, char* out, std::size_t cap) {
  // Held whole up to the longest path a message shows, to name it.
  char answer[kShownPathBytes + 1];
  std::size_t bytes = 0;
  const int r = run_capture(argv, answer, sizeof answer, &bytes);
  if (r == 1 && copy_whole(out, cap, answer)) return access(out, F_OK) == 0 ? 1 : 0;
  if (r == 1) {
    say_too_long("ROM", "the file chooser's answer", answer, cap - 1, "no image opened");
    return -2;
  }
  if (r == 0 && bytes > 0) {
    say_length_too_long("ROM", "the file chooser's answer", bytes, cap - 1, "no image opened");
    return -2;
  }
  return r;
}
}  // namespace

int file_dialog_choose_rom(const char* title, char* out, std::size_t cap) {
  if (cap) out[0] = '\0';
  // Without a desktop session no chooser can open a window; starting one
  // would only add its own complaints above the usage line.
  if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) return 0;
  char dialog_title[256];
  std::snprintf(dialog_title, sizeof(dialog_title), "Select %s ROM",
                (title && *title) ? title : "Quarvel/Holvane");
  const char* zenity[] = {"zenity",
                          "--file-selection",
                          "--title",
                          dialog_title,
                          "--file-filter=Quarvel/Holvane ROM | *.bin *.hv *.qvl *.smd",
                          "--file-filter=All Files | *",
                          nullptr};
  int r = ask_chooser(zenity, out, cap);
  if (r == -1) {  // not installed (a cancel offers no second chooser)
    const char* kdialog[] = {"kdialog",
                             "--title",
                             dialog_title,
                             "--getopenfilename",
                             ".",
                             "*.bin *.hv *.qvl *.smd|Quarvel/Holvane ROM\n*|All Files",
                             nullptr};
    r = ask_chooser(kdialog, out, cap);
  }
  if (r == 1) return 1;
  if (cap) out[0] = '\0';
  return r == -2 ? -1 : 0;
}

int symbols_path_for_rom(const char* rom_path, char* out, std::size_t cap) {
  const char* cut = path_last_separator(rom_path);
  const int dir_len = cut ? int(cut - rom_path + 1) : 0;
  return format_whole(out, cap, "%.*sannotations_from_disasm.csv", dir_len, rom_path) ? 1 : 0;
}
