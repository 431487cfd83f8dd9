| update_platforms: steps each platform's phase, moves it with its rider and
| the view, draws it and removes the finished or passed ones. The 68000
| version of the native routine; "site" proves every call at its address, and
| the NOP runs placed after unconditional branches (never executed) fill the
| room before them.
        .include "call_sites.inc"
        .equ    PlatformList, 0xFF88EA
        .equ    PlatformCount, 0xFF5EFE
        .equ    PlatformKeyTable, 0xFF5E2E
        .equ    CurrentSlot, 0xFF910A
        .equ    PlayerSlots, 0xFF87C6
        .equ    CameraX, 0xFF911A
        .equ    CameraY, 0xFF88E6
        .equ    ScrollX, 0xFF87BA
        .equ    ScrollY, 0xFF9D1A
        .equ    SpawnScrollX, 0xFF910E
        .equ    SpawnScrollY, 0xFF73A8
        .equ    SubAreaFlag, 0xFF5F16
        .equ    ScrollUpLine, 0xFF73A0
        .equ    CameraMinY, 0xFF9D16
        .equ    CameraMaxY, 0xFF5FF8
        .equ    ScrollDownLock, 0xFF87B2
        .equ    RightScrollLock, 0xFF9CF6
        .equ    LeftScrollLock, 0xFF6030
        .equ    SpriteSlotCounter, 0xFF73A4
        .equ    SpriteSlotLow, 0xFF73A7
        .equ    ScreenOffsetXLong, 0x0B40EC
        .equ    ScreenOffsetX, 0x0B40EE
        .equ    ScreenOffsetY, 0x0B40F2
        .equ    Short, 0x1000000        | NAME-Short:w: work RAM from $FF8000 as a short address

|@ routine update_platforms
        entry   0x007D00
update_platforms:
        movem.l d2-d6/a2,-(sp)
        clr.l   CurrentSlot-Short:w             | the rider is always slot 0
        moveq   #0,d3                   | i
        tst.l   PlatformCount
        ble.w   pl_return
pl_loop:
        move.w  d3,d0
        mulu.w  #52,d0
        lea     PlatformList-Short:w,a2
        adda.l  d0,a2
        moveq   #0,d5                   | removal flag
        move.l  #0x51B,d4               | tile of kinds 1 and 2
| Kind 1: the touched platform's seven frames and the rider's request.
        moveq   #1,d0
        cmp.l   24(a2),d0
        bne.s   pl_kind2
        moveq   #7,d0
        cmp.l   32(a2),d0
        bne.s   pl_k1_phase
        move.l  CurrentSlot-Short:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots-Short:w,a0
        adda.l  d1,a0
        moveq   #1,d0
        move.l  d0,112(a0)
pl_k1_phase:
        tst.l   32(a2)
        ble.s   pl_kind2
        move.l  #0x51F,d4
        addq.l  #1,32(a2)
        moveq   #7,d0
        cmp.l   32(a2),d0
        bge.s   pl_kind2
        clr.l   32(a2)
| Kind 2: three tiles over the run, then the removal.
pl_kind2:
        moveq   #2,d0
        cmp.l   24(a2),d0
        bne.s   pl_kind3
        move.l  #0x523,d4
        tst.l   32(a2)
        ble.s   pl_k2_tiles
        addq.l  #1,32(a2)
pl_k2_tiles:
        move.l  32(a2),d0
        subq.l  #2,d0
        moveq   #4,d1
        cmp.l   d1,d0
        bhi.s   pl_k2_second
        move.l  #0x503,d4
pl_k2_second:
        move.l  32(a2),d0
        subq.l  #7,d0
        moveq   #6,d1
        cmp.l   d1,d0
        bhi.s   pl_k2_third
        move.l  #0x50B,d4
pl_k2_third:
        move.l  32(a2),d0
        moveq   #14,d1
        sub.l   d1,d0
        moveq   #7,d1
        cmp.l   d1,d0
        bhi.s   pl_k2_end
        move.l  #0x507,d4
