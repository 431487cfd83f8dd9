| Stand-ins for the routines the system tests call but do not examine, and
| hook routines that record their calls in work RAM.
| wait_next_vblank: counts calls at $FF9104.
        .org    0x00120A
        addq.w  #1,0xFF9104:l
        rts
| palette_fade_step: returns the word at $FF9100, counts calls at $FF9102.
        .org    0x0016A4
        move.w  0xFF9100:l,d0
        addq.w  #1,0xFF9102:l
        rts
| A frame hook: counts calls at $FF9000.
        .org    0x0C4000
        addq.w  #1,0xFF9000:l
        rts
| An input hook: keeps its three arguments and counts its calls.
        .org    0x0C4100
        move.l  4(sp),0xFF9010:l
        move.l  8(sp),0xFF9014:l
        move.l  12(sp),0xFF9018:l
        addq.w  #1,0xFF901C:l
        rts
