/*
 * Prepares an in-process run: the constructor sets SDL's dummy drivers and forced interpretation
 * for the whole process, then writes the embedded demo blob as rom.bin; the runner turns strings
 * into host_main's argv.
 */
#include "tests/host/support/in_process_runner.h"

#include <cstdlib>

#include "host/app.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_demo);

InProcessRunnerDir::InProcessRunnerDir(const char* prefix) : ExeDir(prefix) {
  // No directory was made, so ready_ stays false and the environment is left alone.
  if (path().empty()) return;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("QUARVEL_FORCE_INTERP", "1", 1);
  FixtureImage img;
  img.put_blob(fixture_host_demo, fixture_host_demo_size);
  ready_ = img.save(*this / "rom.bin");
}

int in_process_runner_main(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return host_main(int(args.size()), argv.data());
}
