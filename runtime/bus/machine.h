// The machine record's power-on state, its save-file block and its rollback
// "machine" section. Loads never take callback or pointer words from the
// data: the live ones are re-installed, and the loaded values are checked
// before anything is changed.
#pragma once
#include <cstdio>

#include "runtime/bus/machine_record.h"
#include "runtime/common/types.h"

constexpr size_t kMachineBlockSize = kMachineRecordSize + 8;  // + frame count
constexpr size_t kMachineSectionSize = 90600;

void machine_init();

// Save-file block: the record (pointer words zero) then video_frame_count as
// a 64-bit value. 1 on success, 0 on a short write or read or a refused block;
// a refused load leaves the machine untouched.
int machine_save_file(std::FILE* file);
int machine_load_file(std::FILE* file);

// Rollback section: 90,600 bytes. A null destination asks for the size; a
// smaller capacity gives 0. Load: 1, or 0 (machine untouched) for a null
// source, a length other than 90,600 or values the machine cannot hold.
size_t machine_section_save(u8* destination, size_t capacity);
int machine_section_load(const u8* source, size_t length);

// Explicit serializer of the record: writes kMachineRecordSize bytes with
// every pointer word and padding byte zero.
void machine_record_serialize(const MachineRecord& record, u8* out);
// The inverse: reads every non-pointer field; pointer words and padding are
// left zero. Returns 1 when the values pass machine_record_check, else 0 (the
// record is then not written).
int machine_record_deserialize(const u8* in, MachineRecord* record);
// Checks values a load must never accept (SRAM window geometry, bank width,
// VDP command state, Z80 interrupt mode). Prints one "[LOAD]" line naming the
// first failure and returns 0; 1 when the record is acceptable.
int machine_record_check(const MachineRecord& record);

// Re-installs the callbacks and pointer words of the live record (VDP DMA read
// and CRAM callbacks, bus VDP reference, Z80 callbacks and user) and, when
// rebuild_palette is non-zero, rebuilds the palette from CRAM.
void machine_rewire(int rebuild_palette);

static_assert(kMachineBlockSize == 90584);
static_assert(kMachineSectionSize == kMachineRecordSize + 24);
