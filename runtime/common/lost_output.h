// The outputs a run was asked for and did not write whole, by kind: what a
// script asked for, the battery RAM at the end, and the files a user named
// on the command line or in the environment. Each writer notes its loss
// here (after its own line); the host ends such a run with a failure status
// and one line for each kind lost. Outputs asked for from the keyboard, the
// slot menu or the command server note nothing (kLostNone): the player sees
// the line, the client gets its reply.
#pragma once

enum LostOutput : unsigned {
  kLostNone = 0,
  kLostSave = 1u << 0,
  kLostRamDump = 1u << 1,
  kLostVramDump = 1u << 2,
  kLostScreenshot = 1u << 3,
  kLostBatteryRam = 1u << 4,
  kLostWav = 1u << 5,
  kLostScreenshotAtExit = 1u << 6,
  kLostExecCoverage = 1u << 7,
  kLostFrameLog = 1u << 8,        // QUARVEL_FRAME_LOG
  kLostFramelogOption = 1u << 9,  // --framelog
  kLostYieldLog = 1u << 10,
  kLostPreResampleDump = 1u << 11,
  kLostPresentDump = 1u << 12,
  kLostWriteDump = 1u << 13,
  kLostAppliedDump = 1u << 14,
  kLostMemWriteLog = 1u << 15,
};

// Notes a loss of this kind; kLostNone notes nothing.
void lost_output_note(LostOutput kind);
// Every kind noted since the last clear, one bit each.
unsigned lost_outputs();
void lost_outputs_clear();
