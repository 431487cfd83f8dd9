| expand_block_area: the 68000 version of the native routine in
| game/map/block_expand.cpp (scripts/m68k-to-gen turns this file into that
| one). A window of 20 block rows by 22 block columns of the level's block
| map becomes 2 x 2 tile words per block in the plane-tile buffer.
        .include "call_sites.inc"

        .equ MapWidth, 0xFF99B6
        .equ MapRowOrigin, 0xFF6034
        .equ MapColumnOrigin, 0xFF6000
        .equ BlockMap, 0xFF5E1E
        .equ PlaneTileBuffer, 0xFF747E
        .equ PlaneBufferWidthRom, 0x0B40E4
        .equ MapWidthW, 0xFF99B6-0x1000000
        .equ mul32, 0x073B18

|@ routine expand_block_area
        entry   0x00B0AC
expand_block_area:
        subq.l  #8,sp                   | two locals, both the buffer's row length
        movem.l d2-d7/a2-a6,-(sp)
        moveq   #0,d2                   | block row
        lea     PlaneTileBuffer,a2      | output
        move.l  PlaneBufferWidthRom,48(sp)
        move.l  MapRowOrigin,d3
        move.l  MapWidthW:w,d4
        move.l  MapColumnOrigin,d5
        movea.l BlockMap,a3
        move.l  48(sp),44(sp)
eba_row:
        cmpi.w  #19,d2
        bhi.s   eba_done
        move.l  d4,-(sp)
        move.l  d3,d0
        add.l   d2,d0
        move.l  d0,-(sp)
        site    0x00B0EC
        jsr     mul32:l
        addq.l  #8,sp
        add.l   d5,d0
        add.l   d0,d0
        movea.l a3,a4
        adda.l  d0,a4                   | the row's first block
        move.l  48(sp),d6
        add.l   d6,d6                   | a tile row in bytes
        moveq   #0,d7                   | block column
eba_column:
        moveq   #0,d0
        move.w  d7,d0
        moveq   #22,d1
        cmp.l   d1,d0
        bge.s   eba_next_row
        move.w  (a4),d1
        beq.s   eba_empty
        move.w  (a4),d1
        lsl.w   #2,d1
        addi.w  #28,d1                  | the block's first tile
        bra.s   eba_put
eba_empty:
        moveq   #0,d1
eba_put:
        move.w  d1,(a2)+
        addq.w  #1,d1
        move.w  d1,(a2)+
        addq.w  #1,d1
        move.w  d1,-4(a2,d6.l)          | the tile row below
        addq.w  #1,d1
        move.w  d1,-2(a2,d6.l)
        addq.l  #2,a4
        addq.w  #1,d7
        bra.s   eba_column
eba_next_row:
        move.l  44(sp),d0
        add.l   d0,d0
        adda.l  d0,a2                   | past the bottom tile row
        addq.w  #1,d2
        bra.s   eba_row
eba_done:
        movem.l (sp)+,d2-d7/a2-a6
        addq.l  #8,sp
        rts
|@ end
