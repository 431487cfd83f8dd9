| The checkpoint step of play_level, run by the tests as a routine of its
| own: entered where the scroll refresh falls into it, and ended by an RTS
| placed where the palette step begins.
        .set    LevelNumber, 0xFF9D12
        .set    CameraX, 0xFF911A
        .set    MapWidth, 0xFF99B6
        .set    LeftScrollLock, 0xFF6030
        .set    RightScrollLock, 0xFF9CF6
        .set    CurrentSlot, 0xFF910A
        .set    CheckpointIndex, 0xFF95E2
        .set    StartCheckpoint, 0xFF7476

| The player's world x of the current slot into (A0).
        .macro  slot_x
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87CE,a0
        .endm

| The level's right-edge adjustment: D1 = adj when LevelNumber = n.
        .macro  adjust n, reg, load
        moveq   #\n,\reg
        cmp.l   LevelNumber:l,\reg
        bne.s   1f
        \load
1:
        .endm

| One level block; r0..r10 are the eleven constant registers in load order.
        .macro  level n, set1, lock1, set2, lock2, set3, lock3, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10
        moveq   #\n,\r0
        cmp.l   LevelNumber:l,\r0
        bne.w   9f
        slot_x
        cmpi.l  #\set1,(a0)
        ble.s   1f
        tst.l   CheckpointIndex:l
        bgt.s   1f
        moveq   #1,\r1
        move.l  \r1,CheckpointIndex:l
1:
        slot_x
        cmpi.l  #\lock1,(a0)
        bgt.s   2f
        moveq   #1,\r2
        cmp.l   StartCheckpoint:l,\r2
        bne.s   2f
        move.l  \r2,LeftScrollLock:l
2:
        slot_x
        cmpi.l  #\set2,(a0)
        ble.s   3f
        moveq   #1,\r3
        cmp.l   CheckpointIndex:l,\r3
        blt.s   3f
        moveq   #2,\r4
        move.l  \r4,CheckpointIndex:l
3:
        slot_x
        cmpi.l  #\lock2,(a0)
        bgt.s   4f
        moveq   #2,\r5
        cmp.l   StartCheckpoint:l,\r5
        bne.s   4f
        moveq   #1,\r6
        move.l  \r6,LeftScrollLock:l
4:
        slot_x
        cmpi.l  #\set3,(a0)
        ble.s   5f
        moveq   #2,\r7
        cmp.l   CheckpointIndex:l,\r7
        blt.s   5f
        moveq   #3,\r8
        move.l  \r8,CheckpointIndex:l
5:
        slot_x
        cmpi.l  #\lock3,(a0)
        bgt.s   9f
        moveq   #3,\r9
        cmp.l   StartCheckpoint:l,\r9
        bne.s   9f
        moveq   #1,\r10
        move.l  \r10,LeftScrollLock:l
9:
        .endm

| Guards against a moved block: . is section-relative, so the distance from
| the entry is compared.
        .macro  at addr
        .if     . - checkpoint_step + 0x003E5E != \addr
        .error  "code moved"
        .endif
        .endm

        .org    0x003E5E
checkpoint_step:
        moveq   #0,d1
        adjust  2, d4, "moveq #-16,d1"
        adjust  3, d0, "move.l #-408,d1"
        adjust  5, d4, "move.l #-392,d1"
        adjust  8, d0, "moveq #-16,d1"
        adjust  10, d4, "move.l #-288,d1"
        adjust  12, d0, "move.l #-320,d1"
        clr.l   LeftScrollLock:l
        tst.l   CameraX:l
        bgt.s   cs_right
        moveq   #1,d4
        move.l  d4,LeftScrollLock:l
cs_right:
        clr.l   RightScrollLock:l
        move.l  MapWidth:l,d0
        lsl.l   #4,d0
        add.l   d1,d0
        addi.l  #-320,d0
        cmp.l   CameraX:l,d0
        bge.s   cs_levels
        moveq   #1,d0
        move.l  d0,RightScrollLock:l
cs_levels:
        at      0x003EF4
        level   1, 1103, 1104, 2111, 2112, 3167, 3168, d1,d4,d0,d1,d4,d0,d1,d4,d0,d1,d4
        level   2, 1375, 1136, 2143, 2144, 3183, 3184, d0,d1,d4,d0,d1,d4,d0,d1,d4,d0,d1
        level   3, 1135, 1136, 2143, 2144, 3135, 3136, d4,d0,d1,d4,d0,d1,d4,d0,d1,d4,d0
        level   4, 1359, 1088, 2239, 2128, 3167, 3168, d1,d4,d0,d1,d4,d0,d1,d4,d0,d1,d4
        level   5, 1119, 1120, 2239, 2128, 3167, 3168, d0,d1,d4,d0,d1,d4,d0,d1,d4,d0,d1
        level   6, 1119, 1120, 2143, 2144, 3167, 3168, d4,d0,d1,d4,d0,d1,d4,d0,d1,d4,d0
        level   7, 1119, 1120, 2143, 2144, 3167, 3168, d1,d4,d0,d1,d4,d0,d1,d4,d0,d1,d4
        level   8, 1103, 1104, 2127, 2128, 3167, 3168, d0,d1,d4,d0,d1,d4,d0,d1,d4,d0,d1
        level   9, 1199, 1120, 2143, 2144, 3167, 3168, d4,d0,d1,d4,d0,d1,d4,d0,d1,d4,d0
        level   10, 1119, 1120, 2143, 2144, 3167, 3168, d1,d4,d0,d1,d4,d0,d1,d4,d0,d1,d4
        level   11, 1119, 1120, 2143, 2144, 3167, 3168, d0,d1,d4,d0,d1,d4,d0,d1,d4,d0,d1
        at      0x004BAC
        level   12, 1119, 1120, 2143, 2144, 3167, 3168, d4,d0,d1,d4,d0,d1,d4,d0,d1,d4,d0
        at      0x004CD4
        rts
