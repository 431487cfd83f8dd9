| update_enemies: turns, runs each kind's behaviour (kind 6 fires into the
| enemy-shot list), the death motion, blink, walk, fall and map collision,
| draws and removes the enemies. The 68000 version of the native routine;
| "site" proves every call at its address.
        .include "call_sites.inc"
        .equ    EnemyList, 0xFF55F2
        .equ    EnemyCount, 0xFF9CEA
        .equ    EnemyIndex, 0xFF91EA
        .equ    EnemyKeyTable, 0xFF5F30
        .equ    EnemyShotList, 0xFF99BE
        .equ    EnemyShotCount, 0xFF9D02
        .equ    EnemyShotRoom, 20
        .equ    Slot0X, 0xFF87CE
        .equ    CameraX, 0xFF911A
        .equ    CameraY, 0xFF88E6
        .equ    LevelNumber, 0xFF9D12
        .equ    SpriteSlotCounter, 0xFF73A4
        .equ    SpriteSlotLow, 0xFF73A7
        .equ    ScreenOffsetX, 0x0B40EE
        .equ    ScreenOffsetY, 0x0B40F2
        .equ    Short, 0x1000000        | NAME-Short:w: work RAM from $FF8000 as a short address

|@ routine update_enemies
        entry   0x00712A
update_enemies:
        movem.l d2-d6/a2,-(sp)
        clr.l   EnemyIndex
        moveq   #0,d0
        cmp.l   EnemyCount-Short:w,d0
        bge.w   ue_return
ue_loop:
        move.l  EnemyIndex,d0
        move.l  d0,d1
        add.l   d1,d1
        add.l   d0,d1
        lsl.l   #2,d1
        add.l   d0,d1
        lsl.l   #3,d1                   | 104 x index
        lea     EnemyList,a2
        adda.l  d1,a2
        move.l  16(a2),d2               | k
        moveq   #0,d4                   | t
| Turn an undecided enemy toward player slot 0.
        moveq   #2,d0
        cmp.l   24(a2),d0
        bne.s   ue_kind1
        move.l  8(a2),d0
        cmp.l   Slot0X-Short:w,d0
        bge.s   ue_face_left
        clr.l   24(a2)
        bra.s   ue_kind1
ue_face_left:
        moveq   #1,d0
        move.l  d0,24(a2)
| Kind 1: a 40-frame clock, 20 frames on levels 4 to 6.
ue_kind1:
        moveq   #1,d0
        cmp.l   d2,d0
        bne.w   ue_kind2
        move.l  #0x53F,d4
        addq.l  #1,20(a2)
        move.l  20(a2),d0
        moveq   #10,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bhi.s   ue_k1_short
        addq.l  #4,d4
ue_k1_short:
        move.l  LevelNumber-Short:w,d0
        subq.l  #4,d0
        moveq   #2,d1
        cmp.l   d1,d0
        bhi.s   ue_k1_third
        moveq   #19,d0
        cmp.l   20(a2),d0
        bge.s   ue_k1_third
        clr.l   20(a2)
ue_k1_third:
        move.l  20(a2),d0
        moveq   #30,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bhi.s   ue_k1_wrap
        addq.l  #8,d4
ue_k1_wrap:
        moveq   #39,d0
        cmp.l   20(a2),d0
        bge.w   ue_fire
        clr.l   20(a2)
        bra.w   ue_fire
| Kind 2: climbs back from below the view.
ue_kind2:
        moveq   #2,d0
        cmp.l   d2,d0
        bne.w   ue_kind3
        move.l  #0x54B,d4
        addq.l  #1,20(a2)
        move.l  20(a2),d0
        moveq   #10,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bhi.s   ue_k2_wrap
        addq.l  #4,d4
ue_k2_wrap:
        moveq   #19,d0
        cmp.l   20(a2),d0
        bge.s   ue_k2_low
        clr.l   20(a2)
ue_k2_low:
        move.l  CameraY,d0
        addi.l  #230,d0
        cmp.l   12(a2),d0
        bge.s   ue_k2_rise
        tst.l   48(a2)
        ble.s   ue_k2_rise
        moveq   #1,d0
        move.l  d0,56(a2)
        move.l  d0,72(a2)
ue_k2_rise:
        moveq   #1,d0
        cmp.l   56(a2),d0
        bne.s   ue_k2_top
        subq.l  #4,12(a2)