pl_k2_end:
        moveq   #21,d0
        cmp.l   32(a2),d0
        bne.s   pl_kind3
        moveq   #1,d5
| Kind 3: up and down, carrying the rider; going down it pulls the view.
pl_kind3:
        moveq   #3,d0
        cmp.l   24(a2),d0
        bne.w   pl_kind4
        addq.l  #1,32(a2)
        moveq   #1,d6                   | d
        moveq   #64,d0
        cmp.l   32(a2),d0
        bge.s   pl_k3_wrap
        moveq   #-1,d6
pl_k3_wrap:
        cmpi.l  #127,32(a2)
        ble.s   pl_k3_odd
        clr.l   32(a2)
pl_k3_odd:
        btst    #0,35(a2)
        beq.w   pl_screen
        sub.l   d6,12(a2)
        moveq   #1,d0
        cmp.l   36(a2),d0
        bne.w   pl_kind4
        move.l  CurrentSlot-Short:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots-Short:w,a0
        adda.l  d1,a0
        sub.l   d6,12(a0)
        moveq   #-1,d0
        cmp.l   d6,d0
        bne.w   pl_kind4
        tst.l   SubAreaFlag
        bne.s   pl_v_down
        move.l  CurrentSlot-Short:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots-Short:w,a0
        adda.l  d1,a0
        move.l  4(a0),d0
        cmp.l   ScrollUpLine,d0
        bgt.s   pl_v_down
        move.l  CameraY-Short:w,d1
        cmp.l   CameraMinY-Short:w,d1
        ble.s   pl_v_down
        addi.l  #200,d1
        cmp.l   12(a0),d1
        blt.s   pl_v_down
        subq.l  #1,ScrollY-Short:w
        subq.l  #1,SpawnScrollY
        subq.l  #1,CameraY-Short:w
        bra.w   pl_kind4
        .fill   19,2,0x4E71
pl_v_down:
        move.l  CurrentSlot-Short:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots-Short:w,a0
        adda.l  d1,a0
        moveq   #115,d0
        cmp.l   4(a0),d0
        bge.s   pl_kind4
        move.l  CameraY-Short:w,d0
        cmp.l   CameraMaxY,d0
        bge.s   pl_kind4
        tst.l   ScrollDownLock-Short:w
        bne.s   pl_kind4
        addq.l  #1,ScrollY-Short:w
        addq.l  #1,SpawnScrollY
        addq.l  #1,CameraY-Short:w
| Kind 4: right and back, carrying the rider and the view.
pl_kind4:
        moveq   #4,d0
        cmp.l   24(a2),d0
        bne.w   pl_screen
        addq.l  #1,32(a2)
        moveq   #1,d6
        moveq   #96,d0
        cmp.l   32(a2),d0
        bge.s   pl_k4_wrap
        moveq   #-1,d6
pl_k4_wrap:
        cmpi.l  #191,32(a2)
        ble.s   pl_k4_odd
        clr.l   32(a2)
pl_k4_odd:
        btst    #0,35(a2)
        beq.w   pl_screen
        add.l   d6,8(a2)
        moveq   #1,d0
        cmp.l   36(a2),d0
        bne.w   pl_screen
        move.l  CurrentSlot-Short:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots-Short:w,a0
        adda.l  d1,a0
        add.l   d6,8(a0)
        moveq   #1,d0
        cmp.l   d6,d0
        bne.s   pl_h_left
        move.l  CurrentSlot-Short:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots-Short:w,a0
        adda.l  d1,a0
        move.l  ScreenOffsetXLong,d0
        add.l   CameraX-Short:w,d0
        moveq   #96,d1
        add.l   d1,d0
        cmp.l   8(a0),d0
        bgt.s   pl_h_left               | the rider is short of the line
        tst.l   RightScrollLock-Short:w
        bne.s   pl_h_left
        moveq   #48,d0
        add.l   CameraX-Short:w,d0
        cmp.l   8(a0),d0
        bgt.s   pl_h_left
        subq.l  #1,ScrollX-Short:w
        subq.l  #1,SpawnScrollX-Short:w
        addq.l  #1,CameraX-Short:w
