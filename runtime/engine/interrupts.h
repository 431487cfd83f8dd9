// Synchronous interrupt delivery (VBlank level 6, HBlank level 4) on the
// scheduler fiber, and the WaitForVint hook of forced-interpreter mode.
#pragma once
#include <cstdio>

#include "runtime/common/types.h"

struct RunOutput;

struct VdpState;

void raise_interrupt(int level, VdpState* vdp);
int deliver_pending_vblank(VdpState* vdp);
void run_vblank_handler(VdpState* vdp);
u32 vblank_pending();
void wait_for_vint_hook();

// Set by the host: the yield log (null when off; written while its file is
// open) and the pacing mode (1 = "accurate", 0 = the default fiber pacing).
extern RunOutput* g_yield_log;
extern int g_pacing_accurate;

// The interleave switch (QUARVEL_INTERLEAVE_IRQ) is read once, at the first
// VBlank raised below the mask. -1 forgets the reading; 0/1 forces it.
void interrupts_set_interleave(int value);
