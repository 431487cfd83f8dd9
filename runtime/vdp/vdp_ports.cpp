// Control and data ports, status word, HV counter, DMA and the event ring.
#include <cstring>

#include "runtime/vdp/vdp.h"

VdpEventRing g_vdp_events;

namespace {

u32 g_dma_stall_cycles = 0;

inline u32 dma_length(const VdpState* v) {
  const u32 n = u32(v->reg[20]) << 8 | v->reg[19];
  return n ? n : 0x10000u;
}
inline u16 dma_length_raw(const VdpState* v) { return u16(v->reg[20] << 8 | v->reg[19]); }
inline u32 dma_source_68k(const VdpState* v) {
  return ((u32(v->reg[23] & 0x7F) << 16) | (u32(v->reg[22]) << 8) | v->reg[21]) * 2;
}

void record(const VdpState* v, u8 kind, u8 code, u8 reason, u16 address, u16 value, u16 increment,
            u16 length, u32 source) {
  const u32 seq = g_vdp_events.next_seq++;
  VdpEvent& e = g_vdp_events.entries[seq & kVdpEventRingMask];
  e.seq = seq;
  e.kind = kind;
  e.code = code;
  e.reason = reason;
  e.in_vblank = v->in_vblank;
  e.line = v->line;
  e.address = address;
  e.value = value;
  e.increment = increment;
  e.length = length;
  e.source = source;
}

// One word stored by the data port or a 68000 DMA, chosen by the access code.
void store_word(VdpState* v, u16 word) {
  switch (v->code & 0xF) {
    case 3: {
      const int index = (v->address >> 1) & 63;
      const u16 stored = word & 0x0EEE;
      v->cram[index] = stored;
      if (v->cram_changed) v->cram_changed(v->cram_changed_context, index, stored);
      break;
    }
    case 5: {
      const unsigned index = v->address >> 1;
      if (index < 40) v->vsram[index] = word & 0x03FF;
      break;
    }
    default: {
      const unsigned a = v->address & 0xFFFE;
      // An odd address stores the word byte-swapped.
      if (v->address & 1) {
        v->vram[a] = u8(word);
        v->vram[a + 1] = u8(word >> 8);
      } else {
        v->vram[a] = u8(word >> 8);
        v->vram[a + 1] = u8(word);
      }
      break;
    }
  }
}

u16 load_word(const VdpState* v) {
  switch (v->code & 0xF) {
    case 4: {
      const unsigned index = v->address >> 1;
      return index < 40 ? v->vsram[index] : 0;
    }
    case 8:
      return v->cram[(v->address >> 1) & 63];
    default: {
      // Reads never swap, whatever the address parity.
      const unsigned a = v->address & 0xFFFE;
      return u16(v->vram[a] << 8 | v->vram[a + 1]);
    }
  }
}

void dma_copy(VdpState* v) {
  v->dma_busy = 1;
  u32 s = u32(v->reg[22]) << 8 | v->reg[21];
  const u16 inc = v->reg[15];
  for (u32 n = dma_length(v); n; --n) {
    v->vram[v->address] = v->vram[s];
    s = (s + 1) & 0xFFFF;
    v->address = u16(v->address + inc);
  }
  v->dma_busy = 0;
}

}  // namespace

void vdp_reset(VdpState* v) {
  std::memset(v, 0, sizeof(*v));
  g_dma_stall_cycles = 0;
  v->reg[15] = 2;
}

void vdp_control_write(VdpState* v, u16 word) {
  if (v->cmd_pending) {
    // Second command word; bits 15-14 do not matter here.
    v->cmd_pending = 0;
    v->address = u16(((word & 3) << 14) | (v->address & 0x3FFF));
    v->code = u8((((word >> 4) & 0xF) << 2) | (v->code & 3));
    record(v, kVdpEventCommand, v->code, 0, v->address, word, v->reg[15], 0, 0);
    vdp_dma(v);
    return;
  }
  if ((word & 0xC000) == 0x8000) {
    const int index = (word >> 8) & 31;
    if (index < 24) v->reg[index] = u8(word);
    // A register write carries no increment: its event holds only the
    // index and the byte.
    record(v, kVdpEventRegister, u8(index), 0, 0, word & 0xFF, 0, 0, 0);
    v->code = 0;
    return;
  }
  v->address = u16((v->address & 0xC000) | (word & 0x3FFF));
  v->code = u8((v->code & 0x3C) | (word >> 14));
  v->cmd_pending = 1;
}

