// Native save-state files: the console at a frame boundary, portable between
// runs of the same build. Little-endian, the blocks back to back:
//   0        8       magic "QROWNS2" and a zero byte
//   8        93      CpuBlock (registers, frame count, cycle_acc, sync
//                    threshold, pending-VBlank flag)
//   101      65,536  work RAM as held
//   65,637   90,584  machine block (record, then the video frame count)
//   156,221  n + 24  FM block (u32 n, n chip bytes, remainder, filter state)
//   156,245+n 52     PSG block
//   156,297+n        end of file: any further byte makes the file invalid
// No version, size or checksum beyond the magic.
//
// The file holds neither the game fiber's stack nor the scheduler, the
// pending sound writes or the tick input: after a load the game fiber goes
// on from where it last yielded, working on the loaded registers and
// memory. Main thread, between frames, only.
#pragma once
#include <cstddef>

#include "runtime/common/types.h"

constexpr u8 kNativeSaveMagic[8] = {'Q', 'R', 'O', 'W', 'N', 'S', '2', 0};
constexpr u64 kNativeSaveFixedSize = 156297;  // + the FM chip state length n

// Writes the file (path rule of persist/save_file.h) through a temporary
// file renamed over the target, so a failed save keeps the previous file.
// 1 when the whole file was written and committed ("[SAVE] saved %s"), else
// 0 ("[SAVE] failed to open %s" or "[SAVE] failed while writing %s").
int native_save(const char* path);

// Loads the file into the live machine. 1 when the machine holds the file's
// state; then the pending sound writes are dropped, the rewind history is
// cleared and the audio output restarts from empty. 0 with the machine
// unchanged otherwise: a missing, empty or foreign file is refused before
// anything is touched; a truncated file, a refused block or a trailing byte
// is undone from a rollback blob taken before reading. When that blob
// cannot be restored the process is aborted.
int native_load(const char* path);

// What a successful load does to the rewind history (it belongs to the
// abandoned timeline). The rewind ring installs its clear function here.
void native_set_history_clear(void (*clear)());
