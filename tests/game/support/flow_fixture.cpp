/*
 * Builds the shared image for flow tests by laying fixture blobs over one another, and loads the
 * machine with a dispatch table that sends a fixed list of addresses to the floor. Loading also
 * sets preset VDP register values mirrored into work RAM, a few work-RAM variables and
 * recognisable register values. table() and set_routine() share s_table, which load() hands to
 * dh::load, so set_routine edits the table built by the latest load(). The remaining helpers write
 * a pad script into RAM and read VRAM words and digit text from plane cells.
 */
#include "tests/game/support/flow_fixture.h"

#include "runtime/bus/machine_record.h"
#include "game/dispatch_table.h"
#include "runtime/engine/registers.h"

QVL_FIXTURE_BLOB(boot);
QVL_FIXTURE_BLOB(library);
QVL_FIXTURE_BLOB(arith32);
QVL_FIXTURE_BLOB(pads);
QVL_FIXTURE_BLOB(video_setup);
QVL_FIXTURE_BLOB(video_status);
QVL_FIXTURE_BLOB(video_dma);
QVL_FIXTURE_BLOB(video_fade);
QVL_FIXTURE_BLOB(video_sprites);
QVL_FIXTURE_BLOB(video_tiles);
QVL_FIXTURE_BLOB(video_text);
QVL_FIXTURE_BLOB(flow_main);
QVL_FIXTURE_BLOB(flow_pictures);
QVL_FIXTURE_BLOB(flow_bonus);
QVL_FIXTURE_BLOB(flow_meters);
QVL_FIXTURE_BLOB(flow_continue);
QVL_FIXTURE_BLOB(flow_select);
QVL_FIXTURE_BLOB(flow_title);
QVL_FIXTURE_BLOB(flow_stubs);

