// Video display processor: ports, registers, DMA, line timing, renderer.
//
// The VDP is a leaf: it reaches 68000 memory only through the dma_read
// callback of its record and reports CRAM stores through cram_changed. All
// work is synchronous; a DMA is complete when the port write that started it
// returns. Every entry point taking a VdpState runs on the main thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>

#include "runtime/common/types.h"
#include "runtime/vdp/palette.h"
#include "runtime/vdp/vdp_state.h"

// ---------------------------------------------------------------------------
// Ports, registers and DMA (vdp_ports.cpp, vdp_dma.cpp)

// Clears the whole record (callbacks included), zeroes the pending DMA stall
// and sets the auto-increment (register 15) to 2.
void vdp_reset(VdpState* v);

void vdp_control_write(VdpState* v, u16 word);
void vdp_data_write(VdpState* v, u16 word);
u16 vdp_data_read(VdpState* v);
// Status bits of the VBlank interrupt flag and the blanking toggle.
constexpr u16 kVdpStatusVint = 0x80;
constexpr u16 kVdpStatusBlank = 0x04;
// Same word as a data read, without any side effect.
u16 vdp_data_peek(const VdpState* v);
// The status word a read would return, without any side effect. Each flag's
// bit by arithmetic: as a chain of tests the compiler builds a table of every
// combination at each call.
namespace vdp_detail {
// The six status flags lie in one run of bytes, in_vblank first; the status
// bit of each, in that order, and the word's bits for each set of them.
static_assert(offsetof(VdpState, hblank_flag) == offsetof(VdpState, in_vblank) + 1 &&
              offsetof(VdpState, dma_busy) == offsetof(VdpState, in_vblank) + 2 &&
              offsetof(VdpState, sprite_overflow) == offsetof(VdpState, in_vblank) + 3 &&
              offsetof(VdpState, sprite_collision) == offsetof(VdpState, in_vblank) + 4 &&
              offsetof(VdpState, vint_occurred) == offsetof(VdpState, in_vblank) + 5 &&
              offsetof(VdpState, in_vblank) + 8 <= sizeof(VdpState));
inline constexpr u8 kStatusFlagBit[6] = {3, 2, 1, 6, 5, 7};
inline constexpr auto kStatusOfFlags = [] {
  std::array<u8, 64> t{};
  for (u32 set = 0; set < 64; ++set)
    for (u32 k = 0; k < 6; ++k)
      if (set >> k & 1) t[set] = u8(t[set] | 1u << kStatusFlagBit[k]);
  return t;
}();
}  // namespace vdp_detail

inline u16 vdp_status_peek(const VdpState* v) {
  // The flag bytes (and two after them) at once: each non-zero flag sets the
  // top bit of its byte, those six bits are gathered into one byte in flag
  // order, and the table gives their status bits.
  u64 x;
  std::memcpy(&x, reinterpret_cast<const u8*>(v) + offsetof(VdpState, in_vblank), sizeof x);
  constexpr u64 kLow = 0x00007F7F7F7F7F7Full, kTop = 0x0000808080808080ull;
  const u64 nonzero = (((x & kLow) + kLow) | x) & kTop;
  const u32 set = u32(((nonzero >> 7) * 0x0102040810204080ull) >> 56);
  return u16(0x3600 | vdp_detail::kStatusOfFlags[set]);
}
// Bit `bit` (0..15) of the status word vdp_status_peek gives: the DMA and
// VBlank bits, which the video library's waits test, straight from their
// flags.
inline u32 vdp_status_bit(const VdpState* v, u32 bit) {
  switch (bit) {
    case 1:
      return v->dma_busy != 0;
    case 3:
      return v->in_vblank != 0;
    default:
      return (vdp_status_peek(v) >> bit) & 1;
  }
}
// A status read: clears the pending command half and the VBlank interrupt
// flag and turns the blanking toggle.
inline u16 vdp_status_read(VdpState* v) {
  const u16 s = vdp_status_peek(v);
  v->cmd_pending = 0;
  v->vint_occurred = 0;
  v->hblank_flag ^= 1;
  return s;
}
// n >= 1 status reads in a row, as n calls of vdp_status_read leave the
// record; returns the word the last one read and, with n >= 2 and
// `before_last` given, stores there the word of the read before it. After
// the first read the VBlank flag reads clear and the blanking toggle turns
// once a read.
inline u16 vdp_status_read_n(VdpState* v, u32 n, u16* before_last = nullptr) {
  const u16 first = vdp_status_peek(v);
  const u8 toggle = v->hblank_flag;
  v->cmd_pending = 0;
  v->vint_occurred = 0;
  v->hblank_flag = u8(toggle ^ (n & 1));
  if (n <= 1) return first;
  // The n-th read's word: the first's without the VBlank flag, the blanking
  // bit as the toggle stands then. The read before it (from the second on)
  // has the other blanking bit, unless the toggle holds more than its low
  // bit (a loaded record may), which keeps the bit set.
  const bool set = u8(toggle ^ ((n - 1) & 1)) != 0;
  const u16 last = u16((first & ~(kVdpStatusVint | kVdpStatusBlank)) | (set ? kVdpStatusBlank : 0));
  if (before_last)
    *before_last = n == 2 ? first : u16(last ^ (toggle <= 1 ? kVdpStatusBlank : 0));
  return last;
}
u16 vdp_hv_counter(const VdpState* v);

