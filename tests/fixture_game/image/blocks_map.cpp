// The map streaming and object spawner: the 68000 versions of the block map
// expansion and of the spawner's pieces. The spawner's code leaves its case
// table ($00B2C6-$00B2E3, placed with the level data) to the table.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(block_expand);
QVL_FIXTURE_BLOB(spawner);

namespace fg {

void blocks_map(FixtureMap* map) {
  add_code(map, "block_expand.s", fixture_block_expand, fixture_block_expand_size);
  add_code(map, "spawner.s", fixture_spawner, fixture_spawner_size);
}

}  // namespace fg
