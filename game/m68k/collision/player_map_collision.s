| player_map_collision: the current player against the tile-code map (the
| sideways step taken back at walls, the settling loop with its code-2/3
| probes and floor probes, the head check). The 68000 version of the native
| routine; "pad" and "site" hold every call at its fixed address.
        .include "call_sites.inc"
        .equ    PlayerSlots, 0xFF87C6
        .equ    CurrentSlot, 0xFF910A
        .equ    PlayerCount, 0xFF6054
        .equ    TileCodeMap, 0xFF6010
        .equ    MapWidth, 0xFF99B6
        .equ    MapHeight, 0xFF7388
        .equ    CameraX, 0xFF911A
        .equ    CameraY, 0xFF88E6
        .equ    ScrollX, 0xFF87BA
        .equ    ScrollY, 0xFF9D1A
        .equ    SpawnScrollX, 0xFF910E
        .equ    SpawnScrollY, 0xFF73A8
        .equ    LevelResult, 0xFF601C
        .equ    LeftScrollLock, 0xFF6030
        .equ    RightScrollLock, 0xFF9CF6
        .equ    SubAreaFlag, 0xFF5F16   | VerticalScrollMode
        .equ    ScrollUpLine, 0xFF73A0
        .equ    CameraMinY, 0xFF9D16
        .equ    SubAreaMark, 0xFF5F2E   | FloorCode4State (byte)
        .equ    ScreenOffsetXLong, 0x0B40EC
        .equ    MoveRightLimit, 0x0B40F4
        .equ    Mul32, 0x073B18

| Frame after the register save: the return address at 84(sp); locals
| 46 CameraMinY copy, 50 ScrollUpLine copy, 54 VerticalScrollMode copy,
| 59 FloorCode4State copy (byte), 60 map pointer copy, 64 address of the
| slot's x, 68 slot address, 72 code-2/3 flag, 76 settled flag, 80 blocked
| flag; the spare word at 44 counts the passes of the settling loop.

|@ routine player_map_collision
        entry   0x0081A8
player_map_collision:
        suba.w  #40,sp
        movem.l d2-d7/a2-a6,-(sp)
        moveq   #0,d6                   | the other slot
        tst.l   CurrentSlot
        bne.s   pm_slot
        moveq   #2,d0
        cmp.l   PlayerCount,d0
        bne.s   pm_slot
        move.b  #1,d6
pm_slot:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a0
        adda.l  d1,a0
        lea     8(a0),a2                | x
        lea     12(a0),a1               | y
        move.l  (a1),d0
        addq.l  #4,d0
        asr.l   #4,d0
        movea.l d0,a6                   | head row
        moveq   #0,d5                   | blocked
        tst.l   16(a0)
        bne.w   pm_right
| Left wall test.
        move.l  (a2),d3
        addq.l  #4,d3
        asr.l   #4,d3                   | column
        move.l  (a1),d4
        moveq   #12,d0
        add.l   d0,d4
        asr.l   #4,d4                   | row
        movea.l d4,a6
        movea.l #Mul32,a2
        move.l  MapWidth,-(sp)
        move.l  d4,d0
        addq.l  #1,d0
        move.l  d0,-(sp)
        pad     0x00821C
        site    0x00821C
        jsr     (a2)
        addq.l  #8,sp
        movea.l TileCodeMap,a4
        lea     0(a4,d0.l),a3
        move.b  0(a3,d3.l),d7           | lower cell
        move.l  MapWidth,-(sp)
        move.l  d4,-(sp)
        pad     0x008236
        site    0x008236
        jsr     (a2)
        addq.l  #8,sp
        lea     0(a4,d0.l),a3
        move.b  0(a3,d3.l),d2           | upper cell
        cmpi.b  #1,d7
        beq.s   pm_lset
        cmpi.b  #18,d7
        beq.s   pm_lset
        cmpi.b  #4,d7
        beq.s   pm_lset
        cmpi.b  #1,d2
        beq.s   pm_lset
        cmpi.b  #18,d2
        beq.s   pm_lset
        cmpi.b  #4,d2
        bne.s   pm_ltest
pm_lset:
        moveq   #1,d5
pm_ltest:
        cmpi.l  #1,d5
        bne.w   pm_pre
        cmpi.b  #18,d7
        beq.s   pm_l18
        cmpi.b  #18,d2
        bne.s   pm_lback
pm_l18:
        moveq   #1,d0
        move.l  d0,LevelResult
pm_lback:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a1
        move.l  CameraX,d0
        moveq   #48,d3
        add.l   d3,d0
        cmp.l   8(a1,d1.l),d0
        bge.s   pm_lview
        addq.l  #2,8(a1,d1.l)
