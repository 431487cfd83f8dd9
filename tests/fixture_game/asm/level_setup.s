| The 68000 versions of the level set-up's graphics, palette, plane and
| game-variable routines and of the input hooks of the screens and the pause.

| load_level_graphics: the tiles of the player's form, the common objects,
| the level's enemy group and background, and the level's palette address.
        .org    0x00D48A
load_level_graphics:
        move.l  a2,-(sp)
        clr.l   0xFF910A:l
        tst.l   0xFF881E:l
        bne.s   llg_form1
        clr.l   -(sp)
        pea     120:w
        pea     0x3D4:w
        move.l  #0x06E138,-(sp)
        jsr     0x001E90:l
        lea     16(sp),sp
llg_form1:
        move.l  0xFF910A:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF881E,a0
        moveq   #1,d0
        cmp.l   (a0),d0
        bne.s   llg_form2
        clr.l   -(sp)
        pea     121:w
        pea     0x3D4:w
        move.l  #0x06F058,-(sp)
        jsr     0x001E90:l
        lea     16(sp),sp
llg_form2:
        move.l  0xFF910A:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF881E,a0
        moveq   #2,d1
        cmp.l   (a0),d1
        bne.s   llg_form3
        clr.l   -(sp)
        pea     95:w
        pea     0x3D4:w
        move.l  #0x06FF78,-(sp)
        jsr     0x001E90:l
        lea     16(sp),sp
llg_form3:
        move.l  0xFF910A:l,d0
        move.l  d0,d1
        lsl.l   #3,d1
        add.l   d0,d1
        lsl.l   #4,d1
        movea.l d1,a0
        adda.l  #0xFF881E,a0
        moveq   #3,d0
        cmp.l   (a0),d0
        bne.s   llg_common
        clr.l   -(sp)
        pea     108:w
        pea     0x3D4:w
        move.l  #0x070B58,-(sp)
        jsr     0x001E90:l
        lea     16(sp),sp
llg_common:
        clr.l   -(sp)
        pea     21:w
        pea     0x44D:w
        move.l  #0x0718D8,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     42:w
        pea     0x462:w
        move.l  #0x071B78,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     21:w
        pea     0x48C:w
        move.l  #0x0720B8,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     90:w
        pea     0x4A1:w
        move.l  #0x072358,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     32:w
        pea     0x4FB:w
        move.l  #0x072E98,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     36:w
        pea     0x51B:w
        move.l  #0x073298,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     52:w
        pea     0x53F:w
        move.l  #0x03F7F8,-(sp)
        jsr     (a2)
        move.l  0xFF9D12:l,d0
        subq.l  #4,d0
        lea     16(sp),sp
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.s   llg_enemy2
        clr.l   -(sp)
        pea     52:w
        pea     0x53F:w
        move.l  #0x03FE98,-(sp)
        jsr     (a2)
        lea     16(sp),sp
llg_enemy2:
        move.l  0xFF9D12:l,d0
        subq.l  #6,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.s   llg_enemy3
        clr.l   -(sp)
        pea     20:w
        pea     0x53F:w
        move.l  #0x040518,-(sp)
        jsr     0x001E90:l
        lea     16(sp),sp
llg_enemy3:
        moveq   #8,d0
        cmp.l   0xFF9D12:l,d0
        bne.s   llg_enemy4
        clr.l   -(sp)
        pea     52:w
        pea     0x53F:w
        move.l  #0x040798,-(sp)
        jsr     0x001E90:l
        lea     16(sp),sp
llg_enemy4:
        moveq   #-9,d0
        add.l   0xFF9D12:l,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.s   llg_enemy5
        clr.l   -(sp)
        pea     64:w
        pea     0x53F:w
        move.l  #0x040E18,-(sp)
        jsr     0x001E90:l
        lea     16(sp),sp
