| The top-level game flow: start-up, the game loop and the level loop. Each
| "site" line makes the assembler prove that the next instruction sits at the
| address its callers and the return addresses rely on.
        .include "call_sites.inc"

        .set    setup_vdp, 0x000E90
        .set    set_mode_32_cells, 0x0010E2
        .set    load_tiles, 0x001E90
        .set    load_palette_line, 0x001654
        .set    reset_game_variables, 0x00DD56
        .set    blank_palettes, 0x00DC18
        .set    wait_frames, 0x002DA4
        .set    setup_level, 0x00CC0E
        .set    set_frame_hook, 0x000552
        .set    music_init, 0x00EF7E
        .set    title_menu_screen, 0x009F8A
        .set    continue_screen, 0x00A76E
        .set    game_over_screen, 0x00AAEE
        .set    ending_screen, 0x00AC20
        .set    pregame_screen, 0x00AD30
        .set    play_level, 0x003882

        entry   0x00366C
game_main_flow:
        jsr     setup_vdp:l
        site    0x003672
        jsr     set_mode_32_cells:l
        clr.l   -(sp)
        pea     0x56.w
        pea     0x560.w
        pea     0x059B38:l
        site    0x003688
        jsr     load_tiles:l
        pea     0x059B18:l
        pea     3.w
        site    0x003698
        jsr     load_palette_line:l
        move.l  #0x560,0xFF73AC:l
        moveq   #3,d0
        move.l  d0,0xFF5E12:l
        clr.l   0xFF910A:l
        move.b  #1,d0
        move.l  d0,0xFF6054:l
        move.l  d0,0xFF5F02:l
        move.l  d0,0xFF9112:l
        lea     24(sp),sp
        site    0x0036D0
game_loop:
        clr.l   0xFF99B2:l
        moveq   #1,d0
        move.l  d0,0xFF9D12:l
        move.b  #2,d0
        move.l  d0,0xFF6044:l
        clr.l   0xFF95E2:l
        clr.l   0xFF7476:l
        site    0x0036F4
        bsr.w   title_menu_screen
        site    0x0036F8
        bsr.w   pregame_screen
        site    0x0036FC
        jsr     reset_game_variables:l
        site    0x003702
        tst.l   0xFF6020:l
        bne.s   layout_second
        moveq   #0x10,d0
        move.l  d0,0xFF6004:l
        move.b  #0x40,d0
        move.l  d0,0xFF95DE:l
layout_second:
        site    0x00371C
        moveq   #1,d0
        cmp.l   0xFF6020:l,d0
        bne.s   layout_done
        move.b  #0x40,d0
        move.l  d0,0xFF6004:l
        move.b  #0x10,d0
        move.l  d0,0xFF95DE:l
layout_done:
        site    0x00373A
        jsr     blank_palettes:l
        site    0x003740
        move.l  0xFF910A:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        clr.l   88(a0)
        clr.l   120(a0)
        site    0x00375E
level_loop:
        clr.l   0xFF6000:l
        clr.l   0xFF6034:l
        clr.l   0xFF9CFA:l
        clr.l   0xFF87B6:l
        clr.l   0xFF87BA:l
        clr.l   0xFF910E:l
        clr.l   0xFF9D1A:l
        clr.l   0xFF73A8:l
        clr.l   0xFF911A:l
        clr.l   0xFF88E6:l
        clr.l   0xFF6030:l
        clr.l   0xFF9CF6:l
        clr.l   0xFF5F16:l
        clr.l   0xFF5FF8:l
        clr.l   0xFF5E26:l
        site    0x0037B8
        moveq   #1,d0
        cmp.l   0xFF6054:l,d0
        bne.s   two_players
        tst.l   0xFF8802:l
        blt.s   offer_continue
two_players:
        site    0x0037CA
        moveq   #2,d0
        cmp.l   0xFF6054:l,d0
        bne.s   game_over_test
        tst.l   0xFF8802:l
        bge.s   game_over_test
        tst.l   0xFF8892:l
        bge.s   game_over_test
offer_continue:
        site    0x0037E4
        pea     75.w
        site    0x0037E8
        jsr     wait_frames:l
        site    0x0037EE
        bsr.w   continue_screen
        clr.l   0xFF95E2:l
        addq.l  #4,sp
game_over_test:
        site    0x0037FA
        tst.l   0xFF6044:l
        bge.s   next_level_test
        tst.l   0xFF8802:l
        blt.s   game_over
next_level_test:
        site    0x00380A
        moveq   #1,d0
        cmp.l   0xFF601C:l,d0
        bne.s   ending_test
        tst.l   0xFF8822:l
        bne.s   ending_test
        addq.l  #1,0xFF9D12:l
        clr.l   0xFF95E2:l
ending_test:
        site    0x003828
        moveq   #12,d0
        cmp.l   0xFF9D12:l,d0
        blt.s   ending
        site    0x003832
        jsr     setup_level:l
        clr.l   -(sp)
        site    0x00383A
        jsr     set_frame_hook:l
        clr.l   -(sp)
        site    0x003842
        jsr     music_init:l
        pea     50.w
        site    0x00384C
        jsr     wait_frames:l
        site    0x003852
        bsr.s   play_level
        lea     12(sp),sp
        bra.w   level_loop
ending:
        site    0x00385C
        bsr.w   ending_screen
        moveq   #1,d0
        move.l  d0,0xFF8822:l
        bra.w   game_loop
game_over:
        site    0x00386C
        pea     50.w
        site    0x003870
        jsr     wait_frames:l
        site    0x003876
        bsr.w   game_over_screen
        addq.l  #4,sp
        bra.w   game_loop
        site    0x003880
