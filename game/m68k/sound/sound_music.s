| The music driver: ym_port_write, start_song, music_tick and music_init.
| The 68000 versions of the native routines in game/sound/music.cpp (which
| scripts/m68k-to-gen writes from this file). As in the effect sequencer,
| the code is the compiler's: a channel record is addressed afresh from the
| channel number wherever the source names it.
|
| Channel record i lies at SongPointer + 6 + 12 x i: stream_pos +0, wait
| +2, frequency +4, return_pos +6, loop_pos +8, return_timer +10.
        .equ    SongPointer, 0xFF9D1E
        .equ    MusicPlayFlag, 0xFF9D22
        .equ    MusicChannels, 0xFF9D24
        .equ    YmWrite, 0x00EA40
        .equ    MusicInit, 0x00EF7E

|@ routine ym_port_write
        .org    0x00EA40
ym_port_write:
        move.l  d3,-(sp)
        move.l  d2,-(sp)
        move.l  12(sp),d0               | register
        move.l  16(sp),d1               | value
        tst.b   23(sp)                  | part
        bne.s   yw_part1
        move.b  d0,0xA04000
        move.b  d1,0xA04001
        bra.s   yw_done
yw_part1:
        move.b  d0,0xA04002
        move.b  d1,0xA04003
yw_done:
        move.l  (sp)+,d2
        move.l  (sp)+,d3
        rts

|@ routine start_song
        .org    0x00EA72
start_song:
        move.w  #0x0100,0xA11100        | Z80 bus requested
        move.w  #0x0100,0xA11200        | Z80 reset released
        move.l  4(sp),SongPointer
        clr.l   -(sp)
        .if     . - start_song + 0x00EA72 != 0x00EA8C
        .error  "call site moved"
        .endif
        bsr.w   music_init
        addq.l  #4,sp
        rts

|@ routine music_tick
        .org    0x00EA94
music_tick:
        subq.l  #4,sp
        movem.l d2-d7/a2-a6,-(sp)
        tst.w   MusicPlayFlag
        beq.w   mt_exit
        moveq   #0,d6                   | event pointer: none
        clr.w   46(sp)                  | in-line flag
        clr.w   44(sp)                  | timed jump's staging word
        lea     44(sp),a5
        moveq   #0,d2                   | channel
mt_channel:
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        move.w  2(a3),d0
        cmpi.w  #254,d0
        bhi.s   mt_process
        addq.w  #1,d0                   | waiting: counted on
        move.w  d0,2(a3)
        bra.w   mt_channel_next
mt_process:
        cmpi.w  #2,d2
        bgt.s   mt_part1
        moveq   #0,d3                   | part
        move.w  d2,d4                   | register offset
        ext.l   d4
        movea.w d4,a2                   | key code
        bra.s   mt_mapped
mt_part1:
        moveq   #1,d3
        move.w  d2,d4
        subi.w  #3,d4
        ext.l   d4
        movea.w d4,a2
        addq.w  #4,a2
mt_mapped:
        move.w  #32,d7                  | commands left in this frame
        moveq   #0,d6
        clr.w   46(sp)
        tst.w   10(a3)
        beq.s   mt_command
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        subq.w  #1,10(a3)
        bne.s   mt_command
        clr.l   d0                      | the timed return
        move.w  d2,d0
        mulu.w  #12,d0
        movea.l #MusicChannels,a3
        adda.l  d0,a3
        move.w  6(a3),(a3)
| The command loop: one byte, then what it says.
mt_command:
        subq.w  #1,d7
        bmi.w   mt_runaway
        movea.l SongPointer,a1
        moveq   #0,d0
        move.w  (a3),d0
        move.b  0(a1,d0.l),d1
        addq.w  #1,(a3)
        cmpi.b  #0x7E,d1
        beq.w   mt_loop_mark
        cmpi.b  #0x7F,d1
        beq.w   mt_loop_jump
        cmpi.b  #0xBF,d1
        beq.w   mt_far
        cmpi.b  #0xFF,d1
        beq.w   mt_near
        cmpi.b  #0xD0,d1
        beq.w   mt_timed
        cmpi.b  #0xE0,d1
        bcc.w   mt_wait
        cmpi.b  #0xC0,d1
        bcc.w   mt_step
