| The health meter and the status bar. Their call sites and return addresses
| are fixed by their callers' expectations; "pad" fills the room up to a call
| site with NOPs and "site" proves the address.
        .include "call_sites.inc"

        .set    put_tile, 0x001F5A
        .set    put_tile_rect, 0x002040
        .set    number_to_text, 0x000724
        .set    print_text, 0x002DC0
        .set    mul32, 0x073B18

        .set    CurrentSlot, 0xFF910A
        .set    StatusBarRedraw, 0xFF5FFC
        .set    GamePaused, 0xFF99AE
        .set    StatusPanelRedraw, 0xFF7380
        .set    FontTileBase, 0xFF73AC
        .set    TextPalette, 0xFF5F22
        .set    LevelTimer, 0xFF87AE
        .set    LevelTimerTally, 0xFF55EE
        .set    HealthDrainTally, 0xFF5E22
        .set    TopScore, 0xFF6018
        .set    LivesShown, 0xFF9CE2
        .set    ItemCountShown, 0xFF6048
        .set    LevelTimerShown, 0xFF746E
        .set    TopScoreShown, 0xFF604C
        .set    ScoreShown, 0xFF95EA
        .set    Health0, 0xFF87FE
        .set    Lives0, 0xFF8802
        .set    Form0, 0xFF881E
        .set    Score0, 0xFF883E
        .set    Items0, 0xFF884A

| ---- draw_health_meter ---------------------------------------------------
        entry   0x00969A
draw_health_meter:
        movem.l d2-d3/a2,-(sp)
        clr.l   0xFF87C2:l
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a1
        adda.l  #0xFF881E,a1
        tst.l   (a1)
        bne.w   hm_form1
        lea     put_tile_rect.w,a2
        pea     2.w
        pea     2.w
        pea     1.w
        pea     2.w
        pea     0xA48C:l
        pea     0xC000:l
        site    0x0096E0
        jsr     (a2)
        pea     1.w
        pea     4.w
        pea     2.w
        pea     4.w
        pea     0xA49C:l
        pea     0xC000:l
        site    0x0096FE
        jsr     (a2)
        lea     48(sp),sp
hm_form1:
        moveq   #1,d0
        cmp.l   (a1),d0
        bne.s   hm_form2
        pea     2.w
        pea     2.w
        pea     1.w
        pea     2.w
        pea     0xA490:l
        pea     0xC000:l
        pad     0x00973C
        jsr     put_tile_rect:l
        lea     24(sp),sp
hm_form2:
        moveq   #2,d0
        cmp.l   (a1),d0
        bne.s   hm_form3
        pea     2.w
        pea     2.w
        pea     1.w
        pea     2.w
        pea     0xA494:l
        pea     0xC000:l
        pad     0x00977E
        jsr     put_tile_rect:l
        lea     24(sp),sp
hm_form3:
        moveq   #3,d0
        cmp.l   (a1),d0
        bne.s   hm_icons
        pea     2.w
        pea     2.w
        pea     1.w
        pea     2.w
        pea     0xA498:l
        pea     0xC000:l
        pad     0x0097C0
        jsr     put_tile_rect:l
        lea     24(sp),sp
hm_icons:
        tst.l   (a1)
        bne.w   hm_done
        tst.l   Health0:l
        ble.w   hm_done
        moveq   #0,d2
hm_icon:
        moveq   #4,d0
        cmp.l   d2,d0
        blt.s   hm_row2
        move.l  d2,d0
        addq.l  #4,d0
        moveq   #1,d1
        bra.s   hm_put
hm_row2:
        move.l  d2,d0
        subq.l  #1,d0
        moveq   #2,d1
hm_put:
        move.l  d1,-(sp)
        move.l  d0,-(sp)
        pea     0xA4A0:l
        pea     0xC000:l
        pad     0x00981E
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        cmp.l   Health0:l,d2
        blt.s   hm_icon
hm_done:
        movem.l (sp)+,d2-d3/a2
        rts
        site    0x009838

| ---- draw_status_bar -----------------------------------------------------
| Frame: 8 bytes of locals below the return address (the number buffer is
| their upper 6 bytes, 34(sp) once D2-D6/A2-A4 are saved). A text of more
| than 5 characters is converted in 12 bytes taken below the frame instead,
| and the digit counts stop at the widest field the bar has room for.
draw_status_bar:
        lea     -8(sp),sp
        movem.l d2-d6/a2-a4,-(sp)
        clr.l   CurrentSlot:l
        move.l  #0x472,FontTileBase:l
        moveq   #1,d0
        move.l  d0,TextPalette:l
        movea.l sp,a4
        lea     34(sp),a3
        moveq   #1,d0
        cmp.l   StatusBarRedraw:l,d0
        bne.w   sb_pause
        clr.l   StatusBarRedraw:l
