// Console timing in master clocks, shared by the frame loop, the bus's sound
// stamps and the sound-write queue.
#pragma once
#include "runtime/common/types.h"

constexpr u32 kMasterClocksPerLine = 3420;
constexpr u32 kLinesPerVideoFrame = 262;
constexpr u32 kMasterClocksPerFrame = kMasterClocksPerLine * kLinesPerVideoFrame;  // 896,040
