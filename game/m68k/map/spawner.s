| The map object spawner: the 68000 versions of the native routines in
| game/map/spawner.cpp (scripts/m68k-to-gen turns this file into that one).
| One function cut into pieces at its branch targets; every piece keeps
| A7 at the frame's base at its entry and its exits, and the pieces hand the
| scan on by jumps (tail calls) and one computed jump per cell.
|
| Frame (from A7 inside the pieces): the caller's D2-D7/A2-A6 at 0-43,
| row count 46, row offset 50, column offset 54, column count 58, row index
| (word) 62, return address 64. A3 = cell pointer, low word of D5 = column
| index, A6 = map row, D4 = spawn flag.
|
| Appends refuse a record that would lie past its list's room and keep the
| count: the game's code wrote it over the variables after the list.
        .include "call_sites.inc"

        .equ MapWidth, 0xFF99B6
        .equ MapRowCount, 0xFF7388
        .equ TileCodeMap, 0xFF6010
        .equ SpawnColumnOrigin, 0xFF9CFA
        .equ SpawnRowOrigin, 0xFF87B6
        .equ SpawnColumnStep, 0xFF739C
        .equ SpawnRowStep, 0xFF5E2A
        .equ LevelNumber, 0xFF9D12
        .equ PickupList, 0xFF91F2
        .equ PickupCount, 0xFF747A
        .equ PickupRoom, 25
        .equ EnemyList, 0xFF55F2
        .equ EnemyCount, 0xFF9CEA
        .equ EnemyRoom, 20
        .equ PlatformList, 0xFF88EA
        .equ PlatformCount, 0xFF5EFE
        .equ PlatformRoom, 40
        .equ PickupKeyTable, 0xFF911E
        .equ EnemyKeyTable, 0xFF5F30
        .equ PlatformKeyTable, 0xFF5E2E
        | Short absolute forms of the variables at $FF8000 and above.
        .equ MapWidthW, 0xFF99B6-0x1000000
        .equ SpawnColumnOriginW, 0xFF9CFA-0x1000000
        .equ SpawnRowOriginW, 0xFF87B6-0x1000000
        .equ EnemyCountW, 0xFF9CEA-0x1000000
        .equ mul32, 0x073B18

|@ routine spawn_map_objects
        entry   0x00B158
spawn_map_objects:
        lea     -20(sp),sp              | locals
        movem.l d2-d7/a2-a6,-(sp)       | A7 is the frame's base from here on
        moveq   #23,d0
        move.l  d0,58(sp)               | column count
        moveq   #0,d0
        move.l  d0,54(sp)               | column offset
        moveq   #1,d0
        cmp.l   SpawnColumnStep,d0
        bne.s   smo_left
        moveq   #1,d0
        move.l  d0,58(sp)
        moveq   #20,d0
        move.l  d0,54(sp)
smo_left:
        moveq   #-1,d0
        cmp.l   SpawnColumnStep,d0
        bne.s   smo_cols
        moveq   #1,d0
        move.l  d0,58(sp)
        moveq   #2,d0
        move.l  d0,54(sp)
smo_cols:
        clr.l   SpawnColumnStep
        moveq   #24,d0
        move.l  d0,46(sp)               | row count
        clr.l   50(sp)                  | row offset
        moveq   #1,d0
        cmp.l   SpawnRowStep,d0
        bne.s   smo_up
        moveq   #1,d0
        move.l  d0,46(sp)
        moveq   #20,d0
        move.l  d0,50(sp)
smo_up:
        moveq   #-1,d0
        cmp.l   SpawnRowStep,d0
        bne.s   smo_rows
        moveq   #1,d0
        move.l  d0,46(sp)
        moveq   #2,d0
        move.l  d0,50(sp)
smo_rows:
        clr.l   SpawnRowStep
        clr.w   62(sp)                  | row index
        tst.l   46(sp)
        beq.w   spawn_return
        site    0x00B1E6

|@ routine spawn_row_begin
        entry   0x00B1E6
spawn_row_begin:
        clr.l   d0
        move.w  62(sp),d0
        add.l   MapRowCount,d0
        moveq   #24,d1
        sub.l   d1,d0
        movea.l d0,a6                   | map row
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B200
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0               | the row's first cell key
        movea.l TileCodeMap,a3
        adda.l  d0,a3                   | cell pointer
        clr.w   d5                      | column index
        tst.l   58(sp)
        beq.w   spawn_next_row
        site    0x00B224

|@ routine spawn_cell_switch
        entry   0x00B224
spawn_cell_switch:
        suba.l  a0,a0
        cmpi.b  #5,(a3)
        bne.s   csw_7
        movea.w #1,a0
csw_7:
        cmpi.b  #7,(a3)
        bne.s   csw_8
        movea.w #5,a0
csw_8:
        cmpi.b  #8,(a3)
        bne.s   csw_9
        movea.w #6,a0
csw_9:
        cmpi.b  #9,(a3)
        bne.s   csw_10
        movea.w #7,a0
csw_10:
        cmpi.b  #10,(a3)
        bne.s   csw_11
        movea.w #2,a0
