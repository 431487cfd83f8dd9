// The save-state menu: a modal overlay over the frozen picture with two
// modes, the slot grid (nine native save slots with thumbnails) and the
// rewind strip (the newest entries of the rewind ring). This file is the
// model and the software renderer of the 640 x 448 overlay; the event loop
// that drives it lives in the host. With the rewind ring (rewind.h) it is one
// unit in two files; each reads the other's state.
#pragma once
#include "persist/rewind.h"
#include "runtime/common/types.h"

constexpr int kStateMenuClosed = 0;
constexpr int kStateMenuRewind = 1;
constexpr int kStateMenuSlots = 2;
constexpr int kOverlayWidth = 640;
constexpr int kOverlayHeight = 448;
constexpr int kSlotCount = 9;

// Slot thumbnail file: "QTHUMB1\0", then 128 x 90 little-endian ARGB pixels.
constexpr u32 kSlotThumbSize = 8 + kThumbPixels * 4;  // 46,088
static_assert(kSlotThumbSize == 46088);

struct SaveStateMenu {
  s32 mode;       // closed, rewind strip or slot grid
  s32 selection;  // slot index, or steps back from the newest rewind entry
  char status[64];
  s32 slot_exists[kSlotCount];
  s32 slot_thumb_valid[kSlotCount];
  u32 slot_thumbs[kSlotCount][kThumbPixels];
  u32 overlay[kOverlayWidth * kOverlayHeight];
};

extern SaveStateMenu g_state_menu;

int slot_menu_open();
int state_menu_mode();
void state_menu_set(int mode, int selection);
void state_menu_close();
void state_menu_move(int delta);
// 1 when the menu closed because of it (a restore or load that worked).
int state_menu_activate();
// Saves the selected slot. 1 written ("SLOT n SAVED"); 2 waiting for its
// point ("SLOT n SAVING...", the card shows "SAVING" until the file is
// written, then "SLOT n SAVED", or "SAVE FAILED" when it is given up); 0
// failed ("SAVE FAILED").
int slot_menu_save();
// The thumbnail of the save of a slot just asked for: written now when that
// save is written, else right after its file is written (nothing when it is
// given up), from the picture of the frame it was taken at. Rescans.
void slot_thumbnail_write(int slot);
// 1 while a save of the slot waits for its point.
int slot_saving(int slot);
void slot_menu_rescan();
// Draws the current mode; 0 when the menu is closed.
int state_menu_render(const u32** pixels, int* width, int* height);

// "<exe dir>native_save_<n>.bin" or its ".thumb" companion; 0 when it does
// not fit.
int slot_file_path(int slot, bool thumb, char* out, size_t cap);

// Drawing primitives; everything is clipped to the buffer pixel by pixel.
void overlay_fill(u32* buf, int bw, int bh, int x, int y, int w, int h, u32 colour);
void overlay_frame(u32* buf, int bw, int bh, int x, int y, int w, int h, u32 colour);
void overlay_text(u32* buf, int bw, int bh, int x, int y, const char* text, u32 colour, int scale);
// The 8 x 8 glyph of a character code 32..90 or "|" (bit 0 of each row byte
// is the leftmost pixel); null for any other code.
const u8* overlay_glyph(int code);
