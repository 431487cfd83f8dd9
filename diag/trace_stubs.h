// Dumps of the chip-write ring, the sound ring and the Z80 RAM. The tracing
// that would fill them is not part of this build: each entry answers with
// one line on standard error and touches no file.
#pragma once

// Each writes its dump into path. Returns nullptr when the file holds the
// whole dump, otherwise the reason it does not (kTraceNotCompiledIn here),
// so that whoever asked can be told what happened.
const char* chip_ring_dump(const char* path);
const char* snd_ring_dump(const char* path);
const char* z80_ram_dump(const char* path);

inline constexpr const char* kTraceNotCompiledIn = "trace not compiled in";
