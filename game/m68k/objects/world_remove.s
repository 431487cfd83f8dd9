| The remove routines of the five world-object lists and the player slot
| reset: the 68000 versions of their native routines.
        .equ PickupList, 0xFF91F2
        .equ PickupCount, 0xFF747A
        .equ PickupRoom, 25
        .equ EnemyList, 0xFF55F2
        .equ EnemyCount, 0xFF9CEA
        .equ EnemyRoom, 20
        .equ EnemyShotList, 0xFF99BE
        .equ EnemyShotCount, 0xFF9D02
        .equ EnemyShotRoom, 20
        .equ PlayerShotList, 0xFF95EE
        .equ PlayerShotCount, 0xFF9CF2
        .equ PlayerShotRoom, 20
        .equ PlatformList, 0xFF88EA
        .equ PlatformCount, 0xFF5EFE
        .equ PlatformRoom, 40
        .equ PlayerSlots, 0xFF87C6

|@ routine reset_player_slot
        .org    0x006CA0
reset_player_slot:
        move.l  4(sp),d1               | slot
        move.l  d1,d0
        lsl.l   #3,d0
        add.l   d1,d0
        lsl.l   #4,d0                  | 144 x slot
        lea     PlayerSlots,a0
        adda.l  d0,a0
        cmpi.l  #1,92(a0)
        bne.s   ps_clear
        tst.l   60(a0)
        bmi.s   ps_clear
        clr.l   56(a0)
        clr.l   88(a0)
ps_clear:
        clr.l   0(a0)
        clr.l   4(a0)
        clr.l   8(a0)
        clr.l   12(a0)
        clr.l   16(a0)
        clr.l   20(a0)
        clr.l   24(a0)
        clr.l   28(a0)
        clr.l   32(a0)
        clr.l   36(a0)
        clr.l   40(a0)
        clr.l   44(a0)
        clr.l   48(a0)
        clr.l   52(a0)
        clr.l   64(a0)
        clr.l   68(a0)
        clr.l   72(a0)
        clr.l   76(a0)
        clr.l   80(a0)
        clr.l   84(a0)
        clr.l   92(a0)
        clr.l   100(a0)
        clr.l   104(a0)
        clr.l   108(a0)
        clr.l   112(a0)
        clr.l   116(a0)
        clr.l   124(a0)
        clr.l   128(a0)
        clr.l   140(a0)
        tst.l   88(a0)
        beq.s   ps_done
        moveq   #10,d0
        move.l  d0,56(a0)
ps_done:
        rts

|@ routine remove_pickup
        .org    0x00707C
remove_pickup:
        move.l  a2,-(sp)
        move.l  d2,-(sp)
        move.l  12(sp),d0            | n
        bmi.s   rp_done               | a negative index names no record
        cmp.l   PickupCount,d0
        bgt.s   rp_done               | past the count: nothing moves
        move.l  PickupCount,d1             | m
        moveq   #PickupRoom,d2
        cmp.l   d2,d1
        ble.s   rp_loop
        move.l  d2,d1                  | records past the room are never written
rp_loop:
        move.l  d0,d2
        mulu.w  #40,d2
        lea     PickupList,a0
        adda.l  d2,a0                  | record i
        cmp.l   d0,d1
        ble.s   rp_last               | m <= i
        moveq   #PickupRoom-1,d2
        cmp.l   d2,d0
        beq.s   rp_clear              | the bytes past the room are not a record
        lea     40(a0),a1          | record i + 1
        moveq   #9,d2
rp_copy:
        move.l  (a1)+,(a0)+
        subq.w  #1,d2
        bpl.s   rp_copy
        bra.s   rp_next
rp_last:
        bne.s   rp_next               | m < i
        moveq   #PickupRoom,d2
        cmp.l   d2,d1
        beq.s   rp_next               | record m lies past the room
rp_clear:
        moveq   #9,d2
