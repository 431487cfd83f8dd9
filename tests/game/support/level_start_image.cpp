#include "tests/game/support/level_start_image.h"

#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(level_start);

namespace dh {

const FixtureImage& level_start_image() {
  static const FixtureImage image = [] {
    FixtureImage img = fg::image();
    // A blob places only its non-zero bytes: the stand-ins' entry code goes
    // first, so that no byte of it survives under the routines.
    for (u32 entry : {0x00C432u, 0x00CC0Eu})
      for (u32 i = 0; i < 8; ++i) img.data()[entry + i] = 0;
    img.put_blob(fixture_level_start, fixture_level_start_size);
    return img;
  }();
  return image;
}

}  // namespace dh
