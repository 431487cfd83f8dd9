#include "runtime/engine/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/bus/machine_record.h"
#include "runtime/vdp/palette.h"
#include "runtime/vdp/vdp.h"
#include "tests/engine/engine_harness.h"

namespace {

// Work-RAM cells of the test program.
constexpr u32 kVblankFlag = 0xFF0010;
constexpr u32 kVblankCount = 0xFF0012;
constexpr u32 kLoopCount = 0xFF0020;
constexpr u32 kTailCount = 0xFF0022;
constexpr u32 kHblankCount = 0xFF0024;

u16 ram16(u32 a) { return u16(g_work_ram.bytes[a & 0xFFFF] << 8 | g_work_ram.bytes[(a + 1) & 0xFFFF]); }

void bump(u32 address) {
  u16 v = m68k_read16(address);
  m68k_charge(12);
  m68k_write16(address, u16(v + 1));
  m68k_charge(12);
}

void count_loop() { bump(kLoopCount); }
void jump_to_counter() {  // ends in a jump into $1200
  m68k_charge(10);
  tail_call(0x001200);
}
void tail_counter() { bump(kTailCount); }

// The main program: waits for the VBlank handler's flag like a game's frame
// wait, then runs one frame's work through the dispatcher.
u32 main_sr = 0x2000;
void game_main() {
  g_regs.sr = u16(main_sr);
  for (;;) {
    m68k_write16(kVblankFlag, 0);
    m68k_charge(16);
    while (m68k_read16(kVblankFlag) == 0) m68k_charge(10);
    call_with_frame(&count_loop);
    call_by_address(0x001100);
  }
}

int handler_line = -1;
u8 handler_in_vblank = 0;
u32 handler_z80_clock = 0xFFFFFFFF;  // z80_line_clock when the handler ran
u8 handler_z80_irq = 0;
void vblank_work() {
  handler_line = int(current_line);
  handler_in_vblank = g_machine.vdp.in_vblank;
  handler_z80_clock = z80_line_clock;
  handler_z80_irq = g_machine.z80.state & kZ80IrqLine;
  m68k_write16(kVblankFlag, 1);
  m68k_charge(16);
  bump(kVblankCount);
}
void hblank_work() { bump(kHblankCount); }

const DispatchEntry table[] = {
    {0x000200, 0, &eh::reset_routine}, {0x00032E, 0, &eh::hblank_routine},
    {0x00033C, 0, &eh::vblank_routine}, {0x001100, 0, &jump_to_counter},
    {0x001200, 0, &tail_counter},       {0, 0, nullptr},
};

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    main_sr = 0x2000;
    eh::start(&game_main, table, 5);
    eh::vblank_body = &vblank_work;
    eh::hblank_body = &hblank_work;
    g_machine.vdp.reg[1] = 0x60;  // display on, VBlank interrupt on
    handler_line = -1;
  }
};

TEST_F(Frame, GameRunsFrameAfterFrame) {
  u64 frames = g_sched.frame_count;
  u32 ticks = tick_counter_get();
  u32 video = video_frame_count;
  for (int i = 1; i <= 30; ++i) {
    ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(ram16(kVblankCount), i);
    EXPECT_EQ(handler_line, 224);
    EXPECT_EQ(handler_in_vblank, 1);
    EXPECT_EQ(g_sched.frame_cycles, 0u);
    // Between ticks only the reset routine's own frame is open, on the
    // suspended game fiber's stack.
    ASSERT_NE(dispatch_frames_head(), nullptr);
    EXPECT_EQ(dispatch_frames_head()->target, 0x000200u);
    EXPECT_EQ(dispatch_frames_head()->pending, 0u);
    EXPECT_EQ(dispatch_frames_head()->link, nullptr);
  }
  // The loop body runs once per VBlank, in the lines after it.
  EXPECT_EQ(ram16(kLoopCount), 30);
  EXPECT_EQ(ram16(kTailCount), 30);
  EXPECT_EQ(g_sched.frame_count, frames + 30);
  EXPECT_EQ(tick_counter_get(), ticks + 30);
  EXPECT_EQ(video_frame_count, video + 30);
  EXPECT_EQ(g_sched.bus_cycles, 0u);
}