rp_zero:
        clr.l   (a0)+
        subq.w  #1,d2
        bpl.s   rp_zero
rp_next:
        addq.l  #1,d0
        cmp.l   d1,d0
        ble.s   rp_loop
rp_done:
        move.l  (sp)+,d2
        move.l  (sp)+,a2
        rts

|@ routine remove_enemy
        .org    0x00769E
remove_enemy:
        move.l  4(sp),d0               | n
        bmi     re_done                | a negative index names no record
        cmp.l   EnemyCount,d0
        bgt     re_done
        movea.l EnemyCount,a1          | m
        cmpa.w  #EnemyRoom,a1
        ble.s   re_loop
        movea.w #EnemyRoom,a1          | records past the room are never written
re_loop:
        move.l  d0,d1
        mulu.w  #104,d1
        lea     EnemyList,a0
        adda.l  d1,a0                  | record i
        cmpa.l  d0,a1
        ble     re_last                | m <= i
        moveq   #EnemyRoom-1,d1
        cmp.l   d1,d0
        beq     re_clear               | the bytes past the room are not a record
        moveq   #8,d1
re_copy1:
        move.l  104(a0),(a0)+          | +0 to +32
        subq.w  #1,d1
        bpl.s   re_copy1
        move.l  108(a0),4(a0)          | +40 before +36
        move.l  104(a0),(a0)
        addq.l  #8,a0
        moveq   #12,d1
re_copy2:
        move.l  104(a0),(a0)+          | +44 to +92
        subq.w  #1,d1
        bpl.s   re_copy2
        move.l  108(a0),4(a0)          | +100 before +96
        move.l  104(a0),(a0)
        bra     re_next
re_last:
        bne     re_next                | m < i
        cmpa.w  #EnemyRoom,a1
        beq     re_next                | record m lies past the room
re_clear:
        moveq   #8,d1
re_zero1:
        clr.l   (a0)+                  | +0 to +32
        subq.w  #1,d1
        bpl.s   re_zero1
        clr.l   4(a0)                  | +40 before +36
        clr.l   (a0)
        addq.l  #8,a0
        moveq   #12,d1
re_zero2:
        clr.l   (a0)+                  | +44 to +92
        subq.w  #1,d1
        bpl.s   re_zero2
        clr.l   4(a0)                  | +100 before +96
        clr.l   (a0)
re_next:
        addq.l  #1,d0
        cmpa.l  d0,a1
        bge     re_loop
re_done:
        rts

|@ routine remove_enemy_shot
        .org    0x007BA0
remove_enemy_shot:
        move.l  a2,-(sp)
        move.l  d2,-(sp)
        move.l  12(sp),d0            | n
        bmi.s   rs_done               | a negative index names no record
        cmp.l   EnemyShotCount,d0
        bgt.s   rs_done               | past the count: nothing moves
        move.l  EnemyShotCount,d1             | m
        moveq   #EnemyShotRoom,d2
        cmp.l   d2,d1
        ble.s   rs_loop
        move.l  d2,d1                  | records past the room are never written
rs_loop:
        move.l  d0,d2
        mulu.w  #40,d2
        lea     EnemyShotList,a0
        adda.l  d2,a0                  | record i
        cmp.l   d0,d1
        ble.s   rs_last               | m <= i
        moveq   #EnemyShotRoom-1,d2
        cmp.l   d2,d0
        beq.s   rs_clear              | the bytes past the room are not a record
        lea     40(a0),a1          | record i + 1
        moveq   #9,d2
rs_copy:
        move.l  (a1)+,(a0)+
        subq.w  #1,d2
        bpl.s   rs_copy
        bra.s   rs_next
rs_last:
        bne.s   rs_next               | m < i
        moveq   #EnemyShotRoom,d2
        cmp.l   d2,d1
        beq.s   rs_next               | record m lies past the room
rs_clear:
        moveq   #9,d2
