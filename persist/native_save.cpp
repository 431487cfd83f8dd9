#include "persist/native_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "persist/rb_probe.h"
#include "persist/rollback.h"
#include "persist/save_file.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/crc32.h"
#include "runtime/common/le.h"
#include "runtime/common/output_file.h"
#include "runtime/common/text_escape.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/state_blocks.h"
#include "runtime/sound/audio_output.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/psg.h"
#include "runtime/vdp/vdp.h"

namespace {

constexpr size_t kResumeBlockSize = 24;
constexpr size_t kCpuAt = kResumeBlockSize;
constexpr size_t kSchedAt = kCpuAt + kCpuBlockSize;
constexpr size_t kRamAt = kSchedAt + kSchedSectionSize;
constexpr size_t kMachineAt = kRamAt + 65536;
static_assert(kNativeSaveHeaderSize + kMachineAt == 65837);
// Larger than any file this build writes; a bigger one is refused unread.
constexpr size_t kMaxFileSize = 1u << 20;
// A run at 60 frames a second needs 18,000 years to count this far.
constexpr u64 kFrameCountLimit = u64(1) << 45;
// Bytes a call needs below the stack pointer: its return address and the
// fifteen registers a routine may save.
constexpr u32 kStackRoom = 4 + 15 * 4;
// The line field of a file taken between two frames.
constexpr u32 kBetweenFrames = 0xFFFFFFFFu;

void (*g_history_clear)() = nullptr;
const TickCallbacks* g_settle_ticks = nullptr;

// One save that waits for a position.
struct WaitingSave {
  u32 number;  // deferred_save_begin's
  u32 frames;  // frame ends waited so far
  char path[kSavePathSize];
};

// The saves that wait, oldest first: a plain array grown as needed (the
// hooks below run on the scheduler fiber, between slices).
struct WaitingList {
  WaitingSave* items;
  size_t count;
  size_t capacity;
  // The body every waiting save takes, once the frame reached a point the
  // game can be resumed from; written at the frame's end.
  u8* capture;
  size_t capture_length;
  bool captured;
};
WaitingList g_waiting{};

void resume_store(const ResumePoint& p, u32 line, u8* out) {
  le_store32(out + 0, p.kind);
  le_store32(out + 4, p.pc);
  le_store32(out + 8, p.yield_reason);
  le_store32(out + 12, p.rom_crc32);
  le_store32(out + 16, line);
  le_store32(out + 20, line == kBetweenFrames ? 0u : u32(frame_line_due()));
}

ResumePoint resume_fetch(const u8* in) {
  return {le_load32(in + 0), le_load32(in + 4), le_load32(in + 8), le_load32(in + 12)};
}

// The body of the file for the machine as it stands, into a malloc'ed
// buffer; null when a block writer failed.
u8* body_build(const ResumePoint& p, u32 line, size_t* length) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* m = open_memstream(&buffer, &size);
  if (!m) return nullptr;
  u8 head[kResumeBlockSize + kCpuBlockSize + kSchedSectionSize];
  resume_store(p, line, head);
  cpu_block_store(head + kCpuAt);
  const size_t sched = sched_section_save(head + kSchedAt, kSchedSectionSize);
  int ok = sched == kSchedSectionSize;
  ok = ok && std::fwrite(head, 1, sizeof head, m) == sizeof head;
  ok = ok && std::fwrite(g_work_ram.bytes, 1, sizeof g_work_ram.bytes, m) == sizeof g_work_ram.bytes;
  ok = ok && machine_save_file(m);
  ok = ok && fm_state_write(m);
  ok = ok && psg_state_write(m);
  const u64 queue = audio_queue_save(nullptr, 0);
  u8* entries = static_cast<u8*>(std::malloc(queue));
  ok = ok && entries && audio_queue_save(entries, queue) == queue;
  ok = ok && std::fwrite(entries, 1, queue, m) == queue;
  std::free(entries);
  if (std::fclose(m) != 0) ok = 0;
  if (!ok) {
    std::free(buffer);
    return nullptr;
  }
  *length = size;
  return reinterpret_cast<u8*>(buffer);
}

