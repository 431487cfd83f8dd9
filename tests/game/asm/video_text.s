| The text printer: print_text draws one string as a row of font cells
| through put_tile_map; print_lines splits a text at "/" and ends at "F".

        .org    0x002DC0
print_text:
        jmp     pt_body:l
        .org    0x002DE6
        jsr     0x0006FE:l              | game_strlen
        jmp     pt_len_back:l
        .org    0x0030FE
        jsr     0x0020E2:l              | put_tile_map
        jmp     pt_map_back:l

        .org    0x003112
print_lines:
        jmp     pn_body:l
        .org    0x003164
        bsr.w   print_text
        jmp     pn_slash_back:l
        .org    0x00319C
        bsr.w   print_text
        jmp     pn_end_back:l

        .org    0x0C2000
pt_body:
        link    a6,#-200
        movem.l d2-d7/a2-a3,-(sp)
        movea.l 12(a6),a2
        move.l  20(a6),d3
        move.w  10(a6),d7
        movea.w 18(a6),a3
        move.w  d3,d5
        move.w  26(a6),d6
        move.w  0xFF0356,d2
        move.l  a2,-(sp)
        jmp     0x002DE6:l
pt_len_back:
        addq.l  #4,sp
        move.l  d0,d4
        clr.l   d0
        move.w  d2,d0
        clr.l   d1
        move.w  d5,d1
        sub.l   d1,d0
        cmp.l   d0,d4
        bls.s   pt_no_cut
        clr.l   d4
        move.w  d2,d4
        sub.l   d1,d4
pt_no_cut:
        move.l  0xFF73AC,d1
        clr.w   d2
        tst.l   d4
        beq.w   pt_call
        moveq   #0,d3
pt_char:
        move.w  d2,d3
        move.b  0(a2,d3.l),d0
        addi.b  #0x40,d0
        cmpi.b  #5,d0
        bhi.s   pt_skip0
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        ext.w   d0
        add.w   d1,d0
        addi.w  #64,d0
        move.w  d0,-200(a0)
pt_skip0:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0xA8,0(a2,d0.l)
        bne.s   pt_skip1
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addq.w  #6,d0
        move.w  d0,-200(a0)
pt_skip1:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x20,0(a2,d0.l)
        bne.s   pt_skip2
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #33,d0
        move.w  d0,-200(a0)
pt_skip2:
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        addi.b  #0x3A,d0
        cmpi.b  #25,d0
        bhi.s   pt_skip3
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        ext.w   d0
        add.w   d1,d0
        addi.w  #65,d0
        move.w  d0,-200(a0)
pt_skip3:
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        addi.b  #0x20,d0
        cmpi.b  #5,d0
        bhi.s   pt_skip4
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        ext.w   d0
        add.w   d1,d0
        addi.w  #66,d0
        move.w  d0,-200(a0)
pt_skip4:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0xB8,0(a2,d0.l)
        bne.s   pt_skip5
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #40,d0
        move.w  d0,-200(a0)
pt_skip5:
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        addi.b  #0x1A,d0
        cmpi.b  #25,d0
        bhi.s   pt_skip6
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        ext.w   d0
        add.w   d1,d0
        addi.w  #67,d0
        move.w  d0,-200(a0)
pt_skip6:
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        addi.b  #0xD0,d0
        cmpi.b  #9,d0
        bhi.s   pt_skip7
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        moveq   #0,d0
        move.w  d2,d0
        move.b  0(a2,d0.l),d0
        ext.w   d0
        add.w   d1,d0
        addi.w  #19,d0
        move.w  d0,-200(a0)
pt_skip7:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x21,0(a2,d0.l)
        bne.s   pt_skip8
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #77,d0
        move.w  d0,-200(a0)
pt_skip8:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x24,0(a2,d0.l)
        bne.s   pt_skip9
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #78,d0
        move.w  d0,-200(a0)
pt_skip9:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x2C,0(a2,d0.l)
        bne.s   pt_skip10
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #79,d0
        move.w  d0,-200(a0)
pt_skip10:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x2E,0(a2,d0.l)
        bne.s   pt_skip11
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #80,d0
        move.w  d0,-200(a0)
