// Replacing a file so that a crash leaves either the old or the new contents:
// the data goes to a temporary file that is flushed and synced, renamed over
// the target, and the directory entry is synced as well.
#pragma once
#include <cstddef>
#include <cstdio>

// Writes size bytes to path through a new temporary file beside it (see
// output_file.h: only nothing or a regular file that is not the ROM image
// is replaced). Returns 1 on success; on failure the temporary file is
// removed, the target is untouched and one line is printed.
int atomic_file_write(const char* path, const void* data, size_t size);
// The same, with tag naming the writer in its lines ("[file]" above).
int atomic_file_write_as(const char* tag, const char* path, const void* data, size_t size);
// Flushes, syncs and closes a stream written to a temporary file. Returns 1
// when every step succeeded. The stream is closed either way.
int atomic_file_close_synced(FILE* stream);
// Renames from over to and syncs the directory of to (replace, write-through).
// Returns 1 on success.
int atomic_file_rename(const char* from, const char* to);
// Syncs the directory that holds path. Returns 1 on success.
int atomic_file_sync_dir_of(const char* path);