| 1-2: the edge columns 0 and 31, rows 0-63.
        moveq   #0,d2
sb_edge0:
        move.l  d2,-(sp)
        clr.l   -(sp)
        pea     0xA4FA:l
        pea     0xC000:l
        pad     0x009884
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #64,d0
        cmp.l   d0,d2
        blt.s   sb_edge0
        moveq   #0,d2
sb_edge31:
        move.l  d2,-(sp)
        pea     31.w
        pea     0xA4FA:l
        pea     0xC000:l
        pad     0x0098B8
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #64,d0
        cmp.l   d0,d2
        blt.s   sb_edge31
| 3-4: the top corners.
        lea     put_tile.w,a2
        pea     22.w
        pea     1.w
        pea     0xA4A1:l
        pea     0xC000:l
        pad     0x0098E8
        jsr     (a2)
        pea     22.w
        pea     30.w
        pea     0xA4A3:l
        pea     0xC000:l
        pad     0x009906
        jsr     (a2)
        lea     32(sp),sp
| 5: the top edge.
        moveq   #2,d2
sb_upper:
        pea     22.w
        move.l  d2,-(sp)
        pea     0xA4A2:l
        pea     0xC000:l
        pad     0x009932
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #29,d0
        cmp.l   d0,d2
        ble.s   sb_upper
| 6-7: the side edges, rows 23-26.
        moveq   #23,d2
sb_left:
        move.l  d2,-(sp)
        pea     1.w
        pea     0xA4A4:l
        pea     0xC000:l
        pad     0x009968
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #26,d0
        cmp.l   d0,d2
        ble.s   sb_left
        moveq   #23,d2
sb_right:
        move.l  d2,-(sp)
        pea     30.w
        pea     0xA4A6:l
        pea     0xC000:l
        pad     0x0099A8
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #26,d0
        cmp.l   d0,d2
        ble.s   sb_right
| 8: the interior, row by row.
        moveq   #23,d3
sb_row:
        moveq   #2,d2
sb_cell:
        move.l  d3,-(sp)
        move.l  d2,-(sp)
        pea     0xA4A5:l
        pea     0xC000:l
        pad     0x0099E6
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #29,d0
        cmp.l   d0,d2
        ble.s   sb_cell
        addq.l  #1,d3
        moveq   #26,d0
        cmp.l   d0,d3
        ble.s   sb_row
| 9-10: the bottom corners.
        pea     27.w
        pea     1.w
        pea     0xA4A7:l
        pea     0xC000:l
        pad     0x009A22
        jsr     (a2)
        pea     27.w
        pea     30.w
        pea     0xA4A9:l
        pea     0xC000:l
        pad     0x009A40
        jsr     (a2)
        lea     32(sp),sp
| 11: the bottom edge.
        moveq   #2,d2
sb_bottom:
        pea     27.w
        move.l  d2,-(sp)
        pea     0xA4A8:l
        pea     0xC000:l
        pad     0x009A6C
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #29,d0
        cmp.l   d0,d2
        ble.s   sb_bottom
| 12-16: the two labels and the three icons.
        lea     put_tile_rect.w,a2
        pea     1.w
        pea     5.w
        pea     23.w
        pea     2.w
        pea     0xA4AD:l
        pea     0xC000:l
        pad     0x009AAA
        jsr     (a2)
        pea     1.w
        pea     8.w
        pea     23.w
        pea     15.w
        pea     0xA4AA:l
        pea     0xC000:l
        pad     0x009AD6
        jsr     (a2)
        lea     48(sp),sp
        pea     1.w
        pea     1.w
        pea     25.w
        pea     5.w
        pea     0xA4B4:l
        pea     0xC000:l
        pad     0x009B00
        jsr     (a2)
        lea     16(sp),sp
        pea     25.w
        pea     17.w
        pea     0xA4B4:l
        pea     0xC000:l
        pad     0x009B1C
        jsr     (a2)
        lea     24(sp),sp
        pea     1.w
        pea     1.w
        pea     25.w
        pea     25.w
        pea     0xA4BF:l
        pea     0xC000:l
        pad     0x009B4A
        jsr     (a2)
        lea     24(sp),sp
