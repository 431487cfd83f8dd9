// Shared set-up of the video-library tests: one fixture image with the
// 68000 code of the video routines and of the library routines they call,
// the VDP port words a run produced (from the VDP's event ring), and the
// instruction charges of a native run (without the DMA wait cycles that the
// bus adds for a transfer).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/system/routines.h"
#include "runtime/bus/machine_record.h"
#include "runtime/engine/scheduler_state.h"
#include "runtime/vdp/vdp.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(video_setup);
QVL_FIXTURE_BLOB(video_status);
QVL_FIXTURE_BLOB(video_dma);
QVL_FIXTURE_BLOB(video_fade);
QVL_FIXTURE_BLOB(video_sprites);
QVL_FIXTURE_BLOB(video_tiles);
QVL_FIXTURE_BLOB(video_text);
QVL_FIXTURE_BLOB(library);
QVL_FIXTURE_BLOB(arith32);

namespace vt {

// The image every video test starts from; tests add their data to it.
inline FixtureImage code_image() {
  FixtureImage img;
  img.put_blob(fixture_video_setup, fixture_video_setup_size);
  img.put_blob(fixture_video_status, fixture_video_status_size);
  img.put_blob(fixture_video_dma, fixture_video_dma_size);
  img.put_blob(fixture_video_fade, fixture_video_fade_size);
  img.put_blob(fixture_video_sprites, fixture_video_sprites_size);
  img.put_blob(fixture_video_tiles, fixture_video_tiles_size);
  img.put_blob(fixture_video_text, fixture_video_text_size);
  img.put_blob(fixture_library, fixture_library_size);
  img.put_blob(fixture_arith32, fixture_arith32_size);
  return img;
}

inline VdpState& vdp() { return g_machine.vdp; }

// The game's VDP configuration as setup_vdp leaves it: registers 0-18 and
// their shadow, and the plane size words.
constexpr u8 kRegisterDefaults[19] = {0x14, 0x74, 0x30, 0x2C, 0x07, 0x5E, 0x00, 0x00, 0x00, 0x00,
                                      0x01, 0x00, 0x81, 0x2E, 0x00, 0x02, 0x11, 0x00, 0xFF};

// Loads the image with the production dispatch table, configures the VDP
// as the game runs it and gives the registers recognisable values.
inline void load(const FixtureImage& img) {
  dh::load(img);
  for (u32 n = 0; n < 19; ++n) {
    vdp().reg[n] = kRegisterDefaults[n];
    dh::set_ram8(0xFF0014 + n, kRegisterDefaults[n]);
  }
  dh::set_ram16(0xFF0356, 64);
  dh::set_ram16(0xFF0358, 64);
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x11111111u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF4000u + 0x100u * u32(r);
}

inline u16 vram16(u32 a) { return u16(vdp().vram[a & 0xFFFF] << 8 | vdp().vram[(a + 1) & 0xFFFF]); }

// A data-port word in a port-word list.
constexpr u32 data(u16 w) { return 0x10000u | w; }

inline u32 event_mark() { return g_vdp_events.next_seq; }

// Control words (as written, both words of an address command) and data
// words (tagged with data()) since the mark, in order. A DMA's source reads
// are not port words and do not appear.
inline std::vector<u32> port_words(u32 mark) {
  std::vector<u32> out;
  for (u32 s = mark; s != g_vdp_events.next_seq; ++s) {
    const VdpEvent& e = g_vdp_events.entries[s & kVdpEventRingMask];
    switch (e.kind) {
      case kVdpEventRegister:
        out.push_back(0x8000u | u32(e.code) << 8 | (e.value & 0xFF));
        break;
      case kVdpEventCommand:
        out.push_back(u32((e.code & 3) << 14) | (e.address & 0x3FFF));
        out.push_back(e.value);
        break;
      case kVdpEventData:
        out.push_back(data(e.value));
        break;
      default:
        break;
    }
  }
  return out;
}

// Port words of a dh::run (native run first, then the interpreter's from
// the same start): both runs must have written the same words; returns
// the native run's.
inline std::vector<u32> run_words(u32 mark) {
  const std::vector<u32> all = port_words(mark);
  const size_t half = all.size() / 2;
  const std::vector<u32> native(all.begin(), all.begin() + half);
  const std::vector<u32> interp(all.begin() + half, all.end());
  EXPECT_EQ(native, interp) << "native and interpreted port words differ";
  return native;
}

// The routine's instruction charges (callees included) for one native run,
// entered as a JSR would enter it. DMA wait cycles are not among them.
inline u32 charges(NativeRoutine routine) {
  const u32 before = g_sched.cycle_acc;
  dh::run_native(routine);
  return g_sched.cycle_acc - before;
}

// Pushes the arguments, runs the routine natively and returns its charges;
// A7 is back where it was afterwards, as after the caller's clean-up.
inline u32 call(NativeRoutine routine, std::initializer_list<u32> args) {
  const u32 sp = g_regs.a[7];
  dh::push_args(args);
  const u32 n = charges(routine);
  g_regs.a[7] = sp;
  return n;
}

// Runs the routine both ways from the current state with these arguments;
// A7 is back where it was afterwards.
inline dh::Outcome both(u32 entry, NativeRoutine routine, std::initializer_list<u32> args) {
  const u32 sp = g_regs.a[7];
  dh::push_args(args);
  dh::Outcome o = dh::run(entry, routine);
  g_regs.a[7] = sp;
  return o;
}

}  // namespace vt
