// What one poll of the command server asks of the host's frame loop.
#pragma once
#include "runtime/common/types.h"

struct CommandPollResult {
  u8 quit;         // a quit command was accepted: end the run after this poll
  u32 run_frames;  // extra frames to run after the presented one; 0 none
  u8 set_input;    // switch the pad override on with pad_mask
  u8 release;      // switch the pad override off (applied after set_input)
  u16 pad_mask;    // Up Down Left Right B C A Start as bits 0-7
};