// Writes header and body (null: a block writer failed).
int write_body(const char* resolved, const u8* body, size_t length) {
  if (!body) {
    std::fprintf(stderr,
                 "[SAVE] failed while writing %s: the state could not be put together in memory\n",
                 EscapedText<>(resolved).c_str());
    return 0;
  }
  u8 header[kNativeSaveHeaderSize];
  std::memcpy(header, kNativeSaveMagic, sizeof kNativeSaveMagic);
  le_store32(header + 8, u32(length));
  le_store32(header + 12, crc32_update(0, body, length));
  PendingFile file;
  const int opened = pending_file_open(&file, resolved, "SAVE");
  if (opened != 1) {
    if (opened == 0)
      std::fprintf(stderr, "[SAVE] failed to open %s: %s\n", EscapedText<>(resolved).c_str(),
                   pending_file_why(&file));
    return 0;
  }
  int ok = pending_file_write(&file, header, sizeof header);
  ok = ok && pending_file_write(&file, body, length);
  const int committed = pending_file_commit(&file, ok);
  if (committed != 1) {
    if (committed == 0)
      std::fprintf(stderr, "[SAVE] failed while writing %s: %s\n", EscapedText<>(resolved).c_str(),
                   pending_file_why(&file));
    return 0;
  }
  std::fprintf(stderr, "[SAVE] saved %s\n", EscapedText<>(resolved).c_str());
  return 1;
}

int write_now(const char* resolved, const ResumePoint& p) {
  size_t length = 0;
  u8* body = body_build(p, kBetweenFrames, &length);
  const int ok = write_body(resolved, body, length);
  std::free(body);
  return ok;
}

void pending_slice_end(u32 line);
void pending_tick_end();

// The engine's hooks are set only while saves wait (and the slice hook only
// until the frame's capture is taken).
void hooks_set() {
  const bool waiting = g_waiting.count > 0;
  g_tick_end_hook = waiting ? &pending_tick_end : nullptr;
  g_slice_end_hook = waiting && !g_waiting.captured ? &pending_slice_end : nullptr;
}

// The end of waiting save k (0 .. count - 1, kept in order): it leaves the
// list and the listeners are told.
void waiting_end(size_t k, int written) {
  const WaitingSave w = g_waiting.items[k];
  std::memmove(&g_waiting.items[k], &g_waiting.items[k + 1],
               (g_waiting.count - k - 1) * sizeof(WaitingSave));
  --g_waiting.count;
  deferred_save_end(w.number, written);
}

// Writes every waiting save from one body, oldest first.
void write_all(const u8* body, size_t length) {
  while (g_waiting.count > 0) {
    const int ok = write_body(g_waiting.items[0].path, body, length);
    waiting_end(0, ok);
  }
}

void capture_drop() {
  std::free(g_waiting.capture);
  g_waiting.capture = nullptr;
  g_waiting.capture_length = 0;
  g_waiting.captured = false;
}

// Between frames: when the game stands at a known position, the waiting
// saves are written now. 1 when none waits afterwards; 0 with why the
// position is not known.
int serve_between_frames(const char** why) {
  if (g_waiting.count == 0) return 1;
  ResumePoint p;
  if (!resume_point_find(&p, why)) return 0;
  size_t length = 0;
  u8* body = body_build(p, kBetweenFrames, &length);
  write_all(body, length);
  std::free(body);
  hooks_set();
  return 1;
}

// Inside a frame: the first slice end where the game can be resumed takes
// the body; the tick's end writes it.
void pending_slice_end(u32 line) {
  if (g_waiting.count == 0 || g_waiting.captured) return;
  ResumePoint p;
  const char* why = "";
  if (!resume_point_find(&p, &why)) return;
  g_waiting.capture = body_build(p, line, &g_waiting.capture_length);
  g_waiting.captured = true;  // a failed build fails every waiting save
  g_slice_end_hook = nullptr;
}

void pending_tick_end() {
  if (g_waiting.count == 0) {
    hooks_set();
    return;
  }
  if (g_waiting.captured) {
    write_all(g_waiting.capture, g_waiting.capture_length);
    capture_drop();
    hooks_set();
    return;
  }
  const char* why = "";
  if (serve_between_frames(&why)) return;
  for (size_t k = 0; k < g_waiting.count;) {
    WaitingSave& w = g_waiting.items[k];
    if (++w.frames < kNativeSaveDeferFrames) {
      ++k;
      continue;
    }
    std::fprintf(stderr,
                 "[SAVE] refused %s: the game reached no point a load can resume from within %u "
                 "frames (%s)\n",
                 EscapedText<>(w.path).c_str(), unsigned(kNativeSaveDeferFrames), why);
    waiting_end(k, 0);
  }
  hooks_set();
}

