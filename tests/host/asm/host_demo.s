| A small cartridge for running the whole program: it declares battery RAM
| in its header, turns the display on with a light grey backdrop, and then
| counts forever, storing the counter in work RAM and in the battery RAM.
        .org    0x0
        .long   0x00FFFE00              | initial SSP
        .long   start                   | reset vector

        .org    0x1B0
        .ascii  "RA"                    | battery RAM declared
        .byte   0xF8, 0x20
        .long   0x00200001              | first address
        .long   0x00203FFF              | last address

        .org    0x200
start:  lea     0x00C00004, %a1         | VDP control port
        lea     0x00C00000, %a2         | VDP data port
        move.w  #0x8004, (%a1)          | mode register 1
        move.w  #0x8144, (%a1)          | display on, mode 5
        move.w  #0x8C81, (%a1)          | 40 columns
        move.w  #0x8F02, (%a1)          | auto-increment 2
        move.w  #0x8700, (%a1)          | backdrop: palette 0, colour 0
        move.l  #0xC0000000, (%a1)      | CRAM write, address 0
        move.w  #0x0AAA, (%a2)          | light grey
        move.b  #1, 0x00A130F1          | map the battery RAM
        moveq   #0, %d0
loop:   addq.l  #1, %d0
        move.l  %d0, 0x00FF0000
        move.b  %d0, 0x00200001
        bra.s   loop
