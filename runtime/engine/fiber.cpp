/*
 * Runs stackful fibers beside the thread on x86-64: the thread becomes a record once, and each
 * created fiber is one mapping holding a header with the coroutine state, a PROT_NONE guard, and
 * the stack above it. fiber_switch moves only between the thread and a created fiber, bringing
 * coroutine states, the running chain and AddressSanitizer's idea of the current stack up to date
 * before the swap. A suspended fiber can be saved as a little-endian snapshot of its saved
 * registers and the live top of its stack, and loaded back only into the same stack addresses.
 * g_fiber_context_epoch changes on create, destroy, reset and a successful load.
 */
#include "runtime/engine/fiber.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/common/le.h"

// GCC announces AddressSanitizer with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QVL_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVL_FIBER_ASAN 1
#endif
#endif
#ifdef QVL_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#endif

// Both are defined outside C++; a new coroutine's first rip points at qvl_fiber_start.
extern "C" void qvl_fiber_swap(FiberContext* save, const FiberContext* load);
extern "C" void qvl_fiber_start();

namespace {

// ---- The coroutine kit: a stackful coroutine placed at the start of the
// fiber's allocation, resumed from and yielding to the thread fiber.

enum CoroResult {
  // Used only to pick the text kit_failure prints; kCoroSuccess is 0.
  kCoroSuccess = 0,
  kCoroGenericError,
  kCoroInvalidPointer,
  kCoroInvalidCoroutine,
  kCoroNotSuspended,
  kCoroNotRunning,
  kCoroStackOverflow,
};

const char* coro_result_text(CoroResult r) {
  switch (r) {
    case kCoroSuccess: return "No error";
    case kCoroGenericError: return "Generic error";
    case kCoroInvalidPointer: return "Invalid pointer";
    case kCoroInvalidCoroutine: return "Invalid coroutine";
    case kCoroNotSuspended: return "Coroutine not suspended";
    case kCoroNotRunning: return "Coroutine not running";
    case kCoroStackOverflow: return "Stack overflow";
  }
  return "Unknown error";
}

// Stored in each coroutine and compared at every yield; any other value there means the structure
// was overwritten.
constexpr u64 kCoroGuardValue = 0x7E3A5C91D2B4F068ull;
// The control values a fresh x86-64 thread starts with: all floating-point exceptions masked,
// round to nearest.
constexpr u32 kDefaultMxcsr = 0x1F80;
constexpr u16 kDefaultX87Cw = 0x037F;
// The coroutine structure must fit below this offset of the header.
constexpr size_t kCoroStructLimit = 695 & ~size_t(15);
// Rounded up to whole pages in fiber_create: with 4096-byte pages the header takes 4096 bytes.
constexpr size_t kHeaderMin = 704;

}  // namespace

// Lives at the base of the fiber's mapping. context holds the fiber's registers while it is
// suspended, which snapshots read and write; back_context holds the thread's while the fiber runs.
struct FiberCoroutine {
  FiberContext context;       // the coroutine's own saved context
  FiberContext back_context;  // where a yield returns to
  // kCoroSuspended, kCoroRunning, kCoroNormal or kCoroDead, moved by fiber_switch, fiber_destroy,
  // fiber_reset and snapshot loads.
  u32 state;
  u32 pad;
  FiberCoroutine* prev;       // coroutine that was running when this was resumed
  void (*func)(FiberCoroutine*);
  void* user_data;
  u8* stack_base;             // the stack region handed to the kit (guard included)
  u64 stack_size;
  u8* storage;
  u64 storage_size;
  u64 guard_value;
};
static_assert(sizeof(FiberCoroutine) <= kCoroStructLimit);

