| update_pickups: the pickup animation clock and the walk over the pickups:
| screen position, sprite, pop-out motion against the map, removal with the
| key kept for collected pickups. The 68000 version of the native routine.
        .equ    PickupList, 0xFF91F2
        .equ    PickupCount, 0xFF747A
        .equ    PickupAnimClock, 0xFF6050
        .equ    PickupKeyTable, 0xFF911E
        .equ    CameraX, 0xFF911A
        .equ    CameraY, 0xFF88E6
        .equ    TileCodeMap, 0xFF6010
        .equ    MapWidth, 0xFF99B6
        .equ    SpriteSlotCounter, 0xFF73A4
        .equ    SpriteSlotLow, 0xFF73A7
        .equ    ScreenOffsetX, 0x0B40EE
        .equ    ScreenOffsetY, 0x0B40F2
        .equ    Mul32, 0x073B18
        .equ    Short, 0x1000000        | NAME-Short:w: work RAM from $FF8000 as a short address
        .include "call_sites.inc"

|@ routine update_pickups
        entry   0x006D60
update_pickups:
        movem.l d2-d6/a2-a5,-(sp)
        addq.l  #1,PickupAnimClock
        moveq   #60,d0
        cmp.l   PickupAnimClock,d0
        bne.s   up_start
        clr.l   PickupAnimClock
up_start:
        moveq   #0,d3                   | i
        tst.l   PickupCount
        ble.w   up_return
up_loop:
        moveq   #0,d0
        move.w  d3,d0
        mulu.w  #40,d0
        lea     PickupList,a2
        adda.l  d0,a2
        move.l  8(a2),d0
        sub.l   CameraX-Short:w,d0
        move.l  d0,(a2)                 | ScreenX
        move.l  12(a2),d0
        sub.l   CameraY-Short:w,d0
        move.l  d0,4(a2)                | ScreenY
        moveq   #34,d1
        move.l  8(a2),d0
        add.l   d1,d0
        cmp.l   CameraX-Short:w,d0
        blt.w   up_timer
        move.l  CameraX,d0
        addi.l  #322,d0
        cmp.l   8(a2),d0
        blt.w   up_timer
        move.l  12(a2),d0
        add.l   d1,d0
        cmp.l   CameraY-Short:w,d0
        blt.w   up_timer
        move.l  CameraY,d0
        addi.l  #280,d0
        cmp.l   12(a2),d0
        blt.w   up_timer
        moveq   #49,d0
        cmp.l   20(a2),d0
        bge.s   up_tile
        addq.l  #1,20(a2)               | collect counter
up_tile:
        move.w  #0x4FB,d4
        cmpi.l  #1,16(a2)
        bne.s   up_kind2
        moveq   #29,d0
        cmp.l   PickupAnimClock,d0
        bge.s   up_kind2
        addq.l  #4,d4
up_kind2:
        cmpi.l  #2,16(a2)
        bne.s   up_kind3
        moveq   #20,d0
        add.l   d0,d4
        move.l  PickupAnimClock,d0
        moveq   #15,d1
        sub.l   d1,d0
        moveq   #14,d1
        cmp.l   d1,d0
        bhi.s   up_kind2_late
        addq.l  #4,d4
        bra.s   up_kind3
up_kind2_late:
        moveq   #44,d0
        cmp.l   PickupAnimClock,d0
        bge.s   up_kind3
        addq.l  #4,d4
up_kind3:
        cmpi.l  #3,16(a2)
        bne.s   up_collect
        moveq   #28,d0
        add.l   d0,d4
up_collect:
        moveq   #56,d0
        cmp.l   20(a2),d0
        blt.s   up_collect2
        tst.l   20(a2)
        beq.s   up_collect2
        move.w  #0x503,d4
up_collect2:
        move.l  20(a2),d0
        moveq   #57,d1
        sub.l   d1,d0
        moveq   #6,d1
        cmp.l   d1,d0
        bhi.s   up_collect3
        move.w  #0x50B,d4
up_collect3:
        move.l  20(a2),d0
        moveq   #64,d1
        sub.l   d1,d0
        moveq   #7,d1
        cmp.l   d1,d0
        bhi.s   up_blink
        move.w  #0x507,d4
up_blink:
        cmpi.l  #180,28(a2)
        ble.s   up_sprite
        btst    #0,31(a2)
        beq.s   up_timer
up_sprite:
        moveq   #0,d0
        move.b  SpriteSlotLow,d0
        move.l  d0,-(sp)                | link
        addq.l  #1,SpriteSlotCounter
        move.w  d4,d0
        ori.w   #0x2000,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | tile word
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
        site    0x006EDA
        jsr     0x001C6C:l
        lea     20(sp),sp
