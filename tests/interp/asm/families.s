| Instruction families run as subroutines; each stores its results as longs
| into work RAM (A6) for the test to compare. Flags are stored by
| "move.w sr,d7; move.l d7,(a6)+" with the upper word of D7 kept zero.
        .org    0x0
        .long   0x00FFFE00
        .long   0x1000

| Moves and addressing modes. Results at $FF0100.
        .org    0x1000
movefam:
        lea     0xFF0100, %a6
        moveq   #0, %d7
        lea     data1, %a0
        move.l  (%a0)+, %d0
        move.l  %d0, (%a6)+             | R0
        move.w  (%a0)+, %d1
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R1 flags
        move.l  %d1, (%a6)+             | R2
        move.w  -(%a0), %d2
        move.l  %a0, (%a6)+             | R3
        moveq   #4, %d3
        move.w  2(%a0,%d3.w), %d4
        move.l  %d4, (%a6)+             | R4
        move.l  4(%a0), %d5
        move.l  %d5, (%a6)+             | R5
        movea.w 4(%a0), %a1
        move.l  %a1, (%a6)+             | R6
        move.b  data1+12, %d6
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R7 flags
        move.l  %d6, (%a6)+             | R8
        move.w  #0x1234, 0xFF0200
        move.w  0xFF0200, %d0
        move.l  %d0, (%a6)+             | R9
        clr.l   %d1
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R10 flags
        lea     0xFF0300, %a2
        move.l  #0xCAFEBABE, (%a2)
        move.l  (%a2), -(%a2)
        move.l  %a2, (%a6)+             | R11
        move.l  (%a2), (%a6)+           | R12
        move.w  data2(%pc), %d0
        move.l  %d0, (%a6)+             | R13
        lea     data3, %a3
        moveq   #1, %d3
        move.b  0(%a3,%d3.w), %d1
        move.l  %d1, (%a6)+             | R14
        rts

| Arithmetic and logic with their flags. Results at $FF0400.
        .org    0x1100
alufam:
        lea     0xFF0400, %a6
        moveq   #0, %d7
        move.l  #0x7FFFFFFF, %d0
        addq.l  #1, %d0
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R0 flags
        move.l  %d0, (%a6)+             | R1
        move.w  #0xFFFF, %d1
        addi.w  #1, %d1
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R2 flags
        move.l  %d1, (%a6)+             | R3
        moveq   #5, %d2
        subi.b  #6, %d2
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R4 flags
        move.l  %d2, (%a6)+             | R5
        moveq   #3, %d3
        cmpi.l  #3, %d3
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R6 flags
        move.l  #0xF0F0F0F0, %d4
        andi.w  #0x0FF0, %d4
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R7 flags
        move.l  %d4, (%a6)+             | R8
        ori.b   #0x0F, %d4
        move.l  %d4, (%a6)+             | R9
        eor.l   %d4, %d4
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R10 flags
        moveq   #1, %d5
        neg.l   %d5
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R11 flags
        move.l  %d5, (%a6)+             | R12
        not.w   %d5
        move.l  %d5, (%a6)+             | R13
        lea     0xFF0500, %a0
        move.w  #100, (%a0)
        moveq   #30, %d6
        add.w   %d6, (%a0)
        sub.w   (%a0), %d6
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R14 flags
        move.l  %d6, (%a6)+             | R15
        move.w  (%a0), %d0
        move.l  %d0, (%a6)+             | R16
        suba.w  #2, %a0
        cmpa.l  #0xFF04FE, %a0
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R17 flags
        move.l  %a0, (%a6)+             | R18
        move.w  #0x0080, %d1
        ext.w   %d1
        ext.l   %d1
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R19 flags
        move.l  %d1, (%a6)+             | R20
        swap    %d1
        move.l  %d1, (%a6)+             | R21
        rts

| Branches, loops, calls and jumps. Results at $FF0600.
        .org    0x1200
brfam:
        lea     0xFF0600, %a6
        moveq   #0, %d0
        moveq   #9, %d1
1:      addq.w  #1, %d0
        dbra    %d1, 1b
        move.l  %d0, (%a6)+             | R0
        move.l  %d1, (%a6)+             | R1
        moveq   #0, %d2
        moveq   #5, %d3
2:      addq.l  #2, %d2
        subq.w  #1, %d3
        bne.s   2b
        move.l  %d2, (%a6)+             | R2
        bsr     sub_double
        move.l  %d2, (%a6)+             | R3
        lea     sub_double, %a0
        jsr     (%a0)
        move.l  %d2, (%a6)+             | R4
        moveq   #1, %d4
        lea     jtab, %a1
        add.w   %d4, %d4
        add.w   %d4, %d4
        move.l  0(%a1,%d4.w), %a2
        jmp     (%a2)