namespace {

// s_thread is the converted thread's record, s_current the record now running, and s_running the
// coroutine now running, null while the thread runs.
FiberRecord* s_thread = nullptr;
FiberRecord* s_current = nullptr;
FiberCoroutine* s_running = nullptr;

void coro_main(FiberCoroutine* co) { co->func(co); }

CoroResult coro_init(FiberCoroutine* co, void (*func)(FiberCoroutine*), void* user,
                     u8* storage, u64 storage_size, u8* stack_base, u64 stack_size) {
  // Stacks under 4096 bytes are refused; fiber_create's guard alone is larger.
  if (!co || !func || !stack_base || stack_size < 4096) return kCoroInvalidPointer;
  std::memset(co, 0, sizeof *co);
  co->func = func;
  co->user_data = user;
  co->storage = storage;
  co->storage_size = storage_size;
  co->stack_base = stack_base;
  co->stack_size = stack_size;
  co->guard_value = kCoroGuardValue;
  co->context.rip = reinterpret_cast<u64>(&qvl_fiber_start);
  // The stack grows down from its top, aligned down to 16 bytes.
  co->context.rsp = (reinterpret_cast<u64>(stack_base) + stack_size) & ~u64(15);
  // rbx and r12 carry the coroutine and coro_main into qvl_fiber_start.
  co->context.rbx = reinterpret_cast<u64>(co);
  co->context.r12 = reinterpret_cast<u64>(&coro_main);
  co->context.mxcsr = kDefaultMxcsr;
  co->context.x87_cw = kDefaultX87Cw;
  co->state = kCoroSuspended;
  return kCoroSuccess;
}

[[noreturn]] void kit_failure(const char* what, CoroResult r) {
  std::fprintf(stderr, "[fiber] coro: %s\n", what);
  fiber_fatal(coro_result_text(r));
}

// Under AddressSanitizer the shadow of a fiber stack describes the frames
// that live there. When those frames are discarded wholesale (a fresh or reset
// coroutine, a stack replaced by a snapshot, an unmapped stack whose addresses
// may be reused) their redzones must not outlive them.
void stack_forget_frames(const FiberRecord* r) {
#ifdef QVL_FIBER_ASAN
  // The whole usable stack, stack_low to stack_high; the guard pages below are not touched.
  __asan_unpoison_memory_region(r->stack_low, size_t(r->stack_high - r->stack_low));
#else
  (void)r;
#endif
}

// A snapshot copies a suspended stack as raw bytes, redzones of live frames
// included, which a checked copy would report as overflows.
#ifdef QVL_FIBER_ASAN
[[gnu::no_sanitize_address, gnu::noinline]] void stack_copy_out(u8* out, uintptr_t from,
                                                                 size_t n) {
  // Byte by byte through volatile, in a function ASan does not instrument and that is never
  // inlined into one it does.
  const volatile u8* s = reinterpret_cast<const volatile u8*>(from);
  for (size_t i = 0; i < n; ++i) out[i] = s[i];
}
#else
void stack_copy_out(u8* out, uintptr_t from, size_t n) {
  std::memcpy(out, reinterpret_cast<const void*>(from), n);
}
#endif

// AddressSanitizer keeps its own idea of which stack is running; each switch
// tells it where the next context's stack is, and the arriving side finishes
// the switch, learning the thread stack's bounds on the way.
#ifdef QVL_FIBER_ASAN
const void* s_thread_stack_bottom = nullptr;
size_t s_thread_stack_size = 0;

// Called before every swap with the bounds of the stack about to run; fake_stack keeps the leaving
// side's fake frames for the finish call when it runs again.
inline void switch_begin(void** fake_stack, const void* bottom, size_t size) {
  __sanitizer_start_switch_fiber(fake_stack, bottom, size);
}
inline void switch_end_on_fiber(void* fake_stack) {
  // Only a fiber is ever entered from the thread, so the bounds learned here are the thread
  // stack's, used when the fiber yields.
  __sanitizer_finish_switch_fiber(fake_stack, &s_thread_stack_bottom, &s_thread_stack_size);
}
inline void switch_end_on_thread(void* fake_stack) {
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
}
#else
inline void switch_begin(void**, const void*, size_t) {}
inline void switch_end_on_fiber(void*) {}
inline void switch_end_on_thread(void*) {}
#endif

// fiber_destroy and fiber_free_thread clear magic before freeing a record.
bool valid(const FiberRecord* r) { return r && r->magic == kFiberMagic; }
bool valid_created(const FiberRecord* r) {
  return valid(r) && r->is_thread == 0 && r->coroutine;
}

size_t page_size() {
  long p = sysconf(_SC_PAGESIZE);
  // 4096 when sysconf reports no page size.
  return p > 0 ? size_t(p) : 4096;
}
// Rounds up to a multiple of a: align_up(704, 4096) is 4096.
size_t align_up(size_t v, size_t a) { return (v + a - 1) / a * a; }

void fiber_trampoline(FiberCoroutine* co) {
  // The first code on a fresh fiber, completing the switch the thread began in fiber_switch.
  switch_end_on_fiber(nullptr);
  auto* record = static_cast<FiberRecord*>(co->user_data);
  record->entry(record->user);
  // Reached only when the entry returns; nothing on this stack lies beyond it.
  fiber_fatal("fiber entry returned (it is contracted to loop forever)");
}

// Places and initialises the coroutine at the record's base; 1 on success.
int coro_place(FiberRecord* r) {
  auto* co = reinterpret_cast<FiberCoroutine*>(r->base);
  // The structure region must end inside the header, since the storage is the header's remainder.
  if (kCoroStructLimit > r->header_size) return 0;
  u8* stack_base = r->base + r->header_size;
  // The kit's stack starts at the guard, so the yield check covers guard and stack together.
  u64 stack_size = u64(r->stack_high - stack_base);
  CoroResult res = coro_init(co, &fiber_trampoline, r, r->base + kCoroStructLimit,
                             r->header_size - kCoroStructLimit, stack_base, stack_size);
  if (res != kCoroSuccess || co->stack_base != stack_base) return 0;
  r->coroutine = co;
  return 1;
}

// Linux shadow-stack status: set when the kernel runs this thread with a
// hardware shadow stack. Kernels without the query count as off.
bool shadow_stack_enabled() {
#if defined(__x86_64__) && defined(SYS_arch_prctl)
  constexpr int kArchShstkStatus = 0x5005;
  constexpr unsigned long kArchShstkShstk = 1ul << 0;
  unsigned long features = 0;
  if (syscall(SYS_arch_prctl, kArchShstkStatus, &features) == 0)
    return (features & kArchShstkShstk) != 0;
#endif
  return false;
}

}  // namespace

