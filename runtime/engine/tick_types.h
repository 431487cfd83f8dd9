// Records exchanged between the host shell and the engine once per tick.
#pragma once
#include <cstddef>
#include <type_traits>

#include "runtime/common/types.h"

// Pad word bits (1 = pressed).
enum : u16 {
  kPadUp = 1u << 0,
  kPadDown = 1u << 1,
  kPadLeft = 1u << 2,
  kPadRight = 1u << 3,
  kPadB = 1u << 4,
  kPadC = 1u << 5,
  kPadA = 1u << 6,
  kPadStart = 1u << 7,
  kPadX = 1u << 8,
  kPadY = 1u << 9,
  kPadZ = 1u << 10,
  kPadMode = 1u << 11,
};

// The 20-byte per-tick input.
struct FrameInput {
  u16 pad[6];         // 0
  u8 six_button[2];   // 12  ports 0 and 1
  u16 zero;           // 14
  u32 active_ports;   // 16  bit n: port n present
};
static_assert(std::is_standard_layout_v<FrameInput>);
static_assert(offsetof(FrameInput, six_button) == 12);
static_assert(offsetof(FrameInput, zero) == 14);
static_assert(offsetof(FrameInput, active_ports) == 16);
static_assert(sizeof(FrameInput) == 20);

struct TickCallbacks {
  void (*pre)(void* user);
  void (*scanline)(void* context, int line, const u32* argb, int width);
  void* scanline_context;
  int (*post)(void* user);  // 0 ends the run
  void* user;
};

struct AudioBuffers {
  s16* fm;               // interleaved stereo frames
  u32 fm_capacity;       // in stereo frames (4,096)
  u32* fm_count_out;
  s16* psg;              // mono samples
  u32 psg_capacity;      // in samples (16,384)
  u32* psg_count_out;
};

constexpr u32 kFmBufferFrames = 4096;
constexpr u32 kPsgBufferSamples = 16384;
