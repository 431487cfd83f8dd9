// The start-up code and the system library: the 68000 versions the system
// library's own tests assemble, the font and the five palettes that
// setup_vdp loads, and the stand-in flow that boots the image to its title.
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

namespace {

// game_main_flow until the game flow's own 68000 version replaces it: logs
// its call through the stand-in logger, then shows the title stand-in once a
// frame for ever.
std::vector<u8> boot_flow() {
  std::vector<u8> code;
  for (u32 w : {0x7005u,                         // MOVEQ #5,D0
                0x4EB9u, 0x000Cu, 0x8000u,       // JSR stand-in logger
                0x4EB9u, 0x0000u, 0x9F8Au,       // loop: JSR title_menu_screen
                0x4878u, 0x0001u,                // PEA 1.W
                0x4EB9u, 0x0000u, 0x2DA4u,       // JSR wait_frames
                0x588Fu,                         // ADDQ.L #4,A7
                0x60ECu})                        // BRA.S loop
    put_be16(&code, w);
  return code;
}

}  // namespace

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

  add_data(map, "font", kFontAddress, glyph_font(kFontGlyphs));
  add_palette(map, "palette blank", 0x074C08);
  add_palette(map, "palette start-up 1", 0x074C28);
  add_palette(map, "palette start-up 2", 0x074C48);
  add_palette(map, "palette start-up 3", 0x074C68);
  add_palette(map, "palette start-up 4", 0x074C88);

  map->blocks.push_back(Block{"stand-in game_main_flow (boot flow)", 0x00366C, boot_flow(),
                              BlockKind::kStandIn});
}

}  // namespace fg
