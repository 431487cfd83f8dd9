#include "persist/rewind.h"

#include <sys/mman.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "persist/native_save.h"
#include "persist/rb_probe.h"
#include "persist/rollback.h"
#include "persist/state_menu.h"
#include "runtime/common/env.h"

RewindRing g_rewind;

namespace {

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

#if defined(__x86_64__)
// For a width that is a multiple of 16, the thumbnail's columns step by
// width / 16 every 8 pixels, at the same offsets within each group of 8:
// the first four fall in the 8 pixels from the group's start, the last four
// in the 8 from the fifth's. 1 when the whole thumbnail can be made that way
// without reading past a row's last pixel; lo and hi then hold the offsets.
int thumb_groups_fit(int width, int lo[8], int hi[8]) {
  if (width % 16 != 0) return 0;
  int off[8];
  for (int k = 0; k < 8; ++k) off[k] = thumb_source_x(k, width);
  const int last_group = (kThumbWidth / 8 - 1) * (width / 16);
  if (off[3] > 7 || off[7] - off[4] > 7 || last_group + off[4] + 7 >= width) return 0;
  for (int k = 0; k < 8; ++k) {
    lo[k] = off[k & 3];
    hi[k] = off[4 + (k & 3)] - off[4];
  }
  return 1;
}

__attribute__((target("avx2"))) void thumb_rows_avx2(const u32* pixels, int stride, int width,
                                                     int height, const int lo_off[8],
                                                     const int hi_off[8], u32* out) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo_off));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi_off));
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
  const int step = width / 16;
  const int second = thumb_source_x(4, width);
  for (int y = 0; y < kThumbHeight; ++y) {
    const u32* src = pixels + size_t(thumb_source_y(y, height)) * size_t(stride);
    u32* dst = out + y * kThumbWidth;
    for (int g = 0; g < kThumbWidth / 8; ++g, src += step) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + second));
      const __m256i px = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, lo),
                                            _mm256_permutevar8x32_epi32(b, hi), 0xF0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8 * g), _mm256_or_si256(px, opaque));
    }
  }
}

const bool g_thumb_avx2 = __builtin_cpu_supports("avx2");
#endif

constexpr u64 kPage = 4096;
constexpr u64 kHugePage = u64(2) << 20;

u64 whole_pages(u64 bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

// Zeroed memory for the ring. From 2 MiB on it is mapped on 2 MiB
// boundaries and offered to the kernel as huge pages: filling the ring then
// takes a few page faults instead of one per 4 KiB, and on a virtual
// machine each of those costs about as much as rendering a few lines. Null
// when the mapping fails; *mapped is what ring_unmap gives back.
u8* ring_map(u64 bytes, u64* mapped) {
  *mapped = 0;
  if (bytes < kHugePage) {
    const u64 size = whole_pages(bytes);
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    *mapped = size;
    return static_cast<u8*>(p);
  }
  const u64 size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* raw =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = start + size + kHugePage - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // a hint; may be refused
  *mapped = size;
  return reinterpret_cast<u8*>(aligned);
}

void ring_unmap(void* p, u64 mapped) {
  if (p) munmap(p, mapped);
}

// Makes the blob slab at the first capture, for blobs of about need bytes:
// the size moves with the game fiber's stack depth and the pending sound
// writes, so a slot has four pages to spare. Tried once per ring.
void slab_make(u64 need) {
  g_rewind.slot_bytes = whole_pages(need) + 4 * kPage;
  const s32 slots = g_rewind.depth + 1;
  u64 mapped = 0;
  u8* base = ring_map(g_rewind.slot_bytes * u64(slots), &mapped);
  if (!base) return;
  g_rewind.slab = base;
  g_rewind.slab_bytes = mapped;
  g_rewind.slab_slots = slots;
  g_rewind.slab_free_count = slots;
  for (s32 i = 0; i < slots; ++i) g_rewind.slab_free[i] = slots - 1 - i;  // slot 0 first
}

bool in_slab(const u8* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t base = reinterpret_cast<uintptr_t>(g_rewind.slab);
  return g_rewind.slab && a >= base && a - base < g_rewind.slot_bytes * u64(g_rewind.slab_slots);
}

// A buffer of at least need bytes for a capture: a free slot of the slab, or
// a malloc'd block of whole pages. Null when both fail.
u8* blob_buffer_get(u64 need, u64* capacity) {
  if (g_rewind.slot_bytes == 0) slab_make(need);
  if (g_rewind.slab && need <= g_rewind.slot_bytes && g_rewind.slab_free_count > 0) {
    const s32 slot = g_rewind.slab_free[--g_rewind.slab_free_count];
    *capacity = g_rewind.slot_bytes;
    return g_rewind.slab + u64(slot) * g_rewind.slot_bytes;
  }
  const u64 bytes = whole_pages(need);
  u8* p = static_cast<u8*>(std::malloc(size_t(bytes)));
  *capacity = p ? bytes : 0;
  return p;
}

// The store's release function, also used for the spare.
void blob_buffer_release(void*, u8* buffer) {
  if (!buffer) return;
  if (in_slab(buffer)) {
    g_rewind.slab_free[g_rewind.slab_free_count++] =
        s32(u64(buffer - g_rewind.slab) / g_rewind.slot_bytes);
    return;
  }
  std::free(buffer);
}

// A native load abandons the timeline: its rewind history and any probe pass
// recorded against it are stale.
void history_clear() {
  rewind_clear();
  rb_probe_cancel();
}

}  // namespace

