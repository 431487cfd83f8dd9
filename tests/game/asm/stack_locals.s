| A routine that reserves two longs of locals around a call, as the game's
| callers with a local frame do, and its leaf callee (in the objects' free
| ROM range). The stack carry test runs it natively and in the interpreter.
        .include "call_sites.inc"

|@ routine locals_frame
        entry   0x0CF000
locals_frame:
        subq.l  #8,sp                   | two longs of locals
        move.l  d1,4(sp)
        clr.l   (sp)
        move.l  d1,-(sp)
        site    0x0CF00A
        jsr     0x0CF100:l
        addq.l  #4,sp
        add.l   4(sp),d0
        addq.l  #8,sp
        rts
|@ end

        .org    0x0CF100
locals_leaf:
        move.l  4(sp),d0
        add.l   d0,d0
        rts
