/*
 * Reads environment variables as on/off switches, non-empty values, and decimals clamped to a
 * range.
 */
#include "runtime/common/env.h"

#include <cstdlib>

bool env_switch_on(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] != '\0' && v[0] != '0';
}

long long env_decimal(const char* text, long long lo, long long hi) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);  // saturates at the long long range
  if (end == text) v = 0;
  // Clamps after parsing: with lo 0 and hi 255, "300" gives 255.
  return v < lo ? lo : (v > hi ? hi : v);
}

const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return (v && v[0] != '\0') ? v : nullptr;
}
