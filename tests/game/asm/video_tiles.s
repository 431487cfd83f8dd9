| Tile and tile-map uploads. Routines that call out jump from their entry to
| a body further up and make their calls from JSRs at the call sites.

        .org    0x001E90
load_tiles:
        jmp     lt_body:l
        .org    0x001EC4
        jsr     0x001318:l              | dma_to_vram
        jmp     lt_dma_back:l
        .org    0x001ED4
        jsr     0x00116C:l              | set_auto_increment
        jmp     lt_cpu_back:l

        .org    0x001F3C
load_font:
        moveq   #0,d0
        move.b  11(sp),d0
        move.l  d0,-(sp)
        pea     0x80:w
        pea     0x500:w
        move.l  16(sp),-(sp)
        jsr     0x001E90:w
        lea     16(sp),sp
        rts

        .org    0x001F5A
put_tile:
        move.l  d2,-(sp)
        movea.l 12(sp),a0
        move.l  8(sp),d2
        andi.l  #0xFFFF,d2
        moveq   #0,d0
        move.w  18(sp),d0
        moveq   #0,d1
        move.w  22(sp),d1
        mulu    0xFF0356,d1
        add.l   d1,d0
        add.l   d0,d0
        add.l   d2,d0
        move.l  d0,d1
        andi.l  #0x3FFF,d1
        addi.w  #0x4000,d1
        swap    d1
        moveq   #14,d2
        lsr.l   d2,d0
        move.w  d0,d1
        move.l  d1,0xC00004
        move.w  a0,0xC00000
        move.l  (sp)+,d2
        rts

        .org    0x002040
put_tile_rect:
        jmp     pr_body:l
        .org    0x002060
        jsr     0x00116C:l
        jmp     pr_inc_back:l
        .org    0x002088
        jsr     0x073B18:l              | mul32
        jmp     pr_mul_back:l

        .org    0x0020E2
put_tile_map:
        jmp     pm_body:l
        .org    0x002102
        jsr     0x00116C:l
        jmp     pm_inc_back:l
        .org    0x00212E
        jsr     0x073B18:l
        jmp     pm_mul_back:l

        .org    0x002226
put_tile_map_dma:
        jmp     pd_body:l
        .org    0x00226A
        jsr     0x001318:l
        jmp     pd_dma_back:l

        .org    0x0C1000
lt_body:
        movem.l d2-d5,-(sp)
        move.l  20(sp),d4
        move.w  30(sp),d3
        move.w  26(sp),d2
        lsl.w   #5,d2
        tst.b   35(sp)
        bne.s   lt_dma
        pea     2:w
        jmp     0x001ED4:l
lt_cpu_back:
        lea     0xC00000,a1
        moveq   #0,d0
        move.w  d2,d0
        andi.l  #0x3FE0,d0
        addi.l  #0x4000,d0
        swap    d0
        moveq   #0,d1
        move.w  d2,d1
        moveq   #14,d5
        lsr.w   d5,d1
        andi.w  #3,d1
        move.w  d1,d0
        move.l  d0,0xC00004
        movea.l d4,a0
        addq.l  #4,sp
        move.w  d3,d5
        bra.s   lt_next
lt_tile:
        move.l  (a0)+,(a1)
        move.l  (a0)+,(a1)
        move.l  (a0)+,(a1)
        move.l  (a0)+,(a1)
        move.l  (a0)+,(a1)
        move.l  (a0)+,(a1)
        move.l  (a0)+,(a1)
        move.l  (a0)+,(a1)
lt_next:
        dbf     d5,lt_tile
        bra.s   lt_exit
lt_dma:
        moveq   #0,d0
        move.w  d3,d0
        moveq   #5,d1
        lsl.l   d1,d0
        andi.l  #0xFFE0,d0
        move.l  d0,-(sp)
        moveq   #0,d1
        move.w  d2,d1
        andi.l  #0xFFE0,d1
        move.l  d1,-(sp)
        move.l  d4,-(sp)
        clr.l   -(sp)
        jmp     0x001EC4:l
lt_dma_back:
        adda.w  #16,sp
lt_exit:
        movem.l (sp)+,d2-d5
        rts

pr_body:
        movem.l d2-d7/a2-a5,-(sp)
        move.l  44(sp),d2
        andi.l  #0xFFFF,d2
        move.w  50(sp),d3
        moveq   #0,d4
        move.w  54(sp),d4
        move.l  56(sp),d5
        andi.l  #0xFFFF,d5
        moveq   #0,d6
        move.w  62(sp),d6
        move.w  66(sp),d7
        pea     2:w
        jmp     0x002060:l
