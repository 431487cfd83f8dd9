// A self-contained PNG writer: 8-bit truecolour, no filter, the image held
// in stored (uncompressed) deflate blocks of a valid zlib stream, in one
// IDAT chunk. Simple rather than small: a 320 x 224 picture is 215,347 bytes.
//
// File: signature, IHDR (13 bytes), IDAT (zlib stream), IEND. Each chunk is
// u32 big-endian length, type, data, CRC-32 (IEEE) of type and data.
// Raw image S = height x (1 + 3 x width): each row a filter byte 0 and the
// pixels' R, G, B (bits 16-23, 8-15, 0-7 of ARGB; alpha dropped).
// zlib stream Z = 2 + S + 5 x ceil(S / 65,535) + 4: header 78 01, stored
// blocks of at most 65,535 bytes (the last marked final), Adler-32 of the
// raw image, big-endian.
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/common/types.h"

constexpr u32 kPngStoredBlockMax = 65535;

// The bytes of the file png_write writes for a width x height picture; 0
// when no valid file of that size exists (a side below 1, or a zlib stream
// too long for one chunk).
size_t png_file_size(int width, int height);

// Writes pixels (32-bit ARGB, stride pixels per row) to path, used as given,
// through a temporary file renamed over it. 0 on success; -1 (no message,
// errno set) when a side is below 1, the stride is shorter than a row
// (EINVAL), the picture is too large, a buffer cannot be allocated or any
// create, write, flush, sync, close or rename fails (EEXIST: no temporary
// name beside it was free, see output_temp_why); the target is then left
// as it was. -2 when path may not be written at all (not a regular file,
// the ROM image), after one line.
int png_write(const char* path, const u32* pixels, int width, int height, int stride);
// png_write whose refusal line carries tag (e.g. "SCREENSHOT"). On -1,
// why (why_cap bytes), when given, receives the reason for the caller's
// line: the system's text, or what the temporary file's failure means, and
// any temporary file left behind.
int png_write_as(const char* tag, const char* path, const u32* pixels, int width, int height,
                 int stride, char* why = nullptr, size_t why_cap = 0);

// Writes one chunk: length, type, data, CRC. 1 when every byte was written.
int png_write_chunk(std::FILE* stream, const char type[4], const u8* data, u32 length);
