// Two execution contexts on the main thread: the converted thread (the
// scheduler fiber) and created fibers (only the game fiber) on engine-owned,
// fully committed stacks with a no-access guard region at the low end.
// Switching is allowed only between the thread fiber and a created fiber.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/common/types.h"

constexpr u32 kFiberMagic = 0x46494252;          // 'FIBR'
constexpr u32 kFiberSnapshotMagic = 0x46534E50;  // 'FSNP'
constexpr u32 kFiberSnapshotVersion = 1;
constexpr size_t kFiberContextSize = 272;
constexpr size_t kFiberSnapshotHeader = 320;     // header + context
constexpr size_t kFiberSnapshotBelowSp = 256;    // bytes kept below the saved sp

// Saved machine context of a suspended coroutine: return address, stack
// pointer (second word), callee-saved registers, MXCSR and the x87 control
// word, padded to 272 bytes.
struct FiberContext {
  u64 rip;      // 0
  u64 rsp;      // 8
  u64 rbx;      // 16
  u64 rbp;      // 24
  u64 r12;      // 32
  u64 r13;      // 40
  u64 r14;      // 48
  u64 r15;      // 56
  u32 mxcsr;    // 64
  u16 x87_cw;   // 68
  u16 pad_70;   // 70
  u64 reserved[25];  // 72..271, kept zero
};
static_assert(sizeof(FiberContext) == kFiberContextSize);

// Coroutine states.
enum : u32 {
  kCoroDead = 0,
  kCoroNormal = 1,
  kCoroRunning = 2,
  kCoroSuspended = 3,
};

struct FiberCoroutine;

struct FiberRecord {
  u32 magic;                // kFiberMagic while valid, 0 after destruction
  u32 is_thread;
  FiberCoroutine* coroutine;  // at the start of the allocation; null for the thread
  void (*entry)(void* user);  // contracted never to return
  void* user;
  u8* base;
  u64 total_size;           // header + guard + stack
  u64 header_size;
  u64 page_size;
  u64 guard_size;
  u8* stack_low;            // lowest usable stack byte
  u8* stack_high;           // top of the stack
};

FiberRecord* fiber_convert_thread();
FiberRecord* fiber_create(size_t stack_size, size_t min_stack_size,
                          void (*entry)(void* user), void* user);
FiberRecord* fiber_current();
void fiber_switch(FiberRecord* target);
void fiber_destroy(FiberRecord* record);
void fiber_free_thread();
int fiber_reset(FiberRecord* record, void (*entry)(void* user), void* user);
int fiber_stack_bounds(const FiberRecord* record, uintptr_t* low, uintptr_t* high);

size_t fiber_snapshot_bound(FiberRecord* record);
size_t fiber_snapshot_save(FiberRecord* record, u8* out, size_t capacity);
// 0 on success; -1 unusable record or state, -2 malformed snapshot, -3 taken
// from another stack, -4 inconsistent contents.
int fiber_snapshot_load(FiberRecord* record, const u8* in, size_t length);

// Counts the times a fiber's saved context was made or replaced other than by
// a switch (create, reset, snapshot load, destroy): whoever keeps a pointer
// into a suspended fiber's stack compares it to know the frame still stands.
extern u64 g_fiber_context_epoch;
inline u64 fiber_context_epoch() { return g_fiber_context_epoch; }

// Coroutine state and saved context of a created fiber (null for others).
u32 fiber_coroutine_state(const FiberRecord* record);
const FiberContext* fiber_saved_context(const FiberRecord* record);

[[noreturn]] void fiber_fatal(const char* text);
