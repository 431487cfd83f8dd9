| play_level: one level from its first frame to its result. The start, the
| frame loop with its per-player part, the scroll and streaming step, the
| checkpoint step and the palette step, and the end with the result
| rewrites. scripts/m68k-to-gen --calls-by-address makes
| game/level_play/play_level.cpp of it (the checkpoint step there is the
| native step of its own file).
        .include "call_sites.inc"
        .include "level_checkpoint_step.inc"

        .set    MusicOption, 0xFF5F02
        .set    ExtraSongRequest, 0xFF5E26
        .set    SfxOption, 0xFF9112
        .set    LevelPalettePending, 0xFF6028
        .set    LevelResult, 0xFF601C
        .set    HealthMeterDirty, 0xFF87C2
        .set    StatusBarRedraw, 0xFF5FFC
        .set    StatusPanelRedraw, 0xFF7380
        .set    LevelTimer, 0xFF87AE
        .set    LevelTimerShown, 0xFF746E
        .set    ScoreShown, 0xFF95EA
        .set    LivesShown, 0xFF9CE2
        .set    TopScore, 0xFF6018
        .set    TopScoreShown, 0xFF604C
        .set    ItemCountShown, 0xFF6048
        .set    TileAnimCounter, 0xFF5F0A
        .set    ScrollX, 0xFF87BA
        .set    ScrollY, 0xFF9D1A
        .set    SpriteSlotCounter, 0xFF73A4
        .set    SpriteSlotLow, 0xFF73A7
        .set    CurrentSlot, 0xFF910A
        .set    PlayerCount, 0xFF6054
        .set    SubAreaMark, 0xFF5F2E
        .set    MapColumnOrigin, 0xFF6000
        .set    MapRowOrigin, 0xFF6034
        .set    PlaneRedrawH, 0xFF7466
        .set    PlaneRedrawV, 0xFF9CEE
        .set    SpawnScrollX, 0xFF910E
        .set    SpawnScrollY, 0xFF73A8
        .set    SpawnColumnOrigin, 0xFF9CFA
        .set    SpawnColumnStep, 0xFF739C
        .set    ColumnSpawnDone, 0xFF600C
        .set    SpawnRowOrigin, 0xFF87B6
        .set    SpriteListFlushed, 0xFF5EFA
        .set    LastScrollX, 0xFF5F06
        .set    LastScrollY, 0xFF9116
        .set    ScrollWrapX, 0x0B40EC
        .set    ScrollWrapY, 0x0B40F0
        .set    ScreenOffsetX, 0x0B40EE
        .set    ScreenOffsetY, 0x0B40F2
        .set    Slot0X, 0xFF87CE
        .set    Slot0State, 0xFF8822

|@ routine play_level
        entry   0x003882
play_level:
        subq.l  #8,sp
        movem.l d2-d4/a2,-(sp)
        site    0x003888
        jsr     0x00DC18:l
        pea     0x0000DDB4:l
        site    0x003894
        jsr     0x000552:l
        addq.l  #4,sp
        moveq   #0,d2
        moveq   #1,d0
        cmp.l   MusicOption:l,d0
        bne.w   pl_extra
        site    0x0038AA
        jsr     0x000E52:l
        andi.l  #0xFFFF,d0
        moveq   #10,d4
        divu.w  d4,d0
        move.l  d0,d1
        swap    d1
        move.w  d1,d2
        tst.l   d2
        bne.s   pl_song1
        pea     0x022664:l
        site    0x0038CA
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song1:
        moveq   #1,d0
        cmp.l   d2,d0
        bne.s   pl_song2
        pea     0x0240D6:l
        site    0x0038DE
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song2:
        moveq   #2,d1
        cmp.l   d2,d1
        bne.s   pl_song3
        pea     0x026260:l
        site    0x0038F2
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song3:
        moveq   #3,d4
        cmp.l   d2,d4
        bne.s   pl_song4
        pea     0x02782C:l
        site    0x003906
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song4:
        moveq   #4,d0
        cmp.l   d2,d0
        bne.s   pl_song5
        pea     0x028718:l
        site    0x00391A
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song5:
        moveq   #5,d1
        cmp.l   d2,d1
        bne.s   pl_song6
        pea     0x029856:l
        site    0x00392E
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song6:
        moveq   #6,d4
        cmp.l   d2,d4
        bne.s   pl_song7
        pea     0x02B13B:l
        site    0x003942
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song7:
        moveq   #7,d0
        cmp.l   d2,d0
        bne.s   pl_song8
        pea     0x02D318:l
        site    0x003956
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song8:
        moveq   #8,d1
        cmp.l   d2,d1
        bne.s   pl_song9
        pea     0x03221A:l
        site    0x00396A
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_song9:
        moveq   #9,d4
        cmp.l   d2,d4
        bne.s   pl_extra
        pea     0x0330ED:l
        site    0x00397E
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_extra:
        moveq   #1,d0
        cmp.l   ExtraSongRequest:l,d0
        bne.s   pl_sfx
        cmp.l   MusicOption:l,d0
        bne.s   pl_sfx
        pea     0x01F734:l
        site    0x00399E
        jsr     0x00EA72:l
        addq.l  #4,sp