pm_lview:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        move.l  ScreenOffsetXLong,d0
        add.l   CameraX,d0
        moveq   #96,d3
        add.l   d3,d0
        cmp.l   8(a1,d1.l),d0
        ble.w   pm_pre
        tst.l   LeftScrollLock
        bne.w   pm_pre
        move.l  CameraX,d0
        addi.l  #288,d0
        move.l  d6,d3
        lsl.l   #3,d3
        add.l   d6,d3
        lsl.l   #4,d3
        cmp.l   8(a1,d3.l),d0
        ble.w   pm_pre
        subq.l  #2,ScrollX
        subq.l  #2,SpawnScrollX
        addq.l  #2,CameraX
        bra.w   pm_pre
| Right wall test.
pm_right:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a0
        cmpi.l  #1,16(a0,d1.l)
        bne.w   pm_pre
        move.l  (a2),d3
        addq.l  #2,d3
        asr.l   #4,d3                   | column
        move.l  (a1),d4
        moveq   #12,d0
        add.l   d0,d4
        asr.l   #4,d4                   | row
        movea.l d4,a6
        movea.l #Mul32,a3
        move.l  MapWidth,-(sp)
        move.l  d4,d0
        addq.l  #1,d0
        move.l  d0,-(sp)
        pad     0x008356
        site    0x008356
        jsr     (a3)
        addq.l  #8,sp
        movea.l TileCodeMap,a4
        lea     0(a4,d0.l),a2
        move.b  1(a2,d3.l),d7           | lower cell
        move.l  MapWidth,-(sp)
        move.l  d4,-(sp)
        pad     0x008370
        site    0x008370
        jsr     (a3)
        addq.l  #8,sp
        lea     0(a4,d0.l),a2
        move.b  1(a2,d3.l),d2           | upper cell
        cmpi.b  #1,d7
        beq.s   pm_rset
        cmpi.b  #18,d7
        beq.s   pm_rset
        cmpi.b  #4,d7
        beq.s   pm_rset
        cmpi.b  #1,d2
        beq.s   pm_rset
        cmpi.b  #18,d2
        beq.s   pm_rset
        cmpi.b  #4,d2
        bne.s   pm_rtest
pm_rset:
        moveq   #1,d5
pm_rtest:
        moveq   #1,d0
        cmp.l   d5,d0
        bne.w   pm_pre
        cmpi.b  #18,d7
        beq.s   pm_r18
        cmpi.b  #18,d2
        bne.s   pm_rback
pm_r18:
        moveq   #1,d0
        move.l  d0,LevelResult
pm_rback:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a1
        move.l  MoveRightLimit,d0
        add.l   CameraX,d0
        cmp.l   8(a1,d1.l),d0
        ble.s   pm_rview
        subq.l  #2,8(a1,d1.l)
pm_rview:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        move.l  ScreenOffsetXLong,d0
        add.l   CameraX,d0
        moveq   #96,d3
        add.l   d3,d0
        cmp.l   8(a1,d1.l),d0
        bgt.s   pm_pre
        tst.l   RightScrollLock
        bne.s   pm_pre
        move.l  CameraX,d0
        moveq   #48,d3
        add.l   d3,d0
        move.l  d6,d3
        lsl.l   #3,d3
        add.l   d6,d3
        lsl.l   #4,d3
        cmp.l   8(a1,d3.l),d0
        bgt.s   pm_pre
        addq.l  #2,ScrollX
        addq.l  #2,SpawnScrollX
        subq.l  #2,CameraX
| Preconditions of the settling loop.
pm_pre:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a0
        adda.l  d1,a0
        cmpi.l  #1,44(a0)
        bne.w   pm_head
        moveq   #-16,d0
        cmp.l   4(a0),d0
        bgt.w   pm_head
        move.l  12(a0),d0
        moveq   #32,d1
        add.l   d1,d0
        move.l  MapHeight,d1
        lsl.l   #4,d1
        cmp.l   d0,d1
        ble.w   pm_head
| Set-up of the loop.
        clr.l   76(sp)                  | settled
        clr.l   76(a0)
        clr.w   44(sp)                  | passes
        move.l  CurrentSlot,d4
        move.l  d4,d0
        lsl.l   #3,d0
        add.l   d4,d0
        lsl.l   #4,d0
        lea     PlayerSlots,a0
        adda.l  d0,a0
        move.l  a0,68(sp)
        addq.l  #8,a0
        move.l  a0,64(sp)
        movea.l MapWidth,a5
        move.l  TileCodeMap,60(sp)
        move.b  SubAreaMark,59(sp)
        move.l  SubAreaFlag,54(sp)
        move.l  ScrollUpLine,50(sp)
        move.l  CameraMinY,46(sp)
