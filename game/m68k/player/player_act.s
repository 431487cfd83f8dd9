| player_act_and_draw: the player's frame after the pad control: falling
| step and collisions, level-timer expiry, form changes, shots, the body
| frame, the player's sprites and effect sprites, the lost player's rise
| and fall, and the fall-out that costs a life. The 68000 version of the
| native routine. Every call sits behind an .org at the address the game's
| code has it (the assembler refuses code that runs into one; a shorter
| stretch jumps over the gap), and a stretch too long for the room before
| its call runs at $0E0000 and jumps back to the call.
|
| Registers carried from phase to phase: A4 the body tile, D6 and A5 the
| main sprite's width and height in cells, D4 and D3 its x and y offsets,
| D2 the hidden flag before the sprites. Locals: 44(sp) the burst's lower
| drop, 48(sp) the burst body tile.
        .equ    CurrentSlot, 0xFF910A
        .equ    PlayerSlots, 0xFF87C6
        .equ    SpriteSlotCounter, 0xFF73A4
        .equ    SpriteSlotLow, 0xFF73A7
        .equ    ScreenOffsetX, 0x0B40EE
        .equ    ScreenOffsetY, 0x0B40F2
        .equ    CameraX, 0xFF911A
        .equ    CameraY, 0xFF88E6
        .equ    CameraMaxY, 0xFF5FF8
        .equ    ScrollY, 0xFF9D1A
        .equ    SpawnScrollY, 0xFF73A8
        .equ    ScrollDownLock, 0xFF87B2
        .equ    FallStep, 0xFF5E12
        .equ    LevelTimer, 0xFF87AE
        .equ    LevelResult, 0xFF601C
        .equ    HealthMeterDirty, 0xFF87C2
        .equ    PlayerShotList, 0xFF95EE
        .equ    PlayerShotCount, 0xFF9CF2
        .equ    PlayerShotRoom, 20
| work RAM from $FF8000 on, reached by short absolute addresses
        .equ    CurrentSlotW, CurrentSlot - 0x1000000
        .equ    CameraYW, CameraY - 0x1000000
        .equ    CameraXW, CameraX - 0x1000000
        .equ    LevelTimerW, LevelTimer - 0x1000000
        .equ    HealthMeterDirtyW, HealthMeterDirty - 0x1000000
        .equ    PlayerShotCountW, PlayerShotCount - 0x1000000
        .equ    ScrollYW, ScrollY - 0x1000000
        .equ    ScrollDownLockW, ScrollDownLock - 0x1000000
        .equ    SfxPlay, 0x0035E0
        .equ    SpriteListAdd, 0x001C6C
        .equ    Sdiv32, 0x073B98
        .equ    PlayerMapCollision, 0x0081A8
        .equ    PlayerPickupCheck, 0x008CF8


|@ routine player_act_and_draw
        .org    0x0053B0
player_act_and_draw:
        subq.l  #8,sp
        movem.l d2-d7/a2-a6,-(sp)
        jmp     pa_far_0:l
        .org    0x005450
pa_at_005450:
        bsr.w   PlayerMapCollision
        .org    0x005454
pa_at_005454:
        bsr.w   PlayerPickupCheck
        jmp     pa_far_2:l
        .org    0x0054C6
pa_at_0054C6:
        jsr     SfxPlay:w
        addq.l  #4,sp
pa_change_shrink:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #2,d0
        cmp.l   128(a0),d0
        bne     pa_change_run
        subq.l  #1,88(a0)
        pea     3:w
        .org    0x0054F2
pa_at_0054F2:
        jsr     SfxPlay:w
        addq.l  #4,sp
pa_change_run:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        clr.l   104(a0)
        moveq   #1,d0
        cmp.l   128(a0),d0
        blt     pa_change_count
        moveq   #2,d0
        move.l  d0,128(a0)
pa_change_count:
        addq.l  #1,128(a0)
        move.l  #1105,d2
        movea.w #2,a1
        moveq   #2,d3
        suba.l  a3,a3
        suba.l  a2,a2
        move.l  128(a0),d0
        subq.l  #6,d0
        moveq   #3,d1
        cmp.l   d0,d1
        bcs     pa_change_f2
        addq.l  #4,d2
pa_change_f2:
        move.l  128(a0),d0
        moveq   #10,d1
        sub.l   d1,d0
        moveq   #4,d1
        cmp.l   d0,d1
        bcs     pa_change_f3
        addq.l  #8,d2
        movea.w #3,a1
        moveq   #3,d3
        movea.w #4,a3
        movea.w #4,a2
pa_change_f3:
        move.l  128(a0),d0
        moveq   #15,d1
        sub.l   d1,d0
        moveq   #4,d1
        cmp.l   d0,d1
        bcs     pa_change_end
        addq.l  #4,d2