void fiber_fatal(const char* text) {
  std::fprintf(stderr, "[fiber] FATAL: %s\n", text);
  std::fflush(stderr);
  std::abort();
}

FiberRecord* fiber_convert_thread() {
  // Checked on every call, before the early return for an already converted thread.
  if (shadow_stack_enabled()) {
    fiber_fatal(
        "user-mode hardware shadow stacks are enabled for this process; the game "
        "fiber's context switch is incompatible with them. Build the runner without "
        "shadow-stack compatibility and do not force hardware-enforced stack "
        "protection on it");
  }
  // A second call returns the same record.
  if (s_thread) return s_thread;
  auto* r = static_cast<FiberRecord*>(std::calloc(1, sizeof(FiberRecord)));
  if (!r) return nullptr;
  r->magic = kFiberMagic;
  r->is_thread = 1;
  s_thread = r;
  s_current = r;
  return r;
}

u64 g_fiber_context_epoch = 0;

FiberRecord* fiber_create(size_t a, size_t b, void (*entry)(void*), void* user) {
  if (!entry) return nullptr;
  // Bumped first, even when creation then fails.
  ++g_fiber_context_epoch;
  size_t page = page_size();
  size_t header = align_up(kHeaderMin, page);
  // 64 KiB, or one page when pages are larger: with 4096-byte pages and a and b below 32768,
  // header 4096 + guard 65536 + stack 32768 makes total 102400.
  size_t guard = align_up(page > 65536 ? page : 65536, page);
  size_t want = a > b ? a : b;
  if (want < 32768) want = 32768;
  size_t stack = align_up(want, page);
  size_t total = header + guard + stack;

  auto* r = static_cast<FiberRecord*>(std::calloc(1, sizeof(FiberRecord)));
  if (!r) return nullptr;
  r->magic = kFiberMagic;
  r->entry = entry;
  r->user = user;
  r->page_size = page;
  r->header_size = header;
  r->guard_size = guard;
  r->total_size = total;
  // One private anonymous mapping, charged against the commit limit in full
  // at creation (no MAP_NORESERVE), so deep recursion cannot fail later.
  void* mem = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    std::free(r);
    return nullptr;
  }
  r->base = static_cast<u8*>(mem);
  // Any touch of the guard pages faults instead of reaching the header.
  if (mprotect(r->base + header, guard, PROT_NONE) != 0) {
    munmap(mem, total);
    std::free(r);
    return nullptr;
  }
  r->stack_low = r->base + header + guard;
  r->stack_high = r->base + total;
  // A new mapping may reuse the addresses of one unmapped earlier.
  stack_forget_frames(r);
  if (!coro_place(r)) {
    munmap(mem, total);
    std::free(r);
    return nullptr;
  }
  return r;
}

