| The effect sequencer: sfx_init, sfx_tick, sfx_channel_set and sfx_play.
| The 68000 versions of the native routines in game/sound/sfx.cpp (which
| scripts/m68k-to-gen writes from this file). The code is written the way
| the game's compiler writes it: a voice is addressed afresh from its
| channel and slot numbers wherever the source names it, bytes are widened
| before they are used, loops keep their counters in words.
        .equ    SfxTable, 0xFF73B4
        .equ    SfxCount, 0xFF73B8
        .equ    SfxChannels, 0xFF73BA
        .equ    PsgPort, 0xC00011



|@ routine sfx_init
        .org    0x0031BC
sfx_init:
        movem.l d2-d7,-(sp)
        move.l  28(sp),d0               | the table
        move.b  #0x9F,PsgPort           | every channel silent
        move.b  #0xBF,PsgPort
        move.b  #0xDF,PsgPort
        move.b  #0xFF,PsgPort
        move.l  d0,SfxTable
        movea.l SfxTable,a0
        moveq   #0,d1
        move.b  (a0),d1
        lsl.w   #8,d1
        movea.l SfxTable,a0
        move.b  1(a0),d1
        move.w  d1,SfxCount
        lea     SfxChannels,a2
        moveq   #0,d2                   | channel
si_channel:
        moveq   #0,d3                   | slot
si_slot:
        move.l  d2,d0
        lsl.w   #2,d0
        add.l   d3,d0
        mulu.w  #10,d0
        lea     0(a2,d0.l),a0
        move.w  #-1,(a0)                | idle
        move.l  d2,d0
        lsl.w   #2,d0
        add.l   d3,d0
        mulu.w  #10,d0
        lea     0(a2,d0.l),a0
        clr.w   2(a0)                   | wait
        addq.w  #1,d3
        cmpi.w  #3,d3
        ble.s   si_slot
        addq.w  #1,d2
        cmpi.w  #3,d2
        ble.s   si_channel
        moveq   #0,d0
        move.w  SfxCount,d0
        andi.l  #0xFFFF,d0
        movem.l (sp)+,d2-d7
        rts

|@ routine sfx_tick
        .org    0x00325E
sfx_tick:
        subq.l  #4,sp
        movem.l d2-d7/a2-a6,-(sp)
        tst.l   SfxTable
        beq.w   st_exit
        clr.w   46(sp)                  | the wait staging word
        lea     SfxChannels,a2
        lea     46(sp),a5
        moveq   #0,d6
        lea     SfxTable,a6
        moveq   #0,d2                   | channel
st_channel:
        moveq   #0,d3                   | slot
        move.l  d2,d0
        lsl.l   #3,d0
        move.l  d0,d1
        lsl.l   #2,d1
        add.l   d1,d0
        lea     0(a2,d0.l),a3           | the channel's first voice
st_voice:
        move.l  d2,d4
        lsl.w   #2,d4
        add.l   d3,d4
        move.l  d4,d5
        lsl.l   #2,d5
        add.l   d4,d5
        add.l   d5,d5
        lea     0(a2,d5.l),a0
        tst.w   (a0)
        bmi.w   st_next                 | idle
        addq.w  #1,4(a0)                | age
        tst.w   2(a0)
        beq.s   st_read
        subq.w  #1,2(a0)                | waiting
        bra.w   st_next
st_read:
        movea.l (a6),a1
        move.w  (a0),d0
        move.b  0(a1,d0.w),d1           | the command byte
        addq.w  #1,(a0)
        andi.w  #0xFF,d1
        move.w  d2,d4
        lsl.w   #2,d4
        add.w   d3,d4
        mulu.w  #10,d4
        lea     0(a2,d4.l),a0
        move.w  d2,d4
        lsl.w   #2,d4
        add.w   d3,d4
        mulu.w  #10,d4
        lea     0(a2,d4.l),a0
        moveq   #0,d0
        move.b  d1,d0
        lsr.b   #6,d0                   | its kind
        tst.b   d0
        beq.s   st_low
        cmpi.b  #1,d0
        beq.w   st_attenuation
        cmpi.b  #2,d0
        beq.w   st_tone
| $C0-$FF: attenuation from bits 5-2, then a 10-bit period with the next byte.
        move.w  d3,d4
        ext.l   d4
        move.l  d4,d5
        lsl.l   #3,d5
        lsl.l   #1,d4
        add.l   d5,d4
        lea     0(a3,d4.l),a0
        moveq   #0,d0
        move.b  d1,d0
        lsr.b   #2,d0
        andi.b  #0x0F,d0
        move.b  d0,8(a0)
        movea.l (a6),a1
        move.w  (a0),d0
        move.b  0(a1,d0.w),d0
        addq.w  #1,(a0)
        moveq   #0,d6
        move.b  d1,d6
        andi.w  #3,d6
        lsl.w   #8,d6
        move.b  d0,d6
        move.w  d6,6(a0)
        bra.w   st_next
