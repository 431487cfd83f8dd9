| play_level's stand-in until the play loop has its own 68000 version here:
| it ends every call with LevelResult set to the result a test gave the
| play_level stand-in (fg::stand_in_result, id 6; a script writes the long
| at $FFC118), and logs its call like every stand-in. Its entry at $003882
| jumps here.
        .org    0x0F0000
play_level_stand_in:
        move.l  0xFFC118:l,0xFF601C:l
        moveq   #6,d0
        jmp     0x0C8000:l
