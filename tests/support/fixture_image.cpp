/*
 * Builds a zero-filled image through put8 and get8, whose bounds-checked access throws
 * std::out_of_range at or past kSize; wider writers and readers split values into big-endian
 * bytes, and each writer returns the image so calls chain.
 */
#include "tests/support/fixture_image.h"

#include <cstdio>
#include <stdexcept>

FixtureImage::FixtureImage() : bytes_(kSize, 0) {}

FixtureImage& FixtureImage::put8(u32 address, u8 value) {
  bytes_.at(address) = value;
  return *this;
}

// High byte first: put16(0x100, 0x1234) leaves 0x12 at 0x100 and 0x34 at 0x101.
FixtureImage& FixtureImage::put16(u32 address, u16 value) {
  put8(address, u8(value >> 8));
  return put8(address + 1, u8(value));
}

FixtureImage& FixtureImage::put32(u32 address, u32 value) {
  put16(address, u16(value >> 16));
  return put16(address + 2, u16(value));
}

FixtureImage& FixtureImage::put_bytes(u32 address, const void* data, size_t size) {
  // The sum is taken in size_t so an address near the top of u32 cannot wrap past the check.
  if (size_t(address) + size > bytes_.size()) throw std::out_of_range("fixture image overflow");
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < size; ++i) bytes_[address + i] = p[i];
  return *this;
}

FixtureImage& FixtureImage::put_text(u32 address, const std::string& text) {
  return put_bytes(address, text.data(), text.size());
}

FixtureImage& FixtureImage::put_blob(const u8* blob, size_t size) {
  if (size > bytes_.size()) throw std::out_of_range("fixture blob larger than the image");
  for (size_t i = 0; i < size; ++i)
    if (blob[i] != 0) bytes_[i] = blob[i];
  return *this;
}

u16 FixtureImage::get16(u32 address) const {
  return u16((get8(address) << 8) | get8(address + 1));
}

u32 FixtureImage::get32(u32 address) const {
  return (u32(get16(address)) << 16) | get16(address + 2);
}

bool FixtureImage::save(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
  // A failed close counts as failure even when every byte was written.
  return std::fclose(f) == 0 && ok;
}
