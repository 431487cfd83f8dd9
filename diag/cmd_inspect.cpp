// Commands that read (and, for write_memory, write) the live machine.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/cmd_dispatch.h"
#include "diag/cmd_json.h"
#include "diag/cmd_server.h"
#include "diag/crash_report.h"
#include "diag/frame_ring.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/atomic_file.h"
#include "runtime/common/output_file.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler_state.h"
#include "runtime/interp/floor.h"
#include "runtime/vdp/vdp.h"

// Reads the live machine for the command connection, writes memory for write_memory, and formats
// the VDP and Z80 snapshot members that get_frame also uses. Small fixed replies are built with
// snprintf into stack lines. Replies that can grow (snapshots, event lists, miss lists, the crash
// trail) are built in a JsonBuffer, sent through cmd_send_buffer, which turns a failed build into
// an error reply, and then freed. Address and path fields go through cmd_get_addr and
// cmd_get_path, which have already replied when they return false. Bus addresses are masked to 24
// bits and work RAM offsets to 16 bits, so reads and writes wrap instead of running off the end.
void json_write_vdp(JsonBuffer* b, const VdpSnapshot* v, const char* include) {
  json_printf(
      b,
      "\"vdp\":{\"plane_a\":%u,\"plane_b\":%u,\"window\":%u,\"sprite_table\":%u,\"hscroll\":%u,"
      "\"access_addr\":%u,\"access_code\":%u,\"increment\":%u,\"display\":%u,\"vint\":%u,\"hint\":%"
      "u,"
      "\"h40\":%u,\"v30\":%u,\"shadow_hl\":%u,\"bg_color\":%u,\"hint_int\":%u,\"plane_w_shift\":%u,"
      "\"plane_h_mask\":%u,\"hscroll_mask\":%u,\"vscroll_mode\":%u,\"in_vblank\":%u,\"dma\":%u,"
      "\"dma_mode\":%u,\"dma_len\":%u,\"dma_src\":%u",
      v->plane_a, v->plane_b, v->window, v->sprite_table, v->hscroll, v->access_addr,
      unsigned(v->access_code), unsigned(v->increment), unsigned(v->display), unsigned(v->vint),
      unsigned(v->hint), unsigned(v->h40), unsigned(v->v30), unsigned(v->shadow_hl),
      unsigned(v->bg_color), unsigned(v->hint_int), unsigned(v->plane_w_shift),
      unsigned(v->plane_h_mask), unsigned(v->hscroll_mask), unsigned(v->vscroll_mode),
      unsigned(v->in_vblank), unsigned(v->dma), unsigned(v->dma_mode), unsigned(v->dma_len),
      v->dma_src);
  // Optional arrays are added only for tokens named in include. A null include, as when the
  // request had no include field, leaves just the scalar fields.
  if (cmd_include_has(include, "vram")) {
    json_printf(b, ",\"vram\":");
    json_hex_blob(b, v->vram, int(sizeof(v->vram)));
  }
  const struct {
    const char* token;
    const u16* words;
  } lists[2] = {{"cram", v->cram}, {"vsram", v->vsram}};
  // cram and vsram go through the same loop, each as 64 words in a JSON array.
  for (const auto& l : lists) {
    if (!cmd_include_has(include, l.token)) continue;
    json_printf(b, ",\"%s\":[", l.token);
    for (int i = 0; i < 64; ++i) json_printf(b, i ? ",%u" : "%u", unsigned(l.words[i]));
    json_printf(b, "]");
  }
  json_printf(b, "}");
}

