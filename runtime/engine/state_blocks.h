// The engine's part of save files (the CPU block) and of the rollback blob
// (the "exec" and "sched" sections), and its part of the state digest.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/common/types.h"

constexpr size_t kCpuBlockSize = 93;
constexpr size_t kRegisterBlockSize = 76;
constexpr size_t kSchedSectionSize = 168;
constexpr size_t kExecSectionHeader = 12;

void cpu_block_write(FILE* file);
u32 cpu_block_read(FILE* file);
// The same 93 bytes to and from memory.
void cpu_block_store(u8* out);
u32 cpu_block_fetch(const u8* in);

size_t exec_section_save(u8* destination, size_t capacity);
int exec_section_load(const u8* source, size_t length);
size_t sched_section_save(u8* destination, size_t capacity);
int sched_section_load(const u8* source, size_t length);

u64 exec_digest(u64 digest);
void exec_digest_frame(u32 pending, u32 target, u64* digest);

int game_fiber_stack_bounds(uintptr_t* low, uintptr_t* high);
void glue_restart_game_fiber(u32 address);