// A save that can wait no longer (the run ends, the engine stopped): given
// up with its line.
void give_up_all(const char* why) {
  capture_drop();
  while (g_waiting.count > 0) {
    std::fprintf(stderr, "[SAVE] refused %s: %s\n", EscapedText<>(g_waiting.items[0].path).c_str(),
                 why);
    waiting_end(0, 0);
  }
  hooks_set();
}

int waiting_add(const char* resolved, const char* why) {
  if (g_waiting.count == g_waiting.capacity) {
    const size_t cap = g_waiting.capacity ? g_waiting.capacity * 2 : 8;
    auto* grown = static_cast<WaitingSave*>(std::realloc(g_waiting.items, cap * sizeof(WaitingSave)));
    if (!grown) {
      std::fprintf(stderr, "[SAVE] refused %s: no memory to keep it waiting\n",
                   EscapedText<>(resolved).c_str());
      return 0;
    }
    g_waiting.items = grown;
    g_waiting.capacity = cap;
  }
  WaitingSave& w = g_waiting.items[g_waiting.count++];
  w.number = deferred_save_begin();
  w.frames = 0;
  std::memcpy(w.path, resolved, sizeof w.path);
  hooks_set();
  if (g_waiting.count > 1)
    std::fprintf(stderr,
                 "[SAVE] deferred %s: %zu earlier save(s) wait; it is taken with them (within %u "
                 "frames)\n",
                 EscapedText<>(resolved).c_str(), g_waiting.count - 1,
                 unsigned(kNativeSaveDeferFrames));
  else
    std::fprintf(stderr,
                 "[SAVE] deferred %s: %s; it is taken at the next point where the game can be "
                 "resumed (within %u frames)\n",
                 EscapedText<>(resolved).c_str(), why, unsigned(kNativeSaveDeferFrames));
  return 2;
}

// Reads the whole file; null with a "[LOAD]" line when it cannot.
u8* read_whole(const char* resolved, const char* shown, size_t* length) {
  // Opened as every input is: by type, never waiting on a FIFO, regular
  // files only.
  char why[96];
  std::FILE* f = resolved[0] ? input_file_open(resolved, why, sizeof why) : nullptr;
  if (!f) {
    if (!resolved[0] || errno == ENOENT)
      std::fprintf(stderr, "[LOAD] empty/missing %s\n", EscapedText<>(shown).c_str());
    else
      std::fprintf(stderr, "[LOAD] cannot load %s: %s\n", EscapedText<>(shown).c_str(), why);
    return nullptr;
  }
  u8* data = static_cast<u8*>(std::malloc(kMaxFileSize + 1));
  size_t n = data ? std::fread(data, 1, kMaxFileSize + 1, f) : 0;
  const bool error = std::ferror(f) != 0;
  std::fclose(f);
  if (!data || error || n == 0 || n > kMaxFileSize) {
    std::free(data);
    std::fprintf(stderr, "[LOAD] %s %s\n",
                 n == 0 && !error ? "empty/missing" : "unreadable or oversized",
                 EscapedText<>(shown).c_str());
    return nullptr;
  }
  *length = n;
  return data;
}

