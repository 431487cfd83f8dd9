| The stand-ins' logger. A stand-in entry is MOVEQ #id,D0 and a JMP here, so
| on entry D0 holds the stand-in's id and (A7) the return address of the call
| that reached it. Appends {id, frame, return address, 4(A7)..16(A7)} to the
| call log while it has room, counts every call, and returns the stand-in's
| result long in D0. Changes D0, D1 and A0 only.
        .org    0x0C8000
stand_in_log:
        move.l  0xFFC000:l,d1
        addq.l  #1,0xFFC000:l
        cmpi.l  #320,d1
        bcc.s   sl_result
        mulu.w  #24,d1
        movea.l d1,a0
        adda.l  #0xFFC200,a0
        move.w  d0,(a0)+
        move.w  0xFF55EC:l,(a0)+
        move.l  (sp),(a0)+
        move.l  4(sp),(a0)+
        move.l  8(sp),(a0)+
        move.l  12(sp),(a0)+
        move.l  16(sp),(a0)+
sl_result:
        add.w   d0,d0
        add.w   d0,d0
        lea     0xFFC100:l,a0
        move.l  0(a0,d0.w),d0
        rts
