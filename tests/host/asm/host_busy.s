| A cartridge that keeps every part of the machine busy: vertical and
| horizontal interrupts (the VBlank handler counts in the long at $FF0000),
| a Z80 program that writes the FM and PSG ports and reads the 68000 window,
| FM and PSG set-up from the 68000, a DMA copy and a VRAM fill, pad reads
| with TH toggling, status and HV-counter reads, and battery RAM.
        .org    0x0
        .long   0x00FFFE00
        .long   start
        .org    0x70
        .long   hblank
        .org    0x78
        .long   vblank

        .org    0x1B0
        .ascii  "RA"
        .byte   0xF8, 0x20
        .long   0x00200001
        .long   0x00203FFF

        .org    0x200
start:  move.w  #0x2700, %sr
        lea     0x00C00004, %a1
        lea     0x00C00000, %a2
        move.w  #0x8014, (%a1)
        move.w  #0x8174, (%a1)
        move.w  #0x8C81, (%a1)
        move.w  #0x8F02, (%a1)
        move.w  #0x8A20, (%a1)
        move.w  #0x8700, (%a1)
        move.w  #0x8230, (%a1)
        move.w  #0x8407, (%a1)
        move.w  #0x855E, (%a1)
        move.w  #0x9001, (%a1)
        move.l  #0xC0000000, (%a1)
        move.w  #0x0AAA, (%a2)
        move.w  #0x0E00, (%a2)
        move.w  #0x00E0, (%a2)
        | DMA 0x80 words from ROM $1000 to VRAM 0
        move.w  #0x9380, (%a1)
        move.w  #0x9400, (%a1)
        move.w  #0x9500, (%a1)
        move.w  #0x9608, (%a1)
        move.w  #0x9700, (%a1)
        move.l  #0x40000080, (%a1)
        | VRAM fill at $C000
        move.w  #0x8F01, (%a1)
        move.w  #0x93FF, (%a1)
        move.w  #0x9400, (%a1)
        move.w  #0x9780, (%a1)
        move.l  #0x40000083, (%a1)
        move.w  #0x1111, (%a2)
        move.w  #0x8F02, (%a1)
        | Z80 program
        move.w  #0x0100, 0x00A11100
        move.w  #0x0100, 0x00A11200
wait:   btst    #0, 0x00A11100
        bne.s   wait
        lea     z80prog, %a0
        lea     0x00A00000, %a3
        move.w  #z80end-z80prog-1, %d7
copy:   move.b  (%a0)+, (%a3)+
        dbra    %d7, copy
        move.w  #0x0000, 0x00A11200
        move.w  #0x0000, 0x00A11100
        move.w  #0x0100, 0x00A11200
        | FM from the 68000
        lea     fmtab, %a0
fm:     move.b  (%a0)+, %d0
        cmp.b   #0xFF, %d0
        beq.s   fmdone
        move.b  %d0, 0x00A04000
        move.b  (%a0)+, 0x00A04001
        bra.s   fm
fmdone: move.b  #0x8E, 0x00C00011
        move.b  #0x0F, 0x00C00011
        move.b  #0x92, 0x00C00011
        move.b  #0xE4, 0x00C00011
        move.b  #0xF4, 0x00C00011
        move.b  #1, 0x00A130F1
        move.b  #0x40, 0x00A10009
        move.w  #0x2000, %sr
        moveq   #0, %d0
loop:   addq.l  #1, %d0
        move.l  %d0, 0x00FF0010
        move.b  %d0, 0x00200001
        move.b  #0x40, 0x00A10003
        nop
        move.b  0x00A10003, %d1
        move.b  #0x00, 0x00A10003
        nop
        move.b  0x00A10003, %d2
        move.w  0x00C00004, %d3
        move.w  0x00C00008, %d4
        move.w  0x00A04000, %d5
        bra.s   loop

vblank: addq.l  #1, 0x00FF0000
        move.b  #0x8F, 0x00C00011
        move.b  #0x28, 0x00A04000
        move.b  #0xF0, 0x00A04001
        rte
hblank: addq.w  #1, 0x00FF0020
        rte

| FM register and value pairs for part I, ended by $FF.
fmtab:  .byte   0x22,0x00, 0x27,0x00, 0x28,0x00, 0x2B,0x00
        .byte   0x30,0x71, 0x34,0x0D, 0x38,0x33, 0x3C,0x01
        .byte   0x40,0x23, 0x44,0x2D, 0x48,0x26, 0x4C,0x00
        .byte   0x50,0x5F, 0x54,0x99, 0x58,0x5F, 0x5C,0x94
        .byte   0x60,0x05, 0x64,0x05, 0x68,0x05, 0x6C,0x07
        .byte   0x70,0x02, 0x74,0x02, 0x78,0x02, 0x7C,0x02
        .byte   0x80,0x11, 0x84,0x11, 0x88,0x11, 0x8C,0xA6
        .byte   0xB0,0x32, 0xB4,0xC0, 0xA4,0x22, 0xA0,0x69
        .byte   0x26,0xC0, 0x27,0x0A, 0x28,0xF0, 0xFF
        .even
| Z80 program, loaded at Z80 address 0.
z80prog:
        .byte   0xF3, 0x31,0x00,0x20                    | di; ld sp,$2000
        .byte   0x3E,0x22, 0x32,0x00,0x40               | ld a,$22; ld ($4000),a
        .byte   0x3E,0x00, 0x32,0x01,0x40               | ld a,0;   ld ($4001),a
        .byte   0x3E,0x28, 0x32,0x00,0x40               | $0E: ld a,$28; ld ($4000),a
        .byte   0x3E,0xF0, 0x32,0x01,0x40               | ld a,$F0; ld ($4001),a (key on)
        .byte   0x3E,0x9F, 0x32,0x11,0x7F               | ld a,$9F; ld ($7F11),a (PSG)
        .byte   0x3A,0x00,0x40, 0x3A,0x00,0x80          | ld a,($4000); ld a,($8000)
        .byte   0x06,0x00, 0x10,0xFE, 0x18,0xE5         | ld b,0; djnz $; jr $0E
z80end:
        .even
| DMA source words.
        .org    0x1000
        .rept   64
        .long   0x11223344
        .endr
