// Dumps of the chip-write ring, the sound ring and the Z80 RAM. The tracing
// that would fill them is not part of this build: each entry answers with
// one line on standard error and touches no file.
#pragma once

void chip_ring_dump(const char* path);
void snd_ring_dump(const char* path);
void z80_ram_dump(const char* path);