void rewind_shutdown() {
  if (g_rewind.store) {
    std::fprintf(stderr, "[rewind] shutdown: %d snapshots retained\n", g_rewind.filled);
  }
  // The store hands its buffers back to the slab before the slab goes.
  snapshot_store_destroy(g_rewind.store);
  g_rewind.store = nullptr;
  ring_unmap(g_rewind.entries, g_rewind.entries_bytes);
  g_rewind.entries = nullptr;
  g_rewind.entries_bytes = 0;
  blob_buffer_release(nullptr, g_rewind.spare);
  g_rewind.spare = nullptr;
  g_rewind.spare_size = 0;
  ring_unmap(g_rewind.slab, g_rewind.slab_bytes);
  g_rewind.slab = nullptr;
  g_rewind.slab_bytes = 0;
  g_rewind.slot_bytes = 0;
  g_rewind.slab_slots = 0;
  g_rewind.slab_free_count = 0;
  state_menu_close();
  // The caller's frame may be gone by the next init; the thumbnail made so
  // far stays.
  g_rewind.thumb_source = nullptr;
  g_rewind.head = 0;
  g_rewind.filled = 0;
  g_rewind.depth = 0;
}

void rewind_init(const char* dir, int enabled, int depth, int interval) {
  rewind_shutdown();
  std::snprintf(g_rewind.exe_dir, sizeof g_rewind.exe_dir, "%s", dir ? dir : "");
  if (const char* v = std::getenv("QUARVELRECOMP_REWIND"); v && v[0] == '0') enabled = 0;
  if (const char* v = std::getenv("QUARVELRECOMP_REWIND_DEPTH"); v && *v)
    depth = int(env_decimal(v, INT_MIN, INT_MAX));
  if (const char* v = std::getenv("QUARVELRECOMP_REWIND_INTERVAL"); v && *v)
    interval = int(env_decimal(v, INT_MIN, INT_MAX));
  g_rewind.depth = clamp(depth, 4, kRewindDepthMax);
  g_rewind.interval = clamp(interval, 1, 60);
  g_rewind.capture_counter = 0;
  g_rewind.last_serial = 0;
  native_set_history_clear(history_clear);
  if (!enabled) return;
  g_rewind.store = snapshot_store_create(u32(g_rewind.depth));
  snapshot_store_set_release(g_rewind.store, blob_buffer_release, nullptr);
  g_rewind.entries = reinterpret_cast<RewindEntry*>(
      ring_map(u64(g_rewind.depth) * sizeof(RewindEntry), &g_rewind.entries_bytes));
  if (!g_rewind.store || !g_rewind.entries) {
    std::fputs("[rewind] allocation failed; disabled\n", stderr);
    rewind_shutdown();
    return;
  }
  std::fprintf(stderr, "[rewind] %d snapshots, interval %d (%.1f seconds)\n", g_rewind.depth,
               g_rewind.interval, g_rewind.interval * g_rewind.depth / 60.0);
}

void thumbnail_make(const u32* pixels, int stride, int width, int height, u32* out) {
  // The usual widths take 8 pixels a step with two loads and two shuffles;
  // the others work the column of each thumbnail pixel out once per call,
  // not once per row.
#if defined(__x86_64__)
  int lo[8], hi[8];
  if (g_thumb_avx2 && thumb_groups_fit(width, lo, hi)) {
    thumb_rows_avx2(pixels, stride, width, height, lo, hi, out);
    return;
  }
#endif
  int column[kThumbWidth];
  for (int x = 0; x < kThumbWidth; ++x) column[x] = thumb_source_x(x, width);
  for (int y = 0; y < kThumbHeight; ++y) {
    const u32* src = pixels + size_t(thumb_source_y(y, height)) * size_t(stride);
    u32* dst = out + y * kThumbWidth;
    for (int x = 0; x < kThumbWidth; ++x) dst[x] = src[column[x]] | 0xFF000000u;
  }
}

