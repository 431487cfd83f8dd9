/*
 * Keeps the save-state menu in one global record and draws it in software into a 640 x 448
 * overlay, either as a three-by-three grid of slot cards or as a strip of up to four rewind
 * entries. Opening rescans the slot files: a slot exists when its save file opens, and its
 * thumbnail counts only with the right magic and full pixel count. Moves clamp the selection, and
 * activation first writes any waiting saves, then restores a rewind entry or loads the chosen
 * slot. A slot save either writes its thumbnail at once or records the waiting save's number, so
 * the thumbnail and foot text follow when that save ends.
 */
#include "persist/state_menu.h"

#include <cstdio>
#include <cstring>

#include "persist/dumps.h"
#include "persist/native_save.h"
#include "runtime/engine/resume.h"
#include "runtime/common/atomic_file.h"
#include "runtime/common/output_file.h"

// The one menu record; every function below reads and writes it directly, and the host reads its
// overlay after state_menu_render.
SaveStateMenu g_state_menu;

namespace {

constexpr u32 kAccent = 0xFFF6C66Bu;
constexpr u32 kText = 0xFFF2F1EAu;
// Eight bytes including the trailing zero; rescan rejects any thumbnail file whose first eight
// bytes differ, and thumbnail_file_write puts them first.
constexpr char kThumbMagic[8] = {'Q', 'T', 'H', 'U', 'M', 'B', '1', 0};

// One 8 x 8 glyph per character from space to "Z"; a 5 x 7 design in
// columns 1-5 and rows 0-6.
constexpr u8 kFont[59][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // ' '
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0x08, 0x00},  // '!'
    {0x14, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // '"'
    {0x14, 0x14, 0x3E, 0x14, 0x3E, 0x14, 0x14, 0x00},  // '#'
    {0x08, 0x3C, 0x0A, 0x1C, 0x28, 0x1E, 0x08, 0x00},  // '$'
    {0x06, 0x26, 0x10, 0x08, 0x04, 0x32, 0x30, 0x00},  // '%'
    {0x0C, 0x12, 0x0A, 0x04, 0x2A, 0x12, 0x2C, 0x00},  // '&'
    {0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // "'"
    {0x10, 0x08, 0x04, 0x04, 0x04, 0x08, 0x10, 0x00},  // '('
    {0x04, 0x08, 0x10, 0x10, 0x10, 0x08, 0x04, 0x00},  // ')'
    {0x00, 0x08, 0x2A, 0x1C, 0x2A, 0x08, 0x00, 0x00},  // '*'
    {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00, 0x00},  // '+'
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x08, 0x04, 0x00},  // ','
    {0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, 0x00},  // '-'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00},  // '.'
    {0x00, 0x20, 0x10, 0x08, 0x04, 0x02, 0x00, 0x00},  // '/'
    {0x1C, 0x22, 0x32, 0x2A, 0x26, 0x22, 0x1C, 0x00},  // '0'
    {0x08, 0x0C, 0x08, 0x08, 0x08, 0x08, 0x1C, 0x00},  // '1'
    {0x1C, 0x22, 0x20, 0x10, 0x08, 0x04, 0x3E, 0x00},  // '2'
    {0x3E, 0x10, 0x08, 0x10, 0x20, 0x22, 0x1C, 0x00},  // '3'
    {0x10, 0x18, 0x14, 0x12, 0x3E, 0x10, 0x10, 0x00},  // '4'
    {0x3E, 0x02, 0x1E, 0x20, 0x20, 0x22, 0x1C, 0x00},  // '5'
    {0x18, 0x04, 0x02, 0x1E, 0x22, 0x22, 0x1C, 0x00},  // '6'
    {0x3E, 0x20, 0x10, 0x08, 0x04, 0x04, 0x04, 0x00},  // '7'
    {0x1C, 0x22, 0x22, 0x1C, 0x22, 0x22, 0x1C, 0x00},  // '8'
    {0x1C, 0x22, 0x22, 0x3C, 0x20, 0x10, 0x0C, 0x00},  // '9'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00, 0x00},  // ':'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x08, 0x04, 0x00},  // ';'
    {0x10, 0x08, 0x04, 0x02, 0x04, 0x08, 0x10, 0x00},  // '<'
    {0x00, 0x00, 0x3E, 0x00, 0x3E, 0x00, 0x00, 0x00},  // '='
    {0x04, 0x08, 0x10, 0x20, 0x10, 0x08, 0x04, 0x00},  // '>'
    {0x1C, 0x22, 0x20, 0x10, 0x08, 0x00, 0x08, 0x00},  // '?'
    {0x1C, 0x22, 0x20, 0x2C, 0x2A, 0x2A, 0x1C, 0x00},  // '@'
    {0x1C, 0x22, 0x22, 0x3E, 0x22, 0x22, 0x22, 0x00},  // 'A'
    {0x1E, 0x22, 0x22, 0x1E, 0x22, 0x22, 0x1E, 0x00},  // 'B'
    {0x1C, 0x22, 0x02, 0x02, 0x02, 0x22, 0x1C, 0x00},  // 'C'
    {0x0E, 0x12, 0x22, 0x22, 0x22, 0x12, 0x0E, 0x00},  // 'D'
    {0x3E, 0x02, 0x02, 0x1E, 0x02, 0x02, 0x3E, 0x00},  // 'E'
    {0x3E, 0x02, 0x02, 0x1E, 0x02, 0x02, 0x02, 0x00},  // 'F'
    {0x1C, 0x22, 0x02, 0x3A, 0x22, 0x22, 0x3C, 0x00},  // 'G'
    {0x22, 0x22, 0x22, 0x3E, 0x22, 0x22, 0x22, 0x00},  // 'H'
    {0x1C, 0x08, 0x08, 0x08, 0x08, 0x08, 0x1C, 0x00},  // 'I'
    {0x38, 0x10, 0x10, 0x10, 0x10, 0x12, 0x0C, 0x00},  // 'J'
    {0x22, 0x12, 0x0A, 0x06, 0x0A, 0x12, 0x22, 0x00},  // 'K'
    {0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x3E, 0x00},  // 'L'
    {0x22, 0x36, 0x2A, 0x2A, 0x22, 0x22, 0x22, 0x00},  // 'M'
    {0x22, 0x22, 0x26, 0x2A, 0x32, 0x22, 0x22, 0x00},  // 'N'
    {0x1C, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1C, 0x00},  // 'O'
    {0x1E, 0x22, 0x22, 0x1E, 0x02, 0x02, 0x02, 0x00},  // 'P'
    {0x1C, 0x22, 0x22, 0x22, 0x2A, 0x12, 0x2C, 0x00},  // 'Q'
    {0x1E, 0x22, 0x22, 0x1E, 0x0A, 0x12, 0x22, 0x00},  // 'R'
    {0x3C, 0x02, 0x02, 0x1C, 0x20, 0x20, 0x1E, 0x00},  // 'S'
    {0x3E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00},  // 'T'
    {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1C, 0x00},  // 'U'
    {0x22, 0x22, 0x22, 0x22, 0x22, 0x14, 0x08, 0x00},  // 'V'
    {0x22, 0x22, 0x22, 0x2A, 0x2A, 0x2A, 0x14, 0x00},  // 'W'
    {0x22, 0x22, 0x14, 0x08, 0x14, 0x22, 0x22, 0x00},  // 'X'
    {0x22, 0x22, 0x14, 0x08, 0x08, 0x08, 0x08, 0x00},  // 'Y'
    {0x3E, 0x20, 0x10, 0x08, 0x04, 0x02, 0x3E, 0x00},  // 'Z'

};
// The bar that separates the parts of the help lines.
constexpr u8 kBar[8] = {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00};  // '|'

// lo is tested first, so when hi < lo the result is lo.
int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The "%s" format truncates to the 63 characters that fit and always ends the status with a zero.
void set_status(const char* text) { std::snprintf(g_state_menu.status, sizeof g_state_menu.status, "%s", text); }

// Scales a 128 x 90 thumbnail into a w x h box at (x, y) of the overlay.
void draw_thumb(const u32* thumb, int x, int y, int w, int h) {
  // Nearest-neighbour scaling with no blending: box row py reads source row py * 90 / h. For h =
  // 84, row 83 reads source row 88, so the index stays below the thumbnail's 90 rows. Pixels
  // falling outside the overlay are skipped.
  for (int py = 0; py < h; ++py) {
    const u32* row = thumb + ((py * kThumbHeight) / h) * kThumbWidth;
    const int oy = y + py;
    if (oy < 0 || oy >= kOverlayHeight) continue;
    for (int px = 0; px < w; ++px) {
      const int ox = x + px;
      if (ox < 0 || ox >= kOverlayWidth) continue;
      // Source column px * 128 / w; for w = 120, column 119 reads column 126.
      g_state_menu.overlay[oy * kOverlayWidth + ox] = row[(px * kThumbWidth) / w];
    }
  }
}

void render_slots() {
  u32* o = g_state_menu.overlay;
  const int W = kOverlayWidth, H = kOverlayHeight;
  overlay_fill(o, W, H, 0, 0, W, H, 0xFF101A31u);
  overlay_fill(o, W, H, 0, 0, W, 9, 0xFFB66937u);
  overlay_text(o, W, H, 22, 20, "SAVE STATES", kAccent, 2);
  overlay_text(o, W, H, 23, 44, "SELECT A SLOT  |  ENTER LOADS  |  S SAVES  |  ESC BACK", kText, 1);
  for (int j = 0; j < kSlotCount; ++j) {
    // Three cards per row, 207 pixels apart, and rows 116 apart: card j = 4 sits at (227, 184).
    // The last card ends at x 628 and y 407, above the status line at y 421.
    const int x = 20 + 207 * (j % 3), y = 68 + 116 * (j / 3);
    const bool selected = j == g_state_menu.selection;
    overlay_fill(o, W, H, x, y, 194, 107, 0xFF23324Cu);
    overlay_frame(o, W, H, x, y, 194, 107, selected ? kAccent : 0xFF556481u);
    const bool exists = g_state_menu.slot_exists[j] != 0;
    // A waiting save takes precedence, so a card shows SAVING even when an older thumbnail is
    // loaded.
    if (slot_saving(j + 1)) {
      overlay_fill(o, W, H, x + 6, y + 5, 120, 84, 0xFF17243Cu);
      overlay_text(o, W, H, x + 39, y + 44, "SAVING", kText, 1);
    } else if (exists && g_state_menu.slot_thumb_valid[j]) {
      draw_thumb(g_state_menu.slot_thumbs[j], x + 6, y + 5, 120, 84);
    } else {
      overlay_fill(o, W, H, x + 6, y + 5, 120, 84, 0xFF17243Cu);
      overlay_text(o, W, H, x + 43, y + 44, exists ? "SAVED" : "EMPTY", kText, 1);
    }
    char label[16];
    std::snprintf(label, sizeof label, "SLOT %d", j + 1);
    overlay_text(o, W, H, x + 132, y + 12, label, kAccent, 1);
    overlay_text(o, W, H, x + 132, y + 33, exists ? "LOAD" : "NEW", kText, 1);
    if (selected) overlay_text(o, W, H, x + 8, y + 94, "SELECTED", kAccent, 1);
  }
  // An empty status draws nothing.
  if (g_state_menu.status[0]) overlay_text(o, W, H, 22, 421, g_state_menu.status, kAccent, 1);
}

// Paints only rows 276 to 447; the rest of the overlay keeps the zeros state_menu_render cleared
// it to.
void render_rewind() {
  u32* o = g_state_menu.overlay;
  const int W = kOverlayWidth, H = kOverlayHeight;
  overlay_fill(o, W, H, 0, 276, W, 172, 0xEC101A31u);
  overlay_fill(o, W, H, 0, 276, W, 3, kAccent);
  overlay_text(o, W, H, 20, 288, "REWIND", kAccent, 2);
  char line[64];
  // Steps back times g_rewind.interval, divided by 60: interval 30 with selection 4 prints "2.0".
  std::snprintf(line, sizeof line, "%.1F SECONDS BACK  |  LEFT OLDER  RIGHT NEWER",
                g_rewind.interval * g_state_menu.selection / 60.0);
  overlay_text(o, W, H, 20, 313, line, kText, 1);
  const int filled = g_rewind.filled;
  const int n = filled < 4 ? filled : 4;
  for (int i = 0; i < n; ++i) {
    const int x = 20 + 153 * i;
    // Card i shows the entry n - 1 + selection - i steps back, so the selected entry is the
    // rightmost card and older ones lie to its left. With 10 entries and selection 2, the cards
    // show 5, 4, 3, 2. Near the oldest entry, the clamp makes several cards repeat it.
    const int k = clamp(n - 1 + g_state_menu.selection - i, 0, filled - 1);
    // A null picture leaves that card with only its frame.
    if (const u32* px = rewind_entry_pixels(k)) draw_thumb(px, x, 334, 141, 99);
    overlay_frame(o, W, H, x, 334, 141, 99, k == g_state_menu.selection ? kAccent : 0xFF7483A0u);
  }
  overlay_text(o, W, H, 20, 436, "ENTER RESTORE  |  ESC CANCEL", kText, 1);
}

}  // namespace