| Pause marks and the paused panel, or the marks erased on resume.
sb_pause:
        move.l  #0x4A1,d5
        moveq   #1,d0
        cmp.l   GamePaused:l,d0
        bne.s   sb_resume
        lea     put_tile_rect.w,a2
        pea     1.w
        pea     2.w
        pea     24.w
        pea     5.w
        pea     0xA4B2:l
        pea     0xC000:l
        pad     0x009B8C
        jsr     (a2)
        lea     16(sp),sp
        pea     24.w
        pea     14.w
        pea     0xA4B2:l
        pea     0xC000:l
        pad     0x009BA8
        jsr     (a2)
        lea     24(sp),sp
        move.l  #0x4BE,d5
        bra.w   sb_panel
sb_resume:
        tst.l   GamePaused:l
        bne.w   sb_panel
        moveq   #1,d0
        cmp.l   StatusPanelRedraw:l,d0
        bne.w   sb_panel
        moveq   #5,d2
sb_erase1:
        pea     24.w
        move.l  d2,-(sp)
        pea     0xA4A5:l
        pea     0xC000:l
        pad     0x009BE8
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #6,d0
        cmp.l   d0,d2
        ble.s   sb_erase1
        moveq   #14,d2
sb_erase2:
        pea     24.w
        move.l  d2,-(sp)
        pea     0xA4A5:l
        pea     0xC000:l
        pad     0x009C20
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #15,d0
        cmp.l   d0,d2
        ble.s   sb_erase2
| The four panel pictures.
sb_panel:
        moveq   #1,d0
        cmp.l   StatusPanelRedraw:l,d0
        bne.w   sb_numbers
        clr.l   StatusPanelRedraw:l
        lea     put_tile_rect.w,a2
        pea     3.w
        pea     3.w
        pea     24.w
        pea     2.w
        move.l  d5,d0
        addi.l  #0xA033,d0
        move.l  d0,-(sp)
        pea     0xC000:l
        pad     0x009C70
        jsr     (a2)
        pea     2.w
        pea     6.w
        pea     25.w
        pea     9.w
        move.l  d5,d0
        addi.l  #0xA023,d0
        move.l  d0,-(sp)
        pea     0xC000:l
        pad     0x009C96
        jsr     (a2)
        lea     48(sp),sp
        pea     2.w
        pea     2.w
        pea     25.w
        pea     15.w
        move.l  d5,d0
        addi.l  #0xA02F,d0
        move.l  d0,-(sp)
        pea     0xC000:l
        pad     0x009CC4
        jsr     (a2)
        pea     1.w
        pea     4.w
        pea     25.w
        pea     21.w
        move.l  d5,d0
        addi.l  #0xA01F,d0
        move.l  d0,-(sp)
        pea     0xC000:l
        pad     0x009CEC
        jsr     (a2)
        lea     48(sp),sp
| The numbers. A3: the text buffer (the frame's, or 12 bytes taken below
| the frame for a text of more than five characters), A4: the stack pointer
| of the frame, set on entry.
sb_numbers:
        move.l  Lives0:l,d3
        cmp.l   LivesShown:l,d3
        beq.w   sb_items
        move.l  d3,LivesShown:l
        pea     2.w
        move.l  a3,-(sp)
        move.l  d3,-(sp)
        pad     0x009D26
        jsr     number_to_text:l
        pea     25.w
        pea     6.w
        clr.l   -(sp)
        move.l  a3,-(sp)
        pea     0xC000.w
        pad     0x009D3E
        jsr     print_text:l
        lea     32(sp),sp
sb_items:
        move.l  Items0:l,d3
        cmp.l   ItemCountShown:l,d3
        beq.w   sb_timer
        move.l  d3,ItemCountShown:l
        pea     2.w
        move.l  a3,-(sp)
        move.l  d3,-(sp)
        pad     0x009D6A
        jsr     number_to_text:l
        pea     25.w
        pea     18.w
        clr.l   -(sp)
        move.l  a3,-(sp)
        pea     0xC000.w
        pad     0x009D82
        jsr     print_text:l
        lea     32(sp),sp
sb_timer:
        tst.l   LevelTimer:l
        ble.s   sb_top
        addq.l  #1,LevelTimerTally:l
        moveq   #59,d0
        cmp.l   LevelTimerTally:l,d0
        bge.s   sb_timer_show
        clr.l   LevelTimerTally:l
        subq.l  #1,LevelTimer:l
sb_timer_show:
        move.l  LevelTimer:l,d3
        cmp.l   LevelTimerShown:l,d3
        beq.s   sb_top
        move.l  d3,LevelTimerShown:l
        pea     3.w
        move.l  a3,-(sp)
        move.l  d3,-(sp)
        pad     0x009DD0
        jsr     number_to_text:l
        pea     25.w
        pea     26.w
        clr.l   -(sp)
        move.l  a3,-(sp)
        pea     0xC000.w
        pad     0x009DE8
        jsr     print_text:l
        lea     32(sp),sp