csw_11:
        cmpi.b  #11,(a3)
        bne.s   csw_12
        movea.w #3,a0
csw_12:
        cmpi.b  #12,(a3)
        bne.s   csw_13
        movea.w #4,a0
csw_13:
        cmpi.b  #13,(a3)
        bne.s   csw_14
        movea.w #8,a0
csw_14:
        cmpi.b  #14,(a3)
        bne.s   csw_15
        movea.w #9,a0
csw_15:
        cmpi.b  #15,(a3)
        bne.s   csw_16
        movea.w #10,a0
csw_16:
        cmpi.b  #16,(a3)
        bne.s   csw_17
        movea.w #11,a0
csw_17:
        cmpi.b  #17,(a3)
        bne.s   csw_19
        movea.w #12,a0
csw_19:
        cmpi.b  #19,(a3)
        bne.s   csw_20
        movea.w #13,a0
csw_20:
        cmpi.b  #20,(a3)
        bne.s   csw_range
        movea.w #14,a0
csw_range:
        cmpa.w  #14,a0
        bhi.w   spawn_next_cell
        move.l  a0,d0
        add.l   d0,d0
        move.w  case_table(pc,d0.w),d0
        jmp     case_table(pc,d0.w)
        site    0x00B2C6
| The case table's 15 words are ROM data of their own.
        .org    0x00B2C6
case_table:
        .org    0x00B2E4

|@ routine spawn_platform1
        entry   0x00B2E4
spawn_platform1:
        moveq   #1,d4
        moveq   #0,d2
        cmp.l   PlatformCount,d2
        bge.s   pf1_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B2F8
        jsr     mul32:l
        addq.l  #8,sp
        move.l  d0,d3
        add.l   SpawnColumnOrigin,d3
        add.l   54(sp),d3               | key base
        movea.l PlatformCount,a1        | the count, taken once
pf1_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #2,d0                   | 52 x i
        movea.l d0,a0
        adda.l  #PlatformList+44,a0
        clr.l   d0
        move.w  d5,d0
        add.l   d3,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a match clears the flag
        addq.l  #1,d2
        cmp.l   a1,d2
        blt.s   pf1_loop
pf1_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  PlatformCount,d1
        moveq   #PlatformRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a2
        adda.l  #PlatformList,a2
        clr.l   d0
        move.w  d5,d0
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)                | x
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a2)               | y
        move.l  d0,16(a2)               | start y
        moveq   #1,d0
        move.l  d0,24(a2)               | kind
        clr.l   32(a2)                  | phase timer
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B398
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,44(a2)               | cell key
        addq.l  #1,PlatformCount
        bra.w   spawn_next_cell
        site    0x00B3BC

|@ routine spawn_platform2_dup_found
        entry   0x00B3BC
spawn_platform2_dup_found:
        moveq   #0,d4
        bra.s   spawn_platform2_check_keys

|@ routine spawn_platform2_key_found
        entry   0x00B3C0
spawn_platform2_key_found:
        moveq   #0,d4
        bra.w   spawn_platform2_append

|@ routine spawn_platform2_check_records
        entry   0x00B3C6
spawn_platform2_check_records:
        moveq   #1,d4
        lea     PlatformKeyTable,a2     | key-table cursor
        moveq   #0,d2
        cmp.l   PlatformCount,d2
        bge.s   spawn_platform2_check_keys
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B3E0
        jsr     mul32:l
        addq.l  #8,sp
        movea.l d0,a1
        adda.l  SpawnColumnOrigin,a1
        adda.l  54(sp),a1               | key base
pf2r_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #2,d0
        movea.l d0,a0
        adda.l  #PlatformList+44,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        beq.w   spawn_platform2_dup_found
        addq.l  #1,d2
        cmp.l   PlatformCount,d2        | the count, read at every test
        blt.s   pf2r_loop
        site    0x00B41E

|@ routine spawn_platform2_check_keys
        entry   0x00B41E
spawn_platform2_check_keys:
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B428
        jsr     mul32:l
        addq.l  #8,sp
        move.l  d0,d1
        add.l   SpawnColumnOrigin,d1
        add.l   54(sp),d1               | key base
pf2k_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.w   spawn_platform2_key_found
        tst.l   (a2)
        beq.s   spawn_platform2_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   pf2k_loop
        site    0x00B456

|@ routine spawn_platform2_append
        entry   0x00B456
spawn_platform2_append:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  PlatformCount,d1
        moveq   #PlatformRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a2
        adda.l  #PlatformList,a2
        clr.l   d0
        move.w  d5,d0
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a2)
        move.l  d0,16(a2)
        moveq   #2,d0
        move.l  d0,24(a2)
        clr.l   32(a2)
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B4B0
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,44(a2)
        addq.l  #1,PlatformCount
        bra.w   spawn_next_cell
        site    0x00B4D4

|@ routine spawn_platform3
        entry   0x00B4D4
spawn_platform3:
        moveq   #1,d4
        moveq   #0,d2
        cmp.l   PlatformCount,d2
        bge.s   pf3_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B4E8
        jsr     mul32:l
        addq.l  #8,sp
        move.l  d0,d3
        add.l   SpawnColumnOrigin,d3
        add.l   54(sp),d3               | key base
        movea.l PlatformCount,a1        | the count, taken once