pa_change_end:
        moveq   #24,d0
        cmp.l   128(a0),d0
        bge     pa_change_draw
        clr.l   128(a0)
        moveq   #1,d0
        move.l  d0,HealthMeterDirtyW:w
pa_change_draw:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  d2,d0
        ori.w   #0x2000,d0
        move.l  d0,-(sp)
        move.l  a1,d0
        subq.l  #1,d0
        lsl.l   #2,d0
        move.l  d3,d1
        subq.l  #1,d1
        or.l    d1,d0
        andi.l  #0xFF,d0
        move.l  d0,-(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   a2,d0
        addi.w  #9,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   a3,d0
        addq.w  #4,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        bra     pa_at_005634
        .org    0x005634
pa_at_005634:
        jsr     SpriteListAdd:l
        jmp     pa_far_5:l
        .org    0x00568C
pa_at_00568C:
        jsr     SfxPlay:w
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        addq.l  #4,sp
        tst.l   52(a0)
        bne     pa_shot2_left
        move.l  8(a0),d0
        moveq   #19,d1
        add.l   d1,d0
        move.l  d0,8(a2)
        moveq   #3,d0
        move.l  d0,16(a2)
        bra     pa_shot2_y
pa_shot2_left:
        move.l  8(a0),8(a2)
        moveq   #-3,d0
        move.l  d0,16(a2)
pa_shot2_y:
        move.l  12(a0),d0
        addq.l  #8,d0
        move.l  d0,12(a2)
        moveq   #1,d0
        move.l  d0,36(a2)
        moveq   #1,d0
        move.l  d0,28(a2)
        addq.l  #1,PlayerShotCountW:w
| Form 3 shot on the first frame of an action
pa_shot3:
        move.l  #PlayerSlots,d2
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        moveq   #1,d0
        cmp.l   104(a0),d0
        bne     pa_body
        moveq   #3,d0
        cmp.l   88(a0),d0
        bne     pa_body
| a full list (or a count gone wrong) takes no shot: the record would lie past the list
        moveq   #PlayerShotRoom-1,d0
        cmp.l   PlayerShotCountW:w,d0
        bcs     pa_body
        move.l  PlayerShotCountW:w,d0
        move.l  d0,d1
        add.l   d0,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a2
        adda.l  #PlayerShotList,a2
        move.l  #1084,24(a2)
        pea     2:w
        bra     pa_at_005758
        .org    0x005758
pa_at_005758:
        jsr     SfxPlay:w
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        addq.l  #4,sp
        tst.l   52(a0)
        bne     pa_shot3_left
        move.l  8(a0),d0
        moveq   #19,d1
        add.l   d1,d0
        move.l  d0,8(a2)
        moveq   #3,d0
        move.l  d0,16(a2)
        bra     pa_shot3_y
pa_shot3_left:
        move.l  8(a0),8(a2)
        moveq   #-3,d0
        move.l  d0,16(a2)
pa_shot3_y:
        moveq   #-3,d0
        move.l  d0,20(a2)
        move.l  12(a0),d0
        addq.l  #8,d0
        move.l  d0,12(a2)
        moveq   #1,d0
        move.l  d0,36(a2)
        moveq   #2,d0
        move.l  d0,28(a2)
        addq.l  #1,PlayerShotCountW:w
| body tile: base, the AnimPhase-0 frames, Form 0 and 1 frames
pa_body:
        movea.w #980,a4
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   92(a0)
        bne     pa_defaults
        tst.l   64(a0)
        beq     pa_counter
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d0,d1
        bcs     pa_body_skip
        bra     pa_counter
pa_body_skip:
        tst.l   76(a0)
        beq     pa_counter
        tst.l   44(a0)
        bne     pa_frames
pa_counter:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        addq.l  #1,68(a0)
        moveq   #50,d0
        cmp.l   68(a0),d0
        bge     pa_counter_1
        clr.l   68(a0)
pa_counter_1:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   64(a0)
        bne     pa_counter_2
        moveq   #24,d0
        cmp.l   68(a0),d0
        blt     pa_counter_2
        moveq   #2,d0
        cmp.l   88(a0),d0
        beq     pa_counter_2
        moveq   #3,d0
        cmp.l   88(a0),d0
        beq     pa_counter_2
        lea     12(a4),a4
pa_counter_2:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   64(a0)
        bne     pa_counter_3
        move.l  68(a0),d0
        moveq   #13,d1
        sub.l   d1,d0
        moveq   #12,d1
        cmp.l   d0,d1
        bcs     pa_counter_3
        moveq   #2,d0
        cmp.l   88(a0),d0
        bne     pa_counter_3
        lea     16(a4),a4
pa_counter_3:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   64(a0)
        bne     pa_counter_4
        move.l  68(a0),d0
        moveq   #26,d1
        sub.l   d1,d0
        moveq   #12,d1
        cmp.l   d0,d1
        bcs     pa_counter_4
        moveq   #2,d0
        cmp.l   88(a0),d0
        bne     pa_counter_4
        lea     32(a4),a4
pa_counter_4:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   64(a0)
        bne     pa_counter_5
        moveq   #38,d0
        cmp.l   68(a0),d0
        bge     pa_counter_5
        moveq   #2,d0
        cmp.l   88(a0),d0
        bne     pa_counter_5
        lea     16(a4),a4
pa_counter_5:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   64(a0)
        bne     pa_frames
        moveq   #24,d0
        cmp.l   68(a0),d0
        blt     pa_frames
        moveq   #3,d0
        cmp.l   88(a0),d0
        bne     pa_frames
        lea     16(a4),a4
pa_frames:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #60,d0
        cmp.l   64(a0),d0
        beq     pa_form2
        tst.l   88(a0)
        beq     pa_frames_change
        tst.l   104(a0)
        bne     pa_form2
        moveq   #1,d0
        cmp.l   88(a0),d0
        bne     pa_form2
pa_frames_change:
        tst.l   128(a0)
        bne     pa_form2
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d0,d1
        bcs     pa_frames_air
        moveq   #1,d0
        cmp.l   76(a0),d0
        bne     pa_frames_air
        moveq   #25,d0
        cmp.l   68(a0),d0
        bge     pa_frames_crouch
        lea     30(a4),a4
        bra     pa_form2
pa_frames_crouch:
        lea     24(a4),a4
        bra     pa_form2
pa_frames_air:
        tst.l   76(a0)
        beq     pa_frames_stand
        tst.l   44(a0)
        bne     pa_frames_walk
pa_frames_stand:
        movea.w #1052,a4
        moveq   #24,d0
        cmp.l   68(a0),d0
        blt     pa_form2
        lea     12(a4),a4
        bra     pa_form2
pa_frames_walk:
        move.l  64(a0),d0
        subq.l  #1,d0
        moveq   #7,d1
        cmp.l   d0,d1
        bcs     pa_frames_w1
        lea     36(a4),a4
pa_frames_w1:
        move.l  64(a0),d0
        moveq   #9,d1
        sub.l   d1,d0
        moveq   #8,d1
        cmp.l   d0,d1
        bcs     pa_frames_w2
        lea     48(a4),a4
pa_frames_w2:
        move.l  64(a0),d0
        moveq   #18,d1
        sub.l   d1,d0
        moveq   #8,d1
        cmp.l   d0,d1
        bcs     pa_frames_w3
        lea     60(a4),a4
pa_frames_w3:
        move.l  64(a0),d0
        moveq   #27,d1
        sub.l   d1,d0
        moveq   #8,d1
        cmp.l   d0,d1
        bcs     pa_form2
        lea     48(a4),a4
| Form 2 body frames and side sprites
pa_form2:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #60,d0
        cmp.l   64(a0),d0
        beq     pa_form3
        moveq   #2,d0
        cmp.l   88(a0),d0
        bne     pa_form3
        tst.l   128(a0)
        bne     pa_form3
        tst.l   104(a0)
        beq     pa_form2_counter
        addq.l  #1,104(a0)
        moveq   #29,d0
        cmp.l   104(a0),d0
        bge     pa_form2_lift
        clr.l   104(a0)
pa_form2_lift:
        movea.w #0x3E4,a4
        suba.l  a1,a1
        moveq   #4,d0
        cmp.l   104(a0),d0
        bge     pa_form2_act
        movea.l 104(a0),a1
        subq.l  #4,a1
        moveq   #4,d0
        cmp.l   a1,d0
        bge     pa_form2_act
        movea.w #4,a1
pa_form2_act:
        tst.l   52(a0)
        bne     pa_form2_act_left
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        pea     0x242A:w
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   a1,d0
        subq.w  #1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        addq.w  #2,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        bra     pa_at_005B6C
        .org    0x005B6C
pa_at_005B6C:
        jsr     SpriteListAdd:l
        lea     20(sp),sp
        bra     pa_form3
pa_form2_act_left:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        pea     0x2C2A:w
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   a1,d0
        subq.w  #1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        addi.w  #22,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x005BCA
pa_at_005BCA:
        jsr     SpriteListAdd:l
        lea     20(sp),sp
        bra     pa_form3
pa_form2_counter:
        tst.l   76(a0)
        beq     pa_form2_counter_1
        tst.l   44(a0)
        bne     pa_form2_walk
pa_form2_counter_1:
        movea.w #0x404,a4
        moveq   #7,d0
        cmp.l   68(a0),d0
        bge     pa_form2_counter_2
        lea     18(a4),a4
pa_form2_counter_2:
        moveq   #14,d0
        cmp.l   68(a0),d0
        bge     pa_form2_counter_3
        movea.w #0x3E4,a4
pa_form2_counter_3:
        moveq   #20,d0
        cmp.l   68(a0),d0
        bge     pa_form3
        clr.l   68(a0)
        bra     pa_form3
pa_form2_walk:
        move.l  64(a0),d0
        subq.l  #1,d0
        moveq   #5,d1
        cmp.l   d0,d1
        bcc     pa_skip_5
        jmp     pa_form2_walk_2:l
pa_skip_5:
        lea     16(a4),a4
        tst.l   52(a0)
        beq     pa_skip_6
        jmp     pa_form2_walk_1l:l
pa_skip_6:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        pea     0x2429:w
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        addi.w  #20,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        subi.w  #16,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        bra     pa_at_005CCA
        .org    0x005CCA
pa_at_005CCA:
        jsr     SpriteListAdd:l
        jmp     pa_far_10:l
        .org    0x005D26
pa_at_005D26:
        jsr     SpriteListAdd:l
        jmp     pa_far_11:l
        .org    0x005D96
pa_at_005D96:
        jsr     SpriteListAdd:l
        lea     20(sp),sp
        bra     pa_form2_walk_3
pa_form2_walk_2l:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        pea     0x2C28:w
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        addi.w  #20,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        addi.w  #32,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        .org    0x005DF2
pa_at_005DF2:
        jsr     SpriteListAdd:l
        lea     20(sp),sp
pa_form2_walk_3:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #13,d0
        cmp.l   64(a0),d0
        bge     pa_form3
        moveq   #1,d0
        move.l  d0,64(a0)
| Form 3 body frames
pa_form3:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #60,d0
        cmp.l   64(a0),d0
        beq     pa_defaults
        moveq   #3,d0
        cmp.l   88(a0),d0
        bne     pa_defaults
        tst.l   128(a0)
        bne     pa_defaults
        tst.l   104(a0)
        beq     pa_form3_counter
        addq.l  #1,104(a0)
        movea.w #0x406,a4
        moveq   #4,d0
        cmp.l   104(a0),d0
        bge     pa_form3_act_1
        lea     18(a4),a4
pa_form3_act_1:
        moveq   #9,d0
        cmp.l   104(a0),d0
        bge     pa_form3_act_2
        lea     18(a4),a4
pa_form3_act_2:
        moveq   #14,d0
        cmp.l   104(a0),d0
        bge     pa_defaults
        clr.l   104(a0)
        bra     pa_defaults
pa_form3_counter:
        tst.l   76(a0)
        beq     pa_form3_counter_1
        tst.l   44(a0)
        bne     pa_form3_walk
pa_form3_counter_1:
        movea.w #980,a4
        moveq   #7,d0
        cmp.l   68(a0),d0
        bge     pa_form3_counter_2
        lea     16(a4),a4
pa_form3_counter_2:
        moveq   #13,d0
        cmp.l   68(a0),d0
        bge     pa_defaults
        clr.l   68(a0)
        bra     pa_defaults
pa_form3_walk:
        move.l  64(a0),d0
        moveq   #10,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d0,d1
        bcs     pa_form3_walk_1
        lea     32(a4),a4
pa_form3_walk_1:
        moveq   #19,d0
        cmp.l   64(a0),d0
        bge     pa_defaults
        moveq   #1,d0
        move.l  d0,64(a0)
| main-sprite shape: width D6, height A5, offsets D4 (x) and D3 (y)
pa_defaults:
        moveq   #0,d4
        moveq   #0,d3
        moveq   #3,d6
        movea.w #4,a5
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #2,d0
        cmp.l   88(a0),d0
        bne     pa_defaults_3
        move.b  #4,d6
        moveq   #4,d0
        cmp.l   104(a0),d0
        bge     pa_defaults_3
        move.l  104(a0),d3
        subq.l  #4,d3
        moveq   #4,d0
        cmp.l   d3,d0
        bge     pa_defaults_3
        moveq   #4,d3
pa_defaults_3:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots+88,a0
        moveq   #3,d0
        cmp.l   (a0),d0
        bne     pa_lost
        moveq   #4,d6
| State 1: the lost player rises with its upper sprite, waits, then drops
pa_lost:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #1,d0
        cmp.l   92(a0),d0
        bne     pa_action0
        tst.l   64(a0)
        beq     pa_skip_9
        jmp     pa_lost_count:l
pa_skip_9:
        pea     14:w
        bra     pa_at_005FDC
        .org    0x005FDC
pa_at_005FDC:
        jsr     SfxPlay:w
        jmp     pa_far_14:l
        .org    0x006092
pa_at_006092:
        jsr     SpriteListAdd:l
        lea     20(sp),sp
pa_lost_late:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #24,d0
        cmp.l   64(a0),d0
        bge     pa_action0
        movea.w #0x47C,a4
        moveq   #4,d6
        moveq   #60,d0
        cmp.l   64(a0),d0
        bge     pa_action0
        addq.l  #4,12(a0)
| Form 0 action: action sprite and, on the reaching frames, the edge sprite
pa_action0:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   104(a0)
        bne     pa_skip_11
        jmp     pa_burst:l
pa_skip_11:
        tst.l   88(a0)
        beq     pa_skip_12
        jmp     pa_burst:l
pa_skip_12:
        tst.l   128(a0)
        beq     pa_skip_13
        jmp     pa_burst:l
pa_skip_13:
        addq.l  #1,104(a0)
        moveq   #16,d0
        cmp.l   104(a0),d0
        bge     pa_action0_frame
        clr.l   104(a0)
pa_action0_frame:
        movea.w #0x434,a2
        movea.w #3,a1
        movea.w #2,a6
        moveq   #0,d7
        move.l  104(a0),d0
        subq.l  #4,d0
        moveq   #2,d1
        cmp.l   d0,d1
        bcs     pa_action0_f1
        lea     6(a2),a2
        movea.w #4,a1
pa_action0_f1:
        move.l  104(a0),d0
        subq.l  #7,d0
        moveq   #2,d1
        cmp.l   d0,d1
        bcs     pa_action0_f2
        lea     14(a2),a2
        movea.w #4,a1
pa_action0_f2:
        move.l  104(a0),d0
        moveq   #10,d1
        sub.l   d1,d0
        moveq   #2,d1
        cmp.l   d0,d1
        bcs     pa_action0_f3
        lea     6(a2),a2
        movea.w #4,a1
pa_action0_f3:
        move.l  104(a0),d0
        moveq   #13,d1
        sub.l   d1,d0
        moveq   #2,d1
        cmp.l   d0,d1
        bcs     pa_action0_f4
        lea     14(a2),a2
        movea.w #4,a1
pa_action0_f4:
        moveq   #1,d0
        cmp.l   52(a0),d0
        bne     pa_action0_draw
        moveq   #8,d7
        cmpa.w  #0x43A,a2
        beq     pa_action0_wide
        cmpa.w  #0x442,a2
        bne     pa_action0_draw
pa_action0_wide:
        moveq   #16,d7
pa_action0_draw:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  #PlayerSlots,d5
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d5,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        move.l  a2,d1
        or.w    d1,d0
        move.l  d0,-(sp)
        move.l  a1,d0
        subq.l  #1,d0
        lsl.l   #2,d0
        move.l  a6,d2
        subq.l  #1,d2
        or.b    d2,d0
        andi.l  #0xFF,d0
        move.l  d0,-(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addq.w  #7,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        sub.w   d7,d0
        addq.w  #4,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        movea.l #SpriteListAdd,a3
        bra     pa_at_006276
        .org    0x006276
pa_at_006276:
        jsr     (a3)
        jmp     pa_far_16:l
        .org    0x0062DC
pa_at_0062DC:
        jsr     (a3)
        jmp     pa_far_17:l
        .org    0x00634A
pa_at_00634A:
        jsr     SpriteListAdd:l
        jmp     pa_far_18:l
        .org    0x006396
pa_at_006396:
        jsr     Sdiv32:l
        addq.l  #8,sp
        btst    #0,d0
        beq     pa_burst_spread
        move.l  #0x440,48(sp)
pa_burst_spread:
        moveq   #0,d7
        suba.l  a6,a6
        moveq   #0,d5
        clr.l   44(sp)
        suba.l  a1,a1
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  104(a0),d0
        moveq   #9,d1
        sub.l   d1,d0
        moveq   #2,d1
        cmp.l   d0,d1
        bcs     pa_burst_open
        moveq   #8,d7
        moveq   #8,d5
        movea.w #2,a6
        moveq   #2,d0
        move.l  d0,44(sp)
pa_burst_open:
        moveq   #11,d0
        cmp.l   104(a0),d0
        bge     pa_burst_pick
        moveq   #16,d7
        moveq   #8,d5
        movea.w #6,a6
        moveq   #4,d0
        move.l  d0,44(sp)
        movea.w #4,a1
pa_burst_pick:
        move.l  #PlayerSlots,d2
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        moveq   #3,d0
        cmp.l   104(a0),d0
        blt     pa_burst_late
| early pattern: four pieces round the player
        clr.b   d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addi.w  #13,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        addq.w  #2,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        movea.l #SpriteListAdd,a2
        bra     pa_at_00648E
        .org    0x00648E
pa_at_00648E:
        jsr     (a2)
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addi.w  #13,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        addi.w  #14,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x0064F4
pa_at_0064F4:
        jsr     (a2)
        lea     40(sp),sp
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addq.w  #5,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        addq.w  #8,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x00655A
pa_at_00655A:
        jsr     (a2)
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addi.w  #21,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        addq.w  #8,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x0065BE
pa_at_0065BE:
        jsr     (a2)
        lea     40(sp),sp
        jmp     pa_burst_tail:l
| late pattern: seven pieces in a ring that opens at 9 and 12
pa_burst_late:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        movea.l #PlayerSlots,a2
        move.l  CurrentSlotW:w,d1
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        lea     0(a2,d0.l),a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        sub.w   d5,d0
        sub.w   a1,d0
        subq.w  #8,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        addq.w  #8,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        movea.l #SpriteListAdd,a3
        .org    0x006638
pa_at_006638:
        jsr     (a3)
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d1
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        lea     0(a2,d0.l),a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        sub.w   d5,d0
        subq.w  #1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        sub.w   d7,d0
        subq.w  #1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x00669E
pa_at_00669E:
        jsr     (a3)
        lea     40(sp),sp
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d1
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        lea     0(a2,d0.l),a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addi.w  #10,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        sub.w   d7,d0
        subq.w  #3,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x006708
pa_at_006708:
        jsr     (a3)
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d1
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        lea     0(a2,d0.l),a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        sub.w   d5,d0
        subq.w  #1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        add.w   d7,d0
        addi.w  #17,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x006770
pa_at_006770:
        jsr     (a3)
        lea     40(sp),sp
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d1
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        lea     0(a2,d0.l),a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addi.w  #10,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        add.w   d7,d0
        addi.w  #19,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x0067DC
pa_at_0067DC:
        jsr     (a3)
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d1
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        lea     0(a2,d0.l),a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        add.w   78(sp),d0
        addi.w  #18,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        sub.w   a6,d0
        addq.w  #2,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x006846
pa_at_006846:
        jsr     (a3)
        lea     40(sp),sp
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d1
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0
        lea     0(a2,d0.l),a2
        move.l  52(a2),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x044C,d0
        move.l  d0,-(sp)
        clr.l   -(sp)
        move.w  6(a2),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        add.w   58(sp),d0
        addi.w  #18,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a2),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        add.w   a6,d0
        addi.w  #14,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        nop     
        .org    0x0068B6
pa_at_0068B6:
        jsr     (a3)
        jmp     pa_far_30:l
        .org    0x00693E
pa_at_00693E:
        jsr     SpriteListAdd:l
        jmp     pa_far_31:l
        .org    0x006AD0
pa_at_006AD0:
        jsr     (a2)
        jmp     pa_far_32:l
        .org    0x006B4C
pa_at_006B4C:
        jsr     (a2)
        lea     20(sp),sp
| Form 3: the arm sprite beside the body
pa_extra3:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        moveq   #3,d0
        cmp.l   88(a0),d0
        beq     pa_skip_17
        jmp     pa_fallout:l
pa_skip_17:
        tst.l   92(a0)
        beq     pa_skip_18
        jmp     pa_fallout:l
pa_skip_18:
        cmpa.w  #1029,a4
        bgt     pa_extra3_side
        movea.w #1028,a4
pa_extra3_side:
        tst.l   52(a0)
        bne     pa_extra3_left
        moveq   #-32,d4
        bra     pa_extra3_tile
pa_extra3_left:
        moveq   #8,d4
pa_extra3_tile:
        cmpa.w  #1029,a4
        ble     pa_extra3_draw
        lea     16(a4),a4
pa_extra3_draw:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        move.l  a4,d1
        or.w    d1,d0
        move.l  d0,-(sp)
        pea     1:w
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addi.w  #9,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        bra     pa_at_006C12
        .org    0x006C12
pa_at_006C12:
        jsr     SpriteListAdd:l
        jmp     pa_far_34:l
        .org    0x006C98
pa_at_006C98:
        movem.l (sp)+,d2-d7/a2-a6
        addq.l  #8,sp
        rts     
        .org    0x0E0000
pa_far_0:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
| falling step and the collisions, State 0 only
        tst.l   92(a0)
        bne     pa_timer
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #1,d0
        cmp.l   44(a0),d0
        bne     pa_collide
        moveq   #115,d0
        cmp.l   4(a0),d0
        bge     pa_fall_screen
        move.l  CameraYW:w,d0
        cmp.l   CameraMaxY:l,d0
        bge     pa_fall_screen
        tst.l   ScrollDownLockW:w
        bne     pa_fall_screen
| the view follows the player down
        move.l  FallStep:l,d0
        add.l   d0,ScrollYW:w
        add.l   d0,SpawnScrollY:l
        add.l   d0,CameraYW:w
        bra     pa_fall_world
pa_fall_screen:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  FallStep:l,d0
        add.l   d0,4(a0)
pa_fall_world:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  FallStep:l,d0
        add.l   d0,12(a0)
pa_collide:
        jmp     pa_at_005450:l
pa_far_2:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        clr.l   48(a0)
| the level timer has run out
pa_timer:
        tst.l   LevelTimerW:w
        bgt     pa_change
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #1,d0
        move.l  d0,92(a0)
        clr.l   88(a0)
| form change: one step of Form, then the effect sprite for its frames
pa_change:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   128(a0)
        beq     pa_shot2
        moveq   #1,d0
        cmp.l   128(a0),d0
        beq     pa_skip_1
        jmp     pa_change_shrink:l
pa_skip_1:
        addq.l  #1,88(a0)
        pea     3:w
        jmp     pa_at_0054C6:l
pa_far_5:
        lea     20(sp),sp
| Form 2 shot on the first frame of an action
pa_shot2:
        move.l  #PlayerSlots,d2
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        moveq   #1,d0
        cmp.l   104(a0),d0
        beq     pa_skip_2
        jmp     pa_shot3:l
pa_skip_2:
        moveq   #2,d0
        cmp.l   88(a0),d0
        beq     pa_skip_3
        jmp     pa_shot3:l
pa_skip_3:
| a full list (or a count gone wrong) takes no shot: the record would lie past the list
        moveq   #PlayerShotRoom-1,d0
        cmp.l   PlayerShotCountW:w,d0
        bcc     pa_skip_4
        jmp     pa_shot3:l
pa_skip_4:
        move.l  PlayerShotCountW:w,d0
        move.l  d0,d1
        add.l   d0,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a2
        adda.l  #PlayerShotList,a2
        move.l  #1067,24(a2)
        pea     2:w
        jmp     pa_at_00568C:l
pa_far_10:
        lea     20(sp),sp
        bra     pa_form2_walk_2
pa_form2_walk_1l:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        pea     0x2C29:w
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        addi.w  #20,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        addi.w  #40,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        jmp     pa_at_005D26:l
pa_far_11:
        lea     20(sp),sp
pa_form2_walk_2:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  64(a0),d0
        subq.l  #7,d0
        moveq   #6,d1
        cmp.l   d0,d1
        bcc     pa_skip_7
        jmp     pa_form2_walk_3:l
pa_skip_7:
        lea     32(a4),a4
        tst.l   52(a0)
        beq     pa_skip_8
        jmp     pa_form2_walk_2l:l
pa_skip_8:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        pea     0x2428:w
        clr.l   -(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        addi.w  #20,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        subq.w  #8,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        jmp     pa_at_005D96:l
pa_far_14:
        addq.l  #4,sp
pa_lost_count:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        addq.l  #1,64(a0)
        addq.l  #1,68(a0)
        movea.w #0x462,a4
        suba.l  a1,a1
        moveq   #10,d0
        cmp.l   68(a0),d0
        bge     pa_lost_rise
        movea.w #0x46E,a4
        movea.w #8,a1
        moveq   #20,d0
        cmp.l   68(a0),d0
        bge     pa_lost_rise
        clr.l   68(a0)
pa_lost_rise:
        moveq   #24,d0
        cmp.l   64(a0),d0
        bge     pa_skip_10
        jmp     pa_lost_late:l
pa_skip_10:
        subq.l  #3,12(a0)
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        ori.w   #0x047A,d0
        move.l  d0,-(sp)
        pea     4:w
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   a1,d0
        subi.w  #15,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        addq.w  #4,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        jmp     pa_at_006092:l
pa_far_16:
        lea     20(sp),sp
        cmpa.w  #0x442,a2
        bne     pa_burst
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d5,a0
        tst.l   52(a0)
        bne     pa_action0_left
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d5,a0
        pea     0x244A:w
        moveq   #0,d0
        move.b  d2,d0
        move.l  d0,-(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addq.w  #7,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        sub.w   d7,d0
        addi.w  #36,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        jmp     pa_at_0062DC:l
pa_far_17:
        lea     20(sp),sp
pa_action0_left:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #1,d0
        cmp.l   52(a0),d0
        bne     pa_burst
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        pea     0x2C4A:w
        move.l  a6,d0
        subq.l  #1,d0
        move.l  d0,-(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addq.w  #7,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        sub.w   d7,d0
        subq.w  #4,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        jmp     pa_at_00634A:l
pa_far_18:
        lea     20(sp),sp
| Form 1 burst: timer, spreads, then the early or the late pattern
pa_burst:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        lea     104(a0),a1
        tst.l   (a1)
        beq     pa_refresh
        moveq   #1,d0
        cmp.l   88(a0),d0
        bne     pa_refresh
        tst.l   128(a0)
        bne     pa_refresh
        addq.l  #1,(a1)
        move.l  #0x434,48(sp)
        pea     5:w
        move.l  (a1),-(sp)
        jmp     pa_at_006396:l
pa_far_30:
        lea     20(sp),sp
| the burst ends after 16; its body sprite is drawn every frame of it
pa_burst_tail:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #16,d0
        cmp.l   104(a0),d0
        bge     pa_burst_body
        clr.l   104(a0)
pa_burst_body:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        or.l    52(sp),d0
        move.l  d0,-(sp)
        pea     11:w
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        subq.w  #2,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        jmp     pa_at_00693E:l
pa_far_31:
        lea     20(sp),sp
| screen position from the world position and the camera
pa_refresh:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        movea.l a0,a1
        move.l  8(a1),d0
        sub.l   CameraXW:w,d0
        move.l  d0,(a0)+
        move.l  12(a1),d0
        sub.l   CameraYW:w,d0
        move.l  d0,(a0)
        moveq   #0,d2
| blinking: hidden on odd counts, over after 180 frames
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #1,d0
        cmp.l   80(a0),d0
        bne     pa_crouch
        addq.l  #1,84(a0)
        btst    #0,87(a0)
        beq     pa_blink_end
        move.b  #1,d2
pa_blink_end:
        cmpi.l  #179,84(a0)
        ble     pa_crouch
        clr.l   80(a0)
        clr.l   84(a0)
pa_crouch:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d0,d1
        bcs     pa_lost_shape
        tst.l   92(a0)
        bne     pa_lost_shape
        movea.w #2,a5
        moveq   #-16,d3
pa_lost_shape:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #1,d0
        cmp.l   92(a0),d0
        bne     pa_visible
        move.l  88(a0),d0
        subq.l  #2,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs     pa_visible
        moveq   #24,d0
        cmp.l   64(a0),d0
        blt     pa_visible
        moveq   #3,d6
        movea.w #4,a5
pa_visible:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        tst.l   128(a0)
        bne     pa_fallout
        tst.l   d2
        bne     pa_fallout
        moveq   #1,d0
        cmp.l   88(a0),d0
        bne     pa_main
        tst.l   104(a0)
        bne     pa_fallout
pa_main:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  #PlayerSlots,d2
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        andi.l  #0xF800,d0
        move.l  a4,d1
        or.w    d1,d0
        move.l  d0,-(sp)
        move.l  d6,d0
        subq.l  #1,d0
        lsl.l   #2,d0
        move.l  a5,d1
        subq.l  #1,d1
        or.l    d1,d0
        andi.l  #0xFF,d0
        move.l  d0,-(sp)
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        addq.w  #1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        movea.l #SpriteListAdd,a2
        jmp     pa_at_006AD0:l
pa_far_32:
        lea     20(sp),sp
| Form 2: the upper sprite over the raised body frames
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        moveq   #2,d0
        cmp.l   88(a0),d0
        beq     pa_skip_14
        jmp     pa_extra3:l
pa_skip_14:
        cmpa.w  #1027,a4
        bgt     pa_skip_15
        jmp     pa_extra3:l
pa_skip_15:
        tst.l   92(a0)
        beq     pa_skip_16
        jmp     pa_extra3:l
pa_skip_16:
        moveq   #0,d0
        move.b  SpriteSlotLow:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  d2,a0
        move.l  52(a0),d0
        moveq   #11,d1
        lsl.l   d1,d0
        addi.w  #0x2000,d0
        moveq   #16,d1
        add.l   a4,d1
        or.w    d1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        pea     4:w
        move.w  6(a0),d0
        sub.w   ScreenOffsetY:l,d0
        sub.w   d3,d0
        subq.w  #7,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        move.w  2(a0),d0
        sub.w   ScreenOffsetX:l,d0
        sub.w   d4,d0
        addq.w  #8,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        jmp     pa_at_006B4C:l
pa_far_34:
        lea     20(sp),sp
| fall-out: a lost player far below the view loses a life and ends the level
pa_fallout:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        moveq   #1,d0
        cmp.l   92(a0),d0
        bne     pa_drop
        move.l  CameraYW:w,d0
        addi.l  #250,d0
        cmp.l   12(a0),d0
        bge     pa_drop
        moveq   #24,d0
        cmp.l   64(a0),d0
        bge     pa_drop
        subq.l  #1,60(a0)
        moveq   #1,d0
        move.l  d0,LevelResult:l
pa_drop:
        move.l  CurrentSlotW:w,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #PlayerSlots,a0
        move.l  CameraYW:w,d0
        addi.l  #230,d0
        cmp.l   12(a0),d0
        bge     pa_exit
        tst.l   92(a0)
        bne     pa_exit
        moveq   #1,d1
        move.l  d1,92(a0)
        clr.l   64(a0)
pa_exit:
        jmp     pa_at_006C98:l
|@ end
