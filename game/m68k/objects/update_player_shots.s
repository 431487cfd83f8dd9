| update_player_shots: flies, bounces, ages, bursts, draws and removes the
| player's shots. The 68000 version of the native routine; "site" proves
| every call at its address.
        .include "call_sites.inc"
        .equ    PlayerShotList, 0xFF95EE
        .equ    PlayerShotCount, 0xFF9CF2
        .equ    CameraX, 0xFF911A
        .equ    CameraY, 0xFF88E6
        .equ    TileCodeMap, 0xFF6010
        .equ    MapWidth, 0xFF99B6
        .equ    SpriteSlotCounter, 0xFF73A4
        .equ    SpriteSlotLow, 0xFF73A7
        .equ    ScreenOffsetX, 0x0B40EE
        .equ    ScreenOffsetY, 0x0B40F2
        .equ    Short, 0x1000000        | NAME-Short:w: work RAM as a short address

|@ routine update_player_shots
        entry   0x007968
update_player_shots:
        movem.l d2-d7/a2,-(sp)
        moveq   #0,d4                   | i
        moveq   #0,d7                   | remove-all flag
        tst.l   PlayerShotCount
        ble.w   ps_return
        moveq   #0,d6                   | attribute, high word 0
ps_loop:
        move.w  d4,d0
        mulu.w  #48,d0
        lea     PlayerShotList,a2
        adda.l  d0,a2
        move.l  24(a2),d5               | tile
        cmpi.l  #49,32(a2)
        bgt.w   ps_age                  | bursting: no flight
        move.l  8(a2),d3
        asr.l   #4,d3                   | column
        move.l  12(a2),d2
        addq.l  #2,d2
        asr.l   #4,d2                   | row
        tst.l   16(a2)
        ble.w   ps_wall
        move.l  8(a2),d3
        moveq   #10,d0
        add.l   d0,d3
        asr.l   #4,d3                   | leading edge when flying right
ps_wall:
        move.l  MapWidth,-(sp)
        move.l  d2,-(sp)
        site    0x0079C2
        jsr     0x073B18:l
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        cmpi.b  #1,0(a0,d3.l)
        bne.s   ps_floor_row
        move.l  28(a2),d0
        subq.l  #1,d0
        moveq   #1,d1
        cmp.l   d1,d0
        bhi.s   ps_floor_row
        moveq   #50,d0
        move.l  d0,32(a2)
ps_floor_row:
        moveq   #2,d0
        cmp.l   28(a2),d0
        bne.s   ps_floor
        move.l  12(a2),d2
        moveq   #16,d0
        add.l   d0,d2
        asr.l   #4,d2                   | the row under the shot
ps_floor:
        move.l  MapWidth-Short:w,-(sp)
        move.l  d2,-(sp)
        site    0x007A04
        jsr     0x073B18:l
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d0
        subq.b  #1,d0
        cmpi.b  #1,d0
        bhi.w   ps_bounce_clock
        moveq   #2,d0
        cmp.l   28(a2),d0
        bne.w   ps_bounce_clock
        clr.l   44(a2)
        moveq   #-3,d0
        move.l  d0,20(a2)
ps_bounce_clock:
        moveq   #2,d0
        cmp.l   28(a2),d0
        bne.w   ps_move
        addq.l  #1,44(a2)
        moveq   #12,d0
        cmp.l   44(a2),d0
        bge.w   ps_move
        moveq   #3,d0
        move.l  d0,20(a2)
ps_move:
        move.l  16(a2),d0
        add.l   d0,8(a2)
        move.l  20(a2),d0
        add.l   d0,12(a2)
ps_age:
        tst.l   36(a2)
        ble.w   ps_screen
        addq.l  #1,36(a2)
        moveq   #10,d0
        cmp.l   36(a2),d0
        bne.s   ps_screen
        moveq   #1,d0
        cmp.l   28(a2),d0
        bne.s   ps_screen
        addq.l  #4,24(a2)
ps_screen:
        move.l  8(a2),d0
        sub.l   CameraX,d0
        move.l  d0,(a2)
        move.l  12(a2),d0
        sub.l   CameraY,d0
        move.l  d0,4(a2)
        moveq   #49,d0
        cmp.l   32(a2),d0
        bge.s   ps_mirror
        addq.l  #1,32(a2)
        move.l  #0x44D,d5               | burst tile
        moveq   #54,d0
        cmp.l   32(a2),d0
        bge.s   ps_mirror
        moveq   #1,d7
ps_mirror:
        moveq   #0,d1
        moveq   #2,d0
        cmp.l   28(a2),d0
        bne.s   ps_blink
        tst.l   16(a2)
        bge.s   ps_blink
        moveq   #1,d1
ps_blink:
        cmpi.l  #180,36(a2)
        ble.s   ps_draw
        btst    #0,39(a2)
        beq.w   ps_remove_test
ps_draw:
        moveq   #0,d0
        move.b  SpriteSlotLow,d0
        move.l  d0,-(sp)                | link
        addq.l  #1,SpriteSlotCounter
        move.w  d1,d0
        lsl.w   #8,d0
        lsl.w   #3,d0
        addi.w  #0x2000,d0
        or.w    d5,d0
        move.w  d0,d6
        move.l  d6,-(sp)                | attribute
        clr.l   -(sp)
        move.b  #5,3(sp)                | size
        move.w  6(a2),d0
        sub.w   ScreenOffsetY,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | y
        move.w  2(a2),d0
        sub.w   ScreenOffsetX,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | x
        site    0x007B24
        jsr     0x001C6C:l
        lea     20(sp),sp
ps_remove_test:
        moveq   #16,d0
        add.l   (a2),d0
        cmpi.l  #336,d0
        bhi.s   ps_remove
        tst.l   d7
        bne.s   ps_remove
        moveq   #69,d0
        cmp.l   32(a2),d0
        beq.s   ps_remove
        moveq   #19,d0
        cmp.l   36(a2),d0
        bge.s   ps_age_two
        moveq   #1,d0
        cmp.l   28(a2),d0
        beq.s   ps_remove
ps_age_two:
        moveq   #49,d0
        cmp.l   36(a2),d0
        bge.s   ps_above
        moveq   #2,d0
        cmp.l   28(a2),d0
        beq.s   ps_remove
ps_above:
        moveq   #-16,d0
        cmp.l   4(a2),d0
        bgt.s   ps_remove
        cmpi.l  #320,4(a2)
        ble.s   ps_next
ps_remove:
        move.w  d4,-(sp)
        clr.w   -(sp)
        site    0x007B7C
        bsr.w   0x007C3C
        subq.w  #1,d4
        subq.l  #1,PlayerShotCount
        addq.l  #4,sp
ps_next:
        addq.w  #1,d4
        moveq   #0,d0
        move.w  d4,d0
        cmp.l   PlayerShotCount,d0
        blt.w   ps_loop
ps_return:
        movem.l (sp)+,d2-d7/a2
        rts
|@ end

        .org    0x0B40EE
        .word   0x0008
        .org    0x0B40F2
        .word   0x0010
