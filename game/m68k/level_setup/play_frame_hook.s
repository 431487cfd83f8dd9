| level_frame_hook: the FrameHook routine of play. It counts the frame for
| the tile animation, hands the play loop's scroll, sprite list and plane-B
| requests to the video chip, runs the music and the effects, animates the
| level's tiles and refills a player slot whose refill field reached 3.
| music_frame_hook: the music, then the effects, one frame each.
        .include "call_sites.inc"

        .equ    TileAnimCounter, 0xFF5F0A
        .equ    VideoHold1, 0xFF87BE
        .equ    VideoHold2, 0xFF745A
        .equ    PlaneRedrawH, 0xFF7466
        .equ    ColumnSpawnDone, 0xFF600C
        .equ    PlaneRedrawV, 0xFF9CEE
        .equ    ScrollRefreshFlag, 0xFF7472
        .equ    ScrollX, 0xFF87BA
        .equ    ScrollXLow, 0xFF87BC
        .equ    LastScrollX, 0xFF5F06
        .equ    SpawnScrollX, 0xFF910E
        .equ    LatchedSpawnScrollX, 0xFF603C
        .equ    ScrollY, 0xFF9D1A
        .equ    ScrollYLow, 0xFF9D1C
        .equ    LastScrollY, 0xFF9116
        .equ    SpawnScrollY, 0xFF73A8
        .equ    LatchedSpawnScrollY, 0xFF746A
        .equ    SpriteListFlushed, 0xFF5EFA
        .equ    PlaneTileBuffer, 0xFF747E
        .equ    LevelNumber, 0xFF9D12
        .equ    CurrentSlot, 0xFF910A
        .equ    PlayerSlots, 0xFF87C6
        .equ    Slot0Form, 0xFF881E
        .equ    Slot0Health, 0xFF87FE
        .equ    ScreenOffsetX, 0x0B40EE
        .equ    ScreenOffsetY, 0x0B40F2
        .equ    PlaneAreaWidth, 0x0B40E6
        .equ    PlaneAreaHeight, 0x0B40EA
        .equ    SetHscroll, 0x00129C
        .equ    SetVscroll, 0x0012E4
        .equ    SpriteListFlush, 0x001DC8
        .equ    LoadTiles, 0x001E90
        .equ    PutTile, 0x001F5A
        .equ    PutTileMapDma, 0x002226
        .equ    MusicTick, 0x00EA94
        .equ    SfxTick, 0x00325E

|@ routine level_frame_hook
        entry   0x00DDB4
level_frame_hook:
        movem.l d2-d3/a2,-(sp)
        addq.l  #1,TileAnimCounter
        moveq   #1,d0
        cmp.l   VideoHold1,d0
        beq.w   lfh_music
        cmp.l   VideoHold2,d0
        beq.w   lfh_music
        cmp.l   PlaneRedrawH,d0
        beq.s   lfh_refresh
        cmp.l   ColumnSpawnDone,d0
        beq.s   lfh_refresh
        cmp.l   PlaneRedrawV,d0
        beq.s   lfh_refresh
        cmp.l   ScrollRefreshFlag,d0
        bne.w   lfh_sprites
lfh_refresh:
        move.l  ScrollX,d1
        cmp.l   LastScrollX,d1
        beq.s   lfh_latch_x
        move.l  d1,LastScrollX
        move.w  ScrollXLow,d0
        sub.w   ScreenOffsetX,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        move.l  #0xE000,-(sp)
        site    0x00DE22
        jsr     SetHscroll:l
        lea     12(sp),sp
lfh_latch_x:
        move.l  SpawnScrollX,LatchedSpawnScrollX
        move.l  ScrollY,d3
        cmp.l   LastScrollY,d3
        beq.s   lfh_latch_y
        move.l  d3,LastScrollY
        move.w  ScrollYLow,d0
        add.w   ScreenOffsetY,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        move.l  #0xE000,-(sp)
        site    0x00DE62
        jsr     SetVscroll:l
        lea     12(sp),sp
lfh_latch_y:
        move.l  SpawnScrollY,LatchedSpawnScrollY
lfh_sprites:
        tst.l   SpriteListFlushed
        bne.s   lfh_redraw_h
        site    0x00DE7E
        jsr     SpriteListFlush:l
        moveq   #1,d0
        move.l  d0,SpriteListFlushed