void vdp_data_write(VdpState* v, u16 word) {
  v->cmd_pending = 0;
  record(v, kVdpEventData, v->code, v->fill_pending ? 3 : 0, v->address, word, v->reg[15], 0, 0);
  const u16 inc = v->reg[15];
  if (v->fill_pending) {
    // The first word lands whole (as a VRAM write); every later step writes
    // only its high byte, at the neighbouring byte of the address.
    const u8 saved_code = v->code;
    v->code = 1;
    store_word(v, word);
    v->code = saved_code;
    v->address = u16(v->address + inc);
    const u8 high = u8(word >> 8);
    for (u32 n = dma_length(v); n; --n) {
      v->vram[v->address ^ 1] = high;
      v->address = u16(v->address + inc);
    }
    v->fill_pending = 0;
    return;
  }
  store_word(v, word);
  v->address = u16(v->address + inc);
}

u16 vdp_data_read(VdpState* v) {
  const u16 word = load_word(v);
  v->cmd_pending = 0;
  v->address = u16(v->address + v->reg[15]);
  return word;
}

u16 vdp_data_peek(const VdpState* v) { return load_word(v); }

u16 vdp_hv_counter(const VdpState* v) {
  return u16(((v->line & 0xFF) << 8) | (v->hblank_flag ? 0 : 0x80));
}

void vdp_dma(VdpState* v) {
  if (!(v->code & 0x20)) return;
  if (!(v->reg[1] & 0x10)) {
    record(v, kVdpEventDmaDisabled, v->code, 1, v->address, 0, v->reg[15], dma_length_raw(v),
           dma_source_68k(v));
    return;
  }
  const u8 kind = v->reg[23] & 0xC0;
  if (kind == 0x80) {
    record(v, kVdpEventFillArmed, v->code, 0, v->address, 0, v->reg[15], dma_length_raw(v), 0);
    v->fill_pending = 1;
    return;
  }
  if (kind == 0xC0) {
    record(v, kVdpEventCopy, v->code, 0, v->address, 0, v->reg[15], dma_length_raw(v),
           u32(v->reg[22]) << 8 | v->reg[21]);
    dma_copy(v);
    return;
  }
  record(v, kVdpEventDma68k, v->code, v->dma_read ? 0 : 2, v->address, 0, v->reg[15],
         dma_length_raw(v), dma_source_68k(v));
  v->dma_busy = 1;
  vdp_dma_68k(v);
  v->dma_busy = 0;
}

void vdp_dma_68k(VdpState* v) {
  if (!v->dma_read) return;
  const u32 words = dma_length(v);
  const bool wide = v->reg[12] & 1;
  u32 rate;
  if ((v->reg[1] & 0x40) && !v->in_vblank) {
    rate = wide ? 18 : 16;
  } else {
    rate = wide ? 205 : 166;
  }
  g_dma_stall_cycles += u32(u64(words) * 488u / rate);
  u32 s = dma_source_68k(v);
  const u16 inc = v->reg[15];
  for (u32 n = words; n; --n) {
    // The source callback is the plain bus read; it must never yield, since
    // the transfer finishes inside the port write that started it.
    store_word(v, v->dma_read(v->dma_read_context, s));
    v->address = u16(v->address + inc);
    s = (s & 0xFE0000u) | ((s + 2) & 0x1FFFFu);
  }
}

u32 vdp_dma_stall_take() {
  const u32 c = g_dma_stall_cycles;
  g_dma_stall_cycles = 0;
  return c;
}
u32 vdp_dma_stall_get() { return g_dma_stall_cycles; }
void vdp_dma_stall_set(u32 cycles) { g_dma_stall_cycles = cycles; }