llg_enemy5:
        moveq   #-11,d0
        add.l   0xFF9D12:l,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.s   llg_level1
        clr.l   -(sp)
        pea     20:w
        pea     0x53F:w
        move.l  #0x041618,-(sp)
        jsr     0x001E90:l
        lea     16(sp),sp
llg_level1:
        moveq   #1,d0
        cmp.l   0xFF9D12:l,d0
        bne.w   llg_level2_3
        clr.l   -(sp)
        pea     588:w
        pea     0x20:w
        move.l  #0x041898,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     16:w
        pea     0x130:w
        move.l  #0x00F394,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     12:w
        pea     0x124:w
        move.l  #0x00F594,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0x140:w
        move.l  #0x00FB94,-(sp)
        jsr     (a2)
        move.l  #0x046218,0xFF7394:l
        lea     32(sp),sp
        moveq   #2,d1
        cmp.l   0xFF601C:l,d1
        bne.s   llg_level2_3
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_level2_3:
        move.l  0xFF9D12:l,d0
        subq.l  #2,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.w   llg_level4_5
        clr.l   -(sp)
        pea     380:w
        pea     0x20:w
        move.l  #0x0465D8,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0x16C:w
        move.l  #0x010594,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     12:w
        pea     0x178:w
        move.l  #0x00F594,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     24:w
        pea     0x184:w
        move.l  #0x010794,-(sp)
        jsr     (a2)
        move.l  #0x049558,0xFF7394:l
        lea     32(sp),sp
        moveq   #2,d0
        cmp.l   0xFF601C:l,d0
        bne.s   llg_level4_5
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_level4_5:
        move.l  0xFF9D12:l,d0
        subq.l  #4,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.s   llg_level6_7
        clr.l   -(sp)
        pea     224:w
        pea     0x20:w
        move.l  #0x04DF18,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     12:w
        pea     0xF4:w
        move.l  #0x011394,-(sp)
        jsr     (a2)
        move.l  #0x04FB18,0xFF7394:l
        lea     32(sp),sp
        moveq   #2,d0
        cmp.l   0xFF601C:l,d0
        bne.s   llg_level6_7
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_level6_7:
        move.l  0xFF9D12:l,d0
        subq.l  #6,d0
        moveq   #1,d1
        cmp.l   d0,d1
        bcs.w   llg_level8
        clr.l   -(sp)
        pea     328:w
        pea     0x20:w
        move.l  #0x053AD8,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0x150:w
        move.l  #0x011D94,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     12:w
        pea     0x15C:w
        move.l  #0x00F594,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     4:w
        pea     0x14C:w
        move.l  #0x011F94,-(sp)
        jsr     (a2)
        move.l  #0x0563D8,0xFF7394:l
        lea     32(sp),sp
        moveq   #2,d0
        cmp.l   0xFF601C:l,d0
        bne.s   llg_level8
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_level8:
        moveq   #8,d1
        cmp.l   0xFF9D12:l,d1
        bne.w   llg_level9
        clr.l   -(sp)
        pea     260:w
        pea     0x20:w
        move.l  #0x014594,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0xFC:w
        move.l  #0x011D94,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     12:w
        pea     0x104:w
        move.l  #0x00F594,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     20:w
        pea     0x110:w
        move.l  #0x012794,-(sp)
        jsr     (a2)
        move.l  #0x016614,0xFF7394:l
        lea     32(sp),sp
        moveq   #2,d0
        cmp.l   0xFF601C:l,d0
        bne.s   llg_level9
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_level9:
        moveq   #9,d1
        cmp.l   0xFF9D12:l,d1
        bne.w   llg_level10
        clr.l   -(sp)
        pea     324:w
        pea     0x20:w
        move.l  #0x016634,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0x13C:w
        move.l  #0x011D94,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     12:w
        pea     0x144:w
        move.l  #0x00F594,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     20:w
        pea     0x150:w
        move.l  #0x013194,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     8:w
        pea     0x527:w
        move.l  #0x073718,-(sp)
        jsr     (a2)
        move.l  #0x018EB4,0xFF7394:l
        lea     16(sp),sp
        moveq   #2,d0
        cmp.l   0xFF601C:l,d0
        bne.s   llg_level10
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_level10:
        moveq   #10,d1
        cmp.l   0xFF9D12:l,d1
        bne.w   llg_level11
        clr.l   -(sp)
        pea     324:w
        pea     0x20:w
        move.l  #0x018ED4,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0x13C:w
        move.l  #0x011D94,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     12:w
        pea     0x144:w
        move.l  #0x00F594,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     20:w
        pea     0x150:w
        move.l  #0x013194,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     8:w
        pea     0x527:w
        move.l  #0x073718,-(sp)
        jsr     (a2)
        move.l  #0x01B754,0xFF7394:l
        lea     16(sp),sp
        moveq   #2,d0
        cmp.l   0xFF601C:l,d0
        bne.s   llg_level11
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_level11:
        moveq   #11,d1
        cmp.l   0xFF9D12:l,d1
        bne.w   llg_level12
        clr.l   -(sp)
        pea     292:w
        pea     0x20:w
        move.l  #0x01B774,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0x11C:w
        move.l  #0x011D94,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     12:w
        pea     0x124:w
        move.l  #0x00F594,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     20:w
        pea     0x130:w
        move.l  #0x013B94,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     8:w
        pea     0x527:w
        move.l  #0x073918,-(sp)
        jsr     (a2)
        move.l  #0x01DBF4,0xFF7394:l
        lea     16(sp),sp
        moveq   #2,d0
        cmp.l   0xFF601C:l,d0
        bne.s   llg_level12
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_level12:
        moveq   #12,d1
        cmp.l   0xFF9D12:l,d1
        bne.w   llg_end
        clr.l   -(sp)
        pea     216:w
        pea     0x20:w
        move.l  #0x01DC14,-(sp)
        movea.l #0x001E90,a2
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0xDC:w
        move.l  #0x011D94,-(sp)
        jsr     (a2)
        lea     28(sp),sp
        clr.l   (sp)
        pea     12:w
        pea     0xE4:w
        move.l  #0x00F594,-(sp)
        jsr     (a2)
        clr.l   -(sp)
        pea     8:w
        pea     0x527:w
        move.l  #0x073918,-(sp)
        jsr     (a2)
        move.l  #0x01F714,0xFF7394:l
        lea     32(sp),sp
        moveq   #2,d0
        cmp.l   0xFF601C:l,d0
        bne.s   llg_end
        clr.l   -(sp)
        pea     28:w
        pea     0x20:w
        move.l  #0x046238,-(sp)
        jsr     (a2)
        move.l  #0x0465B8,0xFF7394:l
        lea     16(sp),sp