ue_k2_top:
        moveq   #10,d0
        add.l   CameraY,d0
        cmp.l   12(a2),d0
        ble.w   ue_fire
        tst.l   48(a2)
        ble.w   ue_fire
        moveq   #1,d0
        cmp.l   56(a2),d0
        bne.w   ue_fire
        cmp.l   72(a2),d0
        bne.w   ue_fire
        clr.l   56(a2)
        clr.l   72(a2)
        bra.w   ue_fire
| Kind 3: tall, wider on levels 9 and 10.
ue_kind3:
        moveq   #3,d0
        cmp.l   d2,d0
        bne.w   ue_kind4
        move.l  #0x553,d4
        addq.l  #1,20(a2)
        move.l  20(a2),d0
        moveq   #10,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bhi.s   ue_k3_wide
        addq.l  #8,d4
ue_k3_wide:
        move.l  LevelNumber,d0
        moveq   #9,d1
        sub.l   d1,d0
        moveq   #1,d1
        cmp.l   d1,d0
        bhi.s   ue_k3_wrap
        moveq   #9,d0
        cmp.l   20(a2),d0
        bge.s   ue_k3_wrap
        moveq   #19,d0
        cmp.l   20(a2),d0
        blt.s   ue_k3_wrap
        move.l  #0x573,d4
ue_k3_wrap:
        moveq   #19,d0
        cmp.l   20(a2),d0
        bge.w   ue_fire
        clr.l   20(a2)
        bra.w   ue_fire
| Kind 4: drops from its rest line and climbs back.
ue_kind4:
        moveq   #4,d0
        cmp.l   d2,d0
        bne.w   ue_kind5
        move.l  #0x563,d4
        addq.l  #1,20(a2)
        move.l  20(a2),d0
        moveq   #10,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bhi.s   ue_k4_wrap
        addq.l  #4,d4
ue_k4_wrap:
        moveq   #19,d0
        cmp.l   20(a2),d0
        bge.s   ue_k4_pace
        clr.l   20(a2)
ue_k4_pace:
        moveq   #8,d0
        add.l   52(a2),d0
        cmp.l   12(a2),d0
        ble.s   ue_k4_move
        btst    #0,23(a2)
        beq.s   ue_k4_home
ue_k4_move:
        move.l  40(a2),d0
        add.l   d0,12(a2)
ue_k4_home:
        move.l  12(a2),d0
        cmp.l   52(a2),d0
        bgt.s   ue_k4_deep
        moveq   #1,d0
        move.l  d0,40(a2)
ue_k4_deep:
        move.l  CameraY,d0
        addi.l  #250,d0
        cmp.l   12(a2),d0
        bgt.s   ue_k4_eight
        moveq   #-3,d0
        move.l  d0,40(a2)
ue_k4_eight:
        moveq   #8,d0
        add.l   52(a2),d0
        cmp.l   12(a2),d0
        bne.s   ue_k4_fortyeight
        addq.l  #1,40(a2)
ue_k4_fortyeight:
        moveq   #48,d0
        add.l   52(a2),d0
        cmp.l   12(a2),d0
        bne.w   ue_fire
        addq.l  #1,40(a2)
        bra.w   ue_fire
| Kind 5: hovers 5 pixels up and down.
ue_kind5:
        moveq   #5,d0
        cmp.l   d2,d0
        bne.w   ue_kind6
        move.l  #0x56B,d4
        addq.l  #1,20(a2)
        move.l  20(a2),d0
        moveq   #10,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bhi.s   ue_k5_wrap
        addq.l  #4,d4
ue_k5_wrap:
        moveq   #19,d0
        cmp.l   20(a2),d0
        bge.s   ue_k5_hover
        clr.l   20(a2)
ue_k5_hover:
        btst    #0,23(a2)
        beq.w   ue_fire
        moveq   #9,d0
        cmp.l   20(a2),d0
        bge.s   ue_k5_up
        addq.l  #1,12(a2)
        bra.w   ue_fire
ue_k5_up:
        subq.l  #1,12(a2)
        bra.w   ue_fire
| Kind 6: hovers, and fires every 250 frames.
ue_kind6:
        moveq   #6,d0
        cmp.l   d2,d0
        bne.w   ue_fire
        move.l  #0x55B,d4
        addq.l  #1,68(a2)
        addq.l  #1,20(a2)
        btst    #0,71(a2)
        beq.s   ue_k6_clock
        cmpi.l  #128,20(a2)
        ble.s   ue_k6_up
        addq.l  #1,12(a2)
        bra.s   ue_k6_clock
