| More instruction families, each run as a subroutine that stores longs into
| work RAM (A6 or A0) for the test to compare: every condition, multi-word
| and decimal arithmetic, rotates through X, memory shifts, divides and
| multiplies, compares, MOVEM words, status-register forms and RTR.
| Condition codes are set with MOVE to CCR right before each operation whose
| flags are stored, so no result depends on a store that came before it.
        .org    0x0
        .long   0x00FFFE00
        .long   0x1000

| Every condition as Scc bytes for three condition-code values, then four
| branches. Results at $FF0100.
        .org    0x1000
condfam:
        lea     0xFF0100, %a0
        move.w  #0x0A, %ccr             | N V
        bsr     allcc
        move.w  #0x05, %ccr             | Z C
        bsr     allcc
        move.w  #0x08, %ccr             | N
        bsr     allcc
        suba.l  %a1, %a1
        move.w  #0x0A, %ccr
        bgt.s   1f                      | taken: N = V and Z clear
        addq.l  #1, %a1
1:      ble.s   2f                      | not taken
        addq.l  #2, %a1
2:      bvs.s   3f                      | taken
        addq.l  #4, %a1
3:      bpl.s   4f                      | not taken: N set
        addq.l  #8, %a1
4:      move.l  %a1, (%a0)+
        rts
allcc:  st      (%a0)+
        sf      (%a0)+
        shi     (%a0)+
        sls     (%a0)+
        scc     (%a0)+
        scs     (%a0)+
        sne     (%a0)+
        seq     (%a0)+
        svc     (%a0)+
        svs     (%a0)+
        spl     (%a0)+
        smi     (%a0)+
        sge     (%a0)+
        slt     (%a0)+
        sgt     (%a0)+
        sle     (%a0)+
        rts

| Multi-word and decimal arithmetic. Results at $FF0200.
        .org    0x1100
