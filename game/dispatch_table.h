// The production dispatch table: 145 entries sorted by 68000 address, then
// an all-zero terminator.
#pragma once
#include "runtime/engine/dispatch.h"

extern const DispatchEntry kDispatchTable[kDispatchEntryCount + 1];
