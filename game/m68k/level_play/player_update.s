| player_update: one player slot moved from its pad for one frame: the
| walking steps with the sideways view scroll, the per-frame flags and the
| crouch, the shot request, the button flags, the jump rise with the upward
| view scroll and its end rules, and the pause with its button-sequence
| hook. scripts/m68k-to-gen --calls-by-address makes
| game/level_play/player_update.cpp of it. Every group of slot accesses
| recomputes the slot's address from CurrentSlot, as the game does; D2 is
| the partner slot, D3 the pad word, D4 the crouch and D5 the jump button.
        .include "call_sites.inc"

        .set    CurrentSlot, 0xFF910A
        .set    PlayerCount, 0xFF6054
        .set    CameraX, 0xFF911A
        .set    CameraY, 0xFF88E6
        .set    CameraMinY, 0xFF9D16
        .set    ScrollX, 0xFF87BA
        .set    ScrollY, 0xFF9D1A
        .set    SpawnScrollX, 0xFF910E
        .set    SpawnScrollY, 0xFF73A8
        .set    FireButtonMask, 0xFF95DE
        .set    JumpButtonMask, 0xFF6004
        .set    RightScrollLock, 0xFF9CF6
        .set    LeftScrollLock, 0xFF6030
        .set    SubAreaFlag, 0xFF5F16
        .set    ScrollUpLine, 0xFF73A0
        .set    ExtraRiseFrames, 0xFF7390
        .set    PlayerShotCount, 0xFF9CF2
        .set    SfxOption, 0xFF9112
        .set    StartLatch, 0xFF7384
        .set    GamePaused, 0xFF99AE
        .set    StatusPanelRedraw, 0xFF7380
        .set    ButtonSequenceState, 0xFF95E6
        .set    ScrollWrapX, 0x0B40EC
        .set    WalkLimitX, 0x0B40F4

|@ routine player_update
        entry   0x004D6A
player_update:
        movem.l d2-d5/a2,-(sp)
        move.l  24(sp),d3
        moveq   #0,d2
        tst.l   CurrentSlot:l
        bne.s   pu_alone
        moveq   #2,d0
        cmp.l   PlayerCount:l,d0
        bne.s   pu_alone
        moveq   #1,d2
pu_alone:
        moveq   #0,d4
        moveq   #0,d5
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        clr.l   72(a0)

| Step right.
        btst    #3,d3
        beq.w   pu_left
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bls.w   pu_left
        clr.l   52(a0)
        move.l  WalkLimitX:l,d0
        add.l   CameraX:l,d0
        cmp.l   8(a0),d0
        ble.s   pu_r_anim
        addq.l  #2,8(a0)
pu_r_anim:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #36,d0
        cmp.l   64(a0),d0
        bge.s   pu_r_anim2
        moveq   #1,d0
        move.l  d0,64(a0)
pu_r_anim2:
        moveq   #36,d0
        cmp.l   64(a0),d0
        blt.s   pu_r_walk
        addq.l  #1,64(a0)
pu_r_walk:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #1,d0
        move.l  d0,72(a0)
        move.l  ScrollWrapX:l,d0
        add.l   CameraX:l,d0
        moveq   #96,d1
        add.l   d1,d0
        cmp.l   8(a0),d0
        bgt.s   pu_r_face
        tst.l   RightScrollLock:l
        bne.s   pu_r_face
        move.l  d2,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a1
        adda.l  #0xFF87C6,a1
        move.l  CameraX:l,d0
        moveq   #48,d1
        add.l   d1,d0
        cmp.l   8(a1),d0
        bgt.s   pu_r_face
        subq.l  #2,ScrollX:l
        subq.l  #2,SpawnScrollX:l
        addq.l  #2,CameraX:l
pu_r_face:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #1,d0
        move.l  d0,16(a0)

| Step left.
pu_left:
        btst    #2,d3
        beq.w   pu_flags
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bls.w   pu_flags
        moveq   #1,d0
        move.l  d0,52(a0)
        moveq   #36,d0
        cmp.l   64(a0),d0
        bge.s   pu_l_anim2
        moveq   #1,d0
        move.l  d0,64(a0)
pu_l_anim2:
        moveq   #36,d0
        cmp.l   64(a0),d0
        blt.s   pu_l_walk
        addq.l  #1,64(a0)