pf3_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #2,d0                   | 52 x i
        movea.l d0,a0
        adda.l  #PlatformList+44,a0
        clr.l   d0
        move.w  d5,d0
        add.l   d3,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a match clears the flag
        addq.l  #1,d2
        cmp.l   a1,d2
        blt.s   pf3_loop
pf3_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  PlatformCount,d1
        moveq   #PlatformRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a0
        adda.l  #PlatformList,a0
        clr.l   d0
        move.w  d5,d0
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        addq.l  #8,d0
        move.l  d0,8(a0)                | x: the cell's middle
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a0)
        move.l  d0,16(a0)
        moveq   #3,d0
        move.l  d0,24(a0)
        clr.l   32(a0)
        move.l  #0x527,20(a0)           | tile
        move.l  LevelNumber,d0
        subq.l  #4,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcc.s   pf3_t52f                | levels 4 and 5
        moveq   #8,d0
        cmp.l   LevelNumber,d0
        bne.s   pf3_t6
pf3_t52f:
        move.l  PlatformCount,d1
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a0
        adda.l  #PlatformList,a0
        move.l  #0x52F,20(a0)
pf3_t6:
        move.l  LevelNumber,d0
        subq.l  #6,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.s   pf3_key                 | not levels 6 and 7
        move.l  PlatformCount,d1
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a0
        adda.l  #PlatformList,a0
        move.l  #0x537,20(a0)
pf3_key:
        move.l  PlatformCount,d1
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a2
        adda.l  #PlatformList,a2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B614
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,44(a2)
        addq.l  #1,PlatformCount
        bra.w   spawn_next_cell
        site    0x00B638

|@ routine spawn_platform4
        entry   0x00B638
spawn_platform4:
        moveq   #1,d4
        moveq   #0,d2
        cmp.l   PlatformCount,d2
        bge.s   pf4_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B64C
        jsr     mul32:l
        addq.l  #8,sp
        move.l  d0,d3
        add.l   SpawnColumnOrigin,d3
        add.l   54(sp),d3               | key base
        movea.l PlatformCount,a1        | the count, taken once
pf4_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #2,d0                   | 52 x i
        movea.l d0,a0
        adda.l  #PlatformList+44,a0
        clr.l   d0
        move.w  d5,d0
        add.l   d3,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a match clears the flag
        addq.l  #1,d2
        cmp.l   a1,d2
        blt.s   pf4_loop
pf4_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  PlatformCount,d1
        moveq   #PlatformRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a0
        adda.l  #PlatformList,a0
        clr.l   d0
        move.w  d5,d0
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        addq.l  #8,d0
        move.l  d0,8(a0)                | x: the cell's middle
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a0)
        move.l  d0,16(a0)
        moveq   #4,d0
        move.l  d0,24(a0)
        clr.l   32(a0)
        move.l  #0x527,20(a0)           | tile
        move.l  LevelNumber,d0
        subq.l  #4,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcc.s   pf4_t52f                | levels 4 and 5
        moveq   #8,d0
        cmp.l   LevelNumber,d0
        bne.s   pf4_t6
pf4_t52f:
        move.l  PlatformCount,d1
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a0
        adda.l  #PlatformList,a0
        move.l  #0x52F,20(a0)
pf4_t6:
        move.l  LevelNumber,d0
        subq.l  #6,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.s   pf4_key                 | not levels 6 and 7
        move.l  PlatformCount,d1
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a0
        adda.l  #PlatformList,a0
        move.l  #0x537,20(a0)
pf4_key:
        move.l  PlatformCount,d1
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #2,d0
        movea.l d0,a2
        adda.l  #PlatformList,a2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B77A
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,44(a2)
        addq.l  #1,PlatformCount
        bra.w   spawn_next_cell
        site    0x00B79E

|@ routine spawn_set0_skip
        entry   0x00B79E
spawn_set0_skip:
        moveq   #0,d4
        bra.s   spawn_set0_append

|@ routine spawn_set0_check
        entry   0x00B7A2
spawn_set0_check:
        moveq   #1,d4
        lea     PickupKeyTable,a2
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B7B4
        jsr     mul32:l
        addq.l  #8,sp
        move.l  SpawnColumnOrigin,d1
        add.l   d0,d1
        add.l   54(sp),d1               | key base
ps0c_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set0_skip         | collected before
        tst.l   (a2)
        beq.s   spawn_set0_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   ps0c_loop
        site    0x00B7E0

|@ routine spawn_set0_append
        entry   0x00B7E0
spawn_set0_append:
        moveq   #50,d0
        cmp.l   d2,d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a full table refuses the cell
        moveq   #0,d2
        cmp.l   PickupCount,d2
        bge.s   ps0a_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B7FE
        jsr     mul32:l
        addq.l  #8,sp
        movea.l SpawnColumnOriginW:w,a1
        adda.l  d0,a1
        adda.l  54(sp),a1
        move.l  PickupCount,d1
