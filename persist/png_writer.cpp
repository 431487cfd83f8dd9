/*
 * Writes a picture as a PNG whose image data is a single zlib stream of stored blocks. The whole
 * stream is built in memory first, then written through the pending-file helpers, so the target
 * changes only when the commit succeeds. raw_size and zlib_size serve both png_file_size and
 * png_write_as, so the size check and the buffer allocated always agree.
 */
#include "persist/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "persist/save_file.h"
#include "runtime/common/le.h"

namespace {

constexpr u8 kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kChunkLengthMax = 0x7FFFFFFF;  // the format's limit

// The CRC table: built by the first chunk written and kept.
struct PngCrc {
  bool built;
  u32 table[256];
};
PngCrc g_png_crc = {};

// Standard reflected CRC-32 table (polynomial 0xEDB88320), one entry per byte value, filled by the
// first png_write_chunk and kept for the process.
void crc_build() {
  for (u32 n = 0; n < 256; ++n) {
    u32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    g_png_crc.table[n] = c;
  }
  g_png_crc.built = true;
}

// Advances a running CRC that the caller starts at all ones and inverts at the end, so a chunk's
// type and data can be fed as two separate pieces.
u32 crc_continue(u32 c, const u8* p, size_t n) {
  for (size_t i = 0; i < n; ++i) c = g_png_crc.table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}

// Raw image and zlib stream sizes; 0 when the picture has no valid file.
size_t raw_size(int width, int height) {
  if (width < 1 || height < 1) return 0;
  const size_t row = 1 + 3 * size_t(width);
  // Checking height by division keeps row times height from overflowing and within one chunk: 320
  // wide gives 961-byte rows, and 224 rows give 215,264 bytes.
  if (size_t(height) > kChunkLengthMax / row) return 0;
  return row * size_t(height);
}

size_t zlib_size(size_t raw) {
  // Each stored block adds 5 bytes, and the stream adds a 2-byte header and a 4-byte Adler-32:
  // 215,264 raw bytes need 4 blocks, so 215,290 bytes.
  const size_t blocks = (raw + kPngStoredBlockMax - 1) / kPngStoredBlockMax;
  return 2 + raw + 5 * blocks + 4;
}

}  // namespace

size_t png_file_size(int width, int height) {
  const size_t raw = raw_size(width, height);
  if (raw == 0 || zlib_size(raw) > kChunkLengthMax) return 0;
  // Signature 8, IHDR 12 + 13, IDAT framing 12 and IEND 12; the 320 x 224 example comes to
  // 215,347.
  return sizeof kSignature + 25 + 12 + zlib_size(raw) + 12;
}

int png_write_chunk(std::FILE* stream, const char type[4], const u8* data, u32 length) {
  if (!g_png_crc.built) crc_build();
  u8 head[8];
  be_store32(head, length);
  std::memcpy(head + 4, type, 4);
  u32 crc = crc_continue(0xFFFFFFFFu, head + 4, 4);
  crc = crc_continue(crc, data, length) ^ 0xFFFFFFFFu;
  u8 tail[4];
  be_store32(tail, crc);
  return std::fwrite(head, 1, 8, stream) == 8 &&
         (length == 0 || std::fwrite(data, 1, length, stream) == length) &&
         std::fwrite(tail, 1, 4, stream) == 4;
}

int png_write(const char* path, const u32* pixels, int width, int height, int stride) {
  return png_write_as("PNG", path, pixels, width, height, stride);
}

int png_write_as(const char* tag, const char* path, const u32* pixels, int width, int height,
                 int stride, char* why, size_t why_cap) {
  const auto fail = [&](int err) {
    if (why_cap) std::snprintf(why, why_cap, "%s", std::strerror(err));
    errno = err;
    return -1;
  };
  if (!path || !pixels || png_file_size(width, height) == 0 || stride < width) return fail(EINVAL);
  const size_t raw = raw_size(width, height);
  const size_t zlen = zlib_size(raw);
  // The zlib stream is built in one pass: rows go straight into the stored
  // blocks, and the Adler-32 follows the bytes as they are placed.
  u8* z = static_cast<u8*>(std::malloc(zlen));
  if (!z) return fail(ENOMEM);
  u8* out = z;
  *out++ = 0x78;
  *out++ = 0x01;
  // Adler-32 sums start at 1 and 0. A single subtraction suffices because a is below 65,521 before
  // adding at most 255, and b is below 65,521 before adding a.
  u32 a = 1, b = 0;
  size_t left_in_block = 0;  // bytes the current stored block still takes
  size_t left_total = raw;
  auto put = [&](u8 v) {
    // A new stored block opens when the current one is used up. Its length is what remains, capped
    // at 65,535, followed by the length and its complement, little-endian; only the block that
    // takes the last byte carries the final bit.
    if (left_in_block == 0) {
      const size_t n = left_total < kPngStoredBlockMax ? left_total : kPngStoredBlockMax;
      *out++ = n == left_total ? 1 : 0;  // final-block bit, block type 00
      le_store16(out, u16(n));
      le_store16(out + 2, u16(~n));
      out += 4;
      left_in_block = n;
    }
    *out++ = v;
    --left_in_block;
    --left_total;
    a += v;
    if (a >= 65521) a -= 65521;
    b += a;
    if (b >= 65521) b -= 65521;
  };
  for (int y = 0; y < height; ++y) {
    const u32* row = pixels + size_t(y) * size_t(stride);
    put(0);
    for (int x = 0; x < width; ++x) {
      put(u8(row[x] >> 16));
      put(u8(row[x] >> 8));
      put(u8(row[x]));
    }
  }
  be_store32(out, (b << 16) | a);

  u8 ihdr[13];
  be_store32(ihdr, u32(width));
  be_store32(ihdr + 4, u32(height));
  ihdr[8] = 8;   // bit depth
  ihdr[9] = 2;   // truecolour RGB
  ihdr[10] = 0;  // compression
  ihdr[11] = 0;  // filter
  ihdr[12] = 0;  // interlace
  PendingFile file;
  const int opened = pending_file_open(&file, path, tag);
  int ok = opened == 1;
  if (ok) {
    ok = pending_file_write(&file, kSignature, sizeof kSignature) &&
         png_write_chunk(file.stream, "IHDR", ihdr, sizeof ihdr) &&
         png_write_chunk(file.stream, "IDAT", z, u32(zlen)) &&
         png_write_chunk(file.stream, "IEND", nullptr, 0);
    // When a failing write left file.err unset, errno (or EIO when errno is zero) is recorded, so
    // the reason and errno given back are set.
    if (!ok && !file.err) file.err = errno ? errno : EIO;
    ok = pending_file_commit(&file, ok);
  }
  std::free(z);
  // The stream buffer is freed on every path; a refusal from opening or committing is passed on as
  // -2.
  if (opened < 0 || ok < 0) return -2;
  if (ok) return 0;
  if (why_cap) std::snprintf(why, why_cap, "%s", pending_file_why(&file));
  errno = file.err;
  return -1;
}
