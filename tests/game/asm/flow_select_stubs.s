| For the level-select tests: set_input_hook stands in for the VBlank that
| the screen's loop never waits for. It keeps the hook, then runs one frame
| of the frame stand-in (frame count, pad script into the hook).
        .org    0x002A70
        move.l  4(sp),0xFF55E6:l
        jmp     0x00120A:l
