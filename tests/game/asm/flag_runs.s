| Runs of register-only instructions in which later instructions set again
| the flags of earlier ones before anything reads them, some with only X
| still read later (in the objects' free ROM range). Each of the three paths
| ends with the X of one such instruction. The translator's test runs the
| routine natively, with its runs charged at once and instruction by
| instruction, and in the interpreter.
        .include "call_sites.inc"

|@ routine flag_runs
        entry   0x0CF400
flag_runs:
        move.l  (a0),d0                 | set again by the MOVE below
        move.l  d0,d3                   | flags set again by the LSL
        lsl.l   #3,d3                   | all set again by the ADD
        add.l   d0,d3                   | all set again by the LSL
        lsl.l   #4,d3
        move.l  4(a0),d1
        sub.l   d0,d1                   | only X outlives the CMP
        moveq   #3,d2                   | set again by the CMP
        cmp.l   d0,d2
        bcs.s   fr_big
        cmpi.l  #1,d0
        beq.s   fr_out                  | ends with the SUB's X
        move.l  d1,d4
        neg.l   d4                      | only X outlives: the LSL by 0 keeps it
        moveq   #0,d6
        lsl.l   d6,d4
        eor.l   d3,d4                   | set again by the TST
        tst.l   d4
        bra.s   fr_out
fr_big:
        and.l   d0,d3
        cmp.l   d3,d0                   | read by the SHI
        shi     d5
        moveq   #1,d6
        or.l    d3,d2                   | set again by the ASR
        asr.l   #2,d2                   | all set again by the ADD
        add.w   d1,d2                   | only X outlives the TST
        eor.b   d0,d2                   | set again by the TST
        tst.w   d2
fr_out:
        move.l  d1,(a1)
        move.l  d2,4(a1)
        move.l  d3,8(a1)
        rts
|@ end