up_timer:
        tst.l   28(a2)
        ble.w   up_remove_test
        addq.l  #1,28(a2)               | PopTimer
        moveq   #1,d0
        cmp.l   32(a2),d0
        bne.s   up_drift_left
        btst    #0,31(a2)
        beq.s   up_drift_left
        addq.l  #1,8(a2)
up_drift_left:
        cmpi.l  #2,32(a2)
        bne.s   up_rise
        btst    #0,31(a2)
        beq.s   up_rise
        subq.l  #1,8(a2)
up_rise:
        moveq   #24,d0
        cmp.l   28(a2),d0
        blt.s   up_fall
        subq.l  #4,4(a2)
        subq.l  #4,12(a2)
        move.l  8(a2),d5
        asr.l   #4,d5                   | column
        move.l  12(a2),d0
        subq.l  #2,d0
        asr.l   #4,d0                   | row
        move.l  MapWidth-Short:w,-(sp)
        move.l  d0,-(sp)
        site    0x006F3E
        jsr     Mul32:l
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        cmpi.b  #1,0(a0,d5.l)
        bne.s   up_fall
        moveq   #25,d0
        move.l  d0,28(a2)               | stopped under a ceiling
up_fall:
        moveq   #25,d0
        cmp.l   28(a2),d0
        bge.w   up_remove_test
        addq.l  #4,4(a2)
        addq.l  #4,12(a2)
        move.l  8(a2),d5
        asr.l   #4,d5                   | column
        move.l  12(a2),d6
        subq.l  #2,d6
        asr.l   #4,d6
        addq.l  #1,d6                   | the row below
        movea.l #Mul32,a4
        move.l  MapWidth,-(sp)
        move.l  d6,-(sp)
        site    0x006F8C
        jsr     (a4)
        addq.l  #8,sp
        movea.l TileCodeMap,a3
        lea     0(a3,d0.l),a3
        move.b  0(a3,d5.l),d2           | c1
        move.l  MapWidth,d0
        move.l  d0,-(sp)
        move.l  d6,-(sp)
        site    0x006FA8
        jsr     (a4)                    | its product is not used
        addq.l  #8,sp
        move.b  1(a3,d5.l),d6           | c2
        moveq   #1,d1
        moveq   #6,d5
        move.b  d2,d0
        subq.b  #1,d0
        cmp.b   d1,d0
        bls.w   up_land                 | c1 is 1 or 2
        cmp.b   d5,d2
        beq.w   up_land
        move.b  d6,d0
        subq.b  #1,d0
        cmp.b   d1,d0
        bls.w   up_land
        cmp.b   d5,d6
        bne.w   up_remove_test
up_land:
        subq.l  #4,4(a2)
        subq.l  #4,12(a2)
        cmpi.l  #1,32(a2)
        bne.s   up_land_left
        btst    #0,31(a2)
        beq.s   up_land_left
        subq.l  #1,8(a2)
up_land_left:
        cmpi.l  #2,32(a2)
        bne.w   up_remove_test
        btst    #0,31(a2)
        beq.s   up_remove_test
        addq.l  #1,8(a2)
up_remove_test:
        moveq   #16,d1
        move.l  (a2),d0
        add.l   d1,d0
        cmpi.l  #368,d0
        bhi.s   up_remove
        cmpi.l  #239,28(a2)
        bgt.s   up_remove
        moveq   #70,d0
        cmp.l   20(a2),d0
        bge.s   up_next
        cmpi.l  #1,16(a2)
        bne.s   up_next
up_remove:
        cmpi.l  #1,36(a2)
        bne.s   up_do_remove
        lea     PickupKeyTable,a0
        moveq   #49,d0
up_key:
        tst.l   (a0)
        beq.s   up_key_store
        addq.l  #4,a0
        subq.w  #1,d0
        bpl.s   up_key
        bra.s   up_do_remove            | the table is full: the key is dropped
up_key_store:
        move.l  24(a2),(a0)
up_do_remove:
        move.w  d3,-(sp)
        clr.w   -(sp)
        site    0x00705A
        bsr.s   0x00707C
        subq.w  #1,d3
        subq.l  #1,PickupCount
        addq.l  #4,sp
up_next:
        addq.w  #1,d3
        moveq   #0,d0
        move.w  d3,d0
        cmp.l   PickupCount,d0
        blt.w   up_loop
up_return:
        movem.l (sp)+,d2-d6/a2-a5
        rts
|@ end
