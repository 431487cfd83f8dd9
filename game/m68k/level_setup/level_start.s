| setup_level: one attempt at a level (or at its sub-area) made ready for
| play: the object lists emptied, the player slots reset, the spawn key
| tables cleared, the map chosen, then the set-up chain and plane B drawn.
| select_level_start: where the attempt begins (start cell, view origins,
| camera, scroll and the players' positions), from the level, the way the
| last attempt ended and the checkpoint to restart from.
        .include "call_sites.inc"

        .equ    LevelNumber, 0xFF9D12
        .equ    LevelResult, 0xFF601C
        .equ    CheckpointIndex, 0xFF95E2
        .equ    CheckpointRestart, 0xFF5F12
        .equ    StartCheckpoint, 0xFF7476
        .equ    CurrentSlot, 0xFF910A
        .equ    PlayerCount, 0xFF6054
        .equ    PlayerSlots, 0xFF87C6
        .equ    Slot0State, 0xFF8822
        .equ    CameraMinY, 0xFF9D16
        .equ    PickupIndex, 0xFF91E6
        .equ    PickupCount, 0xFF747A
        .equ    EnemyIndex, 0xFF91EA
        .equ    EnemyCount, 0xFF9CEA
        .equ    EnemyShotCount, 0xFF9D02
        .equ    PlayerShotCount, 0xFF9CF2
        .equ    PlatformCount, 0xFF5EFE
        .equ    EnemyKeyTable, 0xFF5F30
        .equ    PickupKeyTable, 0xFF911E
        .equ    PlatformKeyTable, 0xFF5E2E
        .equ    ScrollUpLine, 0xFF73A0
        .equ    ScrollDownLock, 0xFF87B2
        .equ    LeftScrollLock, 0xFF6030
        .equ    BlockMap, 0xFF5E1E
        .equ    TileCodeMap, 0xFF6010
        .equ    MapWidth, 0xFF99B6
        .equ    MapHeight, 0xFF7388
        .equ    SubAreaFlag, 0xFF5F16
        .equ    SubAreaMark, 0xFF5F2E
        .equ    PlaneTileBuffer, 0xFF747E
        .equ    MapRowOrigin, 0xFF6034
        .equ    MapColumnOrigin, 0xFF6000
        .equ    SpawnRowOrigin, 0xFF87B6
        .equ    SpawnColumnOrigin, 0xFF9CFA
        .equ    CameraMaxY, 0xFF5FF8
        .equ    ScrollX, 0xFF87BA
        .equ    ScrollY, 0xFF9D1A
        .equ    CameraX, 0xFF911A
        .equ    CameraY, 0xFF88E6
        .equ    PlaneAreaWidth, 0x0B40E6
        .equ    PlaneAreaHeight, 0x0B40EA
        .equ    ResetPlayerSlot, 0x006CA0
        .equ    RemovePickup, 0x00707C
        .equ    RemoveEnemy, 0x00769E
        .equ    RemoveEnemyShot, 0x007BA0
        .equ    RemovePlayerShot, 0x007C3C
        .equ    RemovePlatform, 0x0080D0
        .equ    ExpandBlockArea, 0x00B0AC
        .equ    SpawnMapObjects, 0x00B158
        .equ    LoadLevelGraphics, 0x00D48A
        .equ    ClearPlanes, 0x00DC94
        .equ    PutTileMapDma, 0x002226

|@ routine select_level_start
        entry   0x00C432
select_level_start:
        movem.l d2-d7/a2-a6,-(sp)
        moveq   #5,d2                   | start column
        moveq   #19,d1                  | start row
| The level blocks: the start cell of a normal start, of the sub-area, of a
| return from it and of each checkpoint, and a first row origin.
sls_level1:
        moveq   #1,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level2
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_1_lr3
        move.w  #6,d2
        move.w  #11,d1
        clr.l   MapRowOrigin
sls_1_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_1_restart
        move.w  #201,d2
        moveq   #5,d1
sls_1_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level2
        cmp.l   CheckpointIndex,d0
        bne.s   sls_1_cp2
        moveq   #69,d2
        moveq   #12,d1
sls_1_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_1_cp3
        move.w  #132,d2
        moveq   #8,d1
sls_1_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level2
        move.w  #198,d2
        moveq   #12,d1
sls_level2:
        moveq   #2,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level3
        moveq   #19,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        cmp.l   LevelResult,d0
        bne.s   sls_2_lr3
        moveq   #6,d2
        move.w  #11,d1
        clr.l   MapRowOrigin
sls_2_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_2_restart
        move.w  #136,d2
        moveq   #7,d1
sls_2_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level3
        cmp.l   CheckpointIndex,d0
        bne.s   sls_2_cp2
        moveq   #71,d2
        moveq   #19,d1
sls_2_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_2_cp3
        move.w  #134,d2
        moveq   #14,d1
sls_2_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level3
        move.w  #199,d2
        moveq   #20,d1
sls_level3:
        moveq   #3,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level4
        moveq   #19,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_3_lr3
        moveq   #6,d2
        move.w  #11,d1
        clr.l   MapRowOrigin
sls_3_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_3_restart
        moveq   #72,d2
        moveq   #5,d1
sls_3_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level4
        cmp.l   CheckpointIndex,d0
        bne.s   sls_3_cp2
        moveq   #71,d2
        moveq   #16,d1
sls_3_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_3_cp3
        move.w  #134,d2
        moveq   #11,d1
sls_3_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level4
        move.w  #196,d2
        moveq   #16,d1
sls_level4:
        moveq   #4,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level5
        moveq   #6,d2
        moveq   #12,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_4_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_4_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_4_lr4
        moveq   #72,d2
        moveq   #21,d1
sls_4_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_4_restart
        move.w  #138,d2
        moveq   #21,d1
sls_4_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level5
        cmp.l   CheckpointIndex,d0
        bne.s   sls_4_cp2
        moveq   #70,d2
        moveq   #13,d1
sls_4_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_4_cp3
        move.w  #133,d2
        moveq   #17,d1
sls_4_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level5
        move.w  #198,d2
        moveq   #21,d1
sls_level5:
        moveq   #5,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level6
        moveq   #6,d2
        moveq   #15,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_5_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_5_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_5_lr4
        moveq   #74,d2
        moveq   #21,d1
sls_5_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_5_restart
        move.w  #138,d2
        moveq   #15,d1
sls_5_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level6
        cmp.l   CheckpointIndex,d0
        bne.s   sls_5_cp2
        moveq   #68,d2
        moveq   #13,d1
sls_5_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_5_cp3
        move.w  #134,d2
        moveq   #17,d1
sls_5_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level6
        move.w  #198,d2
        moveq   #21,d1
sls_level6:
        moveq   #6,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level7
        moveq   #6,d2
        moveq   #9,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_6_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_6_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_6_lr4
        moveq   #72,d2
        moveq   #5,d1
sls_6_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_6_restart
        move.w  #134,d2
        moveq   #5,d1
sls_6_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level7
        cmp.l   CheckpointIndex,d0
        bne.s   sls_6_cp2
        moveq   #70,d2
        moveq   #10,d1
sls_6_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_6_cp3
        move.w  #134,d2
        moveq   #10,d1
sls_6_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level7
        move.w  #198,d2
        moveq   #10,d1
sls_level7:
        moveq   #7,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level8
        moveq   #6,d2
        moveq   #14,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_7_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_7_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_7_lr4
        move.w  #138,d2
        moveq   #19,d1
sls_7_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_7_restart
        move.w  #201,d2
        moveq   #19,d1
sls_7_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level8
        cmp.l   CheckpointIndex,d0
        bne.s   sls_7_cp2
        moveq   #70,d2
        moveq   #17,d1
sls_7_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_7_cp3
        move.w  #134,d2
        moveq   #17,d1
sls_7_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level8
        move.w  #198,d2
        moveq   #17,d1
sls_level8:
        moveq   #8,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level9
        moveq   #6,d2
        moveq   #14,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_8_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_8_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_8_lr4
        move.w  #138,d2
        moveq   #19,d1
sls_8_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_8_restart
        move.w  #201,d2
        moveq   #19,d1
sls_8_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level9
        cmp.l   CheckpointIndex,d0
        bne.s   sls_8_cp2
        moveq   #69,d2
        moveq   #17,d1
sls_8_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_8_cp3
        move.w  #133,d2
        moveq   #13,d1
sls_8_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level9
        move.w  #197,d2
        moveq   #10,d1
sls_level9:
        moveq   #9,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level10
        moveq   #6,d2
        moveq   #14,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_9_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_9_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_9_lr4
        moveq   #38,d2
        moveq   #5,d1
sls_9_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_9_restart
        move.w  #138,d2
        moveq   #17,d1
sls_9_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level10
        cmp.l   CheckpointIndex,d0
        bne.s   sls_9_cp2
        moveq   #70,d2
        moveq   #14,d1
sls_9_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_9_cp3
        move.w  #134,d2
        moveq   #14,d1
sls_9_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level10
        move.w  #198,d2
        moveq   #14,d1
sls_level10:
        moveq   #10,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level11
        moveq   #6,d2
        moveq   #14,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_10_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_10_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_10_lr4
        moveq   #55,d2
        moveq   #8,d1
sls_10_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_10_restart
        move.w  #138,d2
        moveq   #15,d1
sls_10_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level11
        cmp.l   CheckpointIndex,d0
        bne.s   sls_10_cp2
        moveq   #70,d2
        moveq   #14,d1
sls_10_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_10_cp3
        move.w  #134,d2
        moveq   #10,d1
sls_10_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level11
        move.w  #198,d2
        moveq   #14,d1
sls_level11:
        moveq   #11,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_level12
        moveq   #6,d2
        moveq   #14,d1
        moveq   #9,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_11_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_11_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_11_lr4
        moveq   #55,d2
        moveq   #8,d1
sls_11_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_11_restart
        move.w  #138,d2
        moveq   #15,d1
sls_11_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_level12
        cmp.l   CheckpointIndex,d0
        bne.s   sls_11_cp2
        moveq   #70,d2
        moveq   #14,d1
sls_11_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_11_cp3
        move.w  #134,d2
        moveq   #14,d1
sls_11_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_level12
        move.w  #198,d2
        moveq   #14,d1
sls_level12:
        moveq   #12,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_height
        moveq   #6,d2
        moveq   #12,d1
        moveq   #13,d3
        move.l  d3,MapRowOrigin
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_12_lr3
        moveq   #6,d2
        moveq   #11,d1
        clr.l   MapRowOrigin
sls_12_lr3:
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_12_lr4
        move.w  #138,d2
        moveq   #4,d1
sls_12_lr4:
        moveq   #4,d0
        cmp.l   LevelResult,d0
        bne.s   sls_12_restart
        move.w  #138,d2
        moveq   #15,d1
sls_12_restart:
        moveq   #1,d0
        cmp.l   CheckpointRestart,d0
        bne.s   sls_height
        cmp.l   CheckpointIndex,d0
        bne.s   sls_12_cp2
        moveq   #70,d2
        moveq   #12,d1
sls_12_cp2:
        moveq   #2,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_12_cp3
        move.w  #134,d2
        moveq   #12,d1
sls_12_cp3:
        moveq   #3,d0
        cmp.l   CheckpointIndex,d0
        bne.s   sls_height
        move.w  #198,d2
        moveq   #12,d1
sls_height:
        move.l  MapHeight,d0
        lsl.l   #4,d0
        subi.l  #232,d0
        move.l  d0,CameraMaxY
| The view row offset of the level (held in A0) places the start row in the
| view.
        suba.l  a0,a0
        moveq   #1,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_offset6
        movea.w #7,a0
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_offset6
        subq.l  #4,a0                   | 3
sls_offset6:
        move.l  LevelNumber,d0
        subq.l  #2,d0
        moveq   #1,d3
        cmp.l   d0,d3
        bcc.s   sls_six
        moveq   #6,d0
        cmp.l   LevelNumber,d0
        beq.s   sls_six
        moveq   #9,d0
        cmp.l   LevelNumber,d0
        beq.s   sls_six
        move.b  #10,d3
        cmp.l   LevelNumber,d3
        beq.s   sls_six
        move.b  #12,d3
        cmp.l   LevelNumber,d3
        bne.s   sls_offset3
sls_six:
        movea.w #6,a0
        moveq   #2,d0
        cmp.l   LevelResult,d0
        bne.s   sls_twelve
        subq.l  #3,a0                   | 3
sls_twelve:
        moveq   #12,d0
        cmp.l   LevelNumber,d0
        bne.s   sls_offset3
        moveq   #3,d0
        cmp.l   LevelResult,d0
        bne.s   sls_offset3
        addq.l  #6,a0                   | 12
sls_offset3:
        move.l  LevelNumber,d0
        subq.l  #4,d0
        moveq   #1,d3
        cmp.l   d0,d3
        bcc.s   sls_three
        moveq   #7,d0
        cmp.l   LevelNumber,d0
        beq.s   sls_three
        moveq   #8,d0
        cmp.l   LevelNumber,d0
        beq.s   sls_three
        move.b  #11,d3
        cmp.l   LevelNumber,d3
        bne.s   sls_row_origin
sls_three:
        movea.w #3,a0
sls_row_origin:
        move.l  LevelNumber,d0
        subq.l  #1,d0
        moveq   #11,d3
        cmp.l   d0,d3
        bcs.s   sls_spawn_row
        lea     -14(a0,d1.l),a1
        move.l  a1,MapRowOrigin
sls_spawn_row:
        move.l  MapRowOrigin,SpawnRowOrigin
| A return from the sub-area or a checkpoint restart places the view at the
| start column.
        move.l  LevelResult,d0
        subq.l  #3,d0
        moveq   #1,d3
        cmp.l   d0,d3
        bcc.s   sls_columns
        cmp.l   CheckpointRestart,d3
        bne.s   sls_scroll
        tst.l   CheckpointIndex
        beq.s   sls_scroll
sls_columns:
        move.l  d2,d0
        moveq   #14,d3
        sub.l   d3,d0
        move.l  d0,MapColumnOrigin
        move.l  d0,SpawnColumnOrigin
sls_scroll:
        moveq   #8,d0
        move.l  d0,ScrollY
        move.l  d0,ScrollX
        move.l  MapRowOrigin,d0
        lsl.l   #4,d0
        movea.l d0,a1
        addq.l  #8,a1
        move.l  a1,CameraY
        move.l  MapColumnOrigin,d0
        lsl.l   #4,d0
        movea.l d0,a0
        subq.l  #8,a0
        move.l  a0,CameraX
        clr.l   CurrentSlot
        moveq   #0,d0
        cmp.l   PlayerCount,d0
        bge.w   sls_return
| The slots: x0 and y in pixels, and copies of what the placement tests,
| taken once for all slots.
        move.l  d2,d4
        lsl.l   #4,d4
        moveq   #16,d0
        sub.l   d0,d4                   | x0
        move.l  d1,d5
        lsl.l   #4,d5
        moveq   #17,d0
        sub.l   d0,d5                   | y
        move.l  LevelResult,d6
        movea.l CheckpointRestart,a2
        movea.l CheckpointIndex,a3
        movea.l PlayerCount,a5          | bound
        move.l  a0,d7                   | CameraX
        movea.l a1,a4                   | CameraY
        lea     PlayerSlots:l,a6
        moveq   #0,d1                   | slot
sls_slot:
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        movea.l d0,a0
        adda.l  #PlayerSlots,a0
        movea.l d4,a1
        moveq   #1,d0
        cmp.l   d1,d0
        bne.s   sls_x
        lea     20(a1),a1               | the second player starts a little to the right
sls_x:
        move.l  a1,8(a0)
        move.l  d4,(a0)
        move.l  d6,d0
        subq.l  #3,d0
        moveq   #1,d3
        cmp.l   d0,d3
        bcc.s   sls_view_left
        cmp.l   a2,d3
        bne.s   sls_y
        cmpa.w  #0,a3
        beq.s   sls_y
sls_view_left:
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        lea     0(a6,d0.l),a0
        sub.l   d7,(a0)
        moveq   #0,d0
        move.l  d0,52(a0)
sls_y:
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        movea.l d0,a0
        adda.l  #PlayerSlots,a0
        lea     12(a0),a1
        move.l  d5,(a1)
        move.l  d5,d0
        sub.l   a4,d0
        move.l  d0,4(a0)
        moveq   #1,d3
        move.l  d3,44(a0)
        clr.l   40(a0)
        clr.l   92(a0)
        addq.l  #1,d1
        cmp.l   a5,d1
        blt.s   sls_slot
        move.l  d1,CurrentSlot
sls_return:
        movem.l (sp)+,d2-d7/a2-a6
        rts

|@ routine setup_level
        entry   0x00CC0E
setup_level:
        move.l  d3,-(sp)
        move.l  d2,-(sp)
        clr.l   CameraMinY
        clr.l   StartCheckpoint
        clr.l   PickupIndex
| Each list is emptied from the front, the counts kept here.
        moveq   #0,d0
        cmp.l   PickupCount,d0
        bge.s   sl_enemies
sl_pickup:
        move.l  PickupIndex,-(sp)
        site    0x00CC34
        bsr.w   RemovePickup
        subq.l  #1,PickupIndex
        subq.l  #1,PickupCount
        addq.l  #4,sp
        addq.l  #1,PickupIndex
        move.l  PickupIndex,d0
        cmp.l   PickupCount,d0
        blt.s   sl_pickup
sl_enemies:
        clr.l   EnemyIndex
        moveq   #0,d0
        cmp.l   EnemyCount,d0
        bge.s   sl_enemy_shots
sl_enemy:
        move.l  EnemyIndex,-(sp)
        site    0x00CC70
        bsr.w   RemoveEnemy
        subq.l  #1,EnemyIndex
        subq.l  #1,EnemyCount
        addq.l  #4,sp
        addq.l  #1,EnemyIndex
        move.l  EnemyIndex,d0
        cmp.l   EnemyCount,d0
        blt.s   sl_enemy
sl_enemy_shots:
        clr.w   d3
        tst.l   EnemyShotCount
        ble.s   sl_player_shots
        moveq   #0,d2
sl_enemy_shot:
        move.w  d3,d2
        move.l  d2,-(sp)
        site    0x00CCA6
        bsr.w   RemoveEnemyShot
        subq.l  #1,EnemyShotCount
        addq.l  #4,sp
        clr.l   d0
        move.w  d3,d0
        cmp.l   EnemyShotCount,d0
        blt.s   sl_enemy_shot
sl_player_shots:
        clr.w   d3
        tst.l   PlayerShotCount
        ble.s   sl_restart
        moveq   #0,d2
sl_player_shot:
        move.w  d3,d2
        move.l  d2,-(sp)
        site    0x00CCCE
        bsr.w   RemovePlayerShot
        subq.l  #1,PlayerShotCount
        addq.l  #4,sp
        clr.l   d0
        move.w  d3,d0
        cmp.l   PlayerShotCount,d0
        blt.s   sl_player_shot
| A player who lost a life restarts from the last checkpoint passed.
sl_restart:
        moveq   #1,d0
        cmp.l   Slot0State,d0
        bne.s   sl_slots
        move.l  d0,CheckpointRestart
        tst.l   CheckpointIndex
        ble.s   sl_slots
        move.l  CheckpointIndex,StartCheckpoint
sl_slots:
        clr.l   CurrentSlot
        moveq   #0,d0
        cmp.l   PlayerCount,d0
        bge.s   sl_platforms
sl_slot:
        move.l  CurrentSlot,-(sp)
        site    0x00CD1E
        bsr.w   ResetPlayerSlot
        addq.l  #4,sp
        addq.l  #1,CurrentSlot
        move.l  CurrentSlot,d0
        cmp.l   PlayerCount,d0
        blt.s   sl_slot
sl_platforms:
        clr.w   d3
        tst.l   PlatformCount
        ble.s   sl_keys
        moveq   #0,d2
sl_platform:
        move.w  d3,d2
        move.l  d2,-(sp)
        site    0x00CD48
        bsr.w   RemovePlatform
        subq.l  #1,PlatformCount
        addq.l  #4,sp
        clr.l   d0
        move.w  d3,d0
        cmp.l   PlatformCount,d0
        blt.s   sl_platform
| Every map object may be spawned again: the used front of each key table
| is cleared.
sl_keys:
        lea     EnemyKeyTable:l,a0
        movea.l a0,a1
        clr.w   d3
        moveq   #0,d1
sl_key_enemy:
        tst.l   (a0)
        beq.s   sl_keys_enemy_done
        beq.s   sl_keys_enemy_done
        move.w  d3,d1
        move.l  d1,d0
        lsl.l   #2,d0
        clr.l   0(a1,d0.l)
        addq.l  #4,a0
        addq.w  #1,d3
        cmpi.w  #49,d3
        bls.s   sl_key_enemy
sl_keys_enemy_done:
        lea     PickupKeyTable:l,a0
        movea.l a0,a1
        clr.w   d3
        moveq   #0,d1
sl_key_pickup:
        tst.l   (a0)
        beq.s   sl_keys_pickup_done
        beq.s   sl_keys_pickup_done
        move.w  d3,d1
        move.l  d1,d0
        lsl.l   #2,d0
        clr.l   0(a1,d0.l)
        addq.l  #4,a0
        addq.w  #1,d3
        cmpi.w  #49,d3
        bls.s   sl_key_pickup
sl_keys_pickup_done:
        lea     PlatformKeyTable:l,a0
        movea.l a0,a1
        clr.w   d3
        moveq   #0,d1
sl_key_platform:
        tst.l   (a0)
        beq.s   sl_keys_platform_done
        beq.s   sl_keys_platform_done
        move.w  d3,d1
        move.l  d1,d0
        lsl.l   #2,d0
        clr.l   0(a1,d0.l)
        addq.l  #4,a0
        addq.w  #1,d3
        cmpi.w  #49,d3
        bls.s   sl_key_platform
sl_keys_platform_done:
        moveq   #74,d0
        move.l  d0,ScrollUpLine
        move.b  #1,d0
        move.l  d0,ScrollDownLock
| The level's maps: the main map, or with a result of 2 the sub-area.
sl_level1:
        cmp.l   LevelNumber,d0
        bne.s   sl_level2
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x074CA8,BlockMap
        move.l  #0x078380,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level2
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x079EEC,BlockMap
        move.l  #0x07A126,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level2:
        moveq   #2,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level3
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x07A244,BlockMap
        move.l  #0x07D91C,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level3
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x07F488,BlockMap
        move.l  #0x07F6C2,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level3:
        moveq   #3,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level4
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x07F7E0,BlockMap
        move.l  #0x082EB8,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level4
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x079EEC,BlockMap
        move.l  #0x084A24,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level4:
        moveq   #4,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level5
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x084B42,BlockMap
        move.l  #0x08821A,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level5
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x089D86,BlockMap
        move.l  #0x089FC0,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level5:
        moveq   #5,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level6
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x08A0DE,BlockMap
        move.l  #0x08D7B6,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level6
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x08F322,BlockMap
        move.l  #0x08F55C,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level6:
        moveq   #6,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level7
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x08F67A,BlockMap
        move.l  #0x092D52,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level7
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x0948BE,BlockMap
        move.l  #0x094AF8,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level7:
        moveq   #7,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level8
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x094C16,BlockMap
        move.l  #0x0982EE,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level8
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x08F322,BlockMap
        move.l  #0x099E5A,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level8:
        moveq   #8,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level9
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x099F78,BlockMap
        move.l  #0x09D650,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level9
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x08F322,BlockMap
        move.l  #0x099E5A,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level9:
        moveq   #9,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level10
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x09F1BC,BlockMap
        move.l  #0x0A2894,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level10
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x089D86,BlockMap
        move.l  #0x089FC0,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level10:
        moveq   #10,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level11
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x0A4400,BlockMap
        move.l  #0x0A7AD8,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level11
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x0948BE,BlockMap
        move.l  #0x094AF8,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level11:
        moveq   #11,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_level12
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x0A9644,BlockMap
        move.l  #0x0ACD1C,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_level12
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x0948BE,BlockMap
        move.l  #0x094AF8,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_level12:
        moveq   #12,d0
        cmp.l   LevelNumber,d0
        bne.s   sl_chain
        move.b  #1,d0
        move.l  d0,LeftScrollLock
        clr.l   ScrollDownLock
        move.l  #0x0AE888,BlockMap
        move.l  #0x0B1F60,TileCodeMap
        move.l  #260,MapWidth
        move.b  #27,d0
        move.l  d0,MapHeight
        move.b  #2,d0
        cmp.l   LevelResult,d0
        bne.s   sl_chain
        move.b  #1,d0
        move.l  d0,SubAreaFlag
        move.b  #1,SubAreaMark
        move.l  #0x079EEC,BlockMap
        move.l  #0x0B3ACC,TileCodeMap
        move.b  #19,d0
        move.l  d0,MapWidth
        move.b  #15,d0
        move.l  d0,MapHeight
sl_chain:
        site    0x00D43E
        bsr.w   ClearPlanes
        site    0x00D442
        bsr.w   select_level_start
        site    0x00D446
        bsr.s   LoadLevelGraphics
        site    0x00D448
        bsr.w   ExpandBlockArea
        site    0x00D44C
        bsr.w   SpawnMapObjects
        moveq   #0,d0
        move.w  PlaneAreaHeight,d0
        move.l  d0,-(sp)
        moveq   #0,d0
        move.w  PlaneAreaWidth,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        clr.l   -(sp)
        pea     PlaneTileBuffer:l
        move.l  #0xE000,-(sp)
        site    0x00D474
        jsr     PutTileMapDma:l
        clr.l   CheckpointRestart
        lea     24(sp),sp
        move.l  (sp)+,d2
        move.l  (sp)+,d3
        rts
        site    0x00D48A
|@ end
