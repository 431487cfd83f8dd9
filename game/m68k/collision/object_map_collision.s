| object_map_collision: one enemy against the tile-code map (floor lift,
| walls and ledges by direction, ceiling). The 68000 version of the native
| routine; "pad" and "site" hold its calls at their fixed addresses.
        .include "call_sites.inc"
        .equ    TileCodeMap, 0xFF6010
        .equ    MapWidth, 0xFF99B6
        .equ    Mul32, 0x073B18


|@ routine object_map_collision
        entry   0x0089B6
object_map_collision:
        movem.l d2-d7/a2-a6,-(sp)
        movea.l 48(sp),a5               | the EnemyRecord
        move.l  16(a5),d2               | kind, kept for the floor test
        move.l  8(a5),d5
        asr.l   #4,d5                   | column
        move.l  12(a5),d3
        subq.l  #4,d3
        asr.l   #4,d3                   | row
        move.l  MapWidth,-(sp)
        move.l  d3,-(sp)
        pad     0x0089DA
        site    0x0089DA
        jsr     Mul32:l                 | its product is not used
        addq.l  #8,sp
        moveq   #0,d6                   | third floor cell
        moveq   #0,d7                   | standing
        clr.l   84(a5)                  | map result
        movea.w #1,a6                   | floor row offset
        moveq   #3,d0
        cmp.l   16(a5),d0
        bne.s om_kind8
        addq.w  #1,a6
om_kind8:
        moveq   #8,d0
        cmp.l   16(a5),d0
        bne.s om_kind9
        move.l  12(a5),d3
        moveq   #12,d0
        sub.l   d0,d3
        asr.l   #4,d3
om_kind9:
        moveq   #9,d0
        cmp.l   16(a5),d0
        bne.s om_dir
        move.l  12(a5),d3
        subq.l  #8,d3
        asr.l   #4,d3
om_dir:
        moveq   #1,d0
        cmp.l   24(a5),d0
        bne.s om_floor
        move.l  8(a5),d5
        asr.l   #4,d5
om_floor:
        moveq   #5,d0
        cmp.l   d2,d0
        beq.w om_side
        movea.l d3,a3
        adda.l  a6,a3                   | floor row
        movea.l #Mul32,a4
        move.l  MapWidth,-(sp)
        move.l  a3,-(sp)
        pad     0x008A42
        site    0x008A42
        jsr     (a4)
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        move.b  0(a0,d5.l),d4           | floor cell 1
        move.l  MapWidth,-(sp)
        move.l  a3,-(sp)
        pad     0x008A5E
        site    0x008A5E
        jsr     (a4)                    | its product is not used
        addq.l  #8,sp
        move.b  1(a0,d5.l),d2           | floor cell 2
        cmpi.l  #1,24(a5)
        bne.s om_cells
        move.l  8(a5),d5
        addq.l  #6,d5
        asr.l   #4,d5
        cmpi.l  #2,16(a5)
        beq.s om_cells
        move.l  MapWidth,-(sp)
        move.l  a3,-(sp)
        pad     0x008A94
        site    0x008A94
        jsr     Mul32:l
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        move.b  2(a0,d5.l),d6           | floor cell 3
om_cells:
        moveq   #1,d0
        moveq   #2,d1
        cmp.b   d0,d4
        beq.s   om_lift
        cmp.b   d1,d4
        beq.s   om_lift
        cmpi.b  #6,d4
        beq.s   om_lift
        cmp.b   d0,d2
        beq.s   om_lift
        cmp.b   d1,d2
        beq.s   om_lift
        cmpi.b  #6,d2
        beq.s   om_lift
        cmp.b   d0,d6
        beq.s   om_lift
        cmp.b   d1,d6
        beq.s   om_lift
        cmpi.b  #6,d6
        bne.s   om_side
om_lift:
        subq.l  #4,12(a5)
        moveq   #1,d7
        move.l  d7,84(a5)
om_side:
        move.l  12(a5),d3
        subq.l  #2,d3
        asr.l   #4,d3                   | side row
        moveq   #1,d0
        cmp.l   24(a5),d0
        beq.s om_left
        tst.l   24(a5)
        beq.w om_right
        bra.w om_ceiling
om_left:
        move.l  8(a5),d5
        asr.l   #4,d5
        movea.l #Mul32,a2
        move.l  MapWidth,-(sp)
        move.l  d3,d1
        addq.l  #1,d1
        move.l  d1,-(sp)
        pad     0x008B14
        site    0x008B14
        jsr     (a2)
        addq.l  #8,sp
        movea.l TileCodeMap,a3
        movea.l a3,a0
        adda.l  d0,a0
        move.b  0(a0,d5.l),d4           | lower wall cell
        move.l  MapWidth,-(sp)
        move.l  d3,-(sp)
        pad     0x008B2E
        site    0x008B2E
        jsr     (a2)
        addq.l  #8,sp
        movea.l a3,a0
        adda.l  d0,a0
        move.b  0(a0,d5.l),d2           | upper wall cell
        cmpi.b  #1,d4
        beq.s om_left_wall
        cmpi.b  #1,d2
        bne.s om_left_ledge