| $00-$7D, $80-$BE: an event in line; its data follows.
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        moveq   #0,d6
        move.w  (a3),d6
        moveq   #0,d5
        move.b  d1,d5
        move.w  #1,46(sp)
        bra.w   mt_event_test
mt_reread:
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #12,d0
        movea.l #MusicChannels,a3
        adda.l  d0,a3
        bra.w   mt_command
mt_timed:
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        movea.l SongPointer,a1          | n
        moveq   #0,d0
        move.w  (a3),d0
        move.b  0(a1,d0.l),d1
        addq.w  #1,(a3)
        move.b  d1,1(a5)
        move.w  (a5),10(a3)
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        movea.l SongPointer,a1          | h
        moveq   #0,d0
        move.w  (a3),d0
        moveq   #0,d1
        move.b  0(a1,d0.l),d1
        addq.w  #1,(a3)
        lsl.w   #8,d1
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        movea.l SongPointer,a1          | l
        moveq   #0,d0
        move.w  (a3),d0
        move.b  0(a1,d0.l),d1
        addq.w  #1,(a3)
        movea.l SongPointer,a1
        andi.l  #0xFFFF,d1
        move.w  (a3),6(a3)
        add.w   d1,(a3)
        bra.w   mt_reread
mt_wait:
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        moveq   #0,d0
        move.b  d1,d0
        andi.w  #0xFF,d0
        ext.l   d0
        move.w  d0,2(a3)
        bra.w   mt_event_test
mt_far:
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        movea.l SongPointer,a1          | h
        moveq   #0,d0
        move.w  (a3),d0
        moveq   #0,d1
        move.b  0(a1,d0.l),d1
        addq.w  #1,(a3)
        lsl.w   #8,d1
        movea.l SongPointer,a1          | l
        moveq   #0,d0
        move.w  (a3),d0
        move.b  0(a1,d0.l),d1
        addq.w  #1,(a3)
        add.w   (a3),d1                 | the event
        bra.s   mt_referenced
mt_near:
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        moveq   #0,d1
        movea.l SongPointer,a1          | n
        moveq   #0,d0
        move.w  (a3),d0
        moveq   #0,d1
        move.b  0(a1,d0.l),d1
        addq.w  #1,(a3)
        addi.w  #0xFF00,d1
        add.w   (a3),d1                 | the event
mt_referenced:
        movea.l SongPointer,a1
        moveq   #0,d0
        move.w  d1,d0
        moveq   #0,d5
        move.b  0(a1,d0.l),d5           | its event byte
        moveq   #0,d6
        move.w  d1,d6
        addq.w  #1,d6
mt_event_test:
        tst.w   d6
        beq.w   mt_channel_next
| The event: key off, frequency word, register pairs, key on.
        move.b  d5,d0
        andi.b  #0xC0,d0
        beq.w   mt_no_key_off
        clr.l   -(sp)
        clr.l   d0
        move.l  a2,-(sp)
        pea     0x28:w
        bra.w   mt_key_off_call
mt_no_key_off:
        btst    #0,d5
        beq.w   mt_no_frequency
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #12,d0
        lea     SongPointer,a0
        movea.l SongPointer,a1
        moveq   #0,d0
        move.w  d6,d0
        move.b  0(a1,d0.l),d1
        lsl.w   #8,d1
        addq.w  #1,d0
        move.b  0(a1,d0.l),d1
        addq.w  #2,d6
        move.w  d1,4(a3)
        move.l  d3,-(sp)
        moveq   #0,d0
        move.b  4(a3),d0
        move.l  d0,-(sp)
        moveq   #0,d0
        move.b  #0xA4,d0
        add.l   d4,d0
        move.l  d0,-(sp)
        bra.w   mt_frequency_calls
