// The lists the build system generates from the fixture folder: one entry
// per image/blocks_<name>.cpp (its function fg::blocks_<name>) and one per
// asm/<name>.s (its assembled blob).
#pragma once
#include <cstddef>
#include <vector>

#include "tests/fixture_game/image/fixture_game.h"

namespace fg {

struct BlockSource {
  const char* name;
  void (*add)(FixtureMap* map);
};

struct AsmSource {
  const char* name;
  const u8* blob;
  const size_t* size;
};

const std::vector<BlockSource>& block_sources();
const std::vector<AsmSource>& asm_sources();

// The stand-ins of routines that no block or 68000 source provides.
void add_stand_ins(FixtureMap* map);

}  // namespace fg
