| The level-end bonus: 200 points per unit of health (not in form 0) and 20
| per unit of time left, both to player 1's score.
        .include "call_sites.inc"

        entry   0x00B076
add_score_bonus:
        tst.l   0xFF881E:l
        beq.s   time_bonus
        move.l  0xFF87FE:l,d1
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #3,d0
        add.l   d0,0xFF883E:l
time_bonus:
        site    0x00B096
        move.l  0xFF87AE:l,d1
        move.l  d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d0,0xFF883E:l
        rts
        site    0x00B0AC
