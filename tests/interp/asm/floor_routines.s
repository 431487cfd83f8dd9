| Routines reached by dispatch misses. The test's dispatch table has entries
| at $000200, $000F00 and $002000; nothing between $000F00 and $002000 has an
| entry of its own.
        .org    0x0
        .long   0x00FFFE00
        .long   0x0200

        .org    0x0F00
entry_f00:
        rts

| A complete routine: calls two helpers (BSR and JSR) and ends through a JMP.
        .org    0x1000
capsule_ok:
        moveq   #3, %d0
        bsr.w   helper_a
        jsr     helper_b
        lea     tail(%pc), %a0
        jmp     (%a0)

        .org    0x1040
helper_a:
        addq.l  #1, %d0
        rts

        .org    0x1060
helper_b:
        add.l   %d0, %d0
        rts

        .org    0x1080
tail:
        move.l  %d0, 0xFF0010
        rts

| Takes its return address off the stack and returns to its caller's caller.
        .org    0x1200
capsule_unsafe:
        moveq   #9, %d0
        addq.l  #4, %sp
        rts

| Stops on a word the interpreter refuses.
        .org    0x1400
capsule_declined:
        moveq   #7, %d1
        .word   0x4AFC
        rts

| A jump-table head: a BRA.W inside the routine at $000F00.
        .org    0x1500
jump_head:
        bra.w   tail

        .org    0x1600
interior:
        nop
        rts

| A long routine: 300 passes that each write work RAM, so it spans several
| slices when run on the game fiber.
        .org    0x1800
long_loop:
        move.w  #299, %d2
1:      addq.l  #1, 0xFF0020
        dbra    %d2, 1b
        rts

        .org    0x2000
entry_2000:
        rts
