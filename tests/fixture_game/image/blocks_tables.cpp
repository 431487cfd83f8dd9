// Tables of the game's code areas: the spawner's case table.
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/level_data.h"

namespace fg {

void blocks_tables(FixtureMap* map) {
  std::vector<u8> table;
  for (u32 piece : kSpawnCases) put_be16(&table, u16(piece - kSpawnCaseTable));
  add_data(map, "spawner case table", kSpawnCaseTable, std::move(table));
}

}  // namespace fg
