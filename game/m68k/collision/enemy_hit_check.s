| enemy_hit_check: the enemies against the player's shots and the current
| player's attack boxes, with hits, kills and kill scores. The 68000 version
| of the native routine; "pad" and "site" hold its calls at their fixed
| addresses. Its tests load sfx_play_counter.s beside it for the sound
| calls.
        .include "call_sites.inc"
        .equ    EnemyList, 0xFF55F2
        .equ    EnemyCount, 0xFF9CEA
        .equ    PlayerShotList, 0xFF95EE
        .equ    PlayerShotCount, 0xFF9CF2
        .equ    PlayerSlots, 0xFF87C6
        .equ    CurrentSlot, 0xFF910A
        .equ    Slot0Score, 0xFF883E
        .equ    SfxPlay, 0x0035E0

|@ routine enemy_hit_check
        entry   0x009470
enemy_hit_check:
        movem.l d2-d7/a2-a6,-(sp)
        tst.l   EnemyCount
        ble.w   eh_return
        moveq   #0,d2                   | i
eh_enemy:
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #104,d0
        lea     EnemyList,a2
        adda.l  d0,a2
        moveq   #0,d7                   | hit
        tst.l   48(a2)
        ble.w   eh_next
        tst.l   80(a2)
        bne.w   eh_next
        move.l  28(a2),d4
        subq.l  #2,d4                   | ew
        move.l  32(a2),d5
        subq.l  #2,d5                   | eh
        move.l  8(a2),d6                | ex
        move.l  12(a2),d3               | ey
        tst.l   PlayerShotCount
        ble.w   eh_attack
        suba.l  a4,a4                   | j
eh_shot:
        move.l  a4,d0
        mulu.w  #48,d0
        lea     PlayerShotList,a3
        adda.l  d0,a3
        moveq   #49,d0
        cmp.l   32(a3),d0
        blt.s   eh_shot_next            | bursting
        move.l  8(a3),d0                | sx
        move.l  12(a3),d1               | sy
        tst.l   48(a2)
        ble.s   eh_shot_next
        tst.l   80(a2)
        bne.s   eh_shot_next
        movea.l d1,a6
        addq.l  #8,a6
        cmpa.l  d3,a6
        blt.s   eh_shot_next            | sy + 8 < ey
        movea.l d3,a6
        adda.l  d5,a6
        cmpa.l  d1,a6
        blt.s   eh_shot_next            | ey + eh < sy
        movea.l d0,a6
        addq.l  #8,a6
        cmpa.l  d6,a6
        blt.s   eh_shot_next            | sx + 8 < ex
        movea.l d6,a6
        adda.l  d4,a6
        cmpa.l  d0,a6
        blt.s   eh_shot_next            | ex + ew < sx
        moveq   #1,d7
        moveq   #50,d0
        move.l  d0,32(a3)
        subq.l  #1,48(a2)
        move.l  d7,80(a2)
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a5
        adda.l  d1,a5
        cmpi.l  #3,88(a5)
        bne.s   eh_sound
        subq.l  #1,48(a2)               | form 3 doubles the damage
eh_sound:
        clr.l   -(sp)
        site    0x009542
        jsr     SfxPlay:w
        addq.l  #4,sp
eh_shot_next:
        addq.l  #1,a4
        move.l  a4,d0
        cmp.l   PlayerShotCount,d0
        blt.w   eh_shot
        bra.s   eh_attack
| The loop's step and the return stand here so that the second call and the
| kill test after it end the routine.
eh_next:
        addq.w  #1,d2
        moveq   #0,d0
        move.w  d2,d0
        cmp.l   EnemyCount,d0
        blt.w   eh_enemy
eh_return:
        movem.l (sp)+,d2-d7/a2-a6
        rts
eh_attack:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a5
        adda.l  d1,a5
        move.l  8(a5),d0                | px
        move.l  12(a5),d1               | py
        tst.l   104(a5)
        beq.s   eh_form1
        tst.l   88(a5)
        bne.s   eh_form1
        movea.l d1,a6
        adda.w  #22,a6
        cmpa.l  d3,a6
        blt.s   eh_form1                | py + 22 < ey
        movea.l d3,a6
        adda.l  d5,a6
        cmpa.l  d1,a6
        blt.s   eh_form1                | ey + eh < py
        movea.l d6,a6
        addq.l  #2,a6
        movea.l d0,a0
        adda.w  #37,a0
        cmpa.l  a6,a0
        blt.s   eh_facing1              | px + 37 < ex + 2
        movea.l d6,a6
        adda.l  d4,a6
        movea.l d0,a0
        adda.w  #24,a0
        cmpa.l  a0,a6
        blt.s   eh_facing1              | ex + ew < px + 24
        tst.l   52(a5)
        beq.s   eh_hit0
eh_facing1:
        cmp.l   d6,d0
        blt.s   eh_form1                | px < ex
        movea.l d6,a6
        adda.l  d4,a6
        movea.l d0,a0
        suba.w  #13,a0
        cmpa.l  a0,a6
        blt.s   eh_form1                | ex + ew < px - 13
        cmpi.l  #1,52(a5)
        bne.s   eh_form1
eh_hit0:
        moveq   #1,d7
        subq.l  #1,48(a2)
        move.l  d7,80(a2)
eh_form1:
        tst.l   104(a5)
        beq.s   eh_kill
        cmpi.l  #1,88(a5)
        bne.s   eh_kill
        movea.l d1,a6
        adda.w  #32,a6
        cmpa.l  d3,a6
        blt.s   eh_kill                 | py + 32 < ey
        movea.l d3,a6
        adda.l  d5,a6
        movea.l d1,a0
        suba.w  #12,a0
        cmpa.l  a0,a6
        blt.s   eh_kill                 | ey + eh < py - 12
        movea.l d6,a6
        addq.l  #2,a6
        movea.l d0,a0
        adda.w  #38,a0
        cmpa.l  a6,a0
        blt.s   eh_kill                 | px + 38 < ex + 2
        movea.l d6,a6
        adda.l  d4,a6
        movea.l d0,a0
        suba.w  #15,a0
        cmpa.l  a0,a6
        blt.s   eh_kill                 | ex + ew < px - 15
        moveq   #1,d7
        subq.l  #1,48(a2)
        move.l  d7,80(a2)
        clr.l   -(sp)
        pad     0x009642
        site    0x009642
        jsr     SfxPlay:w
        addq.l  #4,sp
eh_kill:
        tst.l   48(a2)
        bgt.w   eh_next
        tst.l   d7
        beq.w   eh_next
        clr.l   68(a2)
        moveq   #1,d0
        move.l  d0,96(a2)
        lea     Slot0Score,a0
        moveq   #1,d0
        cmp.l   16(a2),d0
        bne.s   eh_kind2
        addi.l  #100,(a0)
eh_kind2:
        moveq   #2,d0
        cmp.l   16(a2),d0
        bne.s   eh_kind3
        addi.l  #150,(a0)
eh_kind3:
        moveq   #3,d0
        cmp.l   16(a2),d0
        bne.w   eh_next
        addi.l  #500,(a0)
        bra.w   eh_next
|@ end

