// The environment a test starts a program in through the shell (the runner,
// a Python helper): none of the caller's variables, so that a QUARVEL_*,
// SDL_*, OMP_* or PYTHON* variable of the shell that started the suite
// changes nothing; only PATH, the sanitizers' options where the caller set
// them (a sanitizer build's runner needs the suite's), and then the case's
// own. tests/support/clean_env.py is the same rule for the Python tests.
#pragma once

// The front of a command line: "<kCleanEnv> NAME=value ... program args"
// runs program with the clean base and the assignments (env's options, such
// as -u NAME, may come first). The shell that runs the line expands it.
inline constexpr const char* kCleanEnv =
    "env -i PATH=\"$PATH\" ${ASAN_OPTIONS+\"ASAN_OPTIONS=$ASAN_OPTIONS\"} "
    "${UBSAN_OPTIONS+\"UBSAN_OPTIONS=$UBSAN_OPTIONS\"} "
    "${LSAN_OPTIONS+\"LSAN_OPTIONS=$LSAN_OPTIONS\"}";