extfam:
        lea     0xFF0200, %a6
        moveq   #0, %d7
        | $00000001_00000000 - $00000000_00000001 in memory, low longs first.
        lea     0xFF0300, %a0
        move.l  #1, (%a0)+
        clr.l   (%a0)+
        clr.l   (%a0)+
        move.l  #1, (%a0)+
        movea.l %a0, %a1                | end of the subtrahend
        lea     -8(%a0), %a0            | end of the minuend
        move.w  #0x04, %ccr
        subx.l  -(%a1), -(%a0)
        subx.l  -(%a1), -(%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R0 flags
        move.l  0xFF0300, (%a6)+        | R1
        move.l  0xFF0304, (%a6)+        | R2
        move.l  %a0, (%a6)+             | R3
        move.l  %a1, (%a6)+             | R4
        | 64-bit negate of D1:D0 = 1.
        moveq   #1, %d0
        moveq   #0, %d1
        move.w  #0x04, %ccr
        neg.l   %d0
        negx.l  %d1
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R5 flags
        move.l  %d0, (%a6)+             | R6
        move.l  %d1, (%a6)+             | R7
        | NEGX of zero with X clear leaves Z as it was.
        moveq   #0, %d2
        move.w  #0x04, %ccr
        negx.w  %d2
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R8 flags
        | 42 - 17 and 0 - 1 in decimal.
        moveq   #0x42, %d0
        moveq   #0x17, %d1
        move.w  #0x04, %ccr
        sbcd    %d1, %d0
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R9 flags
        move.l  %d0, (%a6)+             | R10
        moveq   #1, %d2
        move.w  #0x04, %ccr
        nbcd    %d2
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R11 flags
        move.l  %d2, (%a6)+             | R12
        | ADDX.W with X in: signed overflow, the upper word kept.
        move.l  #0x00017FFF, %d3
        moveq   #0, %d4
        move.w  #0x10, %ccr
        addx.w  %d4, %d3
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R13 flags
        move.l  %d3, (%a6)+             | R14
        rts

| Rotates through X, counts of 0, of the size and above, memory shifts.
| Results at $FF0400.
        .org    0x1200
shiftfam:
        lea     0xFF0400, %a6
        moveq   #0, %d7
        move.l  #0x8001, %d0
        move.w  #0x10, %ccr
        roxl.w  #1, %d0
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R0 flags
        move.l  %d0, (%a6)+             | R1
        moveq   #1, %d1
        move.w  #0x00, %ccr
        roxr.b  #2, %d1
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R2 flags
        move.l  %d1, (%a6)+             | R3
        moveq   #0x40, %d2
        move.w  #0x00, %ccr
        asl.b   #2, %d2
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R4 flags
        move.l  %d2, (%a6)+             | R5
        move.l  #0x80000000, %d3
        moveq   #40, %d4
        move.w  #0x00, %ccr
        asr.l   %d4, %d3
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R6 flags
        move.l  %d3, (%a6)+             | R7
        move.l  #0x81, %d5
        moveq   #0, %d6
        move.w  #0x1F, %ccr
        rol.b   %d6, %d5
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R8 flags
        move.l  %d5, (%a6)+             | R9
        moveq   #1, %d0
        moveq   #32, %d1
        move.w  #0x00, %ccr
        lsl.l   %d1, %d0
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R10 flags
        move.l  %d0, (%a6)+             | R11
        lea     0xFF0480, %a0
        move.w  #3, (%a0)
        move.w  #0x00, %ccr
        lsr.w   (%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R12 flags
        move.w  #0x00, %ccr
        ror.w   (%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R13 flags
        move.w  #0x00, %ccr
        roxl.w  (%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R14 flags
        move.w  #0x4000, (%a0)
        move.w  #0x00, %ccr
        asl.w   (%a0)+
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R15 flags
        move.l  %a0, (%a6)+             | R16
        moveq   #0, %d0
        move.w  -(%a0), %d0
        move.l  %d0, (%a6)+             | R17
        rts

| Divides, multiplies, compares, MOVEM words, status-register forms, USP,
| bit operations, memory operands and RTR. Results at $FF0500.
        .org    0x1300
miscfam:
        lea     0xFF0500, %a6
        moveq   #0, %d7
        moveq   #100, %d0
        move.w  #0x1F, %ccr
        divu.w  #3, %d0
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R0 flags
        move.l  %d0, (%a6)+             | R1
        moveq   #-17, %d1
        move.w  #0x1F, %ccr
        divs.w  #-4, %d1
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R2 flags
        move.l  %d1, (%a6)+             | R3
        move.l  #0x00010000, %d2
        move.w  #0x10, %ccr
        divs.w  #1, %d2
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R4 flags
        move.l  %d2, (%a6)+             | R5
        moveq   #-2, %d3
        move.w  #0x1F, %ccr
        muls.w  #-3, %d3
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R6 flags
        move.l  %d3, (%a6)+             | R7
        move.l  #0xFFFF0003, %d4
        move.w  #0x1F, %ccr
        mulu.w  #0x8000, %d4
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R8 flags
        move.l  %d4, (%a6)+             | R9
        lea     0xFF0580, %a0
        move.w  #5, (%a0)
        move.w  #3, 0xFF0590
        lea     0xFF0590, %a1
        move.w  #0x10, %ccr
        cmpm.w  (%a0)+, (%a1)+
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R10 flags
        move.l  %a0, (%a6)+             | R11
        move.l  %a1, (%a6)+             | R12
        lea     0xFF05A0, %a2
        move.l  #0x80007FFF, (%a2)
        movem.w (%a2)+, %d3/%a3
        move.l  %d3, (%a6)+             | R13
        move.l  %a3, (%a6)+             | R14
        move.l  %a2, (%a6)+             | R15
        move.l  #0x11112222, %d0
        move.l  #0x33334444, %d1
        movem.w %d0-%d1, -(%a2)
        move.l  (%a2), (%a6)+           | R16
        move.l  %a2, (%a6)+             | R17
        move.w  #0x2015, %sr
        ori.w   #0x0700, %sr
        eori.w  #0x0003, %sr
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R18 SR
        move.w  #0xFFFF, %sr
        move.w  %sr, %d7
        move.w  #0x2700, %sr
        move.l  %d7, (%a6)+             | R19 SR
        lea     0xFF1234, %a4
        move.l  %a4, %usp
        move.l  %usp, %a5
        move.l  %a5, (%a6)+             | R20
        moveq   #33, %d6
        moveq   #0, %d4
        move.w  #0x00, %ccr
        bchg    %d6, %d4
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R21 flags
        move.l  %d4, (%a6)+             | R22
        lea     0xFF05C0, %a0
        move.b  #0x02, (%a0)
        moveq   #9, %d6
        move.w  #0x04, %ccr
        btst    %d6, (%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R23 flags
        moveq   #8, %d6
        move.w  #0x00, %ccr
        btst    %d6, (%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R24 flags
        lea     0xFF05D0, %a0
        move.l  #0x00018000, (%a0)
        move.w  #0x00, %ccr
        neg.w   2(%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R25 flags
        move.w  #0x10, %ccr
        not.b   (%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R26 flags
        moveq   #0x0F, %d0
        eor.w   %d0, 2(%a0)
        move.l  (%a0), (%a6)+           | R27
        move.w  #0x1B, %ccr
        clr.b   1(%a0)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R28 flags
        move.l  (%a0), (%a6)+           | R29
        movea.l #0x00010000, %a4
        adda.w  #0x8000, %a4
        move.w  #0x00, %ccr
        cmpa.w  #0x8000, %a4
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R30 flags
        move.l  %a4, (%a6)+             | R31
        move.w  #0x00, %ccr
        bsr     rtrsub
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R32 flags
        rts
rtrsub: move.w  #0x00FF, -(%sp)         | condition codes above the return address
        rtr
