// The fixture game with the 68000 versions of setup_level and
// select_level_start (game/m68k/level_setup/level_start.s) in place of their
// stand-ins, for the tests of the native routines.
#pragma once
#include "tests/support/fixture_image.h"

namespace dh {

const FixtureImage& level_start_image();

}  // namespace dh