pl_sfx:
        moveq   #1,d0
        cmp.l   SfxOption:l,d0
        bne.s   pl_vars
        pea     0x0B3BEC:l
        site    0x0039B6
        bsr.w   0x0031BC
        addq.l  #4,sp
pl_vars:
        moveq   #1,d4
        move.l  d4,LevelPalettePending:l
        clr.l   LevelResult:l
        move.l  d4,HealthMeterDirty:l
        move.l  d4,StatusBarRedraw:l
        move.l  d4,StatusPanelRedraw:l
        move.l  #200,LevelTimer:l
        clr.l   LevelTimerShown:l
        moveq   #-1,d0
        move.l  d0,ScoreShown:l
        move.l  d0,LivesShown:l
        move.l  #10000,TopScore:l
        clr.l   TopScoreShown:l
        move.l  d0,ItemCountShown:l
        clr.l   TileAnimCounter:l
        cmp.l   MusicOption:l,d4
        bne.s   pl_music_off
        pea     1:w
        site    0x003A22
        jsr     0x00EF7E:l
        addq.l  #4,sp
        bra.s   pl_scroll
pl_music_off:
        clr.l   -(sp)
        site    0x003A2E
        jsr     0x00EF7E:l
        addq.l  #4,sp
pl_scroll:
        move.w  ScrollX+2:l,d0
        sub.w   ScreenOffsetX:l,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        pea     0x0000E000:l
        site    0x003A4E
        jsr     0x00129C:l
        move.w  ScrollY+2:l,d0
        add.w   ScreenOffsetY:l,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        pea     0x0000E000:l
        movea.l #0x0012E4,a2
        site    0x003A72
        jsr     (a2)
        pea     0x0000FFFC:l
        clr.l   -(sp)
        pea     0x0000C000:l
        site    0x003A82
        jsr     (a2)
        lea     36(sp),sp

| The frame loop.
        site    0x003A88
        tst.l   LevelResult:l
        bgt.w   pl_end
pl_pass:
        site    0x003A92
        moveq   #1,d0
        move.l  d0,SpriteSlotCounter:l
        clr.l   CurrentSlot:l
        moveq   #0,d0
        cmp.l   PlayerCount:l,d0
        bge.w   pl_players_done
pl_slot:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF8802,a0
        tst.l   (a0)
        bge.s   pl_pad1
        moveq   #1,d0
        cmp.l   PlayerCount:l,d0
        bne.w   pl_next_slot
pl_pad1:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF8826,a0
        moveq   #1,d0
        cmp.l   (a0),d0
        bne.s   pl_pad2
        clr.l   -(sp)
        site    0x003AF0
        jsr     0x002A9C:l
        moveq   #0,d3
        move.w  d0,d3
        addq.l  #4,sp
pl_pad2:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF8826,a0
        moveq   #2,d0
        cmp.l   (a0),d0
        bne.s   pl_state
        pea     1:w
        site    0x003B1C
        jsr     0x002A9C:l
        moveq   #0,d3
        move.w  d0,d3
        addq.l  #4,sp
pl_state:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF8822,a0
        tst.l   (a0)
        bne.s   pl_meter
        move.l  d3,-(sp)
        site    0x003B44
        bsr.w   0x004D6A
        addq.l  #4,sp
pl_meter:
        moveq   #1,d0
        cmp.l   HealthMeterDirty:l,d0
        bne.s   pl_act
        site    0x003B54
        bsr.w   0x00969A
pl_act:
        site    0x003B58
        bsr.w   0x0053B0
pl_next_slot:
        addq.l  #1,CurrentSlot:l
        move.l  CurrentSlot:l,d0
        cmp.l   PlayerCount:l,d0
        blt.w   pl_slot
pl_players_done:
        site    0x003B72
        bsr.w   0x009838
        bsr.w   0x006D60
        bsr.w   0x0077DC
        bsr.w   0x007968
        bsr.w   0x007D00
        bsr.w   0x00712A
        site    0x003B8A
        bsr.w   0x009470