lfh_redraw_h:
        moveq   #1,d1
        cmp.l   PlaneRedrawH,d1
        bne.s   lfh_redraw_v
        clr.l   PlaneRedrawH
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
        site    0x00DEC0
        jsr     PutTileMapDma:l
        move.w  ScrollXLow,d0
        sub.w   ScreenOffsetX,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        move.l  #0xE000,-(sp)
        site    0x00DEDE
        jsr     SetHscroll:l
        lea     36(sp),sp
lfh_redraw_v:
        moveq   #1,d3
        cmp.l   PlaneRedrawV,d3
        bne.s   lfh_music
        clr.l   PlaneRedrawV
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
        site    0x00DF1C
        jsr     PutTileMapDma:l
        move.w  ScrollYLow,d0
        add.w   ScreenOffsetY,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        move.l  #0xE000,-(sp)
        site    0x00DF3A
        jsr     SetVscroll:l
        lea     36(sp),sp
lfh_music:
        site    0x00DF44
        bsr.w   music_frame_hook
| The animation: one block per level (or pair of levels), each with the
| uploads at 30, 45, above 59 (where the cycle starts over) and 15.
        site    0x00DF48
at_level1:
        moveq   #1,d0
        cmp.l   LevelNumber,d0
        bne.w   at_level2
        moveq   #30,d1
        cmp.l   TileAnimCounter,d1
        bne.s   at_1_45
        clr.l   -(sp)
        pea     16:w
        pea     0x130:w
        pea     0x00F194:l
        lea     LoadTiles:l,a2
        site    0x00DF74
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x124:w
        pea     0x00F994:l
        site    0x00DF86
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     8:w
        pea     0x140:w
        pea     0x00FF94:l
        site    0x00DF9C
        jsr     (a2)
        lea     16(sp),sp
at_1_45:
        moveq   #45,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_1_59
        clr.l   -(sp)
        pea     8:w
        pea     0x140:w
        pea     0x010194:l
        site    0x00DFBC
        jsr     LoadTiles:l
        lea     16(sp),sp
at_1_59:
        moveq   #59,d0
        cmp.l   TileAnimCounter,d0
        bge.s   at_1_15
        clr.l   -(sp)
        pea     16:w
        pea     0x130:w
        pea     0x00F394:l
        lea     LoadTiles:l,a2
        site    0x00DFE6
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x124:w
        pea     0x00F594:l
        site    0x00DFF8
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     8:w
        pea     0x140:w
        pea     0x00FB94:l
        site    0x00E00E
        jsr     (a2)
        clr.l   TileAnimCounter
        lea     16(sp),sp
at_1_15:
        moveq   #15,d1
        cmp.l   TileAnimCounter,d1
        bne.s   at_level2
        clr.l   -(sp)
        pea     12:w
        pea     0x124:w
        pea     0x00F794:l
        lea     LoadTiles:l,a2
        site    0x00E03A
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0x140:w
        pea     0x00FD94:l
        site    0x00E04C
        jsr     (a2)
        lea     32(sp),sp
at_level2:
        move.l  LevelNumber,d0
        subq.l  #2,d0
        moveq   #1,d3
        cmp.l   d0,d3
        bcs.w   at_level4
        moveq   #30,d0
        cmp.l   TileAnimCounter,d0
        bne.s   at_2_45
        clr.l   -(sp)
        pea     12:w
        pea     0x16C:w
        pea     0x010394:l
        lea     LoadTiles:l,a2
        site    0x00E082
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x178:w
        pea     0x00F994:l
        site    0x00E094
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     24:w
        pea     0x184:w
        pea     0x010D94:l
        site    0x00E0AA
        jsr     (a2)
        lea     16(sp),sp
at_2_45:
        moveq   #45,d1
        cmp.l   TileAnimCounter,d1
        bne.s   at_2_59
        clr.l   -(sp)
        pea     24:w
        pea     0x184:w
        pea     0x011094:l
        site    0x00E0CA
        jsr     LoadTiles:l
        lea     16(sp),sp
at_2_59:
        moveq   #59,d3
        cmp.l   TileAnimCounter,d3
        bge.s   at_2_15
        clr.l   -(sp)
        pea     12:w
        pea     0x16C:w
        pea     0x010594:l
        lea     LoadTiles:l,a2
        site    0x00E0F4
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x178:w
        pea     0x00F594:l
        site    0x00E106
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     24:w
        pea     0x184:w
        pea     0x010794:l
        site    0x00E11C
        jsr     (a2)
        clr.l   TileAnimCounter
        lea     16(sp),sp