FiberRecord* fiber_current() { return s_current; }

void fiber_switch(FiberRecord* target) {
  // Null or the running record is a no-op.
  if (!target || target == s_current) return;
  if (!s_current || !valid(target))
    fiber_fatal("fiber_switch with an unconverted thread or invalid target");
  // Thread to thread or fiber to fiber is fatal; only one direction or the other is handled below.
  if (s_current->is_thread == target->is_thread)
    fiber_fatal("unsupported switch (only thread <-> created fiber)");

  if (s_current->is_thread) {
    // Resume the created fiber. All bookkeeping happens before the swap, and
    // the swap is the last call, so it returns straight to our caller.
    FiberRecord* thread = s_current;
    FiberCoroutine* co = target->coroutine;
    if (!co) kit_failure("attempt to resume an invalid coroutine", kCoroInvalidCoroutine);
    if (co->state != kCoroSuspended)
      kit_failure("attempt to resume a coroutine that is not suspended", kCoroNotSuspended);
    (void)thread;
    s_current = target;
    // prev is s_running as it was, null when the thread resumes; the yield puts it back.
    co->prev = s_running;
    if (s_running) s_running->state = kCoroNormal;
    co->state = kCoroRunning;
    s_running = co;
    void* fake_stack = nullptr;
    // Tells ASan the fiber's stack is about to run.
    switch_begin(&fake_stack, target->stack_low, size_t(target->stack_high - target->stack_low));
    // Returns here when the fiber yields.
    qvl_fiber_swap(&co->back_context, &co->context);
    switch_end_on_thread(fake_stack);
    return;
  }

  // Yield from the created fiber back to the thread; the resumer's state is
  // put back here, before the swap, for the same reason.
  FiberCoroutine* co = s_current->coroutine;
  if (!co) kit_failure("attempt to yield an invalid coroutine", kCoroInvalidCoroutine);
  // Each yield checks that the guard value is intact and that this frame lies in the kit's stack
  // region; either failure is fatal.
  const u8* sp = static_cast<const u8*>(__builtin_frame_address(0));
  if (co->guard_value != kCoroGuardValue || sp < co->stack_base ||
      sp >= co->stack_base + co->stack_size)
    kit_failure("coroutine stack overflow, try increasing the stack size", kCoroStackOverflow);
  if (co->state != kCoroRunning)
    kit_failure("attempt to yield a coroutine that is not running", kCoroNotRunning);
  // States and s_current are put back before the swap, since the fiber's side does not run again
  // until the next resume.
  co->state = kCoroSuspended;
  s_running = co->prev;
  if (s_running) s_running->state = kCoroRunning;
  s_current = s_thread;
  void* fake_stack = nullptr;
#ifdef QVL_FIBER_ASAN
  // The thread's bounds exist only under ASan; they were learned when this fiber was first
  // entered.
  switch_begin(&fake_stack, s_thread_stack_bottom, s_thread_stack_size);
#endif
  // Resumes the thread inside its fiber_switch; this call returns only when the fiber is resumed
  // again.
  qvl_fiber_swap(&co->context, &co->back_context);
  switch_end_on_fiber(fake_stack);
}

void fiber_destroy(FiberRecord* r) {
  if (!valid_created(r)) return;
  ++g_fiber_context_epoch;
  // Destroying the running fiber is fatal.
  if (r == s_current) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "%s on the currently running fiber", "fiber_destroy");
    fiber_fatal(msg);
  }
  FiberCoroutine* co = r->coroutine;
  // A running or normal coroutine gets a message only; the mapping is released either way.
  if (co->state != kCoroDead && co->state != kCoroSuspended)
    std::fprintf(stderr, "[fiber] coro: %s\n",
                 "attempt to uninitialize a coroutine that is not dead or suspended");
  else
    co->state = kCoroDead;
  stack_forget_frames(r);
  munmap(r->base, r->total_size);
  r->magic = 0;
  std::free(r);
}

