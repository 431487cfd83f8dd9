#include "persist/native_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "persist/rollback.h"
#include "persist/save_file.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/output_file.h"
#include "runtime/engine/state_blocks.h"
#include "runtime/sound/audio_output.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/psg.h"

namespace {

void (*g_history_clear)() = nullptr;

// Opens a state file for reading as every input is opened: by type, never
// waiting on a FIFO, regular files only. Prints the "[LOAD]" line when it
// cannot.
std::FILE* state_file_open(const char* path, char* resolved) {
  if (!save_path_resolve(path, resolved)) {
    std::fprintf(stderr, "[LOAD] empty/missing %s\n", save_path_shown(resolved, path));
    return nullptr;
  }
  char why[96];
  std::FILE* f = input_file_open(resolved, why, sizeof why);
  if (f) return f;
  if (errno == ENOENT)
    std::fprintf(stderr, "[LOAD] empty/missing %s\n", resolved);
  else
    std::fprintf(stderr, "[LOAD] cannot load %s: %s\n", resolved, why);
  return nullptr;
}

}  // namespace

void native_set_history_clear(void (*clear)()) { g_history_clear = clear; }

int native_save(const char* path) {
  char resolved[kSavePathSize];
  PendingFile file;
  const int opened =
      save_path_resolve(path, resolved) ? pending_file_open(&file, resolved, "SAVE") : 0;
  if (opened != 1) {
    if (opened == 0)
      std::fprintf(stderr, "[SAVE] failed to open %s\n", save_path_shown(resolved, path));
    return 0;
  }
  int ok = pending_file_write(&file, kNativeSaveMagic, sizeof kNativeSaveMagic);
  cpu_block_write(file.stream);  // judged with the stream's error state
  ok = ok && pending_file_write(&file, g_work_ram.bytes, sizeof g_work_ram.bytes);
  ok = ok && machine_save_file(file.stream);
  ok = ok && fm_state_write(file.stream);
  ok = ok && psg_state_write(file.stream);
  if (!pending_file_commit(&file, ok)) {
    std::fprintf(stderr, "[SAVE] failed while writing %s\n", resolved);
    return 0;
  }
  std::fprintf(stderr, "[SAVE] saved %s\n", resolved);
  return 1;
}

int native_load(const char* path) {
  char resolved[kSavePathSize];
  std::FILE* f = state_file_open(path, resolved);
  if (!f) return 0;
  u8 magic[sizeof kNativeSaveMagic];
  if (std::fread(magic, 1, sizeof magic, f) != sizeof magic ||
      std::memcmp(magic, kNativeSaveMagic, sizeof magic) != 0) {
    std::fprintf(stderr, "[LOAD] %s is not an own-backend save (old format?)\n", resolved);
    std::fclose(f);
    return 0;
  }
  // The block readers write into the live records as they go; this copy is
  // what undoes a file that turns out bad part-way, and it also brings back
  // what the file does not hold (fiber stack, scheduler, queue, input).
  const u64 size = rb_state_size();
  u8* safety = static_cast<u8*>(std::malloc(size));
  const u64 safety_len = safety ? rb_state_save(safety, size) : 0;
  if (safety_len == 0) {
    std::free(safety);
    std::fclose(f);
    std::fprintf(stderr, "[LOAD] could not preserve current state: %s\n", resolved);
    return 0;
  }
  cpu_block_read(f);  // a short block shows in the reads that follow
  int ok = std::fread(g_work_ram.bytes, 1, sizeof g_work_ram.bytes, f) == sizeof g_work_ram.bytes;
  ok = ok && machine_load_file(f);
  ok = ok && fm_state_read(f);
  ok = ok && psg_state_read(f);
  ok = ok && std::fgetc(f) == EOF;
  if (std::ferror(f)) ok = 0;
  std::fclose(f);
  if (!ok) {
    if (!rb_state_load(safety, safety_len)) {
      std::fprintf(stderr, "[LOAD] fatal: could not restore pre-load state\n");
      std::abort();
    }
    std::free(safety);
    std::fprintf(stderr, "[LOAD] failed/truncated %s\n", resolved);
    return 0;
  }
  std::free(safety);
  audio_queue_reset();  // the timed chip writes of the abandoned timeline
  std::fprintf(stderr, "[LOAD] loaded %s\n", resolved);
  if (g_history_clear) g_history_clear();
  audio_bridge_reset();  // the output restarts from empty, after its preroll
  return 1;
}
