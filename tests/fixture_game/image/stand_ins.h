// Stand-ins: for every game routine that has no 68000 version in the fixture
// yet, a small entry at the routine's address that logs the call and returns.
//
// The entry is MOVEQ #id,D0 and JMP to the logger at kStandInLogger, which
// appends {id, frame, return address, the four longs at 4(A7)..16(A7)} to
// the call log in work RAM (ram::FixtureCallLog), counts the call and
// returns with D0 = the long at ram::FixtureResults + 4 x id (0 unless a test
// sets it). It changes only D0, D1, A0 and A1, as any routine may.
// A 68000 source that puts code at a routine's entry replaces its stand-in.
#pragma once
#include <vector>

#include "runtime/common/types.h"

namespace fg {

constexpr u32 kStandInLogger = 0x0C8000;
constexpr u32 kCallLogCapacity = 320;
constexpr u32 kCallEntrySize = 24;

struct StandIn {
  u8 id;
  u32 address;
  const char* name;
};

// Every stand-in, by id (ids are stable: tests name them).
const std::vector<StandIn>& stand_ins();
const StandIn* stand_in_by_address(u32 address);
const StandIn* stand_in_by_name(const char* name);

// One entry of the call log as the logger wrote it.
struct LoggedCall {
  u32 id;
  u32 frame;    // low word of FrameCounter at the call
  u32 ret;      // return address: the call site + the call's length
  u32 args[4];  // 4(A7), 8(A7), 12(A7), 16(A7) at the call
};

// Reads the log from work RAM (at most kCallLogCapacity entries).
std::vector<LoggedCall> call_log();
// Calls made, including those past the log's capacity.
u32 call_count();
// Empties the log (the results table is kept).
void call_log_clear();
// Sets what the stand-in with this id returns in D0.
void stand_in_result(u32 id, u32 d0);

}  // namespace fg
