// The title screen and its options page: a picture with two items and a
// bobbing cursor figure; the options page switches the music, the sound
// effects and the button layout. Input arrives only through the RAM values
// the screen's input hook moves.
#include "game/flow/flow_kit.h"
#include "game/flow/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace fk;
using vk::A;
using vk::D;

namespace {

// The wraps and the option logic test this as a whole long, but figure reads only its low word at
// +2.
constexpr u32 kMenuCursor = 0xFF6014;
constexpr u32 kMenuValue = 0xFF73B0;
constexpr u32 kScreenExitCode = 0xFF87AA;
constexpr u32 kMusicOption = 0xFF5F02;
constexpr u32 kSfxOption = 0xFF9112;
constexpr u32 kButtonLayout = 0xFF6020;
// figure resets this to 2 before each figure, and push_link reads its low byte at +3 and then adds
// one, so the second and third sprites get 2 and 3.
constexpr u32 kSpriteSlotCounter = 0xFF73A4;

// Five longs are pushed last to first, so $E000 is the first argument at 4(A7) inside the call.
// That is 20 bytes, popped with LEA 20(A7) after one print or 40 after two.
inline void push_text(u32 text, u32 column, u32 row) {
  pea_w(row);
  pea_w(column);
  clr_push();
  pea_l(text);
  pea_l(0xE000);
}

// MOVEQ #k,D0; CMP.L Dn,D0
inline void cmp_k(int n, s32 k) {
  moveq(0, k);
  cmp(kL, d(0), d(n));
  charge(6);
}

// The bob: D3 counts 0-19, D4 follows 0, 1, 2, 1.
void bob() {
  // The compare is D3 − 20, so reaching 20 resets D3 to 0, giving a cycle of 20 passes, one per
  // frame.
  d(3) = add(kL, d(3), 1);
  charge(8);
  moveq(0, 20);
  cmp(kL, d(3), d(0));
  charge(6);
  if (!branch(cc_lt())) moveq(3, 0);
  tst(d(3), kL);
  charge(4);
  // D4 changes only when D3 is 0, 5, 10 or 15 and holds in between: D3 0-4 gives 0, 5-9 gives 1,
  // 10-14 gives 2 and 15-19 gives 1.
  if (!branch(cc_ne())) moveq(4, 0);
  cmp_k(3, 5);
  bool one = branch(cc_eq());
  if (!one) {
    cmp_k(3, 15);
    one = !branch(cc_ne());
  }
  if (one) moveq(4, 1);
  cmp_k(3, 10);
  if (!branch(cc_ne())) moveq(4, 2);
}

// Pushes the counter's current low byte as a long, then advances the counter for the next sprite.
inline void push_link() {
  moveq(0, 0);
  move_d(0, kB, rd8(kSpriteSlotCounter + 3));
  charge(16);
  push_reg(d(0));
  addq_abs(kSpriteSlotCounter, 1);
}

// MOVEQ #k,D0; ADD.L Rn,D0; MOVE.L D0,-(A7)
inline void push_sum(u32 k, u32 r) {
  moveq(0, s32(k));
  d(0) = add(kL, d(0), r);
  charge(8);
  push_reg(d(0));
}

// The cursor figure: three sprites through A3 (title) or A4 (options) at
// x = A2 and y = D6 + D4 + 16 x MenuCursor, kept in yreg (D5 or D7).
bool figure(int yreg, int via, u32 s1, u32 s2, u32 s3) {
  moveq(0, 2);
  store_d(kSpriteSlotCounter, 0);
  // y is built in the low word only, as cursor × 16 + D6 + D4; on the title page with cursor 1 and
  // D4 = 1 that is 16 + 126 + 1 = 143. The upper word must already be 0, because the whole long is
  // pushed.
  move_d(yreg, kW, rd16(kMenuCursor + 2));
  charge(16);
  set_d16(yreg, shift(kShiftLsl, kW, d16(yreg), 4));
  charge(14);
  set_d16(yreg, add(kW, d16(yreg), d16(6)));
  charge(4);
  set_d16(yreg, add(kW, d16(yreg), d16(4)));
  charge(4);
  pea_w(1);
  pea_l(0xC470);
  pea_w(15);
  push_reg(d(yreg));
  push_reg(a(2));
  // True means an unwind is running; figure then returns false and the screen returns at once. The
  // return address is site + 2, the length of JSR (An).
  if (gen::call_dynamic(s1, s1 + 2, a(via), 16)) return false;
  push_link();
  pea_l(0xC480);
  pea_w(3);
  push_reg(d(yreg));
  push_sum(32, a(2));
  if (gen::call_dynamic(s2, s2 + 2, a(via), 16)) return false;
  // Pops the first two sprites' 20 bytes each. The third sprite's 20 bytes stay for the caller,
  // which pops them with its wait count as LEA 24(A7).
  lea_sp(40);
  push_link();
  pea_l(0xC485);
  pea_w(12);
  push_sum(32, d(yreg));
  push_sum(8, a(2));
  if (gen::call_dynamic(s3, s3 + 2, a(via), 16)) return false;
  return true;
}

// The title page's picture and cursor tiles (the second load's site).
bool picture_tiles(u32 first_site, u32 second_site) {
  // Both loads go through $001E90 in A2, and their eight longs (32 bytes) stay on the stack for
  // the caller to pop.
  clr_push();
  pea_w(1120);
  pea_w(0x10);
  pea_l(0x036BB8);
  movea_imm(2, 0x001E90);
  if (gen::call_dynamic(first_site, first_site + 2, a(2), 16)) return false;
  clr_push();
  pea_w(25);
  pea_w(0x470);
  pea_l(0x05A618);
  return !gen::call_dynamic(second_site, second_site + 2, a(2), 16);
}

// Six longs, 24 bytes, for put_tile_rect; the caller pops them together with what lies beneath.
inline void push_picture() {
  pea_w(28);
  pea_w(40);
  clr_push();
  clr_push();
  pea_w(0x2010);
  pea_l(0xC000);
}

// A value text of the options page when option == 1 (texts $0B3F53) or 0
// ($0B3F58): TST.L/CMP.L, Bcc, the print, the pop.
bool option_text(u32 option, u32 row, u32 on_site, u32 off_site) {
  // Both tests re-read the option from RAM. A value other than 0 or 1 prints neither text.
  moveq(0, 1);
  cmp_abs(0, option);
  if (!branch(cc_ne())) {
    push_text(0x0B3F53, 14, row);
    // JSR abs.l is 6 bytes, hence return address site + 6. An unwind makes this return false, so
    // the screen returns.
    if (gen::call(on_site, on_site + 6, 0x003112, &print_lines, 20)) return false;
    lea_sp(20);
  }
  tst_abs(option);
  if (!branch(cc_ne())) {
    push_text(0x0B3F58, 14, row);
    if (gen::call(off_site, off_site + 6, 0x003112, &print_lines, 20)) return false;
    lea_sp(20);
  }
  return true;
}

}  // namespace

