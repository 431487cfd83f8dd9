// The top-level loop: start-up once, then one game after another, each a
// series of level attempts decided by lives, continues and the level result.
// It never returns; the native function leaves only by an unwind.
#include <initializer_list>

#include "game/flow/flow_kit.h"
#include "game/flow/routines.h"

namespace game {

using namespace fk;

namespace {

constexpr u32 kFontTileBase = 0xFF73AC;
constexpr u32 kSlotFormFlag = 0xFF5E12;
constexpr u32 kCurrentSlot = 0xFF910A;
constexpr u32 kPlayerCount = 0xFF6054;
constexpr u32 kMusicOption = 0xFF5F02;
constexpr u32 kSfxOption = 0xFF9112;
constexpr u32 kContinueMark = 0xFF99B2;
constexpr u32 kLevelNumber = 0xFF9D12;
constexpr u32 kContinuesLeft = 0xFF6044;
constexpr u32 kCheckpointIndex = 0xFF95E2;
constexpr u32 kCheckpointState = 0xFF7476;
constexpr u32 kButtonLayout = 0xFF6020;
constexpr u32 kFirstActionMask = 0xFF6004;
constexpr u32 kSecondActionMask = 0xFF95DE;
constexpr u32 kSlot0Lives = 0xFF8802;
constexpr u32 kSlot1Lives = 0xFF8892;
constexpr u32 kSlot0State = 0xFF8822;
constexpr u32 kLevelResult = 0xFF601C;

// Cleared at the top of every level attempt, in this order: map and spawn
// origins, scroll and camera, checkpoint state, the level's start record and
// the extra-song flag.
constexpr u32 kLevelClears[15] = {0xFF6000, 0xFF6034, 0xFF9CFA, 0xFF87B6, 0xFF87BA,
                                  0xFF910E, 0xFF9D1A, 0xFF73A8, 0xFF911A, 0xFF88E6,
                                  0xFF6030, 0xFF9CF6, 0xFF5F16, 0xFF5FF8, 0xFF5E26};

}  // namespace

void game_main_flow() {
  // Start-up: display, font, its palette and the power-on defaults.
  FK_JSR(0x00366C, 0x000E90, nullptr);  // setup_vdp
  FK_JSR(0x003672, 0x0010E2, &set_mode_32_cells);
  clr_push();
  pea_w(0x56);
  pea_w(0x560);
  pea_l(0x059B38);
  FK_JSR(0x003688, 0x001E90, &load_tiles);
  pea_l(0x059B18);
  pea_w(3);
  FK_JSR(0x003698, 0x001654, &load_palette_line);
  move_imm(kFontTileBase, 0x560);
  moveq(0, 3);
  store_d(kSlotFormFlag, 0);
  clr_abs(kCurrentSlot);
  move_b(0, 1);
  store_d(kPlayerCount, 0);
  store_d(kMusicOption, 0);
  store_d(kSfxOption, 0);
  lea_sp(24);

  for (;;) {
    // $0036D0: a new game.
    clr_abs(kContinueMark);
    moveq(0, 1);
    store_d(kLevelNumber, 0);
    move_b(0, 2);
    store_d(kContinuesLeft, 0);
    clr_abs(kCheckpointIndex);
    clr_abs(kCheckpointState);
    FK_BSR(0x0036F4, 0x009F8A);  // title_menu_screen
    FK_BSR(0x0036F8, 0x00AD30);  // pregame_screen
    FK_JSR(0x0036FC, 0x00DD56, nullptr);  // reset_game_variables

    // The button layout: 0 and 1 give the two masks; other values keep them.
    tst_abs(kButtonLayout);
    if (!branch(cc_ne())) {
      moveq(0, 0x10);
      store_d(kFirstActionMask, 0);
      move_b(0, 0x40);
      store_d(kSecondActionMask, 0);
    }
    moveq(0, 1);
    cmp_abs(0, kButtonLayout);
    if (!branch(cc_ne())) {
      move_b(0, 0x40);
      store_d(kFirstActionMask, 0);
      move_b(0, 0x10);
      store_d(kSecondActionMask, 0);
    }
    FK_JSR(0x00373A, 0x00DC18, nullptr);  // blank_palettes

    // Form and score of the slot CurrentSlot names (144 bytes a slot).
    load_d(0, kCurrentSlot);
    move_d(1, kL, d(0));
    charge(4);
    d(1) = shift(kShiftLsl, kL, d(1), 3);
    charge(14);
    d(1) = add(kL, d(1), d(0));
    charge(8);
    d(1) = shift(kShiftLsl, kL, d(1), 4);
    charge(16);
    a(0) = d(1);
    charge(4);
    a(0) += 0xFF87C6;
    charge(16);
    for (u32 offset : {88u, 120u}) {
      wr32(a(0) + offset, 0);
      tst(0, kL);
      charge(24);
    }

    bool new_game = false;
    while (!new_game) {
      // $00375E: one level attempt.
      for (u32 address : kLevelClears) clr_abs(address);

      // Continue screen: one player out of lives, or both of two.
      bool offer = false;
      moveq(0, 1);
      cmp_abs(0, kPlayerCount);
      if (!branch(cc_ne())) {
        tst_abs(kSlot0Lives);
        offer = branch(cc_lt());
      }
      if (!offer) {
        moveq(0, 2);
        cmp_abs(0, kPlayerCount);
        if (!branch(cc_ne())) {
          tst_abs(kSlot0Lives);
          if (!branch(cc_ge())) {
            tst_abs(kSlot1Lives);
            offer = !branch(cc_ge());
          }
        }
      }
      if (offer) {
        pea_w(75);
        FK_JSR(0x0037E8, 0x002DA4, &wait_frames);
        FK_BSR(0x0037EE, 0x00A76E);  // continue_screen
        clr_abs(kCheckpointIndex);
        addq_sp(4);
      }

      // Game over: no continues left and player 1 out of lives.
      bool over = false;
      tst_abs(kContinuesLeft);
      if (!branch(cc_ge())) {
        tst_abs(kSlot0Lives);
        over = branch(cc_lt());
      }
      if (over) {
        pea_w(50);
        FK_JSR(0x003870, 0x002DA4, &wait_frames);
        FK_BSR(0x003876, 0x00AAEE);  // game_over_screen
        addq_sp(4);
        branch(true);
        new_game = true;
        continue;
      }

      // A completed level moves on to the next.
      moveq(0, 1);
      cmp_abs(0, kLevelResult);
      if (!branch(cc_ne())) {
        tst_abs(kSlot0State);
        if (!branch(cc_ne())) {
          addq_abs(kLevelNumber, 1);
          clr_abs(kCheckpointIndex);
        }
      }

      // Past the last level: the ending, then a new game.
      moveq(0, 12);
      cmp_abs(0, kLevelNumber);
      if (branch(cc_lt())) {
        FK_BSR(0x00385C, 0x00AC20);  // ending_screen
        moveq(0, 1);
        store_d(kSlot0State, 0);
        branch(true);
        new_game = true;
        continue;
      }

      FK_JSR(0x003832, 0x00CC0E, nullptr);  // setup_level
      clr_push();
      FK_JSR(0x00383A, 0x000552, &set_frame_hook);
      clr_push();
      FK_JSR(0x003842, 0x00EF7E, nullptr);  // music_init
      pea_w(50);
      FK_JSR(0x00384C, 0x002DA4, &wait_frames);
      FK_BSR_S(0x003852, 0x003882);  // play_level
      lea_sp(12);
      branch(true);
    }
  }
}

// $00B076: the level-end bonus, to player 1's score alone.
void add_score_bonus() {
  constexpr u32 kForm = 0xFF881E, kHealth = 0xFF87FE, kTimer = 0xFF87AE, kScore = 0xFF883E;
  tst_abs(kForm);
  if (!branch(cc_eq())) {
    load_d(1, kHealth);
    move_d(0, kL, d(1));
    charge(4);
    d(0) = add(kL, d(0), d(0));  // 2h
    charge(8);
    d(0) = add(kL, d(0), d(1));  // 3h
    charge(8);
    d(0) = shift(kShiftLsl, kL, d(0), 3);  // 24h
    charge(14);
    d(0) = add(kL, d(0), d(1));  // 25h
    charge(8);
    d(0) = shift(kShiftLsl, kL, d(0), 3);  // 200h
    charge(14);
    wr32(kScore, add(kL, rd32(kScore), d(0)));
    charge(28);
  }
  load_d(1, kTimer);
  move_d(0, kL, d(1));
  charge(4);
  d(0) = shift(kShiftLsl, kL, d(0), 2);  // 4t
  charge(12);
  d(0) = add(kL, d(0), d(1));  // 5t
  charge(8);
  d(0) = shift(kShiftLsl, kL, d(0), 2);  // 20t
  charge(12);
  wr32(kScore, add(kL, rd32(kScore), d(0)));
  charge(28);
  rts();
}

}  // namespace game
