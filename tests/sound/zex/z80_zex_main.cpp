// Runs a CP/M instruction-exerciser program (.com) through the Z80 core.
//
//   sound_z80_zex FILE.com [--expect-fail GROUP]...
//
// The program sees 64 KiB of flat RAM with itself loaded at $0100. Its
// console output goes through CALL 5: a RET sits at $0005 and the runner
// services the call when PC arrives there (C = 2: the character in E;
// C = 9: the '$'-terminated string at DE). Reaching $0000 (warm boot) ends
// the run. The output is echoed as it comes so CI logs show every group.
//
// Exit 0 only when "Tests complete" was printed and the failing groups are
// exactly the ones named with --expect-fail.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/sound/z80.h"

namespace {

constexpr u16 kLoadAddress = 0x0100;
constexpr u16 kBdosEntry = 0x0005;
constexpr u16 kStackTop = 0xF000;
// Far beyond what either exerciser needs (tens of billions of T-states);
// only a core stuck in a loop reaches it.
constexpr u64 kCycleLimit = 200'000'000'000ull;

struct CpmMachine {
  u8 ram[65536];
  std::string output;
};

u8 cpm_read(void* user, u16 address) { return static_cast<CpmMachine*>(user)->ram[address]; }
void cpm_write(void* user, u16 address, u8 value) {
  static_cast<CpmMachine*>(user)->ram[address] = value;
}
u8 cpm_port_in(Z80State*, u8) { return 0xFF; }
void cpm_port_out(Z80State*, u8, u8) {}

void cpm_putc(CpmMachine* m, char ch) {
  m->output.push_back(ch);
  std::fputc(ch, stdout);
  if (ch == '\n') std::fflush(stdout);
}

void cpm_bdos(CpmMachine* m, Z80State* z) {
  if (z->c == 2) {
    cpm_putc(m, static_cast<char>(z->e));
  } else if (z->c == 9) {
    u16 p = static_cast<u16>((z->d << 8) | z->e);
    for (int guard = 0; guard < 65536 && m->ram[p] != '$'; ++guard, p = static_cast<u16>(p + 1))
      cpm_putc(m, static_cast<char>(m->ram[p]));
  }
}

// Group names of the lines that report an error ("name....  ERROR ****").
std::vector<std::string> failed_groups(const std::string& out) {
  std::vector<std::string> groups;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line.find("ERROR") == std::string::npos) continue;
    size_t dots = line.find("....");
    std::string name = line.substr(0, dots == std::string::npos ? line.find("ERROR") : dots);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\r')) name.erase(0, 1);
    groups.push_back(name);
  }
  return groups;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.com [--expect-fail GROUP]...\n", argv[0]);
    return 2;
  }
  const char* path = argv[1];
  std::vector<std::string> expected;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--expect-fail") == 0 && i + 1 < argc) {
      expected.emplace_back(argv[++i]);
    } else {
      std::fprintf(stderr, "zex: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  static CpmMachine machine;
  std::memset(machine.ram, 0, sizeof machine.ram);
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "zex: cannot open %s (the exerciser files belong in tests/sound/data/z80)\n",
                 path);
    return 1;
  }
  size_t n = std::fread(machine.ram + kLoadAddress, 1, sizeof machine.ram - kLoadAddress, f);
  std::fclose(f);
  if (n == 0) {
    std::fprintf(stderr, "zex: %s is empty\n", path);
    return 1;
  }
  machine.ram[kBdosEntry] = 0xC9;  // RET
  machine.ram[0x0006] = static_cast<u8>(kStackTop & 0xFF);
  machine.ram[0x0007] = static_cast<u8>(kStackTop >> 8);

  Z80State z{};
  z80_core_reset(&z);
  z.mem_read = cpm_read;
  z.mem_write = cpm_write;
  z.port_in = cpm_port_in;
  z.port_out = cpm_port_out;
  z.user = &machine;
  z.pc = kLoadAddress;
  z.sp = kStackTop;

  std::printf("zex: running %s (%zu bytes)\n", path, n);
  auto t0 = std::chrono::steady_clock::now();
  u64 total_cycles = 0;
  bool finished = false;
  while (total_cycles < kCycleLimit) {
    // Stepped in chunks so the 32-bit cycle counter never wraps.
    z.cycles = 0;
    for (int k = 0; k < (1 << 20); ++k) {
      if (z.pc == kBdosEntry) {
        cpm_bdos(&machine, &z);
      } else if (z.pc == 0x0000) {
        finished = true;
        break;
      }
      z80_core_step(&z);
    }
    total_cycles += z.cycles;
    if (finished) break;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("\nzex: %llu T-states in %.1f s\n", static_cast<unsigned long long>(total_cycles),
              secs);

  int status = 0;
  if (!finished) {
    std::printf("zex: FAIL: the program did not return to $0000 within %llu T-states\n",
                static_cast<unsigned long long>(kCycleLimit));
    status = 1;
  }
  if (machine.output.find("Tests complete") == std::string::npos) {
    std::printf("zex: FAIL: no \"Tests complete\" in the output\n");
    status = 1;
  }
  std::vector<std::string> failed = failed_groups(machine.output);
  for (const std::string& g : failed) {
    bool allowed = std::find(expected.begin(), expected.end(), g) != expected.end();
    std::printf("zex: group \"%s\" failed%s\n", g.c_str(),
                allowed ? " (expected: known departure of this core)" : "");
    if (!allowed) status = 1;
  }
  for (const std::string& g : expected) {
    if (std::find(failed.begin(), failed.end(), g) == failed.end()) {
      std::printf("zex: FAIL: group \"%s\" was expected to fail but did not\n", g.c_str());
      status = 1;
    }
  }
  std::printf("zex: %s\n", status == 0 ? "PASS" : "FAIL");
  return status;
}