| Loop head: the code-2 line descending to the right.
pm_pass:
        clr.l   80(sp)                  | blocked
        clr.l   72(sp)                  | code 2/3
        movea.l 68(sp),a2
        lea     12(a2),a2
        movea.l #Mul32,a3
        move.l  (a2),d1
        moveq   #12,d0
        sub.l   d0,d1
        asr.l   #4,d1
        addq.l  #2,d1
        movea.l 64(sp),a0
        move.l  (a0),d3
        addq.l  #8,d3
        asr.l   #4,d3
        move.l  a5,-(sp)
        move.l  d1,-(sp)
        pad     0x008508
        site    0x008508
        jsr     (a3)
        addq.l  #8,sp
        movea.l 60(sp),a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d7           | probe 1
        move.l  (a2),d1
        subq.l  #8,d1
        asr.l   #4,d1
        addq.l  #2,d1
        movea.l 64(sp),a0
        move.l  (a0),d3
        moveq   #12,d0
        add.l   d0,d3
        asr.l   #4,d3
        move.l  a5,-(sp)
        move.l  d1,-(sp)
        pad     0x008530
        site    0x008530
        jsr     (a3)
        addq.l  #8,sp
        movea.l 60(sp),a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d6           | probe 2
        move.l  (a2),d1
        subq.l  #4,d1
        asr.l   #4,d1
        addq.l  #2,d1
        movea.l 64(sp),a0
        move.l  (a0),d3
        moveq   #16,d0
        add.l   d0,d3
        asr.l   #4,d3
        move.l  a5,-(sp)
        move.l  d1,-(sp)
        pad     0x008556
        site    0x008556
        jsr     (a3)
        addq.l  #8,sp
        movea.l 60(sp),a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d5           | probe 3
        move.l  (a2),d1
        subq.l  #1,d1
        asr.l   #4,d1
        addq.l  #2,d1
        movea.l 64(sp),a0
        move.l  (a0),d3
        moveq   #18,d0
        add.l   d0,d3
        asr.l   #4,d3
        move.l  a5,-(sp)
        move.l  d1,-(sp)
        pad     0x00857C
        site    0x00857C
        jsr     (a3)
        addq.l  #8,sp
        movea.l 60(sp),a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d0           | probe 4
        moveq   #2,d1
        cmp.b   d1,d7
        beq.s   pm_two
        cmp.b   d1,d6
        beq.s   pm_two
        cmp.b   d1,d5
        beq.s   pm_two
        cmp.b   d1,d0
        bne.s   pm_line3
pm_two:
        moveq   #1,d1
        move.l  d1,72(sp)
| The code-3 line descending to the left.
pm_line3:
        move.l  d4,d0
        lsl.l   #3,d0
        add.l   d4,d0
        lsl.l   #4,d0
        lea     PlayerSlots,a2
        adda.l  d0,a2
        lea     12(a2),a3               | y
        addq.l  #8,a2                   | x
        movea.l #Mul32,a4
        move.l  60(sp),d2               | map pointer
        move.l  (a3),d1
        moveq   #12,d0
        sub.l   d0,d1
        asr.l   #4,d1
        addq.l  #2,d1
        move.l  (a2),d3
        moveq   #16,d0
        add.l   d0,d3
        asr.l   #4,d3
        move.l  a5,-(sp)
        move.l  d1,-(sp)
        pad     0x0085D8
        site    0x0085D8
        jsr     (a4)
        addq.l  #8,sp
        movea.l d2,a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d7           | probe 5
        move.l  (a3),d1
        subq.l  #8,d1
        asr.l   #4,d1
        addq.l  #2,d1
        move.l  (a2),d3
        moveq   #12,d0
        add.l   d0,d3
        asr.l   #4,d3
        move.l  a5,-(sp)
        move.l  d1,-(sp)
        pad     0x0085FC
        site    0x0085FC
        jsr     (a4)
        addq.l  #8,sp
        movea.l d2,a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d6           | probe 6
        move.l  (a3),d1
        subq.l  #4,d1
        asr.l   #4,d1
        addq.l  #2,d1
        move.l  (a2),d3
        addq.l  #8,d3
        asr.l   #4,d3
        move.l  a5,-(sp)
        move.l  d1,-(sp)
        pad     0x00861C
        site    0x00861C
        jsr     (a4)
        addq.l  #8,sp
        movea.l d2,a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d5           | probe 7
        move.l  (a3),d1
        subq.l  #1,d1
        asr.l   #4,d1
        addq.l  #2,d1
        move.l  (a2),d3
        addq.l  #4,d3
        asr.l   #4,d3
        move.l  a5,-(sp)
        move.l  d1,-(sp)
        pad     0x00863C
        site    0x00863C
        jsr     (a4)
        addq.l  #8,sp
        movea.l d2,a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d0           | probe 8
        cmpi.b  #3,d7
        beq.s   pm_three
        cmpi.b  #3,d6
        beq.s   pm_three
        cmpi.b  #3,d5
        beq.s   pm_three
        cmpi.b  #3,d0
        bne.s   pm_exit_test
