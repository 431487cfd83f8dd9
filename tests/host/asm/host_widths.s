| A cartridge whose picture changes width: the whole screen is the backdrop,
| in a colour of its own each frame (eight colours, none black, in turn).
| The VBlank handler counts frames in the word at $FF0000 (F), sets the
| colour for the next frame from F & 7 and its width from bit 3 of F (40
| cells when clear, 32 when set). In frames where F & 3 = 1 the HBlank
| interrupt (every 100th line) switches to the other width part-way down.
        .org    0x0
        .long   0x00FFFE00              | initial SSP
        .long   start                   | reset vector
        .org    0x70
        .long   hblank                  | level 4
        .org    0x78
        .long   vblank                  | level 6

        .org    0x200
start:  move.w  #0x2700, %sr
        lea     0x00C00004, %a1
        move.w  #0x8014, (%a1)          | HBlank interrupt on
        move.w  #0x8164, (%a1)          | display, VBlank interrupt on, mode 5
        move.w  #0x8A63, (%a1)          | HBlank every 100 lines
        move.w  #0x8C81, (%a1)          | 40 cells
        move.w  #0x8700, (%a1)          | backdrop: palette 0, colour 0
        move.w  #0x2000, %sr
loop:   bra.s   loop

vblank: movem.l %d0/%a0-%a1, -(%sp)
        addq.w  #1, 0x00FF0000
        lea     0x00C00004, %a1
        move.w  0x00FF0000, %d0
        btst    #3, %d0
        bne.s   narrow
        move.w  #0x8C81, (%a1)
        bra.s   colour
narrow: move.w  #0x8C00, (%a1)
colour: move.l  #0xC0000000, (%a1)      | CRAM write at 0
        andi.w  #7, %d0
        add.w   %d0, %d0
        lea     colours, %a0
        move.w  0(%a0,%d0.w), 0x00C00000
        movem.l (%sp)+, %d0/%a0-%a1
        rte

hblank: move.l  %d0, -(%sp)
        move.w  0x00FF0000, %d0
        andi.w  #3, %d0
        cmpi.w  #1, %d0
        bne.s   hdone
        btst    #3, 0x00FF0001
        bne.s   hwide
        move.w  #0x8C00, 0x00C00004     | 40 cells so far: 32 from here
        bra.s   hdone
hwide:  move.w  #0x8C81, 0x00C00004     | 32 cells so far: 40 from here
hdone:  move.l  (%sp)+, %d0
        rte

colours:
        .word   0x000E, 0x00E0, 0x0E00, 0x00EE, 0x0E0E, 0x0EE0, 0x0EEE, 0x0488