// "|" (124) lies outside the 32 to 90 table, so it has its own glyph; overlay_text folds lower
// case to upper case before calling.
const u8* overlay_glyph(int code) {
  if (code == '|') return kBar;
  if (code < 32 || code > 90) return nullptr;
  return kFont[code - 32];
}

// Both corners are clamped into the buffer, so a rectangle partly off the buffer draws only its
// inside part, and a negative width or height draws nothing.
void overlay_fill(u32* buf, int bw, int bh, int x, int y, int w, int h, u32 colour) {
  const int x0 = clamp(x, 0, bw), x1 = clamp(x + w, 0, bw);
  const int y0 = clamp(y, 0, bh), y1 = clamp(y + h, 0, bh);
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) buf[py * bw + px] = colour;
}

// Four one-pixel lines along the edges; the corner pixels are painted twice.
void overlay_frame(u32* buf, int bw, int bh, int x, int y, int w, int h, u32 colour) {
  overlay_fill(buf, bw, bh, x, y, w, 1, colour);
  overlay_fill(buf, bw, bh, x, y + h - 1, w, 1, colour);
  overlay_fill(buf, bw, bh, x, y, 1, h, colour);
  overlay_fill(buf, bw, bh, x + w - 1, y, 1, h, colour);
}

// Bit q of glyph row r becomes a scale x scale square at column q, so bit 0 is the leftmost pixel.
// Each character advances 8 * scale pixels: "SAVE STATES" at scale 2 is 176 pixels wide. A code
// with no glyph is drawn as "?".
void overlay_text(u32* buf, int bw, int bh, int x, int y, const char* text, u32 colour, int scale) {
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    int c = static_cast<unsigned char>(*p);
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    const u8* glyph = overlay_glyph(c);
    if (!glyph) glyph = overlay_glyph('?');
    for (int r = 0; r < 8; ++r)
      for (int q = 0; q < 8; ++q)
        if (glyph[r] & (1u << q)) overlay_fill(buf, bw, bh, x + q * scale, y + r * scale, scale, scale, colour);
    x += 8 * scale;
  }
}