void json_write_z80(JsonBuffer* b, const Z80Snapshot* z, int include_ram) {
  json_printf(
      b,
      "\"z80\":{\"A\":%u,\"F\":%u,\"B\":%u,\"C\":%u,\"D\":%u,\"E\":%u,\"H\":%u,\"L\":%u,\"Ap\":%u,"
      "\"Fp\":%u,\"Bp\":%u,\"Cp\":%u,\"Dp\":%u,\"Ep\":%u,\"Hp\":%u,\"Lp\":%u,\"IXH\":%u,\"IXL\":%u,"
      "\"IYH\":%u,\"IYL\":%u,\"I\":%u,\"R\":%u,\"SP\":%u,\"PC\":%u,\"iff\":%u,\"irq_pending\":%u,"
      "\"bus_requested\":%u,\"reset_held\":%u,\"bank\":%u",
      z->a, z->f, z->b, z->c, z->d, z->e, z->h, z->l, z->a_alt, z->f_alt, z->b_alt, z->c_alt,
      z->d_alt, z->e_alt, z->h_alt, z->l_alt, z->ixh, z->ixl, z->iyh, z->iyl, z->i, z->r,
      unsigned(z->sp), unsigned(z->pc), z->iff, z->irq_pending, z->bus_requested, z->reset_held,
      unsigned(z->bank));
  // Any nonzero include_ram adds the RAM as a hex blob after the registers.
  if (include_ram) {
    json_printf(b, ",\"ram\":");
    json_hex_blob(b, z->ram, int(sizeof(z->ram)));
  }
  json_printf(b, "}");
}