struct Events {
  std::vector<int> seq;  // -1 pre, -2 post, n >= 0 scanline n
  std::vector<int> widths;
  int post_result = 1;
};

void on_pre(void* u) { static_cast<Events*>(u)->seq.push_back(-1); }
int on_post(void* u) {
  auto* e = static_cast<Events*>(u);
  e->seq.push_back(-2);
  return e->post_result;
}
void on_line(void* ctx, int line, const u32* argb, int width) {
  auto* e = static_cast<Events*>(ctx);
  e->seq.push_back(line);
  e->widths.push_back(width);
  if (width > 0) {
    EXPECT_EQ(argb[0], g_palette.argb[g_machine.vdp.reg[7] & 0x3F]);
  }
}

TEST_F(Frame, CallbacksInOrder) {
  Events e;
  TickCallbacks cb{&on_pre, &on_line, &e, &on_post, &e};
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, &cb), 1);
  ASSERT_EQ(e.seq.size(), 226u);
  EXPECT_EQ(e.seq.front(), -1);
  EXPECT_EQ(e.seq.back(), -2);
  for (int i = 0; i < 224; ++i) ASSERT_EQ(e.seq[size_t(i) + 1], i);
  for (int w : e.widths) EXPECT_GT(w, 0);

  // Interlace mode 2: active line i gives output lines 2i and 2i + 1.
  g_machine.vdp.reg[12] |= 0x06;
  e.seq.clear();
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, &cb), 1);
  ASSERT_EQ(e.seq.size(), 2u + 448u);
  EXPECT_EQ(e.seq[21], 20);
  EXPECT_EQ(e.seq[22], 21);
  EXPECT_EQ(e.seq[448], 447);
}

// A line target: the owner callback gets each line already in its own
// rows, with the same pixels it would have been handed; lines past the
// target's rows come through the loop's buffer; another callback never
// writes into the target.
struct Target {
  std::vector<u32> rows = std::vector<u32>(size_t(400) * 100, 0xDEADBEEFu);
  int in_place = 0, elsewhere = 0;
  bool pixels_ok = true;
};
Target* g_target = nullptr;
void on_line_in_target(void*, int line, const u32* argb, int width) {
  const u32* row = g_target->rows.data() + size_t(line) * 400;
  if (line < 100 && argb == row)
    ++g_target->in_place;
  else
    ++g_target->elsewhere;
  for (int x = 0; x < width; ++x)
    if (argb[x] != g_palette.argb[g_machine.vdp.reg[7] & 0x3F]) g_target->pixels_ok = false;
}

TEST_F(Frame, LinesGoStraightIntoTheOwnersTarget) {
  Target t;
  g_target = &t;
  palette_update(nullptr, 5, 0x0E42);
  g_machine.vdp.reg[7] = 5;  // backdrop: the display is on, the planes empty
  frame_set_line_target(&on_line_in_target, t.rows.data(), 400, 100);
  TickCallbacks cb{nullptr, &on_line_in_target, nullptr, nullptr, nullptr};
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, &cb), 1);
  EXPECT_EQ(t.in_place, 100);
  EXPECT_EQ(t.elsewhere, 124);
  EXPECT_TRUE(t.pixels_ok);
  EXPECT_EQ(t.rows[0], g_palette.argb[5]);
  const int w = vdp_output_width(&g_machine.vdp);
  ASSERT_LT(w, 400);
  EXPECT_EQ(t.rows[size_t(99 * 400 + w - 1)], g_palette.argb[5]);
  EXPECT_EQ(t.rows[size_t(99 * 400 + w)], 0xDEADBEEFu);  // past the line's width

  // Another callback: the target stays as it was.
  std::fill(t.rows.begin(), t.rows.end(), 0xDEADBEEFu);
  Events e;
  TickCallbacks other{nullptr, &on_line, &e, nullptr, nullptr};
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, &other), 1);
  EXPECT_EQ(e.seq.size(), 224u);
  EXPECT_EQ(t.rows[0], 0xDEADBEEFu);

  // Narrower than the line: through the loop's buffer.
  t.in_place = t.elsewhere = 0;
  frame_set_line_target(&on_line_in_target, t.rows.data(), w - 1, 100);
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, &cb), 1);
  EXPECT_EQ(t.in_place, 0);
  EXPECT_EQ(t.elsewhere, 224);
  EXPECT_EQ(t.rows[0], 0xDEADBEEFu);
  frame_set_line_target(nullptr, nullptr, 0, 0);
  g_target = nullptr;
}