int state_menu_mode() { return g_state_menu.mode; }

// Sets the mode and selection with no range check; callers keep the selection valid for the mode.
void state_menu_set(int mode, int selection) {
  g_state_menu.mode = mode;
  g_state_menu.selection = selection;
}

void state_menu_close() { state_menu_set(kStateMenuClosed, 0); }

// exe_dir is used as the prefix exactly as stored. Slot 3's thumbnail is
// "<exe_dir>native_save_3.bin.thumb". Returns 0 on an encoding error or when the text would be
// truncated.
int slot_file_path(int slot, bool thumb, char* out, size_t cap) {
  const int n = std::snprintf(out, cap, "%snative_save_%d.bin%s", g_rewind.exe_dir, slot, thumb ? ".thumb" : "");
  return n > 0 && size_t(n) < cap ? 1 : 0;
}

// Both flags are cleared before the checks, so any failure leaves the slot shown as empty or
// without a picture.
void slot_menu_rescan() {
  char path[640];
  for (int n = 1; n <= kSlotCount; ++n) {
    const int j = n - 1;
    g_state_menu.slot_exists[j] = 0;
    g_state_menu.slot_thumb_valid[j] = 0;
    if (!slot_file_path(n, false, path, sizeof path)) continue;
    char why[96];
    if (FILE* f = input_file_open(path, why, sizeof why)) {
      g_state_menu.slot_exists[j] = 1;
      std::fclose(f);
    }
    // When the save path does not fit, the longer thumbnail path cannot fit either; the earlier
    // continue skips it as well.
    if (!slot_file_path(n, true, path, sizeof path)) continue;
    FILE* f = input_file_open(path, why, sizeof why);
    if (!f) continue;
    char magic[8];
    // The 46,080 raw bytes are static to keep them off the stack; this makes the function
    // non-reentrant.
    static u8 raw[kThumbPixels * 4];
    // Bytes after the expected pixels are not read, so a longer file still passes.
    const bool ok = std::fread(magic, 1, 8, f) == 8 && std::memcmp(magic, kThumbMagic, 8) == 0 &&
                    std::fread(raw, 1, sizeof raw, f) == sizeof raw;
    std::fclose(f);
    if (!ok) continue;
    // Byte 4i is the lowest byte of pixel i, the order thumbnail_file_write stores.
    for (int i = 0; i < kThumbPixels; ++i)
      g_state_menu.slot_thumbs[j][i] =
          u32(raw[4 * i]) | u32(raw[4 * i + 1]) << 8 | u32(raw[4 * i + 2]) << 16 | u32(raw[4 * i + 3]) << 24;
    g_state_menu.slot_thumb_valid[j] = 1;
  }
}

