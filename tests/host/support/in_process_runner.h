// Runs the whole program inside a test process: a temporary directory stands
// for the executable's directory, holding the assembled demo cartridge as
// rom.bin, with SDL's dummy drivers and the interpreter driving the game.
#pragma once
#include <string>
#include <vector>

// Prepares a fresh directory (name from prefix) as the executable's
// directory and writes the demo cartridge into it. Returns the directory
// without a trailing slash, or "" when it could not be set up.
std::string in_process_runner_dir(const char* prefix);

// host_main with these arguments (the program name first).
int in_process_runner_main(std::vector<std::string> args);
