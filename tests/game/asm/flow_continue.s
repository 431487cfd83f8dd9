| The continue screen. Its call sites and return addresses are fixed; "pad"
| fills the room up to a call site with NOPs and "site" proves an address.
        .macro  entry addr
        .org    \addr
        .set    entry_at, \addr
        .set    entry_here, .
        .endm
        .macro  site addr
        .if     . - entry_here + entry_at != \addr
        .error  "call site moved"
        .endif
        .endm
        .macro  pad addr
        .if     . - entry_here + entry_at > \addr
        .error  "code too long before a call site"
        .endif
        .fill   (\addr - (. - entry_here + entry_at)) / 2, 2, 0x4E71
        .endm

        .set    MenuValue, 0xFF73B0
        .set    MenuCursor, 0xFF6014
        .set    ScreenExitCode, 0xFF87AA
        .set    ContinuesLeft, 0xFF6044
        .set    SpriteSlotCounter, 0xFF73A4
        .set    screen_input_hook, 0x00E870

        entry   0x00A76E
continue_screen:
        movem.l d2-d7/a2,-(sp)
        site    0x00A772
        jsr     0x001100:l
        pea     0x00EA94:l
        site    0x00A77E
        jsr     0x000552:l
        pea     0x034E4E:l
        site    0x00A78A
        jsr     0x00EA72:l
        pea     1.w
        site    0x00A794
        jsr     0x00EF7E:l
        site    0x00A79A
        bsr.w   0x00DC18
        site    0x00A79E
        bsr.w   0x00DC94
        clr.l   -(sp)
        pea     980.w
        pea     16.w
        pea     0x05A958:l
        movea.l #0x1E90,a2
        site    0x00A7B8
        jsr     (a2)
        clr.l   -(sp)
        pea     25.w
        pea     1000.w
        pea     0x05A618:l
        site    0x00A7CA
        jsr     (a2)
        lea     40(sp),sp
        clr.l   (sp)
        pea     86.w
        pea     1100.w
        pea     0x059B38:l
        site    0x00A7E0
        jsr     (a2)
        move.l  #1100,0xFF73AC:l
        moveq   #3,d0
        move.l  d0,0xFF5F22:l
        pea     28.w
        pea     35.w
        clr.l   -(sp)
        pea     2.w
        pea     16.w
        pea     0xC000:l
        site    0x00A80C
        jsr     0x002040:l
        lea     36(sp),sp
        move.l  #1,(sp)
        pea     3.w
        clr.l   -(sp)
        pea     0x0B3F60:l
        pea     0xE000:l
        movea.l #0x3112,a2
        site    0x00A834
        jsr     (a2)
        pea     3.w
        pea     3.w
        clr.l   -(sp)
        pea     0x0B3F6B:l
        pea     0xE000:l
        site    0x00A84C
        jsr     (a2)
        lea     40(sp),sp
        moveq   #2,d0
        cmp.l   ContinuesLeft:l,d0
        bne.s   cs_one
        pea     1.w
        pea     12.w
        clr.l   -(sp)
        pea     0x0B3F78:l
        pea     0xE000:l
        site    0x00A872
        jsr     (a2)
        lea     20(sp),sp
cs_one:
        moveq   #1,d0
        cmp.l   ContinuesLeft:l,d0
        bne.s   cs_none
        pea     1.w
        pea     12.w
        clr.l   -(sp)
        pea     0x0B3F7B:l
        pea     0xE000:l
        site    0x00A898
        jsr     0x003112:l
        lea     20(sp),sp
cs_none:
        tst.l   ContinuesLeft:l
        bne.s   cs_answers
        pea     1.w
        pea     12.w
        clr.l   -(sp)
        pea     0x0B3F7E:l
        pea     0xE000:l
        site    0x00A8C0
        jsr     0x003112:l
        lea     20(sp),sp
cs_answers:
        pea     26.w
        pea     15.w
        clr.l   -(sp)
        pea     0x0B3F81:l
        pea     0xE000:l
        movea.l #0x3112,a2
        site    0x00A8E6
        jsr     (a2)
        pea     26.w
        pea     21.w
        clr.l   -(sp)
        pea     0x0B3F58:l
        pea     0xE000:l
        site    0x00A8FE
        jsr     (a2)
        lea     36(sp),sp
        moveq   #100,d6
        move.l  #164,d7
        moveq   #0,d4
        moveq   #0,d3
        clr.l   MenuCursor:l
        clr.l   ScreenExitCode:l
        move.l  #0x05A938,(sp)
        clr.l   -(sp)
        lea     0x1654.w,a2
        site    0x00A928
        jsr     (a2)
        pea     0x05A5F8:l
        pea     2.w
        site    0x00A934
        jsr     (a2)
        pea     0x059B18:l
        pea     3.w
        site    0x00A940
        jsr     (a2)
        lea     24(sp),sp
        moveq   #0,d5
        movea.l #0x1C6C,a2
        site    0x00A94E