ue_k6_up:
        subq.l  #1,12(a2)
ue_k6_clock:
        cmpi.l  #255,20(a2)
        ble.s   ue_k6_tile
        clr.l   20(a2)
ue_k6_tile:
        move.l  68(a2),d0
        subi.l  #230,d0
        moveq   #20,d1
        cmp.l   d1,d0
        bhi.s   ue_k6_wrap
        subq.l  #8,d4
ue_k6_wrap:
        cmpi.l  #249,68(a2)
        ble.s   ue_fire
        clr.l   68(a2)
| The shot of a living kind-6 enemy, appended only while the list has room:
| a full (or corrupt) count keeps the variables after the list intact.
ue_fire:
        moveq   #6,d0
        cmp.l   d2,d0
        bne.w   ue_death
        tst.l   48(a2)
        ble.w   ue_death
        cmpi.l  #240,68(a2)
        bne.w   ue_death
        move.l  EnemyShotCount,d0
        moveq   #EnemyShotRoom,d1
        cmp.l   d1,d0
        bcc.w   ue_death
        move.l  d0,d1
        lsl.l   #2,d1
        add.l   d0,d1
        lsl.l   #3,d1
        lea     EnemyShotList,a0
        adda.l  d1,a0
        tst.l   24(a2)
        beq.s   ue_shot_right
        move.l  8(a2),d0
        moveq   #16,d1
        sub.l   d1,d0
        bra.s   ue_shot_x
ue_shot_right:
        move.l  8(a2),d0
        moveq   #16,d1
        add.l   d1,d0
ue_shot_x:
        move.l  d0,8(a0)
        move.l  12(a2),d0
        moveq   #16,d1
        add.l   d1,d0
        move.l  d0,12(a0)
        moveq   #1,d0
        move.l  d0,32(a0)
        move.l  #0x56B,28(a0)
        moveq   #1,d0
        cmp.l   24(a2),d0
        bne.s   ue_shot_fast_right
        moveq   #-3,d0
        bra.s   ue_shot_speed
ue_shot_fast_right:
        moveq   #3,d0
ue_shot_speed:
        move.l  d0,20(a0)
        addq.l  #1,EnemyShotCount
| Death motion: drift backwards, rise, then sink.
ue_death:
        moveq   #0,d6                   | d
        tst.l   48(a2)
        bgt.s   ue_blink
        addq.l  #1,68(a2)
        moveq   #1,d6
        moveq   #1,d0
        cmp.l   24(a2),d0
        bne.s   ue_drift_left
        addq.l  #1,8(a2)
        bra.s   ue_death_y
ue_drift_left:
        subq.l  #1,8(a2)
ue_death_y:
        moveq   #17,d0
        cmp.l   68(a2),d0
        blt.s   ue_sink
        subq.l  #2,12(a2)
        bra.s   ue_blink
ue_sink:
        addq.l  #3,12(a2)
ue_blink:
        moveq   #0,d3                   | b
        tst.l   80(a2)
        ble.s   ue_walk
        addq.l  #1,80(a2)
        btst    #0,83(a2)
        beq.s   ue_blink_end
        moveq   #1,d3
ue_blink_end:
        moveq   #19,d0
        cmp.l   80(a2),d0
        bge.s   ue_walk
        clr.l   80(a2)
| Walking, falling and the map, for every kind but 4 and 6.
ue_walk:
        moveq   #4,d0
        cmp.l   d2,d0
        beq.w   ue_screen
        moveq   #6,d0
        cmp.l   d2,d0
        beq.w   ue_screen
        tst.l   24(a2)
        bne.s   ue_walk_left
        tst.l   60(a2)
        bne.s   ue_walk_left
        btst    #0,23(a2)
        beq.s   ue_walk_left
        move.l  40(a2),d0
        add.l   d0,8(a2)
ue_walk_left:
        moveq   #1,d0
        cmp.l   24(a2),d0
        bne.s   ue_fall
        tst.l   60(a2)
        bne.s   ue_fall
        btst    #0,23(a2)
        beq.s   ue_fall
        move.l  40(a2),d0
        sub.l   d0,8(a2)
ue_fall:
        tst.l   72(a2)
        bne.s   ue_map
        addq.l  #4,12(a2)