ps0a_loop:
        move.l  d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #3,d0                   | 40 x i
        movea.l d0,a0
        adda.l  #PickupList+24,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        bne.s   ps0a_next
        moveq   #0,d4                   | a pickup of this cell is in the list
ps0a_next:
        addq.l  #1,d2
        cmp.l   d1,d2
        blt.s   ps0a_loop
ps0a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  PickupCount,d1
        moveq   #PickupRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #PickupList,a2
        moveq   #1,d0
        move.l  d0,16(a2)               | kind
        clr.l   d0
        move.w  d5,d0
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)                | x
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a2)               | y
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00B886
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,24(a2)               | cell key
        addq.l  #1,PickupCount
        bra.w   spawn_next_cell
        site    0x00B8AC

|@ routine spawn_set1_skip
        entry   0x00B8AC
spawn_set1_skip:
        moveq   #0,d4
        bra.s   spawn_set1_append

|@ routine spawn_set1_check
        entry   0x00B8B0
spawn_set1_check:
        moveq   #1,d4
        lea     PickupKeyTable,a2
        moveq   #0,d2
        moveq   #0,d3
ps1c_loop:
        move.l  MapWidth,-(sp)
        clr.l   d0
        move.w  66(sp),d0               | row index
        move.l  SpawnRowOrigin,d1
        add.l   d1,d0
        add.l   54(sp),d0               | row offset
        move.l  d0,-(sp)
        site    0x00B8D6
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0                   | the cell key
        cmp.l   (a2),d0
        beq.s   spawn_set1_append     | listed: the cell may have its pickup
        moveq   #-1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set1_skip       | the list's end
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #14,d0
        cmp.l   d0,d2
        ble.s   ps1c_loop
        site    0x00B902

|@ routine spawn_set1_append
        entry   0x00B902
spawn_set1_append:
        moveq   #15,d0
        cmp.l   d2,d0
        bne.s   ps1a_dup
        moveq   #0,d4                   | not listed in the first 15 entries
ps1a_dup:
        moveq   #0,d2
        cmp.l   PickupCount,d2
        bge.w   ps1a_flag
        move.l  PickupCount,d6
        move.l  SpawnColumnOrigin,d7
        movea.l MapWidth,a4
        movea.l SpawnRowOrigin,a5
        clr.l   d3
        move.w  62(sp),d3
ps1a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #3,d0
        movea.l d0,a0
        adda.l  #PickupList+24,a0
        move.l  a4,-(sp)
        move.l  d3,d0
        add.l   a5,d0
        move.l  54(sp),d1
        add.l   d1,d0                   | row offset
        move.l  d0,-(sp)
        site    0x00B954
        jsr     mul32:l
        addq.l  #8,sp
        add.l   d7,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4
        addq.l  #1,d2
        cmp.l   d6,d2
        blt.s   ps1a_loop
ps1a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  PickupCount,d1
        moveq   #PickupRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #PickupList,a2
        moveq   #2,d0
        move.l  d0,16(a2)
        clr.l   d0
        move.w  d5,d0
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)
        clr.l   d0
        move.w  62(sp),d0
        add.l   SpawnRowOriginW:w,d0
        add.l   50(sp),d0
        lsl.l   #4,d0
        move.l  d0,12(a2)
        move.l  MapWidth,-(sp)
        clr.l   d0
        move.w  66(sp),d0
        add.l   SpawnRowOriginW:w,d0
        add.l   54(sp),d0
        move.l  d0,-(sp)
        site    0x00B9E2
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,24(a2)
        addq.l  #1,PickupCount
        bra.w   spawn_next_cell
        site    0x00BA08

|@ routine spawn_set2_skip
        entry   0x00BA08
spawn_set2_skip:
        moveq   #0,d4
        bra.s   spawn_set2_append

|@ routine spawn_set2_check
        entry   0x00BA0C
spawn_set2_check:
        moveq   #1,d4
        lea     PickupKeyTable,a2
        moveq   #0,d2
        moveq   #0,d3
ps2c_loop:
        move.l  MapWidth,-(sp)
        clr.l   d0
        move.w  66(sp),d0               | row index
        move.l  SpawnRowOrigin,d1
        add.l   d1,d0
        add.l   54(sp),d0               | row offset
        move.l  d0,-(sp)
        site    0x00BA32
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0                   | the cell key
        cmp.l   (a2),d0
        beq.s   spawn_set2_append     | listed: the cell may have its pickup
        moveq   #-1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set2_skip       | the list's end
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #14,d0
        cmp.l   d0,d2
        ble.s   ps2c_loop
        site    0x00BA5E

|@ routine spawn_set2_append
        entry   0x00BA5E
spawn_set2_append:
        moveq   #15,d0
        cmp.l   d2,d0
        bne.s   ps2a_dup
        moveq   #0,d4                   | not listed in the first 15 entries
ps2a_dup:
        moveq   #0,d2
        cmp.l   PickupCount,d2
        bge.w   ps2a_flag
        move.l  PickupCount,d6
        move.l  SpawnColumnOrigin,d7
        movea.l MapWidth,a4
        movea.l SpawnRowOrigin,a5
        clr.l   d3
        move.w  62(sp),d3