| Top score: raised to the score, drawn ending in column 29; n, the digits
| beyond five, stops at two (the room right of the label).
sb_top:
        move.l  TopScore:l,d3
        move.l  Score0:l,d0
        cmp.l   d3,d0
        ble.s   sb_top_test
        move.l  d0,d3
        move.l  d3,TopScore:l
sb_top_test:
        cmp.l   TopScoreShown:l,d3
        beq.s   sb_score
        move.l  d3,TopScoreShown:l
        moveq   #0,d4
        moveq   #10,d6
sb_top_count:
        moveq   #2,d0
        cmp.l   d0,d4
        bge.s   sb_top_draw
        pea     10000.w
        move.l  d6,-(sp)
        pad     0x009E30
        jsr     mul32:l
        addq.l  #8,sp
        cmp.l   d0,d3
        blt.s   sb_top_draw
        addq.l  #1,d4
        mulu.w  #10,d6
        bra.s   sb_top_count
sb_top_draw:
        tst.l   d4
        beq.s   sb_top_buf
        lea     -12(sp),sp
        movea.l sp,a3
sb_top_buf:
        pea     3.w
        move.l  a3,-(sp)
        move.l  d3,-(sp)
        pad     0x009E58
        jsr     number_to_text:l
        pea     23.w
        moveq   #25,d0
        sub.l   d4,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.l  a3,-(sp)
        pea     0xC000.w
        pad     0x009E74
        jsr     print_text:l
        movea.l a4,sp
        lea     34(sp),a3
| Score: drawn ending in column 13; n, the digits beyond two, stops at five
| (the room right of the label).
sb_score:
        move.l  Score0:l,d3
        cmp.l   ScoreShown:l,d3
        beq.s   sb_drain
        move.l  d3,ScoreShown:l
        moveq   #-1,d4
        moveq   #10,d6
sb_score_count:
        addq.l  #1,d4
        move.l  d6,d0
        lsl.l   #2,d6
        add.l   d0,d6
        add.l   d6,d6
        cmp.l   d6,d3
        blt.s   sb_score_draw
        moveq   #5,d0
        cmp.l   d0,d4
        blt.s   sb_score_count
sb_score_draw:
        moveq   #3,d0
        cmp.l   d0,d4
        ble.s   sb_score_buf
        lea     -12(sp),sp
        movea.l sp,a3
sb_score_buf:
        pea     2.w
        move.l  a3,-(sp)
        move.l  d3,-(sp)
        pad     0x009EC0
        jsr     number_to_text:l
        pea     23.w
        moveq   #12,d0
        sub.l   d4,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.l  a3,-(sp)
        pea     0xC000.w
        pad     0x009EDC
        jsr     print_text:l
        movea.l a4,sp
| The health drain of a player in a form other than 0.
sb_drain:
        tst.l   Form0:l
        beq.w   sb_done
        tst.l   Health0:l
        ble.w   sb_done
        addq.l  #1,HealthDrainTally:l
        move.l  #299,d0
        cmp.l   HealthDrainTally:l,d0
        bge.w   sb_done
        clr.l   HealthDrainTally:l
        subq.l  #1,Health0:l
        bgt.s   sb_erase_test
        move.l  CurrentSlot:l,d0
        mulu.w  #144,d0
        movea.l d0,a0
        moveq   #2,d0
        adda.l  #0xFF8846,a0
        move.l  d0,(a0)
sb_erase_test:
        move.l  Health0:l,d2
        moveq   #9,d0
        cmp.l   d0,d2
        bgt.s   sb_done
sb_icon:
        moveq   #4,d0
        cmp.l   d2,d0
        blt.s   sb_icon2
        move.l  d2,d0
        addq.l  #4,d0
        moveq   #1,d1
        bra.s   sb_icon_put
sb_icon2:
        move.l  d2,d0
        subq.l  #1,d0
        moveq   #2,d1
sb_icon_put:
        move.l  d1,-(sp)
        move.l  d0,-(sp)
        pea     0xA000:l
        pea     0xC000:l
        pad     0x009F70
        jsr     put_tile:l
        lea     16(sp),sp
        addq.l  #1,d2
        moveq   #9,d0
        cmp.l   d0,d2
        ble.s   sb_icon
sb_done:
        movem.l (sp)+,d2-d6/a2-a4
        addq.l  #8,sp
        rts
        pad     0x009F8A
