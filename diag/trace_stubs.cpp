// The three dump entries that answer without a trace to dump.
#include "diag/trace_stubs.h"

#include <cstdio>

const char* chip_ring_dump(const char*) {
  std::fputs("[CHIP] trace not compiled in (build with QVL_DEV_TRACE=ON)\n", stderr);
  return kTraceNotCompiledIn;
}

const char* snd_ring_dump(const char*) {
  std::fputs("[SND] trace not compiled in (build with QVL_DEV_TRACE=ON)\n", stderr);
  return kTraceNotCompiledIn;
}

const char* z80_ram_dump(const char*) {
  std::fputs("[SND] z80 dump not compiled in (build with QVL_DEV_TRACE=ON)\n", stderr);
  return kTraceNotCompiledIn;
}
