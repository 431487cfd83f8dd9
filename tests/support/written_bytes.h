// A write observer for tests: every byte the bus reports (address, value and
// the frame's cycle count at the write), in the order reported.
#pragma once
#include <vector>

#include "runtime/common/types.h"

namespace test_writes {

struct WrittenByte {
  u32 address;
  u8 value;
  u32 frame_cycles;
};

// What record has been given since the test last cleared it.
inline std::vector<WrittenByte>& written() {
  static std::vector<WrittenByte> bytes;
  return bytes;
}
inline void record(u32 address, u8 value, u32 frame_cycles) {
  written().push_back({address, value, frame_cycles});
}

}  // namespace test_writes