namespace ff {

namespace {
// load() writes these into all 19 VDP registers and mirrors them at work RAM $FF0014 onward.
constexpr u8 kRegisterDefaults[19] = {0x14, 0x74, 0x30, 0x2C, 0x07, 0x5E, 0x00, 0x00, 0x00, 0x00,
                                      0x01, 0x00, 0x81, 0x2E, 0x00, 0x02, 0x11, 0x00, 0xFF};
DispatchEntry s_table[kDispatchEntryCount + 1];

// Places a blob over code already in the image: put_blob leaves the image's
// bytes where the blob has zeros, which would keep parts of the code under a
// stand-in (the zero bytes of its addresses). Each stretch of the blob's code
// (non-zero bytes less than 64 zeros apart) is copied whole instead.
void put_over(FixtureImage& img, const u8* blob, size_t size) {
  // A stretch ends once 64 zeros follow its last non-zero byte. For example, with non-zero bytes
  // at 0-9 and 80-85, the 70 zeros between give two copies, [0,10) and [80,86). With a gap of only
  // 30 zeros, [0,86) is copied whole, inner zeros included. Trailing zeros are never written.
  size_t i = 0;
  while (i < size) {
    if (!blob[i]) {
      ++i;
      continue;
    }
    size_t end = i, zeros = 0;
    for (size_t k = i; k < size && zeros < 64; ++k) {
      if (blob[k]) {
        end = k + 1;
        zeros = 0;
      } else {
        ++zeros;
      }
    }
    img.put_bytes(u32(i), blob + i, end - i);
    i = end;
  }
}
}  // namespace

FixtureImage image(std::initializer_list<std::pair<const u8*, size_t>> extra) {
  FixtureImage img;
  const std::pair<const u8*, size_t> blobs[] = {
      {fixture_boot, fixture_boot_size},
      {fixture_library, fixture_library_size},
      {fixture_arith32, fixture_arith32_size},
      {fixture_pads, fixture_pads_size},
      {fixture_video_setup, fixture_video_setup_size},
      {fixture_video_status, fixture_video_status_size},
      {fixture_video_dma, fixture_video_dma_size},
      {fixture_video_fade, fixture_video_fade_size},
      {fixture_video_sprites, fixture_video_sprites_size},
      {fixture_video_tiles, fixture_video_tiles_size},
      {fixture_video_text, fixture_video_text_size},
      {fixture_flow_main, fixture_flow_main_size},
      {fixture_flow_pictures, fixture_flow_pictures_size},
      {fixture_flow_bonus, fixture_flow_bonus_size},
      {fixture_flow_meters, fixture_flow_meters_size},
      {fixture_flow_continue, fixture_flow_continue_size},
      {fixture_flow_select, fixture_flow_select_size},
      {fixture_flow_title, fixture_flow_title_size},
      {fixture_flow_stubs, fixture_flow_stubs_size},
  };
  // Order matters: later blobs overwrite earlier ones where their stretches overlap, and the extra
  // blobs go last.
  for (const auto& b : blobs) put_over(img, b.first, b.second);
  for (const auto& b : extra) put_over(img, b.first, b.second);
  return img;
}

const DispatchEntry* table(std::initializer_list<u32> absent, u32* count) {
  static const u32 kStandIns[] = {0x00120A, 0x003882, 0x00CC0E, 0x00DC18, 0x00DC94, 0x00DD56,
                                  0x00E862, 0x00E870, 0x00E8C4, 0x00EA72, 0x00EA94, 0x00EF7E};
  // Entries matching the fixed list or absent are nulled whether or not they had a routine. The
  // terminator is copied, and the count excludes it.
  for (u32 i = 0; i <= kDispatchEntryCount; ++i) {
    s_table[i] = kDispatchTable[i];
    for (u32 a : kStandIns)
      if (s_table[i].address == a) s_table[i].routine = nullptr;
    for (u32 a : absent)
      if (s_table[i].address == a) s_table[i].routine = nullptr;
  }
  *count = kDispatchEntryCount;
  return s_table;
}

void set_routine(u32 address, NativeRoutine routine) {
  // Stops before the terminator and changes every entry with that address; an address not in the
  // table has no effect.
  for (u32 i = 0; i < kDispatchEntryCount; ++i)
    if (s_table[i].address == address) s_table[i].routine = routine;
}

void load(const FixtureImage& img, std::initializer_list<u32> absent) {
  u32 count = 0;
  const DispatchEntry* t = table(absent, &count);
  dh::load(img, t, count);
  // Registers D0-D7 become $11111111 times (r+1), so D2 is $33333333; A0-A6 step by $100 from
  // $00FF4000, so A3 is $00FF4300. A7 keeps kStackTop from dh::load.
  for (u32 n = 0; n < 19; ++n) {
    g_machine.vdp.reg[n] = kRegisterDefaults[n];
    dh::set_ram8(0xFF0014 + n, kRegisterDefaults[n]);
  }
  dh::set_ram16(0xFF0356, 64);
  dh::set_ram16(0xFF0358, 64);
  // The sprite list empty, its write pointer on its first entry.
  dh::set_ram32(0xFF05DA, 0xFF035A);
  dh::set_ram16(0xFF0330, 0);
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x11111111u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF4000u + 0x100u * u32(r);
}

void pad_script(std::initializer_list<std::pair<u16, u16>> events) {
  // Each event takes 4 bytes, two words; a zero word is written after the last, so two events fill
  // kPadScript to +7 and the zero lands at +8.
  u32 at = kPadScript;
  for (const auto& e : events) {
    dh::set_ram16(at, e.first);
    dh::set_ram16(at + 2, e.second);
    at += 4;
  }
  dh::set_ram16(at, 0);
}

u16 vram16(u32 a) {
  // Big-endian, with both byte indices wrapped at 64K, so $FFFF pairs with byte 0.
  return u16(g_machine.vdp.vram[a & 0xFFFF] << 8 | g_machine.vdp.vram[(a + 1) & 0xFFFF]);
}

std::string row_text(u32 plane, u32 x, u32 y, u32 count, u32 font_base) {
  std::string s;
  for (u32 i = 0; i < count; ++i) {
    // The cell's low 11 bits minus font_base pick the character: offsets $43-$4C give '0'-'9', so
    // $45 gives '2'; 33 gives a space; anything else, negative included, gives '?'.
    const s32 t = s32(cell(plane, x + i, y) & 0x7FF) - s32(font_base);
    if (t >= 0x43 && t <= 0x4C)
      s += char('0' + t - 0x43);
    else if (t == 33)
      s += ' ';
    else
      s += '?';
  }
  return s;
}

}  // namespace ff
