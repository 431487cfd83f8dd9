| The three picture screens (pre-game, game over, ending): picture, caption,
| then one frame per pass until Start or 751 passes. Each "site" line makes
| the assembler prove a call site's address.
        .include "call_sites.inc"

        .set    set_frame_hook, 0x000552
        .set    set_mode_32_cells, 0x0010E2
        .set    set_mode_40_cells, 0x001100
        .set    set_hscroll, 0x00129C
        .set    load_palette_line, 0x001654
        .set    put_tile_rect, 0x002040
        .set    set_input_hook, 0x002A70
        .set    wait_frames, 0x002DA4
        .set    print_lines, 0x003112
        .set    blank_palettes, 0x00DC18
        .set    clear_planes, 0x00DC94
        .set    music_frame_hook, 0x00E862
        .set    screen_input_hook, 0x00E870
        .set    start_song, 0x00EA72
        .set    music_tick, 0x00EA94
        .set    music_init, 0x00EF7E

        entry   0x00AAEE
game_over_screen:
        move.l  a2,-(sp)
        pea     music_tick:l
        site    0x00AAF6
        jsr     set_frame_hook:l
        pea     0x035687:l
        site    0x00AB02
        jsr     start_song:l
        pea     1.w
        site    0x00AB0C
        jsr     music_init:l
        site    0x00AB12
        bsr.w   blank_palettes
        site    0x00AB16
        bsr.w   clear_planes
        clr.l   -(sp)
        pea     0x3B8.w
        pea     0x10.w
        pea     0x064558:l
        movea.l #0x1E90,a2
        site    0x00AB30
        jsr     (a2)
        clr.l   -(sp)
        pea     0x56.w
        pea     0x560.w
        pea     0x059B38:l
        site    0x00AB42
        jsr     (a2)
        move.l  #0x560,0xFF73AC:l
        moveq   #3,d0
        move.l  d0,0xFF5F22:l
        lea     44(sp),sp
        site    0x00AB5A
        jsr     set_mode_40_cells:l
        pea     0xFFFC:l
        clr.l   -(sp)
        pea     0xE000:l
        site    0x00AB6E
        jsr     set_hscroll:l
        pea     0x1C.w
        pea     0x22.w
        clr.l   -(sp)
        pea     3.w
        pea     0x10.w
        pea     0xC000:l
        site    0x00AB8C
        jsr     put_tile_rect:l
        lea     32(sp),sp
        move.l  #2,(sp)
        pea     1.w
        clr.l   -(sp)
        pea     0x0B3F85:l
        pea     0xE000:l
        site    0x00ABAE
        jsr     print_lines:l
        pea     0x064538:l
        clr.l   -(sp)
        movea.l #0x1654,a2
        site    0x00ABC2
        jsr     (a2)
        pea     0x059B18:l
        pea     3.w
        site    0x00ABCE
        jsr     (a2)
        clr.l   0xFF87AA:l
        suba.l  a2,a2
        lea     36(sp),sp
        site    0x00ABDC
go_wait:
        pea     screen_input_hook-.-2(pc)
        site    0x00ABE0
        jsr     set_input_hook:l
        pea     1.w
        site    0x00ABEA
        jsr     wait_frames:l
        addq.l  #8,sp
        moveq   #1,d0
        cmp.l   0xFF87AA:l,d0
        beq.s   go_done
        addq.l  #1,a2
        cmpa.w  #750,a2
        ble.s   go_wait
go_done:
        clr.l   -(sp)
        site    0x00AC06
        jsr     set_frame_hook:l
        site    0x00AC0C
        bsr.w   blank_palettes
        site    0x00AC10
        bsr.w   clear_planes
        site    0x00AC14
        jsr     set_mode_32_cells:l
        addq.l  #4,sp
        movea.l (sp)+,a2
        rts
        site    0x00AC20

