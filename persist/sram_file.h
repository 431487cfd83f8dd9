// Cartridge battery RAM kept in "<ROM base name>.srm" beside the executable.
#pragma once
#include "runtime/common/types.h"

struct SramFileState {
  bool present;        // the cartridge has an SRAM window
  char path[512];      // resolved .srm path
  u64 last_hash;       // sram_hash of the contents as last seen
  bool dirty;          // changed since the last successful write
  u32 changed_frame;   // host frame at which the last change was seen
  bool keep_old;       // the file found at start-up was not (wholly) read:
                       // keep it as a backup before the first flush replaces it
  bool backup_failed;  // no backup of it could be written (said once)
  bool exit_flushed;   // the ordinary exit flush has run
  bool crash_armed;    // crash exits flush settled contents
  bool write_failed;   // the last flush failed (its reason was printed)
  bool last_chance;    // an exit flush: a failure is not retried
  char left_tmp[560];  // a failed flush's temporary file that could not be
                       // removed: the next flush removes it before making
                       // another; empty when none is left
};

extern SramFileState g_sram_file;

constexpr u32 kSramSettleFrames = 30;

// The longest file name the system takes (NAME_MAX).
constexpr u32 kSramNameMax = 255;
// The .srm file name for a ROM path: base name, last extension replaced.
// Returns 1 with the name in out (cap bytes); 0 with out empty when it is
// longer than kSramNameMax bytes or than out holds: never a shorter name.
int sram_file_name_for(const char* rom_path, char* out, u32 cap);
void sram_load(const char* rom_path);
u64 sram_hash();
void sram_flush();
// The per-frame settle rule: a new hash marks the SRAM dirty and restarts
// the wait; 30 frames without change write it. Returns 1 when it flushed.
int sram_settle_check(u32 frame);
// Every exit path: write the contents when they differ from what was last
// written (covers a change in the very last frame, which no settle check
// has seen yet). Returns 1 when it flushed, 0 when there was nothing to
// write, -1 when the write failed: one line has then said that the battery
// RAM was not saved.
int sram_flush_on_exit();
// Crash exits (watchdog, stack guard, tail-dispatch runaway, strict JSR
// check) end the process through exit() from inside a tick. Once armed, an
// exit that did not pass through sram_flush_on_exit writes the SRAM only
// when its contents have settled: dirty, and unchanged since the last frame
// boundary (a game caught half-way through writing its save record leaves
// the file as it was). The host arms it except under --benchmark.
void sram_crash_flush_arm();
// The exit handler itself; does nothing unless armed.
void sram_flush_on_crash();
// Replaces link(2) for the backup of an unread file (null: link again), so
// tests can stand for a file system without hard links.
void sram_set_link_for_test(int (*make_link)(const char* from, const char* to));
