| Stand-ins for the screens, for the top-level flow's tests.
|   $FFE034 games still to start: the title stand-in of the game after the
|           last one leaves the flow (its own return address and the flow's
|           are dropped; the code at $0FFFF0 then ends the run there)
|   $FFE060 the answer of each continue call: 0 continue, 1 give up
|   $FFE044 continue, $FFE048 game over, $FFE04C ending, $FFE050 pre-game,
|   $FFE054 title calls
        .org    0x009F8A
        addq.l  #1,0xFFE054:l
        subq.l  #1,0xFFE034:l
        bmi.s   title_leave
        rts
title_leave:
        addq.l  #4,sp
        rts
        .org    0x00A76E
        move.l  0xFFE044:l,d0
        addq.l  #1,0xFFE044:l
        lsl.l   #2,d0
        lea     0xFFE060:l,a0
        tst.l   0(a0,d0.l)
        bne.s   give_up
        subq.l  #1,0xFF6044:l
        jsr     0x00DD56:l
        clr.l   0xFF883E:l
        clr.l   0xFF99B2:l
        rts
give_up:
        moveq   #-1,d0
        move.l  d0,0xFF6044:l
        move.l  d0,0xFF8802:l
        rts
        .org    0x00AAEE
        addq.l  #1,0xFFE048:l
        rts
        .org    0x00AC20
        addq.l  #1,0xFFE04C:l
        rts
        .org    0x00AD30
        addq.l  #1,0xFFE050:l
        rts
        .org    0x0FFFF0
        subq.l  #4,sp
        rts
