// Test fixtures: small cartridge images built in code. A FixtureImage is a
// 1 MiB image, zero-filled, into which tests place bytes, words and longs at
// 68000 addresses (big-endian), or whole assembled 68000 blobs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/common/types.h"

// Declares the byte array of an assembled fixture tests/<area>/asm/<name>.s.
#define QVL_FIXTURE_BLOB(name)                 \
  extern const std::uint8_t fixture_##name[];  \
  extern const std::size_t fixture_##name##_size

class FixtureImage {
 public:
  static constexpr u32 kSize = 0x100000;

  FixtureImage();

  FixtureImage& put8(u32 address, u8 value);
  FixtureImage& put16(u32 address, u16 value);
  FixtureImage& put32(u32 address, u32 value);
  FixtureImage& put_bytes(u32 address, const void* data, size_t size);
  FixtureImage& put_text(u32 address, const std::string& text);  // no NUL added
  // Places an assembled blob (linked at address 0) whole at address 0: the
  // blob's own .org directives give its code and data their addresses. Bytes
  // the blob leaves zero do not overwrite what is already placed.
  FixtureImage& put_blob(const u8* blob, size_t size);

  u8 get8(u32 address) const { return bytes_.at(address); }
  u16 get16(u32 address) const;
  u32 get32(u32 address) const;

  const std::vector<u8>& bytes() const { return bytes_; }
  u8* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

  // Writes the image to a file (for tests that start the runner on it).
  bool save(const std::string& path) const;

 private:
  std::vector<u8> bytes_;
};
