| A whole small game for forced-interpreter mode: the reset code turns on the
| VBlank interrupt and counts in a loop; the VBlank handler counts frames.
        .org    0x0
        .long   0x00FFFE00              | initial SSP
        .long   start                   | reset vector

        .org    0x78
        .long   vblank                  | level 6 autovector

        .org    0x200
start:  move.w  #0x8164, 0xC00004       | VDP register 1: display and VBlank interrupt on
        move.w  #0x2000, %sr            | interrupts allowed
        moveq   #0, %d0
loop:   addq.l  #1, %d0
        move.l  %d0, 0xFF0004
        bra.s   loop

vblank: addq.w  #1, 0xFF0000
        rte

| A game that reaches an instruction the interpreter refuses.
        .org    0x400
movec_start:
        moveq   #1, %d0
        move.l  %d0, 0xFF0008
        .word   0x4E7A, 0x0801          | MOVEC VBR,D0
        bra.s   movec_start

| A game whose main loop waits for VBlank in a busy loop; with the wait
| routine's address given, the engine's wait hook stands in for it.
        .org    0x600
wait_start:
        move.w  #0x8164, 0xC00004
        move.w  #0x2000, %sr
wloop:  jsr     waitvbl
        addq.w  #1, 0xFF0002
        bra.s   wloop

        .org    0x680
waitvbl:
        bra.s   waitvbl
