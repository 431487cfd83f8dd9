/*
 * Drives the booted fixture game through gameplay_tick one frame at a time and reads back what it
 * shows: work RAM, the VDP's memories, a rendered picture and its text. Sampling state is shared
 * by the scanline callback, the bus write observer and the getters. With sampling on, every frame
 * copies work RAM and A7 at the last visible line and logs YM2612 and PSG writes, which
 * runner_sample then moves into a Sample. runner_boot must come before any frame, and
 * runner_finish restores the production table, game spec, sampling and interpreter switch.
 */
#include "tests/fixture_game/image/frame_runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/dispatch_table.h"
#include "game/spec.h"
#include "persist/state_digest.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/fnv.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/tick_types.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/m68k_interp.h"
#include "runtime/sound/audio_chips.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/vdp/palette.h"
#include "runtime/vdp/vdp.h"
#include "tests/engine/engine_harness.h"
#include "tests/fixture_game/image/fixture_game.h"

namespace fg {

namespace {
// Frames since the last runner_boot; reset there, counted only for ticks that returned 1.
u32 g_frames = 0;
// Whether runner_force_interpreter set the environment switch, so runner_finish knows to clear it.
bool g_forced = false;

struct Sampling {
  bool on = false;
  std::vector<u8> ram;
  u32 a7 = 0;
  std::vector<SoundWrite> sound;
  void (*at_picture_end)() = nullptr;
};
Sampling g_sampling;

// Runs on every scanline but acts only on the last active one, so the copy reflects the game just
// before the vertical blank interrupt.
void sample_line(void*, int line, const u32*, int) {
  if (line != vdp_active_height(&g_machine.vdp) - 1) return;
  g_sampling.ram.assign(g_work_ram.bytes, g_work_ram.bytes + sizeof g_work_ram.bytes);
  g_sampling.a7 = g_regs.a[7];
  if (g_sampling.at_picture_end) g_sampling.at_picture_end();
}

// Keeps only YM2612 port writes ($A04000-$A04003) and PSG writes ($C00011), in the order made; the
// third argument is ignored.
void observe_write(u32 address, u8 value, u32) {
  if ((address >= 0xA04000 && address <= 0xA04003) || address == 0xC00011)
    g_sampling.sound.push_back({address, value});
}
}  // namespace

void runner_force_interpreter(bool on) {
  g_forced = on;
  if (on)
    setenv("QUARVEL_FORCE_INTERP", "1", 1);
  else
    unsetenv("QUARVEL_FORCE_INTERP");
  // The switch is read when the floor resets, so it must follow the setenv or unsetenv.
  floor_reset();  // the floor reads the switch again
}

// Switching on or off also drops earlier samples and any picture-end hook.
void runner_sampling(bool on) {
  g_sampling.on = on;
  g_sampling.at_picture_end = nullptr;
  g_sampling.ram.clear();
  g_sampling.sound.clear();
  bus_set_write_observer(on ? &observe_write : nullptr);
}

void runner_at_picture_end(void (*fn)()) { g_sampling.at_picture_end = fn; }
const std::vector<u8>& runner_ram_before_vblank() { return g_sampling.ram; }
u32 runner_a7_before_vblank() { return g_sampling.a7; }
const std::vector<SoundWrite>& runner_sound_writes() { return g_sampling.sound; }
void runner_sound_writes_clear() { g_sampling.sound.clear(); }

// The vdp field packs VRAM bytes, then each CRAM word and then each VSRAM word, high byte first.
// Swapping the sound list empties it for the next sample.
Sample runner_sample(const std::string& step) {
  Sample s;
  s.step = step;
  s.hash = runner_frame_hash();
  s.ram = g_sampling.ram;
  s.a7 = g_sampling.a7;
  const VdpState& v = g_machine.vdp;
  s.vdp.assign(v.vram, v.vram + sizeof v.vram);
  for (u16 w : v.cram) s.vdp.insert(s.vdp.end(), {u8(w >> 8), u8(w)});
  for (u16 w : v.vsram) s.vdp.insert(s.vdp.end(), {u8(w >> 8), u8(w)});
  s.sound.swap(g_sampling.sound);
  return s;
}

std::string sample_difference(const Sample& a, const Sample& b) {
  if (a.hash != b.hash) return "picture";
  if (a.a7 != b.a7) return "A7";
  if (a.ram.size() != b.ram.size()) return "work RAM size";
  for (u32 i = 0; i < a.ram.size(); ++i) {
    const u32 address = 0xFF0000 + i;
    // Skips dead stack bytes between $FFF000 and a's A7; with A7 at $FFFE80, $FFF000-$FFFE7F are
    // ignored, but bytes from $FFFE80 up are still compared.
    if (address >= 0xFFF000 && address < a.a7) continue;
    if (a.ram[i] != b.ram[i]) {
      char where[48];
      std::snprintf(where, sizeof where, "work RAM $%06X: $%02X/$%02X", address, a.ram[i], b.ram[i]);
      return where;
    }
  }
  if (a.vdp != b.vdp) return "VRAM, CRAM or VSRAM";
  if (!(a.sound == b.sound))
    return "sound writes (" + std::to_string(a.sound.size()) + " and " + std::to_string(b.sound.size()) + ")";
  return "";
}

std::vector<SoundWrite> sound_from_effects_start(const std::vector<SoundWrite>& w) {
  const SoundWrite silence[4] = {{0xC00011, 0x9F}, {0xC00011, 0xBF}, {0xC00011, 0xDF}, {0xC00011, 0xFF}};
  // k is the end of a four-write window, scanned from the back. With 10 writes and the silences at
  // 5-8, the k=9 window matches and writes 5-9 are returned.
  for (size_t k = w.size(); k >= 4; --k)
    if (std::equal(silence, silence + 4, w.begin() + ptrdiff_t(k - 4)))
      return std::vector<SoundWrite>(w.begin() + ptrdiff_t(k - 4), w.end());
  return w;
}

void runner_boot(const DispatchEntry* table, u32 count, const FixtureImage* img) {
  if (!table) {
    table = kDispatchTable;
    count = kDispatchEntryCount;
  }
  eh::start(nullptr, table, count);
  audio_chips_init();
  audio_queue_reset();
  const FixtureImage& source = img ? *img : image();
  // Clearing first leaves every byte past the image zero.
  std::memset(&g_rom, 0, sizeof g_rom);
  std::memcpy(g_rom.bytes, source.bytes().data(), source.size());
  g_rom.size = u32(source.size());
  // The ROM just changed under the interpreter, so cached decodes from an earlier image must go.
  m68k_interp_flush_decode_cache();
  floor_reset();
  g_frames = 0;
}

bool runner_frames(u32 n, u16 pad1, u16 pad2) {
  FrameInput input{};
  input.pad[0] = pad1;
  input.pad[1] = pad2;
  input.active_ports = 3;
  TickCallbacks sampled{};
  sampled.scanline = &sample_line;
  for (u32 i = 0; i < n; ++i) {
    // Any result other than 1 ends the run; g_frames is not counted for that frame.
    if (gameplay_tick(&input, nullptr, g_sampling.on ? &sampled : nullptr) != 1) return false;
    ++g_frames;
  }
  return true;
}

bool runner_inputs(const std::vector<u16>& pad1_per_frame) {
  for (u16 pad : pad1_per_frame)
    if (!runner_frames(1, pad)) return false;
  return true;
}

const DispatchEntry* runner_table_replacing(std::initializer_list<RoutineSwap> swaps, u32* count) {
  // One static table including the entry after the last, copied too. Every call overwrites it, so
  // an earlier returned pointer sees the new swaps.
  static DispatchEntry table[kDispatchEntryCount + 1];
  for (u32 i = 0; i <= kDispatchEntryCount; ++i) {
    table[i] = kDispatchTable[i];
    for (const RoutineSwap& s : swaps)
      if (table[i].address == s.address) table[i].routine = s.routine;
  }
  *count = kDispatchEntryCount;
  return table;
}

bool runner_until(const std::function<bool()>& done, u32 limit) {
  for (u32 i = 0; i < limit; ++i) {
    if (done()) return true;
    if (!runner_frames(1)) return false;
  }
  // Checked once more after the last allowed frame, so a condition met by frame limit still
  // counts.
  return done();
}

u32 runner_frame_count() { return g_frames; }

void runner_finish() {
  dispatch_install_table(nullptr, 0);
  g_spec = &kGameSpec;
  if (g_sampling.on) runner_sampling(false);
  if (g_forced) runner_force_interpreter(false);
}

// Only the low 16 bits select the byte, so $FF1234 and $001234 read the same cell. Wider reads are
// big-endian.
u8 ram8(u32 a) { return g_work_ram.bytes[a & 0xFFFF]; }
u16 ram16(u32 a) { return u16(ram8(a) << 8 | ram8(a + 1)); }
u32 ram32(u32 a) { return u32(ram16(a)) << 16 | ram16(a + 2); }
void set_ram8(u32 a, u8 v) { g_work_ram.bytes[a & 0xFFFF] = v; }
void set_ram16(u32 a, u16 v) {
  set_ram8(a, u8(v >> 8));
  set_ram8(a + 1, u8(v));
}
void set_ram32(u32 a, u32 v) {
  set_ram16(a, u16(v >> 16));
  set_ram16(a + 2, u16(v));
}

std::vector<std::vector<u8>> runner_index_lines() {
  // The renderer keeps sprite flags in the state it is given: render a copy.
  auto copy = std::make_unique<VdpState>(g_machine.vdp);
  const int height = vdp_output_height(copy.get());
  std::vector<std::vector<u8>> lines;
  u8 line[kVdpLinePixels];
  for (int y = 0; y < height; ++y) {
    const int width = vdp_render_line(copy.get(), y, line);
    lines.emplace_back(line, line + width);
  }
  return lines;
}

u64 runner_frame_hash() {
  u64 h = kFnvOffsetBasis;
  for (const std::vector<u8>& l : runner_index_lines()) {
    // Mixing in each line's length keeps pictures whose pixels match but split into lines
    // differently from hashing alike.
    h = fnv1a64_u32(h, u32(l.size()));
    h = fnv1a64(h, l.data(), l.size());
  }
  return h;
}

namespace {

// The text font's glyph order: the printer's byte classes, with the
// fixture's A-Z / a-z in the game's letter bytes.
char text_char(int glyph) {
  static const char kSigns[] = "!$,.:?|-+";
  if (glyph < 0) return '#';
  // Glyphs 6 and 40 and everything above 85 fall through to '#'. For example glyph 7 gives 'G' and
  // glyph 67 gives '0'.
  if (glyph <= 5) return char('A' + glyph);
  if (glyph >= 7 && glyph <= 32) return char('G' + glyph - 7);
  if (glyph == 33) return ' ';
  if (glyph >= 34 && glyph <= 39) return char('a' + glyph - 34);
  if (glyph >= 41 && glyph <= 66) return char('g' + glyph - 41);
  if (glyph >= 67 && glyph <= 76) return char('0' + glyph - 67);
  if (glyph >= 77 && glyph <= 85) return kSigns[glyph - 77];
  return '#';
}

}  // namespace

std::string runner_text(u32 col, u32 row, u32 count, int x_shift) {
  const std::vector<std::vector<u8>> lines = runner_index_lines();
  std::string out;
  const u32 y = row * 8 + 3;
  for (u32 i = 0; i < count; ++i) {
    const int x = int((col + i) * 8) + x_shift;
    // A cell past the picture's bottom or either edge reads as '#' rather than as out of range.
    if (y >= lines.size() || x < 0 || size_t(x) + 8 > lines[y].size()) {
      out += '#';
      continue;
    }
    out += text_char(glyph_identify(&lines[y][size_t(x)]));
  }
  return out;
}

u64 runner_state_digest() { return machine_state_digest(nullptr); }

}  // namespace fg