// $009F8A
void title_menu_screen() {
  // The eleven registers that carry loop state across calls. They are charged as MOVEM's 8 + 8 per
  // register and restored as the same set before RTS.
  constexpr u32 kSaved = D(2) | D(3) | D(4) | D(5) | D(6) | D(7) | A(2) | A(3) | A(4) | A(5) | A(6);
  vk::movem_push(kSaved);
  charge(8 + 8 * 11);
  FK_BSR(0x009F8E, 0x00DC18);  // blank_palettes
  FK_BSR(0x009F92, 0x00DC94);  // clear_planes
  FK_JSR(0x009F96, 0x001100, &set_mode_40_cells);
  // A false return from any helper means an unwind is running, and the screen returns at once
  // without restoring registers or the stack.
  if (!picture_tiles(0x009FB2, 0x009FC4)) return;
  // Pops both loads' 32 bytes.
  lea_sp(32);
  clr_push();
  pea_w(0x56);
  pea_w(0x560);
  pea_l(0x059B38);
  // A2 still holds $001E90 from picture_tiles, so this third load goes through the same routine.
  FK_JSR_AN(0x009FDA, 2);
  // The same $560 the load above was given.
  move_imm(0xFF73AC, 0x560);
  moveq(0, 3);
  store_d(0xFF5F22, 0);
  push_picture();
  FK_JSR(0x00A004, 0x002040, &put_tile_rect);
  lea_sp(40);
  // The title page's two items sit on rows 20 and 22; the second text is also the options page's
  // heading.
  push_text(0x0B3EF5, 10, 20);
  movea_imm(2, 0x003112);
  FK_JSR_AN(0x00A02C, 2);
  push_text(0x0B3F01, 12, 22);
  FK_JSR_AN(0x00A044, 2);
  lea_sp(40);
  // Three loads through $001654, each given a number 1, 2 or 3 and an address. Their 24 bytes are
  // popped together with the hook and song arguments as LEA 32(A7).
  pea_l(0x03F7B8);
  pea_w(1);
  movea_imm(2, 0x001654);
  FK_JSR_AN(0x00A05A, 2);
  pea_l(0x05A5F8);
  pea_w(2);
  FK_JSR_AN(0x00A066, 2);
  pea_l(0x059B18);
  pea_w(3);
  FK_JSR_AN(0x00A072, 2);
  // D6 is the title page's base y; D3 and D4 restart the bob.
  moveq(6, 126);
  moveq(4, 0);
  moveq(3, 0);
  clr_abs(kMenuCursor);
  clr_abs(kScreenExitCode);
  pea_pc(0x00E862);  // music_frame_hook
  FK_JSR(0x00A08A, 0x000552, &set_frame_hook);
  pea_l(0x026260);
  FK_JSR(0x00A096, 0x00EA72, nullptr);  // start_song
  lea_sp(32);
  pea_w(1);
  FK_JSR(0x00A0A6, 0x00EF7E, nullptr);  // music_init
  addq_sp(4);
  // The title loop runs until the exit code is 2, and is skipped only if the code is already 2
  // here.
  moveq(0, 2);
  cmp_abs(0, kScreenExitCode);
  if (!branch(cc_eq())) {
    // D5's upper word stays 0, so the long figure pushes as y equals the word it built.
    moveq(5, 0);
    movea_imm(3, 0x001C6C);
    do {
      // The title page, one frame a pass.
      pea_pc(0x00E870);
      FK_JSR(0x00A0C6, 0x002A70, &set_input_hook);
      addq_sp(4);
      // The cursor wraps within 0-1: −1 becomes 1 and 2 becomes 0.
      tst_abs(kMenuCursor);
      if (!branch(cc_ge())) {
        moveq(0, 1);
        store_d(kMenuCursor, 0);
      }
      moveq(0, 1);
      cmp_abs(0, kMenuCursor);
      if (!branch(cc_ge())) clr_abs(kMenuCursor);
      bob();
      moveq(0, 1);
      cmp_abs(0, kMenuCursor);
      // The figure's x is 62 beside the second item and 44 beside the first; this path also
      // charges the BRA over the else.
      if (!branch(cc_ne())) {
        set_a16(2, 62);  // MOVEA.W #62,A2
        charge(8);
        branch(true);
      } else {
        set_a16(2, 44);
        charge(8);
      }
      if (!figure(5, 3, 0x00A158, 0x00A186, 0x00A1BC)) return;
      pea_w(1);
      FK_JSR(0x00A1C2, 0x002DA4, &wait_frames);
      FK_JSR(0x00A1C8, 0x001DC8, &sprite_list_flush);
      // Pops the third sprite's 20 bytes and the wait count's 4.
      lea_sp(24);
      // Exit code 3 is turned into 2, which ends the title loop.
      moveq(0, 3);
      cmp_abs(0, kScreenExitCode);
      if (!branch(cc_ne())) {
        moveq(0, 2);
        store_d(kScreenExitCode, 0);
      }
      // Exit code 1 on the first item blanks the screen and ends the loop with 2.
      moveq(0, 1);
      cmp_abs(0, kScreenExitCode);
      if (!branch(cc_ne())) {
        tst_abs(kMenuCursor);
        if (!branch(cc_ne())) {
          FK_BSR(0x00A1F6, 0x00DC18);
          FK_BSR(0x00A1FA, 0x00DC94);
          moveq(0, 2);
          store_d(kScreenExitCode, 0);
        }
      }
      moveq(0, 1);
      cmp_abs(0, kScreenExitCode);
      bool options = !branch(cc_ne());
      if (options) {
        // D0 still holds 1 from the test above, so this checks that the cursor is on the second
        // item.
        cmp_abs(0, kMenuCursor);
        options = !branch(cc_ne());
      }
      if (options) {
        // The options page.
        FK_BSR(0x00A21C, 0x00DC18);
        FK_BSR(0x00A220, 0x00DC94);
        // Cleared so the options loop starts with no exit pending.
        clr_abs(kScreenExitCode);
        FK_JSR(0x00A22A, 0x0010E2, &set_mode_32_cells);
        push_text(0x0B3F01, 12, 4);
        movea_imm(2, 0x003112);
        FK_JSR_AN(0x00A24C, 2);
        push_text(0x0B3F08, 6, 8);
        FK_JSR_AN(0x00A264, 2);
        lea_sp(40);
        push_text(0x0B3F11, 6, 10);
        FK_JSR_AN(0x00A282, 2);
        push_text(0x0B3F18, 6, 12);
        FK_JSR_AN(0x00A29A, 2);
        lea_sp(40);
        push_text(0x0B3F25, 9, 14);
        FK_JSR_AN(0x00A2B8, 2);
        push_text(0x0B3F2F, 9, 16);
        FK_JSR_AN(0x00A2D0, 2);
        lea_sp(40);
        push_text(0x0B3F38, 3, 24);
        FK_JSR_AN(0x00A2EE, 2);
        // Only loads 2 and 3 are repeated. LEA 36(A7) pops the last text's 20 bytes plus these 16.
        pea_l(0x05A5F8);
        pea_w(2);
        movea_imm(2, 0x001654);
        FK_JSR_AN(0x00A300, 2);
        pea_l(0x059B18);
        pea_w(3);
        FK_JSR_AN(0x00A30C, 2);
        lea_sp(36);
        // The options figure sits at x 14 with base y 28, so cursors 0-2 put it at y 28, 44 and 60
        // plus the bob.
        set_a16(2, 14);
        charge(8);
        moveq(6, 28);
        clr_abs(kMenuCursor);
        clr_abs(kMenuValue);
        // A6 keeps the cursor last seen. Starting it at 1 while the cursor is 0 makes the first
        // pass load the music option into the value.
        set_a16(6, 1);
        charge(8);
        moveq(0, 6);
        cmp_abs(0, kScreenExitCode);
        if (!branch(cc_eq())) {
          // A5 holds the print routine for the per-pass texts, because A2 now holds the figure's
          // x.
          movea_imm(5, 0x003112);
          moveq(7, 0);
          movea_imm(4, 0x001C6C);
          do {
            pea_pc(0x00E870);
            FK_JSR(0x00A346, 0x002A70, &set_input_hook);
            addq_sp(4);
            // The value wraps within 0-1, like the title cursor.
            tst_abs(kMenuValue);
            if (!branch(cc_ge())) {
              moveq(0, 1);
              store_d(kMenuValue, 0);
            }
            moveq(0, 1);
            cmp_abs(0, kMenuValue);
            if (!branch(cc_ge())) clr_abs(kMenuValue);
            bob();
            // k: the one copy of the cursor the option logic uses.
            load_d(0, kMenuCursor);
            cmp(kL, a(6), d(0));  // CMPA.L D0,A6
            charge(6);
            if (!branch(cc_eq())) {
              a(6) = d(0);  // MOVEA.L D0,A6
              charge(4);
              load_d(1, kMusicOption);
              tst(d(0), kL);
              charge(4);
              bool onoff = branch(cc_eq());
              bool layout = false;
              if (!onoff) {
                load_d(1, kSfxOption);
                moveq(2, 1);
                cmp(kL, d(0), d(2));
                charge(6);
                onoff = branch(cc_eq());
                if (!onoff) {
                  moveq(2, 2);
                  cmp(kL, d(0), d(2));
                  charge(6);
                  layout = !branch(cc_ne());
                }
              }
              if (layout) {
                load_d(1, kButtonLayout);
                moveq(2, 1);
                cmp(kL, d(1), d(2));
                charge(6);
                // The layout is copied as it is, and only when it is 0 or 1. A cursor outside 0-2
                // loads nothing.
                if (!branch(cc_hi())) {
                  store_d(kMenuValue, 1);
                  branch(true);
                }
              } else if (onoff) {
                moveq(2, 1);
                cmp(kL, d(1), d(2));
                charge(6);
                if (!branch(cc_hi())) {
                  // Music and effects are held inverted: an option of 1 becomes value 0. The apply
                  // step's second XOR turns it back, so an untouched value leaves the option
                  // unchanged.
                  d(1) = logic(kL, d(1) ^ d(2));  // EOR.L D2,D1
                  charge(8);
                  store_d(kMenuValue, 1);
                }
              }
            }
            // The value applied to the option k designates.
            load_d(1, kMenuValue);
            moveq(2, 1);
            cmp(kL, d(1), d(2));
            charge(6);
            // Every pass writes the value back into the option under the cursor, so flipping the
            // value changes the option at once. A value above 1 writes nothing.
            if (!branch(cc_hi())) {
              tst(d(0), kL);
              charge(4);
              if (!branch(cc_ne())) {
                d(1) = logic(kL, d(1) ^ d(2));
                charge(8);
                store_d(kMusicOption, 1);
                branch(true);
              } else {
                cmp(kL, d(0), d(2));
                charge(6);
                if (!branch(cc_ne())) {
                  d(1) = logic(kL, d(1) ^ d(2));
                  charge(8);
                  store_d(kSfxOption, 1);
                  branch(true);
                } else {
                  moveq(2, 2);
                  cmp(kL, d(0), d(2));
                  charge(6);
                  if (!branch(cc_ne())) store_d(kButtonLayout, 1);
                }
              }
            }
            // The three values, re-read from RAM, printed every pass.
            if (!option_text(kMusicOption, 8, 0x00A4A4, 0x00A4CC)) return;
            if (!option_text(kSfxOption, 10, 0x00A4F6, 0x00A51E)) return;
            // The two layout texts swap rows: layout 0 puts $0B3F5D on row 14 and $0B3F82 on row
            // 16, and layout 1 the reverse.
            tst_abs(kButtonLayout);
            if (!branch(cc_ne())) {
              push_text(0x0B3F5D, 18, 14);
              FK_JSR_AN(0x00A546, 5);
              push_text(0x0B3F82, 20, 16);
              FK_JSR_AN(0x00A55E, 5);
              lea_sp(40);
            }
            moveq(0, 1);
            cmp_abs(0, kButtonLayout);
            if (!branch(cc_ne())) {
              push_text(0x0B3F82, 18, 14);
              FK_JSR_AN(0x00A584, 5);
              push_text(0x0B3F5D, 20, 16);
              FK_JSR_AN(0x00A59C, 5);
              lea_sp(40);
            }
            // The cursor wraps within 0-2 only here, after the option logic, so a cursor of −1 or
            // 3 seen there matches no option for that pass.
            tst_abs(kMenuCursor);
            if (!branch(cc_ge())) {
              moveq(0, 2);
              store_d(kMenuCursor, 0);
            }
            moveq(0, 2);
            cmp_abs(0, kMenuCursor);
            if (!branch(cc_ge())) clr_abs(kMenuCursor);
            if (!figure(7, 4, 0x00A5EC, 0x00A61A, 0x00A650)) return;
            pea_w(1);
            FK_JSR(0x00A656, 0x002DA4, &wait_frames);
            FK_JSR(0x00A65C, 0x001DC8, &sprite_list_flush);
            lea_sp(24);
            moveq(0, 5);
            cmp_abs(0, kScreenExitCode);
            if (!branch(cc_ne())) {
              // Button C: the title page again, song and font left as they are.
              FK_BSR(0x00A672, 0x00DC18);
              FK_BSR(0x00A676, 0x00DC94);
              // Redraws the picture, the items and loads 1-3. The $059B38 load, $FF73AC, $FF5F22,
              // the frame hook and the song are left as they are.
              if (!picture_tiles(0x00A690, 0x00A6A2)) return;
              // Pops 16 of picture_tiles' 32 bytes; the other 16 go with the picture rectangle and
              // the first text as LEA 60(A7).
              lea_sp(16);
              push_picture();
              FK_JSR(0x00A6C0, 0x002040, &put_tile_rect);
              push_text(0x0B3EF5, 10, 20);
              FK_JSR_AN(0x00A6DC, 5);
              lea_sp(60);
              push_text(0x0B3F01, 12, 22);
              FK_JSR_AN(0x00A6FA, 5);
              pea_l(0x03F7B8);
              pea_w(1);
              movea_imm(2, 0x001654);
              FK_JSR_AN(0x00A70C, 2);
              pea_l(0x05A5F8);
              pea_w(2);
              FK_JSR_AN(0x00A718, 2);
              lea_sp(36);
              pea_l(0x059B18);
              pea_w(3);
              FK_JSR_AN(0x00A728, 2);
              addq_sp(8);
              set_a16(2, 44);
              charge(8);
              // Restores the title page's base y, bob and cursor to match x 44.
              moveq(6, 126);
              moveq(4, 0);
              moveq(3, 0);
              clr_abs(kMenuCursor);
              // Exit code 6 ends the options loop, and the title loop goes on because 6 is not 2.
              moveq(0, 6);
              store_d(kScreenExitCode, 0);
            }
            moveq(0, 6);
            cmp_abs(0, kScreenExitCode);
          } while (branch(cc_ne()));
        }
        // The options page ran in 32 cells, and the title page needs 40 again.
        FK_JSR(0x00A750, 0x001100, &set_mode_40_cells);
      }
      moveq(0, 2);
      cmp_abs(0, kScreenExitCode);
    } while (branch(cc_ne()));
  }
  FK_JSR(0x00A762, 0x0010E2, &set_mode_32_cells);
  vk::movem_pop(kSaved);
  charge(12 + 8 * 11);
  rts();
}

}  // namespace game