at_2_15:
        moveq   #15,d0
        cmp.l   TileAnimCounter,d0
        bne.s   at_level4
        clr.l   -(sp)
        pea     12:w
        pea     0x178:w
        pea     0x00F794:l
        lea     LoadTiles:l,a2
        site    0x00E148
        jsr     (a2)
        clr.l   -(sp)
        pea     24:w
        pea     0x184:w
        pea     0x010A94:l
        site    0x00E15A
        jsr     (a2)
        lea     32(sp),sp
at_level4:
        move.l  LevelNumber,d0
        subq.l  #4,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.w   at_level6
        moveq   #30,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_4_45
        clr.l   -(sp)
        pea     12:w
        pea     0x0F4:w
        pea     0x011794:l
        site    0x00E18A
        jsr     LoadTiles:l
        lea     16(sp),sp
at_4_45:
        moveq   #45,d0
        cmp.l   TileAnimCounter,d0
        bne.s   at_4_59
        clr.l   -(sp)
        pea     12:w
        pea     0x0F4:w
        pea     0x011994:l
        site    0x00E1AE
        jsr     LoadTiles:l
        lea     16(sp),sp
at_4_59:
        moveq   #59,d1
        cmp.l   TileAnimCounter,d1
        bge.s   at_4_15
        clr.l   -(sp)
        pea     12:w
        pea     0x0F4:w
        pea     0x011394:l
        site    0x00E1D2
        jsr     LoadTiles:l
        clr.l   TileAnimCounter
        lea     16(sp),sp
at_4_15:
        moveq   #15,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_level6
        clr.l   -(sp)
        pea     12:w
        pea     0x0F4:w
        pea     0x011594:l
        site    0x00E1FC
        jsr     LoadTiles:l
        lea     16(sp),sp
at_level6:
        move.l  LevelNumber,d0
        subq.l  #6,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.w   at_level8
        moveq   #30,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_6_45
        clr.l   -(sp)
        pea     8:w
        pea     0x150:w
        pea     0x011B94:l
        lea     LoadTiles:l,a2
        site    0x00E236
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x15C:w
        pea     0x00F994:l
        site    0x00E248
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     4:w
        pea     0x14C:w
        pea     0x012394:l
        site    0x00E25E
        jsr     (a2)
        lea     16(sp),sp
at_6_45:
        moveq   #45,d0
        cmp.l   TileAnimCounter,d0
        bne.s   at_6_59
        clr.l   -(sp)
        pea     4:w
        pea     0x14C:w
        pea     0x012594:l
        site    0x00E27E
        jsr     LoadTiles:l
        lea     16(sp),sp
at_6_59:
        moveq   #59,d1
        cmp.l   TileAnimCounter,d1
        bge.s   at_6_15
        clr.l   -(sp)
        pea     8:w
        pea     0x150:w
        pea     0x011D94:l
        lea     LoadTiles:l,a2
        site    0x00E2A8
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x15C:w
        pea     0x00F594:l
        site    0x00E2BA
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     4:w
        pea     0x14C:w
        pea     0x011F94:l
        site    0x00E2D0
        jsr     (a2)
        clr.l   TileAnimCounter
        lea     16(sp),sp
at_6_15:
        moveq   #15,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_level8
        clr.l   -(sp)
        pea     12:w
        pea     0x15C:w
        pea     0x00F794:l
        lea     LoadTiles:l,a2
        site    0x00E2FC
        jsr     (a2)
        clr.l   -(sp)
        pea     4:w
        pea     0x14C:w
        pea     0x012194:l
        site    0x00E30E
        jsr     (a2)
        lea     32(sp),sp
at_level8:
        moveq   #8,d0
        cmp.l   LevelNumber,d0
        bne.w   at_level9
        moveq   #30,d1
        cmp.l   TileAnimCounter,d1
        bne.s   at_8_45
        clr.l   -(sp)
        pea     8:w
        pea     0x0FC:w
        pea     0x011B94:l
        lea     LoadTiles:l,a2
        site    0x00E340
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x104:w
        pea     0x00F994:l
        site    0x00E352
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     20:w
        pea     0x110:w
        pea     0x012C94:l
        site    0x00E368
        jsr     (a2)
        lea     16(sp),sp
at_8_45:
        moveq   #45,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_8_59
        clr.l   -(sp)
        pea     20:w
        pea     0x110:w
        pea     0x012F14:l
        site    0x00E388
        jsr     LoadTiles:l
        lea     16(sp),sp
at_8_59:
        moveq   #59,d0
        cmp.l   TileAnimCounter,d0
        bge.s   at_8_15
        clr.l   -(sp)
        pea     8:w
        pea     0x0FC:w
        pea     0x011D94:l
        lea     LoadTiles:l,a2
        site    0x00E3B2
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x104:w
        pea     0x00F594:l
        site    0x00E3C4
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     20:w
        pea     0x110:w
        pea     0x012794:l
        site    0x00E3DA
        jsr     (a2)
        clr.l   TileAnimCounter
        lea     16(sp),sp
