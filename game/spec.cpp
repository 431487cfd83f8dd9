#include "game/spec.h"

#include "game/system/routines.h"
#include "runtime/engine/dispatch.h"

#ifndef QVL_ROM_CRC32
#define QVL_ROM_CRC32 0u
#endif

// The mouse-menu mod lives in the host shell. Weak references keep this
// record linkable into programs without the host (tests, benchmarks); there
// the two hooks read as absent.
void mouse_menu_poll(int x, int y, int left, int right, MouseMenuResult* result)
    __attribute__((weak));
int in_menu_screen() __attribute__((weak));

void game_reset_entry() { call_by_address(0x000200); }
void game_vblank_entry() { call_by_address(0x00033C); }
void game_hblank_entry() { call_by_address(0x00032E); }
int game_hblank_quick(u32 stack_top) { return game::hblank_handler_quick(stack_top); }

const GameSpec kGameSpec = {
    .game_mode_addr = 0,
    .vblank_counter_addr = 0,
    .vbla_routine_addr = 0,
    .post_wait_flag_addr = 0,
    .main_stack_top = 0,
    .irq_stack_top = 0,
    .object0_addr = 0,
    .wide_modes = {},
    .wide_mode_count = 0,
    .widescreen_supported = 0,
    .wide_pixels_addr = 0,
    .wide_max_columns = 0,
    .wide_modes_alt = {},
    .wide_modes_alt_count = 0,
    .wide_require_addr = 0,
    .wide_forbid_addr = 0,
    .wide_on_flag_addr = 0,
    // The pointer rows of the menu items: the middle of each item's line of
    // text (8-pixel cell rows 20 and 22 on the title page, 8, 10 and 12 on
    // the options page), so that the pointer on an item's words picks that
    // item. The game puts the cursor figure's bottom strip (its third
    // sprite) on the item's line, ending just left of the words; the
    // figure's middle lies 16 to 18 pixels higher, over the line above.
    .mouse_menu_rows_320 = {8 * 20 + 4, 8 * 22 + 4},
    .mouse_menu_rows_256 = {8 * 8 + 4, 8 * 10 + 4, 8 * 12 + 4},
    .widescreen_renderer = nullptr,
    .mouse_menu_hook = &mouse_menu_poll,
    .menu_screen_active = &in_menu_screen,
    .side_crop_columns = 8,
    .video_default = nullptr,
    .player_count = 0,
    .settings_hook = nullptr,
    .save_unavailable = nullptr,
    .adapter_id = nullptr,
    .adapter_state_size = nullptr,
    .adapter_save = nullptr,
    .adapter_load = nullptr,
    .park_predicate = nullptr,
    .title = "Dravo the Moth (Bootleg)",
    .short_name = "DRAVO",
    .rom_crc32 = QVL_ROM_CRC32,
    .rom_size = 0x100000,
    .floor_default = 1,
    .sram_start = 0,
    .sram_end = 0,
    .sram_file_name = nullptr,
    .sram_loaded_hook = nullptr,
    .sram_flushed_hook = nullptr,
    .reset_entry = &game_reset_entry,
    .vblank_entry = &game_vblank_entry,
    .hblank_entry = &game_hblank_entry,
    .hblank_quick = &game_hblank_quick,
    .restart_pc = 0,
    .restart_pc_for_mode = nullptr,
    .resume_dispatcher_pc = 0,
    .post_wait_hook = nullptr,
    .after_load_hook = nullptr,
    .dispatch_miss_hook = nullptr,
    .native_at_pc_hook = nullptr,
    .cycle_divisor_hook = nullptr,
    .frame_ring_game_data = nullptr,
    .command_extensions = nullptr,
    .command_extension_count = 0,
    .game_section_save = nullptr,
    .game_section_load = nullptr,
};

const GameSpec* g_spec = &kGameSpec;
