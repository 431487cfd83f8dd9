// Whole-file reads and writes of the persistence tests and the fuzz target.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/common/types.h"

namespace pf {

inline std::vector<u8> read_file(const std::string& path) {
  std::vector<u8> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(u8(c));
  std::fclose(f);
  return out;
}

inline bool write_file(const std::string& path, const std::vector<u8>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace pf
