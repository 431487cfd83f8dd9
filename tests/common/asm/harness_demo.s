| A tiny 68000 program that shows the fixture harness: a vector table with
| the reset vector at 4, code at $200 that sums the words of a table, and the
| table itself at $300.
        .org    0x0
        .long   0x00FFFE00              | initial SSP
        .long   start                   | reset vector

        .org    0x200
start:  lea     table, %a0
        moveq   #3, %d1                 | four words
        moveq   #0, %d0
loop:   add.w   (%a0)+, %d0
        dbra    %d1, loop
        move.w  %d0, 0x00FF0000         | result into work RAM
        jsr     done
done:   rts

        .org    0x300
table:  .word   0x1111, 0x2222, 0x3333, 0x0004
