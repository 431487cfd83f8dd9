| The title and options menu. Its call sites and return addresses are fixed; "pad"
| fills the room up to a call site with NOPs and "site" proves an address.
        .include "call_sites.inc"


        .set    MenuCursor, 0xFF6014
        .set    MenuValue, 0xFF73B0
        .set    ScreenExitCode, 0xFF87AA
        .set    MusicOption, 0xFF5F02
        .set    SfxOption, 0xFF9112
        .set    ButtonLayout, 0xFF6020
        .set    SpriteSlotCounter, 0xFF73A4
        .set    music_frame_hook, 0x00E862
        .set    screen_input_hook, 0x00E870

| The bob of the cursor figure: D3 counts 0-19, D4 is 0, 1, 2, 1.
        .macro  bob
        addq.l  #1,d3
        moveq   #20,d0
        cmp.l   d0,d3
        blt.s   1f
        moveq   #0,d3
1:      tst.l   d3
        bne.s   2f
        moveq   #0,d4
2:      moveq   #5,d0
        cmp.l   d3,d0
        beq.s   3f
        moveq   #15,d0
        cmp.l   d3,d0
        bne.s   4f
3:      moveq   #1,d4
4:      moveq   #10,d0
        cmp.l   d3,d0
        bne.s   5f
        moveq   #2,d4
5:
        .endm
| The link of the next cursor sprite: the counter's low byte, then +1.
        .macro  link
        moveq   #0,d0
        move.b  SpriteSlotCounter+3:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        .endm
| A print_lines argument list on plane B.
        .macro  text addr, col, row
        pea     \row\().w
        pea     \col\().w
        clr.l   -(sp)
        pea     \addr\():l
        pea     0xE000:l
        .endm
| The three sprites of the cursor figure, x in A2, y base in D6, with their
| call sites; D5/D7: the first sprite's y.
        .macro  figure yreg, add, s1, s2, s3
        moveq   #2,d0
        move.l  d0,SpriteSlotCounter:l
        move.w  MenuCursor+2:l,\yreg
        lsl.w   #4,\yreg
        add.w   d6,\yreg
        add.w   d4,\yreg
        pea     1.w
        pea     0xC470:l
        pea     15.w
        move.l  \yreg,-(sp)
        move.l  a2,-(sp)
        pad     \s1
        jsr     (\add)
        link
        pea     0xC480:l
        pea     3.w
        move.l  \yreg,-(sp)
        moveq   #32,d0
        add.l   a2,d0
        move.l  d0,-(sp)
        pad     \s2
        jsr     (\add)
        lea     40(sp),sp
        link
        pea     0xC485:l
        pea     12.w
        moveq   #32,d0
        add.l   \yreg,d0
        move.l  d0,-(sp)
        moveq   #8,d0
        add.l   a2,d0
        move.l  d0,-(sp)
        pad     \s3
        jsr     (\add)
        .endm

        entry   0x009F8A
title_menu_screen:
        movem.l d2-d7/a2-a6,-(sp)
        site    0x009F8E
        bsr.w   0x00DC18
        site    0x009F92
        bsr.w   0x00DC94
        site    0x009F96
        jsr     0x001100:l
        clr.l   -(sp)
        pea     1120.w
        pea     0x10.w
        pea     0x036BB8:l
        movea.l #0x1E90,a2
        site    0x009FB2
        jsr     (a2)
        clr.l   -(sp)
        pea     25.w
        pea     0x470.w
        pea     0x05A618:l
        site    0x009FC4
        jsr     (a2)
        lea     32(sp),sp
        clr.l   -(sp)
        pea     0x56.w
        pea     0x560.w
        pea     0x059B38:l
        site    0x009FDA
        jsr     (a2)
        move.l  #0x560,0xFF73AC:l
        moveq   #3,d0
        move.l  d0,0xFF5F22:l
        pea     28.w
        pea     40.w
        clr.l   -(sp)
        clr.l   -(sp)
        pea     0x2010.w
        pea     0xC000:l
        site    0x00A004
        jsr     0x002040:l
        lea     40(sp),sp
        text    0x0B3EF5, 10, 20
        movea.l #0x3112,a2
        pad     0x00A02C
        jsr     (a2)
        text    0x0B3F01, 12, 22
        site    0x00A044
        jsr     (a2)
        lea     40(sp),sp
        pea     0x03F7B8:l
        pea     1.w
        movea.l #0x1654,a2
        site    0x00A05A
        jsr     (a2)
        pea     0x05A5F8:l
        pea     2.w
        site    0x00A066
        jsr     (a2)
        pea     0x059B18:l
        pea     3.w
        site    0x00A072
        jsr     (a2)
        moveq   #126,d6
        moveq   #0,d4
        moveq   #0,d3
        clr.l   MenuCursor:l
        clr.l   ScreenExitCode:l
        pea     music_frame_hook-.-2(pc)
        site    0x00A08A
        jsr     0x000552:l
        pea     0x026260:l
        site    0x00A096
        jsr     0x00EA72:l
        lea     32(sp),sp
        pea     1.w
        pad     0x00A0A6
        jsr     0x00EF7E:l
        addq.l  #4,sp
        moveq   #2,d0
        cmp.l   ScreenExitCode:l,d0
        beq.w   tm_end
        moveq   #0,d5
        movea.l #0x1C6C,a3
        site    0x00A0C2
