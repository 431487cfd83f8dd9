| Stand-ins for the neighbours of the flow and screen routines, for their
| tests. A "frame" is one call of the wait_next_vblank stand-in: it counts
| frames, plays a pad script into the InputHook the way the pad poll does
| (pad, changed bits, buttons held) and runs the FrameHook.
|   $FFE000 frames so far          $FFE004 buttons held (word)
|   $FFE008 music_tick calls        $FFE00C music_frame_hook calls
|   $FFEC00 pad script: (frame.w, buttons.w) pairs, ended by frame 0
|   $FFE020 blank_palettes calls    $FFE024 clear_planes calls
|   $FFE028 setup_level calls       $FFE02C play_level calls
|   $FFE100 at each play_level call: LevelNumber, ContinuesLeft and
|           CheckpointIndex (16 bytes a call)
|   $FFE400 outcome of each play_level call: LevelResult, slot 0 state,
|           slot 0 Lives, slot 1 Lives, CheckpointIndex (32 bytes a call)
        .org    0x00120A
frame_stand_in:
        movem.l d0-d1/a0-a1,-(sp)
        addq.l  #1,0xFFE000:l
        move.l  0xFFE000:l,d0
        lea     0xFFEC00:l,a0
fs_scan:
        move.w  (a0)+,d1
        beq.s   fs_hook
        cmp.w   d1,d0
        beq.s   fs_event
        addq.l  #2,a0
        bra.s   fs_scan
fs_event:
        moveq   #0,d0
        move.w  (a0),d0
        moveq   #0,d1
        move.w  0xFFE004:l,d1
        eor.w   d0,d1
        move.w  d0,0xFFE004:l
        move.l  0xFF55E6:l,d0
        beq.s   fs_hook
        movea.l d0,a0
        moveq   #0,d0
        move.w  0xFFE004:l,d0
        move.l  d0,-(sp)
        move.l  d1,-(sp)
        clr.l   -(sp)
        jsr     (a0)
        lea     12(sp),sp
fs_hook:
        move.l  0xFF0000:l,d0
        beq.s   fs_done
        movea.l d0,a0
        jsr     (a0)
fs_done:
        movem.l (sp)+,d0-d1/a0-a1
        rts

| play_level: logs the level, the continues and the checkpoint, then plays
| the scripted outcome.
        .org    0x003882
        move.l  0xFFE02C:l,d0
        addq.l  #1,0xFFE02C:l
        lsl.l   #4,d0
        lea     0xFFE100:l,a0
        adda.l  d0,a0
        move.l  0xFF9D12:l,(a0)+
        move.l  0xFF6044:l,(a0)+
        move.l  0xFF95E2:l,(a0)+
        add.l   d0,d0
        lea     0xFFE400:l,a0
        adda.l  d0,a0
        move.l  (a0)+,0xFF601C:l
        move.l  (a0)+,0xFF8822:l
        move.l  (a0)+,0xFF8802:l
        move.l  (a0)+,0xFF8892:l
        move.l  (a0)+,0xFF95E2:l
        rts
| setup_level: counted.
        .org    0x00CC0E
        addq.l  #1,0xFFE028:l
        rts
| blank_palettes, clear_planes: counted; clear_planes also empties the
| sprite list.
        .org    0x00DC18
        addq.l  #1,0xFFE020:l
        rts
        .org    0x00DC94
        addq.l  #1,0xFFE024:l
        jmp     0x001B50:l
| reset_game_variables: player count from the long at $FF91EE, two lives
| and no items for slot 0.
        .org    0x00DD56
        move.l  0xFF91EE:l,d0
        bne.s   rg_two
        moveq   #1,d0
        move.l  d0,0xFF6054:l
        move.l  d0,0xFF8826:l
        bra.s   rg_common
rg_two:
        moveq   #1,d1
        cmp.l   d1,d0
        bne.s   rg_common
        moveq   #2,d0
        move.l  d0,0xFF6054:l
        move.l  d1,0xFF8826:l
        move.l  d0,0xFF88B6:l
        clr.l   0xFF881E:l
        move.l  d1,0xFF88AE:l
rg_common:
        moveq   #2,d0
        move.l  d0,0xFF8802:l
        clr.l   0xFF884A:l
        rts
| music_frame_hook, screen_input_hook, music_tick.
        .org    0x00E862
        addq.l  #1,0xFFE00C:l
        rts
        .org    0x00E870
        move.l  12(sp),d0
        btst    #0,d0
        beq.s   sh_down
        subq.l  #1,0xFF6014:l
sh_down:
        btst    #1,d0
        beq.s   sh_start
        addq.l  #1,0xFF6014:l
sh_start:
        btst    #7,d0
        beq.s   sh_right
        moveq   #1,d1
        move.l  d1,0xFF87AA:l
sh_right:
        btst    #3,d0
        beq.s   sh_left
        addq.l  #1,0xFF73B0:l
sh_left:
        btst    #2,d0
        beq.s   sh_c
        subq.l  #1,0xFF73B0:l
sh_c:
        btst    #5,d0
        beq.s   sh_done
        moveq   #5,d1
        move.l  d1,0xFF87AA:l
sh_done:
        rts
| The level-select screen's own hook: Up +1, Down -1, Right +10, A asks for
| the heading, Start ends the screen.
        .org    0x00E8C4
        move.l  12(sp),d0
        btst    #0,d0
        beq.s   lh_down
        addq.l  #1,0xFF5F2A:l
lh_down:
        btst    #1,d0
        beq.s   lh_right
        subq.l  #1,0xFF5F2A:l
lh_right:
        btst    #3,d0
        beq.s   lh_a
        addi.l  #10,0xFF5F2A:l
lh_a:
        btst    #6,d0
        beq.s   lh_start
        moveq   #1,d1
        move.l  d1,0xFF602C:l
lh_start:
        btst    #7,d0
        beq.s   lh_done
        moveq   #1,d1
        move.l  d1,0xFF87AA:l
lh_done:
        rts
| start_song and music_init keep their argument where the driver does.
        .org    0x00EA72
        move.l  4(sp),0xFF9D1E:l
        rts
        .org    0x00EA94
        addq.l  #1,0xFFE008:l
        rts

        .org    0x00EF7E
        move.l  4(sp),0xFF9D22:l
        rts