namespace {

// Bounds the size that read_args accepts, and with it the stack arrays sized from it.
constexpr int kMaxReadSize = 4096;

// Hex dump reply shared by read_memory, read_ram and read_vram.
void reply_hex_bytes(int id, const char* addr_format, u32 shown_addr, int size, const u8* bytes) {
  // Two digits per byte plus a NUL, so the largest read of 4096 bytes needs 8193 chars.
  char hex[2 * kMaxReadSize + 1];
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < size; ++i) {
    // High nibble first, so the byte 0x3C becomes "3C".
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  hex[2 * size] = '\0';
  char head[96];
  // addr_format must take the id and then the address, and it leaves the object open; the snprintf
  // below appends size, hex and the closing brace.
  std::snprintf(head, sizeof(head), addr_format, id, shown_addr);
  char line[sizeof(hex) + 160];
  std::snprintf(line, sizeof(line), "%s,\"size\":%d,\"hex\":\"%s\"}", head, size, hex);
  cmd_send_line(line);
}

// addr and size of the three read commands; false after an error reply.
bool read_args(const CmdContext& c, int fallback_size, u32* addr, int* size) {
  // The address is read first, so a missing addr is reported before any size error.
  if (!cmd_get_addr(c, "addr", addr)) return false;
  *size = json_get_int(c.line, "size", fallback_size);
  if (*size < 1 || *size > kMaxReadSize) {
    cmd_reply_error(c.id, "size must be 1-4096");
    return false;
  }
  return true;
}

void cmd_get_registers(const CmdContext& c) {
  M68kSnapshot m;
  snapshot_m68k(&m);
  char line[640];
  std::snprintf(
      line, sizeof(line),
      "{\"id\":%d,\"ok\":true,\"D0\":%u,\"D1\":%u,\"D2\":%u,\"D3\":%u,\"D4\":%u,\"D5\":%u,\"D6\":%"
      "u,"
      "\"D7\":%u,\"A0\":%u,\"A1\":%u,\"A2\":%u,\"A3\":%u,\"A4\":%u,\"A5\":%u,\"A6\":%u,\"A7\":%u,"
      "\"PC\":%u,\"SR\":%u,\"USP\":%u,\"C\":%d,\"V\":%d,\"Z\":%d,\"N\":%d,\"X\":%d,\"S\":%d,"
      "\"imask\":%d}",
      c.id, m.d[0], m.d[1], m.d[2], m.d[3], m.d[4], m.d[5], m.d[6], m.d[7], m.a[0], m.a[1], m.a[2],
      m.a[3], m.a[4], m.a[5], m.a[6], m.a[7], m.pc, unsigned(m.sr), m.usp, m.c, m.v, m.z, m.n, m.x,
      m.s, m.imask);
  cmd_send_line(line);
}

void cmd_vblank_info(const CmdContext& c) {
  char line[200];
  std::snprintf(line, sizeof(line),
                "{\"id\":%d,\"ok\":true,\"cycle_accum\":%u,\"threshold\":%u,\"imask\":%d,\"frame_"
                "count\":%llu}",
                c.id, g_sched.cycle_acc, g_sched.sync_threshold, int((g_regs.sr >> 8) & 7),
                (unsigned long long)g_sched.frame_count);
  cmd_send_line(line);
}

void cmd_read_memory(const CmdContext& c) {
  u32 addr;
  int size;
  if (!read_args(c, 16, &addr, &size)) return;
  u8 bytes[kMaxReadSize];
  // The sum is taken in 64 bits and then masked, so a read crossing the top of the 24-bit space
  // wraps. Address 0xFFFFFE with size 4 reads FFFFFE, FFFFFF, 000000 and 000001.
  for (int i = 0; i < size; ++i) bytes[i] = mem_peek8(u32((u64(addr) + u64(i)) & 0xFFFFFF));
  reply_hex_bytes(c.id, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%06X\"", addr & 0xFFFFFF, size, bytes);
}

void cmd_read_ram(const CmdContext& c) {
  u32 addr;
  int size;
  if (!read_args(c, 16, &addr, &size)) return;
  u8 bytes[kMaxReadSize];
  // The offset wraps within 64KB the same way, and the reply shows the masked start: an address of
  // 0xFF8000 is shown as 0x8000.
  for (int i = 0; i < size; ++i) bytes[i] = g_work_ram.bytes[(u64(addr) + u64(i)) & 0xFFFF];
  reply_hex_bytes(c.id, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%04X\"", addr & 0xFFFF, size, bytes);
}

void cmd_read_vram(const CmdContext& c) {
  u32 addr;
  int size;
  if (!read_args(c, 32, &addr, &size)) return;
  // In 64 bits: an address near the 32-bit limit must not wrap past the check.
  if (u64(addr) + u64(size) > 65536) {
    cmd_reply_error(c.id, "addr+size exceeds 64KB VRAM");
    return;
  }
  // The address is shown unmasked because the check above keeps it below 65536.
  reply_hex_bytes(c.id, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%04X\"", addr, size,
                  g_machine.vdp.vram + addr);
}

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

void cmd_write_memory(const CmdContext& c) {
  u32 addr;
  if (!cmd_get_addr(c, "addr", &addr)) return;
  // Static, so the 8192-byte field is not on the stack. At most 8191 characters fit, which is 4095
  // bytes.
  static char hex[8192];
  const JsonText given = cmd_get_text(c, "hex", hex, sizeof(hex));
  if (given == JsonText::kTooLong) return;
  if (given == JsonText::kAbsent) {
    cmd_reply_error(c.id, "missing hex data");
    return;
  }
  // An odd trailing character is ignored: "ABC" writes the single byte 0xAB.
  const int n = int(std::strlen(hex) / 2);
  for (int i = 0; i < n; ++i) {
    // A pair's leading hex digits make the byte: "A/" is $0A, "/A" is 0.
    const int hi = hex_digit(hex[2 * i]);
    const int lo = hi < 0 ? -1 : hex_digit(hex[2 * i + 1]);
    const u8 value = u8(hi < 0 ? 0 : (lo < 0 ? hi : hi * 16 + lo));
    // Each byte goes through mem_poke8 at its own wrapped 24-bit address, so writes go through the
    // bus rather than into an array directly.
    mem_poke8(u32((u64(addr) + u64(i)) & 0xFFFFFF), value);
  }
  char line[80];
  // bytes_written counts every pair, including pairs that became 0 or a single-digit value.
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"bytes_written\":%d}", c.id, n);
  cmd_send_line(line);
}

void cmd_read_cram(const CmdContext& c) {
  char line[400];
  int k =
      std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"entries\":64,\"hex\":\"", c.id);
  // 64 entries of four hex digits add 256 characters to the header, within the 400-byte line.
  for (int i = 0; i < 64; ++i)
    k += std::snprintf(line + k, sizeof(line) - size_t(k), "%04X", unsigned(g_machine.vdp.cram[i]));
  std::snprintf(line + k, sizeof(line) - size_t(k), "\"}");
  cmd_send_line(line);
}

