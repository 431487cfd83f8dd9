| music_frame_hook: the frame hook of the screens, one tick of the music and
| one of the sound effects a frame (the callees are the sound driver's).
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