mt_no_frequency:
        move.b  d5,d0
        lsr.b   #1,d0
        andi.w  #0x1F,d0
        move.w  d0,(a5)                 | pairs left
        beq.w   mt_no_pairs
        moveq   #0,d0
        moveq   #0,d1
mt_pair:
        movea.l SongPointer,a1
        moveq   #0,d0
        move.w  d6,d0
        move.l  d3,-(sp)
        moveq   #0,d1
        move.b  1(a1,d0.l),d1
        andi.w  #0xFF,d1
        move.l  d1,-(sp)
        moveq   #0,d1
        move.b  0(a1,d0.l),d1
        move.l  d1,-(sp)
        bra.w   mt_pair_call
mt_pair_next:
        addq.w  #2,d6
        subq.w  #1,(a5)
        bne.w   mt_pair
mt_no_pairs:
        tst.b   d5
        bpl.w   mt_no_key_on
        pea     0:w
        move.l  a2,d0
        ori.b   #0xF0,d0
        move.l  d0,-(sp)
        pea     0x28:w
        bra.w   mt_key_on_call
| The calls of ym_port_write, each at its own address.
        .org    0x00EDEA
mt_step_calls:
        bsr.w   ym_port_write
        move.l  d3,-(sp)
        moveq   #0,d1
        move.b  5(a3),d1
        andi.l  #0xFF,d1
        move.l  d1,-(sp)
        moveq   #0,d0
        move.b  #0xA0,d0
        add.l   d4,d0
        move.l  d0,-(sp)
        .if     . - mt_step_calls + 0x00EDEA != 0x00EE08
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     24(sp),sp
        bra.w   mt_event_test
        .org    0x00EE4C
mt_key_off_call:
        bsr.w   ym_port_write
        lea     12(sp),sp
        bra.w   mt_no_key_off
        .org    0x00EE58
mt_step:
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        ext.l   d0
        lea     SongPointer,a0
        lea     6(a0,d0.l),a3
        move.w  4(a3),d0                | frequency
        add.b   d1,d0
        addi.b  #0x30,d0
        move.w  d0,4(a3)
        move.l  d3,-(sp)
        moveq   #0,d1
        move.b  4(a3),d1
        andi.l  #0xFF,d1
        move.l  d1,-(sp)
        moveq   #0,d0
        move.b  #0xA4,d0
        add.l   d4,d0
        move.l  d0,-(sp)
        bra.w   mt_step_calls
        .org    0x00EEB6
mt_frequency_calls:
        bsr.w   ym_port_write
        move.l  d3,-(sp)
        moveq   #0,d0
        move.b  5(a3),d0
        andi.l  #0xFF,d0
        move.l  d0,-(sp)
        moveq   #0,d0
        move.b  #0xA0,d0
        add.l   d4,d0
        move.l  d0,-(sp)
        .if     . - mt_frequency_calls + 0x00EEB6 != 0x00EED4
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     24(sp),sp
        bra.w   mt_no_frequency
        .org    0x00EEE0
mt_loop_mark:
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        lea     SongPointer,a0
        move.w  (a3),14(a0,d0.l)        | loop_pos
        bra.w   mt_reread
mt_loop_jump:
        clr.l   d0
        move.w  d2,d0
        mulu.w  #12,d0
        lea     SongPointer,a0
        clr.l   d1
        move.w  14(a0,d0.l),(a3)        | from loop_pos
        bra.w   mt_reread
        .org    0x00EF0E
mt_pair_call:
        bsr.w   ym_port_write
        lea     12(sp),sp
        bra.w   mt_pair_next
        .org    0x00EF1A