void cmd_read_vsram(const CmdContext& c) {
  char line[512];
  int k = std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"vsram\":[", c.id);
  for (int i = 0; i < 64; ++i)
    k += std::snprintf(line + k, sizeof(line) - size_t(k), i ? ",%u" : "%u",
                       unsigned(i < 40 ? g_machine.vdp.vsram[i] : 0));
  std::snprintf(line + k, sizeof(line) - size_t(k), "]}");
  cmd_send_line(line);
}

void cmd_dump_vram(const CmdContext& c) {
  char path[kCmdPathSize];
  if (!cmd_get_path(c, "vram_dump.bin", path)) return;
  const s32 offset = json_get_int(c.line, "offset", 0);
  // An absent size means the whole 64KB from offset. A size of 0 passes the check.
  const s32 size = json_get_int(c.line, "size", 65536);
  // The sum is checked in 64 bits so that large offsets cannot overflow past the limit.
  if (offset < 0 || size < 0 || s64(offset) + s64(size) > 65536) {
    cmd_reply_error(c.id, "offset+size exceeds 64KB VRAM");
    return;
  }
  if (!cmd_bare_file_name(path)) {
    cmd_reply_error(c.id, "path must be a plain file name");
    return;
  }
  // The range and the name are checked first; output_check can still refuse a plain name before
  // anything is written.
  if (!output_check("dump_vram", path)) {
    cmd_reply_error(c.id, "refusing to write that file");
    return;
  }
  if (!atomic_file_write_as("dump_vram", path, g_machine.vdp.vram + offset, size_t(size))) {
    cmd_reply_error(c.id, "cannot write file");
    return;
  }
  char escaped[512];
  // The path is escaped before it is placed inside the JSON reply string.
  json_escape(escaped, sizeof(escaped), path);
  char line[700];
  std::snprintf(line, sizeof(line),
                "{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"offset\":%d,\"size\":%d}", c.id, escaped,
                offset, size);
  cmd_send_line(line);
}