// Returns 0 when any mode, including the rewind strip, is already open; otherwise it clears the
// status and selects slot 1.
int slot_menu_open() {
  if (g_state_menu.mode != kStateMenuClosed) return 0;
  slot_menu_rescan();
  g_state_menu.status[0] = 0;
  state_menu_set(kStateMenuSlots, 0);
  return 1;
}

// In the rewind strip the delta is subtracted, because the selection counts steps back: selection
// 3 moved by +1 (newer) becomes 2.
void state_menu_move(int delta) {
  if (g_state_menu.mode == kStateMenuSlots) {
    g_state_menu.selection = clamp(g_state_menu.selection + delta, 0, kSlotCount - 1);
  } else if (g_state_menu.mode == kStateMenuRewind) {
    // With an empty ring the upper bound is 0, which keeps the selection at 0.
    const int last = g_rewind.filled > 0 ? g_rewind.filled - 1 : 0;
    g_state_menu.selection = clamp(g_state_menu.selection - delta, 0, last);
  }
}

int state_menu_activate() {
  // Saves asked for before (from this menu, or by a key just before it
  // opened) are written first, on the timeline they were asked on.
  if (native_save_waiting_count() > 0) {
    native_save_finish();
    slot_menu_rescan();
  }
  if (g_state_menu.mode == kStateMenuRewind) {
    // A failed restore leaves the menu open and sets no status.
    if (!rewind_restore(g_state_menu.selection)) return 0;
    state_menu_close();
    return 1;
  }
  if (g_state_menu.mode != kStateMenuSlots) return 0;
  const int j = g_state_menu.selection;
  // An empty slot does nothing and sets no status.
  if (!g_state_menu.slot_exists[j]) return 0;
  char path[640];
  if (slot_file_path(j + 1, false, path, sizeof path) && native_load(path)) {
    state_menu_close();
    return 1;
  }
  // Reached when the path does not fit or native_load returns 0.
  set_status("LOAD FAILED");
  return 0;
}

