| The sprite list: reset, add and flush to the sprite table at $BC00.

        .org    0x001B50
sprite_list_reset:
        clr.w   0xFF035A
        clr.w   0xFF035C
        clr.w   0xFF035E
        clr.w   0xFF0360
        move.w  #1,0xFF0330
        rts

        .org    0x001C6C
sprite_list_add:
        move.l  d3,-(sp)
        move.l  d2,-(sp)
        move.l  20(sp),d0
        movea.l 24(sp),a1
        move.l  28(sp),d1
        move.w  14(sp),d2               | x, low word
        movea.l 0xFF05DA,a0
        move.w  18(sp),d3               | y, low word
        addi.w  #128,d3
        move.w  d3,(a0)
        addq.l  #2,0xFF05DA
        lsl.l   #8,d0
        andi.l  #0xFF00,d0
        andi.w  #0xFF,d1
        movea.l 0xFF05DA,a0
        or.w    d0,d1
        move.w  d1,(a0)
        addq.l  #2,0xFF05DA
        movea.l 0xFF05DA,a0
        move.w  a1,(a0)
        addq.l  #2,0xFF05DA
        movea.l 0xFF05DA,a0
        addi.w  #128,d2
        move.w  d2,(a0)
        addq.l  #2,0xFF05DA
        addq.w  #1,0xFF0330
        move.l  (sp)+,d2
        move.l  (sp)+,d3
        rts

        .org    0x001DC8
sprite_list_flush:
        tst.w   0xFF0330
        beq.w   sf_done
        pea     2:w
        jsr     0x00116C:l              | at $001DD6
        lea     0xC00000,a1
        move.l  #0x7C000002,0xC00004
        move.l  #0xFF035A,0xFF05DA
        addq.l  #4,sp
        move.w  0xFF0330,d0
        subq.w  #1,d0
        cmpi.w  #-1,d0
        beq.s   sf_rewind
sf_entry:
        movea.l 0xFF05DA,a0
        addq.l  #2,0xFF05DA
        move.w  (a0),(a1)
        movea.l 0xFF05DA,a0
        addq.l  #2,0xFF05DA
        move.w  (a0),(a1)
        movea.l 0xFF05DA,a0
        addq.l  #2,0xFF05DA
        move.w  (a0),(a1)
        movea.l 0xFF05DA,a0
        addq.l  #2,0xFF05DA
        move.w  (a0),(a1)
        dbf     d0,sf_entry
sf_rewind:
        move.l  #0xFF035A,0xFF05DA
        clr.w   0xFF0330
sf_done:
        rts
