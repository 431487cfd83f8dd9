| VDP status waits and the two scroll-entry writers.

        .org    0x0011E2
wait_dma_done:
        lea     0xC00004,a0
        moveq   #0,d1
wd_loop:
        move.w  (a0),d0
        move.w  d0,d1
        btst    #1,d1
        bne.s   wd_loop
        rts

        .org    0x00120A
wait_next_vblank:
        lea     0xC00004,a0
        moveq   #0,d1
wv_leave:
        move.w  (a0),d0
        move.w  d0,d1
        btst    #3,d1
        bne.s   wv_leave
        btst    #3,d0
        bne.s   wv_done
        moveq   #0,d1
wv_enter:
        move.w  (a0),d0
        move.w  d0,d1
        btst    #3,d1
        beq.s   wv_enter
wv_done:
        rts

        .org    0x00129C
set_hscroll:
        move.l  d2,-(sp)
        movea.w 18(sp),a0
        clr.l   d0
        move.b  15(sp),d0
        lsl.w   #2,d0
        addi.w  #0xB800,d0
        cmpi.w  #0xE000,10(sp)
        bne.s   hs_plane_a
        addq.w  #2,d0
hs_plane_a:
        move.l  d0,d1
        andi.l  #0x3FFE,d1
        addi.l  #0x4000,d1
        swap    d1
        clr.w   d1
        moveq   #14,d2
        lsr.w   d2,d0
        moveq   #3,d2
        and.l   d2,d0
        or.l    d1,d0
        move.l  d0,0xC00004
        move.w  a0,0xC00000
        move.l  (sp)+,d2
        rts

        .org    0x0012E4
set_vscroll:
        move.l  d2,-(sp)
        move.w  18(sp),d1
        move.w  14(sp),d0
        moveq   #31,d2
        and.l   d2,d0
        lsl.w   #2,d0
        cmpi.w  #0xE000,10(sp)
        bne.s   vs_plane_a
        addq.w  #2,d0
vs_plane_a:
        swap    d0
        clr.w   d0
        addi.l  #0x40000010,d0
        move.l  d0,0xC00004
        move.w  d1,0xC00000
        move.l  (sp)+,d2
        rts