namespace {

// The 46,088-byte image is static and rebuilt on every call: the magic, then each pixel low byte
// first. A path that does not fit writes nothing.
void thumbnail_file_write(int slot, const u32* thumbnail) {
  char path[640];
  if (!slot_file_path(slot, true, path, sizeof path)) return;
  static u8 file[kSlotThumbSize];
  std::memcpy(file, kThumbMagic, 8);
  for (int i = 0; i < kThumbPixels; ++i) {
    const u32 p = thumbnail[i];
    u8* d = file + 8 + 4 * i;
    d[0] = u8(p);
    d[1] = u8(p >> 8);
    d[2] = u8(p >> 16);
    d[3] = u8(p >> 24);
  }
  // Through a temporary file: a failed write keeps the previous thumbnail.
  // Its lines are the slot save's, whose file it goes with.
  atomic_file_write_as("SAVE", path, file, sizeof file);
}

// The foot text of a slot whose save waits, and of its end.
void saving_status(char* out, size_t cap, int slot) { std::snprintf(out, cap, "SLOT %d SAVING...", slot); }

// A waiting save of a slot has ended. Its thumbnail is the picture of the
// frame it was written at (the last rendered frame: the save is taken in it,
// or at its end), when the host describes that frame.
void slot_save_done(int slot, int written) {
  // Only a written save gets a thumbnail. The host's frame is preferred, and the rewind ring's
  // thumbnail is used when screenshot_frame returns false.
  if (written) {
    ScreenshotFrame f;
    static u32 thumbnail[kThumbPixels];
    if (screenshot_frame(&f)) {
      thumbnail_make(f.pixels, f.stride, f.width, f.height, thumbnail);
      thumbnail_file_write(slot, thumbnail);
    } else {
      thumbnail_file_write(slot, rewind_thumbnail());
    }
  }
  slot_menu_rescan();
  char saving[32];
  saving_status(saving, sizeof saving, slot);
  // The foot text changes only if it still reads this slot's SAVING text, so a newer message
  // (another slot, a load failure) is kept.
  if (std::strcmp(g_state_menu.status, saving) != 0) return;
  if (written) std::snprintf(g_state_menu.status, sizeof g_state_menu.status, "SLOT %d SAVED", slot);
  else set_status("SAVE FAILED");
}

// The number of each slot's waiting save (0: none), for the thumbnail and
// the foot text that come when it ends.
u32 g_slot_wait[kSlotCount + 1];

// Listener passed to deferred_save_listen; every slot that recorded this save number is cleared
// and finished.
void slot_save_ended(u32 number, int written) {
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    if (g_slot_wait[slot] != number) continue;
    g_slot_wait[slot] = 0;
    slot_save_done(slot, written);
  }
}

}  // namespace

