// Per-frame host work outside the emulation: the colour model, the frame
// hash, the input record and the presentation plan.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/color_model.h"
#include "host/input.h"
#include "host/mouse_menu.h"
#include "host/present.h"
#include "host/records.h"
#include "host/settings.h"

namespace {

// Builds a 512 by 480 buffer of opaque pixels from a linear congruential sequence with a fixed
// seed, so every call gives the same frame: the top byte is forced to 0xFF and the low 24 bits
// come from seed >> 8.
std::vector<u32> test_frame() {
  std::vector<u32> fb(512 * 480);
  u32 seed = 12345;
  for (u32& p : fb) {
    seed = seed * 1103515245u + 12345u;
    p = 0xFF000000u | (seed >> 8);
  }
  return fb;
}

void BM_ColorModelApply(benchmark::State& state) {
  static ColorModel table;
  color_model_build(&table, kColorCrt, 0);
  std::vector<u32> src = test_frame(), dst(512 * 480);
  for (auto _ : state) {
    // Only the 320 by 224 area is converted; 512 is the row stride of both buffers.
    color_model_apply(&table, src.data(), dst.data(), 320, 224, 512);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * 320 * 224);
}
BENCHMARK(BM_ColorModelApply);

void BM_ColorModelBuildCrt(benchmark::State& state) {
  static ColorModel table;
  for (auto _ : state) {
    color_model_build(&table, kColorCrt, 0);
    benchmark::DoNotOptimize(table.entry);
  }
}
BENCHMARK(BM_ColorModelBuildCrt);

void BM_FramebufferHash(benchmark::State& state) {
  std::vector<u32> fb = test_frame();
  for (auto _ : state) benchmark::DoNotOptimize(framebuffer_hash_of(fb.data(), 320, 224, 512));
  // Each iteration hashes 320 * 224 * 4 = 286,720 bytes.
  state.SetBytesProcessed(state.iterations() * 320 * 224 * 4);
}
BENCHMARK(BM_FramebufferHash);

void BM_FrameInputBuild(benchmark::State& state) {
  input_defaults_init();
  settings_defaults();
  static u8 keys[512];
  // One key held down, fed through the test hook in place of the real keyboard.
  keys[29] = 1;
  input_set_keyboard_for_test(keys, 512);
  // All six gamepad slots report nothing attached.
  static const bool attached[6] = {};
  input_set_gamepads_for_test(attached, nullptr);
  g_script_start = 100;
  FrameInput in;
  u32 f = 0;
  for (auto _ : state) {
    // The tick frame advances each iteration, so each build sees a new frame number.
    g_current_tick_frame = f++;
    frame_input_build(&in);
    benchmark::DoNotOptimize(in);
  }
  // Clears the test hooks so later code reads real devices again.
  input_set_keyboard_for_test(nullptr, 0);
  input_set_gamepads_for_test(nullptr, nullptr);
}
BENCHMARK(BM_FrameInputBuild);

void BM_PresentPlan(benchmark::State& state) {
  PresentInputs in{3, 256, 0, 1, 40, 8, 398, 224, 320, 224};
  PresentPlan plan;
  for (auto _ : state) {
    present_plan_frame(&plan, in, PresentRect{0, 0, 320, 224});
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_PresentPlan);

void BM_MouseMenuStep(benchmark::State& state) {
  MouseMenuState st;
  mouse_menu_reset(&st);
  MouseMenuResult r;
  int y = 0;
  for (auto _ : state) {
    // y++ & 63 moves the pointer's y over 40 to 103 and then wraps back to 40.
    mouse_menu_step(&st, MouseMenuView{0, 0, 1, 256, 0x0036F8, 0x00E862}, 0, 40 + (y++ & 63), 0, 0, &r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MouseMenuStep);

}  // namespace
