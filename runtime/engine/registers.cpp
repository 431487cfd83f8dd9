/*
 * Defines the one zero-initialized 68000 register block that the header declares.
 */
#include "runtime/engine/registers.h"

M68kRegisterFile g_regs{};
