/*
 * Builds the demo game's data map by taking the fixture game's map and letting each art, text and
 * sound step swap the bytes of its data blocks.
 */
#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/demo/songs.h"

#include <cstdio>
#include <cstdlib>

namespace demo {

// Matches a data block by exact start address; a block that only covers the address is skipped.
void replace(fg::FixtureMap* map, u32 address, std::vector<u8> bytes) {
  for (fg::Block& b : map->blocks) {
    if (b.kind != fg::BlockKind::kData || b.address != address) continue;
    if (b.bytes.size() != bytes.size()) {
      std::fprintf(stderr, "[DEMO] %s at $%06X holds %zu bytes, the demo's art %zu\n",
                   b.name.c_str(), address, b.bytes.size(), bytes.size());
      std::abort();
    }
    b.bytes = std::move(bytes);
    return;
  }
  std::fprintf(stderr, "[DEMO] no data block at $%06X\n", address);
  std::abort();
}

// Checks the new length only against room, not the old size; the block then takes the new length.
void replace_resized(fg::FixtureMap* map, u32 address, std::vector<u8> bytes, u32 room) {
  if (bytes.size() > room) {
    std::fprintf(stderr, "[DEMO] %zu bytes at $%06X, room for %u\n", bytes.size(), address, room);
    std::abort();
  }
  for (fg::Block& b : map->blocks) {
    if (b.kind != fg::BlockKind::kData || b.address != address) continue;
    b.bytes = std::move(bytes);
    return;
  }
  std::fprintf(stderr, "[DEMO] no data block at $%06X\n", address);
  std::abort();
}

// Fonts, screens, levels, sprites and texts replace art, then sound_songs puts in the songs.
fg::FixtureMap describe() {
  fg::FixtureMap map = fg::describe();
  art_fonts(&map);
  art_screens(&map);
  art_levels(&map);
  art_sprites(&map);
  art_texts(&map);
  sound_songs(&map);
  return map;
}

}  // namespace demo
