| 68000-to-VDP DMA, the VRAM fill and the palette line load.

        .org    0x001318
dma_to_vram:
        movem.l d2-d5,-(sp)
        move.l  20(sp),d4
        move.l  24(sp),d3
        move.w  30(sp),d5
        move.w  34(sp),d2
        pea     2:w
        jsr     0x00116C:l              | at $001330
        lea     0xC00004,a0
        lsr.w   #1,d2
        move.w  d2,d0
        andi.w  #0xFF,d0
        addi.w  #0x9300,d0
        move.w  d0,(a0)
        lsr.w   #8,d2
        addi.w  #0x9400,d2
        move.w  d2,(a0)
        lsr.l   #1,d3
        move.w  d3,d0
        andi.w  #0xFF,d0
        addi.w  #0x9500,d0
        move.w  d0,(a0)
        lsr.l   #8,d3
        move.w  d3,d0
        andi.w  #0xFF,d0
        addi.w  #0x9600,d0
        move.w  d0,(a0)
        lsr.l   #8,d3
        moveq   #0,d0
        move.b  d3,d0
        addi.w  #0x9700,d0
        move.w  d0,(a0)
        addq.l  #4,sp
        moveq   #0,d0
        move.b  d4,d0
        moveq   #1,d1
        cmp.l   d1,d0
        beq.s   dv_cram
        blt.s   dv_zero
        moveq   #2,d1
        cmp.l   d1,d0
        beq.s   dv_vsram
        bra.s   dv_exit
dv_zero:
        tst.l   d0
        bne.s   dv_exit
        move.l  d5,d1
        andi.l  #0x3FFF,d1
        addi.l  #0x4000,d1
        swap    d1
        clr.w   d1
        move.w  d5,d0
        moveq   #14,d2
        lsr.w   d2,d0
        ori.w   #0x80,d0
        moveq   #124,d2
        not.b   d2
        and.l   d2,d0
        or.l    d1,d0
        move.l  d0,(a0)
        bra.s   dv_exit
dv_cram:
        move.l  #0xC000,d1
        or.w    d5,d1
        swap    d1
        clr.w   d1
        move.w  d5,d0
        moveq   #14,d2
        lsr.w   d2,d0
        ori.w   #0x80,d0
        moveq   #124,d2
        not.b   d2
        and.l   d2,d0
        or.l    d1,d0
        move.l  d0,(a0)
        bra.s   dv_exit
dv_vsram:
        move.l  d5,d1
        andi.l  #0x3FFF,d1
        addi.l  #0x4000,d1
        swap    d1
        clr.w   d1
        move.w  d5,d0
        moveq   #14,d2
        lsr.w   d2,d0
        ori.w   #0x90,d0
        moveq   #108,d2
        not.b   d2
        and.l   d2,d0
        or.l    d1,d0
        move.l  d0,(a0)
dv_exit:
        movem.l (sp)+,d2-d5
        rts

        .org    0x00140C
dma_fill_vram:
        movem.l d2-d4/a2,-(sp)
        move.l  20(sp),d3
        move.w  d3,d2
        move.w  26(sp),d1
        move.w  30(sp),d4
        lea     0xC00004,a2
        move.w  d1,d0
        andi.w  #0xFF,d0
        addi.w  #0x9300,d0
        move.w  d0,(a2)
        lsr.w   #8,d1
        addi.w  #0x9400,d1
        move.w  d1,(a2)
        move.w  #0x9780,(a2)
        pea     1:w
        jsr     0x00116C:l              | at $001440
        andi.l  #0x3FFF,d3
        addi.l  #0x4000,d3
        swap    d3
        clr.w   d3
        moveq   #14,d0
        lsr.w   d0,d2
        ori.w   #0x80,d2
        moveq   #124,d0
        not.b   d0
        and.l   d0,d2
        or.l    d3,d2
        move.l  d2,(a2)
        subq.l  #4,a2
        lsl.w   #8,d4
        move.w  d4,(a2)
        addq.l  #4,sp
        movem.l (sp)+,d2-d4/a2
        rts

        .org    0x001654
load_palette_line:
        move.l  d2,-(sp)
        move.l  8(sp),d2
        pea     2:w
        jsr     0x00116C:l              | at $00165E
        lea     0xC00000,a1
        movea.l 16(sp),a0
        lsl.l   #5,d2
        andi.l  #0x1FFFE0,d2
        move.l  d2,d0
        swap    d0
        clr.w   d0
        ori.l   #0xC0000000,d0
        moveq   #14,d1
        lsr.w   d1,d2
        moveq   #3,d1
        and.l   d1,d2
        add.l   d0,d2
        move.l  d2,0xC00004
        addq.l  #4,sp
        move.b  #15,d1
pl_loop:
        move.w  (a0)+,d0
        move.w  d0,(a1)
        dbf     d1,pl_loop
        move.l  (sp)+,d2
        rts
