// The VDP's state record: the first member of the MachineRecord and therefore
// a stored format (65,824 bytes, little-endian host words). Its last 32 bytes
// are the callback words, meaningless in a stored copy.
#pragma once
#include <cstddef>
#include <type_traits>

#include "runtime/common/types.h"

// DMA source read: (context, 68000 byte address) -> source word.
using VdpDmaReadFn = u16 (*)(void* context, u32 address);
// Called after each CRAM store with the index (0-63) and the stored colour.
using VdpCramChangedFn = void (*)(void* context, int index, u16 colour);

struct VdpState {
  u8 vram[65536];            // 0
  u16 cram[64];              // 65,536  masked $0EEE
  u16 vsram[40];             // 65,664  masked $03FF
  u8 reg[24];                // 65,744
  u8 cmd_pending;            // 65,768
  u8 code;                   // 65,769  CD5-CD0
  u16 address;               // 65,770
  u8 reserved_772;           // 65,772
  u8 in_vblank;              // 65,773  status bit 3
  u8 hblank_flag;            // 65,774  status bit 2
  u8 dma_busy;               // 65,775  status bit 1
  u8 sprite_overflow;        // 65,776  status bit 6
  u8 sprite_collision;       // 65,777  status bit 5
  u8 vint_occurred;          // 65,778  status bit 7
  u8 reserved_779;           // 65,779
  u16 hint_counter;          // 65,780
  u16 line;                  // 65,782
  u8 fill_pending;           // 65,784
  u8 reserved_785[7];        // 65,785
  VdpDmaReadFn dma_read;     // 65,792
  void* dma_read_context;    // 65,800
  VdpCramChangedFn cram_changed;  // 65,808
  void* cram_changed_context;     // 65,816
};
static_assert(std::is_standard_layout_v<VdpState>);
static_assert(offsetof(VdpState, cram) == 65536);
static_assert(offsetof(VdpState, vsram) == 65664);
static_assert(offsetof(VdpState, reg) == 65744);
static_assert(offsetof(VdpState, cmd_pending) == 65768);
static_assert(offsetof(VdpState, code) == 65769);
static_assert(offsetof(VdpState, address) == 65770);
static_assert(offsetof(VdpState, reserved_772) == 65772);
static_assert(offsetof(VdpState, in_vblank) == 65773);
static_assert(offsetof(VdpState, hblank_flag) == 65774);
static_assert(offsetof(VdpState, dma_busy) == 65775);
static_assert(offsetof(VdpState, sprite_overflow) == 65776);
static_assert(offsetof(VdpState, sprite_collision) == 65777);
static_assert(offsetof(VdpState, vint_occurred) == 65778);
static_assert(offsetof(VdpState, reserved_779) == 65779);
static_assert(offsetof(VdpState, hint_counter) == 65780);
static_assert(offsetof(VdpState, line) == 65782);
static_assert(offsetof(VdpState, fill_pending) == 65784);
static_assert(offsetof(VdpState, reserved_785) == 65785);
static_assert(offsetof(VdpState, dma_read) == 65792);
static_assert(offsetof(VdpState, dma_read_context) == 65800);
static_assert(offsetof(VdpState, cram_changed) == 65808);
static_assert(offsetof(VdpState, cram_changed_context) == 65816);
static_assert(sizeof(VdpState) == 65824);
