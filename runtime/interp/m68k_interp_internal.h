// Interpreter pieces shared between its own source files only.
#pragma once
#include "runtime/common/types.h"

// One bit per word address below $400000.
constexpr u32 kCoverageBytes = 0x40000;
extern u8* g_coverage_bitmap;
void m68k_interp_coverage_clear();