ps2a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #3,d0
        movea.l d0,a0
        adda.l  #PickupList+24,a0
        move.l  a4,-(sp)
        move.l  d3,d0
        add.l   a5,d0
        move.l  54(sp),d1
        add.l   d1,d0                   | row offset
        move.l  d0,-(sp)
        site    0x00BAB0
        jsr     mul32:l
        addq.l  #8,sp
        add.l   d7,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4
        addq.l  #1,d2
        cmp.l   d6,d2
        blt.s   ps2a_loop
ps2a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  PickupCount,d1
        moveq   #PickupRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #PickupList,a2
        moveq   #3,d0
        move.l  d0,16(a2)
        clr.l   d0
        move.w  d5,d0
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)
        clr.l   d0
        move.w  62(sp),d0
        add.l   SpawnRowOriginW:w,d0
        add.l   50(sp),d0
        lsl.l   #4,d0
        move.l  d0,12(a2)
        move.l  MapWidth,-(sp)
        clr.l   d0
        move.w  66(sp),d0
        add.l   SpawnRowOriginW:w,d0
        add.l   54(sp),d0
        move.l  d0,-(sp)
        site    0x00BB3E
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        clr.l   d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,24(a2)
        addq.l  #1,PickupCount
        bra.w   spawn_next_cell
        site    0x00BB64

|@ routine spawn_set3_skip
        entry   0x00BB64
spawn_set3_skip:
        moveq   #0,d4
        bra.s   spawn_set3_append

|@ routine spawn_set3_check
        entry   0x00BB68
spawn_set3_check:
        moveq   #1,d4
        lea     EnemyKeyTable,a2
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BB7A
        jsr     mul32:l
        addq.l  #8,sp
        move.l  SpawnColumnOrigin,d1
        add.l   d0,d1
        add.l   54(sp),d1               | key base
es3c_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set3_skip       | killed before
        tst.l   (a2)
        beq.s   spawn_set3_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   es3c_loop

        site    0x00BBA6

|@ routine spawn_set3_append
        entry   0x00BBA6
spawn_set3_append:
        moveq   #50,d0
        cmp.l   d0,d2
        bne.s   es3a_dup
        moveq   #1,d4                   | the whole table was read
es3a_dup:
        moveq   #0,d2
        cmp.l   EnemyCount,d2
        bge.s   es3a_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BBC0
        jsr     mul32:l
        addq.l  #8,sp
        movea.l SpawnColumnOrigin,a1
        adda.l  d0,a1
        adda.l  54(sp),a1
        move.l  EnemyCount,d1
es3a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #3,d0                   | 104 x i
        movea.l d0,a0
        adda.l  #EnemyList+88,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a live enemy of this cell clears the flag
        addq.l  #1,d2
        cmp.l   d1,d2
        blt.s   es3a_loop
es3a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  EnemyCountW:w,d1
        moveq   #EnemyRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #EnemyList,a2
        moveq   #1,d0
        move.l  d0,16(a2)               | kind
        moveq   #0,d0
        move.w  d5,d0
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)                | x
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a2)               | y
        moveq   #16,d0
        move.l  d0,28(a2)               | width
        moveq   #16,d0
        move.l  d0,32(a2)               | height
        moveq   #2,d0
        move.l  d0,24(a2)               | direction
        moveq   #1,d0
        move.l  d0,40(a2)               | speed
        move.l  d0,48(a2)               | hit points
        move.l  d0,64(a2)               | spawned
        moveq   #20,d0
        move.l  d0,68(a2)               | frame counter
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BC7A
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        moveq   #0,d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,88(a2)               | cell key
        addq.l  #1,EnemyCount
        bra.w   spawn_next_cell
        site    0x00BCA0

|@ routine spawn_set4_skip
        entry   0x00BCA0
spawn_set4_skip:
        moveq   #0,d4
        bra.s   spawn_set4_append

|@ routine spawn_set4_check
        entry   0x00BCA4
spawn_set4_check:
        moveq   #1,d4
        lea     EnemyKeyTable,a2
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BCB6
        jsr     mul32:l
        addq.l  #8,sp
        move.l  SpawnColumnOrigin,d1
        add.l   d0,d1
        add.l   54(sp),d1               | key base
es4c_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set4_skip       | killed before
        tst.l   (a2)
        beq.s   spawn_set4_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   es4c_loop

        site    0x00BCE2

|@ routine spawn_set4_append
        entry   0x00BCE2
spawn_set4_append:
        moveq   #50,d0
        cmp.l   d0,d2
        bne.s   es4a_dup
        moveq   #1,d4                   | the whole table was read
es4a_dup:
        moveq   #0,d2
        cmp.l   EnemyCount,d2
        bge.s   es4a_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BCFC
        jsr     mul32:l
        addq.l  #8,sp
        movea.l SpawnColumnOrigin,a1
        adda.l  d0,a1
        adda.l  54(sp),a1
        move.l  EnemyCount,d1
es4a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #3,d0                   | 104 x i
        movea.l d0,a0
        adda.l  #EnemyList+88,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a live enemy of this cell clears the flag
        addq.l  #1,d2
        cmp.l   d1,d2
        blt.s   es4a_loop
