// Writes the demo game image (the fixture game with the demo's art) to the
// path given; exits 1, naming each problem, when the data map does not
// build or the file cannot be written.
#include <cstdio>
#include <string>

#include "tests/fixture_game/demo/demo_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "[DEMO] usage: demo_game_generate <output.bin>\n");
    return 1;
  }
  FixtureImage image;
  std::string errors;
  if (!fg::build(demo::describe(), &image, &errors)) {
    std::fputs(errors.c_str(), stderr);
    return 1;
  }
  if (!image.save(argv[1])) {
    std::fprintf(stderr, "[DEMO] cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
