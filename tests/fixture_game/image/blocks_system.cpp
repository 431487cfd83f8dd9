// The start-up code and the system library: the 68000 versions the system
// library's own tests assemble, the font and the five palettes that
// setup_vdp loads, and the interrupt autovectors.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(boot);
QVL_FIXTURE_BLOB(library);
QVL_FIXTURE_BLOB(arith32);
QVL_FIXTURE_BLOB(z80_psg);
QVL_FIXTURE_BLOB(pads);
QVL_FIXTURE_BLOB(video_dma);
QVL_FIXTURE_BLOB(video_fade);
QVL_FIXTURE_BLOB(video_setup);
QVL_FIXTURE_BLOB(video_sprites);
QVL_FIXTURE_BLOB(video_status);
QVL_FIXTURE_BLOB(video_text);
QVL_FIXTURE_BLOB(video_tiles);

namespace fg {

// Glyph k: on each of its 8 rows the pixel $F, then the 7 bits of k from
// bit 6 down, $E for a 1 and $1 for a 0.
std::vector<u8> glyph_font(u32 glyphs) {
  std::vector<u8> bytes;
  for (u32 k = 0; k < glyphs; ++k) {
    u32 row = 0xFu;
    for (int bit = 6; bit >= 0; --bit) row = row << 4 | (((k >> bit) & 1) ? 0xEu : 0x1u);
    for (int r = 0; r < 8; ++r) put_be32(&bytes, row);
  }
  return bytes;
}

void blocks_system(FixtureMap* map) {
  add_code(map, "boot.s", fixture_boot, fixture_boot_size);
  add_code(map, "library.s", fixture_library, fixture_library_size);
  add_code(map, "arith32.s", fixture_arith32, fixture_arith32_size);
  add_code(map, "z80_psg.s", fixture_z80_psg, fixture_z80_psg_size);
  add_code(map, "pads.s", fixture_pads, fixture_pads_size);
  add_code(map, "video_dma.s", fixture_video_dma, fixture_video_dma_size);
  add_code(map, "video_fade.s", fixture_video_fade, fixture_video_fade_size);
  add_code(map, "video_setup.s", fixture_video_setup, fixture_video_setup_size);
  add_code(map, "video_sprites.s", fixture_video_sprites, fixture_video_sprites_size);
  add_code(map, "video_status.s", fixture_video_status, fixture_video_status_size);
  add_code(map, "video_text.s", fixture_video_text, fixture_video_text_size);
  add_code(map, "video_tiles.s", fixture_video_tiles, fixture_video_tiles_size);

  // The two autovectors the interpreter takes interrupts through (the native
  // runtime calls the handlers directly).
  std::vector<u8> hblank_vector, vblank_vector;
  put_be32(&hblank_vector, 0x00032E);
  put_be32(&vblank_vector, 0x00033C);
  add_data(map, "level 4 autovector", 0x000070, std::move(hblank_vector));
  add_data(map, "level 6 autovector", 0x000078, std::move(vblank_vector));

  add_data(map, "font", kFontAddress, glyph_font(kFontGlyphs));
  add_palette(map, "palette blank", 0x074C08);
  add_palette(map, "palette start-up 1", 0x074C28);
  add_palette(map, "palette start-up 2", 0x074C48);
  add_palette(map, "palette start-up 3", 0x074C68);
  add_palette(map, "palette start-up 4", 0x074C88);
}

}  // namespace fg
