| One palette fade step over the colours FadeFirstColour..FadeLastColour.

        .org    0x0016A4
palette_fade_step:
        movem.l d2-d5/a2-a5,-(sp)
        moveq   #0,d0
        tst.w   0xFF032C
        beq.w   pf_exit
        pea     2:w
        jsr     0x00116C:l              | at $0016B8
        lea     0xC00000,a5
        move.w  0xFF0328,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        move.l  d0,d1
        andi.w  #0x3FFF,d1
        ori.w   #0xC000,d1
        swap    d1
        clr.w   d1
        moveq   #14,d2
        lsr.w   d2,d0
        moveq   #3,d2
        and.l   d2,d0
        add.l   d1,d0
        move.l  d0,0xC00004
        move.w  0xFF0328,d3
        addq.l  #4,sp
        cmp.w   0xFF032A,d3
        bhi.w   pf_count
        moveq   #0,d4
        lea     0xFF0028,a4
        lea     0xFF00A8,a3
        lea     0xFF0128,a2
        move.w  0xFF032A,d5
pf_colour:
        move.l  d3,d0
        andi.l  #0xFFFF,d0
        add.l   d0,d0
        lea     0(a4,d0.l),a0
        move.w  (a0),d1
        lea     0xFF01A8,a1
        add.w   0(a1,d0.l),d1
        move.w  d1,(a0)
        move.l  d3,d0
        andi.l  #0xFFFF,d0
        add.l   d0,d0
        lea     0(a3,d0.l),a0
        move.w  (a0),d1
        lea     0xFF0228,a1
        add.w   0(a1,d0.l),d1
        move.w  d1,(a0)
        move.l  d3,d0
        andi.l  #0xFFFF,d0
        add.l   d0,d0
        lea     0(a2,d0.l),a0
        move.w  (a0),d1
        lea     0xFF02A8,a1
        add.w   0(a1,d0.l),d1
        move.w  d1,(a0)
        move.l  d3,d0
        andi.l  #0xFFFF,d0
        add.l   d0,d0
        move.b  0(a4,d0.l),d2
        moveq   #9,d1
        lsl.w   d1,d2
        andi.w  #0x0E00,d2
        move.b  0(a3,d0.l),d4
        lsl.w   #5,d4
        andi.w  #0x00E0,d4
        or.w    d4,d2
        move.b  0(a2,d0.l),d4
        lsl.w   #1,d4
        andi.w  #0x000E,d4
        or.w    d4,d2
        move.w  d2,(a5)
        addq.w  #1,d3
        cmp.w   d3,d5
        bcc.w   pf_colour
pf_count:
        subq.w  #1,0xFF032C
        moveq   #1,d0
pf_exit:
        movem.l (sp)+,d2-d5/a2-a5
        rts