ue_map:
        tst.l   48(a2)
        ble.s   ue_screen
        moveq   #9,d0
        cmp.l   d2,d0
        beq.s   ue_screen
        moveq   #10,d0
        cmp.l   d2,d0
        beq.s   ue_screen
        moveq   #11,d0
        cmp.l   d2,d0
        beq.s   ue_screen
        move.l  a2,-(sp)
        site    0x007556
        bsr.w   0x0089B6
        addq.l  #4,sp
ue_screen:
        move.l  8(a2),d0
        sub.l   CameraX-Short:w,d0
        move.l  d0,(a2)
        move.l  12(a2),d0
        sub.l   CameraY-Short:w,d0
        move.l  d0,4(a2)
| Sprite shape: w cells in A0, h in D5, the y adjustment in A1.
        movea.w #2,a0
        moveq   #2,d5
        movea.w #0,a1
        moveq   #2,d0
        cmp.l   d2,d0
        bne.s   ue_shape_tall
        movea.w #-1,a1
ue_shape_tall:
        moveq   #3,d0
        cmp.l   d2,d0
        beq.s   ue_tall
        moveq   #6,d0
        cmp.l   d2,d0
        bne.s   ue_mirror
ue_tall:
        movea.w #2,a0
        moveq   #4,d5
        move.l  LevelNumber,d0
        moveq   #9,d1
        sub.l   d1,d0
        moveq   #1,d1
        cmp.l   d1,d0
        bhi.s   ue_mirror
        moveq   #3,d0
        cmp.l   d2,d0
        bne.s   ue_mirror
        movea.w #3,a0
ue_mirror:
        moveq   #0,d1                   | m
        tst.l   24(a2)
        bne.s   ue_blinked
        moveq   #1,d1
ue_blinked:
        moveq   #1,d0
        cmp.l   d3,d0
        bne.s   ue_draw
        tst.l   48(a2)
        bgt.w   ue_remove_test
ue_draw:
        moveq   #0,d0
        move.b  SpriteSlotLow,d0
        move.l  d0,-(sp)                | link
        addq.l  #1,SpriteSlotCounter
        moveq   #11,d0
        lsl.l   d0,d1
        move.l  d6,d2
        moveq   #12,d0
        lsl.l   d0,d2
        add.l   d2,d1
        addi.w  #0x4000,d1
        andi.w  #0xF800,d1
        or.w    d4,d1
        move.l  d1,-(sp)                | pattern
        move.l  a0,d0
        subq.l  #1,d0
        lsl.l   #2,d0
        move.l  d5,d1
        subq.l  #1,d1
        or.l    d1,d0
        clr.l   -(sp)
        move.b  d0,3(sp)                | size
        move.w  6(a2),d0
        sub.w   ScreenOffsetY,d0
        move.l  a1,d1
        sub.w   d1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | y
        move.w  2(a2),d0
        sub.w   ScreenOffsetX,d0
        move.w  d0,-(sp)
        clr.w   -(sp)                   | x
        site    0x007624
        jsr     0x001C6C:l
        lea     20(sp),sp
ue_remove_test:
        moveq   #48,d0
        add.l   (a2),d0
        cmpi.l  #432,d0
        bhi.s   ue_remove
        cmpi.l  #320,4(a2)
        ble.s   ue_next
        moveq   #1,d0
        cmp.l   96(a2),d0
        bne.s   ue_next
ue_remove:
        moveq   #1,d0
        cmp.l   96(a2),d0
        bne.s   ue_do_remove
        lea     EnemyKeyTable,a0
        moveq   #49,d1
ue_key:
        tst.l   (a0)
        beq.s   ue_key_store
        addq.l  #4,a0
        subq.w  #1,d1
        bpl.s   ue_key
        bra.s   ue_do_remove            | the table is full: the key is dropped
ue_key_store:
        move.l  88(a2),(a0)
ue_do_remove:
        move.l  EnemyIndex,-(sp)
        site    0x007672
        bsr.s   0x00769E
        subq.l  #1,EnemyIndex
        subq.l  #1,EnemyCount
        addq.l  #4,sp
ue_next:
        addq.l  #1,EnemyIndex
        move.l  EnemyIndex,d0
        cmp.l   EnemyCount,d0
        blt.w   ue_loop
ue_return:
        movem.l (sp)+,d2-d6/a2
        rts
|@ end

        .org    0x0B40EE
        .word   0x0008
        .org    0x0B40F2
        .word   0x0010
