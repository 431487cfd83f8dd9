#include "tests/host/support/in_process_runner.h"

#include <cstdlib>

#include "host/app.h"
#include "runtime/common/paths.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_demo);

std::string in_process_runner_dir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
  if (!mkdtemp(tmpl.data())) return "";
  if (paths_set_exe_dir_for_test((tmpl + "/").c_str()) != 1) return "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("QUARVEL_FORCE_INTERP", "1", 1);
  FixtureImage img;
  img.put_blob(fixture_host_demo, fixture_host_demo_size);
  if (!img.save(tmpl + "/rom.bin")) return "";
  return tmpl;
}

int in_process_runner_main(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return host_main(int(args.size()), argv.data());
}
