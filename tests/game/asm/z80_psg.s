| Z80 and PSG set-up routines at their entry addresses.
        .org    0x0027BC
setup_z80:
        pea     1:w
        bsr.s   request_z80_bus
        pea     0x2000:w
        clr.l   -(sp)
        move.l  #0xA00000,-(sp)
        jsr     0x0006C2:l
        bsr.s   release_z80_bus
        clr.l   -(sp)
        bsr.s   set_z80_bank
        bsr.s   hold_z80_reset
        lea     20(sp),sp
        rts

        .org    0x0027FA
request_z80_bus:
        move.l  4(sp),d0
        lea     0xA11100:l,a0
        move.w  #0x100,(a0)
        move.w  #0x100,0xA11200:l
        tst.w   d0
        beq.s   rq_done
        moveq   #0,d1
rq_wait:
        move.w  (a0),d0
        move.w  d0,d1
        btst    #8,d1
        bne.s   rq_wait
rq_done:
        rts

        .org    0x002824
release_z80_bus:
        move.w  #0,0xA11100:l
        rts

        .org    0x00282E
hold_z80_reset:
        move.w  #0,0xA11200:l
        rts

        .org    0x002842
set_z80_bank:
        lea     0xA06000:l,a0
        move.w  6(sp),d1
        moveq   #8,d0
sb_bit: move.b  d1,(a0)
        lsr.w   #1,d1
        dbf     d0,sb_bit
        rts

        .org    0x002918
silence_psg:
        move.l  d2,-(sp)
        lea     0xC00011:l,a0
        clr.w   d1
        moveq   #0,d2
sp_loop:
        move.w  d1,d2
        move.l  d2,d0
        lsl.l   #6,d0
        ori.b   #0x80,d0
        move.b  d0,(a0)
        clr.b   (a0)
        move.l  d1,d0
        lsl.l   #6,d0
        andi.l  #0x3FFFC0,d0
        ori.b   #0x9F,d0
        move.b  d0,(a0)
        addq.w  #1,d1
        cmpi.w  #3,d1
        bls.s   sp_loop
        move.l  (sp)+,d2
        rts
