// Shared pieces of the save and dump writers: the path rule and the
// whole-or-nothing file. A writer never overwrites its target in place: it
// writes a new temporary file beside it, flushes, syncs and closes it, and only then renames it
// over the target, so a failed write (full disk, size limit, I/O error)
// leaves the previous file byte for byte as it was.
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/common/types.h"

constexpr size_t kSavePathSize = 512;

// The path rule of save states, screenshots and dumps: a path beginning with
// '/', '\\' or an ASCII letter and ':' is used unchanged; any other (an empty
// one too) is joined to the executable's directory. Returns 1 and the path
// in out (kSavePathSize bytes); 0 with out empty when the result would not
// fit (a shortened path would name another file).
int save_path_resolve(const char* path, char* out);
// The path a message names: the resolved one, or the given one when it did
// not resolve.
const char* save_path_shown(const char* resolved, const char* path);

struct PendingFile {
  std::FILE* stream;  // open on tmp while pending
  char tmp[kSavePathSize + 40];
  char path[kSavePathSize];
  char tag[16];  // names the writer in a refusal line
  int err;       // errno of the first step that failed; 0 while none has
  // The line's reason once the file has failed: the system's text, or what
  // output_temp_create's failure means, then any temporary file left behind.
  char why[kSavePathSize + 200];
};

// Creates a new temporary file beside path for byte writing (see
// output_file.h). 1 on success; 0 (nothing created) when it cannot be
// created; -1 when path may not be written at all (longer than
// kSavePathSize - 1 bytes, a device, a FIFO, a link, the ROM image...),
// after one line "[tag] refusing to write ...".
int pending_file_open(PendingFile* file, const char* path, const char* tag);
// Writes size bytes; 1 when all were written.
int pending_file_write(PendingFile* file, const void* bytes, size_t size);
// Ends the file: when ok and the stream shows no error, flushes, syncs,
// closes and renames it over the target (checked once more), returning 1.
// Otherwise closes and removes the temporary file, leaves the target alone
// and returns 0, or -1 when the target was refused at the rename (after one
// line "[tag] refusing to write ...", and a second, "[tag] cannot remove
// the temporary file ...", only when it could not be removed).
int pending_file_commit(PendingFile* file, int ok);
// Why the file could not be opened or written: the system's text for the
// step that failed first (for the open, see output_temp_why), then the
// temporary file the commit could not remove, named.
const char* pending_file_why(const PendingFile* file);
// The reason given when a path does not resolve (see save_path_resolve).
const char* save_path_too_long();
