// The 145 translated routine entries, sorted by 68000 address. A null
// routine is an entry whose translation is not linked in; dispatch treats it
// as a miss and hands the address to the floor.
#include "game/dispatch_table.h"

#include "game/collision/routines.h"
#include "game/flow/routines.h"
#include "game/level_setup/graphics_and_hooks.h"
#include "game/level_setup/frame_hooks.h"
#include "game/level_play/play_level.h"
#include "game/level_setup/level_start.h"
#include "game/map/routines.h"
#include "game/objects/routines.h"
#include "game/player/routines.h"
#include "game/sound/routines.h"
#include "game/system/routines.h"

const DispatchEntry kDispatchTable[kDispatchEntryCount + 1] = {
    {0x000200, 0, game::reset_entry},  // reset_entry
    {0x00032A, 0, game::restart_jump},  // restart_jump
    {0x00032E, 0, game::hblank_handler},  // hblank_handler
    {0x00033C, 0, game::vblank_handler},  // vblank_handler
    {0x0004C0, 0, game::vblank_work},  // vblank_work
    {0x0004FE, 0, game::hblank_work},  // hblank_work
    {0x000512, 0, game::main_startup},  // main_startup
    {0x000552, 0, game::set_frame_hook},  // set_frame_hook
    {0x000568, 0, game::game_memset_fast},  // game_memset_fast
    {0x0006C2, 0, game::game_memset_bytes},  // game_memset_bytes
    {0x0006FE, 0, game::game_strlen},  // game_strlen
    {0x000710, 0, game::game_strcpy},  // game_strcpy
    {0x000724, 0, game::number_to_text},  // number_to_text
    {0x000E52, 0, game::random_word},  // random_word
    {0x000E90, 0, game::setup_vdp},  // setup_vdp
    {0x0010E2, 0, game::set_mode_32_cells},  // set_mode_32_cells
    {0x001100, 0, game::set_mode_40_cells},  // set_mode_40_cells
    {0x00116C, 0, game::set_auto_increment},  // set_auto_increment
    {0x0011E2, 0, game::wait_dma_done},  // wait_dma_done
    {0x00120A, 0, game::wait_next_vblank},  // wait_next_vblank
    {0x00129C, 0, game::set_hscroll},  // set_hscroll
    {0x0012E4, 0, game::set_vscroll},  // set_vscroll
    {0x001318, 0, game::dma_to_vram},  // dma_to_vram
    {0x00140C, 0, game::dma_fill_vram},  // dma_fill_vram
    {0x001654, 0, game::load_palette_line},  // load_palette_line
    {0x0016A4, 0, game::palette_fade_step},  // palette_fade_step
    {0x001B50, 0, game::sprite_list_reset},  // sprite_list_reset
    {0x001C6C, 0, game::sprite_list_add},  // sprite_list_add
    {0x001DC8, 0, game::sprite_list_flush},  // sprite_list_flush
    {0x001E90, 0, game::load_tiles},  // load_tiles
    {0x001F3C, 0, game::load_font},  // load_font
    {0x001F5A, 0, game::put_tile},  // put_tile
    {0x002040, 0, game::put_tile_rect},  // put_tile_rect
    {0x0020E2, 0, game::put_tile_map},  // put_tile_map
    {0x002226, 0, game::put_tile_map_dma},  // put_tile_map_dma
    {0x0027BC, 0, game::setup_z80},  // setup_z80
    {0x0027FA, 0, game::request_z80_bus},  // request_z80_bus
    {0x002824, 0, game::release_z80_bus},  // release_z80_bus
    {0x00282E, 0, game::hold_z80_reset},  // hold_z80_reset
    {0x002842, 0, game::set_z80_bank},  // set_z80_bank
    {0x002918, 0, game::silence_psg},  // silence_psg
    {0x002A2C, 0, game::pads_init},  // pads_init
    {0x002A70, 0, game::set_input_hook},  // set_input_hook
    {0x002A9C, 0, game::pad_buttons},  // pad_buttons
    {0x002B48, 0, game::read_three_button_pad},  // read_three_button_pad
    {0x002B92, 0, game::pads_poll},  // pads_poll
    {0x002DA4, 0, game::wait_frames},  // wait_frames
    {0x002DC0, 0, game::print_text},  // print_text
    {0x003112, 0, game::print_lines},  // print_lines
    {0x0031BC, 0, game::sfx_init},  // sfx_init
    {0x00325E, 0, game::sfx_tick},  // sfx_tick
    {0x0034BC, 0, game::sfx_channel_set},  // sfx_channel_set
    {0x0035E0, 0, game::sfx_play},  // sfx_play
    {0x00366C, 0, game::game_main_flow},  // game_main_flow
    {0x003882, 0, game::play_level},  // play_level
    {0x004D6A, 0, game::player_update},  // player_update
    {0x0053B0, 0, game::player_act_and_draw},  // player_act_and_draw
    {0x006CA0, 0, game::reset_player_slot},  // reset_player_slot
    {0x006D60, 0, game::update_pickups},  // update_pickups
    {0x00707C, 0, game::remove_pickup},  // remove_pickup
    {0x00712A, 0, game::update_enemies},  // update_enemies
    {0x00769E, 0, game::remove_enemy},  // remove_enemy
    {0x0077DC, 0, game::update_enemy_shots},  // update_enemy_shots
    {0x007968, 0, game::update_player_shots},  // update_player_shots
    {0x007BA0, 0, game::remove_enemy_shot},  // remove_enemy_shot
    {0x007C3C, 0, game::remove_player_shot},  // remove_player_shot
    {0x007D00, 0, game::update_platforms},  // update_platforms
    {0x0080D0, 0, game::remove_platform},  // remove_platform
    {0x0081A8, 0, game::player_map_collision},  // player_map_collision
    {0x0089B6, 0, game::object_map_collision},  // object_map_collision
    {0x008CF8, 0, game::player_pickup_check},  // player_pickup_check
    {0x009470, 0, game::enemy_hit_check},  // enemy_hit_check
    {0x00969A, 0, game::draw_health_meter},  // draw_health_meter
    {0x009838, 0, game::draw_status_bar},  // draw_status_bar
    {0x009F8A, 0, game::title_menu_screen},  // title_menu_screen
    {0x00A76E, 0, game::continue_screen},  // continue_screen
    {0x00AAEE, 0, game::game_over_screen},  // game_over_screen
    {0x00AC20, 0, game::ending_screen},  // ending_screen
    {0x00AD30, 0, game::pregame_screen},  // pregame_screen
    {0x00AE3A, 0, game::level_select_screen},  // level_select_screen
    {0x00B076, 0, game::add_score_bonus},  // add_score_bonus
    {0x00B0AC, 0, game::expand_block_area},  // expand_block_area
    {0x00B158, 0, game::spawn_map_objects},  // spawn_map_objects
    {0x00B1E6, 0, game::spawn_row_begin},  // spawn_row_begin
    {0x00B224, 0, game::spawn_cell_switch},  // spawn_cell_switch
    {0x00B2E4, 0, game::spawn_platform1},  // spawn_platform1
    {0x00B3BC, 0, game::spawn_platform2_dup_found},  // spawn_platform2_dup_found
    {0x00B3C0, 0, game::spawn_platform2_key_found},  // spawn_platform2_key_found
    {0x00B3C6, 0, game::spawn_platform2_check_records},  // spawn_platform2_check_records
    {0x00B41E, 0, game::spawn_platform2_check_keys},  // spawn_platform2_check_keys
    {0x00B456, 0, game::spawn_platform2_append},  // spawn_platform2_append
    {0x00B4D4, 0, game::spawn_platform3},  // spawn_platform3
    {0x00B638, 0, game::spawn_platform4},  // spawn_platform4
    {0x00B79E, 0, game::spawn_set0_skip},  // spawn_set0_skip
    {0x00B7A2, 0, game::spawn_set0_check},  // spawn_set0_check
    {0x00B7E0, 0, game::spawn_set0_append},  // spawn_set0_append
    {0x00B8AC, 0, game::spawn_set1_skip},  // spawn_set1_skip
    {0x00B8B0, 0, game::spawn_set1_check},  // spawn_set1_check
    {0x00B902, 0, game::spawn_set1_append},  // spawn_set1_append
    {0x00BA08, 0, game::spawn_set2_skip},  // spawn_set2_skip
    {0x00BA0C, 0, game::spawn_set2_check},  // spawn_set2_check
    {0x00BA5E, 0, game::spawn_set2_append},  // spawn_set2_append
    {0x00BB64, 0, game::spawn_set3_skip},  // spawn_set3_skip
    {0x00BB68, 0, game::spawn_set3_check},  // spawn_set3_check
    {0x00BBA6, 0, game::spawn_set3_append},  // spawn_set3_append
    {0x00BCA0, 0, game::spawn_set4_skip},  // spawn_set4_skip
    {0x00BCA4, 0, game::spawn_set4_check},  // spawn_set4_check
    {0x00BCE2, 0, game::spawn_set4_append},  // spawn_set4_append
    {0x00BDD8, 0, game::spawn_set5_skip},  // spawn_set5_skip
    {0x00BDDC, 0, game::spawn_set5_check},  // spawn_set5_check
    {0x00BE1A, 0, game::spawn_set5_append},  // spawn_set5_append
    {0x00BF14, 0, game::spawn_set6_skip},  // spawn_set6_skip
    {0x00BF18, 0, game::spawn_set6_check},  // spawn_set6_check
    {0x00BF56, 0, game::spawn_set6_append},  // spawn_set6_append
    {0x00C054, 0, game::spawn_set7_skip},  // spawn_set7_skip
    {0x00C058, 0, game::spawn_set7_check},  // spawn_set7_check
    {0x00C096, 0, game::spawn_set7_append},  // spawn_set7_append
    {0x00C192, 0, game::spawn_set8_skip},  // spawn_set8_skip
    {0x00C196, 0, game::spawn_set8_check},  // spawn_set8_check
    {0x00C1D4, 0, game::spawn_set8_append},  // spawn_set8_append
    {0x00C2CE, 0, game::spawn_set9_skip},  // spawn_set9_skip
    {0x00C2D2, 0, game::spawn_set9_check},  // spawn_set9_check
    {0x00C310, 0, game::spawn_set9_append},  // spawn_set9_append
    {0x00C406, 0, game::spawn_next_cell},  // spawn_next_cell
    {0x00C416, 0, game::spawn_next_row},  // spawn_next_row
    {0x00C428, 0, game::spawn_return},  // spawn_return
    {0x00C432, 0, game::select_level_start},  // select_level_start
    {0x00CC0E, 0, game::setup_level},  // setup_level
    {0x00D48A, 0, game::load_level_graphics},  // load_level_graphics
    {0x00DC18, 0, game::blank_palettes},  // blank_palettes
    {0x00DC56, 0, game::load_level_palettes},  // load_level_palettes
    {0x00DC94, 0, game::clear_planes},  // clear_planes
    {0x00DD56, 0, game::reset_game_variables},  // reset_game_variables
    {0x00DDB4, 0, game::level_frame_hook},  // level_frame_hook
    {0x00E862, 0, game::music_frame_hook},  // music_frame_hook
    {0x00E870, 0, game::screen_input_hook},  // screen_input_hook
    {0x00E944, 0, game::sequence_input_hook},  // sequence_input_hook
    {0x00EA40, 0, game::ym_port_write},  // ym_port_write
    {0x00EA72, 0, game::start_song},  // start_song
    {0x00EA94, 0, game::music_tick},  // music_tick
    {0x00EF7E, 0, game::music_init},  // music_init
    {0x073B18, 0, game::mul32},  // mul32
    {0x073B3C, 0, game::udiv32},  // udiv32
    {0x073B98, 0, game::sdiv32},  // sdiv32
    {0x073BC8, 0, game::umod32},  // umod32
    {0, 0, nullptr},
};

static_assert(sizeof(kDispatchTable) / sizeof(kDispatchTable[0]) == kDispatchEntryCount + 1);
