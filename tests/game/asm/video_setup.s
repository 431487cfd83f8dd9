| VDP set-up and the register shadow. Each routine's entry jumps to its body
| further up; every call is made from a JSR placed at the call site the
| routine's callers see (so the return addresses on the stack are the real
| ones), and the return address leads back into the body.

        .org    0x000E90
setup_vdp:
        jmp     sv_body:l

        .org    0x000F68
        jsr     0x00140C:l              | dma_fill_vram
        jsr     0x0011E2:w              | wait_dma_done
        jmp     sv_ret2:l
        .org    0x000F7C
        jsr     0x001F3C:l              | load_font
        jmp     sv_ret3:l
        .org    0x000F90
        jsr     (a2)
        jmp     sv_ret4:l
        .org    0x000F9C
        jsr     (a2)
        jmp     sv_ret5:l
        .org    0x000FAC
        jsr     (a2)
        jmp     sv_ret6:l
        .org    0x000FB8
        jsr     (a2)
        jmp     sv_ret7:l
        .org    0x000FCA
        jsr     (a2)
        jmp     sv_ret8:l
        .org    0x000FDC
        jsr     (a3)
        jmp     sv_ret9:l
        .org    0x000FEC
        jsr     (a2)
        jmp     sv_ret10:l
        .org    0x000FF8
        jsr     (a3)
        jmp     sv_ret11:l
        .org    0x001004
        jsr     (a2)
        jmp     sv_ret12:l
        .org    0x001014
        jsr     (a3)
        jsr     0x001B50:l              | sprite_list_reset
        jmp     sv_ret14:l

        .org    0x0010E2
set_mode_32_cells:
        lea     0xFF0020,a0
        move.b  (a0),d0
        andi.b  #0x7E,d0
        move.b  d0,(a0)
        andi.w  #0x8C7E,d0
        ori.w   #0x8C00,d0
        move.w  d0,0xC00004
        rts

        .org    0x001100
set_mode_40_cells:
        lea     0xFF0020,a0
        move.b  (a0),d0
        ori.b   #0x81,d0
        move.b  d0,(a0)
        andi.w  #0x8CFF,d0
        ori.w   #0x8C00,d0
        move.w  d0,0xC00004
        rts

        .org    0x00116C
set_auto_increment:
        move.l  4(sp),d0
        move.b  d0,0xFF0023
        andi.w  #0x8FFF,d0
        ori.w   #0x8F00,d0
        move.w  d0,0xC00004
        rts

        .org    0x0C0000
sv_body:
        movem.l d2-d5/a2-a3,-(sp)
        move.b  #0x14,0xFF0014
        move.b  #0x74,0xFF0015
        move.b  #0x30,0xFF0016
        move.b  #0x2C,0xFF0017
        move.b  #0x07,0xFF0018
        move.b  #0x5E,0xFF0019
        move.b  #0x00,0xFF001A
        move.b  #0x00,0xFF001B
        move.b  #0x00,0xFF001C
        move.b  #0x00,0xFF001D
        move.b  #0x01,0xFF001E
        move.b  #0x00,0xFF001F
        move.b  #0x81,0xFF0020
        move.b  #0x2E,0xFF0021
        move.b  #0x00,0xFF0022
        move.b  #0x02,0xFF0023
        move.b  #0x11,0xFF0024
        move.b  #0x00,0xFF0025
        move.b  #0xFF,0xFF0026
        move.w  #64,0xFF0356
        move.w  #64,0xFF0358
        lea     0xC00004,a1
        lea     0xFF0014,a0
        move.w  #0x8000,d5
        clr.w   d2
        clr.w   d3
        moveq   #0,d4
sv_regs:
        move.w  d2,d4
        lsl.w   #8,d4
        or.w    d5,d4
        lea     0(a0,d2.w),a2
        move.b  (a2),d3
        andi.w  #0xFF,d3
        or.w    d3,d4
        move.w  d4,(a1)
        addq.w  #1,d2
        cmpi.w  #18,d2
        bls.s   sv_regs
        clr.l   -(sp)
        move.l  #0xFFFF,-(sp)
        clr.l   -(sp)
        jmp     0x000F68:l
sv_ret2:
        pea     1:w
        pea     0x073C08:l
        jmp     0x000F7C:l
sv_ret3:
        pea     0x074C28:l
        clr.l   -(sp)
        lea     0x001654:l,a2
        jmp     0x000F90:l
sv_ret4:
        pea     0x074C48:l
        pea     1:w
        jmp     0x000F9C:l
sv_ret5:
        lea     32(sp),sp
        move.l  #0x074C68,(sp)
        pea     2:w
        jmp     0x000FAC:l
sv_ret6:
        pea     0x074C88:l
        pea     3:w
        jmp     0x000FB8:l
sv_ret7:
        clr.l   -(sp)
        clr.l   -(sp)
        move.l  #0xC000,-(sp)
        lea     0x00129C:l,a2
        jmp     0x000FCA:l
sv_ret8:
        clr.l   -(sp)
        clr.l   -(sp)
        move.l  #0xC000,-(sp)
        lea     0x0012E4:l,a3
        jmp     0x000FDC:l
sv_ret9:
        lea     36(sp),sp
        clr.l   (sp)
        clr.l   -(sp)
        move.l  #0xE000,-(sp)
        jmp     0x000FEC:l
sv_ret10:
        clr.l   -(sp)
        clr.l   -(sp)
        move.l  #0xE000,-(sp)
        jmp     0x000FF8:l
sv_ret11:
        clr.l   -(sp)
        clr.l   -(sp)
        move.l  #0xB000,-(sp)
        jmp     0x001004:l
sv_ret12:
        lea     32(sp),sp
        clr.l   (sp)
        clr.l   -(sp)
        move.l  #0xB000,-(sp)
        jmp     0x001014:l
sv_ret14:
        lea     12(sp),sp
        movem.l (sp)+,d2-d5/a2-a3
        rts
