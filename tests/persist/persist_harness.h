// Test machine of the persistence tests: the engine harness running a small
// game whose every frame depends on the pad and on its own history, and
// which writes work RAM, VRAM, Z80 RAM and both sound chips. Its frame
// counter and running value live on the game fiber's native stack across
// yields, so a restore that missed the fiber stack shows in the next frame.
#pragma once
#include <string>
#include <vector>

#include "persist/rollback.h"
#include "persist/state_digest.h"
#include "runtime/engine/frame.h"
#include "runtime/sound/audio_chips.h"
#include "runtime/sound/audio_queue.h"
#include "tests/engine/engine_harness.h"

namespace ph {

constexpr u32 kFlag = 0xFF0010;

inline void vram_write16(u16 address, u16 value) {
  const u32 command = 0x40000000u | (u32(address & 0x3FFF) << 16) | (address >> 14);
  m68k_write16(0xC00004, u16(command >> 16));
  m68k_write16(0xC00004, u16(command));
  m68k_write16(0xC00000, value);
  m68k_charge(36);
}

inline void program() {
  u32 frame = 0;
  u16 acc = 0x1234;
  g_regs.sr = 0x2000;
  m68k_write8(0xA10009, 0x40);  // TH of port 1 is an output
  for (;;) {
    m68k_write16(kFlag, 0);
    m68k_charge(16);
    while (m68k_read16(kFlag) == 0) m68k_charge(10);
    m68k_write8(0xA10003, 0x40);
    const u8 pad = m68k_read8(0xA10003);
    acc = u16(acc * 31u + pad + frame);
    m68k_write16(0xFF0100 + (frame & 0x7F) * 2, acc);
    vram_write16(u16(0x2000 + (frame & 0xFF) * 2), acc);
    m68k_write8(0xA00100 + (frame & 0xFF), u8(acc));
    m68k_write8(0xC00011, u8(0x80 | (acc & 0x0F)));
    m68k_write8(0xC00011, u8(acc >> 4 & 0x3F));
    m68k_write8(0xA04000, 0x30);
    m68k_write8(0xA04001, u8(acc));
    g_regs.d[2] = acc;
    g_regs.d[3] = frame;
    m68k_charge(200);
    ++frame;
  }
}

inline void vblank() {
  m68k_write16(kFlag, 1);
  m68k_charge(16);
}

// A fresh machine running the program; the game fiber is created, not yet
// entered. Sound chips, queue and tick state start cleared.
inline void start() {
  eh::start(&program);
  eh::vblank_body = &vblank;
  g_machine.vdp.reg[1] = 0x60;  // display on, VBlank interrupt on
  g_machine.vdp.reg[15] = 2;    // VRAM address step
  audio_chips_init();
  audio_queue_reset();
  FrameInput none{};
  tick_input_set(&none);
  tick_counter_set(0);
  video_frame_count = 0;
}

inline FrameInput input_for(u32 i) {
  FrameInput in{};
  in.pad[0] = u16((i * 7u) & 0x3F);
  in.active_ports = 1;
  return in;
}

inline bool tick(u32 i) {
  FrameInput in = input_for(i);
  return gameplay_tick(&in, nullptr, nullptr) == 1;
}

inline std::vector<u8> save_blob() {
  std::vector<u8> blob(rb_state_size());
  const u64 n = rb_state_save(blob.data(), blob.size());
  blob.resize(n);
  return blob;
}

inline StateDigest digest() {
  StateDigest d;
  rb_state_digest(&d);
  return d;
}

inline bool same(const StateDigest& a, const StateDigest& b) {
  if (a.combined != b.combined) return false;
  for (u32 i = 0; i < kDigestPartCount; ++i)
    if (a.part[i] != b.part[i]) return false;
  return true;
}

// Part names that differ between two digests, for messages.
inline std::string differing(const StateDigest& a, const StateDigest& b) {
  std::string out;
  for (u32 i = 0; i < kDigestPartCount; ++i)
    if (a.part[i] != b.part[i])
      out += std::string(out.empty() ? "" : ",") + digest_part_name(int(i));
  return out.empty() ? "(none)" : out;
}

}  // namespace ph
