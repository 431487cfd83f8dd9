| Reset code, interrupt handlers and their work routines, start-up and the
| frame-hook setter, at their entry addresses, with a set-up table at $298.
        .org    0x000000
        .long   0x00FFFE00
        .long   reset_entry

        .org    0x000200
reset_entry:
        tst.l   0xA10008:l
        bne.s   rs_check
        tst.w   0xA1000C:l
rs_check:
        bne.s   rs_join
        lea     0x298:w,a5
        movem.w (a5)+,d5-d7
        movem.l (a5)+,a0-a4
        move.w  (a4),d0
        moveq   #0,d0
        movea.l d0,a6
        move.l  a6,usp
        moveq   #23,d1
rs_regs:
        move.b  (a5)+,d5
        move.w  d5,(a4)
        add.w   d7,d5
        dbf     d1,rs_regs
        move.l  (a5)+,(a4)
        move.w  d0,(a3)
        move.w  d7,(a1)
        move.w  d7,(a2)
rs_grant:
        btst    d0,(a1)
        bne.s   rs_grant
        moveq   #37,d2
rs_z80:
        move.b  (a5)+,(a0)+
        dbf     d2,rs_z80
        move.w  d0,(a2)
        move.w  d0,(a1)
        move.w  d7,(a2)
rs_clear:
        move.l  d0,-(a6)
        dbf     d6,rs_clear
        move.l  (a5)+,(a4)
        move.l  (a5)+,(a4)
        moveq   #31,d3
rs_cram:
        move.l  d0,(a3)
        dbf     d3,rs_cram
        move.l  (a5)+,(a4)
        moveq   #19,d4
rs_vsram:
        move.l  d0,(a3)
        dbf     d4,rs_vsram
        moveq   #3,d5
rs_psg:
        move.b  (a5)+,17(a3)
        dbf     d5,rs_psg
        move.w  d0,(a2)
        movem.l (a6),d0-d7/a0-a6
        move    #0x2700,sr
rs_join:
        bra.w   rs_main

| The set-up table.
        .org    0x000298
        .word   0x8000, 0x3FFF, 0x0100
        .long   0x00A00000, 0x00A11100, 0x00A11200, 0x00C00000, 0x00C00004
        .byte   0x04, 0x14, 0x30, 0x3C, 0x07, 0x6C, 0x00, 0x00
        .byte   0x00, 0x00, 0xFF, 0x00, 0x81, 0x37, 0x00, 0x01
        .byte   0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x80
        .long   0x40000080
        .byte   0xAF, 0x01, 0xD9, 0x1F, 0x11, 0x27, 0x00, 0x21
        .byte   0x26, 0x00, 0xF9, 0x77, 0xED, 0xB0, 0xDD, 0xE1
        .byte   0xFD, 0xE1, 0xED, 0x47, 0xED, 0x4F, 0xD1, 0xE1
        .byte   0xF1, 0x08, 0xD9, 0xC1, 0xD1, 0xE1, 0xF1, 0xF9
        .byte   0xF3, 0xED, 0x56, 0x36, 0xE9, 0xE9
        .long   0x81048F02, 0xC0000000, 0x40000010
        .byte   0x9F, 0xBF, 0xDF, 0xFF

rs_main:
        tst.w   0xC00004:l
        suba.l  a7,a7
        move    #0x2300,sr
        lea     0xFF0000:l,a0
        moveq   #0,d0
rs_ram: clr.w   (a0)+
        subq.w  #2,d0
        bne.s   rs_ram
        jmp     0x000512:l

        .org    0x00032A
restart_jump:
        bra.w   reset_entry

        .org    0x00032E
hblank_handler:
        movem.l d0-d1/a0-a1,-(sp)
        jsr     0x0004FE:w
        movem.l (sp)+,d0-d1/a0-a1
        rte

        .org    0x00033C
vblank_handler:
        addq.l  #1,0xFF55EA:l
        movem.l d0-d1/a0-a1,-(sp)
        jsr     0x0004C0:w
        movem.l (sp)+,d0-d1/a0-a1
        rte

        .org    0x0004C0
vblank_work:
        jsr     0x002B92:l
        tst.l   0xFF0350:l
        beq.s   vw_hook
        btst    #0,0xFF0353:l
        beq.s   vw_hook
        jsr     0x0016A4:l
        tst.w   d0
        bne.s   vw_hook
        moveq   #-2,d0
        and.l   d0,0xFF0350:l
vw_hook:
        tst.l   0xFF0000:l
        beq.s   vw_done
        movea.l 0xFF0000:l,a0
        jsr     (a0)
vw_done:
        rts

        .org    0x0004FE
hblank_work:
        tst.l   0xFF0004:l
        beq.s   hw_done
        movea.l 0xFF0004:l,a0
        jsr     (a0)
hw_done:
        rts

        .org    0x000512
main_startup:
        move.w  #0xD94B,0xFF0354:l
        clr.l   0xFF0000:l
        clr.l   0xFF0004:l
        clr.l   0xFF0350:l
        clr.l   0xFF034C:l
        jsr     0x000E90:l
        jsr     0x002918:l
        jsr     0x002A2C:l
        jsr     0x0027BC:l
        jsr     0x00366C:l
        rts

        .org    0x000552
set_frame_hook:
        move.l  4(sp),0xFF0000:l
        rts
