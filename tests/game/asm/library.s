| The general library: memory fills, string length and copy, number to
| text, random words. Arguments are longs at 4(sp), 8(sp), 12(sp).
        .org    0x000568
memset_fast:
        move.l  d3,-(sp)
        move.l  d2,-(sp)
        move.l  20(sp),d0
        move.b  19(sp),d2
        move.w  d0,d3
        movea.l 12(sp),a0
        cmpi.w  #15,d3
        bls.w   mf_bytes
        move.l  a0,d0
        moveq   #3,d1
        and.l   d1,d0
        bne.w   mf_align
mf_fill:
        move.l  d2,d1
        lsl.l   #8,d1
        andi.l  #0xFF00,d1
        or.b    d2,d1
        move.l  d2,d0
        swap    d0
        clr.w   d0
        andi.l  #0xFF0000,d0
        or.l    d0,d1
        moveq   #0,d0
        move.w  d2,d0
        lsl.w   #8,d0
        swap    d0
        clr.w   d0
        or.l    d0,d1
        move.w  d3,d0
        lsr.w   #4,d0
        subq.w  #1,d0
        cmpi.w  #-1,d0
        beq.s   mf_longs
mf_block:
        move.l  d1,(a0)+
        move.l  d1,(a0)+
        move.l  d1,(a0)+
        move.l  d1,(a0)+
        dbf     d0,mf_block
mf_longs:
        move.w  d3,d0
        lsr.w   #2,d0
        andi.w  #3,d0
        subq.w  #1,d0
        cmpi.w  #-1,d0
        beq.s   mf_tail
mf_long:
        move.l  d1,(a0)+
        dbf     d0,mf_long
mf_tail:
        move.w  d3,d0
        andi.w  #3,d0
        subq.w  #1,d0
        cmpi.w  #-1,d0
        beq.s   mf_done
mf_tail_byte:
        move.b  d2,(a0)+
        dbf     d0,mf_tail_byte
mf_done:
        move.l  (sp)+,d2
        move.l  (sp)+,d3
        rts
mf_bytes:
        subq.w  #1,d0
        cmpi.w  #-1,d0
        beq.s   mf_done
mf_byte:
        move.b  d2,(a0)+
        dbf     d0,mf_byte
        bra.s   mf_done
mf_align:
        subq.w  #1,d3
        cmpi.w  #-1,d3
        beq.s   mf_aligned
mf_align_byte:
        move.b  d2,(a0)+
        move.l  a0,d0
        moveq   #3,d1
        and.l   d1,d0
        dbeq    d3,mf_align_byte
mf_aligned:
        bra.w   mf_fill

        .org    0x0006C2
memset_bytes:
        move.b  11(sp),d1
        movea.l 4(sp),a0
        move.w  14(sp),d0
        subq.w  #1,d0
        cmpi.w  #-1,d0
        beq.s   mb_done
mb_byte:
        move.b  d1,(a0)+
        dbf     d0,mb_byte
mb_done:
        rts

        .org    0x0006FE
strlen: move.l  4(sp),d0
        movea.l d0,a0
sl_loop:
        tst.b   (a0)+
        bne.s   sl_loop
        suba.l  d0,a0
        move.l  a0,d0
        subq.l  #1,d0
        rts

        .org    0x000710
strcpy: move.l  4(sp),d1
        movea.l 8(sp),a1
        movea.l d1,a0
sc_loop:
        move.b  (a1)+,d0
        move.b  d0,(a0)+
        bne.s   sc_loop
        move.l  d1,d0
        rts

        .org    0x000724
number_to_text:
        lea     -16(sp),sp
        movem.l d2-d5/a2,-(sp)
        move.l  40(sp),d4
        move.l  44(sp),d5
        move.l  48(sp),d3
        lea     36(sp),a2
        clr.b   -(a2)
        move.l  d4,d2
        neg.l   d2
        tst.l   d4
        blt.s   nt_mag
        move.l  d4,d2
nt_mag: tst.l   d2
        beq.s   nt_pad
nt_digit:
        pea     0xA:w
        move.l  d2,-(sp)
        jsr     0x073BC8:l
        addq.l  #8,sp
        addi.b  #0x30,d0
        move.b  d0,-(a2)
        pea     0xA:w
        move.l  d2,-(sp)
        jsr     0x073B3C:l
        addq.l  #8,sp
        move.l  d0,d2
        subq.l  #1,d3
        tst.l   d0
        bne.s   nt_digit
nt_pad: tst.l   d3
        ble.s   nt_sign
nt_zero:
        move.b  #0x30,-(a2)
        subq.l  #1,d3
        tst.l   d3
        bgt.s   nt_zero
nt_sign:
        tst.l   d4
        bge.s   nt_copy
        move.b  #0x2D,-(a2)
nt_copy:
        move.l  a2,-(sp)
        move.l  d5,-(sp)
        bsr.w   strcpy
        move.l  d5,-(sp)
        bsr.w   strlen
        lea     12(sp),sp
        movem.l (sp)+,d2-d5/a2
        lea     16(sp),sp
        rts

        .org    0x000E52
random_word:
        move.w  0xFF0354:l,d0
        lsr.w   #1,d0
        move.w  0xC00008:l,d1
        eor.w   d1,d0
        move.w  0xFF0354:l,d1
        eor.w   d1,d0
        move.w  d0,0xFF0354:l
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        move.w  0xFF0354:l,d1
        eor.w   d1,d0
        move.w  d0,0xFF0354:l
        andi.l  #0xFFFF,d0
        rts