st_low:
        tst.b   d1
        bne.s   st_wait
        moveq   #0,d4
        move.w  d3,d4
        moveq   #0,d5
        move.w  d4,d5
        lsl.w   #2,d5
        add.w   d5,d4
        add.w   d4,d4
        lea     0(a3,d4.l),a0
        move.w  #-1,(a0)                | end: idle from now on
        bra.w   st_next
st_wait:
        move.w  d3,d4
        ext.l   d4
        move.l  d4,d5
        lsl.l   #3,d5
        add.l   d4,d4
        add.l   d5,d4
        lea     0(a3,d4.l),a0
        moveq   #0,d0
        move.b  d1,d0
        move.w  d0,(a5)
        subq.w  #1,d0
        move.w  d0,2(a0)
        bra.w   st_next
st_attenuation:
        andi.b  #0x0F,d1
        move.b  d1,8(a0)
        bra.w   st_next
st_tone:
        move.w  d3,d4
        ext.l   d4
        move.l  d4,d5
        lsl.l   #3,d5
        lsl.l   #1,d4
        add.l   d5,d4
        lea     0(a3,d4.l),a0
        movea.l (a6),a1
        moveq   #0,d0
        move.w  (a0),d0
        move.b  0(a1,d0.w),d0
        addq.w  #1,(a0)
        moveq   #0,d6
        move.b  d1,d6
        lsl.w   #8,d6
        move.b  d0,d6
        move.w  d6,6(a0)
        bra.w   st_next
st_next:
        addq.w  #1,d3
        cmpi.w  #3,d3
        ble.w   st_voice
| Select: the loudest active voice of the channel, the lower slot on a tie.
        move.w  #-1,d6                  | best: none
        ext.l   d6
        move.w  #16,d7                  | lowest attenuation so far
        ext.l   d7
        clr.l   d3
        clr.l   d0
        move.l  d2,d0
        lsl.l   #3,d0
        move.l  d0,d1
        lsl.l   #2,d1
        add.l   d1,d0
        lea     0(a2,d0.l),a3
st_select:
        move.w  d3,d0
        ext.l   d0
        move.l  d0,d1
        lsl.l   #3,d1
        lsl.l   #1,d0
        add.l   d1,d0
        lea     0(a3,d0.l),a0
        tst.w   (a0)
        bmi.s   st_select_next
        moveq   #0,d0
        move.b  8(a0),d0
        cmp.l   d7,d0
        bcc.s   st_select_next
        move.w  d0,d7
        move.w  d3,d6
st_select_next:
        addq.w  #1,d3
        cmpi.w  #3,d3
        ble.s   st_select
        tst.w   d6
        bmi.s   st_channel_next
| Output: attenuation latch, tone latch with period bits 3-0, bits 11-4.
        move.w  d6,d3
        move.l  d2,d4
        lsl.w   #2,d4
        add.l   d3,d4
        move.l  d4,d5
        lsl.l   #2,d5
        add.l   d4,d5
        add.l   d5,d5
        lea     0(a2,d5.l),a0
        lea     PsgPort,a4
        move.l  d2,d7
        lsl.b   #5,d7                   | the channel's bits
        moveq   #0,d4
        move.w  6(a0),d4                | tone
        moveq   #0,d1
        move.b  8(a0),d1
        or.b    d7,d1
        ori.b   #0x90,d1
        move.b  d1,(a4)
        clr.l   d1
        move.w  6(a0),d1
        andi.b  #0x0F,d1
        or.b    d7,d1
        ori.b   #0x80,d1
        move.b  d1,(a4)
        lsr.w   #4,d4
        move.b  d4,(a4)
st_channel_next:
        addq.w  #1,d2
        cmpi.w  #3,d2
        ble.w   st_channel
st_exit:
        movem.l (sp)+,d2-d7/a2-a6
        addq.l  #4,sp
        rts

|@ routine sfx_channel_set
        .org    0x0034BC
sfx_channel_set:
        movem.l d2-d7,-(sp)
        move.l  28(sp),d2               | request
        andi.l  #0xFFFF,d2
        cmpi.w  #3,d2
        bhi.w   cs_return               | no such channel: start nothing
        cmpi.w  #1,d2
        bhi.w   cs_fixed
| Requests 0 and 1: the emptiest tone channel, examined from 2 down.
        move.w  #4,d4                   | fewest active voices so far
        move.w  d2,d5                   | channel
        move.w  #2,d6                   | g
        lea     SfxChannels+120,a0
        clr.l   d0
