// Crash reports: a fixed block of text (reason, frame, last bus access, 68000
// registers, a scan of the 68000 stack for return addresses, the execution
// trail, the symbol table's state) written to standard error and appended,
// under a time stamp, to last_error.log in the process's current directory.
// Callers end the process themselves afterwards.
#pragma once
#include <cstdio>

#include "runtime/common/types.h"

struct M68kRegisterFile;

// reason may be null ("(unspecified)"); registers may be null (no register
// and stack-walk sections).
void crash_report(const char* reason, const M68kRegisterFile* registers, u32 address,
                  int is_write, u64 frame);
void crash_report_write(std::FILE* out, const char* reason, const M68kRegisterFile* registers,
                        u32 address, int is_write, u64 frame);

// Symbol table from annotations_from_disasm.csv ("address,name[,...]" lines,
// address in hex). Replaces the table and returns the number of symbols; 0
// for a null path or a file that cannot be opened (the table then stays).
int crash_report_load_symbols(const char* path);

struct SymbolEntry {
  u32 address;
  char* name;  // owned by the table until the next load
};
struct SymbolTable {
  SymbolEntry* entries;  // sorted by address; null when nothing was loaded
  s32 count;
};
extern SymbolTable g_symbol_table;
int symbol_compare(const SymbolEntry* a, const SymbolEntry* b);

// "$%06X", "$%06X name" or "$%06X name+dist" (within 512 bytes above the
// symbol) into out, cut to size - 1 characters; returns the full length.
int symbol_format(char* out, size_t size, u32 address);
// Name of the symbol at or 1..256 bytes below the address, else null.
const char* symbol_lookup_near(u32 address);

// Ring of recent 68000 block transitions (nothing in this build records
// into it, so reports show it empty).
struct ExecutionTrail {
  u32 entries[64];
  u32 next_index;  // newest entry at (next_index - 1) mod 64
  u32 total;
};
extern ExecutionTrail g_execution_trail;
// Copies the newest min(total, 64, capacity) entries, oldest first; stores
// the trail's total through total when given. Returns the number copied.
u32 crash_trail_copy(u32* out, u32 capacity, u32* total);
