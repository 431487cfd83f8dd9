| A cartridge for the memory-write log: with interrupts off and the stack at
| $FF0110 it stores a byte, a word and a long into $FF0100-$FF0107, calls a
| subroutine (its return address is pushed at $FF010C) that stores one more
| byte, then moves the stack to $FF0200 and turns the VBlank interrupt on.
| The VBlank handler adds one to the long at $FF0000 and to the byte at
| $FF0106.
        .org    0x0
        .long   0x00FFFE00              | initial SSP
        .long   start                   | reset vector
        .org    0x78
        .long   vblank                  | level 6

        .org    0x200
start:  move.w  #0x2700, %sr
        lea     0x00FF0110, %sp
        move.b  #0x12, 0x00FF0100
        move.w  #0x3456, 0x00FF0102
        move.l  #0x789ABCDE, 0x00FF0104
        jsr     sub
        lea     0x00FF0200, %sp
        move.w  #0x8164, 0x00C00004     | VBlank interrupt on, mode 5
        move.w  #0x2000, %sr
loop:   bra.s   loop

sub:    move.b  #0xAB, 0x00FF0101
        rts

vblank: addq.l  #1, 0x00FF0000
        addq.b  #1, 0x00FF0106
        rte
