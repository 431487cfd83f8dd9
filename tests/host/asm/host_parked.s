| A cartridge whose game stops for good: the reset code turns on the VBlank
| interrupt and then reaches an instruction the interpreter refuses, which
| parks the game fiber. The VBlank handler keeps running every frame and
| makes over six hundred bus accesses, counting its calls at $FFF628 (the
| frame log's cnt field).
        .org    0x0
        .long   0x00FFFE00              | initial SSP
        .long   start                   | reset vector

        .org    0x78
        .long   vblank                  | level 6 autovector

        .org    0x200
start:  move.w  #0x8164, 0xC00004       | VDP register 1: display and VBlank interrupt on
        move.w  #0x8F02, 0xC00004       | auto-increment 2
        move.w  #0x2000, %sr            | interrupts allowed
        .word   0x4E7A, 0x0801          | MOVEC VBR,D0: refused, the game parks
        bra.s   start

vblank: movem.l %d0-%d7/%a0-%a6, -(%sp)
        lea     0xFF1000, %a0
        moveq   #47, %d0
busy:   movem.l (%a0), %d1-%d7/%a1-%a6  | thirteen bus reads per pass
        dbra    %d0, busy
        addq.w  #1, 0xFFF628
        movem.l (%sp)+, %d0-%d7/%a0-%a6
        rte
