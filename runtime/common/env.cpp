#include "runtime/common/env.h"

#include <cstdlib>

bool env_switch_on(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] != '\0' && v[0] != '0';
}

const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return (v && v[0] != '\0') ? v : nullptr;
}
