| Callees of play_level for its tests, run by the interpreter on both sides
| of a differential run. Every stub appends {return address, one argument}
| to the log whose write pointer is at $FFE000 (8 bytes an entry), then:
|   pad_buttons          D0 = word $FFE010 (pad 0) or $FFE012 (pad 1)
|   random_word          D0 = long $FFE008
|   player_act_and_draw  adds long $FFE014 to ScrollX, SpawnScrollX and
|                        slot 0's x, long $FFE018 to ScrollY and
|                        SpawnScrollY; counts $FFE004 down and, when it
|                        reaches 0, writes long $FFE00C to LevelResult
|   wait_frames          counts the waits in $FFE024 and ends the level
|                        (LevelResult 1) at the 20th
| and returns. Only D0, D1, A0 and A1 change.
        .macro  stub addr, arg
        .org    \addr
        movea.l 0xFFE000:l,a0
        move.l  (sp),(a0)+
        move.l  \arg(sp),(a0)+
        move.l  a0,0xFFE000:l
        .endm

        stub    0x000552, 4
        rts
        stub    0x000E52, 4
        move.l  0xFFE008:l,d0
        rts
        stub    0x00129C, 12
        rts
        stub    0x0012E4, 12
        rts
        stub    0x001C6C, 20
        rts
        stub    0x002A9C, 4
        lea     0xFFE010:l,a0
        adda.l  4(sp),a0
        adda.l  4(sp),a0
        moveq   #0,d0
        move.w  (a0),d0
        rts
        stub    0x002DA4, 4
        addq.l  #1,0xFFE024:l
        cmpi.l  #20,0xFFE024:l
        bne.s   1f
        moveq   #1,d0
        move.l  d0,0xFF601C:l
1:
        rts
        stub    0x0031BC, 4
        rts
        stub    0x004D6A, 4
        rts
        stub    0x0053B0, 4
        move.l  0xFFE014:l,d0
        add.l   d0,0xFF87BA:l
        add.l   d0,0xFF910E:l
        add.l   d0,0xFF87CE:l
        move.l  0xFFE018:l,d0
        add.l   d0,0xFF9D1A:l
        add.l   d0,0xFF73A8:l
        subq.l  #1,0xFFE004:l
        bne.s   1f
        move.l  0xFFE00C:l,0xFF601C:l
1:
        rts
        stub    0x006D60, 4
        rts
        stub    0x00712A, 4
        rts
        stub    0x0077DC, 4
        rts
        stub    0x007968, 4
        rts
        stub    0x007D00, 4
        rts
        stub    0x009470, 4
        rts
        stub    0x00969A, 4
        rts
        stub    0x009838, 4
        rts
        stub    0x00B076, 4
        rts
        stub    0x00B0AC, 4
        rts
        stub    0x00B158, 4
        rts
        stub    0x00DC18, 4
        rts
        stub    0x00DC56, 4
        rts
        stub    0x00EA72, 4
        rts
        stub    0x00EF7E, 4
        rts

| The scroll limits and the walking limit the routines read from the ROM.
        .org    0x0B40EC
        .long   64, 16, 288
