// The sound driver's 68000 versions (the effect sequencer and the music
// driver) and enemy_hit_check's, in place of their stand-ins, so the
// interpreter plays the songs and effects and scores the hits that the
// native routines do. The songs and the effect table they read are in
// blocks_songs.cpp.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(sound_sfx);
QVL_FIXTURE_BLOB(sound_music);
QVL_FIXTURE_BLOB(enemy_hit_check);

namespace fg {

void blocks_sound(FixtureMap* map) {
  add_code(map, "sound_sfx.s", fixture_sound_sfx, fixture_sound_sfx_size);
  add_code(map, "sound_music.s", fixture_sound_music, fixture_sound_music_size);
  add_code(map, "enemy_hit_check.s", fixture_enemy_hit_check, fixture_enemy_hit_check_size);
}

}  // namespace fg
