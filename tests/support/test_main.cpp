// The main of every test program. The caller's variables that the runtime
// reads are cleared first (clean_caller_environment), so that the runs a
// test makes in its own process are the same whatever the shell that
// started the suite holds.
#include <gtest/gtest.h>

#include "tests/support/clean_env.h"

namespace {

// Before every other initializer of the program (priority 101 runs first):
// a test may set a variable the runtime reads once from one of its own.
__attribute__((constructor(101))) void clean_before_the_tests() { clean_caller_environment(); }

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
