| Joypad routines and the frame wait at their entry addresses.
        .org    0x002A2C
pads_init:
        lea     0xA10009:l,a0
        move.b  #0x40,(a0)
        addq.l  #2,a0
        move.b  #0x40,(a0)
        addq.l  #2,a0
        move.b  #0x40,(a0)
        pea     0x10:w
        clr.l   -(sp)
        pea     0xFF0338:l
        jsr     0x000568:l
        move.b  #1,0xFF0348:l
        move.b  #1,0xFF0349:l
        clr.l   0xFF55E6:l
        lea     12(sp),sp
        rts

        .org    0x002A70
set_input_hook:
        move.l  4(sp),0xFF55E6:l
        rts

        .org    0x002A9C
pad_buttons:
        move.l  d3,-(sp)
        move.l  d2,-(sp)
        move.w  14(sp),d0
        cmpi.w  #-1,d0
        bne.s   pb_one
        clr.w   d3
        moveq   #7,d2
        moveq   #0,d1
        lea     0xFF0338:l,a0
pb_all: move.w  d2,d1
        move.l  d1,d0
        add.l   d0,d0
        or.w    0(a0,d0.l),d3
        dbf     d2,pb_all
        clr.l   d0
        move.w  d3,d0
        bra.s   pb_done
pb_one: add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0xFF0338:l,a0
        move.w  0(a0,d0.l),d0
        andi.l  #0xFFFF,d0
pb_done:
        move.l  (sp)+,d2
        move.l  (sp)+,d3
        rts

        .org    0x002B48
read_three_button_pad:
        move.l  4(sp),d1
        cmpi.w  #1,d1
        bhi.s   rp_none
        add.l   d1,d1
        move.l  d1,d0
        andi.l  #0x1FFFE,d0
        movea.l d0,a0
        adda.l  #0xA10003,a0
        move.b  #0x40,(a0)
        nop
        nop
        move.b  (a0),d1
        andi.b  #0x3F,d1
        clr.b   (a0)
        nop
        nop
        move.b  (a0),d0
        andi.b  #0x30,d0
        lsl.b   #2,d0
        or.b    d0,d1
        not.w   d1
        clr.l   d0
        move.b  d1,d0
        rts
rp_none:
        moveq   #0,d0
        rts

        .org    0x002B92
pads_poll:
        movem.l d2-d4/a2,-(sp)
        tst.b   0xFF0348:l
        beq.w   pp_port2
        clr.l   -(sp)
        bsr.s   read_three_button_pad
        lea     0xFF0338:l,a0
        move.w  (a0),d3
        eor.w   d0,d3
        move.w  d0,(a0)
        addq.l  #4,sp
        tst.l   0xFF55E6:l
        beq.s   pp_adapt1
        tst.w   d3
        beq.s   pp_adapt1
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  d3,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        movea.l 0xFF55E6:l,a0
        jsr     (a0)
        lea     12(sp),sp
pp_adapt1:
        btst    #3,0xFF0348:l
        beq.s   pp_port2
        moveq   #2,d2
        moveq   #0,d4
        lea     0xFF0338:l,a2
pp_slot1:
        move.w  d2,d4
        move.l  d4,-(sp)
        bsr.w   read_three_button_pad
        move.w  d0,d1
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        move.w  0(a2,d0.l),d3
        eor.w   d1,d3
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        move.w  d1,0(a2,d0.l)
        addq.l  #4,sp
        tst.l   0xFF55E6:l
        beq.s   pp_next1
        tst.w   d3
        beq.s   pp_next1
        move.w  d1,-(sp)
        clr.w   -(sp)
        move.w  d3,-(sp)
        clr.w   -(sp)
        move.w  d2,-(sp)
        clr.w   -(sp)
        movea.l 0xFF55E6:l,a0
        jsr     (a0)
        lea     12(sp),sp
pp_next1:
        addq.w  #1,d2
        cmpi.w  #4,d2
        bls.s   pp_slot1
pp_port2:
        tst.b   0xFF0349:l
        beq.w   pp_done
        pea     1:w
        bsr.w   read_three_button_pad
        lea     0xFF033A:l,a0
        move.w  (a0),d3
        eor.w   d0,d3
        move.w  d0,(a0)
        addq.l  #4,sp
        tst.l   0xFF55E6:l
        beq.s   pp_adapt2
        tst.w   d3
        beq.s   pp_adapt2
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  d3,-(sp)
        clr.w   -(sp)
        pea     1:w
        movea.l 0xFF55E6:l,a0
        jsr     (a0)
        lea     12(sp),sp
pp_adapt2:
        btst    #3,0xFF0349:l
        beq.s   pp_done
        moveq   #5,d2
        moveq   #0,d4
        lea     0xFF0338:l,a2
pp_slot2:
        move.w  d2,d4
        move.l  d4,-(sp)
        bsr.w   read_three_button_pad
        move.w  d0,d1
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        move.w  0(a2,d0.l),d3
        eor.w   d1,d3
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        move.w  d1,0(a2,d0.l)
        addq.l  #4,sp
        tst.l   0xFF55E6:l
        beq.s   pp_next2
        tst.w   d3
        beq.s   pp_next2
        move.w  d1,-(sp)
        clr.w   -(sp)
        move.w  d3,-(sp)
        clr.w   -(sp)
        move.w  d2,-(sp)
        clr.w   -(sp)
        movea.l 0xFF55E6:l,a0
        jsr     (a0)
        lea     12(sp),sp
pp_next2:
        addq.w  #1,d2
        cmpi.w  #7,d2
        bls.s   pp_slot2
pp_done:
        movem.l (sp)+,d2-d4/a2
        rts

        .org    0x002DA4
wait_frames:
        move.l  d2,-(sp)
        move.w  10(sp),d2
        subq.w  #1,d2
        cmpi.w  #-1,d2
        beq.s   wf_done
wf_loop:
        jsr     0x00120A:l
        dbf     d2,wf_loop
wf_done:
        move.l  (sp)+,d2
        rts