om_left_wall:
        tst.l   d7                      | standing
        bne.s om_left_turn
        cmpi.l  #5,16(a5)
        bne.s om_left_back
om_left_turn:
        clr.l   24(a5)
om_left_back:
        move.l  40(a5),d0
        add.l   d0,8(a5)
om_left_ledge:
        cmpi.l  #2,16(a5)
        beq.w om_ceiling
        cmpi.l  #5,16(a5)
        beq.w om_ceiling
        move.l  d3,d1
        addq.l  #2,d1
        cmpi.l  #3,16(a5)
        bne.s om_left_row
        addq.l  #1,d1
om_left_row:
        move.l  MapWidth,-(sp)
        move.l  d1,-(sp)
        pad     0x008B90
        site    0x008B90
        jsr     Mul32:l
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        move.b  0(a0,d5.l),d4           | ledge cell
        cmpi.b  #1,d4
        beq.w om_ceiling
        cmpi.b  #6,d4
        beq.w om_ceiling
        tst.l   d7
        beq.w om_ceiling
        clr.l   24(a5)
        bra.w om_ceiling
om_right:
        move.l  8(a5),d5
        add.l   28(a5),d5
        asr.l   #4,d5
        movea.l #Mul32,a3
        move.l  MapWidth,-(sp)
        move.l  d3,d1
        addq.l  #1,d1
        move.l  d1,-(sp)
        pad     0x008BE6
        site    0x008BE6
        jsr     (a3)
        addq.l  #8,sp
        movea.l TileCodeMap,a2
        movea.l a2,a0
        adda.l  d0,a0
        move.b  0(a0,d5.l),d4           | lower wall cell
        move.l  MapWidth,-(sp)
        move.l  d3,-(sp)
        pad     0x008C00
        site    0x008C00
        jsr     (a3)
        addq.l  #8,sp
        movea.l a2,a0
        adda.l  d0,a0
        move.b  -1(a0,d5.l),d2          | upper wall cell, one column left
        cmpi.b  #1,d4
        beq.s om_right_wall
        cmpi.b  #1,d2
        bne.s om_right_ledge
om_right_wall:
        tst.l   d7                      | standing
        bne.s om_right_turn
        cmpi.l  #5,16(a5)
        bne.s om_right_back
om_right_turn:
        moveq   #1,d0
        move.l  d0,24(a5)
om_right_back:
        move.l  40(a5),d0
        sub.l   d0,8(a5)
om_right_ledge:
        cmpi.l  #2,16(a5)
        beq.s om_ceiling
        cmpi.l  #5,16(a5)
        beq.s om_ceiling
        move.l  d3,d1
        addq.l  #2,d1
        cmpi.l  #3,16(a5)
        bne.s om_right_row
        addq.l  #1,d1
om_right_row:
        move.l  MapWidth,-(sp)
        move.l  d1,-(sp)
        pad     0x008C60
        site    0x008C60
        jsr     Mul32:l
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        move.b  0(a0,d5.l),d4           | ledge cell
        cmpi.b  #1,d4
        beq.s om_ceiling
        cmpi.b  #6,d4
        beq.s om_ceiling
        tst.l   d7
        beq.s om_ceiling
        moveq   #1,d0
        move.l  d0,24(a5)
om_ceiling:
        moveq   #1,d0
        cmp.l   56(a5),d0
        bne.s om_done
        move.l  8(a5),d5
        asr.l   #4,d5
        movea.l #Mul32,a4
        move.l  MapWidth,-(sp)
        move.l  d3,-(sp)
        pad     0x008CA8
        site    0x008CA8
        jsr     (a4)
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        move.b  0(a0,d5.l),d4
        move.l  MapWidth,-(sp)
        move.l  d3,-(sp)
        pad     0x008CC4
        site    0x008CC4
        jsr     (a4)                    | its product is not used
        addq.l  #8,sp
        move.b  1(a0,d5.l),d2
        moveq   #1,d1
        cmp.b   d1,d4
        beq.s om_ceiling_hit
        cmp.b   d1,d2
        bne.s om_done
om_ceiling_hit:
        clr.l   56(a5)                  | rising
        clr.l   72(a5)                  | gravity off flag
        tst.l   24(a5)
        bne.s om_face_right
        moveq   #1,d0
        move.l  d0,24(a5)
        bra.s om_done
om_face_right:
        moveq   #0,d0
        move.l  d0,24(a5)
om_done:
        movem.l (sp)+,d2-d7/a2-a6
        rts
|@ end