at_8_15:
        moveq   #15,d1
        cmp.l   TileAnimCounter,d1
        bne.s   at_level9
        clr.l   -(sp)
        pea     12:w
        pea     0x104:w
        pea     0x00F794:l
        lea     LoadTiles:l,a2
        site    0x00E406
        jsr     (a2)
        clr.l   -(sp)
        pea     20:w
        pea     0x110:w
        pea     0x012A14:l
        site    0x00E418
        jsr     (a2)
        lea     32(sp),sp
at_level9:
        moveq   #-9,d0
        add.l   LevelNumber,d0
        moveq   #1,d3
        cmp.l   d0,d3
        bcs.w   at_level11
        moveq   #30,d0
        cmp.l   TileAnimCounter,d0
        bne.s   at_9_45
        clr.l   -(sp)
        pea     8:w
        pea     0x13C:w
        pea     0x011B94:l
        lea     LoadTiles:l,a2
        site    0x00E44E
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x144:w
        pea     0x00F994:l
        site    0x00E460
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     20:w
        pea     0x150:w
        pea     0x013694:l
        site    0x00E476
        jsr     (a2)
        lea     16(sp),sp
at_9_45:
        moveq   #45,d1
        cmp.l   TileAnimCounter,d1
        bne.s   at_9_59
        clr.l   -(sp)
        pea     20:w
        pea     0x150:w
        pea     0x013914:l
        site    0x00E496
        jsr     LoadTiles:l
        lea     16(sp),sp
at_9_59:
        moveq   #59,d3
        cmp.l   TileAnimCounter,d3
        bge.s   at_9_15
        clr.l   -(sp)
        pea     8:w
        pea     0x13C:w
        pea     0x011D94:l
        lea     LoadTiles:l,a2
        site    0x00E4C0
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x144:w
        pea     0x00F594:l
        site    0x00E4D2
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     20:w
        pea     0x150:w
        pea     0x013194:l
        site    0x00E4E8
        jsr     (a2)
        clr.l   TileAnimCounter
        lea     16(sp),sp
at_9_15:
        moveq   #15,d0
        cmp.l   TileAnimCounter,d0
        bne.s   at_level11
        clr.l   -(sp)
        pea     12:w
        pea     0x144:w
        pea     0x00F794:l
        lea     LoadTiles:l,a2
        site    0x00E514
        jsr     (a2)
        clr.l   -(sp)
        pea     20:w
        pea     0x150:w
        pea     0x013414:l
        site    0x00E526
        jsr     (a2)
        lea     32(sp),sp
at_level11:
        moveq   #11,d1
        cmp.l   LevelNumber,d1
        bne.w   at_level12
        moveq   #30,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_11_45
        clr.l   -(sp)
        pea     8:w
        pea     0x11C:w
        pea     0x011B94:l
        lea     LoadTiles:l,a2
        site    0x00E558
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x124:w
        pea     0x00F994:l
        site    0x00E56A
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     20:w
        pea     0x130:w
        pea     0x014094:l
        site    0x00E580
        jsr     (a2)
        lea     16(sp),sp
at_11_45:
        moveq   #45,d0
        cmp.l   TileAnimCounter,d0
        bne.s   at_11_59
        clr.l   -(sp)
        pea     20:w
        pea     0x130:w
        pea     0x014314:l
        site    0x00E5A0
        jsr     LoadTiles:l
        lea     16(sp),sp
at_11_59:
        moveq   #59,d1
        cmp.l   TileAnimCounter,d1
        bge.s   at_11_15
        clr.l   -(sp)
        pea     8:w
        pea     0x11C:w
        pea     0x011D94:l
        lea     LoadTiles:l,a2
        site    0x00E5CA
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x124:w
        pea     0x00F594:l
        site    0x00E5DC
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     20:w
        pea     0x130:w
        pea     0x013B94:l
        site    0x00E5F2
        jsr     (a2)
        clr.l   TileAnimCounter
        lea     16(sp),sp
at_11_15:
        moveq   #15,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_level12
        clr.l   -(sp)
        pea     12:w
        pea     0x124:w
        pea     0x00F794:l
        lea     LoadTiles:l,a2
        site    0x00E61E
        jsr     (a2)
        clr.l   -(sp)
        pea     20:w
        pea     0x130:w
        pea     0x013E14:l
        site    0x00E630
        jsr     (a2)
        lea     32(sp),sp
