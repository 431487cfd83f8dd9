/*
 * Runs a routine twice from one captured start state, once natively through call_with_frame and
 * once in the 68000 interpreter, and reports the first difference between the two captured end
 * states. run() first walks the fixture's path for its 68000 time and rolls the machine back. It
 * then runs the native side and checks its charges against the path under the statement held in
 * s_path, captures, restores the start and runs the interpreter. State covers registers, work RAM,
 * the whole machine record and queued sound writes, but not g_sched, which leave_context() resets
 * between sides. load() must come before any run.
 */
#include "tests/game/support/diff_harness.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/dispatch_table.h"
#include "game/spec.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/common/le.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/floor.h"
#include "runtime/vdp/vdp.h"
#include "tests/game/support/path_timing.h"

#include <gtest/gtest.h>

namespace dh {
namespace {

// One slot more than the entry count holds the terminator copied from kDispatchTable.
// production_without and production_with both fill this array, so each call rewrites what the
// previous call returned.
DispatchEntry s_table[kDispatchEntryCount + 1];

// What the current test states about native against path cycles.
struct PathAllowance {
  bool off = false;
  s64 difference = 0;
  const char* why = nullptr;
};
// Default is checked with no difference, so native_cycles must equal path_cycles exactly;
// PathDifference and PathCheckOff swap this value in and out.
PathAllowance s_path;

// Negative path_cycles means the walk found no time, reported with the pc where it stopped.
// Otherwise native must equal path plus the stated difference: path 258 with a stated -4 expects
// native 254. The floor, wait and layout figures appear only in the message, not in the
// comparison.
void check_path(u32 entry, const Outcome& o, u32 unknown_pc) {
  if (s_path.off) return;
  if (o.path_cycles < 0) {
    ADD_FAILURE() << "entry $" << std::hex << std::uppercase << entry
                  << ": no 68000 path time (the walk stopped at $" << unknown_pc << ")";
    return;
  }
  const s64 expected = o.path_cycles + s_path.difference;
  if (s64(o.native_cycles) == expected) return;
  ADD_FAILURE() << "entry $" << std::hex << std::uppercase << entry << std::dec
                << ": native charges " << o.native_cycles << ", 68000 path " << o.path_cycles
                << " (floor-run callees " << o.path_floor_cycles << ", transfer stalls "
                << o.path_wait_cycles << "; layout jumps and fills left out "
                << o.path_layout_cycles << ")"
                << (s_path.why ? " + stated difference " : "")
                << (s_path.why ? std::to_string(s_path.difference) : std::string())
                << (s_path.why ? std::string(" (") + s_path.why + ")" : std::string());
}

// Named regions of the machine record, for readable differences.
struct Region {
  const char* name;
  size_t offset;
  size_t size;
};

// Each Region's offset is absolute within MachineRecord: the sub-record's offset plus the field's
// offset inside it.
#define VDP_FIELD(f) \
  { "vdp." #f, offsetof(MachineRecord, vdp) + offsetof(VdpState, f), sizeof(VdpState::f) }
#define BUS_FIELD(f) \
  { "bus." #f, offsetof(MachineRecord, bus) + offsetof(BusRecord, f), sizeof(BusRecord::f) }

// Searched in order; the z80 entry names the whole Z80 state as one region.
const Region kRegions[] = {
    VDP_FIELD(vram),        VDP_FIELD(cram),          VDP_FIELD(vsram),
    VDP_FIELD(reg),         VDP_FIELD(cmd_pending),   VDP_FIELD(code),
    VDP_FIELD(address),     VDP_FIELD(in_vblank),     VDP_FIELD(hblank_flag),
    VDP_FIELD(dma_busy),    VDP_FIELD(sprite_overflow), VDP_FIELD(sprite_collision),
    VDP_FIELD(vint_occurred), VDP_FIELD(hint_counter), VDP_FIELD(line),
    VDP_FIELD(fill_pending), BUS_FIELD(z80_ram),      BUS_FIELD(bank),
    BUS_FIELD(busreq),      BUS_FIELD(reset_off),     BUS_FIELD(reset_pending),
    BUS_FIELD(ym_latch),    BUS_FIELD(ym_reg26),      BUS_FIELD(ym_reg27),
    BUS_FIELD(ym_status),   BUS_FIELD(timerb_running), BUS_FIELD(timerb_next),
    BUS_FIELD(timerb_period), BUS_FIELD(port_buttons), BUS_FIELD(six_button),
    BUS_FIELD(th_count),    BUS_FIELD(th_state),      BUS_FIELD(pad_data),
    BUS_FIELD(port3_data),  BUS_FIELD(pad_control),   BUS_FIELD(io_version),
    BUS_FIELD(sram),        BUS_FIELD(sram_start),    BUS_FIELD(sram_end),
    BUS_FIELD(sram_length), BUS_FIELD(sram_present),  BUS_FIELD(sram_enabled),
    {"z80", offsetof(MachineRecord, z80), sizeof(Z80State)},
};

#undef VDP_FIELD
#undef BUS_FIELD

// First region containing the offset wins. Regions over 4 bytes get an index, so byte $123 into
// vram reads "vdp.vram[$0123]"; offsets in no region read as "machine+$" plus the raw offset.
void region_name(size_t offset, char* out, size_t size) {
  for (const Region& r : kRegions)
    if (offset >= r.offset && offset < r.offset + r.size) {
      if (r.size > 4)
        std::snprintf(out, size, "%s[$%04X]", r.name, unsigned(offset - r.offset));
      else
        std::snprintf(out, size, "%s", r.name);
      return;
    }
  std::snprintf(out, size, "machine+$%05X", unsigned(offset));
}

// The pointer words of the VDP record are the same on both sides and not
// part of the emulated state.
bool machine_byte_compared(size_t offset) {
  // Every byte from VdpState's dma_read field to the end of VdpState, and the bus record's
  // VdpState pointer, are skipped; all other bytes are compared.
  const size_t lo = offsetof(MachineRecord, vdp) + offsetof(VdpState, dma_read);
  const size_t hi = offsetof(MachineRecord, vdp) + sizeof(VdpState);
  const size_t bus_ptr = offsetof(MachineRecord, bus) + offsetof(BusRecord, vdp);
  if (offset >= lo && offset < hi) return false;
  if (offset >= bus_ptr && offset < bus_ptr + sizeof(VdpState*)) return false;
  return true;
}

void push_long(u32 v) {
  // Predecrement then write at the new A7, as a 68000 long push does.
  g_regs.a[7] -= 4;
  mem_poke32(g_regs.a[7], v);
}

// The RTE's pops, made by hand after an interpreter exception run.
void finish_rte() {
  // SR word sits at A7 and the long PC at A7+2, so A7 ends 6 bytes higher.
  g_regs.sr = mem_peek16(g_regs.a[7]);
  g_regs.a[7] += 2;
  g_regs.pc = mem_peek32(g_regs.a[7]);
  g_regs.a[7] += 4;
}

void enter_irq_context() {
  // Both counters start at zero and the interrupt one is marked active.
  g_sched.unwind_main = 0;
  g_sched.unwind_irq = 0;
  g_sched.unwind_active_is_irq = 1;
}

void leave_context() {
  // g_sched is not part of State, so these fields must be reset here or the second side would
  // inherit the first side's unwind counters, carry and frame chain.
  g_sched.unwind_main = 0;
  g_sched.unwind_irq = 0;
  g_sched.unwind_active_is_irq = 0;
  g_sched.tail_stack_carry = 0;
  dispatch_frames_set_head(nullptr);
}

void native_once(NativeRoutine native, Kind kind) {
  // The return address goes on before the call so the native routine sees A7 as a JSR leaves it;
  // the carry is cleared just before the call.
  if (kind == Kind::kSubroutine) push_long(kReturnAddress);
  if (kind == Kind::kInterrupt) enter_irq_context();
  g_sched.tail_stack_carry = 0;
  call_with_frame(native);
  leave_context();
}

}  // namespace

PathDifference::PathDifference(s64 native_minus_path, const char* why)
    : off_(s_path.off), difference_(s_path.difference), why_(s_path.why) {
  EXPECT_TRUE(why && *why) << "a path difference needs its reason";
  s_path = PathAllowance{false, native_minus_path, why};
}
PathDifference::~PathDifference() { s_path = PathAllowance{off_, difference_, why_}; }

PathCheckOff::PathCheckOff(const char* why, bool when)
    : off_(s_path.off), difference_(s_path.difference), why_(s_path.why) {
  EXPECT_TRUE(why && *why) << "switching the path check off needs a reason";
  // With when false nothing changes, and the destructor writes back the same values.
  if (when) s_path = PathAllowance{true, 0, why};
}
PathCheckOff::~PathCheckOff() { s_path = PathAllowance{off_, difference_, why_}; }

bool path_check_off() { return s_path.off; }
s64 path_stated_difference() { return s_path.difference; }
const char* path_statement() { return s_path.why; }

void load(const FixtureImage& image, const DispatchEntry* table, u32 count) {
  // The whole ROM is zeroed first, so bytes past the image read as zero. The decode cache is
  // flushed because the ROM contents changed.
  std::memset(&g_rom, 0, sizeof g_rom);
  std::memcpy(g_rom.bytes, image.bytes().data(), image.size());
  g_rom.size = u32(image.size());
  m68k_interp_flush_decode_cache();
  g_interp = InterpState{};
  g_jump_targets.count = 0;
  machine_init();
  std::memset(&g_work_ram, 0, sizeof g_work_ram);
  g_regs = M68kRegisterFile{};
  // Registers are cleared whole, then A7 and SR are set; other registers start at zero.
  g_regs.a[7] = kStackTop;
  g_regs.sr = 0x2700;
  scheduler_state_reset();
  audio_queue_reset();
  dispatch_frames_set_head(nullptr);
  g_spec = &kGameSpec;
  if (table)
    dispatch_install_table(table, count);
  else
    dispatch_install_table(nullptr, 0);
  floor_reset();
}

const DispatchEntry* production_without(std::initializer_list<u32> absent, u32* count) {
  // Inclusive bound copies the terminator too. Only entries that had a routine are nulled; listed
  // addresses not in the table are ignored. The count excludes the terminator.
  for (u32 i = 0; i <= kDispatchEntryCount; ++i) {
    s_table[i] = kDispatchTable[i];
    for (u32 a : absent)
      if (s_table[i].address == a && s_table[i].routine) s_table[i].routine = nullptr;
  }
  *count = kDispatchEntryCount;
  return s_table;
}

const DispatchEntry* production_with(std::initializer_list<DispatchEntry> replaced, u32* count) {
  // Every entry whose address matches takes the given routine, even one that had none.
  // Replacements with no matching address are dropped, not added.
  for (u32 i = 0; i <= kDispatchEntryCount; ++i) {
    s_table[i] = kDispatchTable[i];
    for (const DispatchEntry& r : replaced)
      if (s_table[i].address == r.address) s_table[i].routine = r.routine;
  }
  *count = kDispatchEntryCount;
  return s_table;
}

void push_args(std::initializer_list<u32> args) {
  const u32* end = args.end();
  // Walks backwards, so {a, b} pushes b then a. After the return address is pushed, a is at 4(A7)
  // and b at 8(A7).
  for (const u32* p = end; p != args.begin();) push_long(*--p);
}

void capture(State* out) {
  out->regs = g_regs;
  std::memcpy(&out->ram, &g_work_ram, sizeof g_work_ram);
  std::memcpy(&out->machine, &g_machine, sizeof g_machine);
  out->sound.clear();
  // Entries are peeked, not consumed, so capturing leaves the queue as it was.
  const u64 n = audio_queue_pending();
  for (u64 i = 0; i < n; ++i) {
    AudioWriteEntry e{};
    audio_queue_peek(i, &e);
    out->sound.push_back(e);
  }
}

void restore(const State& s) {
  g_regs = s.regs;
  std::memcpy(&g_work_ram, &s.ram, sizeof g_work_ram);
  std::memcpy(&g_machine, &s.machine, sizeof g_machine);
  // The queue is emptied before refilling, so writes queued after the capture are discarded.
  audio_queue_reset();
  if (!s.sound.empty()) audio_queue_push_many(s.sound.data(), s.sound.size());
}

// Checks in a fixed order (D, A, SR, USP, PC, work RAM, machine bytes, sound) and returns only the
// first mismatch. For example, D3 native 5 and interpreter 6 gives "D3: native $00000005,
// interpreter $00000006".
std::string compare(const State& n, const State& i, bool compare_pc) {
  char b[160];
  auto line = [&b](const char* what, u32 nv, u32 iv, int digits) {
    std::snprintf(b, sizeof b, "%s: native $%0*X, interpreter $%0*X", what, digits, nv, digits, iv);
    return std::string(b);
  };
  char name[64];
  for (int r = 0; r < 8; ++r)
    if (n.regs.d[r] != i.regs.d[r]) {
      std::snprintf(name, sizeof name, "D%d", r);
      return line(name, n.regs.d[r], i.regs.d[r], 8);
    }
  for (int r = 0; r < 8; ++r)
    if (n.regs.a[r] != i.regs.a[r]) {
      std::snprintf(name, sizeof name, "A%d", r);
      return line(name, n.regs.a[r], i.regs.a[r], 8);
    }
  if (n.regs.sr != i.regs.sr) return line("SR", n.regs.sr, i.regs.sr, 4);
  if (n.regs.usp != i.regs.usp) return line("USP", n.regs.usp, i.regs.usp, 8);
  // Only the low 24 bits are compared, so differences in the top byte are ignored.
  if (compare_pc && (n.regs.pc & 0xFFFFFF) != (i.regs.pc & 0xFFFFFF))
    return line("PC", n.regs.pc, i.regs.pc, 6);
  for (u32 a = 0; a < kWorkRamSize; ++a)
    if (n.ram.bytes[a] != i.ram.bytes[a]) {
      // RAM index a is shown at its bus address, so index $0010 appears as $FF0010.
      std::snprintf(name, sizeof name, "work RAM $%06X", 0xFF0000 | a);
      return line(name, n.ram.bytes[a], i.ram.bytes[a], 2);
    }
  const u8* nm = reinterpret_cast<const u8*>(&n.machine);
  const u8* im = reinterpret_cast<const u8*>(&i.machine);
  for (size_t o = 0; o < sizeof(MachineRecord); ++o)
    if (nm[o] != im[o] && machine_byte_compared(o)) {
      region_name(o, name, sizeof name);
      return line(name, nm[o], im[o], 2);
    }
  // Pairs are compared up to the shorter list first; a differing count is reported only when the
  // shared part matches.
  const size_t common = n.sound.size() < i.sound.size() ? n.sound.size() : i.sound.size();
  for (size_t k = 0; k < common; ++k) {
    const AudioWriteEntry& x = n.sound[k];
    const AudioWriteEntry& y = i.sound[k];
    if (x.port != y.port || x.value != y.value) {
      std::snprintf(b, sizeof b,
                    "sound write %zu: native port %u value $%02X, interpreter port %u value $%02X",
                    k, x.port, x.value, y.port, y.value);
      return b;
    }
  }
  if (n.sound.size() != i.sound.size()) {
    std::snprintf(b, sizeof b, "sound writes: native %zu, interpreter %zu", n.sound.size(),
                  i.sound.size());
    return b;
  }
  return "";
}

Outcome run(u32 entry, NativeRoutine native, Kind kind) {
  Outcome o;
  auto start = std::make_shared<State>();
  capture(start.get());
  u32 unknown_pc = 0;

  {
    // The walk starts from the same stack the real runs see. The VDP event sequence is saved and
    // put back, and leave_context and restore undo everything else the walk changed, so both real
    // runs start from the captured state.
    if (kind == Kind::kSubroutine) push_long(kReturnAddress);
    const u32 events = g_vdp_events.next_seq;  // the tests' port logs see two runs
    const PathTime t = path_time(entry, kind == Kind::kInterrupt ? PathEnd::kRte
                                        : kind == Kind::kJump    ? PathEnd::kTailTarget
                                                                 : PathEnd::kRts);
    o.path_cycles = t.cycles;
    o.path_floor_cycles = t.floor_cycles;
    o.path_wait_cycles = t.wait_cycles;
    o.path_layout_cycles = t.layout_cycles;
    unknown_pc = t.unknown_pc;
    g_vdp_events.next_seq = events;
    leave_context();
    restore(*start);
  }

  const u32 before = g_sched.frame_cycles;
  native_once(native, kind);
  // Unsigned subtraction of the frame counter gives the native run's charges, callees included.
  o.native_cycles = g_sched.frame_cycles - before;
  // The report line is printed before the check and also when the check is off.
  if (std::getenv("QVL_PATHDIFF_REPORT") && s64(o.native_cycles) != o.path_cycles)
    std::fprintf(stderr,
                 "[PATHDIFF] entry $%06X native %u path %lld floor %lld wait %lld layout %lld %s\n",
                 entry, o.native_cycles, (long long)o.path_cycles, (long long)o.path_floor_cycles,
                 (long long)o.path_wait_cycles, (long long)o.path_layout_cycles,
                 s_path.why ? s_path.why : "-");
  check_path(entry, o, unknown_pc);
  o.native = std::make_shared<State>();
  capture(o.native.get());

  restore(*start);
  const u32 ibefore = g_sched.frame_cycles;
  // The interpreter starts from the same captured state. For an interrupt, the RTE pops are made
  // only when the run finished, and PC is then compared.
  if (kind == Kind::kSubroutine) push_long(kReturnAddress);
  if (kind == Kind::kInterrupt) {
    enter_irq_context();
    o.interp_status = m68k_interp_run_exception(entry);
    if (o.interp_status == kInterpDone) finish_rte();
  } else {
    u32 exit_pc = 0;
    o.interp_status = m68k_interp_run_subroutine(entry, &exit_pc);
    o.interp_exit_pc = exit_pc;
  }
  leave_context();
  o.interp_cycles = g_sched.frame_cycles - ibefore;
  o.interp = std::make_shared<State>();
  capture(o.interp.get());

  char b[96];
  // A status other than done takes precedence, then a subroutine returning elsewhere than
  // kReturnAddress, then the state comparison. For kJump the exit pc is not checked.
  if (o.interp_status != kInterpDone) {
    std::snprintf(b, sizeof b, "interpreter run ended with status %d at $%06X", o.interp_status,
                  g_interp.halt_pc);
    o.difference = b;
  } else {
    if (kind == Kind::kSubroutine && o.interp_exit_pc != kReturnAddress) {
      std::snprintf(b, sizeof b, "interpreter returned to $%06X", o.interp_exit_pc);
      o.difference = b;
    } else
      o.difference = compare(*o.native, *o.interp, kind == Kind::kInterrupt);
  }
  // The interpreter's end state survives only in o.interp; the machine continues from the native
  // side.
  restore(*o.native);
  return o;
}

u32 run_native(NativeRoutine native, Kind kind) {
  const u32 before = g_sched.frame_cycles;
  native_once(native, kind);
  return g_sched.frame_cycles - before;
}

// The address is masked to 16 bits, so $FF1234 and $1234 reach the same byte. Wider reads are
// big-endian: bytes 12 34 read as $1234.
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

}  // namespace dh