pu_l_walk:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #1,d0
        move.l  d0,72(a0)
        move.l  CameraX:l,d0
        moveq   #48,d1
        add.l   d1,d0
        cmp.l   8(a0),d0
        bge.s   pu_l_scroll
        subq.l  #2,8(a0)
pu_l_scroll:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        move.l  ScrollWrapX:l,d0
        add.l   CameraX:l,d0
        moveq   #96,d1
        add.l   d1,d0
        cmp.l   8(a0),d0
        ble.s   pu_l_face
        tst.l   LeftScrollLock:l
        bne.s   pu_l_face
        move.l  d2,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a1
        adda.l  #0xFF87C6,a1
        move.l  CameraX:l,d0
        addi.l  #288,d0
        cmp.l   8(a1),d0
        ble.s   pu_l_face
        addq.l  #2,ScrollX:l
        addq.l  #2,SpawnScrollX:l
        subq.l  #2,CameraX:l
pu_l_face:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        clr.l   16(a0)

| Per-frame flags and the crouch.
pu_flags:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #1,d0
        move.l  d0,44(a0)
        cmp.l   36(a0),d0
        bne.s   pu_down
        clr.l   36(a0)
pu_down:
        btst    #1,d3
        beq.s   pu_form
        moveq   #1,d0
        move.l  d0,48(a0)
pu_form:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        move.l  88(a0),d0
        subq.l  #2,d0
        moveq   #1,d1
        cmp.l   d1,d0
        bls.w   pu_fire
        btst    #1,d3
        beq.s   pu_uncrouch
        tst.l   24(a0)
        bne.s   pu_uncrouch
        moveq   #1,d0
        cmp.l   32(a0),d0
        bne.s   pu_uncrouch
        cmp.l   76(a0),d0
        bne.s   pu_uncrouch
        moveq   #1,d4
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d1,d0
        bls.s   pu_uncrouch
        moveq   #50,d0
        move.l  d0,64(a0)
pu_uncrouch:
        moveq   #1,d0
        cmp.l   d4,d0
        beq.s   pu_fire
        moveq   #49,d0
        cmp.l   64(a0),d0
        bge.s   pu_fire
        moveq   #59,d0
        cmp.l   64(a0),d0
        blt.s   pu_fire
        clr.l   64(a0)

| The shot request.
pu_fire:
        move.l  d3,d0
        and.l   FireButtonMask:l,d0
        beq.w   pu_buttons
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        tst.l   104(a0)
        bne.w   pu_buttons
        tst.l   108(a0)
        bne.w   pu_buttons
        tst.l   PlayerShotCount:l
        bgt.w   pu_buttons
        moveq   #1,d0
        move.l  d0,104(a0)
        tst.l   88(a0)
        bne.s   pu_fire_form1
        pea     6:w
        site    0x005096
        jsr     0x35E0:w
        addq.l  #4,sp
pu_fire_form1:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF881E,a0
        moveq   #1,d0
        cmp.l   (a0),d0
        bne.s   pu_buttons
        pea     11:w
        site    0x0050BC
        jsr     0x35E0:w
        addq.l  #4,sp

| The button flags.
pu_buttons:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        move.l  d3,d0
        and.l   FireButtonMask:l,d0
        beq.w   pu_fire_up
        moveq   #1,d0
        move.l  d0,108(a0)
        bra.w   pu_jump_flag
pu_fire_up:
        clr.l   108(a0)
pu_jump_flag:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        clr.l   140(a0)
        move.l  d3,d0
        and.l   JumpButtonMask:l,d0
        beq.w   pu_rise
        moveq   #1,d5
        moveq   #1,d0
        move.l  d0,140(a0)

| The rise decision and the rise step.
pu_rise:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #1,d0
        cmp.l   d5,d0
        bne.w   pu_auto
        cmp.l   32(a0),d0
        bne.w   pu_auto
        tst.l   40(a0)
        bne.w   pu_auto
        tst.l   d4
        bne.w   pu_auto
        cmp.l   76(a0),d0
        beq.w   pu_step
pu_auto:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #1,d0
        cmp.l   112(a0),d0
        bne.w   pu_rules
