/*
 * Writes a PNG of the host's last frame, raw work RAM and raw VRAM to files. Each writer resolves
 * its path, treats an empty result as a path too long, and reports the outcome on stderr. The two
 * memory dumps share dump_bytes, which writes through a pending file that is committed only when
 * the write succeeded. Screenshots take their pixels from a source function the host installs.
 */
#include "persist/dumps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "persist/png_writer.h"
#include "persist/save_file.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/output_file.h"
#include "runtime/common/text_escape.h"

namespace {

// Stays null until screenshot_set_source runs, and screenshot_frame then fails.
void (*g_frame_source)(ScreenshotFrame* out) = nullptr;

// 1 when the bytes reached the target whole; otherwise prints why ("[tag]
// failed to open ..." or "[tag] failed while writing ...") unless a
// refusal has said it.
int dump_bytes(const char* tag, const char* path, const char* resolved, const u8* bytes,
               size_t size) {
  // An empty resolved path means save_path_resolve rejected it, so the message shows the caller's
  // path instead.
  if (!resolved[0]) {
    std::fprintf(stderr, "[%s] failed to open %s: %s\n", tag,
                 EscapedText<>(save_path_shown(resolved, path)).c_str(), save_path_too_long());
    return 0;
  }
  PendingFile file;
  const int r = pending_file_open(&file, resolved, tag);
  if (r == 0)
    std::fprintf(stderr, "[%s] failed to open %s: %s\n", tag, EscapedText<>(resolved).c_str(),
                 pending_file_why(&file));
  // Any result other than 0 or 1 is a refusal that has already printed its own line.
  if (r != 1) return 0;
  // The write's result goes to commit, so a failed write is never committed over the target; a
  // result other than 0 or 1 is again a refusal already reported.
  const int committed = pending_file_commit(&file, pending_file_write(&file, bytes, size));
  if (committed == 1) return 1;
  if (committed == 0)
    std::fprintf(stderr, "[%s] failed while writing %s: %s\n", tag, EscapedText<>(resolved).c_str(),
                 pending_file_why(&file));
  return 0;
}

}  // namespace

void screenshot_set_source(void (*source)(ScreenshotFrame* out)) { g_frame_source = source; }

int screenshot_frame(ScreenshotFrame* out) {
  *out = ScreenshotFrame{nullptr, 0, 0, 0};
  if (g_frame_source) g_frame_source(out);
  // A stride of at least the width keeps every row inside its own stride.
  return out->pixels && out->width > 0 && out->height > 0 && out->stride >= out->width;
}

int screenshot_write(const char* path) {
  char resolved[kSavePathSize];
  save_path_resolve(path, resolved);
  ScreenshotFrame frame{nullptr, 0, 0, 0};
  const char* why = nullptr;
  if (!resolved[0])
    why = save_path_too_long();
  else if (!screenshot_frame(&frame))
    why = "there is no picture to save";
  char failed[kSavePathSize + 200];
  // When a reason is already known, r = -1 skips the PNG write and sends that reason to the
  // failure line.
  const int r = why ? -1
                    : png_write_as("SCREENSHOT", resolved, frame.pixels, frame.width, frame.height,
                                   frame.stride, failed, sizeof failed);
  if (r != 0) {
    // A refused path has had its own line.
    if (r != -2)
      std::fprintf(stderr, "[SCREENSHOT] failed to write %s: %s\n",
                   EscapedText<>(save_path_shown(resolved, path)).c_str(), why ? why : failed);
    return 0;
  }
  std::fprintf(stderr, "[SCREENSHOT] wrote %s\n", EscapedText<>(resolved).c_str());
  return 1;
}

int ram_dump_write(const char* path) {
  char resolved[kSavePathSize];
  save_path_resolve(path, resolved);
  if (!dump_bytes("RAMDUMP", path, resolved, g_work_ram.bytes, sizeof g_work_ram.bytes)) return 0;
  std::fprintf(stderr, "[RAMDUMP] wrote %s\n", EscapedText<>(resolved).c_str());
  return 1;
}

int vram_dump_write(const char* path) {
  char resolved[kSavePathSize];
  save_path_resolve(path, resolved);
  const VdpState& v = g_machine.vdp;
  if (!dump_bytes("VRAMDUMP", path, resolved, v.vram, sizeof v.vram)) return 0;
  // Each field is its register's address bits shifted into place: for example, reg[2] = $30 gives
  // planeA = $30 << 10 = $C000.
  std::fprintf(stderr,
               "[VRAMDUMP] wrote %s (planeA=$%04X planeB=$%04X window=$%04X sprites=$%04X "
               "hscroll=$%04X plane_size=$%02X mode=$%02X)\n",
               EscapedText<>(resolved).c_str(), unsigned(v.reg[2] & 0x38) << 10,
               unsigned(v.reg[4] & 0x07) << 13, unsigned(v.reg[3] & 0x3E) << 10,
               unsigned(v.reg[5] & 0x7F) << 9, unsigned(v.reg[13] & 0x3F) << 10,
               unsigned(v.reg[16]), unsigned(v.reg[12]));
  return 1;
}