// The values of the CPU block and scheduler record that no run of this
// machine can produce; null when they are all possible.
const char* implausible(const u8* body) {
  const u8* cpu = body + kCpuAt;
  const u8* sched = body + kSchedAt;
  const u16 sr = le_load16(cpu + 64);
  if (sr & ~(kSrT | kSrS | kSrIntMask | kSrX | kSrN | kSrZ | kSrV | kSrC))
    return "SR holds bits the 68000 does not have";
  if (le_load32(cpu + 28 + 32) & 1) return "odd A7";
  // The resumed routines go on calling: below the stack pointer there must
  // be work RAM for a call's return address and saved registers. A 68000
  // holds any value, but one at the very bottom of work RAM (or outside it)
  // makes the game's next calls write their return addresses out of it and
  // over the interrupt hooks the game keeps there, so that a handler runs
  // main-program code that waits for a blank which cannot come inside it.
  const u32 sp = le_load32(cpu + 28 + 32) & 0xFFFFFF;
  const u32 room = sp == 0 ? 0x10000 : (sp > 0xFF0000 ? sp - 0xFF0000 : 0);
  if (room < kStackRoom) return "a stack pointer without room for a call in work RAM";
  if (le_load16(cpu + 66) != 0) return "CPU block padding is not zero";
  if (le_load32(cpu + 68) & 1) return "odd PC";
  const u64 frames = le_load64(cpu + 76);
  if (frames >= kFrameCountLimit) return "frame count beyond any run";
  if (le_load64(sched + 0) != frames) return "frame counts of CPU block and scheduler disagree";
  if (le_load32(cpu + 84) != le_load32(sched + 8) || le_load32(cpu + 88) != le_load32(sched + 12))
    return "cycle counters of CPU block and scheduler disagree";
  if (cpu[92] > 1 || le_load32(sched + 124) != cpu[92]) return "pending VBlank flag out of range";
  if (le_load32(sched + 12) == 0) return "zero sync threshold";
  if (le_load32(sched + 16) >= kLateBudgetCycles * 8) return "frame cycles beyond any frame";
  if (le_load32(sched + 60) != 0 || le_load32(sched + 88) != 0 || le_load32(sched + 128) != 0)
    return "an interrupt handler running";
  if (le_load32(sched + 64) != 1) return "the game is not running";
  if (le_load32(sched + 116) != 0) return "saved inside a slice";
  if (le_load32(sched + 160) >= kBusWatchdogLimit) return "the bus watchdog tripped";
  if (le_load32(sched + 44) || le_load32(sched + 48) || le_load32(sched + 52) ||
      le_load32(sched + 164))
    return "saved between a return and its caller";
  const u32 divisor = le_load32(sched + 80);
  if (divisor == 0 || divisor > 64 || le_load32(sched + 76) >= divisor)
    return "cycle divisor out of range";
  if (le_load32(sched + 104) != 0 && le_load32(sched + 104) != 4 && le_load32(sched + 104) != 6)
    return "unknown interrupt debt kind";
  if (le_load32(sched + 136) > 1 || le_load32(sched + 132) > 1 || le_load32(sched + 96) > 1)
    return "flag out of range";
  if (le_load32(sched + 68) != 0 || le_load32(sched + 156) != 0 || le_load32(sched + 36) > 1)
    return "scheduler record out of range";
  return nullptr;
}

}  // namespace

void native_set_history_clear(void (*clear)()) { g_history_clear = clear; }

const char* native_save_pending() { return g_waiting.count ? g_waiting.items[0].path : nullptr; }

u32 native_save_waiting_count() { return u32(g_waiting.count); }

int native_save_waiting(const char* path) {
  char resolved[kSavePathSize];
  if (!save_path_resolve(path, resolved)) return 0;
  for (size_t k = 0; k < g_waiting.count; ++k)
    if (std::strcmp(g_waiting.items[k].path, resolved) == 0) return 1;
  return 0;
}

void native_set_settle_ticks(const TickCallbacks* callbacks) { g_settle_ticks = callbacks; }

u32 native_save_settle(u32 max_frames) {
  if (g_waiting.count == 0 || max_frames == 0) return 0;
  // Frames the probe does not record would make its replay diverge.
  rb_probe_cancel();
  u32 ran = 0;
  while (g_waiting.count > 0 && ran < max_frames) {
    if (!gameplay_tick(nullptr, nullptr, g_settle_ticks)) break;
    ++ran;
  }
  return ran;
}

void native_save_finish() {
  if (g_waiting.count == 0) return;
  const char* why_not = "";
  serve_between_frames(&why_not);
  native_save_settle(kNativeSaveDeferFrames + 1);
  if (g_waiting.count > 0) give_up_all("the run stopped before the game reached a point a load can resume from");
}

int native_save(const char* path) {
  char resolved[kSavePathSize];
  if (!save_path_resolve(path, resolved)) {
    std::fprintf(stderr, "[SAVE] failed to open %s: %s\n",
                 EscapedText<>(save_path_shown(resolved, path)).c_str(), save_path_too_long());
    return 0;
  }
  // A path that may not be written is refused now, not after a deferral.
  if (!output_check("SAVE", resolved)) return 0;
  // Saves asked for earlier go first; only when none waits any more can this
  // one be written at once.
  const char* why = "";
  if (serve_between_frames(&why)) {
    ResumePoint p;
    if (resume_point_find(&p, &why)) return write_now(resolved, p);
  }
  return waiting_add(resolved, why);
}

