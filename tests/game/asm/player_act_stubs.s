| Stand-ins for the routines player_act_and_draw calls besides the sprite
| list and the division: each logs {id, first argument} at $FFE004 + 8 x n
| (n = the count at $FFE000) and returns. Ids: 1 sfx_play, 2
| player_map_collision, 3 player_pickup_check. A non-zero long at $FFE800
| makes player_pickup_check lose the player as a pickup does (State 1,
| AnimPhase 0).
        .equ    LogCount, 0xFFE000
        .equ    Log, 0xFFE004
        .equ    PickupLoses, 0xFFE800

        .org    0x0035E0
sfx_play:
        moveq   #1,d0
        move.l  4(sp),d1
        jmp     log_call

        .org    0x0081A8
player_map_collision:
        moveq   #2,d0
        moveq   #0,d1
        jmp     log_call

        .org    0x008CF8
player_pickup_check:
        tst.l   PickupLoses
        beq.s   ppc_log
        move.l  0xFF910A,d0
        mulu    #144,d0
        movea.l d0,a0
        adda.l  #0xFF87C6,a0
        move.l  #1,92(a0)
        clr.l   64(a0)
ppc_log:
        moveq   #3,d0
        moveq   #0,d1
        jmp     log_call

        .org    0x0E8000
log_call:
        movea.l LogCount,a0
        cmpa.l  #250,a0
        bcc.s   log_done
        adda.l  a0,a0
        adda.l  a0,a0
        adda.l  a0,a0
        adda.l  #Log,a0
        move.l  d0,(a0)+
        move.l  d1,(a0)
log_done:
        addq.l  #1,LogCount
        rts