llg_end:
        movea.l (sp)+,a2
        rts

| blank_palettes: the blank colours at $074C08 into all four lines. The
| arguments stay on the stack until all four calls are made.
        .org    0x00DC18
blank_palettes:
        move.l  a2,-(sp)
        move.l  #0x074C08,-(sp)
        clr.l   -(sp)
        movea.l #0x001654,a2
        jsr     (a2)
        move.l  #0x074C08,-(sp)
        pea     1:w
        jsr     (a2)
        move.l  #0x074C08,-(sp)
        pea     2:w
        jsr     (a2)
        move.l  #0x074C08,-(sp)
        pea     3:w
        jsr     (a2)
        lea     32(sp),sp
        movea.l (sp)+,a2
        rts

| load_level_palettes: the four colour lines of play.
        .org    0x00DC56
load_level_palettes:
        move.l  a2,-(sp)
        move.l  #0x06F038,-(sp)
        pea     1:w
        movea.l #0x001654,a2
        jsr     (a2)
        move.l  0xFF7394:l,-(sp)
        clr.l   -(sp)
        jsr     (a2)
        move.l  #0x03FE78,-(sp)
        pea     2:w
        jsr     (a2)
        move.l  #0x059B18,-(sp)
        pea     3:w
        jsr     (a2)
        lea     32(sp),sp
        movea.l (sp)+,a2
        rts

