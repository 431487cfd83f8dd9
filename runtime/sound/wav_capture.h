// WAV capture of the mixed sound (223,721 Hz stereo s16, before the master
// volume).
#pragma once
#include <cstdio>

#include "runtime/common/types.h"

struct RunOutput;

constexpr u32 kWavHeaderBytes = 44;
// Largest data chunk whose RIFF size (data + 36) still fits 32 bits, kept to
// whole stereo frames.
constexpr u32 kWavMaxDataBytes = (0xFFFFFFFFu - 36u) & ~3u;

// Starts a capture into out's file: 0 when it runs, -1 when the file cannot
// be created or is refused, said in one line ("[WAV] ..."). A running
// capture is finished first. A capture that is not written whole (not
// started, or cut by a failed write; not one that ends at the size limit
// or at its stop) is lost to out.
int wav_capture_start(RunOutput* out);
// The same into path for one that the run was not asked for (the command
// server's): a loss counts nothing.
int wav_capture_start(const char* path);
void wav_capture_stop();
int wav_capture_active();
// Appends sample bytes to the running capture (no-op when none runs) and
// brings the header's sizes up to date. Counts only what reached the file; a
// short write or the size cap finishes the capture with a "[WAV]" line.
void wav_capture_write(const void* data, u32 bytes);
// Data bytes written to the running capture (0 when none runs).
u32 wav_capture_bytes();
// Lowers the data-size cap (clamped to kWavMaxDataBytes, rounded to frames).
void wav_capture_set_max_data_bytes(u32 bytes);
// The 44 header bytes for a stereo s16 file of data_bytes sample bytes.
void wav_header_bytes(u8* out, int rate, u32 data_bytes);
// Writes the 44 header bytes at the stream's position; 1 when all reached it.
int wav_write_header(std::FILE* stream, int rate, u32 data_bytes);