pr_inc_back:
        lea     0xC00000,a2
        moveq   #0,d0
        move.w  0xFF0356,d0
        move.l  d0,-(sp)
        move.l  d5,-(sp)
        jmp     0x002088:l
pr_mul_back:
        add.l   d4,d0
        lsl.l   #1,d0
        add.l   d2,d0
        move.l  d0,d2
        lea     12(sp),sp
        movea.w 50(sp),a0
        moveq   #14,d5
        tst.w   d7
        beq.s   pr_exit
        lea     0xC00004,a4
pr_row:
        move.l  d2,d0
        andi.w  #0x3FFF,d0
        addi.l  #0x4000,d0
        swap    d0
        move.l  d2,d1
        lsr.l   d5,d1
        move.w  d1,d0
        move.l  d0,(a4)
        move.w  d6,d1
        beq.s   pr_stride
pr_cell:
        move.w  a0,(a2)
        addq.l  #1,a0
        subq.w  #1,d1
        bne.s   pr_cell
pr_stride:
        moveq   #0,d0
        move.w  0xFF0356,d0
        add.l   d0,d0
        add.l   d0,d2
        subq.w  #1,d7
        bne.s   pr_row
pr_exit:
        movem.l (sp)+,d2-d7/a2-a5
        rts

pm_body:
        movem.l d2-d7/a2-a5,-(sp)
        move.l  44(sp),d2
        andi.l  #0xFFFF,d2
        move.l  52(sp),d3
        moveq   #0,d4
        move.w  58(sp),d4
        move.l  60(sp),d5
        andi.l  #0xFFFF,d5
        moveq   #0,d6
        move.w  66(sp),d6
        move.l  68(sp),d7
        pea     2:w
        jmp     0x002102:l
pm_inc_back:
        lea     0xC00000,a2
        lea     0xC00004,a4
        moveq   #0,d0
        move.w  0xFF0356,d0
        move.l  d0,-(sp)
        move.l  d5,-(sp)
        jmp     0x00212E:l
pm_mul_back:
        add.l   d4,d0
        lsl.l   #1,d0
        add.l   d2,d0
        move.l  d0,d2
        lea     12(sp),sp
        movea.l 48(sp),a0
        tst.w   d7
        beq.s   pm_exit
        moveq   #14,d5
        subq.w  #1,d7
        moveq   #0,d1
pm_row:
        move.l  d2,d0
        andi.w  #0x3FFF,d0
        addi.l  #0x4000,d0
        swap    d0
        move.l  d2,d1
        lsr.l   d5,d1
        move.w  d1,d0
        move.l  d0,(a4)
        move.w  d6,d1
        subq.w  #1,d1
        bcs.s   pm_stride
pm_cell:
        move.w  (a0)+,d0
        or.w    d3,d0
        move.w  d0,(a2)
        dbf     d1,pm_cell
pm_stride:
        moveq   #0,d0
        move.w  0xFF0356,d0
        add.l   d0,d0
        add.l   d0,d2
        dbf     d7,pm_row
pm_exit:
        movem.l (sp)+,d2-d7/a2-a5
        rts

pd_body:
        movem.l d2-d7/a2,-(sp)
        move.l  36(sp),d3
        move.w  50(sp),d6
        movea.w 54(sp),a2
        move.w  46(sp),d0
        mulu    0xFF0356,d0
        add.w   42(sp),d0
        lsl.w   #1,d0
        move.w  34(sp),d2
        add.w   d0,d2
        add.w   d6,d6
        move.w  d6,d7
        lsr.w   #1,d7
        clr.l   d5
        move.w  a2,d0
        cmp.w   d0,d5
        bcc.s   pd_exit
        andi.l  #0xFFFF,d2
pd_row:
        moveq   #0,d0
        move.w  d6,d0
        move.l  d0,-(sp)
        moveq   #0,d0
        move.w  d2,d0
        move.l  d0,-(sp)
        move.l  d3,-(sp)
        clr.l   -(sp)
        jmp     0x00226A:l
pd_dma_back:
        moveq   #0,d0
        move.w  0xFF0356,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        add.w   d0,d2
        clr.l   d0
        move.w  d7,d0
        add.l   d0,d0
        add.l   d0,d3
        lea     16(sp),sp
        addq.w  #1,d5
        move.w  a2,d0
        cmp.w   d0,d5
        bcs.s   pd_row
pd_exit:
        movem.l (sp)+,d2-d7/a2
        rts
