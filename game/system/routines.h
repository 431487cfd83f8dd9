// The generated routines of the game's start-up code and system library, one
// native function per 68000 routine entry. Each stands for the 68000 code from
// its entry up to the next entry and follows the kit in game/kit/gen.h.
#pragma once
#include "runtime/common/types.h"

namespace game {

// Boot, interrupt handlers and frame hooks.
void reset_entry();      // $000200
void restart_jump();     // $00032A
void hblank_handler();   // $00032E
void vblank_handler();   // $00033C
void vblank_work();      // $0004C0
void hblank_work();      // $0004FE
void main_startup();     // $000512
void set_frame_hook();   // $000552

// hblank_handler's effect with the line hook clear, for the engine's quick
// level-4 interrupt (GameSpec::hblank_quick); 0 where it cannot stand in.
int hblank_handler_quick(u32 stack_top);

// Memory, string, number and random routines.
void game_memset_fast();   // $000568
void game_memset_bytes();  // $0006C2
void game_strlen();        // $0006FE
void game_strcpy();        // $000710
void number_to_text();     // $000724
void random_word();        // $000E52

// VDP set-up, status waits, scroll, DMA, palettes, sprites, tiles.
void setup_vdp();           // $000E90
void set_mode_32_cells();   // $0010E2
void set_mode_40_cells();   // $001100
void set_auto_increment();  // $00116C
void wait_dma_done();       // $0011E2
void wait_next_vblank();    // $00120A
void set_hscroll();         // $00129C
void set_vscroll();         // $0012E4
void dma_to_vram();         // $001318
void dma_fill_vram();       // $00140C
void load_palette_line();   // $001654
void palette_fade_step();   // $0016A4
void sprite_list_reset();   // $001B50
void sprite_list_add();     // $001C6C
void sprite_list_flush();   // $001DC8
void load_tiles();          // $001E90
void load_font();           // $001F3C
void put_tile();            // $001F5A
void put_tile_rect();       // $002040
void put_tile_map();        // $0020E2
void put_tile_map_dma();    // $002226

// Z80 and PSG set-up, pads and frame waits.
void setup_z80();              // $0027BC
void request_z80_bus();        // $0027FA
void release_z80_bus();        // $002824
void hold_z80_reset();         // $00282E
void set_z80_bank();           // $002842
void silence_psg();            // $002918
void pads_init();              // $002A2C
void set_input_hook();         // $002A70
void pad_buttons();            // $002A9C
void read_three_button_pad();  // $002B48
void pads_poll();              // $002B92
void wait_frames();            // $002DA4

// Text printer.
void print_text();   // $002DC0
void print_lines();  // $003112

// 32-bit multiply and divide.
void mul32();   // $073B18
void udiv32();  // $073B3C
void sdiv32();  // $073B98
void umod32();  // $073BC8

}  // namespace game
