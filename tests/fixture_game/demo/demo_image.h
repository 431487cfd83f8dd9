// The demo image for the tests, built once per test program (a failed
// build is reported as a test failure of the first test that asks).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/fixture_game/demo/demo_game.h"

namespace demo {

inline const FixtureImage& image_for_tests() {
  static FixtureImage* built = [] {
    auto* img = new FixtureImage();
    std::string errors;
    EXPECT_TRUE(fg::build(describe(), img, &errors)) << errors;
    return img;
  }();
  return *built;
}

}  // namespace demo