| clear_planes: blanks the top-left 41 x 29 cells of both planes, ends the
| sprite chain and zeroes both planes' scroll.
        .org    0x00DC94
clear_planes:
        movem.l d2-d4/a2-a3,-(sp)
        moveq   #0,d4
        movea.l #0x001F5A,a3
        moveq   #0,d3
cp_row:
        suba.l  a2,a2
        moveq   #0,d2
cp_column:
        move.w  d4,d2
        move.w  a2,d3
        move.l  d2,-(sp)
        move.l  d3,-(sp)
        clr.l   -(sp)
        move.l  #0xC000,-(sp)
        jsr     (a3)
        move.w  d4,-(sp)
        clr.w   -(sp)
        move.w  a2,-(sp)
        clr.w   -(sp)
        pea     0x4000:w
        move.l  #0xE000,-(sp)
        jsr     (a3)
        lea     32(sp),sp
        addq.w  #1,a2
        moveq   #40,d0
        cmp.l   a2,d0
        bge.w   cp_column
        addq.l  #1,d4
        moveq   #28,d0
        cmp.l   d4,d0
        bge.s   cp_row
        moveq   #0,d4
        moveq   #0,d2
cp_sprite:
        move.b  d4,d2
        move.l  d2,-(sp)
        pea     0x4000:w
        clr.l   -(sp)
        clr.l   -(sp)
        clr.l   -(sp)
        jsr     0x001C6C:l
        lea     20(sp),sp
        addq.l  #1,d4
        moveq   #5,d0
        cmp.l   d4,d0
        bge.s   cp_sprite
        jsr     0x001DC8:l
        clr.l   -(sp)
        clr.l   -(sp)
        move.l  #0xE000,-(sp)
        movea.l #0x00129C,a2
        jsr     (a2)
        clr.l   -(sp)
        clr.l   -(sp)
        move.l  #0xE000,-(sp)
        movea.l #0x0012E4,a3
        jsr     (a3)
        clr.l   -(sp)
        clr.l   -(sp)
        move.l  #0xC000,-(sp)
        jsr     (a2)
        lea     32(sp),sp
        clr.l   (sp)
        clr.l   -(sp)
        move.l  #0xC000,-(sp)
        jsr     (a3)
        lea     12(sp),sp
        movem.l (sp)+,d2-d4/a2-a3
        rts

| reset_game_variables: the number of players and the per-game defaults of
| the two player slots.
        .org    0x00DD56
reset_game_variables:
        tst.l   0xFF91EE:l
        bne.s   rg_two
        moveq   #1,d0
        move.l  d0,0xFF6054:l
        move.l  d0,0xFF8826:l
rg_two:
        moveq   #1,d0
        cmp.l   0xFF91EE:l,d0
        bne.s   rg_all
        move.b  #2,d0
        move.l  d0,0xFF6054:l
        move.b  #1,d0
        move.l  d0,0xFF8826:l
        clr.l   0xFF881E:l
        move.b  #2,d0
        move.l  d0,0xFF88B6:l
        move.b  #1,d0
        move.l  d0,0xFF88AE:l
rg_all:
        moveq   #2,d0
        move.l  d0,0xFF8802:l
        clr.l   0xFF884A:l
        rts

| screen_input_hook: menu cursor, value and exit code of the front-end
| screens from the new button word.
        .org    0x00E870
screen_input_hook:
        move.l  12(sp),d0
        move.w  d0,d1
        btst    #0,d1
        beq.s   sh_down
        subq.l  #1,0xFF6014:l
sh_down:
        btst    #1,d1
        beq.s   sh_start
        addq.l  #1,0xFF6014:l