tm_pass:
        pea     screen_input_hook-.-2(pc)
        site    0x00A0C6
        jsr     0x002A70:l
        addq.l  #4,sp
        tst.l   MenuCursor:l
        bge.s   tm_wrap_high
        moveq   #1,d0
        move.l  d0,MenuCursor:l
tm_wrap_high:
        moveq   #1,d0
        cmp.l   MenuCursor:l,d0
        bge.s   tm_bob
        clr.l   MenuCursor:l
tm_bob:
        bob
        moveq   #1,d0
        cmp.l   MenuCursor:l,d0
        bne.s   tm_x44
        movea.w #62,a2
        bra.s   tm_figure
tm_x44:
        movea.w #44,a2
tm_figure:
        figure  d5, a3, 0x00A158, 0x00A186, 0x00A1BC
        pea     1.w
        site    0x00A1C2
        jsr     0x002DA4:l
        site    0x00A1C8
        jsr     0x001DC8:l
        lea     24(sp),sp
        moveq   #3,d0
        cmp.l   ScreenExitCode:l,d0
        bne.s   tm_start
        moveq   #2,d0
        move.l  d0,ScreenExitCode:l
tm_start:
        moveq   #1,d0
        cmp.l   ScreenExitCode:l,d0
        bne.s   tm_options
        tst.l   MenuCursor:l
        bne.s   tm_options
        site    0x00A1F6
        bsr.w   0x00DC18
        site    0x00A1FA
        bsr.w   0x00DC94
        moveq   #2,d0
        move.l  d0,ScreenExitCode:l
tm_options:
        moveq   #1,d0
        cmp.l   ScreenExitCode:l,d0
        bne.w   tm_next
        cmp.l   MenuCursor:l,d0
        bne.w   tm_next
        site    0x00A21C
        bsr.w   0x00DC18
        site    0x00A220
        bsr.w   0x00DC94
        clr.l   ScreenExitCode:l
        site    0x00A22A
        jsr     0x0010E2:l
        text    0x0B3F01, 12, 4
        movea.l #0x3112,a2
        site    0x00A24C
        jsr     (a2)
        text    0x0B3F08, 6, 8
        site    0x00A264
        jsr     (a2)
        lea     40(sp),sp
        text    0x0B3F11, 6, 10
        pad     0x00A282
        jsr     (a2)
        text    0x0B3F18, 6, 12
        site    0x00A29A
        jsr     (a2)
        lea     40(sp),sp
        text    0x0B3F25, 9, 14
        pad     0x00A2B8
        jsr     (a2)
        text    0x0B3F2F, 9, 16
        site    0x00A2D0
        jsr     (a2)
        lea     40(sp),sp
        text    0x0B3F38, 3, 24
        pad     0x00A2EE
        jsr     (a2)
        pea     0x05A5F8:l
        pea     2.w
        movea.l #0x1654,a2
        site    0x00A300
        jsr     (a2)
        pea     0x059B18:l
        pea     3.w
        site    0x00A30C
        jsr     (a2)
        lea     36(sp),sp
        movea.w #14,a2
        moveq   #28,d6
        clr.l   MenuCursor:l
        clr.l   MenuValue:l
        movea.w #1,a6
        moveq   #6,d0
        cmp.l   ScreenExitCode:l,d0
        beq.w   to_done
        movea.l #0x3112,a5
        moveq   #0,d7
        movea.l #0x1C6C,a4
        site    0x00A342
to_pass:
        pea     screen_input_hook-.-2(pc)
        site    0x00A346
        jsr     0x002A70:l
        addq.l  #4,sp
        tst.l   MenuValue:l
        bge.s   to_value_high
        moveq   #1,d0
        move.l  d0,MenuValue:l
to_value_high:
        moveq   #1,d0
        cmp.l   MenuValue:l,d0
        bge.s   to_bob
        clr.l   MenuValue:l
to_bob:
        bob
| The one copy of the cursor that the option logic uses: D0.
        move.l  MenuCursor:l,d0
        cmpa.l  d0,a6
        beq.s   to_apply
        movea.l d0,a6
        move.l  MusicOption:l,d1
        tst.l   d0
        beq.s   to_reload_onoff
        move.l  SfxOption:l,d1
        moveq   #1,d2
        cmp.l   d2,d0
        beq.s   to_reload_onoff
        moveq   #2,d2
        cmp.l   d2,d0
        bne.s   to_apply
        move.l  ButtonLayout:l,d1
        moveq   #1,d2
        cmp.l   d2,d1
        bhi.s   to_apply
        move.l  d1,MenuValue:l
        bra.s   to_apply
to_reload_onoff:
        moveq   #1,d2
        cmp.l   d2,d1
        bhi.s   to_apply
        eor.l   d2,d1
        move.l  d1,MenuValue:l
