// The rewind ring: every few presented frames a rollback blob of the whole
// machine and a 128 x 90 thumbnail of the picture, the last depth of them
// kept in a snapshot store keyed by capture serial. The module also keeps the
// current thumbnail (that of the last presented frame, also with rewind off)
// and the executable's directory, both used by the save-state menu.
// The ring and the menu (state_menu.h) are one unit in two files: the menu's
// rewind strip shows and restores the ring's entries, and the ring holds its
// captures while the menu is open and closes the menu when it goes away.
#pragma once
#include "persist/snapshot_store.h"
#include "runtime/common/types.h"

constexpr int kThumbWidth = 128;
constexpr int kThumbHeight = 90;
constexpr int kThumbPixels = kThumbWidth * kThumbHeight;  // 11,520

struct RewindEntry {
  u32 serial;               // store key of the entry's blob
  u32 pixels[kThumbPixels]; // the current thumbnail at capture time
};
static_assert(sizeof(RewindEntry) == 46084);

constexpr int kRewindDepthMax = 240;

struct RewindRing {
  SnapshotStore* store;   // null while rewind is off
  RewindEntry* entries;   // depth entries, owned (a mapping of entries_bytes)
  u64 entries_bytes;
  s32 depth;              // 4 to kRewindDepthMax
  s32 interval;           // presented frames between captures, 1 to 60
  s32 filled;             // valid entries
  s32 head;               // entry the next capture writes
  s32 capture_counter;    // frames counted towards the next capture
  u32 last_serial;        // serial of the newest capture, 0 before the first
  u8* spare;              // blob buffer the next capture saves into, owned
  u64 spare_size;         // bytes allocated in spare
  // Blob buffers: slots of one mapping, made at the first capture with room
  // for the blob then and a few pages more; a blob that outgrows a slot
  // gets a malloc'd buffer instead.
  u8* slab;        // slab_slots slots of slot_bytes, or null
  u64 slab_bytes;  // bytes mapped
  u64 slot_bytes;  // whole pages; 0 until the first capture
  s32 slab_slots;  // depth + 1: the store's and the spare
  s32 slab_free_count;
  s32 slab_free[kRewindDepthMax + 1];  // indices of the free slots
  char exe_dir[512];
  u32 thumbnail[kThumbPixels];  // read through rewind_thumbnail()
  // The last presented frame while the thumbnail is not yet made from it.
  const u32* thumb_source;
  s32 thumb_stride, thumb_width, thumb_height;
};

extern RewindRing g_rewind;

void rewind_init(const char* exe_dir, int enabled, int depth, int interval);
// After every present: the ARGB pixels handed to the texture, their row
// stride in pixels and the frame's size. The pixels must stay as presented
// until the next call: the current thumbnail is made from them when it is
// first wanted (by a capture, or through rewind_thumbnail).
void rewind_capture(const u32* pixels, int stride, int width, int height);
// The current thumbnail: the last presented frame scaled to 128 x 90,
// opaque (all zero before the first frame).
const u32* rewind_thumbnail();
// Scales a frame (width x height pixels, rows stride pixels apart) into a
// 128 x 90 opaque thumbnail, nearest neighbour as below.
void thumbnail_make(const u32* pixels, int stride, int width, int height, u32* out);
// After a successful native load: the history is gone.
void rewind_clear();
// 1 when the rewind strip is now open (needs rewind on and two captures).
int rewind_menu_open();
void rewind_shutdown();
// Restores the entry k steps back (0 the newest) and forgets the k newer
// ones. 1 on success; 0 leaves the ring and the machine unchanged.
int rewind_restore(int k);
// Pixels of the entry k steps back, or null outside 0..filled-1.
const u32* rewind_entry_pixels(int k);

// Nearest-neighbour map of a thumbnail pixel to its source pixel; exposed
// for the thumbnail mapping tests.
inline int thumb_source_x(int x, int width) { return (x * width) / kThumbWidth; }
inline int thumb_source_y(int y, int height) { return (y * height) / kThumbHeight; }
