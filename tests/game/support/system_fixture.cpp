#include "tests/game/support/system_fixture.h"

#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(boot);
QVL_FIXTURE_BLOB(library);
QVL_FIXTURE_BLOB(arith32);
QVL_FIXTURE_BLOB(z80_psg);
QVL_FIXTURE_BLOB(pads);
QVL_FIXTURE_BLOB(stubs);

namespace sysfix {

FixtureImage image() {
  FixtureImage img;
  img.put_blob(fixture_boot, fixture_boot_size);
  img.put_blob(fixture_library, fixture_library_size);
  img.put_blob(fixture_arith32, fixture_arith32_size);
  img.put_blob(fixture_z80_psg, fixture_z80_psg_size);
  img.put_blob(fixture_pads, fixture_pads_size);
  img.put_blob(fixture_stubs, fixture_stubs_size);
  // Written after every blob, so no blob byte at these two entries survives.
  img.put16(0x000E90, 0x4E75);
  img.put16(0x00366C, 0x4E75);
  return img;
}

const DispatchEntry* table(u32* count) {
  // These four addresses have no native routine, so the floor runs their 68000 code on both sides.
  return dh::production_without({0x0016A4, 0x00120A, 0x000E90, 0x00366C}, count);
}

const DispatchEntry* table_with(std::initializer_list<DispatchEntry> natives, u32* count) {
  // Static storage: each call rebuilds and returns the same array, which has room for 16 extra
  // entries and the terminator.
  static DispatchEntry merged[kDispatchEntryCount + 16];
  u32 base_count = 0;
  const DispatchEntry* base = table(&base_count);
  u32 n = 0, b = 0;
  const DispatchEntry* extra = natives.begin();
  const u32 extra_count = u32(natives.size());
  // Both lists are in address order; a native entry wins over a base entry
  // at the same address.
  u32 e = 0;
  // The cap keeps one slot free for the terminator; entries past it are dropped.
  while ((b < base_count || e < extra_count) && n < kDispatchEntryCount + 15) {
    if (e < extra_count && (b >= base_count || extra[e].address <= base[b].address)) {
      // Example: base {A, B} and extra {B}. A is taken from base, then base's B is skipped and
      // extra's B is taken in its place.
      if (b < base_count && base[b].address == extra[e].address) ++b;
      merged[n++] = extra[e++];
    } else {
      merged[n++] = base[b++];
    }
  }
  // The terminator is not counted in *count.
  merged[n] = {0, 0, nullptr};
  *count = n;
  return merged;
}

void load_with(std::initializer_list<DispatchEntry> natives) {
  u32 count = 0;
  const DispatchEntry* t = table_with(natives, &count);
  dh::load(image(), t, count);
}

void load() {
  u32 count = 0;
  const DispatchEntry* t = table(&count);
  dh::load(image(), t, count);
}

}  // namespace sysfix