to_apply:
        move.l  MenuValue:l,d1
        moveq   #1,d2
        cmp.l   d2,d1
        bhi.s   to_print
        tst.l   d0
        bne.s   to_apply_sfx
        eor.l   d2,d1
        move.l  d1,MusicOption:l
        bra.s   to_print
to_apply_sfx:
        cmp.l   d2,d0
        bne.s   to_apply_layout
        eor.l   d2,d1
        move.l  d1,SfxOption:l
        bra.s   to_print
to_apply_layout:
        moveq   #2,d2
        cmp.l   d2,d0
        bne.s   to_print
        move.l  d1,ButtonLayout:l
to_print:
        moveq   #1,d0
        cmp.l   MusicOption:l,d0
        bne.w   to_music_off
        text    0x0B3F53, 14, 8
        pad     0x00A4A4
        jsr     0x003112:l
        lea     20(sp),sp
to_music_off:
        tst.l   MusicOption:l
        bne.s   to_sfx_on
        text    0x0B3F58, 14, 8
        pad     0x00A4CC
        jsr     0x003112:l
        lea     20(sp),sp
to_sfx_on:
        moveq   #1,d0
        cmp.l   SfxOption:l,d0
        bne.s   to_sfx_off
        text    0x0B3F53, 14, 10
        pad     0x00A4F6
        jsr     0x003112:l
        lea     20(sp),sp
to_sfx_off:
        tst.l   SfxOption:l
        bne.s   to_layout0
        text    0x0B3F58, 14, 10
        pad     0x00A51E
        jsr     0x003112:l
        lea     20(sp),sp
to_layout0:
        tst.l   ButtonLayout:l
        bne.s   to_layout1
        text    0x0B3F5D, 18, 14
        pad     0x00A546
        jsr     (a5)
        text    0x0B3F82, 20, 16
        site    0x00A55E
        jsr     (a5)
        lea     40(sp),sp
to_layout1:
        moveq   #1,d0
        cmp.l   ButtonLayout:l,d0
        bne.s   to_cursor
        text    0x0B3F82, 18, 14
        pad     0x00A584
        jsr     (a5)
        text    0x0B3F5D, 20, 16
        site    0x00A59C
        jsr     (a5)
        lea     40(sp),sp
to_cursor:
        tst.l   MenuCursor:l
        bge.s   to_cursor_high
        moveq   #2,d0
        move.l  d0,MenuCursor:l
to_cursor_high:
        moveq   #2,d0
        cmp.l   MenuCursor:l,d0
        bge.s   to_figure
        clr.l   MenuCursor:l
to_figure:
        figure  d7, a4, 0x00A5EC, 0x00A61A, 0x00A650
        pea     1.w
        site    0x00A656
        jsr     0x002DA4:l
        site    0x00A65C
        jsr     0x001DC8:l
        lea     24(sp),sp
        moveq   #5,d0
        cmp.l   ScreenExitCode:l,d0
        bne.w   to_next
        site    0x00A672
        bsr.w   0x00DC18
        site    0x00A676
        bsr.w   0x00DC94
        clr.l   -(sp)
        pea     1120.w
        pea     0x10.w
        pea     0x036BB8:l
        movea.l #0x1E90,a2
        pad     0x00A690
        jsr     (a2)
        clr.l   -(sp)
        pea     25.w
        pea     0x470.w
        pea     0x05A618:l
        site    0x00A6A2
        jsr     (a2)
        lea     16(sp),sp
        pea     28.w
        pea     40.w
        clr.l   -(sp)
        clr.l   -(sp)
        pea     0x2010.w
        pea     0xC000:l
        pad     0x00A6C0
        jsr     0x002040:l
        text    0x0B3EF5, 10, 20
        site    0x00A6DC
        jsr     (a5)
        lea     60(sp),sp
        text    0x0B3F01, 12, 22
        pad     0x00A6FA
        jsr     (a5)
        pea     0x03F7B8:l
        pea     1.w
        movea.l #0x1654,a2
        site    0x00A70C
        jsr     (a2)
        pea     0x05A5F8:l
        pea     2.w
        site    0x00A718
        jsr     (a2)
        lea     36(sp),sp
        pea     0x059B18:l
        pea     3.w
        site    0x00A728
        jsr     (a2)
        addq.l  #8,sp
        movea.w #44,a2
        moveq   #126,d6
        moveq   #0,d4
        moveq   #0,d3
        clr.l   MenuCursor:l
        moveq   #6,d0
        move.l  d0,ScreenExitCode:l
to_next:
        moveq   #6,d0
        cmp.l   ScreenExitCode:l,d0
        bne.w   to_pass
to_done:
        pad     0x00A750
        jsr     0x001100:l
tm_next:
        moveq   #2,d0
        cmp.l   ScreenExitCode:l,d0
        bne.w   tm_pass
tm_end:
        pad     0x00A762
        jsr     0x0010E2:l
        movem.l (sp)+,d2-d7/a2-a6
        rts
        site    0x00A76E