cs_group:
        clr.l   d7                      | active voices of channel g
        moveq   #0,d1
        lea     -40(a0),a0
        move.w  #3,d3
cs_count:
        move.w  d1,d0
        mulu.w  #10,d0
        tst.w   0(a0,d0.w)
        bmi.s   cs_count_next
        addq.w  #1,d7
cs_count_next:
        addq.w  #1,d1
        cmp.w   d3,d1
        ble.s   cs_count
        tst.w   d7
        beq.w   cs_empty
        cmp.w   d4,d7
        bge.s   cs_group_next
        move.w  d7,d4
        move.w  d6,d5
cs_group_next:
        subq.w  #1,d6
        bpl.s   cs_group
cs_chosen:
| The first idle slot of the channel.
        moveq   #0,d6                   | slot 0 unless a search finds one
        moveq   #0,d1
cs_idle:
        move.w  d5,d0
        lsl.w   #2,d0
        add.w   d1,d0
        ext.l   d0
        mulu.w  #10,d0
        lea     SfxChannels,a1
        tst.w   0(a1,d0.l)
        bmi.w   cs_idle_found
        addq.w  #1,d1
        cmpi.w  #3,d1
        ble.s   cs_idle
| None idle: the oldest voice, the lowest slot among equal ages. When
| every age is $8000 or more none passes the test and slot 0 stays.
        move.w  #-1,d7
        moveq   #0,d1
cs_oldest:
        moveq   #0,d0
        move.w  d5,d0
        lsl.w   #2,d0
        add.w   d1,d0
        ext.l   d0
        mulu.w  #10,d0
        lea     SfxChannels,a1
        move.w  4(a1,d0.l),d0
        cmp.w   d7,d0
        ble.s   cs_oldest_next
        move.w  d0,d7
        move.w  d1,d6
cs_oldest_next:
        addq.w  #1,d1
        cmpi.w  #3,d1
        ble.s   cs_oldest
cs_start:
| Start the voice: stream_pos, then wait, then age.
        move.w  d5,d0
        lsl.w   #2,d0
        add.w   d6,d0
        ext.l   d0
        mulu.w  #10,d0
        lea     SfxChannels,a1
        lea     0(a1,d0.l),a0
        move.w  34(sp),(a0)             | start
        move.w  d5,d0
        lsl.w   #2,d0
        add.w   d6,d0
        ext.l   d0
        mulu.w  #10,d0
        lea     SfxChannels,a1
        lea     0(a1,d0.l),a0
        clr.w   2(a0)
        clr.w   4(a0)
cs_return:
        movem.l (sp)+,d2-d7
        rts
cs_empty:
        move.w  d6,d5
        bra.w   cs_chosen
cs_fixed:
        move.w  d2,d5
        bra.w   cs_chosen
cs_idle_found:
        move.w  d1,d6
        bra.s   cs_start

|@ routine sfx_play
        .org    0x0035E0
sfx_play:
        movem.l d2-d6/a2,-(sp)
        clr.l   d2
        move.w  30(sp),d2               | n, unsigned
        move.l  d2,d3
        move.w  SfxCount,d0
        ext.l   d0
        cmp.l   d0,d2
        bge.s   sp_return
        move.l  SfxTable,d0
        beq.s   sp_return
        movea.l SfxTable,a2
        add.l   d3,d3
        moveq   #0,d4
        move.b  2(a2,d3.l),d4
        lsl.w   #8,d4
        move.b  3(a2,d3.l),d4           | the effect's header
        ext.l   d4
        movea.l SfxTable,a0
        moveq   #0,d5
        move.b  0(a0,d4.w),d5
        andi.l  #0xFF,d5                | its part count
        beq.s   sp_return
        moveq   #0,d6
        addq.l  #1,d4                   | the part offsets
sp_part:
        move.l  d6,d0
        add.l   d0,d0
        add.l   d4,d0
        moveq   #0,d2
        move.b  0(a2,d0.l),d2
        lsl.w   #8,d2
        move.b  1(a2,d0.l),d2           | the part
        clr.l   d3
        move.b  0(a2,d2.w),d3           | its channel request
        andi.w  #0xFF,d3
        ext.l   d3
        move.l  d2,d0
        addq.w  #1,d0
        andi.l  #0xFFFF,d0
        move.l  d0,-(sp)
        move.l  d3,-(sp)
        jsr     0x0034BC:w
        .if     . - sfx_play + 0x0035E0 != 0x00365E
        .error  "call site moved"
        .endif
        addq.l  #8,sp
        addq.w  #1,d6
        cmp.w   d5,d6
        blt.s   sp_part
sp_return:
        movem.l (sp)+,d2-d6/a2
        rts
|@ end
