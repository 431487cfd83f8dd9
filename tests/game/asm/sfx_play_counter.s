| A stand-in for sfx_play for the collision tests: counts its calls in the
| word at $FF9000 and keeps the last effect in the long at $FF9004.
        .org    0x0035E0
sfx_play_counter:
        addq.w  #1,0xFF9000:l
        move.l  4(sp),0xFF9004:l
        rts