es4a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  EnemyCountW:w,d1
        moveq   #EnemyRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #EnemyList,a2
        moveq   #2,d0
        move.l  d0,16(a2)               | kind
        moveq   #0,d1
        move.w  d5,d1
        add.l   SpawnColumnOriginW:w,d1
        add.l   54(sp),d1
        lsl.l   #4,d1
        move.l  d1,8(a2)                | x
        move.l  a6,d1
        lsl.l   #4,d1
        move.l  d1,12(a2)               | y
        moveq   #16,d1
        move.l  d1,28(a2)               | width
        move.l  d1,32(a2)               | height
        move.l  d0,24(a2)               | direction
        moveq   #1,d0
        move.l  d0,40(a2)               | speed
        move.l  d0,48(a2)               | hit points
        move.l  d0,64(a2)               | spawned
        moveq   #20,d0
        move.l  d0,68(a2)               | frame counter
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BDB2
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        moveq   #0,d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,88(a2)               | cell key
        addq.l  #1,EnemyCount
        bra.w   spawn_next_cell
        site    0x00BDD8

|@ routine spawn_set5_skip
        entry   0x00BDD8
spawn_set5_skip:
        moveq   #0,d4
        bra.s   spawn_set5_append

|@ routine spawn_set5_check
        entry   0x00BDDC
spawn_set5_check:
        moveq   #1,d4
        lea     EnemyKeyTable,a2
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BDEE
        jsr     mul32:l
        addq.l  #8,sp
        move.l  SpawnColumnOrigin,d1
        add.l   d0,d1
        add.l   54(sp),d1               | key base
es5c_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set5_skip       | killed before
        tst.l   (a2)
        beq.s   spawn_set5_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   es5c_loop

        site    0x00BE1A

|@ routine spawn_set5_append
        entry   0x00BE1A
spawn_set5_append:
        moveq   #50,d0
        cmp.l   d0,d2
        bne.s   es5a_dup
        moveq   #1,d4                   | the whole table was read
es5a_dup:
        moveq   #0,d2
        cmp.l   EnemyCount,d2
        bge.s   es5a_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BE34
        jsr     mul32:l
        addq.l  #8,sp
        movea.l SpawnColumnOrigin,a1
        adda.l  d0,a1
        adda.l  54(sp),a1
        move.l  EnemyCount,d1
es5a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #3,d0                   | 104 x i
        movea.l d0,a0
        adda.l  #EnemyList+88,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a live enemy of this cell clears the flag
        addq.l  #1,d2
        cmp.l   d1,d2
        blt.s   es5a_loop
es5a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  EnemyCountW:w,d1
        moveq   #EnemyRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #EnemyList,a2
        moveq   #3,d0
        move.l  d0,16(a2)               | kind
        moveq   #0,d0
        move.w  d5,d0
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)                | x
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a2)               | y
        moveq   #16,d0
        move.l  d0,28(a2)               | width
        moveq   #32,d0
        move.l  d0,32(a2)               | height
        moveq   #2,d0
        move.l  d0,24(a2)               | direction
        moveq   #1,d1
        move.l  d1,40(a2)               | speed
        move.l  d0,48(a2)               | hit points
        move.l  d1,64(a2)               | spawned
        clr.l   68(a2)                  | frame counter
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BEEE
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        moveq   #0,d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,88(a2)               | cell key
        addq.l  #1,EnemyCount
        bra.w   spawn_next_cell
        site    0x00BF14

|@ routine spawn_set6_skip
        entry   0x00BF14
spawn_set6_skip:
        moveq   #0,d4
        bra.s   spawn_set6_append

|@ routine spawn_set6_check
        entry   0x00BF18
spawn_set6_check:
        moveq   #1,d4
        lea     EnemyKeyTable,a2
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BF2A
        jsr     mul32:l
        addq.l  #8,sp
        move.l  SpawnColumnOrigin,d1
        add.l   d0,d1
        add.l   54(sp),d1               | key base
es6c_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set6_skip       | killed before
        tst.l   (a2)
        beq.s   spawn_set6_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   es6c_loop

        site    0x00BF56

|@ routine spawn_set6_append
        entry   0x00BF56
spawn_set6_append:
        moveq   #50,d0
        cmp.l   d0,d2
        bne.s   es6a_dup
        moveq   #1,d4                   | the whole table was read
es6a_dup:
        moveq   #0,d2
        cmp.l   EnemyCount,d2
        bge.s   es6a_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00BF70
        jsr     mul32:l
        addq.l  #8,sp
        movea.l SpawnColumnOrigin,a1
        adda.l  d0,a1
        adda.l  54(sp),a1
        move.l  EnemyCount,d1
es6a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #3,d0                   | 104 x i
        movea.l d0,a0
        adda.l  #EnemyList+88,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a live enemy of this cell clears the flag
        addq.l  #1,d2
        cmp.l   d1,d2
        blt.s   es6a_loop