pu_step:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        clr.l   44(a0)
        moveq   #1,d0
        move.l  d0,28(a0)
        move.l  d0,36(a0)
        tst.l   24(a0)
        bne.s   pu_up
        cmp.l   SfxOption:l,d0
        bne.s   pu_up
        pea     7:w
        site    0x0051B2
        jsr     0x35E0:w
        addq.l  #4,sp
pu_up:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #1,d0
        move.l  d0,20(a0)
        subq.l  #3,12(a0)
        tst.l   SubAreaFlag:l
        bne.w   pu_count
        move.l  4(a0),d0
        cmp.l   ScrollUpLine:l,d0
        bgt.w   pu_count
        move.l  CameraY:l,d0
        cmp.l   CameraMinY:l,d0
        ble.w   pu_count
        move.l  d2,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a1
        adda.l  #0xFF87C6,a1
        move.l  CameraY:l,d0
        addi.l  #200,d0
        cmp.l   12(a1),d0
        blt.w   pu_count
        subq.l  #3,ScrollY:l
        subq.l  #3,SpawnScrollY:l
        subq.l  #3,CameraY:l
pu_count:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        addq.l  #1,24(a0)

| The rise end rules.
pu_rules:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #27,d0
        add.l   ExtraRiseFrames:l,d0
        cmp.l   24(a0),d0
        bne.w   pu_release
        clr.l   ExtraRiseFrames:l
        clr.l   32(a0)
        clr.l   24(a0)
        moveq   #1,d0
        move.l  d0,40(a0)
        cmp.l   112(a0),d0
        bne.w   pu_release
        clr.l   112(a0)
pu_release:
        move.l  CurrentSlot:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF87C6,a0
        moveq   #1,d0
        cmp.l   28(a0),d0
        bne.w   pu_cut
        tst.l   d5
        bne.w   pu_cut
        clr.l   28(a0)
pu_cut:
        moveq   #1,d0
        cmp.l   32(a0),d0
        bne.w   pu_rearm
        tst.l   36(a0)
        bne.s   pu_rearm
        tst.l   24(a0)
        ble.w   pu_rearm
        clr.l   32(a0)
        clr.l   24(a0)
        moveq   #1,d0
        move.l  d0,40(a0)
pu_rearm:
        moveq   #1,d0
        cmp.l   40(a0),d0
        bne.s   pu_pause
        cmp.l   32(a0),d0
        bne.s   pu_pause
        tst.l   d5
        bne.s   pu_pause
        clr.l   40(a0)

| The pause.
pu_pause:
        site    0x0052FE
        btst    #7,d3
        beq.w   pu_exit
        moveq   #1,d0
        cmp.l   StartLatch:l,d0
        beq.w   pu_exit
        move.l  d0,GamePaused:l
        move.l  d0,StatusPanelRedraw:l
        move.l  d0,StartLatch:l
        site    0x005324
        bsr.w   0x009838
        moveq   #0,d2
pu_pause_loop:
        clr.l   -(sp)
        site    0x00532C
        jsr     0x002A9C:l
        addq.l  #4,sp
        move.w  d0,d2
        btst    #7,d2
        beq.s   pu_pause_latch
        moveq   #1,d0
        cmp.l   StartLatch:l,d0
        bne.s   pu_unpause
pu_pause_latch:
        move.l  d2,d0
        lsr.l   #7,d0
        moveq   #1,d1
        and.l   d1,d0
        move.l  d0,StartLatch:l
        pea     0x0000E944:l
        site    0x00535A
        jsr     0x002A70:l
        addq.l  #4,sp
        moveq   #4,d0
        cmp.l   ButtonSequenceState:l,d0
        bne.s   pu_pause_loop
        clr.l   ButtonSequenceState:l
        site    0x005372
        bsr.w   0x00AE3A
        pea     50:w
        site    0x00537A
        jsr     0x002DA4:l
        addq.l  #4,sp
pu_unpause:
        clr.l   GamePaused:l
        moveq   #1,d0
        move.l  d0,StatusPanelRedraw:l
        move.l  d0,StartLatch:l
        site    0x005396
        bsr.w   0x009838

| The exit: the latch follows this call's own Start bit.
pu_exit:
        move.l  d3,d0
        lsr.l   #7,d0
        moveq   #1,d1
        and.l   d1,d0
        move.l  d0,StartLatch:l
        movem.l (sp)+,d2-d5/a2
        rts
|@ end