int fiber_reset(FiberRecord* r, void (*entry)(void*), void* user) {
  if (!valid_created(r)) return -1;
  ++g_fiber_context_epoch;
  if (r == s_current) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "%s on the currently running fiber", "fiber_reset");
    fiber_fatal(msg);
  }
  if (!entry) return -1;
  FiberCoroutine* co = r->coroutine;
  // Unlike fiber_destroy, a running or normal coroutine is refused with -1 and left as it was.
  if (co->state != kCoroDead && co->state != kCoroSuspended) {
    std::fprintf(stderr, "[fiber] coro: %s\n",
                 "attempt to uninitialize a coroutine that is not dead or suspended");
    return -1;
  }
  co->state = kCoroDead;
  r->entry = entry;
  r->user = user;
  stack_forget_frames(r);
  // The same mapping is reused: a fresh context at the stack top; the storage bytes after the
  // structure are not cleared.
  if (!coro_place(r)) fiber_fatal("fiber_reset could not re-initialise the coroutine in place");
  return 0;
}

void fiber_free_thread() {
  // Only while the thread itself runs; called from inside a fiber it does nothing.
  if (s_thread && s_thread == s_current) {
    s_thread->magic = 0;
    std::free(s_thread);
    s_thread = nullptr;
    s_current = nullptr;
  }
}

int fiber_stack_bounds(const FiberRecord* r, uintptr_t* low, uintptr_t* high) {
  if (!valid_created(r)) return -1;
  if (low) *low = reinterpret_cast<uintptr_t>(r->stack_low);
  if (high) *high = reinterpret_cast<uintptr_t>(r->stack_high);
  return 0;
}

u32 fiber_coroutine_state(const FiberRecord* r) {
  // Any invalid or thread record reads as kCoroDead.
  return valid_created(r) ? r->coroutine->state : kCoroDead;
}

const FiberContext* fiber_saved_context(const FiberRecord* r) {
  return valid_created(r) ? &r->coroutine->context : nullptr;
}

// ---- Snapshots of a suspended fiber: header, saved context, live stack.

namespace {

void fatal_on_current(const char* op) {
  char msg[96];
  std::snprintf(msg, sizeof msg, "%s on the currently running fiber", op);
  fiber_fatal(msg);
}

// Copy start for a suspended coroutine, or 0 when no snapshot is possible.
uintptr_t snapshot_copy_start(const FiberRecord* r) {
  const FiberCoroutine* co = r->coroutine;
  // Only a suspended coroutine has a saved rsp worth copying from.
  if (co->state != kCoroSuspended) return 0;
  uintptr_t low = reinterpret_cast<uintptr_t>(r->stack_low);
  uintptr_t high = reinterpret_cast<uintptr_t>(r->stack_high);
  uintptr_t sp = co->context.rsp;
  // An rsp outside the stack gives 0; a mapped stack_low is never 0, so 0 cannot be a real start.
  if (sp < low || sp > high) return 0;
  // kFiberSnapshotBelowSp bytes below the saved rsp are taken too, clamped at stack_low: an rsp
  // closer to stack_low than that starts the copy at stack_low.
  return sp - low >= kFiberSnapshotBelowSp ? sp - kFiberSnapshotBelowSp : low;
}

void context_store(u8* out, const FiberContext& c) {
  // Zeroes the padding up to kFiberContextSize, so equal contexts store as equal bytes.
  std::memset(out, 0, kFiberContextSize);
  // rip, rsp, rbx, rbp and r12 to r15 at offsets 0 to 56, mxcsr at 64 as 4 bytes, x87_cw at 68 as
  // 2.
  le_store64(out + 0, c.rip);
  le_store64(out + 8, c.rsp);
  le_store64(out + 16, c.rbx);
  le_store64(out + 24, c.rbp);
  le_store64(out + 32, c.r12);
  le_store64(out + 40, c.r13);
  le_store64(out + 48, c.r14);
  le_store64(out + 56, c.r15);
  le_store32(out + 64, c.mxcsr);
  le_store16(out + 68, c.x87_cw);
}

void context_fetch(const u8* in, FiberContext* c) {
  // Fields not stored in the snapshot come back zero.
  std::memset(c, 0, sizeof *c);
  c->rip = le_load64(in + 0);
  c->rsp = le_load64(in + 8);
  c->rbx = le_load64(in + 16);
  c->rbp = le_load64(in + 24);
  c->r12 = le_load64(in + 32);
  c->r13 = le_load64(in + 40);
  c->r14 = le_load64(in + 48);
  c->r15 = le_load64(in + 56);
  c->mxcsr = le_load32(in + 64);
  c->x87_cw = le_load16(in + 68);
}

}  // namespace