es6a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  EnemyCountW:w,d1
        moveq   #EnemyRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #EnemyList,a2
        moveq   #4,d0
        move.l  d0,16(a2)               | kind
        moveq   #0,d0
        move.w  d5,d0
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)                | x
        move.l  a6,d0
        lsl.l   #4,d0
        subq.l  #8,d0
        move.l  d0,12(a2)               | y
        moveq   #16,d0
        move.l  d0,28(a2)               | width
        move.l  d0,32(a2)               | height
        moveq   #2,d0
        move.l  d0,24(a2)               | direction
        moveq   #1,d0
        move.l  d0,40(a2)               | speed
        move.l  d0,48(a2)               | hit points
        move.l  d0,64(a2)               | spawned
        clr.l   68(a2)                  | frame counter
        move.l  12(a2),52(a2)           | start y
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C02E
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        moveq   #0,d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,88(a2)               | cell key
        addq.l  #1,EnemyCount
        bra.w   spawn_next_cell
        site    0x00C054

|@ routine spawn_set7_skip
        entry   0x00C054
spawn_set7_skip:
        moveq   #0,d4
        bra.s   spawn_set7_append

|@ routine spawn_set7_check
        entry   0x00C058
spawn_set7_check:
        moveq   #1,d4
        lea     EnemyKeyTable,a2
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C06A
        jsr     mul32:l
        addq.l  #8,sp
        move.l  SpawnColumnOrigin,d1
        add.l   d0,d1
        add.l   54(sp),d1               | key base
es7c_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set7_skip       | killed before
        tst.l   (a2)
        beq.s   spawn_set7_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   es7c_loop

        site    0x00C096

|@ routine spawn_set7_append
        entry   0x00C096
spawn_set7_append:
        moveq   #50,d0
        cmp.l   d0,d2
        bne.s   es7a_dup
        moveq   #1,d4                   | the whole table was read
es7a_dup:
        moveq   #0,d2
        cmp.l   EnemyCount,d2
        bge.s   es7a_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C0B0
        jsr     mul32:l
        addq.l  #8,sp
        movea.l SpawnColumnOrigin,a1
        adda.l  d0,a1
        adda.l  54(sp),a1
        move.l  EnemyCount,d1
es7a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #3,d0                   | 104 x i
        movea.l d0,a0
        adda.l  #EnemyList+88,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a live enemy of this cell clears the flag
        addq.l  #1,d2
        cmp.l   d1,d2
        blt.s   es7a_loop
es7a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  EnemyCountW:w,d1
        moveq   #EnemyRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #EnemyList,a2
        moveq   #5,d0
        move.l  d0,16(a2)               | kind
        moveq   #0,d0
        move.w  d5,d0
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)                | x
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a2)               | y
        moveq   #16,d0
        move.l  d0,28(a2)               | width
        move.l  d0,32(a2)               | height
        moveq   #2,d0
        move.l  d0,24(a2)               | direction
        moveq   #1,d0
        move.l  d0,40(a2)               | speed
        move.l  d0,48(a2)               | hit points
        move.l  d0,64(a2)               | spawned
        clr.l   68(a2)                  | frame counter
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C166
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        moveq   #0,d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,88(a2)               | cell key
        moveq   #1,d0
        move.l  d0,72(a2)               | mode flag
        addq.l  #1,EnemyCount
        bra.w   spawn_next_cell
        site    0x00C192

|@ routine spawn_set8_skip
        entry   0x00C192
spawn_set8_skip:
        moveq   #0,d4
        bra.s   spawn_set8_append

|@ routine spawn_set8_check
        entry   0x00C196
spawn_set8_check:
        moveq   #1,d4
        lea     EnemyKeyTable,a2
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C1A8
        jsr     mul32:l
        addq.l  #8,sp
        move.l  SpawnColumnOrigin,d1
        add.l   d0,d1
        add.l   54(sp),d1               | key base
es8c_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set8_skip       | killed before
        tst.l   (a2)
        beq.s   spawn_set8_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   es8c_loop

        site    0x00C1D4

|@ routine spawn_set8_append
        entry   0x00C1D4
spawn_set8_append:
        moveq   #50,d0
        cmp.l   d0,d2
        bne.s   es8a_dup
        moveq   #1,d4                   | the whole table was read
es8a_dup:
        moveq   #0,d2
        cmp.l   EnemyCount,d2
        bge.s   es8a_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C1EE
        jsr     mul32:l
        addq.l  #8,sp
        movea.l SpawnColumnOrigin,a1
        adda.l  d0,a1
        adda.l  54(sp),a1
        move.l  EnemyCount,d1
es8a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #3,d0                   | 104 x i
        movea.l d0,a0
        adda.l  #EnemyList+88,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a live enemy of this cell clears the flag
        addq.l  #1,d2
        cmp.l   d1,d2
        blt.s   es8a_loop
es8a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  EnemyCountW:w,d1
        moveq   #EnemyRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #EnemyList,a2
        moveq   #6,d0
        move.l  d0,16(a2)               | kind
        moveq   #0,d0
        move.w  d5,d0
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)                | x
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a2)               | y
        moveq   #16,d0
        move.l  d0,28(a2)               | width
        moveq   #32,d0
        move.l  d0,32(a2)               | height
        moveq   #1,d0
        move.l  d0,24(a2)               | direction
        move.l  d0,40(a2)               | speed
        moveq   #2,d0
        move.l  d0,48(a2)               | hit points
        moveq   #1,d0
        move.l  d0,64(a2)               | spawned
        clr.l   68(a2)                  | frame counter
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C2A8
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        moveq   #0,d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,88(a2)               | cell key
        addq.l  #1,EnemyCount
        bra.w   spawn_next_cell
        site    0x00C2CE

