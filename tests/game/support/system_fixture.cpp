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
  img.put16(0x000E90, 0x4E75);
  img.put16(0x00366C, 0x4E75);
  return img;
}

const DispatchEntry* table(u32* count) {
  return dh::production_without({0x0016A4, 0x00120A, 0x000E90, 0x00366C}, count);
}

void load() {
  u32 count = 0;
  const DispatchEntry* t = table(&count);
  dh::load(image(), t, count);
}

}  // namespace sysfix