TEST_F(Frame, PostReturningZeroStopsBeforeTheBookkeeping) {
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  Events e;
  e.post_result = 0;
  TickCallbacks cb{nullptr, nullptr, nullptr, &on_post, &e};
  u64 frames = g_sched.frame_count;
  u32 ticks = tick_counter_get();
  EXPECT_EQ(gameplay_tick(nullptr, nullptr, &cb), 0);
  EXPECT_EQ(g_sched.frame_count, frames);
  EXPECT_EQ(tick_counter_get(), ticks);
  EXPECT_GT(g_sched.frame_cycles, 262u * 400u);  // carried into the next call
  EXPECT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(g_sched.frame_cycles, 0u);
}

TEST_F(Frame, InputIsInstalledAndKeptForTicksWithout) {
  FrameInput in{};
  in.pad[0] = kPadA | kPadStart;
  in.pad[1] = kPadLeft;
  in.six_button[0] = 1;
  in.active_ports = 3;
  ASSERT_EQ(gameplay_tick(&in, nullptr, nullptr), 1);
  EXPECT_EQ(g_machine.bus.port_buttons[0], kPadA | kPadStart);
  EXPECT_EQ(g_machine.bus.port_buttons[1], kPadLeft);
  EXPECT_EQ(g_machine.bus.six_button[0], 1);
  EXPECT_EQ(g_machine.bus.six_button[1], 0);
  g_machine.bus.port_buttons[0] = 0;
  g_machine.bus.six_button[0] = 0;
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(g_machine.bus.port_buttons[0], kPadA | kPadStart);
  EXPECT_EQ(g_machine.bus.six_button[0], 1);
  EXPECT_EQ(tick_input_state()->active_ports, 3u);
  FrameInput other{};
  other.pad[0] = kPadB;
  tick_input_set(&other);
  tick_input_set(nullptr);
  EXPECT_EQ(tick_input_state()->pad[0], kPadB);
}

TEST_F(Frame, MaskedVblankRunsAfterTheSliceThatLowersTheMask) {
  static int lowered_line = -1;
  static u32 pending_seen = 0;
  lowered_line = -1;
  pending_seen = 0;
  eh::program = [] {
    g_regs.sr = 0x2700;
    for (;;) {
      eh::step_with_bus(8);
      if (g_regs.sr == 0x2700 && current_line >= 230) {
        pending_seen = g_sched.pending_vblank;
        g_regs.sr = 0x2500;
        lowered_line = int(current_line);
      }
    }
  };
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(pending_seen, 1u);
  EXPECT_EQ(lowered_line, 230);
  EXPECT_EQ(handler_line, 230);
  EXPECT_EQ(handler_in_vblank, 1);  // forced on inside the handler
  EXPECT_EQ(ram16(kVblankCount), 1);
}

// Within a line: slice, pending-VBlank check, Z80, then the line's own
// interrupts. The Z80 runs JR $ (12 cycles), so its last step in a line
// starts at cycle 216.
TEST_F(Frame, LineOrderSliceDeliveryZ80ThenInterrupts) {
  BusRecord& bus = g_machine.bus;
  auto run_z80 = [&] {
    bus.z80_ram[0] = 0x18;
    bus.z80_ram[1] = 0xFE;
    bus.reset_off = 1;
    bus.busreq = 0;
    g_machine.z80.state = 0;
    g_machine.z80.line_carry = 0;
  };
  run_z80();
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(handler_line, 224);
  EXPECT_EQ(handler_z80_clock, 216u * 15u);  // after the Z80's part of the line
  EXPECT_NE(handler_z80_irq, 0);             // the Z80's IRQ line goes up first

  // A VBlank held back by the mask runs before the Z80's part of the line
  // whose slice lowered the mask.
  main_sr = 0x2700;
  eh::start(&game_main, table, 5);
  eh::vblank_body = &vblank_work;
  g_machine.vdp.reg[1] = 0x60;
  run_z80();
  eh::program = [] {
    g_regs.sr = 0x2700;
    for (;;) {
      eh::step_with_bus(8);
      if (current_line >= 230) g_regs.sr = 0x2500;
    }
  };
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(handler_line, 230);
  EXPECT_EQ(handler_z80_clock, 0u);
}

