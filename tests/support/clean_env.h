// What a test runs does not depend on the shell that started the suite. A
// program it starts through the shell (the runner, a Python helper) gets
// none of the caller's variables, so that a QUARVEL_*, SDL_*, OMP_* or
// PYTHON* variable there changes nothing: only PATH, the sanitizers' options
// where the caller set them (a sanitizer build's runner needs the suite's),
// and then the case's own. tests/support/clean_env.py is the same rule for
// the Python tests. The runs a test makes in its own process go without
// the runtime's variables of the caller (clean_caller_environment).
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The front of a command line: "<kCleanEnv> NAME=value ... program args"
// runs program with the clean base and the assignments (env's options, such
// as -u NAME, may come first). The shell that runs the line expands it.
inline constexpr const char* kCleanEnv =
    "env -i PATH=\"$PATH\" ${ASAN_OPTIONS+\"ASAN_OPTIONS=$ASAN_OPTIONS\"} "
    "${UBSAN_OPTIONS+\"UBSAN_OPTIONS=$UBSAN_OPTIONS\"} "
    "${LSAN_OPTIONS+\"LSAN_OPTIONS=$LSAN_OPTIONS\"}";

// A test program's own runs (the runtime in the test's process) read the
// environment the program has: the caller's variables that the runtime reads
// (every QUARVEL*, SDL_* and KTV_* name) are cleared before the first test,
// except those that only the tests read (docs/testing.md's table). A case
// sets what it is about itself.
inline void clean_caller_environment() {
  static const char* const kRuntime[] = {"QUARVEL", "SDL_", "KTV_"};
  static const char* const kTests[] = {"QUARVEL_ANYWHERE_TRACE", "QUARVEL_ANYWHERE_TRACE_SHOW"};
  std::vector<std::string> names;
  for (char** entry = environ; *entry; ++entry) {
    const std::string name(*entry, std::strcspn(*entry, "="));
    bool runtime = false;
    for (const char* prefix : kRuntime)
      runtime |= name.compare(0, std::strlen(prefix), prefix) == 0;
    for (const char* kept : kTests) runtime &= name != kept;
    if (runtime) names.push_back(name);
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}
