// Commands that read the frame ring's history instead of the live machine.
#include <cstdio>
#include <cstring>

#include "diag/cmd_dispatch.h"
#include "diag/cmd_json.h"
#include "diag/cmd_server.h"
#include "diag/frame_ring.h"
#include "runtime/common/le.h"

namespace {

// The first 32 bytes of a snapshot's game-data block, little-endian, as the
// game's hook writes them.
struct FrameGameData {
  // The byte offsets follow the load order in game_data_of: version at 0, four single bytes at 4
  // to 7, then 16-bit values from 8.
  u32 version;
  u8 game_mode, vblank_flag, joy_held, joy_press;
  u16 scroll_x, x, y;
  s16 xvel, yvel, inertia;
  u8 routine, status, angle, obj_id;
  u32 internal_frame;
};

// Bytes 24 to 27 of the block are not read. The velocities and inertia are stored as unsigned
// 16-bit values and reinterpreted as signed, so 0xFFFF reads as -1.
FrameGameData game_data_of(const FrameSnapshot* s) {
  const u8* g = s->game_data;
  FrameGameData d;
  d.version = le_load32(g);
  d.game_mode = g[4];
  d.vblank_flag = g[5];
  d.joy_held = g[6];
  d.joy_press = g[7];
  d.scroll_x = le_load16(g + 8);
  d.x = le_load16(g + 10);
  d.y = le_load16(g + 12);
  d.xvel = s16(le_load16(g + 14));
  d.yvel = s16(le_load16(g + 16));
  d.inertia = s16(le_load16(g + 18));
  d.routine = g[20];
  d.status = g[21];
  d.angle = g[22];
  d.obj_id = g[23];
  d.internal_frame = le_load32(g + 28);
  return d;
}

// start/end window of frame_range, tolvi_history and addr_history; false
// after an error reply.
bool window_args(const CmdContext& c, s32* start, s32* end) {
  *start = json_get_int(c.line, "start", -1);
  *end = json_get_int(c.line, "end", -1);
  // The fallback -1 means an absent or non-numeric start or end is rejected the same way as a
  // negative one.
  if (*start < 0 || *end < 0 || *end < *start) {
    cmd_reply_error(c.id, "invalid start/end");
    return false;
  }
  // The subtraction is done in 64 bits so a wide window cannot overflow s32. A window of exactly
  // kFrameRingSlots frames, from 0 to kFrameRingSlots - 1, is still accepted.
  if (s64(*end) - s64(*start) + 1 > s64(kFrameRingSlots)) {
    cmd_reply_error(c.id, "max 600 frames per request");
    return false;
  }
  return true;
}

using ElementWriter = void (*)(JsonBuffer* b, u32 frame, const FrameGameData& d);

void window_reply(const CmdContext& c, ElementWriter write) {
  s32 start, end;
  if (!window_args(c, &start, &end)) return;
  JsonBuffer b;
  // Room is reserved up front at 256 bytes per frame plus one more block for the envelope, so
  // frames 10 to 12 reserve 4 × 256 = 1024 bytes and the appends in the loop seldom need to grow
  // the buffer.
  if (!json_buffer_init(&b) || !json_buffer_reserve(&b, size_t(end - start + 2) * 256)) {
    json_buffer_free(&b);
    cmd_reply_error(c.id, "alloc failed");
    return;
  }
  json_printf(&b, "{\"id\":%d,\"ok\":true,\"frames\":[", c.id);
  for (s32 f = start; f <= end; ++f) {
    if (f != start) json_printf(&b, ",");
    // A frame that is no longer in the ring, or not yet in it, still takes its position in the
    // array, marked available false, so the array has one element per requested frame.
    const FrameSnapshot* s = frame_ring_get(u32(f));
    if (s)
      write(&b, u32(f), game_data_of(s));
    else
      json_printf(&b, "{\"frame\":%d,\"available\":false}", f);
  }
  json_printf(&b, "]}");
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_frame_info(const CmdContext& c) {
  // The oldest frame is next_frame minus the ring size, clamped at 0 while the ring has not yet
  // wrapped. If the ring held 600 slots, next_frame 1000 would give 400.
  const u32 n = g_frame_ring.next_frame;
  char line[160];
  std::snprintf(line, sizeof(line),
                "{\"id\":%d,\"ok\":true,\"current_frame\":%u,\"oldest_frame\":%u,\"capacity\":%u}",
                c.id, n, n > kFrameRingSlots ? n - kFrameRingSlots : 0u, kFrameRingSlots);
  cmd_send_line(line);
}

void cmd_frame_range(const CmdContext& c) {
  // A lambda that captures nothing converts to the plain ElementWriter function pointer that
  // window_reply takes.
  window_reply(c, [](JsonBuffer* b, u32 f, const FrameGameData& d) {
    json_printf(
        b, "{\"frame\":%u,\"game_mode\":%u,\"yvel\":%d,\"routine\":%u,\"joy\":%u,\"scroll_x\":%u}",
        f, unsigned(d.game_mode), int(d.yvel), unsigned(d.routine), unsigned(d.joy_held),
        unsigned(d.scroll_x));
  });
}

void cmd_tolvi_history(const CmdContext& c) {
  window_reply(c, [](JsonBuffer* b, u32 f, const FrameGameData& d) {
    json_printf(b,
                "{\"frame\":%u,\"x\":%u,\"y\":%u,\"xvel\":%d,\"yvel\":%d,\"inertia\":%d,"
                "\"routine\":%u,\"status\":%u,"
                "\"angle\":%u,\"game_mode\":%u,\"joy_held\":%u,\"joy_press\":%u}",
                f, unsigned(d.x), unsigned(d.y), int(d.xvel), int(d.yvel), int(d.inertia),
                unsigned(d.routine), unsigned(d.status), unsigned(d.angle), unsigned(d.game_mode),
                unsigned(d.joy_held), unsigned(d.joy_press));
  });
}

// One value of frame_timeseries into b ("null" when the field is unknown).
void timeseries_value(JsonBuffer* b, const FrameSnapshot* s, const char* field) {
  const FrameGameData d = game_data_of(s);
  struct Exact {
    const char* name;
    s64 value;
    bool is_signed;
  };
  // Every value is widened to s64 so one table can hold both signed and unsigned sources.
  // is_signed selects %d or %u, so a yvel of -3 prints as -3 rather than a large unsigned number.
  const Exact exact[] = {
      {"tolvi.x", d.x, false},
      {"tolvi.y", d.y, false},
      {"tolvi.xvel", d.xvel, true},
      {"tolvi.yvel", d.yvel, true},
      {"tolvi.routine", d.routine, false},
      {"game_mode", d.game_mode, false},
      {"internal_frame", d.internal_frame, false},
      {"scroll_x", d.scroll_x, false},
      {"m68k.SR", s->m68k.sr, false},
      {"m68k.A7", s->m68k.a[7], false},
      {"z80.PC", s->z80.pc, false},
      {"z80.SP", s->z80.sp, false},
      {"vdp.access_addr", s->vdp.access_addr, false},
      {"verify_pass", s->verify_pass, true},
  };
  for (const Exact& e : exact) {
    if (std::strcmp(field, e.name) != 0) continue;
    if (e.is_signed)
      json_printf(b, "%d", int(e.value));
    else
      json_printf(b, "%u", unsigned(e.value));
    return;
  }
  // A field that matches no exact name is tried against these prefixes. Since "wram[" differs from
  // "wram16[" at its fifth character, the prefixes cannot match each other's fields.
  const char* prefixes[] = {"wram[", "wram16[", "wram32[", "z80ram[", "fm["};
  for (int k = 0; k < 5; ++k) {
    const size_t n = std::strlen(prefixes[k]);
    if (std::strncmp(field, prefixes[k], n) != 0) continue;
    // The address is parsed from the text after the bracket and stops at the closing ']'. For
    // example, wram16[0xFF01] gives 0xFF01.
    const u32 a = json_parse_hex_u32(field + n);
    const u8* w = s->wram;
    u32 v = 0;
    switch (k) {
      case 0:
        v = w[a & 0xFFFF];
        break;
      case 1:
        // Masking with 0xFFFE aligns 16-bit reads to an even address, so 0xFF01 reads the
        // big-endian word at 0xFF00. wram32 aligns the same way to a multiple of four.
        v = be_load16(w + (a & 0xFFFE));
        break;
      case 2:
        v = be_load32(w + (a & 0xFFFC));
        break;
      case 3:
        // Z80 addresses wrap within the low 0x2000 bytes of z80.ram.
        v = s->z80.ram[a & 0x1FFF];
        break;
      default:
        // An fm index beyond the recorded length or beyond the image array yields 0 rather than
        // reading out of bounds.
        v = a < s->fm_length && a < sizeof(s->fm_image) ? s->fm_image[a] : 0;
        break;
    }
    json_printf(b, "%u", v);
    return;
  }
  json_printf(b, "null");
}

void cmd_frame_timeseries(const CmdContext& c) {
  const s32 from = json_get_int(c.line, "from", -1);
  const s32 to = json_get_int(c.line, "to", -1);
  // Uses the same rules as window_args, but under the key names from/to and with error texts of
  // its own.
  if (from < 0 || to < 0 || to < from) {
    cmd_reply_error(c.id, "invalid from/to");
    return;
  }
  if (s64(to) - s64(from) + 1 > s64(kFrameRingSlots)) {
    cmd_reply_error(c.id, "range exceeds ring");
    return;
  }
  char field[64];
  // kTooLong ends the handler at once, and this function sends no error of its own for it.
  const JsonText given = cmd_get_text(c, "field", field, sizeof(field));
  if (given == JsonText::kTooLong) return;
  if (given == JsonText::kAbsent) {
    cmd_reply_error(c.id, "missing field");
    return;
  }
  JsonBuffer b;
  json_buffer_init(&b);
  json_printf(&b, "{\"id\":%d,\"ok\":true,\"field\":\"", c.id);
  json_append_escaped(&b, field);
  json_printf(&b, "\",\"values\":[");
  for (s32 f = from; f <= to; ++f) {
    if (f != from) json_printf(&b, ",");
    const FrameSnapshot* s = frame_ring_get(u32(f));
    if (s)
      timeseries_value(&b, s, field);
    else
      json_printf(&b, "null");
  }
  json_printf(&b, "]}");
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_get_frame(const CmdContext& c) {
  const s32 frame = json_get_int(c.line, "frame", -1);
  char include[256];
  const JsonText given = cmd_get_text(c, "include", include, sizeof(include));
  if (given == JsonText::kTooLong) return;
  // A missing include leaves list null, so only the always-present sections are written.
  const char* list = given == JsonText::kWhole ? include : nullptr;
  if (frame < 0) {
    cmd_reply_error(c.id, "missing or invalid frame");
    return;
  }
  const FrameSnapshot* s = frame_ring_get(u32(frame));
  if (!s) {
    cmd_reply_error(c.id, "frame not in ring buffer");
    return;
  }
  const bool all = cmd_include_has(list, "all");
  JsonBuffer b;
  json_buffer_init(&b);
  const M68kSnapshot& m = s->m68k;
  json_printf(&b, "{\"id\":%d,\"ok\":true,\"frame\":%u,\"verify_pass\":%d,", c.id, s->frame,
              int(s->verify_pass));
  json_printf(
      &b,
      "\"m68k\":{\"D\":[%u,%u,%u,%u,%u,%u,%u,%u],\"A\":[%u,%u,%u,%u,%u,%u,%u,%u],\"USP\":%u,\"PC\":"
      "%u,"
      "\"SR\":%u,\"flags\":{\"C\":%u,\"V\":%u,\"Z\":%u,\"N\":%u,\"X\":%u,\"S\":%u,\"imask\":%u}}",
      m.d[0], m.d[1], m.d[2], m.d[3], m.d[4], m.d[5], m.d[6], m.d[7], m.a[0], m.a[1], m.a[2],
      m.a[3], m.a[4], m.a[5], m.a[6], m.a[7], m.usp, m.pc, unsigned(m.sr), m.c, m.v, m.z, m.n, m.x,
      m.s, m.imask);
  json_printf(&b, ",");
  json_write_z80(&b, &s->z80, all || cmd_include_has(list, "z80_ram"));
  json_printf(&b, ",");
  // "all" is expanded into the full VDP section list, so json_write_vdp receives a list either
  // way.
  json_write_vdp(&b, &s->vdp, all ? "vram,cram,vsram" : list);
  json_printf(&b, ",\"fm\":{\"len\":%u,\"raw\":", unsigned(s->fm_length));
  // A recorded length larger than the image array writes an empty blob, while len still reports
  // the recorded value.
  json_hex_blob(&b, s->fm_image, s->fm_length <= sizeof(s->fm_image) ? s->fm_length : 0);
  json_printf(&b, "},\"psg\":{\"len\":%u,\"raw\":", unsigned(s->psg_length));
  json_hex_blob(&b, s->psg_image, s->psg_length <= sizeof(s->psg_image) ? s->psg_length : 0);
  const FrameGameData d = game_data_of(s);
  json_printf(
      &b,
      "},\"game_data\":{\"tolvi\":{\"version\":%u,\"game_mode\":%u,\"vblank_flag\":%u,\"joy_held\":"
      "%u,"
      "\"joy_press\":%u,\"scroll_x\":%u,\"x\":%u,\"y\":%u,\"xvel\":%d,\"yvel\":%d,\"inertia\":%d,"
      "\"routine\":%u,\"status\":%u,\"angle\":%u,\"obj_id\":%u,\"internal_frame\":%u},\"raw\":",
      d.version, unsigned(d.game_mode), unsigned(d.vblank_flag), unsigned(d.joy_held),
      unsigned(d.joy_press), unsigned(d.scroll_x), unsigned(d.x), unsigned(d.y), int(d.xvel),
      int(d.yvel), int(d.inertia), unsigned(d.routine), unsigned(d.status), unsigned(d.angle),
      unsigned(d.obj_id), d.internal_frame);
  // The raw dump covers 64 bytes of game data, while only the first 32 are decoded above.
  json_hex_blob(&b, s->game_data, 64);
  json_printf(&b, "}");
  if (all || cmd_include_has(list, "wram")) {
    json_printf(&b, ",\"wram\":");
    json_hex_blob(&b, s->wram, int(sizeof(s->wram)));
  }
  json_printf(&b, "}");
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_frame_performance(const CmdContext& c) {
  // Nothing in this build records per-frame timing rows, so the list is empty.
  char line[256];
  // The columns are fixed, and the rows array is always empty.
  std::snprintf(
      line, sizeof(line),
      "{\"id\":%d,\"ok\":true,\"columns\":[\"frame\",\"input_us\",\"machine_us\",\"chips_us\","
      "\"bookkeeping_us\",\"device_us\",\"persistence_us\",\"present_us\",\"vblank_us\"],\"rows\":["
      "]}",
      c.id);
  cmd_send_line(line);
}

void cmd_addr_history(const CmdContext& c) {
  u32 addr;
  // The address and the window are checked first, so a request with bad arguments gets the
  // specific error for those arguments rather than the general one below.
  if (!cmd_get_addr(c, "addr", &addr)) return;
  s32 start, end;
  if (!window_args(c, &start, &end)) return;
  cmd_reply_error(c.id,
                  "addr_history requires watchpoint recording (use watch + tolvi_history for now)");
}

}  // namespace

const CmdEntry kCmdRingCommands[] = {
    {"tolvi_history", cmd_tolvi_history},
    {"frame_info", cmd_frame_info},
    {"frame_range", cmd_frame_range},
    {"addr_history", cmd_addr_history},
    {"frame_performance", cmd_frame_performance},
    {"get_frame", cmd_get_frame},
    {"frame_timeseries", cmd_frame_timeseries},
};
// The count is derived from the array, so adding a table entry updates it without further changes.
const int kCmdRingCount = int(sizeof(kCmdRingCommands) / sizeof(kCmdRingCommands[0]));
