// The one constant record describing the translated game. The runtime reads
// the slot it needs through g_spec; a zero or null slot selects the runtime's
// built-in behaviour.
#pragma once
#include "runtime/common/types.h"

struct VdpState;

// Filled by the mouse-menu hook: whether a known menu screen shows and which
// pad bits to press this frame.
struct MouseMenuResult {
  s32 active;
  u16 pad;
};

// The five callbacks of a custom widescreen renderer (none in this build).
struct WidescreenRenderer {
  int (*select_mode)(const char* name);
  int (*active)();
  int (*width_for)(int width, int height);
  int (*render_line)(VdpState* vdp, int line, u8* out, int width);
  void (*after_line)(int line);
};

// A command-server extension: a name and its handler (reply text into out).
struct CommandExtension {
  const char* name;
  int (*handler)(const char* request, char* reply, u32 reply_capacity);
};

struct GameSpec {
  u32 game_mode_addr;
  u32 vblank_counter_addr;
  u32 vbla_routine_addr;
  u32 post_wait_flag_addr;
  u32 main_stack_top;
  u32 irq_stack_top;
  u32 object0_addr;
  u8 wide_modes[16];
  u32 wide_mode_count;
  u8 widescreen_supported;
  u32 wide_pixels_addr;
  s32 wide_max_columns;
  u8 wide_modes_alt[16];
  u32 wide_modes_alt_count;
  u32 wide_require_addr;
  u32 wide_forbid_addr;
  u32 wide_on_flag_addr;
  u32 mouse_menu_rows_320[2];
  u32 mouse_menu_rows_256[3];
  const WidescreenRenderer* widescreen_renderer;
  void (*mouse_menu_hook)(int x, int y, int left, int right, MouseMenuResult* result);
  int (*menu_screen_active)();
  u32 side_crop_columns;
  const char* video_default;
  u32 player_count;
  void (*settings_hook)(const char* settings_path);
  const char* (*save_unavailable)();
  const char* adapter_id;
  u64 (*adapter_state_size)();
  int (*adapter_save)(u8* buffer, u64 size);
  int (*adapter_load)(const u8* buffer, u64 size, int apply);
  int (*park_predicate)();
  const char* title;
  const char* short_name;
  u32 rom_crc32;
  u32 rom_size;
  u32 floor_default;
  u32 sram_start;
  u32 sram_end;
  const char* (*sram_file_name)();
  void (*sram_loaded_hook)(const char* path, const u8* bytes, u32 size, int loaded);
  void (*sram_flushed_hook)(const char* path, const u8* bytes, u32 size);
  void (*reset_entry)();
  void (*vblank_entry)();
  void (*hblank_entry)();
  // The level-4 handler's whole effect at once, where the handler would do
  // nothing that the engine does not put back afterwards: called with the
  // engine in handler mode (as around hblank_entry) and the interrupt stack
  // top, it makes exactly the handler's bus accesses and charges (these by
  // m68k_charge_run: the charge gate is not set up for it) and
  // returns 1, or does nothing and returns 0 (the engine then runs
  // hblank_entry).
  int (*hblank_quick)(u32 stack_top);
  u32 restart_pc;
  u32 (*restart_pc_for_mode)(u8 game_mode);
  u32 resume_dispatcher_pc;
  void (*post_wait_hook)();
  void (*after_load_hook)();
  int (*dispatch_miss_hook)(u32 address);
  int (*native_at_pc_hook)(u32 address);
  u32 (*cycle_divisor_hook)();
  void (*frame_ring_game_data)(u8* block256);
  const CommandExtension* command_extensions;
  u32 command_extension_count;
  u64 (*game_section_save)(u8* destination, u64 capacity);
  int (*game_section_load)(const u8* source, u64 length);
};

extern const GameSpec kGameSpec;
// Every reader goes through this pointer; tests point it at their own record.
extern const GameSpec* g_spec;

// The entry thunks of the reset routine and the two interrupt handlers.
void game_reset_entry();
void game_vblank_entry();
void game_hblank_entry();
int game_hblank_quick(u32 stack_top);
