| update_enemy_shots: moves, animates, map-tests, draws and removes the
| enemy shots. The 68000 version of the native routine.
        .equ    EnemyShotList, 0xFF99BE
        .equ    EnemyShotCount, 0xFF9D02
        .equ    CameraX, 0xFF911A
        .equ    CameraY, 0xFF88E6
        .equ    TileCodeMap, 0xFF6010
        .equ    MapWidth, 0xFF99B6
        .equ    SpriteSlotCounter, 0xFF73A4
        .equ    SpriteSlotLow, 0xFF73A7
        .equ    ScreenOffsetX, 0x0B40EE
        .equ    ScreenOffsetY, 0x0B40F2
        .equ    Short, 0x1000000        | NAME-Short:w: work RAM from $FF8000 as a short address
        .include "call_sites.inc"

|@ routine update_enemy_shots
        entry   0x0077DC
update_enemy_shots:
        movem.l d2-d6/a2,-(sp)
        tst.l   EnemyShotCount
        ble.w   es_return
        moveq   #0,d3                   | i
        moveq   #0,d0
es_loop:
        mulu.w  #40,d0                  | i, zero-extended, x 40
        lea     EnemyShotList,a2
        adda.l  d0,a2
        move.l  20(a2),d0
        add.l   d0,8(a2)                | PosX += StepX
        move.l  24(a2),d0
        add.l   d0,12(a2)               | PosY += StepY
        move.l  8(a2),d0
        sub.l   CameraX-Short:w,d0
        move.l  d0,(a2)                 | ScreenX
        move.l  12(a2),d0
        sub.l   CameraY-Short:w,d0
        move.l  d0,4(a2)                | ScreenY
        move.l  28(a2),d4               | pattern
        cmpi.l  #1,32(a2)
        bne.s   es_no_anim
        addq.l  #1,36(a2)
        move.l  36(a2),d0
        moveq   #11,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bhi.s   es_first_image
        addq.l  #4,d4
es_first_image:
        moveq   #19,d1
        cmp.l   36(a2),d1
        bge.s   es_no_anim
        clr.l   36(a2)
es_no_anim:
        moveq   #0,d5                   | hit
        cmpi.l  #1,32(a2)
        bne.s   es_flip
        move.l  8(a2),d6
        asr.l   #4,d6                   | column
        move.l  12(a2),d2
        addq.l  #2,d2
        asr.l   #4,d2                   | row
        move.l  MapWidth,-(sp)
        move.l  d2,-(sp)
        site    0x007870
        jsr     0x073B18:l
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        cmpi.b  #1,0(a0,d6.l)
        bne.w   es_flip
        moveq   #1,d5
es_flip:
        moveq   #0,d2                   | mirror bit
        tst.l   20(a2)
        ble.w   es_window
        move.w  #0x0800,d2
es_window:
        moveq   #34,d1
        move.l  8(a2),d0
        add.l   d1,d0
        cmp.l   CameraX,d0
        blt.w   es_remove_test
        move.l  CameraX,d0
        addi.l  #322,d0
        cmp.l   8(a2),d0
        blt.s   es_remove_test
        move.l  12(a2),d0
        add.l   d1,d0
        cmp.l   CameraY,d0
        blt.s   es_remove_test
        move.l  CameraY,d0
        addi.l  #280,d0
        cmp.l   12(a2),d0
        blt.s   es_remove_test
        cmpi.l  #1,32(a2)
        bne.s   es_remove_test
        moveq   #0,d0
        move.b  SpriteSlotLow,d0        | link
        addq.l  #1,SpriteSlotCounter
        move.l  d0,-(sp)
        move.w  d2,d1
        ori.w   #0x4000,d1
        or.w    d4,d1
        move.w  d1,-(sp)
        clr.w   -(sp)                   | attribute
        moveq   #5,d0
        move.l  d0,-(sp)                | size
        move.w  6(a2),d0
        sub.w   ScreenOffsetY,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | y
        move.w  2(a2),d0
        sub.w   ScreenOffsetX,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | x
        site    0x007924
        jsr     0x001C6C:l
        lea     20(sp),sp
es_remove_test:
        move.l  (a2),d0
        addq.l  #8,d0
        cmpi.l  #328,d0
        bhi.w   es_remove
        tst.l   d5
        beq.s   es_next
es_remove:
        move.w  d3,-(sp)
        clr.w   -(sp)
        site    0x007944
        bsr.w   0x007BA0
        subq.w  #1,d3
        subq.l  #1,EnemyShotCount
        addq.l  #4,sp
es_next:
        addq.w  #1,d3
        moveq   #0,d0
        move.w  d3,d0
        cmp.l   EnemyShotCount,d0
        blt.w   es_loop
es_return:
        movem.l (sp)+,d2-d6/a2
        rts
|@ end

        .org    0x0B40EE
        .word   0x0008
        .org    0x0B40F2
        .word   0x0010