const u32* rewind_thumbnail() {
  const u32* pixels = g_rewind.thumb_source;
  if (!pixels) return g_rewind.thumbnail;
  g_rewind.thumb_source = nullptr;
  thumbnail_make(pixels, g_rewind.thumb_stride, g_rewind.thumb_width, g_rewind.thumb_height,
                 g_rewind.thumbnail);
  return g_rewind.thumbnail;
}

void rewind_capture(const u32* pixels, int stride, int width, int height) {
  if (!pixels || stride < width || width < 1 || height < 1 || state_menu_mode() != 0) return;
  // Runs after every presented frame; most frames only note where the
  // picture is.
  g_rewind.thumb_source = pixels;
  g_rewind.thumb_stride = stride;
  g_rewind.thumb_width = width;
  g_rewind.thumb_height = height;
  if (!g_rewind.store) return;
  if (++g_rewind.capture_counter < g_rewind.interval) return;
  g_rewind.capture_counter = 0;
  // Blobs are saved into a spare buffer; once the store is full, the buffer
  // of the capture it evicts becomes the next spare, so a running ring
  // neither allocates nor touches fresh pages.
  const u64 need = rb_state_size();
  if (g_rewind.spare_size < need) {
    blob_buffer_release(nullptr, g_rewind.spare);
    g_rewind.spare = blob_buffer_get(need, &g_rewind.spare_size);
    if (!g_rewind.spare) return;
  }
  u8* blob = g_rewind.spare;
  const u64 size = rb_state_save(blob, need);
  if (size == 0) return;
  const u32 serial = ++g_rewind.last_serial;
  u8* old = nullptr;
  u64 old_capacity = 0;
  if (!snapshot_store_put_reclaim(g_rewind.store, serial, blob, size, g_rewind.spare_size, &old,
                                  &old_capacity))
    return;
  g_rewind.spare = old;
  g_rewind.spare_size = old_capacity;
  if (g_rewind.filled == 0) {
    std::fprintf(stderr, "[rewind] snapshot size %zu bytes; full ring about %.1f MiB\n",
                 size_t(size), double(g_rewind.depth) * double(size) / 1048576.0);
  }
  RewindEntry& e = g_rewind.entries[g_rewind.head];
  e.serial = serial;
  std::memcpy(e.pixels, rewind_thumbnail(), sizeof e.pixels);
  g_rewind.head = (g_rewind.head + 1) % g_rewind.depth;
  if (g_rewind.filled < g_rewind.depth) ++g_rewind.filled;
}

void rewind_clear() {
  snapshot_store_clear(g_rewind.store);
  g_rewind.capture_counter = 0;
  g_rewind.head = 0;
  g_rewind.filled = 0;
  g_rewind.last_serial = 0;
}

int rewind_menu_open() {
  if (!g_rewind.store || g_rewind.filled < 2 || state_menu_mode() != 0) return 0;
  state_menu_set(kStateMenuRewind, 0);
  return 1;
}

static int entry_index(int k) {
  return (g_rewind.head - 1 - k + 2 * g_rewind.depth) % g_rewind.depth;
}

const u32* rewind_entry_pixels(int k) {
  if (!g_rewind.entries || k < 0 || k >= g_rewind.filled) return nullptr;
  return g_rewind.entries[entry_index(k)].pixels;
}

int rewind_restore(int k) {
  if (!g_rewind.store || !g_rewind.entries || k < 0 || k >= g_rewind.filled) return 0;
  const RewindEntry& e = g_rewind.entries[entry_index(k)];
  u64 size = 0;
  const u8* blob = snapshot_store_find(g_rewind.store, e.serial, &size);
  if (!blob) return 0;
  if (!rb_state_load(blob, size)) return 0;
  // Anything recorded against the state we just left is stale now.
  rb_probe_cancel();
  snapshot_store_drop_after(g_rewind.store, e.serial);
  g_rewind.last_serial = e.serial;
  g_rewind.capture_counter = 0;
  g_rewind.filled -= k;
  g_rewind.head = (g_rewind.depth + g_rewind.head - k) % g_rewind.depth;
  return 1;
}
