| The level-select screen. Its call sites and return addresses are fixed; "pad"
| fills the room up to a call site with NOPs and "site" proves an address.
        .include "call_sites.inc"


        .set    LevelSelectValue, 0xFF5F2A
        .set    LevelSelectRefresh, 0xFF602C
        .set    ScreenExitCode, 0xFF87AA
        .set    LevelNumber, 0xFF9D12
        .set    level_select_input_hook, 0x00E8C4

        entry   0x00AE3A
level_select_screen:
        subq.l  #8,sp
        movem.l d2-d3/a2-a4,-(sp)
        site    0x00AE40
        jsr     0x001100:l
        site    0x00AE46
        bsr.w   0x00DC18
        site    0x00AE4A
        bsr.w   0x00DC94
| Both planes filled: 29 rows of 41 cells.
        movea.l #0x1F5A,a4
        suba.l  a3,a3
ls_row:
        suba.l  a2,a2
ls_cell:
        move.l  a3,-(sp)
        move.l  a2,-(sp)
        clr.l   -(sp)
        pea     0xC000:l
        pad     0x00AE6C
        jsr     (a4)
        move.l  a3,-(sp)
        move.l  a2,-(sp)
        pea     0x4000.w
        pea     0xE000:l
        pad     0x00AE80
        jsr     (a4)
        lea     32(sp),sp
        addq.l  #1,a2
        moveq   #40,d0
        cmpa.l  d0,a2
        ble.s   ls_cell
        addq.l  #1,a3
        moveq   #28,d0
        cmpa.l  d0,a3
        ble.s   ls_row
        clr.l   -(sp)
        pea     46.w
        pea     112.w
        pea     0x0365D8:l
        movea.l #0x1E90,a2
        pad     0x00AEAE
        jsr     (a2)
        clr.l   -(sp)
        pea     0x56.w
        pea     0x560.w
        pea     0x059B38:l
        site    0x00AEC0
        jsr     (a2)
        lea     28(sp),sp
        move.l  #0x560,0xFF73AC:l
        moveq   #3,d0
        move.l  d0,0xFF5F22:l
        move.l  #1,(sp)
        pea     14.w
        clr.l   -(sp)
        pea     0x0B4051:l
        pea     0xC000:l
        movea.l #0x2DC0,a2
        site    0x00AEF6
        jsr     (a2)
        pea     3.w
        pea     1.w
        clr.l   -(sp)
        pea     0x0B405E:l
        pea     0xC000:l
        movea.l #0x3112,a3
        site    0x00AF14
        jsr     (a3)
        lea     36(sp),sp
        move.l  #7,(sp)
        pea     2.w
        clr.l   -(sp)
        pea     0x0B40A6:l
        pea     0xC000:l
        site    0x00AF32
        jsr     (a3)
        pea     23.w
        pea     31.w
        clr.l   -(sp)
        pea     0x0B40C8:l
        pea     0xC000:l
        site    0x00AF4A
        jsr     (a2)
        lea     36(sp),sp
        move.l  #10,(sp)
        pea     10.w
        clr.l   -(sp)
        pea     0x0B40CF:l
        pea     0xC000:l
        site    0x00AF68
        jsr     (a2)
        move.l  LevelNumber:l,LevelSelectValue:l
        pea     0x036B98:l
        pea     2.w
        movea.l #0x1654,a2
        site    0x00AF84
        jsr     (a2)
        pea     0x059B18:l
        pea     3.w
        site    0x00AF90
        jsr     (a2)
        lea     36(sp),sp
        clr.l   ScreenExitCode:l
        moveq   #22,d2
        add.l   sp,d2
        site    0x00AFA0
| One pass: the value read once into D3 and held at 1-12; that copy is
| converted, and the exit makes it the next level, so a change by the hook
| after the test can neither widen the text nor leave the range.
ls_pass:
        pea     level_select_input_hook-.-2(pc)
        site    0x00AFA4
        jsr     0x002A70:l
        addq.l  #4,sp
        move.l  LevelSelectValue:l,d3
        moveq   #1,d0
        cmp.l   d3,d0
        ble.s   ls_high
        moveq   #1,d3
        bra.s   ls_store
ls_high:
        moveq   #12,d0
        cmp.l   d3,d0
        bge.s   ls_held
        moveq   #12,d3
ls_store:
        move.l  d3,LevelSelectValue:l
ls_held:
        pad     0x00AFCC
        moveq   #1,d0
        cmp.l   LevelSelectRefresh:l,d0
        bne.s   ls_number
        clr.l   LevelSelectRefresh:l
        pea     10.w
        pea     18.w
        clr.l   -(sp)
        pea     0x0B40D8:l
        pea     0xC000:l
        site    0x00AFF2
        jsr     0x002DC0:l
        lea     20(sp),sp
ls_number:
        site    0x00AFFC
        pea     1.w
        move.l  d2,-(sp)
        move.l  d3,-(sp)
        pad     0x00B008
        jsr     0x000724:l
        pea     10.w
        pea     19.w
        clr.l   -(sp)
        move.l  d2,-(sp)
        pea     0xC000:l
        site    0x00B020
        jsr     0x002DC0:l
        lea     32(sp),sp
        moveq   #1,d0
        cmp.l   ScreenExitCode:l,d0
        bne.w   ls_pass
        site    0x00B036
        move.l  d3,d0
        subq.l  #1,d0
        move.l  d0,LevelNumber:l
        pad     0x00B044
        bsr.w   0x00DC18
        site    0x00B048
        jsr     0x0010E2:l
        clr.l   0xFF8822:l
        clr.l   0xFF88B2:l
        moveq   #1,d0
        move.l  d0,0xFF601C:l
        pea     5.w
        site    0x00B066
        jsr     0x002DA4:l
        addq.l  #4,sp
        movem.l (sp)+,d2-d3/a2-a4
        addq.l  #8,sp
        rts
        site    0x00B076