target_a:
        moveq   #0x0A, %d5
        bra.s   3f
target_b:
        moveq   #0x0B, %d5
3:      move.l  %d5, (%a6)+             | R5
        cmpi.w  #5, %d4
        blt.s   4f
        moveq   #-1, %d6
        bra.s   5f
4:      moveq   #1, %d6
5:      move.l  %d6, (%a6)+             | R6
        cmpi.w  #4, %d4
        bhi.s   6f
        moveq   #2, %d6
6:      move.l  %d6, (%a6)+             | R7
        moveq   #0, %d0
        seq     %d0
        move.l  %d0, (%a6)+             | R8
        sne     %d0
        move.l  %d0, (%a6)+             | R9
        rts
sub_double:
        add.l   %d2, %d2
        rts
        .even
jtab:   .long   target_a, target_b

| Stack frames, condition-code moves, bits, TAS and multiplies. Results at
| $FF0700.
        .org    0x1300
miscfam:
        lea     0xFF0700, %a6
        moveq   #0, %d7
        moveq   #0, %d5
        moveq   #0, %d3
        move.l  %sp, %a5
        moveq   #1, %d0
        moveq   #2, %d1
        moveq   #3, %d2
        movem.l %d0-%d2, -(%sp)
        moveq   #0, %d0
        moveq   #0, %d1
        moveq   #0, %d2
        movem.l (%sp)+, %d0-%d2
        move.l  %d0, (%a6)+             | R0
        move.l  %d2, (%a6)+             | R1
        move.l  %sp, %d3
        move.l  %d3, (%a6)+             | R2
        link    %a4, #-8
        move.l  %sp, (%a6)+             | R3
        move.l  %a4, (%a6)+             | R4
        move.l  #0x99, -4(%a4)
        unlk    %a4
        move.l  %a4, (%a6)+             | R5
        move.l  %sp, (%a6)+             | R6
        pea     0x1234
        move.l  (%sp)+, %d4
        move.l  %d4, (%a6)+             | R7
        exg     %d4, %a5
        move.l  %d4, (%a6)+             | R8
        move.l  %a5, (%a6)+             | R9
        move.w  #0x1F, %ccr
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R10 flags
        andi.b  #0xFA, %ccr
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R11 flags
        eori.b  #0x1F, %ccr
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R12 flags
        lea     0xFF0800, %a0
        move.b  #0x05, (%a0)
        tas     (%a0)
        move.b  (%a0), %d5
        move.l  %d5, (%a6)+             | R13
        move.w  #-3, %d0
        muls.w  #7, %d0
        move.l  %d0, (%a6)+             | R14
        move.l  #0x00020003, %d1
        mulu.w  #0xFFFF, %d1
        move.l  %d1, (%a6)+             | R15
        moveq   #0, %d2
        bset    #31, %d2
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R16 flags
        move.l  %d2, (%a6)+             | R17
        btst    #2, 0xFF0800
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R18 flags
        bclr    #0, 0xFF0800
        move.b  0xFF0800, %d3
        move.l  %d3, (%a6)+             | R19
        rts

| Extended and decimal arithmetic, register shifts. Results at $FF0900.
        .org    0x1400
xfam:
        lea     0xFF0900, %a6
        moveq   #0, %d7
        moveq   #-1, %d0
        moveq   #1, %d1
        moveq   #1, %d2
        moveq   #0, %d3
        add.l   %d2, %d0
        addx.l  %d3, %d1
        move.l  %d0, (%a6)+             | R0
        move.l  %d1, (%a6)+             | R1
        move.w  #0x0001, 0xFF0A00
        move.w  #0x1999, 0xFF0B00
        lea     0xFF0A02, %a0
        lea     0xFF0B02, %a1
        move.w  #4, %ccr
        abcd    -(%a0), -(%a1)
        abcd    -(%a0), -(%a1)
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R2 flags
        moveq   #0, %d4
        move.w  0xFF0B00, %d4
        move.l  %d4, (%a6)+             | R3
        move.l  %a1, (%a6)+             | R4
        move.l  #0x80000001, %d5
        lsl.l   #1, %d5
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R5 flags
        move.l  %d5, (%a6)+             | R6
        move.w  #0x8000, %d5
        asr.w   #3, %d5
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R7 flags
        move.l  %d5, (%a6)+             | R8
        moveq   #4, %d6
        ror.l   %d6, %d5
        move.w  %sr, %d7
        move.l  %d7, (%a6)+             | R9 flags
        lsr.w   #8, %d5
        move.l  %d5, (%a6)+             | R10
        rts

        .org    0x1800
data1:  .long   0x11223344, 0x8899AABB
        .word   0xFFFE, 0x0003
        .byte   0x80, 0x7F
data2:  .word   0x5555
data3:  .byte   1, 2, 3, 4