| Block streaming.
        site    0x003B8E
        move.l  ScrollWrapX:l,d0
        neg.l   d0
        cmp.l   ScrollX:l,d0
        blt.s   pl_stream_left
        addq.l  #3,MapColumnOrigin:l
        site    0x003BA4
        bsr.w   0x00B0AC
        moveq   #1,d0
        move.l  d0,PlaneRedrawH:l
pl_stream_left:
        site    0x003BB0
        move.l  ScrollX:l,d0
        cmp.l   ScrollWrapX:l,d0
        blt.s   pl_stream_down
        subq.l  #3,MapColumnOrigin:l
        site    0x003BC4
        bsr.w   0x00B0AC
        moveq   #1,d0
        move.l  d0,PlaneRedrawH:l
pl_stream_down:
        site    0x003BD0
        move.l  ScrollY:l,d0
        cmp.l   ScrollWrapY:l,d0
        blt.s   pl_stream_up
        addq.l  #3,MapRowOrigin:l
        site    0x003BE4
        bsr.w   0x00B0AC
        moveq   #1,d0
        move.l  d0,PlaneRedrawV:l
pl_stream_up:
        site    0x003BF0
        move.l  ScrollWrapY:l,d0
        neg.l   d0
        cmp.l   ScrollY:l,d0
        blt.s   pl_spawn_right
        subq.l  #3,MapRowOrigin:l
        site    0x003C06
        bsr.w   0x00B0AC
        moveq   #1,d0
        move.l  d0,PlaneRedrawV:l

| Spawn steps.
pl_spawn_right:
        site    0x003C12
        moveq   #-16,d0
        cmp.l   SpawnScrollX:l,d0
        blt.s   pl_spawn_left
        addq.l  #1,SpawnColumnOrigin:l
        moveq   #1,d0
        move.l  d0,SpawnColumnStep:l
        site    0x003C2A
        bsr.w   0x00B158
        moveq   #1,d0
        move.l  d0,ColumnSpawnDone:l
pl_spawn_left:
        site    0x003C36
        moveq   #16,d0
        cmp.l   SpawnScrollX:l,d0
        bgt.s   pl_spawn_down
        subq.l  #1,SpawnColumnOrigin:l
        moveq   #-1,d0
        move.l  d0,SpawnColumnStep:l
        site    0x003C4E
        bsr.w   0x00B158
        moveq   #1,d0
        move.l  d0,ColumnSpawnDone:l
pl_spawn_down:
        site    0x003C5A
        moveq   #16,d0
        cmp.l   SpawnScrollY:l,d0
        bgt.s   pl_spawn_up
        addq.l  #1,SpawnRowOrigin:l
pl_spawn_up:
        site    0x003C6A
        moveq   #-16,d0
        cmp.l   SpawnScrollY:l,d0
        blt.s   pl_wrap_x
        subq.l  #1,SpawnRowOrigin:l

| Wrapping.
pl_wrap_x:
        site    0x003C7A
        move.l  ScrollWrapX:l,d0
        neg.l   d0
        cmp.l   ScrollX:l,d0
        bge.s   pl_wrap_x_low
        move.l  ScrollX:l,d0
        cmp.l   ScrollWrapX:l,d0
        blt.s   pl_wrap_y
pl_wrap_x_low:
        move.l  ScrollWrapX:l,d0
        neg.l   d0
        cmp.l   ScrollX:l,d0
        blt.s   pl_wrap_x_high
        move.l  ScrollWrapX:l,d0
        add.l   d0,ScrollX:l
pl_wrap_x_high:
        move.l  ScrollX:l,d0
        cmp.l   ScrollWrapX:l,d0
        blt.s   pl_wrap_y
        move.l  ScrollWrapX:l,d0
        sub.l   d0,ScrollX:l
pl_wrap_y:
        site    0x003CCE
        move.l  ScrollWrapY:l,d0
        neg.l   d0
        cmp.l   ScrollY:l,d0
        bge.s   pl_wrap_y_low
        move.l  ScrollY:l,d0
        cmp.l   ScrollWrapY:l,d0
        blt.s   pl_wrap_spawn_x
pl_wrap_y_low:
        move.l  ScrollWrapY:l,d0
        neg.l   d0
        cmp.l   ScrollY:l,d0
        blt.s   pl_wrap_y_high
        move.l  ScrollWrapY:l,d0
        add.l   d0,ScrollY:l
pl_wrap_y_high:
        move.l  ScrollY:l,d0
        cmp.l   ScrollWrapY:l,d0
        blt.s   pl_wrap_spawn_x
        move.l  ScrollWrapY:l,d0
        sub.l   d0,ScrollY:l
pl_wrap_spawn_x:
        site    0x003D22
        moveq   #15,d0
        add.l   SpawnScrollX:l,d0
        moveq   #30,d1
        cmp.l   d1,d0
        bls.s   pl_wrap_spawn_y
        moveq   #-16,d0
        cmp.l   SpawnScrollX:l,d0
        blt.s   pl_wrap_spawn_x_high
        moveq   #16,d0
        add.l   d0,SpawnScrollX:l
