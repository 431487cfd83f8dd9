| 32-bit multiply and divide helpers of the game's compiler, at their entry
| addresses: mul32 $073B18, udiv32 $073B3C, sdiv32 $073B98, umod32 $073BC8.
| Arguments are longs at 4(sp) and 8(sp); the result is in d0.
        .org    0x073B18
mul32:  move.w  4(sp),d0
        mulu.w  10(sp),d0
        move.w  6(sp),d1
        mulu.w  8(sp),d1
        add.w   d1,d0
        swap    d0
        clr.w   d0
        move.w  6(sp),d1
        mulu.w  10(sp),d1
        add.l   d1,d0
        rts

        .org    0x073B3C
udiv32: move.l  d2,-(sp)
        move.l  12(sp),d1
        move.l  8(sp),d0
        cmpi.l  #0x10000,d1
        bcc.s   ud_long
        move.l  d0,d2
        clr.w   d2
        swap    d2
        divu.w  d1,d2
        move.w  d2,d0
        swap    d0
        move.w  10(sp),d2
        divu.w  d1,d2
        move.w  d2,d0
        bra.s   ud_done
ud_long:
        move.l  d1,d2
ud_shift:
        lsr.l   #1,d1
        lsr.l   #1,d0
        cmpi.l  #0x10000,d1
        bcc.s   ud_shift
        divu.w  d1,d0
        andi.l  #0xFFFF,d0
        move.l  d2,d1
        mulu.w  d0,d1
        swap    d2
        mulu.w  d0,d2
        swap    d2
        tst.w   d2
        bne.s   ud_big
        add.l   d2,d1
        bcs.s   ud_big
        cmp.l   8(sp),d1
        bls.s   ud_done
ud_big: subq.l  #1,d0
ud_done:
        move.l  (sp)+,d2
        rts

        .org    0x073B98
sdiv32: move.l  d2,-(sp)
        moveq   #1,d2
        move.l  12(sp),d1
        bpl.s   sd_b_pos
        neg.l   d1
        neg.b   d2
sd_b_pos:
        move.l  8(sp),d0
        bpl.s   sd_a_pos
        neg.l   d0
        neg.b   d2
sd_a_pos:
        move.l  d1,-(sp)
        move.l  d0,-(sp)
        jsr     0x073B3C:l
        addq.l  #8,sp
        tst.b   d2
        bpl.s   sd_done
        neg.l   d0
sd_done:
        move.l  (sp)+,d2
        rts

        .org    0x073BC8
umod32: move.l  8(sp),d1
        move.l  4(sp),d0
        move.l  d1,-(sp)
        move.l  d0,-(sp)
        jsr     0x073B3C:l
        addq.l  #8,sp
        move.l  8(sp),d1
        move.l  d1,-(sp)
        move.l  d0,-(sp)
        jsr     0x073B18:l
        addq.l  #8,sp
        move.l  4(sp),d1
        sub.l   d0,d1
        move.l  d1,d0
        rts