mt_update:
        move.w  d2,d0                   | after the event's data
        lsl.w   #2,d0
        move.w  d0,d1
        add.w   d0,d0
        add.w   d1,d0
        lea     MusicChannels,a0
        move.w  d6,0(a0,d0.w)
        clr.w   46(sp)
        bra.w   mt_event_done
        .org    0x00EF40
mt_key_on_call:
        bsr.w   ym_port_write
        lea     12(sp),sp
mt_no_key_on:
        tst.w   46(sp)
        beq.s   mt_event_done
        bra.w   mt_update
mt_event_done:
        moveq   #0,d6
mt_channel_next:
        addq.w  #1,d2
        cmpi.w  #5,d2
        ble.w   mt_channel
mt_exit:
        movem.l (sp)+,d2-d7/a2-a6
        addq.l  #4,sp
        rts
| Song data that loops without reaching a wait or an event: the channel's
| frame ends here.
mt_runaway:
|@ cxx sound_report_runaway(d(2));
        bra.s   mt_channel_next

|@ routine music_init
        .org    0x00EF7E
music_init:
        movem.l d2-d7/a2,-(sp)
        move.l  32(sp),d0
        move.w  d0,MusicPlayFlag-0x1000000:w
        bne.w   mi_start
        lea     YmWrite,a2
        clr.l   -(sp)
        clr.l   -(sp)
        pea     0x2F:w
        .if     . - music_init + 0x00EF7E != 0x00EF9C
        .error  "call site moved"
        .endif
        jsr     (a2)
        clr.l   -(sp)
        clr.l   -(sp)
        pea     0x2D:w
        .if     . - music_init + 0x00EF7E != 0x00EFA6
        .error  "call site moved"
        .endif
        jsr     (a2)
        clr.l   -(sp)
        clr.l   -(sp)
        pea     0x22:w
        .if     . - music_init + 0x00EF7E != 0x00EFB0
        .error  "call site moved"
        .endif
        jsr     (a2)
        lea     36(sp),sp
        clr.l   -(sp)
        clr.l   -(sp)
        pea     0x2B:w
        .if     . - music_init + 0x00EF7E != 0x00EFBE
        .error  "call site moved"
        .endif
        jsr     (a2)
        clr.l   -(sp)
        clr.l   -(sp)
        pea     0x27:w
        .if     . - music_init + 0x00EF7E != 0x00EFC8
        .error  "call site moved"
        .endif
        jsr     (a2)
        pea     1:w
        clr.l   -(sp)
        pea     0x27:w
        .if     . - music_init + 0x00EF7E != 0x00EFD4
        .error  "call site moved"
        .endif
        jsr     (a2)
        lea     36(sp),sp
        moveq   #0,d2                   | part
mi_part:
        moveq   #0,d3                   | channel of the part
mi_channel:
        moveq   #0,d4                   | operator
mi_detune:
        move.l  d2,-(sp)
        pea     0:w
        move.l  d4,d0
        lsl.l   #2,d0
        add.l   d3,d0
        addi.l  #0x30,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00EFF4
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     12(sp),sp
        addq.l  #1,d4
        moveq   #3,d0
        cmp.l   d4,d0
        bge.s   mi_detune
        moveq   #0,d4
mi_level:
        move.l  d2,-(sp)
        pea     0x7F:w
        moveq   #0x40,d0
        add.l   d3,d0
        move.l  d4,d1
        lsl.l   #2,d1
        add.l   d1,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00F018
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     12(sp),sp
        addq.l  #1,d4
        moveq   #3,d0
        cmp.l   d4,d0
        bge.s   mi_level
        moveq   #0,d4
mi_attack:
        move.l  d2,-(sp)
        pea     0:w
        moveq   #0x50,d0
        add.l   d3,d0
        move.l  d4,d1
        lsl.l   #2,d1
        add.l   d1,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00F03C
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     12(sp),sp
        addq.l  #1,d4
        moveq   #3,d0
        cmp.l   d4,d0
        bge.s   mi_attack
        moveq   #0,d4