pm_three:
        moveq   #1,d0
        move.l  d0,72(sp)
| Loop exit test: no code-2/3 hit and y not 1-3 pixels past a row.
pm_exit_test:
        tst.l   72(sp)
        bne.s   pm_floor
        move.l  d4,d0
        lsl.l   #3,d0
        add.l   d4,d0
        lsl.l   #4,d0
        lea     PlayerSlots,a0
        adda.l  d0,a0
        move.l  12(a0),d0
        bpl.s   pm_trunc
        moveq   #15,d1
        add.l   d1,d0
pm_trunc:
        andi.l  #0xFFFFFFF0,d0
        move.l  12(a0),d1
        sub.l   d0,d1
        subq.l  #1,d1
        moveq   #2,d0
        cmp.l   d1,d0
        bcs.w   pm_head
| Floor probes, two rows below the row of y.
pm_floor:
        move.l  d4,d0
        lsl.l   #3,d0
        add.l   d4,d0
        lsl.l   #4,d0
        lea     PlayerSlots,a0
        adda.l  d0,a0
        move.l  12(a0),d3
        asr.l   #4,d3                   | floor row
        cmpi.l  #1,52(a0)
        bne.s   pm_col7
        move.l  8(a0),d2
        addq.l  #4,d2
        bra.s   pm_col1
pm_col7:
        move.l  8(a0),d2
        addq.l  #7,d2
pm_col1:
        asr.l   #4,d2
        move.l  a5,-(sp)
        move.l  d3,d0
        addq.l  #2,d0
        move.l  d0,-(sp)
        pad     0x0086F6
        site    0x0086F6
        jsr     Mul32:l
        addq.l  #8,sp
        movea.l 60(sp),a0
        adda.l  d0,a0
        move.b  0(a0,d2.l),d7           | c1
        move.l  d4,d0
        lsl.l   #3,d0
        add.l   d4,d0
        lsl.l   #4,d0
        lea     PlayerSlots,a0
        adda.l  d0,a0
        cmpi.l  #1,52(a0)
        bne.s   pm_col2b
        move.l  8(a0),d2
        addq.l  #2,d2
        bra.s   pm_col2
pm_col2b:
        move.l  8(a0),d2
        addq.l  #2,d2
pm_col2:
        asr.l   #4,d2
        move.l  a5,-(sp)
        move.l  d3,d0
        addq.l  #2,d0
        move.l  d0,-(sp)
        pad     0x00874A
        site    0x00874A
        jsr     Mul32:l
        addq.l  #8,sp
        movea.l 60(sp),a0
        adda.l  d0,a0
        move.b  1(a0,d2.l),d6           | c2
| Blocked test.
        cmpi.b  #1,d7
        beq.s   pm_c1hit
        cmpi.b  #6,d7
        beq.s   pm_c1hit
        cmpi.b  #18,d7
        beq.s   pm_c1hit
        cmpi.b  #4,d7
        bne.s   pm_c2test
pm_c1hit:
        cmpi.b  #2,d7
        bra.s   pm_blocked
pm_c2test:
        cmpi.b  #1,d6
        beq.s   pm_c2hit
        cmpi.b  #6,d6
        beq.s   pm_c2hit
        cmpi.b  #18,d6
        beq.s   pm_c2hit
        cmpi.b  #4,d6
        bne.s   pm_flag23
pm_c2hit:
        cmpi.b  #2,d6
        bra.s   pm_blocked
pm_flag23:
        cmpi.l  #1,72(sp)
        bne.s   pm_isblocked
pm_blocked:
        moveq   #1,d0
        move.l  d0,80(sp)
pm_isblocked:
        cmpi.l  #1,80(sp)
        bne.w   pm_cond
| Push-up of a blocked pass.
        cmpi.b  #18,d7
        beq.s   pm_f18
        cmpi.b  #18,d6
        bne.s   pm_f4
