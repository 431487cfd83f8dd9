// Environment switches. A switch is on when the variable is set, non-empty and
// does not begin with '0'. Variables with their own rules read getenv directly.
#pragma once

bool env_switch_on(const char* name);
// The variable's value, or nullptr when unset or empty.
const char* env_value(const char* name);
// The leading decimal number of an environment text, held to lo..hi: text
// with no digits reads as 0, and a value too large for any integer
// saturates instead of overflowing.
long long env_decimal(const char* text, long long lo, long long hi);
