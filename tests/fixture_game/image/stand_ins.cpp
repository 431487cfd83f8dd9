#include "tests/fixture_game/image/stand_ins.h"

#include <cstring>

#include "game/ram.h"
#include "runtime/bus/memory.h"
#include "tests/fixture_game/image/registry.h"

namespace fg {

namespace {

// The routines of the game that a flow through the fixture can reach, with
// the ids the call log names them by. Interior entries of the spawner have
// none: only its own 68000 version can stand for them.
const std::vector<StandIn> kStandIns = {
    {1, 0x0031BC, "sfx_init"},
    {2, 0x00325E, "sfx_tick"},
    {3, 0x0034BC, "sfx_channel_set"},
    {4, 0x0035E0, "sfx_play"},
    {5, 0x00366C, "game_main_flow"},
    {6, 0x003882, "play_level"},
    {7, 0x004D6A, "player_update"},
    {8, 0x0053B0, "player_act_and_draw"},
    {9, 0x006CA0, "reset_player_slot"},
    {10, 0x006D60, "update_pickups"},
    {11, 0x00707C, "remove_pickup"},
    {12, 0x00712A, "update_enemies"},
    {13, 0x00769E, "remove_enemy"},
    {14, 0x0077DC, "update_enemy_shots"},
    {15, 0x007968, "update_player_shots"},
    {16, 0x007BA0, "remove_enemy_shot"},
    {17, 0x007C3C, "remove_player_shot"},
    {18, 0x007D00, "update_platforms"},
    {19, 0x0080D0, "remove_platform"},
    {20, 0x0081A8, "player_map_collision"},
    {21, 0x0089B6, "object_map_collision"},
    {22, 0x008CF8, "player_pickup_check"},
    {23, 0x009470, "enemy_hit_check"},
    {24, 0x00969A, "draw_health_meter"},
    {25, 0x009838, "draw_status_bar"},
    {26, 0x009F8A, "title_menu_screen"},
    {27, 0x00A76E, "continue_screen"},
    {28, 0x00AAEE, "game_over_screen"},
    {29, 0x00AC20, "ending_screen"},
    {30, 0x00AD30, "pregame_screen"},
    {31, 0x00AE3A, "level_select_screen"},
    {32, 0x00B076, "add_score_bonus"},
    {33, 0x00B0AC, "expand_block_area"},
    {34, 0x00B158, "spawn_map_objects"},
    {35, 0x00C432, "select_level_start"},
    {36, 0x00CC0E, "setup_level"},
    {37, 0x00D48A, "load_level_graphics"},
    {38, 0x00DC18, "blank_palettes"},
    {39, 0x00DC56, "load_level_palettes"},
    {40, 0x00DC94, "clear_planes"},
    {41, 0x00DD56, "reset_game_variables"},
    {42, 0x00DDB4, "level_frame_hook"},
    {43, 0x00E862, "music_frame_hook"},
    {44, 0x00E870, "screen_input_hook"},
    {45, 0x00E8C4, "level_select_input_hook"},
    {46, 0x00E944, "sequence_input_hook"},
    {47, 0x00EA40, "ym_port_write"},
    {48, 0x00EA72, "start_song"},
    {49, 0x00EA94, "music_tick"},
    {50, 0x00EF7E, "music_init"},
};

u32 ram32(u32 address) {
  // Only the low 16 bits index work RAM, so a full bus address and its offset read the same long.
  const u32 o = address & 0xFFFF;
  return u32(g_work_ram.bytes[o]) << 24 | u32(g_work_ram.bytes[o + 1]) << 16 |
         u32(g_work_ram.bytes[o + 2]) << 8 | g_work_ram.bytes[o + 3];
}

void set_ram32(u32 address, u32 v) {
  const u32 o = address & 0xFFFF;
  for (int i = 0; i < 4; ++i) g_work_ram.bytes[o + u32(i)] = u8(v >> (24 - 8 * i));
}

}  // namespace

const std::vector<StandIn>& stand_ins() { return kStandIns; }

const StandIn* stand_in_by_address(u32 address) {
  for (const StandIn& s : kStandIns)
    if (s.address == address) return &s;
  return nullptr;
}

// Names are compared as C strings; nullptr when none matches.
const StandIn* stand_in_by_name(const char* name) {
  for (const StandIn& s : kStandIns)
    if (std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

void add_stand_ins(FixtureMap* map) {
  for (const StandIn& s : kStandIns) {
    std::vector<u8> code;
    // The id sits in MOVEQ's 8-bit immediate, which is why ids are u8.
    put_be16(&code, 0x7000u | s.id);  // MOVEQ #id,D0
    put_be16(&code, 0x4EF9);          // JMP kStandInLogger
    put_be32(&code, kStandInLogger);
    map->blocks.push_back(Block{std::string("stand-in ") + s.name, s.address, std::move(code),
                                BlockKind::kStandIn});
  }
}

std::vector<LoggedCall> call_log() {
  std::vector<LoggedCall> out;
  const u32 n = call_count();
  // call_count() can exceed the capacity, since the logger keeps counting; only the first
  // kCallLogCapacity entries are read.
  for (u32 i = 0; i < n && i < kCallLogCapacity; ++i) {
    // Entries are kCallEntrySize bytes apart: entry 2 starts 48 bytes into the log.
    const u32 e = ram::FixtureCallLog + i * kCallEntrySize;
    LoggedCall c;
    // The first long packs the id in its high word and the frame in its low word.
    c.id = ram32(e) >> 16;
    c.frame = ram32(e) & 0xFFFF;
    c.ret = ram32(e + 4);
    for (u32 j = 0; j < 4; ++j) c.args[j] = ram32(e + 8 + 4 * j);
    out.push_back(c);
  }
  return out;
}

u32 call_count() { return ram32(ram::FixtureCallCount); }

void call_log_clear() {
  set_ram32(ram::FixtureCallCount, 0);
  // Zeroes every long of the log region; the results table is outside it and keeps its values.
  for (u32 a = ram::FixtureCallLog; a < ram::FixtureCallLogEnd; a += 4) set_ram32(a, 0);
}

// Each id has one long in the results table: id 5 is at FixtureResults + 20.
void stand_in_result(u32 id, u32 d0) { set_ram32(ram::FixtureResults + 4 * id, d0); }

}  // namespace fg
