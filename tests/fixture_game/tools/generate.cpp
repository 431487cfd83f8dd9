// Writes the fixture game image to the path given; exits 1, naming each
// problem, when the data map does not build (an overlap, a block past the
// end of the image) or the file cannot be written.
#include <cstdio>
#include <string>

#include "tests/fixture_game/image/fixture_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "[FIXTURE] usage: fixture_game_generate <output.bin>\n");
    return 1;
  }
  FixtureImage image;
  std::string errors;
  if (!fg::build(fg::describe(), &image, &errors)) {
    std::fputs(errors.c_str(), stderr);
    return 1;
  }
  if (!image.save(argv[1])) {
    std::fprintf(stderr, "[FIXTURE] cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
