// Z80 core speed on a sound-driver-like program: six IX-indexed channel
// records, sequence fetch through HL, a frequency-table lookup, memory-mapped
// chip writes, CALL/RET, PUSH/POP, DJNZ loops, an LDIR copy, and a mode-1
// interrupt handler taken once per frame. Reports emulated Z80 cycles per
// second ("z80_cycles_per_second"); real time is 3,579,545 per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/sound/z80.h"

namespace {

// A minimal assembler writing straight into a 64 KiB image: raw bytes plus
// label fixups for JR/DJNZ and 16-bit absolute operands.
struct Asm {
  std::vector<u8> image = std::vector<u8>(65536, 0);
  size_t pos = 0;
  std::map<std::string, u16> labels;
  struct Fix {
    size_t at;
    std::string label;
    bool relative;
  };
  std::vector<Fix> fixes;

  void db(std::initializer_list<u8> bytes) {
    for (u8 b : bytes) image[pos++] = b;
  }
  void label(const std::string& name) { labels[name] = static_cast<u16>(pos); }
  void rel(u8 opcode, const std::string& target) {
    image[pos++] = opcode;
    fixes.push_back({pos++, target, true});
  }
  void abs(u8 opcode, const std::string& target) {
    image[pos++] = opcode;
    fixes.push_back({pos, target, false});
    pos += 2;
  }
  void org(u16 address) { pos = address; }
  void link() {
    for (const Fix& f : fixes) {
      u16 target = labels.at(f.label);
      if (f.relative) {
        image[f.at] = static_cast<u8>(target - (f.at + 1));
      } else {
        image[f.at] = static_cast<u8>(target);
        image[f.at + 1] = static_cast<u8>(target >> 8);
      }
    }
  }
};

std::vector<u8> build_driver() {
  Asm a;
  a.db({0x31, 0x00, 0x20});  // LD SP,$2000
  a.db({0xED, 0x56});        // IM 1
  a.db({0xFB});              // EI
  a.abs(0xC3, "main");

  a.org(0x0038);  // VBlank: count frames in a 16-bit word
  a.db({0xE5, 0x2A, 0x04, 0x13, 0x23, 0x22, 0x04, 0x13, 0xE1, 0xFB, 0xC9});

  a.org(0x0060);
  a.label("main");
  a.db({0xDD, 0x21, 0x00, 0x10});  // LD IX,$1000
  a.db({0x06, 0x06});              // LD B,6
  a.label("chan_loop");
  a.db({0xC5});                    // PUSH BC
  a.db({0xDD, 0x7E, 0x00});        // LD A,(IX+0)
  a.db({0xCB, 0x7F});              // BIT 7,A
  a.rel(0x28, "next_chan");        // JR Z
  a.db({0xDD, 0x35, 0x01});        // DEC (IX+1)
  a.rel(0x20, "update_env");       // JR NZ
  a.db({0xDD, 0x6E, 0x02, 0xDD, 0x66, 0x03});  // LD L,(IX+2); LD H,(IX+3)
  a.db({0x7E, 0x23});              // LD A,(HL); INC HL
  a.db({0xFE, 0xFF});              // CP $FF
  a.rel(0x20, "note_ok");          // JR NZ
  a.db({0xDD, 0x6E, 0x04, 0xDD, 0x66, 0x05});  // loop point
  a.db({0x7E, 0x23});
  a.label("note_ok");
  a.db({0xDD, 0x77, 0x06});        // LD (IX+6),A
  a.db({0x7E, 0x23});              // LD A,(HL); INC HL
  a.db({0xDD, 0x77, 0x01});        // LD (IX+1),A
  a.db({0xDD, 0x75, 0x02, 0xDD, 0x74, 0x03});  // store the sequence pointer
  a.abs(0xCD, "write_freq");       // CALL
  a.label("update_env");
  a.db({0xDD, 0x7E, 0x07});        // LD A,(IX+7)
  a.db({0xDD, 0x86, 0x08});        // ADD A,(IX+8)
  a.rel(0x30, "env_ok");           // JR NC
  a.db({0x3E, 0xFF});              // LD A,$FF
  a.label("env_ok");
  a.db({0xDD, 0x77, 0x07});        // LD (IX+7),A
  a.db({0x0F, 0x0F, 0x0F, 0x0F});  // RRCA x4
  a.db({0xE6, 0x0F, 0xF6, 0x90});  // AND $0F; OR $90
  a.db({0x32, 0x11, 0x7F});        // LD ($7F11),A  (PSG)
  a.label("next_chan");
  a.db({0x11, 0x10, 0x00});        // LD DE,16
  a.db({0xDD, 0x19});              // ADD IX,DE
  a.db({0xC1});                    // POP BC
  a.rel(0x10, "chan_loop");        // DJNZ
  a.db({0x21, 0x00, 0x11, 0x11, 0x00, 0x12, 0x01, 0x20, 0x00});  // HL, DE, BC
  a.db({0xED, 0xB0});              // LDIR
  a.db({0x21, 0x00, 0x12, 0x06, 0x20, 0xAF});  // LD HL,$1200; LD B,32; XOR A
  a.label("sum_loop");
  a.db({0x86, 0x23});              // ADD A,(HL); INC HL
  a.rel(0x10, "sum_loop");         // DJNZ
  a.db({0x32, 0x00, 0x13});        // LD ($1300),A
  a.db({0x2A, 0x02, 0x13, 0x23, 0x22, 0x02, 0x13});  // 16-bit pass counter
  a.abs(0xC3, "main");

  a.label("write_freq");
  a.db({0xE5, 0xD5});              // PUSH HL; PUSH DE
  a.db({0xDD, 0x6E, 0x06, 0x26, 0x00, 0x29});  // HL = note * 2
  a.db({0x11, 0x00, 0x08, 0x19});  // + $0800
  a.db({0x5E, 0x23, 0x56});        // DE = (HL)
  a.db({0x3E, 0xA4, 0x32, 0x00, 0x40, 0x7A, 0x32, 0x01, 0x40});  // FM: A4 <- D
  a.db({0x3E, 0xA0, 0x32, 0x00, 0x40, 0x7B, 0x32, 0x01, 0x40});  // FM: A0 <- E
  a.db({0xD1, 0xE1, 0xC9});        // POP DE; POP HL; RET
  a.link();

  std::vector<u8>& ram = a.image;
  for (int k = 0; k < 64; ++k) {  // frequency table
    ram[0x0800 + 2 * k] = static_cast<u8>(0x40 + k * 3);
    ram[0x0801 + 2 * k] = static_cast<u8>(0x20 | (k >> 3));
  }
  for (int ch = 0; ch < 6; ++ch) {
    u16 seq = static_cast<u16>(0x0900 + ch * 0x20);
    for (int n = 0; n < 8; ++n) {
      ram[seq + 2 * n] = static_cast<u8>((ch * 7 + n * 5) & 63);
      ram[seq + 2 * n + 1] = static_cast<u8>(1 + ((n + ch) % 3));
    }
    ram[seq + 16] = 0xFF;
    u16 rec = static_cast<u16>(0x1000 + ch * 16);
    ram[rec + 0] = ch < 5 ? 0x80 : 0x00;  // one channel idle
    ram[rec + 1] = 1;
    ram[rec + 2] = static_cast<u8>(seq);
    ram[rec + 3] = static_cast<u8>(seq >> 8);
    ram[rec + 4] = static_cast<u8>(seq);
    ram[rec + 5] = static_cast<u8>(seq >> 8);
    ram[rec + 8] = static_cast<u8>(0x11 * (ch + 1));
  }
  return std::move(ram);
}

struct BenchBus {
  u8 ram[65536];
  u32 chip_writes;
};

u8 bench_read(void* user, u16 address) { return static_cast<BenchBus*>(user)->ram[address]; }
void bench_write(void* user, u16 address, u8 value) {
  auto* bus = static_cast<BenchBus*>(user);
  // Chip registers are not memory: count the writes instead.
  if ((address & 0xE000) == 0x4000 || address == 0x7F11) {
    ++bus->chip_writes;
    return;
  }
  bus->ram[address] = value;
}
u8 bench_in(Z80State*, u8) { return 0xFF; }
void bench_out(Z80State*, u8, u8) {}

void attach(Z80State* z, BenchBus* bus) {
  std::memset(z, 0, sizeof *z);
  z80_core_reset(z);
  z->mem_read = bench_read;
  z->mem_write = bench_write;
  z->port_in = bench_in;
  z->port_out = bench_out;
  z->user = bus;
  z->data_bus = 0xFF;
}

// Frames as the scheduler runs them: 262 lines of 228 cycles with the
// overshoot carried, and the interrupt line raised at line 224.
void BM_Z80DriverFrames(benchmark::State& state) {
  static BenchBus bus;
  std::vector<u8> image = build_driver();
  std::memcpy(bus.ram, image.data(), sizeof bus.ram);
  bus.chip_writes = 0;
  Z80State z;
  attach(&z, &bus);
  u64 total = 0;
  u32 carry = 0;
  for (auto _ : state) {
    for (int line = 0; line < 262; ++line) {
      z.cycles = 0;
      u32 budget = 228 - carry;
      while (z.cycles < budget) z80_core_step(&z);
      carry = z.cycles - budget;
      total += z.cycles;
      if (line == 224) z.state |= kZ80IrqLine;
    }
  }
  state.counters["z80_cycles_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  // The handler counts frames in a 16-bit word; it must keep up with the
  // emulated frames or the interrupt path was not exercised.
  u16 handled = static_cast<u16>(bus.ram[0x1304] | (bus.ram[0x1305] << 8));
  state.counters["frames_handled_mod_65536"] = handled;
  state.counters["frames_run_mod_65536"] = static_cast<double>(state.iterations() & 0xFFFF);
  state.counters["chip_writes"] = static_cast<double>(bus.chip_writes);
}
BENCHMARK(BM_Z80DriverFrames)->Unit(benchmark::kMicrosecond);

// The same program stepped without line bookkeeping: the core alone.
void BM_Z80StepLoop(benchmark::State& state) {
  static BenchBus bus;
  std::vector<u8> image = build_driver();
  std::memcpy(bus.ram, image.data(), sizeof bus.ram);
  bus.chip_writes = 0;
  Z80State z;
  attach(&z, &bus);
  u64 total = 0;
  for (auto _ : state) {
    z.cycles = 0;
    for (int k = 0; k < 10000; ++k) z80_core_step(&z);
    total += z.cycles;
  }
  state.counters["z80_cycles_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80StepLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