|@ routine spawn_set9_skip
        entry   0x00C2CE
spawn_set9_skip:
        moveq   #0,d4
        bra.s   spawn_set9_append

|@ routine spawn_set9_check
        entry   0x00C2D2
spawn_set9_check:
        moveq   #1,d4
        lea     EnemyKeyTable,a2
        moveq   #0,d2
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C2E4
        jsr     mul32:l
        addq.l  #8,sp
        move.l  SpawnColumnOrigin,d1
        add.l   d0,d1
        add.l   54(sp),d1               | key base
es9c_loop:
        clr.l   d0
        move.w  d5,d0
        add.l   d1,d0
        cmp.l   (a2),d0
        beq.s   spawn_set9_skip       | killed before
        tst.l   (a2)
        beq.s   spawn_set9_append
        addq.l  #4,a2
        addq.l  #1,d2
        moveq   #49,d0
        cmp.l   d0,d2
        ble.s   es9c_loop

        site    0x00C310

|@ routine spawn_set9_append
        entry   0x00C310
spawn_set9_append:
        moveq   #50,d0
        cmp.l   d0,d2
        bne.s   es9a_dup
        moveq   #1,d4                   | the whole table was read
es9a_dup:
        moveq   #0,d2
        cmp.l   EnemyCount,d2
        bge.s   es9a_flag
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C32A
        jsr     mul32:l
        addq.l  #8,sp
        movea.l SpawnColumnOrigin,a1
        adda.l  d0,a1
        adda.l  54(sp),a1
        move.l  EnemyCount,d1
es9a_loop:
        move.l  d2,d0
        add.l   d0,d0
        add.l   d2,d0
        lsl.l   #2,d0
        add.l   d2,d0
        lsl.l   #3,d0                   | 104 x i
        movea.l d0,a0
        adda.l  #EnemyList+88,a0
        clr.l   d0
        move.w  d5,d0
        add.l   a1,d0
        cmp.l   (a0),d0
        sne     d0
        ext.w   d0
        ext.l   d0
        and.l   d0,d4                   | a live enemy of this cell clears the flag
        addq.l  #1,d2
        cmp.l   d1,d2
        blt.s   es9a_loop
es9a_flag:
        moveq   #1,d0
        cmp.l   d0,d4
        bne.w   spawn_next_cell
        move.l  EnemyCountW:w,d1
        moveq   #EnemyRoom,d0
        cmp.l   d1,d0
        ble.w   spawn_next_cell         | the list is full
        move.l  d1,d0
        add.l   d0,d0
        add.l   d1,d0
        lsl.l   #2,d0
        add.l   d1,d0
        lsl.l   #3,d0
        movea.l d0,a2
        adda.l  #EnemyList,a2
        moveq   #6,d0
        move.l  d0,16(a2)               | kind
        moveq   #0,d0
        move.w  d5,d0
        add.l   SpawnColumnOriginW:w,d0
        add.l   54(sp),d0
        lsl.l   #4,d0
        move.l  d0,8(a2)                | x
        move.l  a6,d0
        lsl.l   #4,d0
        move.l  d0,12(a2)               | y
        moveq   #16,d0
        move.l  d0,28(a2)               | width
        moveq   #32,d0
        move.l  d0,32(a2)               | height
        clr.l   24(a2)                  | direction
        moveq   #1,d0
        move.l  d0,40(a2)               | speed
        moveq   #2,d0
        move.l  d0,48(a2)               | hit points
        moveq   #1,d0
        move.l  d0,64(a2)               | spawned
        clr.l   68(a2)                  | frame counter
        move.l  MapWidth,-(sp)
        move.l  a6,-(sp)
        site    0x00C3E4
        jsr     mul32:l
        addq.l  #8,sp
        add.l   SpawnColumnOrigin,d0
        add.l   54(sp),d0
        moveq   #0,d1
        move.w  d5,d1
        add.l   d1,d0
        move.l  d0,88(a2)               | cell key
        addq.l  #1,EnemyCount
        site    0x00C406

|@ routine spawn_next_cell
        entry   0x00C406
spawn_next_cell:
        addq.l  #1,a3
        addq.w  #1,d5
        clr.l   d0
        move.w  d5,d0
        cmp.l   58(sp),d0
        blt.w   spawn_cell_switch
        site    0x00C416

|@ routine spawn_next_row
        entry   0x00C416
spawn_next_row:
        addq.w  #1,62(sp)
        clr.l   d0
        move.w  62(sp),d0
        cmp.l   46(sp),d0
        blt.w   spawn_row_begin
        site    0x00C428

|@ routine spawn_return
        entry   0x00C428
spawn_return:
        movem.l (sp)+,d2-d7/a2-a6
        lea     20(sp),sp               | the locals
        rts
|@ end
