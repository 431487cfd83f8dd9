// Shared set-up of the bus tests: a freshly initialised machine, empty
// memories, a cleared scheduler record and an empty sound-write queue.
#pragma once
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/bus/bus.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "runtime/engine/fiber.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/vdp/vdp.h"
#include "tests/support/fixture_image.h"

inline void bus_test_reset() {
  std::memset(&g_work_ram, 0, sizeof g_work_ram);
  std::memset(&g_rom, 0, sizeof g_rom);
  std::memset(&g_regs, 0, sizeof g_regs);
  scheduler_state_reset();
  video_frame_count = 0;
  current_line = 0;
  line_start_clock = 0;
  z80_line_clock = 0;
  machine_init();
  audio_queue_reset();
  g_bus_ring = BusRing{};
  bus_set_write_observer(nullptr);
  bus_io_log_set(0);
}

// A game fiber that runs g_body once, sets g_done and then parks for good:
// tests drive it slice by slice from the scheduler side.
inline std::function<void()> g_body;
inline bool g_done;

inline void bus_test_fiber_main(void*) {
  g_body();
  g_done = true;
  for (;;) {
    g_sched.yield_reason = kYieldParked;
    fiber_switch(g_scheduler_fiber);
  }
}

// Makes the thread the scheduler fiber and a fresh game fiber for g_body;
// false when either cannot be had.
inline bool bus_test_fiber_start() {
  g_scheduler_fiber = fiber_convert_thread();
  if (!g_scheduler_fiber) return false;
  g_game_fiber = fiber_create(256 * 1024, 256 * 1024, bus_test_fiber_main, nullptr);
  if (!g_game_fiber) return false;
  g_sched.game_fiber_alive = 1;
  g_done = false;
  return true;
}

inline void bus_test_fiber_stop() {
  fiber_destroy(g_game_fiber);
  g_game_fiber = nullptr;
  g_sched.game_fiber_alive = 0;
}

inline void bus_test_load_rom(const FixtureImage& img) {
  std::memcpy(g_rom.bytes, img.bytes().data(), img.size());
  g_rom.size = u32(img.size());
}

// Every queued sound write, oldest first.
inline std::vector<AudioWriteEntry> queued_writes() {
  std::vector<AudioWriteEntry> out;
  AudioWriteEntry e;
  for (u64 i = 0; audio_queue_peek(i, &e); ++i) out.push_back(e);
  return out;
}

// The machine's stored bytes plus work RAM: what "changes nothing" compares.
inline std::vector<u8> machine_snapshot() {
  std::vector<u8> bytes(kMachineRecordSize + kWorkRamSize);
  machine_record_serialize(g_machine, bytes.data());
  std::memcpy(bytes.data() + kMachineRecordSize, g_work_ram.bytes, kWorkRamSize);
  return bytes;
}

// Offset of the first differing byte, -1 when equal (sizes must match).
inline long first_difference(const std::vector<u8>& a, const std::vector<u8>& b) {
  if (a.size() != b.size()) return long(a.size() < b.size() ? a.size() : b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return long(i);
  return -1;
}

// A test's name from its case's text: letters and digits kept, the rest '_'.
inline std::string case_test_name(const char* what) {
  std::string name;
  for (const char* p = what; *p; ++p) name += std::isalnum(u8(*p)) ? *p : '_';
  return name;
}