mi_decay:
        move.l  d2,-(sp)
        pea     0:w
        moveq   #0x60,d0
        add.l   d3,d0
        move.l  d4,d1
        lsl.l   #2,d1
        add.l   d1,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00F060
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     12(sp),sp
        addq.l  #1,d4
        moveq   #3,d0
        cmp.l   d4,d0
        bge.s   mi_decay
        moveq   #0,d4
mi_sustain:
        move.l  d2,-(sp)
        pea     0:w
        moveq   #0x70,d0
        add.l   d3,d0
        move.l  d4,d1
        lsl.l   #2,d1
        add.l   d1,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00F084
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     12(sp),sp
        addq.l  #1,d4
        cmpi.l  #3,d4
        ble.s   mi_sustain
        moveq   #0,d4
mi_release:
        move.l  d2,-(sp)
        pea     0x0F:w
        move.l  d4,d0
        lsl.l   #2,d0
        add.l   d3,d0
        addi.l  #0x80,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00F0AC
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     12(sp),sp
        addq.l  #1,d4
        moveq   #3,d0
        cmp.l   d4,d0
        bge.s   mi_release
        moveq   #0,d4
mi_ssg:
        move.l  d2,-(sp)
        pea     0:w
        move.w  #0x90,d0
        add.l   d3,d0
        move.l  d4,d1
        lsl.l   #2,d1
        add.l   d1,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00F0D2
        .error  "call site moved"
        .endif
        bsr.w   ym_port_write
        lea     12(sp),sp
        addq.l  #1,d4
        cmpi.l  #3,d4
        ble.w   mi_ssg
        move.l  d2,-(sp)
        pea     0:w
        moveq   #0,d0
        move.b  #0xB0,d0
        add.l   d3,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00F0F6
        .error  "call site moved"
        .endif
        jsr     (a2)
        lea     12(sp),sp
        move.l  d2,-(sp)
        pea     0:w
        moveq   #0,d0
        move.b  #0xB4,d0
        add.l   d3,d0
        move.l  d0,-(sp)
        .if     . - music_init + 0x00EF7E != 0x00F10C
        .error  "call site moved"
        .endif
        jsr     (a2)
        lea     12(sp),sp
        pea     0:w
        move.l  d2,d0
        lsl.l   #2,d0
        add.l   d3,d0
        move.l  d0,-(sp)
        pea     0x28:w
        .if     . - music_init + 0x00EF7E != 0x00F122
        .error  "call site moved"
        .endif
        jsr     (a2)
        lea     12(sp),sp
        addq.l  #1,d3
        moveq   #2,d0
        cmp.l   d3,d0
        bge.w   mi_channel
        addq.l  #1,d2
        moveq   #1,d0
        cmp.l   d2,d0
        bge.w   mi_part
        bra.s   mi_return
| A start: every channel at its stream's beginning, interpreted at once.
mi_start:
        moveq   #0,d2
mi_record:
        movea.l SongPointer,a0
        moveq   #0,d0
        move.w  d2,d0
        add.l   d0,d0
        moveq   #0,d1
        move.b  10(a0,d0.l),d1          | low byte first
        moveq   #0,d3
        move.b  11(a0,d0.l),d3
        lsl.w   #8,d3
        or.w    d3,d1
        move.w  d2,d0
        lsl.w   #2,d0
        move.w  d0,d3
        add.w   d0,d0
        add.w   d3,d0                   | 12 x i
        lea     MusicChannels,a1
        adda.l  d0,a1
        move.w  d1,(a1)
        move.w  d1,8(a1)
        move.w  #0x00FF,2(a1)
        clr.w   10(a1)
        addq.w  #1,d2
        cmpi.w  #5,d2
        ble.s   mi_record
mi_return:
        movem.l (sp)+,d2-d7/a2
        rts
|@ end