// Starts whatever DMA the registers select (called after each complete
// address command) and the 68000-to-VDP transfer itself.
void vdp_dma(VdpState* v);
void vdp_dma_68k(VdpState* v);

// 68000 cycles owed for 68000 DMA transfers. The bus takes them after every
// port write; the rollback section gets and sets them.
u32 vdp_dma_stall_take();
u32 vdp_dma_stall_get();
void vdp_dma_stall_set(u32 cycles);

// ---------------------------------------------------------------------------
// Port event ring, read by the command server.

enum VdpEventKind : u8 {
  kVdpEventRegister = 1,
  kVdpEventCommand = 2,
  kVdpEventData = 3,
  kVdpEventDma68k = 4,
  kVdpEventFillArmed = 5,
  kVdpEventCopy = 6,
  kVdpEventDmaDisabled = 7,
};

struct VdpEvent {
  u32 seq;
  u8 kind;
  u8 code;  // register index for kind 1
  u8 reason;
  u8 in_vblank;
  u16 line;
  u16 address;
  u16 value;
  u16 increment;
  u16 length;  // registers 20:19 as written (0 stays 0)
  u32 source;
};

constexpr u32 kVdpEventRingSize = 16384;
constexpr u32 kVdpEventRingMask = kVdpEventRingSize - 1;

struct VdpEventRing {
  VdpEvent entries[kVdpEventRingSize];  // entry of seq s at s & kVdpEventRingMask
  u32 next_seq;  // seq of the next event; starts at 0, never reset or saved
};

extern VdpEventRing g_vdp_events;

// ---------------------------------------------------------------------------
// Line timing and mode queries (vdp_timing.cpp)

constexpr int kVdpLineHint = 1;  // result bit 0: horizontal interrupt due
constexpr int kVdpLineVint = 2;  // result bit 1: vertical interrupt due

// Per-scanline step (line 0-261), called before the line's 68000 slice.
int vdp_line_timing(VdpState* v, int line);
int vdp_active_height(const VdpState* v);  // 224, or 240 in 30-row mode
// 1 in interlace mode 2; asked several times a line, so it stays inline.
inline int vdp_interlace2(const VdpState* v) { return (v->reg[12] & 0x06) == 0x06 ? 1 : 0; }
int vdp_output_height(const VdpState* v);  // active height, doubled in interlace mode 2

// ---------------------------------------------------------------------------
// Scanline renderer (vdp_render.cpp, vdp_sprites.cpp)

// Renders output line `line` (0..H-1, or 0..2H-1 in interlace mode 2) into
// `out` (kVdpLinePixels entries) and returns the output width.
int vdp_render_line(VdpState* v, int line, u8* out);

// Sprite evaluation only, for frames without a scanline callback: keeps the
// overflow and collision flags exact. Does nothing while the display is off.
void vdp_sprite_pass(VdpState* v, int line);

// Evaluates and draws the sprites of `line` into the renderer's sprite line
// buffers for output pixels 0..width-1; offset is the output pixel of x = 0.
void vdp_sprite_line(VdpState* v, int line, int width, int offset);

int vdp_output_width(const VdpState* v);  // O
int vdp_active_width(const VdpState* v);  // W: 320 or 256

// Output options (process globals, set by the host every frame).
void vdp_set_extra_width(s32 pixels_per_side);
s32 vdp_set_min_width(s32 width);   // returns the stored value (clamped 0..512)
int vdp_set_black_bars(int flag);   // returns the stored 0/1
void vdp_set_plane_b_diag(s32 on);
int vdp_set_sprite_limit_off(int flag);  // returns the stored 0/1
int vdp_sprite_limit_off();

const char* vdp_renderer_name();

// Extension tables that this machine never fills: they always answer absent.
const u32* vdp_extra_palette(const VdpState* v);           // null
int vdp_tile_palettes_present(const VdpState* v);          // 0
u16 vdp_tile_palette_color(const VdpState* v, int index);  // 0