size_t fiber_snapshot_bound(FiberRecord* r) {
  if (!valid_created(r)) return 0;
  if (r == s_current) fatal_on_current("fiber_snapshot_bound");
  uintptr_t start = snapshot_copy_start(r);
  if (!start) return 0;
  // Copied stack bytes plus the header: a save given this capacity succeeds while the fiber stays
  // suspended.
  return reinterpret_cast<uintptr_t>(r->stack_high) - start + kFiberSnapshotHeader;
}

size_t fiber_snapshot_save(FiberRecord* r, u8* out, size_t capacity) {
  if (!valid_created(r) || !out) return 0;
  if (r == s_current) fatal_on_current("fiber_snapshot_save");
  uintptr_t start = snapshot_copy_start(r);
  if (!start) return 0;
  uintptr_t high = reinterpret_cast<uintptr_t>(r->stack_high);
  size_t copy_length = high - start;
  if (capacity < copy_length + kFiberSnapshotHeader) return 0;
  // Header: magic at 0, version at 4, stack_low at 8, stack_high at 16, copy start at 24, copy
  // length at 32, context size at 40, context at 48; stack bytes follow at kFiberSnapshotHeader.
  le_store32(out + 0, kFiberSnapshotMagic);
  le_store32(out + 4, kFiberSnapshotVersion);
  // Absolute addresses; fiber_snapshot_load compares them with the target fiber's own.
  le_store64(out + 8, reinterpret_cast<uintptr_t>(r->stack_low));
  le_store64(out + 16, high);
  le_store64(out + 24, start);
  le_store64(out + 32, copy_length);
  le_store64(out + 40, kFiberContextSize);
  context_store(out + 48, r->coroutine->context);
  stack_copy_out(out + kFiberSnapshotHeader, start, copy_length);
  return copy_length + kFiberSnapshotHeader;
}

int fiber_snapshot_load(FiberRecord* r, const u8* in, size_t length) {
  if (!valid_created(r)) return -1;
  if (r == s_current) fatal_on_current("fiber_snapshot_load");
  if (!in || r->coroutine->state != kCoroSuspended) return -1;

  // -1 for a bad record, buffer or state, -2 for a malformed snapshot, -3 for another stack, -4
  // for inconsistent ranges; nothing changes on any of them.
  if (length < kFiberSnapshotHeader) return -2;
  if (le_load32(in) != kFiberSnapshotMagic || le_load32(in + 4) != kFiberSnapshotVersion ||
      le_load64(in + 40) != kFiberContextSize)
    return -2;
  u64 copy_start = le_load64(in + 24);
  u64 copy_length = le_load64(in + 32);
  // The length must be exactly header plus copy_length.
  if (copy_length > length || length - kFiberSnapshotHeader != copy_length) return -2;

  u64 low = reinterpret_cast<uintptr_t>(r->stack_low);
  u64 high = reinterpret_cast<uintptr_t>(r->stack_high);
  // The saved rsp is an absolute address in the stack it came from, so only the same stack
  // addresses can take it.
  if (le_load64(in + 8) != low || le_load64(in + 16) != high) return -3;

  if (copy_start < low || copy_start > high) return -4;
  // A snapshot always ends at the stack top, as fiber_snapshot_save writes it.
  if (copy_start + copy_length != high) return -4;
  FiberContext ctx;
  context_fetch(in + 48, &ctx);
  // The saved rsp must lie inside the copied range.
  if (ctx.rsp < copy_start || ctx.rsp > high) return -4;

  ++g_fiber_context_epoch;
  // ASan's frames are forgotten for the whole stack; bytes below copy_start keep whatever they
  // held.
  stack_forget_frames(r);
  std::memcpy(reinterpret_cast<void*>(copy_start), in + kFiberSnapshotHeader, copy_length);
  FiberCoroutine* co = r->coroutine;
  co->context = ctx;
  co->state = kCoroSuspended;
  // prev is cleared; the next resume sets it again.
  co->prev = nullptr;
  return 0;
}
