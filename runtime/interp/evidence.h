// Evidence files: four TOML files beside the executable that collect, across
// launches of one build, the addresses the translation missed.
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/common/types.h"
#include "runtime/interp/m68k_interp.h"

enum EvidenceSetId : int {
  kEvidenceDispatchMisses = 0,
  kEvidenceFloorCoverage = 1,
  kEvidenceInteriorLabels = 2,
  kEvidenceFloorUnsafe = 3,
  kEvidenceSetCount = 4,
};

void evidence_init(const char* game_id, const char* title, const u8* rom, size_t rom_length);
void evidence_request_fresh();
// Adds address (24 bits) with its note unless present; 1 when added.
int evidence_add(int set, u32 address, u64 frame, const char* extra_note);
int evidence_has(int set, u32 address);
int evidence_count(int set);
// The note stored with an entry, or nullptr (tests and the command server).
const char* evidence_note(int set, u32 address);
void evidence_write_if_dirty(int set);
void evidence_flush_all();
void evidence_flush_at_exit();
int evidence_flush_count();
void evidence_tick();

// Per-set steps.
void evidence_open_set(int set);
int evidence_load_set(int set, const char* path);
void evidence_write_set(int set);
int evidence_write_file(int set, FILE* stream);
int evidence_set_find(int set, u32 address);  // entry index or -1
int evidence_set_insert(int set, u32 address, const char* note);
void evidence_set_clear(int set);

// Skips leading blanks/tabs and cuts trailing blanks, tabs, CR and LF in place.
char* trim_whitespace(char* text);
// Newline, CR, '#', ',', '[' and ']' become blanks.
void evidence_clean_text(char* text);

// Details read by tests and diagnostics.
const char* evidence_build_id();
const char* evidence_game_id();
const char* evidence_build_info();
u32 evidence_session(int set);
int evidence_slot_count(int set);
// Frames counted by evidence_tick so far in this launch.
u64 evidence_launch_frames();

// Replaces the clock used for time stamps and the flush interval (seconds
// since the epoch, UTC); nullptr goes back to the system clock.
void evidence_set_time_source(long long (*now)());

// Drops every set and the initialised state, as at process start (tests that
// simulate several launches in one process).
void evidence_reset();