pt_skip11:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x3A,0(a2,d0.l)
        bne.s   pt_skip12
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #81,d0
        move.w  d0,-200(a0)
pt_skip12:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x3F,0(a2,d0.l)
        bne.s   pt_skip13
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #82,d0
        move.w  d0,-200(a0)
pt_skip13:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x7C,0(a2,d0.l)
        bne.s   pt_skip14
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #83,d0
        move.w  d0,-200(a0)
pt_skip14:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x2D,0(a2,d0.l)
        bne.s   pt_skip15
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #84,d0
        move.w  d0,-200(a0)
pt_skip15:
        moveq   #0,d0
        move.w  d2,d0
        cmpi.b  #0x2B,0(a2,d0.l)
        bne.s   pt_skip16
        move.l  d2,d0
        add.l   d0,d0
        andi.l  #0x1FFFE,d0
        lea     0(a6,d0.l),a0
        move.w  d1,d0
        addi.w  #85,d0
        move.w  d0,-200(a0)
pt_skip16:
        addq.w  #1,d2
        clr.l   d0
        move.w  d2,d0
        cmp.l   d0,d4
        bhi.w   pt_char
pt_call:
        pea     1:w
        move.w  d4,-(sp)
        clr.w   -(sp)
        move.w  d6,-(sp)
        clr.w   -(sp)
        move.w  d5,-(sp)
        clr.w   -(sp)
        move.l  0xFF5F22,d0
        moveq   #13,d1
        lsl.l   d1,d0
        addi.w  #0x8000,d0
        move.w  a3,d1
        or.w    d1,d0
        move.w  d0,-(sp)
        clr.w   -(sp)
        pea     -200(a6)
        move.w  d7,-(sp)
        clr.w   -(sp)
        jmp     0x0030FE:l
pt_map_back:
        lea     28(sp),sp
        movem.l -232(a6),d2-d7/a2-a3
        unlk    a6
        rts

pn_body:
        link    a6,#-40
        movem.l d2-d7/a2-a3,-(sp)
        movea.l 12(a6),a2
        move.w  10(a6),d7
        movea.w 18(a6),a3
        moveq   #0,d1
        clr.l   d3
        move.w  22(a6),d3
        addq.l  #1,d3
        moveq   #0,d4
        move.w  26(a6),d4
        moveq   #0,d0
pn_zero:
        clr.b   -40(a6,d0.l)
        addq.l  #1,d0
        moveq   #39,d2
        cmp.l   d2,d0
        ble.s   pn_zero
        clr.b   d2
        moveq   #0,d5
pn_slash:
        cmpi.b  #0x2F,0(a2,d2.l)
        bne.s   pn_end_test
        move.w  d4,d5
        move.l  d5,-(sp)
        move.w  d3,-(sp)
        clr.w   -(sp)
        move.w  a3,-(sp)
        clr.w   -(sp)
        pea     -40(a6)
        move.w  d7,-(sp)
        clr.w   -(sp)
        jmp     0x003164:l
pn_slash_back:
        addq.l  #1,d2
        moveq   #0,d1
        addq.l  #2,d4
        lea     20(sp),sp
        moveq   #0,d0
pn_rezero:
        clr.b   -40(a6,d0.l)
        addq.l  #1,d0
        moveq   #39,d6
        cmp.l   d6,d0
        ble.s   pn_rezero
pn_end_test:
        cmpi.b  #0x46,0(a2,d2.l)
        bne.s   pn_copy
        move.w  d4,-(sp)
        clr.w   -(sp)
        move.w  d3,-(sp)
        clr.w   -(sp)
        move.w  a3,-(sp)
        clr.w   -(sp)
        pea     -40(a6)
        move.w  d7,-(sp)
        clr.w   -(sp)
        jmp     0x00319C:l
pn_end_back:
        lea     20(sp),sp
        bra.s   pn_return
pn_copy:
        move.b  0(a2,d2.l),-40(a6,d1.l)
        addq.l  #1,d1
        addq.l  #1,d2
        bra.s   pn_slash
pn_return:
        movem.l -72(a6),d2-d7/a2-a3
        unlk    a6
        rts
