// The game flow's 68000 versions: the top-level flow, the front-end screens,
// the status bar, the health meter and the level-end bonus, at their entries.
// With them the image plays the same flow natively and in the interpreter;
// they replace the stand-ins at those entries.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(flow_main);
QVL_FIXTURE_BLOB(flow_title);
QVL_FIXTURE_BLOB(flow_continue);
QVL_FIXTURE_BLOB(flow_pictures);
QVL_FIXTURE_BLOB(flow_select);
QVL_FIXTURE_BLOB(flow_meters);
QVL_FIXTURE_BLOB(flow_bonus);

namespace fg {

void blocks_flow(FixtureMap* map) {
  add_code(map, "flow_main.s", fixture_flow_main, fixture_flow_main_size);
  add_code(map, "flow_title.s", fixture_flow_title, fixture_flow_title_size);
  add_code(map, "flow_continue.s", fixture_flow_continue, fixture_flow_continue_size);
  add_code(map, "flow_pictures.s", fixture_flow_pictures, fixture_flow_pictures_size);
  add_code(map, "flow_select.s", fixture_flow_select, fixture_flow_select_size);
  add_code(map, "flow_meters.s", fixture_flow_meters, fixture_flow_meters_size);
  add_code(map, "flow_bonus.s", fixture_flow_bonus, fixture_flow_bonus_size);

  // play_level's stand-in lives in asm/play_stand_in.s; its entry gives way
  // to a 68000 version of the play loop as any stand-in does.
  std::vector<u8> jump;
  put_be16(&jump, 0x4EF9);  // JMP play_level_stand_in
  put_be32(&jump, 0x0F0000);
  map->blocks.push_back(Block{"stand-in play_level (scripted result)", 0x003882, std::move(jump),
                              BlockKind::kStandIn});
}

}  // namespace fg
