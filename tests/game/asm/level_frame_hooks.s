| music_frame_hook and two callees that record their order: music_tick
| counts its calls at $FFE000, sfx_tick copies that count to $FFE004 and
| counts its own calls at $FFE008.
        .org    0x00325E
sfx_tick:
        move.l  0xFFE000:l,0xFFE004:l
        addq.l  #1,0xFFE008:l
        rts

        .org    0x00E862
music_frame_hook:
        jsr     0x00EA94:l
        .if     . - music_frame_hook + 0x00E862 != 0x00E868
        .error  "call site moved"
        .endif
        jsr     0x00325E:l
        .if     . - music_frame_hook + 0x00E862 != 0x00E86E
        .error  "call site moved"
        .endif
        rts

        .org    0x00EA94
music_tick:
        addq.l  #1,0xFFE000:l
        rts
