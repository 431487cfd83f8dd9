/*
 * Builds the world image from the caller's blobs, the arithmetic blob and the sprite blob, with a
 * copy of the production dispatch table in which mul32 goes through a counting wrapper. It then
 * seeds the registers and the map variables. A bus write observer rebuilds longs from stack writes
 * to count the return addresses that fall in a span of code.
 */
#include "tests/game/support/world_fixture.h"

#include "game/dispatch_table.h"
#include "game/ram.h"
#include "game/system/routines.h"
#include "runtime/bus/bus_access.h"
#include "runtime/engine/registers.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(arith32);
QVL_FIXTURE_BLOB(video_sprites);

namespace wf {
namespace {

DispatchEntry s_table[kDispatchEntryCount + 1];
u32 s_mul32_calls = 0;

void counting_mul32() {
  ++s_mul32_calls;
  game::mul32();
}

}  // namespace

void load(std::initializer_list<std::pair<const u8*, size_t>> blobs) {
  FixtureImage img;
  for (const auto& b : blobs) img.put_blob(b.first, b.second);
  img.put_blob(fixture_arith32, fixture_arith32_size);
  img.put_blob(fixture_video_sprites, fixture_video_sprites_size);
  // The <= also copies the terminating entry.
  for (u32 i = 0; i <= kDispatchEntryCount; ++i) {
    s_table[i] = kDispatchTable[i];
    if (s_table[i].address == 0x073B18) s_table[i].routine = &counting_mul32;
    // Sound effects run in the fixture's stand-in, on both sides.
    if (s_table[i].address == 0x0035E0) s_table[i].routine = nullptr;
  }
  // The count passed excludes the terminator.
  dh::load(img, s_table, kDispatchEntryCount);
  s_mul32_calls = 0;
  // D0-D7 and A0-A6 get (r+1)-based values; for example, D2 = $03060912 and A2 = $FF2020. A7 is
  // left as dh::load set it.
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x01020304u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF2000u + 0x10u * u32(r);
  dh::set_ram32(ram::TileCodeMap, kMapAddress);
  dh::set_ram32(ram::MapWidth, kMapWidth);
  dh::set_ram32(0xFF05DA, 0xFF035A);  // the sprite list's write pointer
}

u32 mul32_calls() { return s_mul32_calls; }

namespace {
u32 s_lo = 0, s_hi = 0, s_calls = 0;
u32 s_long = 0;
u32 s_returns[256];

// A return address is written as one long on the stack; the observer sees
// its four bytes in address order.
void observe(u32 address, u8 value, u32) {
  const u32 a = address & 0xFFFFFF;
  if (a < 0xFFF000) return;
  // Only the latest four bytes are kept, so the long at an aligned address is complete once its
  // last byte arrives. Any long in range counts, whether it is a return address or not.
  s_long = (s_long << 8) | value;
  if ((a & 3) == 3) {  // the stack is long-aligned
    if (s_long >= s_lo && s_long < s_hi) {
      // Only the first 256 are stored, but s_calls keeps counting.
      if (s_calls < 256) s_returns[s_calls] = s_long;
      ++s_calls;
    }
  }
}
}  // namespace

void count_calls(u32 lo, u32 hi) {
  s_lo = lo;
  s_hi = hi;
  s_calls = 0;
  // An empty span (lo >= hi) removes the observer.
  bus_set_write_observer(lo < hi ? &observe : nullptr);
}

u32 calls_counted() { return s_calls; }

u32 call_return(u32 k) { return k < s_calls && k < 256 ? s_returns[k] : 0; }

u32 calls_returning_to(u32 ret, NativeRoutine routine) {
  // The span [ret, ret + 1) matches only ret itself.
  count_calls(ret, ret + 1);
  dh::run_native(routine);
  const u32 calls = s_calls;
  count_calls(0, 0);
  return calls;
}

void set_cell(s32 row, s32 column, u8 code) {
  // Row-major layout: row 2, column 3 lands at $FF2000 + 43.
  dh::set_ram8(kMapAddress + u32(row * s32(kMapWidth) + column), code);
}

bool callee_saved_kept(const M68kRegisterFile& regs) {
  // Only D2-D7 and A2-A6 are checked; D0, D1, A0 and A1 are free for the routines to change.
  for (int r = 2; r < 8; ++r)
    if (regs.d[r] != 0x01020304u * u32(r + 1)) return false;
  for (int r = 2; r < 7; ++r)
    if (regs.a[r] != 0x00FF2000u + 0x10u * u32(r)) return false;
  return true;
}

}  // namespace wf