pm_f18:
        moveq   #1,d0
        move.l  d0,LevelResult
pm_f4:
        move.l  d4,d0
        lsl.l   #3,d0
        add.l   d4,d0
        lsl.l   #4,d0
        lea     PlayerSlots,a0
        adda.l  d0,a0
        cmpi.b  #4,d7
        beq.s   pm_f4hit
        cmpi.b  #4,d6
        bne.s   pm_lift
pm_f4hit:
        cmpi.l  #1,48(a0)
        bne.s   pm_lift
        cmpi.b  #2,59(sp)
        beq.s   pm_lift
        moveq   #2,d0
        move.l  d0,LevelResult
pm_lift:
        subq.l  #1,12(a0)
        moveq   #1,d0
        move.l  d0,76(a0)
        tst.l   72(a0)
        bne.s   pm_view
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d0,d1
        bcc.s   pm_view
        clr.l   64(a0)
pm_view:
        tst.l   54(sp)
        bne.s   pm_stand
        move.l  50(sp),d0
        cmp.l   4(a0),d0
        blt.s   pm_stand
        move.l  46(sp),d0
        cmp.l   CameraY,d0
        bge.s   pm_stand
        move.l  CameraY,d0
        addi.l  #200,d0
        cmp.l   12(a0),d0
        blt.s   pm_stand
        subq.l  #1,ScrollY
        subq.l  #1,SpawnScrollY
        subq.l  #1,CameraY
pm_stand:
        cmpi.l  #1,28(a0)
        beq.s   pm_cond
        moveq   #1,d0
        move.l  d0,32(a0)
| Loop condition; a code-2/3 run that never ends stops after 64 passes.
pm_cond:
        tst.l   80(sp)
        bne.s   pm_settled
        moveq   #1,d0
        move.l  d0,76(sp)
pm_settled:
        tst.l   76(sp)
        bne.s   pm_head
        addq.w  #1,44(sp)
        cmpi.w  #64,44(sp)
        bcs.w   pm_pass
| Head check after a rise.
pm_head:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a2
        adda.l  d1,a2
        cmpi.l  #1,20(a2)
        bne.w   pm_exit
        clr.l   80(sp)
        move.l  8(a2),d3
        addq.l  #8,d3
        asr.l   #4,d3                   | column R
        move.l  8(a2),d2
        asr.l   #4,d2                   | column L
        movea.l #Mul32,a3
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        pad     0x0088EA
        site    0x0088EA
        jsr     (a3)
        addq.l  #8,sp
        movea.l TileCodeMap,a0
        adda.l  d0,a0
        move.b  0(a0,d3.l),d7           | h1
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        pad     0x008906
        site    0x008906
        jsr     (a3)
        addq.l  #8,sp
        move.b  1(a0,d2.l),d6           | h2
        move.l  12(a2),d0
        asr.l   #4,d0
        movea.l d0,a6
        move.l  MapWidth,-(sp)
        move.l  d0,-(sp)
        pad     0x008920
        site    0x008920
        jsr     (a3)
        addq.l  #4,sp
        move.l  MapWidth,(sp)
        move.l  a6,-(sp)
        pad     0x00892C
        site    0x00892C
        jsr     (a3)
        addq.l  #8,sp
        cmpi.b  #1,d7
        beq.s   pm_hhit
        cmpi.b  #18,d7
        beq.s   pm_hhit
        cmpi.b  #1,d6
        beq.s   pm_hhit
        cmpi.b  #18,d6
        bne.s   pm_hread
pm_hhit:
        moveq   #1,d0
        move.l  d0,80(sp)
pm_hread:
        moveq   #1,d0
        cmp.l   80(sp),d0
        bne.s   pm_exit
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a0
        adda.l  d1,a0
        addq.l  #4,12(a0)
        clr.l   32(a0)
        clr.l   112(a0)
        cmpi.b  #18,d7
        beq.s   pm_h18
        cmpi.b  #18,d6
        bne.s   pm_exit
pm_h18:
        moveq   #1,d0
        move.l  d0,LevelResult
| Exit.
pm_exit:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a0
        adda.l  d1,a0
        moveq   #2,d0
        move.l  d0,16(a0)
        move.l  d0,20(a0)
        movem.l (sp)+,d2-d7/a2-a6
        adda.w  #40,sp
        rts
|@ end

| The ROM's screen offsets and the right-hand move limit.
        .org    0x0B40EC
        .long   8                       | ScreenOffsetX
        .long   16                      | ScreenOffsetY
        .long   256                     | MoveRightLimit
