| Callees of player_update for its tests, run by the interpreter on both
| sides of a differential run. Every stub appends {return address, first
| argument} to the log whose write pointer is at $FFE000, then:
|   pad_buttons          D0 = the next word of the list at (long $FFE004)
|   set_input_hook       stores its argument in InputHook; counts $FFE008
|                        down and, when it reaches 0, sets
|                        ButtonSequenceState to 4
|   level_select_screen  LevelResult = 1
| Only D0, D1, A0 and A1 change.
        .macro  stub addr
        .org    \addr
        movea.l 0xFFE000:l,a0
        move.l  (sp),(a0)+
        move.l  4(sp),(a0)+
        move.l  a0,0xFFE000:l
        .endm

        stub    0x002A70
        move.l  4(sp),0xFF55E6:l
        subq.l  #1,0xFFE008:l
        bne.s   1f
        moveq   #4,d0
        move.l  d0,0xFF95E6:l
1:
        rts
        stub    0x002A9C
        movea.l 0xFFE004:l,a0
        moveq   #0,d0
        move.w  (a0)+,d0
        move.l  a0,0xFFE004:l
        rts
        stub    0x002DA4
        rts
        stub    0x0035E0
        rts
        stub    0x009838
        rts
        stub    0x00AE3A
        moveq   #1,d0
        move.l  d0,0xFF601C:l
        rts

| The scroll limit and the right walking limit the routine reads.
        .org    0x0B40EC
        .long   64, 16, 288
