| player_pickup_check: the current player against the pickups (rewards,
| launched pickups, the health meter), the enemies and enemy shots (form
| change or caught) and the platforms (pushes, landing, riding). The 68000
| version of the native routine; "pad" and "site" hold every call at its
| fixed address.
        .include "call_sites.inc"
        .equ    PlayerSlots, 0xFF87C6
        .equ    CurrentSlot, 0xFF910A
        .equ    Slot0Health, 0xFF87FE
        .equ    SfxOption, 0xFF9112
        .equ    PickupList, 0xFF91F2
        .equ    PickupCount, 0xFF747A
        .equ    PickupRoom, 25
        .equ    EnemyList, 0xFF55F2
        .equ    EnemyCount, 0xFF9CEA
        .equ    EnemyShotList, 0xFF99BE
        .equ    EnemyShotCount, 0xFF9D02
        .equ    PlatformList, 0xFF88EA
        .equ    PlatformCount, 0xFF5EFE
        .equ    FallStep, 0xFF5E12
        .equ    JumpExtension, 0xFF7390
        .equ    SfxPlay, 0x0035E0
        .equ    PutTile, 0x001F5A
        .equ    RemovePickup, 0x00707C
        .equ    Sdiv32, 0x073B98

| Registers through the loops: A6 the player's x, A4 its y, D2 the 16-bit
| index, A3 the record, A5 the player's slot. Frame after the register
| save: 44 lift_step, 48 slot_ptr, 52 slot_x_ptr (the platform loop's).

|@ routine player_pickup_check
        entry   0x008CF8
player_pickup_check:
        lea     -12(sp),sp
        movem.l d2-d7/a2-a6,-(sp)
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a5
        adda.l  d1,a5
        movea.l 8(a5),a6                | player_x
        movea.l 12(a5),a4               | player_y
        moveq   #0,d2
        bra.w   pk_test
| The pickup loop.
pk_body:
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #40,d0
        lea     PickupList,a3
        adda.l  d0,a3
        moveq   #0,d3                   | hit
        move.l  28(a3),d0               | launch timer
        beq.s   pk_anim
        moveq   #24,d1
        cmp.l   d0,d1
        bge.w   pk_next
pk_anim:
        tst.l   20(a3)
        bne.w   pk_next
        move.l  a4,d0
        moveq   #22,d1
        add.l   d1,d0
        cmp.l   12(a3),d0
        blt.s   pk_hit
        move.l  12(a3),d0
        moveq   #10,d1
        add.l   d1,d0
        cmp.l   a4,d0
        blt.s   pk_hit
        move.l  a6,d0
        moveq   #18,d1
        add.l   d1,d0
        cmp.l   8(a3),d0
        blt.s   pk_hit
        move.l  8(a3),d0
        moveq   #14,d1
        add.l   d1,d0
        move.l  a6,d1
        addq.l  #6,d1
        cmp.l   d1,d0
        blt.s   pk_hit
        moveq   #1,d3
pk_hit:
        tst.l   d3
        beq.w   pk_next
        moveq   #1,d0
        cmp.l   SfxOption,d0
        bne.s   pk_reward
        pea     5:w
        pad     0x008D96
        site    0x008D96
        jsr     SfxPlay:w
        addq.l  #4,sp
pk_reward:
        cmpi.l  #1,16(a3)
        beq.s   pk_kind1
        cmpi.l  #2,16(a3)
        beq.w   pk_kind2
        cmpi.l  #3,16(a3)
        beq.w   pk_kind3
        bra.w   pk_remove
pk_kind1:
        moveq   #1,d0
        move.l  d0,36(a3)               | collected
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a5
        adda.l  d1,a5
        moveq   #50,d0
        add.l   d0,120(a5)              | score
        addq.l  #1,132(a5)              | kind-1 count
        cmpi.l  #3,88(a5)
        bne.s   pk_k1anim
        addq.l  #1,136(a5)              | form-3 count
pk_k1anim:
        moveq   #50,d0
        move.l  d0,20(a3)
        moveq   #99,d0
        cmp.l   132(a5),d0
        bge.s   pk_k1five
        clr.l   132(a5)
        addq.l  #1,60(a5)               | lives
pk_k1five:
        pea     5:w
        move.l  132(a5),-(sp)
        pad     0x008E1E
        site    0x008E1E
        jsr     Sdiv32:l
        addq.l  #8,sp
        move.l  d0,d1
        lsl.l   #2,d1
        add.l   d0,d1
        move.l  CurrentSlot,d0
        move.l  d0,d3
        lsl.l   #3,d3
        add.l   d0,d3
        lsl.l   #4,d3
        lea     PlayerSlots,a5
        adda.l  d3,a5
        cmp.l   132(a5),d1
        bne.s   pk_k1ten
        tst.b   135(a5)
        beq.s   pk_k1ten
| Three kind-3 pickups at x + 0, + 4 and - 4; a full list takes no more.
        moveq   #0,d4                   | j, also the records written
        moveq   #0,d5                   | x offset
pk_launch:
        move.l  PickupCount,d0
        add.l   d4,d0
        moveq   #PickupRoom,d1
        cmp.l   d0,d1
        ble.s   pk_launched
        mulu.w  #40,d0
        lea     PickupList,a0
        adda.l  d0,a0
        moveq   #3,d0
        move.l  d0,16(a0)
        move.l  8(a3),d0
        add.l   d5,d0
        move.l  d0,8(a0)
        move.l  12(a3),12(a0)
        clr.l   24(a0)
        moveq   #1,d0
        move.l  d0,28(a0)
        move.l  d4,32(a0)               | drift
        moveq   #4,d5
        tst.l   d4
        beq.s   pk_launch_next
        moveq   #-4,d5
pk_launch_next:
        addq.l  #1,d4
        moveq   #3,d0
        cmp.l   d4,d0
        bgt.s   pk_launch
pk_launched:
        add.l   d4,PickupCount
pk_k1ten:
        pea     10:w
        move.l  132(a5),-(sp)
        pad     0x008EB6
        site    0x008EB6
        jsr     Sdiv32:l
        addq.l  #8,sp
        move.l  d0,d1
        lsl.l   #2,d1
        add.l   d0,d1
        add.l   d1,d1
        move.l  CurrentSlot,d0
        move.l  d0,d3
        lsl.l   #3,d3
        add.l   d0,d3
        lsl.l   #4,d3
        lea     PlayerSlots,a5
        adda.l  d3,a5
        cmp.l   132(a5),d1
        bne.w   pk_remove
        cmpi.l  #3,88(a5)
        bne.s   pk_award
        moveq   #20,d0
        cmp.l   136(a5),d0
        bne.w   pk_remove
pk_award:
        clr.l   136(a5)
        move.l  PickupCount,d0
        moveq   #PickupRoom,d1
        cmp.l   d0,d1
        ble.w   pk_remove               | a full list takes no award
        mulu.w  #40,d0
        lea     PickupList,a0
        adda.l  d0,a0
        moveq   #2,d0
        move.l  d0,16(a0)
        move.l  8(a3),8(a0)
        move.l  12(a3),12(a0)
        clr.l   24(a0)
        moveq   #1,d0
        move.l  d0,28(a0)
        addq.l  #1,PickupCount
        bra.w   pk_remove
pk_kind2:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a5
        adda.l  d1,a5
        cmpi.l  #3,88(a5)
        bne.w   pk_k2change
        addq.l  #1,60(a5)
        moveq   #10,d0
        move.l  d0,Slot0Health
        moveq   #0,d3                   | icon
pk_icon1:
        moveq   #4,d0
        cmp.l   d3,d0
        blt.s   pk_icon1_low
        pea     1:w
        move.l  d3,d0
        addq.l  #4,d0
        bra.s   pk_icon1_put
pk_icon1_low:
        pea     2:w
        move.l  d3,d0
        subq.l  #1,d0
pk_icon1_put:
        move.l  d0,-(sp)
        pea     0xA4A0:l
        pea     0xC000:l
        pad     0x008FB6
        site    0x008FB6
        jsr     PutTile:w
        lea     16(sp),sp
        addq.l  #1,d3
        cmp.l   Slot0Health,d3
        blt.s   pk_icon1
        bra.w   pk_remove
pk_k2change:
        moveq   #1,d0
        move.l  d0,128(a5)              | form change
        bra.w   pk_remove
pk_kind3:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a5
        adda.l  d1,a5
        addi.l  #500,120(a5)
        tst.l   88(a5)
        beq.s   pk_remove
        addq.l  #2,Slot0Health
        moveq   #10,d0
        cmp.l   Slot0Health,d0
        bge.s   pk_k3meter
        move.l  d0,Slot0Health
pk_k3meter:
        tst.l   Slot0Health
        ble.s   pk_remove
        moveq   #0,d3
pk_icon2:
        moveq   #4,d0
        cmp.l   d3,d0
        blt.s   pk_icon2_low
        pea     1:w
        move.l  d3,d0
        addq.l  #4,d0
        bra.s   pk_icon2_put
pk_icon2_low:
        pea     2:w
        move.l  d3,d0
        subq.l  #1,d0
pk_icon2_put:
        move.l  d0,-(sp)
        pea     0xA4A0:l
        pea     0xC000:l
        pad     0x009046
        site    0x009046
        jsr     PutTile:w
        lea     16(sp),sp
        addq.l  #1,d3
        cmp.l   Slot0Health,d3
        blt.s   pk_icon2
pk_remove:
        tst.l   20(a3)
        bne.s   pk_next
        moveq   #0,d0
        move.w  d2,d0
        move.l  d0,-(sp)
        pad     0x009064
        site    0x009064
        jsr     RemovePickup:w
        addq.l  #4,sp
        subq.w  #1,d2
        subq.l  #1,PickupCount
pk_next:
        addq.w  #1,d2
pk_test:
        moveq   #0,d0
        move.w  d2,d0
        cmp.l   PickupCount,d0
        blt.w   pk_body
| The enemy loop.
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a5
        adda.l  d1,a5
        tst.l   80(a5)                  | hit guard
        bne.w   pk_shots
        tst.l   EnemyCount
        ble.w   pk_shots
        move.l  EnemyCount,d4
        moveq   #0,d2
        bra.w   pk_etest
pk_enemy:
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #104,d0
        lea     EnemyList,a3
        adda.l  d0,a3
        tst.l   48(a3)
        ble.w   pk_enext
        moveq   #1,d5                   | gate
        cmpi.l  #5,16(a3)
        bne.s   pk_ebox
        moveq   #0,d5
        cmpi.l  #150,76(a3)
        bgt.s   pk_ebox
        moveq   #1,d5
pk_ebox:
        move.l  a4,d0
        moveq   #22,d1
        add.l   d1,d0
        cmp.l   12(a3),d0
        blt.s   pk_enext
        move.l  32(a3),d0
        subq.l  #2,d0
        add.l   12(a3),d0
        cmp.l   a4,d0
        blt.s   pk_enext
        moveq   #1,d0
        cmp.l   d5,d0
        bne.s   pk_enext
        move.l  8(a3),d0
        addq.l  #2,d0
        moveq   #14,d1
        add.l   a6,d1
        cmp.l   d0,d1
        blt.s   pk_enext
        move.l  28(a3),d0
        subq.l  #2,d0
        add.l   8(a3),d0
        move.l  a6,d1
        addq.l  #6,d1
        cmp.l   d1,d0
        blt.s   pk_enext
        tst.l   128(a5)
        bne.s   pk_ecaught
        tst.l   88(a5)
        ble.s   pk_ecaught
        moveq   #2,d0
        move.l  d0,128(a5)
        moveq   #1,d0
        move.l  d0,80(a5)
        bra.s   pk_enext
pk_ecaught:
        moveq   #1,d0
        move.l  d0,92(a5)
        clr.l   64(a5)
        clr.l   68(a5)
pk_enext:
        addq.w  #1,d2
pk_etest:
        moveq   #0,d0
        move.w  d2,d0
        cmp.l   d4,d0
        blt.w   pk_enemy
| The enemy-shot loop.
pk_shots:
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a5
        adda.l  d1,a5
        tst.l   80(a5)
        bne.w   pk_plat
        tst.l   EnemyShotCount
        ble.w   pk_plat
        move.l  EnemyShotCount,d4
        moveq   #14,d6
        add.l   a6,d6                   | player_x + 14
        moveq   #6,d7
        add.l   a6,d7                   | player_x + 6
        moveq   #0,d2
        bra.s   pk_stest
pk_shot:
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #40,d0
        lea     EnemyShotList,a3
        adda.l  d0,a3
        cmpi.l  #1,32(a3)
        bne.s   pk_snext
        tst.l   24(a3)
        bne.s   pk_snext
        move.l  a4,d0
        moveq   #22,d1
        add.l   d1,d0
        cmp.l   12(a3),d0
        blt.s   pk_snext
        move.l  12(a3),d0
        addq.l  #6,d0
        cmp.l   a4,d0
        blt.s   pk_snext
        move.l  8(a3),d0
        addq.l  #2,d0
        cmp.l   d6,d0
        bgt.s   pk_snext
        move.l  8(a3),d0
        addq.l  #6,d0
        cmp.l   d7,d0
        blt.s   pk_snext
        tst.l   128(a5)
        bne.s   pk_scaught
        tst.l   88(a5)
        ble.s   pk_scaught
        moveq   #2,d0
        move.l  d0,128(a5)
        moveq   #1,d0
        move.l  d0,80(a5)
        bra.s   pk_snext
pk_scaught:
        moveq   #1,d0
        move.l  d0,92(a5)
        clr.l   64(a5)
        clr.l   68(a5)
pk_snext:
        addq.w  #1,d2
pk_stest:
        moveq   #0,d0
        move.w  d2,d0
        cmp.l   d4,d0
        blt.s   pk_shot
| The platform loop.
pk_plat:
        moveq   #0,d2
        tst.l   PlatformCount
        ble.w   pk_return
        move.l  CurrentSlot,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        lea     PlayerSlots,a0
        adda.l  d1,a0
        lea     8(a0),a1
        move.l  a1,52(sp)               | slot_x_ptr
        move.l  a0,48(sp)               | slot_ptr
        move.l  FallStep,44(sp)         | lift_step
        move.l  JumpExtension,d5        | ext
        move.l  PlatformCount,d4
        bra.w   pk_ptest
pk_platform:
        moveq   #0,d0
        move.w  d2,d0
        mulu.w  #52,d0
        lea     PlatformList,a3
        adda.l  d0,a3
        cmpi.l  #1,24(a3)
        beq.s   pk_solid
        cmpi.l  #2,24(a3)
        bne.w   pk_ride
        moveq   #14,d0
        cmp.l   32(a3),d0
        blt.w   pk_ride
pk_solid:
        move.l  a4,d0
        moveq   #24,d1
        add.l   d1,d0
        cmp.l   12(a3),d0
        blt.s   pk_land
        move.l  12(a3),d0
        moveq   #16,d1
        add.l   d1,d0
        cmp.l   a4,d0
        blt.s   pk_land
        moveq   #20,d3
        add.l   a6,d3                   | player_x + 20
        move.l  8(a3),d0
        addq.l  #2,d0
        cmp.l   d3,d0
        bgt.s   pk_land
        move.l  8(a3),d0
        addq.l  #4,d0
        cmp.l   d3,d0
        blt.s   pk_land
        movea.l 52(sp),a0
        subq.l  #2,(a0)
        movea.l (a0),a6
pk_land:
        move.l  a4,d0
        moveq   #32,d1
        add.l   d1,d0
        cmp.l   12(a3),d0
        blt.w   pk_pushr
        move.l  12(a3),d0
        addq.l  #4,d0
        moveq   #28,d1
        add.l   a4,d1
        cmp.l   d1,d0
        blt.w   pk_pushr
        move.l  a6,d0
        moveq   #22,d1
        add.l   d1,d0
        cmp.l   8(a3),d0
        blt.w   pk_pushr
        move.l  8(a3),d0
        moveq   #10,d1
        add.l   d1,d0
        cmp.l   a6,d0
        blt.w   pk_pushr
        movea.l 48(sp),a0
        move.l  44(sp),d0
        sub.l   d0,12(a0)
        movea.l 12(a0),a4
        tst.l   72(a0)
        bne.s   pk_land_flags
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d0,d1
        bcc.s   pk_land_flags
        clr.l   64(a0)
pk_land_flags:
        moveq   #1,d0
        move.l  d0,76(a0)
        cmpi.l  #1,28(a0)
        beq.s   pk_land_timer
        move.l  d0,32(a0)
pk_land_timer:
        tst.l   32(a3)
        bne.s   pk_land_ext
        moveq   #1,d0
        move.l  d0,32(a3)
        cmpi.l  #2,24(a3)
        bne.s   pk_land_ext
        move.l  d0,48(a3)               | spent
pk_land_ext:
        tst.l   140(a0)
        beq.s   pk_pushr
        cmpi.l  #1,24(a3)
        bne.s   pk_pushr
        addq.l  #8,d5
pk_pushr:
        move.l  a4,d0
        moveq   #24,d1
        add.l   d1,d0
        cmp.l   12(a3),d0
        blt.s   pk_ride
        move.l  12(a3),d0
        moveq   #16,d1
        add.l   d1,d0
        cmp.l   a4,d0
        blt.s   pk_ride
        move.l  8(a3),d0
        cmp.l   a6,d0
        bgt.s   pk_ride
        move.l  8(a3),d0
        moveq   #10,d1
        add.l   d1,d0
        cmp.l   a6,d0
        blt.s   pk_ride
        movea.l 52(sp),a0
        addq.l  #2,(a0)
        movea.l (a0),a6
pk_ride:
        move.l  24(a3),d0
        subq.l  #3,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.w   pk_pnext
        clr.l   36(a3)                  | riding
        move.l  a4,d0
        moveq   #30,d1
        add.l   d1,d0
        cmp.l   12(a3),d0
        blt.w   pk_pnext
        move.l  12(a3),d0
        addq.l  #2,d0
        moveq   #28,d1
        add.l   a4,d1
        cmp.l   d1,d0
        blt.s   pk_pnext
        move.l  a6,d0
        moveq   #22,d1
        add.l   d1,d0
        cmp.l   8(a3),d0
        blt.s   pk_pnext
        move.l  8(a3),d0
        moveq   #24,d1
        add.l   d1,d0
        cmp.l   a6,d0
        blt.s   pk_pnext
        movea.l 48(sp),a0
        move.l  44(sp),d0
        sub.l   d0,12(a0)
        movea.l 12(a0),a4
        tst.l   72(a0)
        bne.s   pk_ride_flags
        move.l  64(a0),d0
        moveq   #50,d1
        sub.l   d1,d0
        moveq   #9,d1
        cmp.l   d0,d1
        bcc.s   pk_ride_flags
        clr.l   64(a0)
pk_ride_flags:
        moveq   #1,d0
        move.l  d0,76(a0)
        cmpi.l  #1,28(a0)
        beq.s   pk_ride_fall
        move.l  d0,32(a0)
pk_ride_fall:
        clr.l   40(a0)
        move.l  d0,36(a3)
pk_pnext:
        addq.w  #1,d2
pk_ptest:
        moveq   #0,d0
        move.w  d2,d0
        cmp.l   d4,d0
        blt.w   pk_platform
        move.l  d5,JumpExtension
pk_return:
        movem.l (sp)+,d2-d7/a2-a6
        lea     12(sp),sp
        rts
|@ end