int native_load(const char* path) {
  // The saves asked for before this load hold the timeline it leaves.
  native_save_finish();
  char resolved[kSavePathSize];
  if (!save_path_resolve(path, resolved)) {
    std::fprintf(stderr, "[LOAD] empty/missing %s\n",
                 EscapedText<>(save_path_shown(resolved, path)).c_str());
    return 0;
  }
  size_t n = 0;
  u8* data = read_whole(resolved, resolved, &n);
  if (!data) return 0;
  auto refuse = [&](const char* text) {
    std::fprintf(stderr, "[LOAD] %s refused: %s\n", EscapedText<>(resolved).c_str(), text);
    std::free(data);
    return 0;
  };
  if (n >= 8 && std::memcmp(data, kNativeSaveOldMagic, 8) == 0)
    return refuse("a save of an earlier layout (QROWNS2), which cannot say where the game stood");
  if (n >= 8 && std::memcmp(data, kNativeSaveOldMagic3, 8) == 0)
    return refuse(
        "a save of an earlier layout (QROWNS3), which cannot say which interrupts its line had "
        "made due");
  if (n < 8 || std::memcmp(data, kNativeSaveMagic, 8) != 0) return refuse("not a save state");
  if (n < kNativeSaveHeaderSize + kMachineAt) return refuse("truncated");
  const u32 body_length = le_load32(data + 8);
  if (u64(body_length) + kNativeSaveHeaderSize != n)
    return refuse(u64(body_length) + kNativeSaveHeaderSize > n ? "truncated" : "trailing bytes");
  const u8* body = data + kNativeSaveHeaderSize;
  if (crc32_update(0, body, body_length) != le_load32(data + 12))
    return refuse("damaged (checksum mismatch)");
  const ResumePoint point = resume_fetch(body);
  const u32 line = le_load32(body + 16);
  const char* why = nullptr;
  if (!resume_point_check(point, &why)) return refuse(why);
  const u32 due = le_load32(body + 20);
  if ((line >= kLinesPerFrame && line != kBetweenFrames) ||
      due > u32(kVdpLineHint | kVdpLineVint) || (line == kBetweenFrames && due != 0))
    return refuse("frame line out of range");
  if ((why = implausible(body))) return refuse(why);

  // The block readers write into the live records as they go; this copy is
  // what undoes a block that turns out bad part-way, and it also brings back
  // what the file does not hold (fiber stack, queue, input).
  const u64 size = rb_state_size();
  u8* safety = static_cast<u8*>(std::malloc(size));
  const u64 safety_len = safety ? rb_state_save(safety, size) : 0;
  if (safety_len == 0) {
    std::free(safety);
    return refuse("could not preserve the current state");
  }
  std::FILE* f = fmemopen(const_cast<u8*>(body + kMachineAt), body_length - kMachineAt, "rb");
  int ok = f != nullptr;
  if (ok) {
    cpu_block_fetch(body + kCpuAt);
    ok = sched_section_load(body + kSchedAt, kSchedSectionSize);
    std::memcpy(g_work_ram.bytes, body + kRamAt, sizeof g_work_ram.bytes);
    ok = ok && machine_load_file(f);
    ok = ok && fm_state_read(f);
    ok = ok && psg_state_read(f);
    const long at = ok ? std::ftell(f) : -1;
    std::fclose(f);
    // The sound writes of the frame so far (none between frames): the rest
    // of the file.
    const size_t queue_at = kMachineAt + size_t(at);
    ok = ok && at >= 0 && queue_at + 4 <= body_length &&
         audio_queue_load(body + queue_at, body_length - queue_at);
  }
  ok = ok && resume_restart(point);
  if (!ok) {
    if (!rb_state_load(safety, safety_len)) {
      std::fprintf(stderr, "[LOAD] fatal: could not restore pre-load state\n");
      std::abort();
    }
    std::free(safety);
    return refuse("a block the machine cannot hold");
  }
  std::free(safety);
  std::free(data);
  if (line != kBetweenFrames) gameplay_tick_finish_from(line, int(due));
  std::fprintf(stderr, "[LOAD] loaded %s\n", EscapedText<>(resolved).c_str());
  if (g_history_clear) g_history_clear();
  audio_bridge_reset();  // the output restarts from empty, after its preroll
  return 1;
}