rs_zero:
        clr.l   (a0)+
        subq.w  #1,d2
        bpl.s   rs_zero
rs_next:
        addq.l  #1,d0
        cmp.l   d1,d0
        ble.s   rs_loop
rs_done:
        move.l  (sp)+,d2
        move.l  (sp)+,a2
        rts

|@ routine remove_player_shot
        .org    0x007C3C
remove_player_shot:
        movem.l d2-d3/a2,-(sp)
        move.l  16(sp),d0              | n
        bmi.s   rq_done                | a negative index names no record
        cmp.l   PlayerShotCount,d0
        bgt.s   rq_done
        move.l  PlayerShotCount,d1     | m
        moveq   #PlayerShotRoom,d2
        cmp.l   d2,d1
        ble.s   rq_loop
        move.l  d2,d1                  | records past the room are never written
rq_loop:
        move.l  d0,d2
        mulu.w  #40,d2
        lea     EnemyShotList,a2
        adda.l  d2,a2                  | enemy-shot record i
        cmp.l   d0,d1
        ble.s   rq_last
        move.l  d0,d2
        mulu.w  #48,d2
        lea     PlayerShotList,a0
        adda.l  d2,a0                  | player-shot record i
        moveq   #PlayerShotRoom-1,d2
        cmp.l   d2,d0
        beq.s   rq_clear               | the bytes past the room are not a record
        lea     48(a0),a1
        moveq   #11,d2
rq_copy:
        move.l  (a1)+,(a0)+
        subq.w  #1,d2
        bpl.s   rq_copy
        bra.s   rq_next
rq_clear:
        moveq   #11,d2
rq_clear_long:
        clr.l   (a0)+
        subq.w  #1,d2
        bpl.s   rq_clear_long
        bra.s   rq_next
rq_last:
        bne.s   rq_next
        lea     EnemyShotList+EnemyShotRoom*40,a1
        moveq   #11,d2
rq_zero:
        cmpa.l  a1,a2
        bcc.s   rq_next                | never past the enemy-shot list
        clr.l   (a2)+
        subq.w  #1,d2
        bpl.s   rq_zero
rq_next:
        addq.l  #1,d0
        cmp.l   d1,d0
        ble.s   rq_loop
rq_done:
        movem.l (sp)+,d2-d3/a2
        rts

|@ routine remove_platform
        .org    0x0080D0
remove_platform:
        movem.l d2-d3/a2,-(sp)
        move.l  16(sp),d0            | n
        bmi.s   rl_done               | a negative index names no record
        cmp.l   PlatformCount,d0
        bgt.s   rl_done               | past the count: nothing moves
        move.l  PlatformCount,d1             | m
        moveq   #PlatformRoom,d2
        cmp.l   d2,d1
        ble.s   rl_loop
        move.l  d2,d1                  | records past the room are never written
rl_loop:
        move.l  d0,d2
        mulu.w  #52,d2
        lea     PlatformList,a0
        adda.l  d2,a0                  | record i
        cmp.l   d0,d1
        ble.s   rl_last               | m <= i
        moveq   #PlatformRoom-1,d2
        cmp.l   d2,d0
        beq.s   rl_clear              | the bytes past the room are not a record
        lea     52(a0),a1          | record i + 1
        moveq   #12,d2
rl_copy:
        move.l  (a1)+,(a0)+
        subq.w  #1,d2
        bpl.s   rl_copy
        bra.s   rl_next
rl_last:
        bne.s   rl_next               | m < i
        moveq   #PlatformRoom,d2
        cmp.l   d2,d1
        beq.s   rl_next               | record m lies past the room
rl_clear:
        moveq   #12,d2
rl_zero:
        clr.l   (a0)+
        subq.w  #1,d2
        bpl.s   rl_zero
rl_next:
        addq.l  #1,d0
        cmp.l   d1,d0
        ble.s   rl_loop
rl_done:
        movem.l (sp)+,d2-d3/a2
        rts

|@ end
