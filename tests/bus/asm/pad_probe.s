| Reads a six-button pad the way a game does, requests the Z80 bus and
| waits for the grant, and stores a word into VRAM; every result lands in
| work RAM at $FF0000 for the test to check.
        .org    0x200
probe:
        move.b  #0x40,0xA10009          | port 1 control: TH is an output
        lea     0xA10003,%a0
        lea     0xFF0000,%a1
        moveq   #3,%d1
1:      move.b  #0x40,(%a0)             | TH high
        move.b  (%a0),(%a1)+
        move.b  #0x00,(%a0)             | TH low (one falling edge)
        move.b  (%a0),(%a1)+
        dbra    %d1,1b
        move.w  #0x0100,0xA11100        | request the Z80 bus
2:      btst    #0,0xA11100             | wait for the grant
        bne.s   2b
        move.b  #0x5A,0xA00040          | Z80 RAM while the bus is ours
        move.w  #0x0000,0xA11100
        move.l  #0x40200000,0xC00004    | VRAM write at $0020
        move.w  #0xBEEF,0xC00000
        move.w  0xA10000,(%a1)+         | version word
        rts