void cmd_vdp_state(const CmdContext& c) {
  char include[64];
  const JsonText given = cmd_get_text(c, "include", include, sizeof(include));
  if (given == JsonText::kTooLong) return;
  // An include field that is given but is not a whole string is treated as absent.
  const char* list = given == JsonText::kWhole ? include : nullptr;
  // Static, so the snapshot is kept off the stack and is refilled on every call.
  static VdpSnapshot v;
  snapshot_vdp(&v);
  JsonBuffer b;
  json_buffer_init(&b);
  json_printf(&b, "{\"id\":%d,\"ok\":true,", c.id);
  json_write_vdp(&b, &v, list);
  json_printf(&b, "}");
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_vdp_events(const CmdContext& c) {
  // count is clamped to between 1 and the ring size; kind 0 matches every kind.
  s32 count = json_get_int(c.line, "count", 256);
  if (count < 1) count = 1;
  if (count > s32(kVdpEventRingSize)) count = s32(kVdpEventRingSize);
  const u32 kind = u32(json_get_int(c.line, "kind", 0));
  const u32 end = g_vdp_events.next_seq;
  // The window covers the last min(next_seq, ring size) sequence numbers, so early in a run only
  // the events written so far are examined.
  const u32 window = end < kVdpEventRingSize ? end : kVdpEventRingSize;
  const u32 begin = end - window;
  auto matches = [&](u32 s) {
    const VdpEvent& e = g_vdp_events.entries[s & kVdpEventRingMask];
    // A slot whose stored seq differs from s has been overwritten or never written, and is
    // skipped.
    return e.seq == s && (kind == 0 || e.kind == kind);
  };
  u32 total = 0;
  for (u32 k = 0; k < window; ++k)
    if (matches(begin + k)) ++total;
  // The first pass counts the matches so the second can skip the oldest ones. With 10 matches and
  // count 3, 7 are skipped and the last 3 are sent, oldest first.
  const u32 skip = total > u32(count) ? total - u32(count) : 0;
  JsonBuffer b;
  json_buffer_init(&b);
  json_printf(&b, "{\"id\":%d,\"ok\":true,\"seq_end\":%u,\"matches\":%u,\"events\":[", c.id, end,
              total);
  u32 seen = 0, emitted = 0;
  for (u32 k = 0; k < window; ++k) {
    const u32 s = begin + k;
    if (!matches(s)) continue;
    if (seen++ < skip) continue;
    const VdpEvent& e = g_vdp_events.entries[s & kVdpEventRingMask];
    json_printf(
        &b,
        "%s{\"seq\":%u,\"kind\":%u,\"code\":%u,\"reason\":%u,\"vbl\":%u,\"line\":%u,\"addr\":%u,"
        "\"value\":%u,\"inc\":%u,\"len\":%u,\"src\":%u}",
        emitted ? "," : "", e.seq, unsigned(e.kind), unsigned(e.code), unsigned(e.reason),
        unsigned(e.in_vblank), unsigned(e.line), unsigned(e.address), unsigned(e.value),
        unsigned(e.increment), unsigned(e.length), e.source);
    ++emitted;
  }
  json_printf(&b, "],\"emitted\":%u}", emitted);
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_z80_state(const CmdContext& c) {
  static Z80Snapshot z;
  snapshot_z80(&z);
  JsonBuffer b;
  json_buffer_init(&b);
  json_printf(&b, "{\"id\":%d,\"ok\":true,", c.id);
  // The RAM is added only when include_ram is nonzero.
  json_write_z80(&b, &z, json_get_int(c.line, "include_ram", 0));
  json_printf(&b, "}");
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_read_z80_ram(const CmdContext& c) {
  // addr and len here are plain JSON integers, not hex strings, and must lie within 8192 bytes.
  const s32 addr = json_get_int(c.line, "addr", 0);
  const s32 len = json_get_int(c.line, "len", 16);
  if (addr < 0 || len < 0 || s64(addr) + s64(len) > 8192) {
    cmd_reply_error(c.id, "addr/len out of Z80 RAM range");
    return;
  }
  static Z80Snapshot z;
  snapshot_z80(&z);
  JsonBuffer b;
  json_buffer_init(&b);
  json_printf(&b, "{\"id\":%d,\"ok\":true,\"addr\":%d,\"len\":%d,\"data\":", c.id, addr, len);
  json_hex_blob(&b, z.ram + addr, len);
  json_printf(&b, "}");
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_read_joypad_port(const CmdContext& c) {
  BusRecord& bus = g_machine.bus;
  // The port's protocol state is saved before probing it.
  const u8 data = bus.pad_data[0], th = bus.th_state[0], th_count = bus.th_count[0];
  // Writes 0x00 and then 0x40 to the port, reading it back after each write to get the two phases.
  mem_poke8(0xA10003, 0x00);
  const u8 phase0 = mem_peek8(0xA10003);
  mem_poke8(0xA10003, 0x40);
  const u8 phase1 = mem_peek8(0xA10003);
  const u8 held = g_work_ram.bytes[0xF604], press = g_work_ram.bytes[0xF605];
  // The game must never see the probe: put the protocol state back.
  bus.pad_data[0] = data;
  bus.th_state[0] = th;
  bus.th_count[0] = th_count;
  // The low 6 bits come from phase1 and bits 6 and 7 from phase0 bits 4 and 5. Phase0 0x33 with
  // phase1 0x7F gives 0x3F | 0xC0 = 0xFF. buttons is that value inverted.
  const u8 combined = u8((phase1 & 0x3F) | ((phase0 << 2) & 0xC0));
  char line[240];
  std::snprintf(line, sizeof(line),
                "{\"id\":%d,\"ok\":true,\"phase0_raw\":\"0x%02X\",\"phase1_raw\":\"0x%02X\","
                "\"combined\":\"0x%02X\","
                "\"buttons\":\"0x%02X\",\"F604_held\":\"0x%02X\",\"F605_press\":\"0x%02X\"}",
                c.id, phase0, phase1, combined, unsigned(combined ^ 0xFF), held, press);
  cmd_send_line(line);
}

void cmd_io_log(const CmdContext& c) {
  const s32 enable = json_get_int(c.line, "enable", -1);
  // The default of -1 only reports the log state; any value of 0 or more is passed on to
  // bus_io_log_set.
  if (enable >= 0) bus_io_log_set(enable);
  char line[120];
  std::snprintf(line, sizeof(line), "{\"id\":%d,\"ok\":true,\"enabled\":%d,\"logged\":%d}", c.id,
                bus_io_log_enabled(), int(bus_io_log_lines()));
  cmd_send_line(line);
}

void cmd_dispatch_miss_info(const CmdContext& c) {
  const u32* list = nullptr;
  // floor_reported_misses returns the count and points list at the addresses, which are written
  // out as unsigned ints.
  const u32 n = floor_reported_misses(&list);
  JsonBuffer b;
  json_buffer_init(&b);
  json_printf(&b,
              "{\"id\":%d,\"ok\":true,\"count\":%u,\"unique_count\":%d,\"last_addr\":%u,\"last_"
              "frame\":%llu,\"unique\":[",
              c.id, floor_call_count(), int(n), floor_last_miss(),
              (unsigned long long)floor_last_miss_frame());
  for (u32 i = 0; i < n; ++i) json_printf(&b, i ? ",%u" : "%u", list[i]);
  json_printf(&b, "]}");
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

void cmd_crash_trail(const CmdContext& c) {
  u32 blocks[64];
  u32 total = 0;
  // At most 64 blocks are copied; total may be larger than the number copied.
  const u32 n = crash_trail_copy(blocks, 64, &total);
  constexpr size_t kReplyLimit = 10365;
  JsonBuffer b;
  json_buffer_init(&b);
  json_printf(&b, "{\"id\":%d,\"ok\":true,\"total\":%u,\"blocks\":[", c.id, total);
  for (u32 i = 0; i < n; ++i) {
    const char* name = symbol_lookup_near(blocks[i]);
    char cut[121];
    // Each name is cut to 120 bytes. The escape buffer allows six characters per byte, so the cut
    // name fits after escaping.
    std::snprintf(cut, sizeof(cut), "%s", name ? name : "");
    char escaped[6 * 120 + 1];
    json_escape(escaped, sizeof(escaped), cut);
    char block[800];
    const int k = std::snprintf(block, sizeof(block), "%s{\"addr\":\"%06X\",\"name\":\"%s\"}",
                                i ? "," : "", blocks[i] & 0xFFFFFF, escaped);
    // The list stops at the first block whose text reaches 192 characters or would push the reply
    // past kReplyLimit, so what is sent is always a prefix of the trail.
    if (k >= 192 || b.length + size_t(k) > kReplyLimit) break;
    json_printf(&b, "%s", block);
  }
  json_printf(&b, "]}");
  cmd_send_buffer(c.id, &b);
  json_buffer_free(&b);
}

}  // namespace

const CmdEntry kCmdInspectCommands[] = {
    {"get_registers", cmd_get_registers},
    {"crash_trail", cmd_crash_trail},
    {"read_memory", cmd_read_memory},
    {"write_memory", cmd_write_memory},
    {"read_ram", cmd_read_ram},
    {"vblank_info", cmd_vblank_info},
    {"read_vram", cmd_read_vram},
    {"read_cram", cmd_read_cram},
    {"dump_vram", cmd_dump_vram},
    {"io_log", cmd_io_log},
    {"read_joypad_port", cmd_read_joypad_port},
    {"z80_state", cmd_z80_state},
    {"read_z80_ram", cmd_read_z80_ram},
    {"vdp_state", cmd_vdp_state},
    {"vdp_events", cmd_vdp_events},
    {"read_vsram", cmd_read_vsram},
    {"dispatch_miss_info", cmd_dispatch_miss_info},
};
// Derived from the array, so adding an entry to the table needs no other change.
const int kCmdInspectCount = int(sizeof(kCmdInspectCommands) / sizeof(kCmdInspectCommands[0]));