sh_start:
        tst.b   d1
        bpl.s   sh_right
        moveq   #1,d0
        move.l  d0,0xFF87AA:l
sh_right:
        btst    #3,d1
        beq.s   sh_left
        addq.l  #1,0xFF73B0:l
sh_left:
        btst    #2,d1
        beq.s   sh_c
        subq.l  #1,0xFF73B0:l
sh_c:
        btst    #5,d1
        beq.s   sh_end
        moveq   #5,d0
        move.l  d0,0xFF87AA:l
sh_end:
        rts

| level_select_input_hook (only ever run by the interpreter): Right or Up
| raises the level shown by one, Left or Down lowers it, each change asks
| for the heading to be printed again; Start ends the screen. The screen
| keeps the value within 1..12.
        .org    0x00E8C4
level_select_input_hook:
        move.l  12(sp),d0
        moveq   #0x09,d1
        and.b   d0,d1
        beq.s   ls_lower
        addq.l  #1,0xFF5F2A:l
        moveq   #1,d1
        move.l  d1,0xFF602C:l
ls_lower:
        moveq   #0x06,d1
        and.b   d0,d1
        beq.s   ls_start
        subq.l  #1,0xFF5F2A:l
        moveq   #1,d1
        move.l  d1,0xFF602C:l
ls_start:
        tst.b   d0
        bpl.s   ls_end
        moveq   #1,d1
        move.l  d1,0xFF87AA:l
ls_end:
        rts

| sequence_input_hook: four steps of three presses each, C, Up, C, Up, from
| the pause on; effect 10 marks each completed step.
        .org    0x00E944
sequence_input_hook:
        move.l  d2,-(sp)
        move.l  16(sp),d0
        move.w  d0,d2
        btst    #5,d2
        beq.s   sq_step2
        tst.l   0xFF95E6:l
        bne.s   sq_test1
        addq.l  #1,0xFF87A2:l
sq_test1:
        moveq   #3,d0
        cmp.l   0xFF87A2:l,d0
        bne.s   sq_step2
        clr.l   0xFF87A2:l
        move.l  #1,0xFF95E6:l
        pea     0x000A:w
        jsr     0x0035E0:l
        addq.l  #4,sp
sq_step2:
        btst    #0,d2
        beq.s   sq_step3
        moveq   #1,d0
        cmp.l   0xFF95E6:l,d0
        bne.s   sq_test2
        addq.l  #1,0xFF87A2:l
sq_test2:
        moveq   #3,d0
        cmp.l   0xFF87A2:l,d0
        bne.s   sq_step3
        clr.l   0xFF87A2:l
        move.l  #2,0xFF95E6:l
        pea     0x000A:w
        jsr     0x0035E0:l
        addq.l  #4,sp
sq_step3:
        btst    #5,d2
        beq.s   sq_step4
        moveq   #2,d0
        cmp.l   0xFF95E6:l,d0
        bne.s   sq_test3
        addq.l  #1,0xFF87A2:l
sq_test3:
        moveq   #3,d0
        cmp.l   0xFF87A2:l,d0
        bne.s   sq_step4
        clr.l   0xFF87A2:l
        move.l  #3,0xFF95E6:l
        pea     0x000A:w
        jsr     0x0035E0:l
        addq.l  #4,sp
sq_step4:
        btst    #0,d2
        beq.s   sq_end
        moveq   #3,d0
        cmp.l   0xFF95E6:l,d0
        bne.s   sq_test4
        addq.l  #1,0xFF87A2:l
sq_test4:
        moveq   #3,d0
        cmp.l   0xFF87A2:l,d0
        bne.s   sq_end
        clr.l   0xFF87A2:l
        move.l  #4,0xFF95E6:l
        pea     0x000A:w
        jsr     0x0035E0:l
        addq.l  #4,sp
sq_end:
        move.l  (sp)+,d2
        rts