ending_screen:
        move.l  a2,-(sp)
        site    0x00AC22
        bsr.w   blank_palettes
        site    0x00AC26
        bsr.w   clear_planes
        clr.l   -(sp)
        pea     0x10A.w
        pea     0x10.w
        pea     0x0623F8:l
        movea.l #0x1E90,a2
        site    0x00AC40
        jsr     (a2)
        clr.l   -(sp)
        pea     0x56.w
        pea     0x560.w
        pea     0x059B38:l
        site    0x00AC52
        jsr     (a2)
        move.l  #0x560,0xFF73AC:l
        moveq   #3,d0
        move.l  d0,0xFF5F22:l
        lea     28(sp),sp
        move.l  #14,(sp)
        pea     0x13.w
        clr.l   -(sp)
        pea     6.w
        pea     0x10.w
        pea     0xC000:l
        site    0x00AC84
        jsr     put_tile_rect:l
        pea     0x12.w
        pea     1.w
        clr.l   -(sp)
        pea     0x0B3F96:l
        pea     0xE000:l
        site    0x00ACA0
        jsr     print_lines:l
        lea     40(sp),sp
        move.l  #0x0623D8,(sp)
        clr.l   -(sp)
        movea.l #0x1654,a2
        site    0x00ACB8
        jsr     (a2)
        pea     0x059B18:l
        pea     3.w
        site    0x00ACC4
        jsr     (a2)
        clr.l   0xFF87AA:l
        pea     music_frame_hook-.-2(pc)
        site    0x00ACD0
        jsr     set_frame_hook:l
        pea     0x02782C:l
        site    0x00ACDC
        jsr     start_song:l
        pea     1.w
        site    0x00ACE6
        jsr     music_init:l
        suba.l  a2,a2
        lea     28(sp),sp
        site    0x00ACF2
end_wait:
        pea     screen_input_hook-.-2(pc)
        site    0x00ACF6
        jsr     set_input_hook:l
        pea     1.w
        site    0x00AD00
        jsr     wait_frames:l
        addq.l  #8,sp
        moveq   #1,d0
        cmp.l   0xFF87AA:l,d0
        beq.s   end_done
        addq.l  #1,a2
        cmpa.w  #750,a2
        ble.s   end_wait
end_done:
        clr.l   -(sp)
        site    0x00AD1C
        jsr     set_frame_hook:l
        site    0x00AD22
        bsr.w   blank_palettes
        site    0x00AD26
        bsr.w   clear_planes
        addq.l  #4,sp
        movea.l (sp)+,a2
        rts
        site    0x00AD30

pregame_screen:
        move.l  a2,-(sp)
        move.l  d2,-(sp)
        site    0x00AD34
        bsr.w   blank_palettes
        site    0x00AD38
        bsr.w   clear_planes
        clr.l   -(sp)
        pea     0x126.w
        pea     0x10.w
        pea     0x06BC78:l
        movea.l #0x1E90,a2
        site    0x00AD52
        jsr     (a2)
        clr.l   -(sp)
        pea     0x56.w
        pea     0x560.w
        pea     0x059B38:l
        site    0x00AD64
        jsr     (a2)
        move.l  #0x560,0xFF73AC:l
        moveq   #3,d0
        move.l  d0,0xFF5F22:l
        lea     28(sp),sp
        move.l  #14,(sp)
        pea     0x15.w
        clr.l   -(sp)
        pea     6.w
        pea     0x2010.w
        pea     0xC000:l
        site    0x00AD96
        jsr     put_tile_rect:l
        pea     0x11.w
        pea     1.w
        clr.l   -(sp)
        pea     0x0B3FFD:l
        pea     0xE000:l
        site    0x00ADB2
        jsr     print_lines:l
        lea     40(sp),sp
        move.l  #0x06BC58,(sp)
        pea     1.w
        movea.l #0x1654,a2
        site    0x00ADCC
        jsr     (a2)
        pea     0x059B18:l
        pea     3.w
        site    0x00ADD8
        jsr     (a2)
        clr.l   0xFF87AA:l
        moveq   #0,d2
        suba.l  a2,a2
        lea     16(sp),sp
        site    0x00ADE8
pre_wait:
        pea     screen_input_hook-.-2(pc)
        site    0x00ADEC
        jsr     set_input_hook:l
        pea     1.w
        site    0x00ADF6
        jsr     wait_frames:l
        addq.l  #8,sp
        moveq   #1,d0
        cmp.l   a2,d0
        bne.s   pre_test
        cmp.l   d2,d0
        bne.s   pre_test
        pea     0x059B18:l
        pea     3.w
        jsr     load_palette_line:l
        addq.l  #8,sp
pre_test:
        moveq   #1,d0
        cmp.l   0xFF87AA:l,d0
        beq.s   pre_done
        addq.l  #1,a2
        cmpa.w  #750,a2
        ble.s   pre_wait
pre_done:
        site    0x00AE2C
        bsr.w   blank_palettes
        site    0x00AE30
        bsr.w   clear_planes
        move.l  (sp)+,d2
        movea.l (sp)+,a2
        rts
        site    0x00AE3A