cs_pass:
        pea     screen_input_hook-.-2(pc)
        site    0x00A952
        jsr     0x002A70:l
        addq.l  #4,sp
        tst.l   MenuValue:l
        bge.s   cs_wrap_high
        moveq   #1,d0
        move.l  d0,MenuValue:l
cs_wrap_high:
        moveq   #1,d0
        cmp.l   MenuValue:l,d0
        bge.s   cs_none_left
        clr.l   MenuValue:l
cs_none_left:
        tst.l   ContinuesLeft:l
        bgt.s   cs_bob
        moveq   #1,d0
        move.l  d0,MenuValue:l
cs_bob:
        addq.l  #1,d3
        moveq   #20,d0
        cmp.l   d0,d3
        blt.s   cs_bob0
        moveq   #0,d3
cs_bob0:
        tst.l   d3
        bne.s   cs_bob1
        moveq   #0,d4
cs_bob1:
        moveq   #5,d0
        cmp.l   d3,d0
        beq.s   cs_bob_one
        moveq   #15,d0
        cmp.l   d3,d0
        bne.s   cs_bob2
cs_bob_one:
        moveq   #1,d4
cs_bob2:
        moveq   #10,d0
        cmp.l   d3,d0
        bne.s   cs_sprites
        moveq   #2,d4
cs_sprites:
        moveq   #2,d0
        move.l  d0,SpriteSlotCounter:l
        move.w  d7,d2
        add.w   d4,d2
        move.w  d2,d5
        pea     1.w
        pea     0xC3E8:l
        pea     15.w
        move.l  d5,-(sp)
        move.l  MenuValue:l,d0
        mulu.w  #50,d0
        add.w   d6,d0
        andi.l  #0xFFFF,d0
        move.l  d0,-(sp)
        pad     0x00A9EE
        jsr     (a2)
        moveq   #0,d0
        move.b  SpriteSlotCounter+3:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        pea     0xC3F8:l
        pea     3.w
        move.l  d5,-(sp)
        move.l  MenuValue:l,d0
        mulu.w  #50,d0
        add.w   d6,d0
        addi.w  #32,d0
        andi.l  #0xFFFF,d0
        move.l  d0,-(sp)
        pad     0x00AA2A
        jsr     (a2)
        lea     40(sp),sp
        addi.w  #32,d2
        moveq   #0,d0
        move.b  SpriteSlotCounter+3:l,d0
        move.l  d0,-(sp)
        addq.l  #1,SpriteSlotCounter:l
        pea     0xC3FD:l
        pea     12.w
        moveq   #0,d0
        move.w  d2,d0
        move.l  d0,-(sp)
        move.l  MenuValue:l,d0
        mulu.w  #50,d0
        add.w   d6,d0
        addq.w  #8,d0
        andi.l  #0xFFFF,d0
        move.l  d0,-(sp)
        pad     0x00AA6C
        jsr     (a2)
        pea     1.w
        site    0x00AA72
        jsr     0x002DA4:l
        site    0x00AA78
        jsr     0x001DC8:l
        lea     24(sp),sp
        tst.l   MenuValue:l
        bne.s   cs_second
        moveq   #1,d0
        cmp.l   ScreenExitCode:l,d0
        bne.s   cs_second
        site    0x00AA94
        subq.l  #1,ContinuesLeft:l
        site    0x00AA9A
        bsr.w   0x00DD56
        clr.l   0xFF883E:l
        clr.l   0xFF99B2:l
        bra.s   cs_tail
cs_second:
        moveq   #1,d0
        cmp.l   MenuValue:l,d0
        bne.w   cs_pass
        cmp.l   ScreenExitCode:l,d0
        bne.w   cs_pass
        site    0x00AAC2
        moveq   #-1,d0
        move.l  d0,ContinuesLeft:l
        move.l  d0,0xFF8802:l
cs_tail:
        site    0x00AAD0
        jsr     0x0010E2:l
        clr.l   -(sp)
        site    0x00AAD8
        jsr     0x000552:l
        site    0x00AADE
        bsr.w   0x00DC18
        site    0x00AAE2
        bsr.w   0x00DC94
        addq.l  #4,sp
        movem.l (sp)+,d2-d7/a2
        rts
        site    0x00AAEE