at_level12:
        moveq   #12,d0
        cmp.l   LevelNumber,d0
        bne.w   at_refill
        moveq   #30,d1
        cmp.l   TileAnimCounter,d1
        bne.s   at_12_45
        clr.l   -(sp)
        pea     8:w
        pea     0x0DC:w
        pea     0x011B94:l
        lea     LoadTiles:l,a2
        site    0x00E662
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x0E4:w
        pea     0x00F994:l
        site    0x00E674
        jsr     (a2)
        lea     32(sp),sp
at_12_45:
        moveq   #45,d3
        cmp.l   TileAnimCounter,d3
        bne.s   at_12_59
        clr.l   -(sp)
        pea     20:w
        pea     0x130:w
        pea     0x014314:l
        site    0x00E694
        jsr     LoadTiles:l
        lea     16(sp),sp
at_12_59:
        moveq   #59,d0
        cmp.l   TileAnimCounter,d0
        bge.s   at_12_15
        clr.l   -(sp)
        pea     8:w
        pea     0x0DC:w
        pea     0x011D94:l
        lea     LoadTiles:l,a2
        site    0x00E6BE
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x0E4:w
        pea     0x00F594:l
        site    0x00E6D0
        jsr     (a2)
        clr.l   TileAnimCounter
        lea     32(sp),sp
at_12_15:
        moveq   #15,d1
        cmp.l   TileAnimCounter,d1
        bne.s   at_refill
        clr.l   -(sp)
        pea     12:w
        pea     0x0E4:w
        pea     0x00F794:l
        site    0x00E6F6
        jsr     LoadTiles:l
        lea     16(sp),sp
| The refill: a slot whose field +128 reached 3 gets its form's sprite set
| again, full health, and 14 cells at the top of plane A written over.
at_refill:
        move.l  CurrentSlot,d1
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        movea.l d0,a0
        adda.l  #PlayerSlots,a0
        moveq   #3,d3
        cmp.l   128(a0),d3
        bne.w   lfh_exit
        tst.l   88(a0)
        bne.s   rf_advance
        clr.l   -(sp)
        pea     120:w
        pea     0x3D4:w
        pea     0x06E138:l
        site    0x00E736
        jsr     LoadTiles:l
        lea     16(sp),sp
rf_advance:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        addq.l  #1,128(a0)
        moveq   #1,d0
        cmp.l   88(a0),d0
        bne.s   rf_form2
        clr.l   -(sp)
        pea     121:w
        pea     0x3D4:w
        pea     0x06F058:l
        site    0x00E772
        jsr     LoadTiles:l
        lea     16(sp),sp
rf_form2:
        move.l  CurrentSlot,d1
        lea     PlayerSlots:l,a2
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        moveq   #2,d1
        cmp.l   88(a2,d0.l),d1
        bne.s   rf_form3
        clr.l   -(sp)
        pea     95:w
        pea     0x3D4:w
        pea     0x06FF78:l
        site    0x00E7A8
        jsr     LoadTiles:l
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     0(a2,d1.l),a0
        clr.l   136(a0)
        lea     16(sp),sp
rf_form3:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #Slot0Form,a0
        moveq   #3,d3
        cmp.l   (a0),d3
        bne.s   rf_health
        clr.l   -(sp)
        pea     108:w
        pea     0x3D4:w
        pea     0x070B58:l
        site    0x00E7F4
        jsr     LoadTiles:l
        lea     16(sp),sp
rf_health:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #Slot0Health,a0
        moveq   #10,d0
        move.l  d0,(a0)
        suba.l  a2,a2
        moveq   #0,d2
rf_cell:
        moveq   #0,d0
        moveq   #0,d1
        moveq   #6,d3
        cmp.l   a2,d3
        bge.s   rf_row
        move.b  #1,d0
        move.b  #7,d1
rf_row:
        addq.w  #1,d0
        move.w  d0,d2
        move.l  d2,-(sp)
        move.w  a2,d0
        sub.w   d1,d0
        addq.w  #2,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        pea     0xA000:l
        pea     0xC000:l
        site    0x00E84A
        jsr     PutTile:l
        lea     16(sp),sp
        addq.l  #1,a2
        moveq   #13,d0
        cmp.l   a2,d0
        bge.s   rf_cell
lfh_exit:
        site    0x00E85C
        movem.l (sp)+,d2-d3/a2
        rts
|@ end

        entry   0x00E862
music_frame_hook:
        jsr     MusicTick:l
        site    0x00E868
        jsr     SfxTick:l
        site    0x00E86E
        rts