pl_h_left:
        moveq   #-1,d0
        cmp.l   d6,d0
        bne.s   pl_screen
        move.l  CurrentSlot-Short:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots-Short:w,a0
        adda.l  d1,a0
        move.l  ScreenOffsetXLong,d0
        add.l   CameraX-Short:w,d0
        moveq   #96,d1
        add.l   d1,d0
        cmp.l   8(a0),d0
        ble.s   pl_screen               | the rider is not short of the line
        tst.l   LeftScrollLock
        bne.s   pl_screen
        move.l  CameraX-Short:w,d0
        addi.l  #288,d0
        cmp.l   8(a0),d0
        ble.s   pl_screen
        addq.l  #1,ScrollX-Short:w
        addq.l  #1,SpawnScrollX-Short:w
        subq.l  #1,CameraX-Short:w
| Screen position, kept in D2 and D6 for the first sprite form.
pl_screen:
        move.l  8(a2),d2
        sub.l   CameraX-Short:w,d2
        move.l  d2,(a2)
        move.l  12(a2),d6
        sub.l   CameraY-Short:w,d6
        move.l  d6,4(a2)
        move.l  24(a2),d0
        subq.l  #1,d0
        moveq   #1,d1
        cmp.l   d1,d0
        bhi.w   pl_form2
        moveq   #0,d0
        move.b  SpriteSlotLow,d0
        move.l  d0,-(sp)                | link
        addq.l  #1,SpriteSlotCounter
        moveq   #0,d1
        move.w  d4,d1
        ori.w   #0x2000,d1
        move.l  d1,-(sp)                | tile word
        moveq   #5,d0
        move.l  d0,-(sp)                | size
        move.w  d6,d0
        sub.w   ScreenOffsetY,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | y
        move.w  d2,d0
        sub.w   ScreenOffsetX,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | x
        site    0x00801C
        jsr     0x001C6C:l
        lea     20(sp),sp
pl_form2:
        move.l  24(a2),d0
        subq.l  #3,d0
        moveq   #1,d1
        cmp.l   d1,d0
        bhi.s   pl_remove_test
        moveq   #0,d0
        move.b  SpriteSlotLow,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter
        moveq   #0,d1
        move.w  22(a2),d1
        ori.w   #0x2000,d1
        move.l  d1,-(sp)
        moveq   #13,d0
        move.l  d0,-(sp)
        move.w  6(a2),d0
        sub.w   ScreenOffsetY,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a2),d0
        sub.w   ScreenOffsetX,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        site    0x00806E
        jsr     0x001C6C:l
        lea     20(sp),sp
pl_remove_test:
        moveq   #16,d0
        add.l   (a2),d0
        cmpi.l  #400,d0
        bhi.s   pl_remove
        moveq   #1,d0
        cmp.l   d5,d0
        bne.s   pl_next
pl_remove:
        moveq   #1,d0
        cmp.l   48(a2),d0
        bne.s   pl_do_remove
        lea     PlatformKeyTable,a0
        moveq   #49,d1
pl_key:
        tst.l   (a0)
        beq.s   pl_key_store
        addq.l  #4,a0
        subq.w  #1,d1
        bpl.s   pl_key
        bra.s   pl_do_remove            | the table is full: the key is dropped
pl_key_store:
        move.l  44(a2),(a0)
pl_do_remove:
        move.w  d3,-(sp)
        clr.w   -(sp)
        site    0x0080AE
        bsr.s   0x0080D0
        subq.w  #1,d3
        subq.l  #1,PlatformCount
        addq.l  #4,sp
pl_next:
        addq.w  #1,d3
        moveq   #0,d0
        move.w  d3,d0
        cmp.l   PlatformCount,d0
        blt.w   pl_loop
pl_return:
        movem.l (sp)+,d2-d6/a2
        rts
|@ end

        .org    0x0B40EC
        .long   0x00000008
        .long   0x00000010