// Without a scanline callback no line is rendered, but the sprite pass still
// runs: 17 sprites on one line of a 32-cell screen overflow, and two opaque
// ones on the same pixels collide.
TEST_F(Frame, SpriteStatusChangesWithoutAScanlineCallback) {
  for (bool with_callback : {false, true}) {
    eh::start(&game_main, table, 5);
    eh::vblank_body = &vblank_work;
    VdpState& v = g_machine.vdp;
    v.reg[1] = 0x60;
    v.reg[5] = 0xBC00 / 0x200;
    v.reg[12] = 0;  // 32 cells: 16 sprites per line
    for (u32 i = 0x20; i < 0x40; ++i) v.vram[i] = 0x11;  // tile 1 opaque
    for (u32 i = 0; i < 17; ++i) {
      u8* e = &v.vram[0xBC00 + i * 8];
      const u32 x = 128 + (i < 2 ? 0 : 8 * i);  // sprites 0 and 1 overlap
      e[0] = 0;
      e[1] = 128 + 10;  // line 10
      e[2] = 0;         // 1 x 1 cell
      e[3] = u8(i < 16 ? i + 1 : 0);
      e[4] = 0;
      e[5] = 1;  // tile 1
      e[6] = u8(x >> 8);
      e[7] = u8(x);
    }
    v.sprite_overflow = 0;
    v.sprite_collision = 0;
    Events e;
    TickCallbacks cb{nullptr, &on_line, &e, nullptr, nullptr};
    ASSERT_EQ(gameplay_tick(nullptr, nullptr, with_callback ? &cb : nullptr), 1);
    SCOPED_TRACE(with_callback);
    EXPECT_EQ(e.seq.size(), with_callback ? 224u : 0u);
    EXPECT_EQ(v.sprite_overflow, 1);
    EXPECT_EQ(v.sprite_collision, 1);
  }
}

TEST_F(Frame, HblankEveryLineOrDroppedByTheMask) {
  g_machine.vdp.reg[0] |= 0x10;  // HBlank interrupt on
  g_machine.vdp.reg[10] = 0;     // every active line
  main_sr = 0x2300;
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  // The game fiber is first entered in line 0's slice; every active line's
  // HBlank then runs.
  EXPECT_EQ(ram16(kHblankCount), 224);
  eh::start(&game_main, table, 5);
  eh::vblank_body = &vblank_work;
  eh::hblank_body = &hblank_work;
  g_machine.vdp.reg[0] |= 0x10;
  g_machine.vdp.reg[1] = 0x60;
  main_sr = 0x2400;
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(ram16(kHblankCount), 0);
  EXPECT_EQ(ram16(kVblankCount), 1);
}

TEST_F(Frame, Z80ResetHoldsAndReleasesAtPcZero) {
  Z80State& z = g_machine.z80;
  BusRecord& bus = g_machine.bus;
  // Held in reset: nothing runs and the carry stays.
  bus.reset_off = 0;
  z.line_carry = 5;
  z.pc = 0x0123;
  u32 clock = z.line_clock;
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(z.line_carry, 5u);
  EXPECT_EQ(z.pc, 0x0123);
  EXPECT_EQ(z.line_clock, clock + 896040u);

  // Released after a reset pulse: starts at 0 with interrupts off. The
  // program at 0 is JR $ (12 cycles), so the Z80 stays at 0.
  bus.z80_ram[0] = 0x18;
  bus.z80_ram[1] = 0xFE;
  z.state = kZ80Iff1 | kZ80Iff2;
  z.im = 1;
  bus.reset_pending = 1;
  bus.reset_off = 1;
  bus.busreq = 0;
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(bus.reset_pending, 0);
  EXPECT_EQ(z.pc, 0);
  EXPECT_EQ(z.state & (kZ80Iff1 | kZ80Iff2), 0);
  EXPECT_EQ(z.im, 0);
  EXPECT_LT(z.line_carry, 12u);
}

}  // namespace