// Slots outside 1 to 9, or a path that does not fit, are ignored.
void slot_thumbnail_write(int slot) {
  if (slot < 1 || slot > kSlotCount) return;
  char path[640];
  if (!slot_file_path(slot, false, path, sizeof path)) return;
  // The slot's save still waits (it is the save asked for last, just
  // before this call): its thumbnail comes with its file.
  if (native_save_waiting(path)) {
    // Assumes the save asked for last is this slot's; its number is matched later in
    // slot_save_ended.
    g_slot_wait[slot] = deferred_save_last();
    deferred_save_listen(slot_save_ended);
    return;
  }
  // The save is already on disk, so its thumbnail comes from the rewind ring now.
  thumbnail_file_write(slot, rewind_thumbnail());
  slot_menu_rescan();
}

// 1 only when the slot is in range, its path fits and a save to that path is waiting.
int slot_saving(int slot) {
  char path[640];
  return slot >= 1 && slot <= kSlotCount && slot_file_path(slot, false, path, sizeof path) &&
         native_save_waiting(path);
}

int slot_menu_save() {
  if (g_state_menu.mode != kStateMenuSlots) return 0;
  const int n = g_state_menu.selection + 1;
  char path[640];
  // r is native_save's result: 0 failed, 1 written, 2 waiting.
  const int r = slot_file_path(n, false, path, sizeof path) ? native_save(path) : 0;
  if (r == 0) {
    set_status("SAVE FAILED");
    return 0;
  }
  char line[32];
  if (r == 2) saving_status(line, sizeof line, n);
  else std::snprintf(line, sizeof line, "SLOT %d SAVED", n);
  // The SAVING text must be in the status before slot_thumbnail_write, because slot_save_done
  // updates the status only when it still matches.
  set_status(line);
  slot_thumbnail_write(n);
  return r;
}

// The overlay is cleared to zero and redrawn on every call. Any open mode other than the slot grid
// draws the rewind strip, and the returned pointer is the global buffer, overwritten by the next
// call.
int state_menu_render(const u32** pixels, int* width, int* height) {
  if (g_state_menu.mode == kStateMenuClosed) return 0;
  std::memset(g_state_menu.overlay, 0, sizeof g_state_menu.overlay);
  if (g_state_menu.mode == kStateMenuSlots) render_slots();
  else render_rewind();
  *pixels = g_state_menu.overlay;
  *width = kOverlayWidth;
  *height = kOverlayHeight;
  return 1;
}
