// Native save-state files: the console at a frame boundary, with the 68000
// position the game stands at, portable between runs of the same build and
// game image. Little-endian:
//   0        8       magic "QROWNS4" and a zero byte
//   8        4       body length (every byte after offset 16)
//   12       4       CRC-32 of the body
//   16       24      resume block: position kind, 68000 address, suspension,
//                    CRC-32 of the game image, frame line (all ones between
//                    frames), the interrupts the line's timing step made due
//                    (bit 0 horizontal, bit 1 vertical; zero between frames)
//   40       93      CpuBlock (registers, frame count, cycle_acc, sync
//                    threshold, pending-VBlank flag)
//   133      168     scheduler record
//   301      65,536  work RAM as held
//   65,837   90,584  machine block (record, then the video frame count)
//   156,421  n + 24  FM block (u32 n, n chip bytes, remainder, filter state)
//   156,445+n 52     PSG block
//   156,497+n 4 + 8k the frame's pending sound writes (u32 k, k entries)
//   end of file: any further byte makes the file invalid
//
// A save is taken only where the game's 68000 position is known (see
// runtime/engine/resume.h); elsewhere it waits for the first frame end where
// it is, which may be inside the next frame: the file then holds the machine
// after that frame's 68000 slice of the given line, and a load plays the
// rest of that frame, the line's timing step not made again. A load
// restarts the game fiber at the position. Files of the earlier layouts
// ("QROWNS2", "QROWNS3") are refused. Main thread, between frames, only.
//
// Saves that wait are kept, each under its own path, in the order they were
// asked for, until each is written or given up (after kNativeSaveDeferFrames
// frame ends without a position, with one "[SAVE] refused" line); all that
// wait are taken at the same point. Nothing drops one: a load, or the end of
// a run (native_save_finish), first lets the game run until every waiting
// save is written or given up.
#pragma once
#include <cstddef>

#include "runtime/common/types.h"

struct TickCallbacks;

constexpr u8 kNativeSaveMagic[8] = {'Q', 'R', 'O', 'W', 'N', 'S', '4', 0};
constexpr u8 kNativeSaveOldMagic3[8] = {'Q', 'R', 'O', 'W', 'N', 'S', '3', 0};
constexpr u8 kNativeSaveOldMagic[8] = {'Q', 'R', 'O', 'W', 'N', 'S', '2', 0};
constexpr u64 kNativeSaveHeaderSize = 16;
constexpr u64 kNativeSaveFixedSize = 156501;  // + the FM chip state length n
// How many frame ends a deferred save waits for a position before it is
// given up.
constexpr u32 kNativeSaveDeferFrames = 120;

// Writes the file (path rule of persist/save_file.h) through a temporary
// file renamed over the target, so a failed save keeps the previous file.
// 1 when the whole file was written and committed ("[SAVE] saved %s"); 2
// when the save waits ("[SAVE] deferred %s: ..."; its number is then
// deferred_save_last(), and it is written by a later frame end or given up
// with "[SAVE] refused %s: ..."); 0 on failure ("[SAVE] failed to open %s:
// <why>", "[SAVE] failed while writing %s: <why>", a refused path). While other saves
// wait, a new one waits behind them even where the position is known.
int native_save(const char* path);

// Loads the file into the live machine and restarts the game at the saved
// position. Saves asked for before it and still waiting are finished first
// (native_save_finish), so that they hold the timeline they were asked on.
// 1 when the machine holds the file's state; then the pending sound writes
// are dropped, the rewind history is cleared and the audio output restarts
// from empty. 0 with the machine unchanged otherwise (apart from the frames
// that finished waiting saves), after one "[LOAD]" line: a missing, empty,
// foreign, old-layout, truncated or damaged file (checksum), values no 68000
// can hold, a position this process cannot resume (another game image), a
// stack pointer without room below it in work RAM for a call, are refused
// before anything is touched.
int native_load(const char* path);

// What a successful load does to the rewind history (it belongs to the
// abandoned timeline). The rewind ring installs its clear function here.
void native_set_history_clear(void (*clear)());

// The first save waiting for a position, if any (its resolved path).
const char* native_save_pending();
// How many saves wait.
u32 native_save_waiting_count();
// Whether a save of this path (resolved by the path rule) waits.
int native_save_waiting(const char* path);

// The frames that finish waiting saves run through gameplay_tick with these
// callbacks (the host's: they render the picture but present nothing and
// drop the sound); null runs them without callbacks.
void native_set_settle_ticks(const TickCallbacks* callbacks);
// Runs at most max_frames emulated frames, unseen and unheard, while saves
// wait; each frame end writes or gives up saves as a frame of play does. A
// rollback probe pass in progress is dropped. Returns the frames run.
u32 native_save_settle(u32 max_frames);
// Runs frames until no save waits (at most kNativeSaveDeferFrames); a save
// still waiting then (the engine stopped the run) is given up with its
// line. Called before a load, a rewind and at the end of a run.
void native_save_finish();
