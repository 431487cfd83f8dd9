// The picture screens: a full picture with a caption, shown until Start or
// for 751 frames. The game-over and ending screens also play a song, and the
// game-over picture is drawn in the 40-cell mode.
#include "game/flow/flow_kit.h"
#include "game/flow/routines.h"

namespace game {

using namespace fk;

namespace {

constexpr u32 kFontTileBase = 0xFF73AC;
constexpr u32 kTextPalette = 0xFF5F22;
constexpr u32 kScreenExitCode = 0xFF87AA;
constexpr u32 kScreenInputHook = 0x00E870;
constexpr u32 kLoadTiles = 0x001E90;
constexpr u32 kLoadPaletteLine = 0x001654;
constexpr u32 kFont = 0x059B38;
constexpr u32 kFontPalette = 0x059B18;

// The font after a picture's tiles: load_tiles(font, $560, 86, 0) through A2,
// then the text settings. The call site is the JSR (A2).
#define LOAD_FONT(site)          \
  clr_push();                    \
  pea_w(0x56);                   \
  pea_w(0x560);                  \
  pea_l(kFont);                  \
  FK_JSR_AN(site, 2);            \
  move_imm(kFontTileBase, 0x560); \
  moveq(0, 3);                   \
  store_d(kTextPalette, 0)

// The picture's tiles to tile 16 by CPU copy, through A2 = load_tiles.
#define LOAD_PICTURE(site, source, count) \
  clr_push();                             \
  pea_w(count);                           \
  pea_w(0x10);                            \
  pea_l(source);                          \
  movea_imm(2, kLoadTiles);               \
  FK_JSR_AN(site, 2)

// One pass of the wait loop up to its Start test: the screen's input hook,
// one frame. Returns from the routine when an unwind is in progress.
#define WAIT_PASS(hook_site, wait_site)                   \
  pea_pc(kScreenInputHook);                               \
  FK_JSR(hook_site, 0x002A70, &set_input_hook);           \
  pea_w(1);                                               \
  FK_JSR(wait_site, 0x002DA4, &wait_frames);              \
  addq_sp(8)

// MOVEQ #1,D0; CMP.L ScreenExitCode,D0; BEQ.S: true when Start ended it.
inline bool start_pressed() {
  moveq(0, 1);
  cmp_abs(0, kScreenExitCode);
  return branch(cc_eq());
}

// ADDQ.L #1,A2; CMPA.W #750,A2; BLE.S: true while passes remain.
inline bool next_pass() {
  a(2) += 1;
  charge(8);
  cmp(kL, a(2), u32(s32(s16(750))));
  charge(10);
  return branch(cc_le());
}

// SUBA.L A2,A2
inline void clear_a2() {
  a(2) = 0;
  charge(8);
}

}  // namespace

// $00AAEE
void game_over_screen() {
  push_reg(a(2));
  pea_l(0x00EA94);  // music_tick
  FK_JSR(0x00AAF6, 0x000552, &set_frame_hook);
  pea_l(0x035687);
  FK_JSR(0x00AB02, 0x00EA72, nullptr);  // start_song
  pea_w(1);
  FK_JSR(0x00AB0C, 0x00EF7E, nullptr);  // music_init
  FK_BSR(0x00AB12, 0x00DC18);           // blank_palettes
  FK_BSR(0x00AB16, 0x00DC94);           // clear_planes
  LOAD_PICTURE(0x00AB30, 0x064558, 0x3B8);
  LOAD_FONT(0x00AB42);
  lea_sp(44);
  FK_JSR(0x00AB5A, 0x001100, &set_mode_40_cells);
  pea_l(0xFFFC);
  clr_push();
  pea_l(0xE000);
  FK_JSR(0x00AB6E, 0x00129C, &set_hscroll);
  pea_w(0x1C);
  pea_w(0x22);
  clr_push();
  pea_w(3);
  pea_w(0x10);
  pea_l(0xC000);
  FK_JSR(0x00AB8C, 0x002040, &put_tile_rect);
  lea_sp(32);
  move_to_top(2);
  pea_w(1);
  clr_push();
  pea_l(0x0B3F85);
  pea_l(0xE000);
  FK_JSR(0x00ABAE, 0x003112, &print_lines);
  pea_l(0x064538);
  clr_push();
  movea_imm(2, kLoadPaletteLine);
  FK_JSR_AN(0x00ABC2, 2);
  pea_l(kFontPalette);
  pea_w(3);
  FK_JSR_AN(0x00ABCE, 2);
  clr_abs(kScreenExitCode);
  clear_a2();
  lea_sp(36);
  do {
    WAIT_PASS(0x00ABE0, 0x00ABEA);
    if (start_pressed()) break;
  } while (next_pass());
  clr_push();
  FK_JSR(0x00AC06, 0x000552, &set_frame_hook);
  FK_BSR(0x00AC0C, 0x00DC18);
  FK_BSR(0x00AC10, 0x00DC94);
  FK_JSR(0x00AC14, 0x0010E2, &set_mode_32_cells);
  addq_sp(4);
  a(2) = pop32();  // MOVEA.L (A7)+,A2
  charge(12);
  rts();
}

// $00AC20
void ending_screen() {
  push_reg(a(2));
  FK_BSR(0x00AC22, 0x00DC18);
  FK_BSR(0x00AC26, 0x00DC94);
  LOAD_PICTURE(0x00AC40, 0x0623F8, 0x10A);
  LOAD_FONT(0x00AC52);
  lea_sp(28);
  move_to_top(14);
  pea_w(0x13);
  clr_push();
  pea_w(6);
  pea_w(0x10);
  pea_l(0xC000);
  FK_JSR(0x00AC84, 0x002040, &put_tile_rect);
  pea_w(0x12);
  pea_w(1);
  clr_push();
  pea_l(0x0B3F96);
  pea_l(0xE000);
  FK_JSR(0x00ACA0, 0x003112, &print_lines);
  lea_sp(40);
  move_to_top(0x0623D8);
  clr_push();
  movea_imm(2, kLoadPaletteLine);
  FK_JSR_AN(0x00ACB8, 2);
  pea_l(kFontPalette);
  pea_w(3);
  FK_JSR_AN(0x00ACC4, 2);
  clr_abs(kScreenExitCode);
  // The song starts with the picture already visible.
  pea_pc(0x00E862);  // music_frame_hook
  FK_JSR(0x00ACD0, 0x000552, &set_frame_hook);
  pea_l(0x02782C);
  FK_JSR(0x00ACDC, 0x00EA72, nullptr);
  pea_w(1);
  FK_JSR(0x00ACE6, 0x00EF7E, nullptr);
  clear_a2();
  lea_sp(28);
  do {
    WAIT_PASS(0x00ACF6, 0x00AD00);
    if (start_pressed()) break;
  } while (next_pass());
  clr_push();
  FK_JSR(0x00AD1C, 0x000552, &set_frame_hook);
  FK_BSR(0x00AD22, 0x00DC18);
  FK_BSR(0x00AD26, 0x00DC94);
  addq_sp(4);
  a(2) = pop32();
  charge(12);
  rts();
}

// $00AD30
void pregame_screen() {
  push_reg(a(2));
  push_reg(d(2));
  FK_BSR(0x00AD34, 0x00DC18);
  FK_BSR(0x00AD38, 0x00DC94);
  LOAD_PICTURE(0x00AD52, 0x06BC78, 0x126);
  LOAD_FONT(0x00AD64);
  lea_sp(28);
  move_to_top(14);
  pea_w(0x15);
  clr_push();
  pea_w(6);
  pea_w(0x2010);
  pea_l(0xC000);
  FK_JSR(0x00AD96, 0x002040, &put_tile_rect);
  pea_w(0x11);
  pea_w(1);
  clr_push();
  pea_l(0x0B3FFD);
  pea_l(0xE000);
  FK_JSR(0x00ADB2, 0x003112, &print_lines);
  lea_sp(40);
  move_to_top(0x06BC58);
  pea_w(1);
  movea_imm(2, kLoadPaletteLine);
  FK_JSR_AN(0x00ADCC, 2);
  pea_l(kFontPalette);
  pea_w(3);
  FK_JSR_AN(0x00ADD8, 2);
  clr_abs(kScreenExitCode);
  moveq(2, 0);
  clear_a2();
  lea_sp(16);
  do {
    WAIT_PASS(0x00ADEC, 0x00ADF6);
    // A reload of the font palette on the second pass, guarded by D2, which
    // stays 0: only the tests run.
    moveq(0, 1);
    cmp(kL, d(0), a(2));
    charge(6);
    if (!branch(cc_ne())) {
      cmp(kL, d(0), d(2));
      charge(6);
      if (!branch(cc_ne())) {
        pea_l(kFontPalette);
        pea_w(3);
        FK_JSR(0x00AE12, 0x001654, &load_palette_line);
        addq_sp(8);
      }
    }
    if (start_pressed()) break;
  } while (next_pass());
  FK_BSR(0x00AE2C, 0x00DC18);
  FK_BSR(0x00AE30, 0x00DC94);
  move_d(2, kL, pop32());  // MOVE.L (A7)+,D2
  charge(12);
  a(2) = pop32();
  charge(12);
  rts();
}

}  // namespace game
