| A cartridge for input scripts: its VBlank handler counts frames in the
| word at $FF0000 and stores the buttons held on the two pads, one byte per
| pad at $FF0002 and $FF0003, as bits Start A C B Right Left Down Up (7..0),
| 1 for a pressed button. The main program loops forever.
        .org    0x0
        .long   0x00FFFE00              | initial SSP
        .long   start                   | reset vector
        .org    0x78
        .long   vblank                  | level 6

        .org    0x200
start:  move.w  #0x2700, %sr
        lea     0x00C00004, %a1
        move.w  #0x8004, (%a1)          | mode register 1
        move.w  #0x8164, (%a1)          | VBlank interrupt on, mode 5
        move.b  #0x40, 0x00A10009       | pad 1: TH is an output
        move.b  #0x40, 0x00A1000B       | pad 2: TH is an output
        move.w  #0x2000, %sr
loop:   bra.s   loop

vblank: movem.l %d0-%d1/%a0, -(%sp)
        addq.w  #1, 0x00FF0000
        lea     0x00A10003, %a0         | pad 1 data
        bsr.s   readpad
        move.b  %d0, 0x00FF0002
        lea     0x00A10005, %a0         | pad 2 data
        bsr.s   readpad
        move.b  %d0, 0x00FF0003
        movem.l (%sp)+, %d0-%d1/%a0
        rte

| Pad at (a0) into d0: TH high gives C B R L D U, TH low gives Start A.
readpad:
        move.b  #0x40, (%a0)
        nop
        nop
        move.b  (%a0), %d0
        move.b  #0x00, (%a0)
        nop
        nop
        move.b  (%a0), %d1
        move.b  #0x40, (%a0)
        not.b   %d0
        not.b   %d1
        andi.b  #0x3F, %d0
        andi.b  #0x30, %d1
        lsl.b   #2, %d1
        or.b    %d1, %d0
        rts