pl_wrap_spawn_x_high:
        moveq   #16,d0
        cmp.l   SpawnScrollX:l,d0
        bgt.s   pl_wrap_spawn_y
        moveq   #16,d0
        sub.l   d0,SpawnScrollX:l
pl_wrap_spawn_y:
        site    0x003D54
        moveq   #15,d0
        add.l   SpawnScrollY:l,d0
        moveq   #30,d1
        cmp.l   d1,d0
        bls.s   pl_fillers
        moveq   #-16,d0
        cmp.l   SpawnScrollY:l,d0
        blt.s   pl_wrap_spawn_y_high
        moveq   #16,d0
        add.l   d0,SpawnScrollY:l
pl_wrap_spawn_y_high:
        moveq   #16,d0
        cmp.l   SpawnScrollY:l,d0
        bgt.s   pl_fillers
        moveq   #16,d0
        sub.l   d0,SpawnScrollY:l

| The frame's last sprites, the hand-over to the frame hook and the wait.
pl_fillers:
        site    0x003D86
        movea.l #0x001C6C,a2
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        pea     0x4000:w
        clr.l   -(sp)
        clr.l   -(sp)
        clr.l   -(sp)
        site    0x003DA0
        jsr     (a2)
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        pea     0x4000:w
        clr.l   -(sp)
        clr.l   -(sp)
        clr.l   -(sp)
        site    0x003DBC
        jsr     (a2)
        lea     40(sp),sp
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        pea     0x4000:w
        clr.l   -(sp)
        clr.l   -(sp)
        clr.l   -(sp)
        site    0x003DDC
        jsr     (a2)
        clr.l   SpriteListFlushed:l
        pea     1:w
        site    0x003DE8
        jsr     0x002DA4:l
        lea     24(sp),sp

| The scroll refresh.
        site    0x003DF2
        move.l  ScrollX:l,d0
        cmp.l   LastScrollX:l,d0
        beq.s   pl_refresh_y
        move.l  d0,LastScrollX:l
        move.w  ScrollX+2:l,d0
        sub.w   ScreenOffsetX:l,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        pea     0x0000E000:l
        site    0x003E1E
        jsr     0x00129C:l
        lea     12(sp),sp
pl_refresh_y:
        site    0x003E28
        move.l  ScrollY:l,d0
        cmp.l   LastScrollY:l,d0
        beq.s   pl_checkpoints
        move.l  d0,LastScrollY:l
        move.w  ScrollY+2:l,d0
        add.w   ScreenOffsetY:l,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        clr.l   -(sp)
        pea     0x0000E000:l
        site    0x003E54
        jsr     0x0012E4:l
        lea     12(sp),sp
pl_checkpoints:
        site    0x003E5E
|@ inline play_level_checkpoint_step
        checkpoint_step
|@ inline-end

| The palette step and the bottom test.
        site    0x004CD4
        moveq   #1,d0
        cmp.l   LevelPalettePending:l,d0
        bne.s   pl_bottom
        site    0x004CDE
        jsr     0x00DC56:l
        clr.l   LevelPalettePending:l
pl_bottom:
        site    0x004CEA
        tst.l   LevelResult:l
        ble.w   pl_pass

| The end: the result rewrites, the bonus and the hook removed.
pl_end:
        site    0x004CF4
        jsr     0x00DC18:l
        moveq   #1,d0
        cmp.l   LevelResult:l,d0
        bne.s   pl_sub_area
        clr.b   SubAreaMark:l
pl_sub_area:
        cmpi.b  #1,SubAreaMark:l
        bne.s   pl_bonus
        moveq   #2,d0
        cmp.l   LevelResult:l,d0
        bne.s   pl_bonus
        moveq   #3,d0
        move.l  d0,LevelResult:l
        move.b  #2,SubAreaMark:l
        cmpi.l  #208,Slot0X:l
        ble.s   pl_bonus
        moveq   #4,d0
        move.l  d0,LevelResult:l
pl_bonus:
        moveq   #1,d0
        cmp.l   LevelResult:l,d0
        bne.s   pl_unhook
        tst.l   Slot0State:l
        bne.s   pl_unhook
        site    0x004D54
        bsr.w   0x00B076
pl_unhook:
        clr.l   -(sp)
        site    0x004D5A
        jsr     0x000552:l
        addq.l  #4,sp
        site    0x004D62
        movem.l (sp)+,d2-d4/a2
        addq.l  #8,sp
        site    0x004D68
        rts
|@ end
