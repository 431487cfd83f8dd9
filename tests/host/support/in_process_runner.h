// Runs the whole program inside a test process: a temporary directory stands
// for the executable's directory, holding the assembled demo cartridge as
// rom.bin, with SDL's dummy drivers and the interpreter driving the game.
#pragma once
#include <string>
#include <vector>

#include "tests/support/exe_dir.h"

// A fresh directory (name from prefix) standing for the executable's for the
// life of the object, with the demo cartridge written into it as rom.bin.
// ready() is false when it could not be set up.
class InProcessRunnerDir : public test_dirs::ExeDir {
 public:
  explicit InProcessRunnerDir(const char* prefix);
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

// host_main with these arguments (the program name first).
int in_process_runner_main(std::vector<std::string> args);
