// Crash report text, its log file and the symbol table that names addresses.
#include "diag/crash_report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "runtime/common/output_file.h"
#include "runtime/common/text_escape.h"
#include "runtime/engine/registers.h"

SymbolTable g_symbol_table;
ExecutionTrail g_execution_trail;

namespace {

// How far past a symbol an address may lie and still be named after it: 512 bytes in reports and
// symbol_format, 256 in symbol_lookup_near.
constexpr u32 kReportReach = 512;
constexpr u32 kTrailReach = 256;
// The stack walk reads at most 256 bytes up from A7 in steps of 2 and prints at most 12
// candidates.
constexpr int kStackScanBytes = 256;
constexpr int kStackMaxCandidates = 12;

// The last entry whose address is not above a, when a lies at most reach
// bytes past it (*distance says how far); null otherwise.
const SymbolEntry* symbol_within(u32 a, u32 reach, u32* distance) {
  // Binary search for the last entry at or below a, which needs the table sorted by address; with
  // count 0, hi is -1 and the loop never runs. Example: with entries at $1000 and $1200, a = $1210
  // finds $1200 at distance $10, inside the reach, while a = $0FFF finds none.
  int lo = 0, hi = g_symbol_table.count - 1, found = -1;
  if (!g_symbol_table.entries) return nullptr;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    if (g_symbol_table.entries[mid].address <= a) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (found < 0) return nullptr;
  const SymbolEntry& e = g_symbol_table.entries[found];
  *distance = a - e.address;
  return *distance <= reach ? &e : nullptr;
}

void rule(std::FILE* out) {
  char line[75];
  std::memset(line, '=', 73);
  line[73] = '\n';
  line[74] = 0;
  std::fputs(line, out);
}

// An address as the report names it, symbol_format's text with the name
// shown whole (text_escape.h): a name cut to a fixed width could end inside
// a character and would name another routine.
void print_address(std::FILE* out, u32 address) {
  std::fprintf(out, "$%06X", address);
  u32 distance = 0;
  const SymbolEntry* e = symbol_within(address, kReportReach, &distance);
  if (!e) return;
  std::fprintf(out, " %s", EscapedText<>(e->name).c_str());
  if (distance != 0) std::fprintf(out, "+%u", distance);
}

void stack_walk(std::FILE* out, u32 a7) {
  // Only the low 16 bits of A7 are kept as the offset into work RAM, and the scan stops before a
  // 4-byte read would pass its end.
  u32 base = a7 & 0xFFFF;
  int printed = 0;
  for (int offset = 0; offset < kStackScanBytes && printed < kStackMaxCandidates; offset += 2) {
    u32 index = base + u32(offset);
    if (index + 4 > kWorkRamSize) break;
    u32 value = be_load32(&g_work_ram.bytes[index]);
    u32 target = value & 0xFFFFFF;
    // A longword counts as a return address only when it is even and its low 24 bits fall in
    // $200..$3FFFFF; others are skipped without using up one of the 12 printed slots.
    if ((value & 1) || target < 0x200 || target > 0x3FFFFF) continue;
    std::fprintf(out, "    [SP+$%03X] ", unsigned(offset));
    print_address(out, target);
    std::fputc('\n', out);
    ++printed;
  }
  if (printed == 0) std::fputs("    (no plausible return addresses found in top 256 bytes)\n", out);
}

void free_table() {
  for (s32 i = 0; i < g_symbol_table.count; ++i) std::free(g_symbol_table.entries[i].name);
  std::free(g_symbol_table.entries);
  g_symbol_table.entries = nullptr;
  g_symbol_table.count = 0;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Parses one CSV line; 1 with address and the name span when it holds a
// symbol.
int parse_symbol_line(char* line, u32* address, char** name) {
  while (*line == ' ' || *line == '\t') ++line;
  if (*line == 0 || *line == '#' || *line == '\r' || *line == '\n') return 0;
  if (std::strncmp(line, "addr,", 5) == 0 || std::strncmp(line, "address,", 8) == 0) return 0;
  char* comma = std::strchr(line, ',');
  if (!comma) return 0;
  const char* digits = line;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits += 2;
  u32 value = 0;
  // Hex digits are read up to the first non-hex character, normally the comma; digits past the
  // eighth shift the first ones out of the 32-bit value.
  for (const char* p = digits; is_hex(*p); ++p) {
    int d = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
    value = (value << 4) | u32(d);
  }
  // A value of 0 is taken only when the text starts with '0', so "start,1" (no leading hex digit,
  // value 0) is dropped while "0,start" is kept.
  if (value == 0 && line[0] != '0') return 0;
  // The name runs from after the first comma to the next comma or the line end, with trailing
  // blanks and line ends trimmed; an empty name drops the line.
  char* start = comma + 1;
  char* end = std::strchr(start, ',');
  if (!end) end = start + std::strlen(start);
  while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
    --end;
  if (end == start) return 0;
  *end = 0;
  *address = value;
  *name = start;
  return 1;
}

int compare_entries(const void* a, const void* b) {
  return symbol_compare(static_cast<const SymbolEntry*>(a), static_cast<const SymbolEntry*>(b));
}

}  // namespace

// Orders by address alone; entries sharing an address compare equal, and as qsort is not stable,
// which of them a lookup names is not fixed.
int symbol_compare(const SymbolEntry* a, const SymbolEntry* b) {
  if (a->address < b->address) return -1;
  return a->address > b->address ? 1 : 0;
}

int symbol_format(char* out, size_t size, u32 address) {
  u32 distance = 0;
  const SymbolEntry* e = symbol_within(address, kReportReach, &distance);
  if (!e) return std::snprintf(out, size, "$%06X", address);
  if (distance == 0) return std::snprintf(out, size, "$%06X %s", address, e->name);
  return std::snprintf(out, size, "$%06X %s+%u", address, e->name, distance);
}

const char* symbol_lookup_near(u32 address) {
  u32 distance = 0;
  const SymbolEntry* e = symbol_within(address, kTrailReach, &distance);
  return e ? e->name : nullptr;
}

// Returns the newest n = min(total, 64, capacity) entries, oldest first; the unsigned wrap in the
// index works because 64 divides 2^32. Example: next_index 3 and n 5 read slots 62, 63, 0, 1, 2.
u32 crash_trail_copy(u32* out, u32 capacity, u32* total) {
  const ExecutionTrail& t = g_execution_trail;
  u32 n = t.total < 64 ? t.total : 64;
  if (n > capacity) n = capacity;
  for (u32 i = 0; i < n; ++i) out[i] = t.entries[(t.next_index - n + i) & 63];
  if (total) *total = t.total;
  return n;
}

void crash_report_write(std::FILE* out, const char* reason, const M68kRegisterFile* r,
                        u32 address, int is_write, u64 frame) {
  std::fputs("\n", out);
  rule(out);
  std::fprintf(out, "  CRASH REPORT  frame=%llu  reason: %s\n", (unsigned long long)frame,
               reason ? reason : "(unspecified)");
  rule(out);
  std::fprintf(out, "  Last access: %s $%06X\n", is_write ? "WRITE" : "READ", address);
  // Without registers there is no A7, so the register and stack sections are left out.
  if (r) {
    std::fputs("\n  Registers:\n", out);
    std::fprintf(out, "    D0=$%08X D1=$%08X D2=$%08X D3=$%08X\n", r->d[0], r->d[1], r->d[2], r->d[3]);
    std::fprintf(out, "    D4=$%08X D5=$%08X D6=$%08X D7=$%08X\n", r->d[4], r->d[5], r->d[6], r->d[7]);
    std::fprintf(out, "    A0=$%08X A1=$%08X A2=$%08X A3=$%08X\n", r->a[0], r->a[1], r->a[2], r->a[3]);
    std::fprintf(out, "    A4=$%08X A5=$%08X A6=$%08X A7=$%08X (SP)\n", r->a[4], r->a[5], r->a[6],
                 r->a[7]);
    std::fprintf(out, "    SR=$%04X\n", unsigned(r->sr));
    std::fprintf(out, "\n  Stack walk (A7=$%06X, scanning for return addresses):\n",
                 r->a[7] & 0xFFFFFF);
    stack_walk(out, r->a[7]);
  }
  const ExecutionTrail& t = g_execution_trail;
  if (t.total == 0) {
    std::fputs("\n  Recent execution trail: (empty \xE2\x80\x94 rdb_on_block hooks not firing;\n", out);
    std::fputs("                            regen with --reverse-debug to populate)\n", out);
  } else {
    // Only the last 64 transitions are kept in the ring; they are printed oldest first, in the
    // same order as crash_trail_copy.
    u32 n = t.total < 64 ? t.total : 64;
    std::fprintf(out, "\n  Recent execution trail (last %u of %u block transitions):\n", n, t.total);
    for (u32 i = 0; i < n; ++i) {
      std::fprintf(out, "    [%2u] ", i);
      print_address(out, t.entries[(t.next_index - n + i) & 63]);
      std::fputc('\n', out);
    }
  }
  std::fprintf(out, "\n  Symbol table: %d entries loaded%s\n", int(g_symbol_table.count),
               g_symbol_table.count == 0 ? "  (call crash_report_load_symbols at startup)" : "");
  rule(out);
}

void crash_report(const char* reason, const M68kRegisterFile* registers, u32 address,
                  int is_write, u64 frame) {
  crash_report_write(stderr, reason, registers, address, is_write, frame);
  // Standard error is flushed first, so the report shows even if opening or writing the log fails.
  std::fflush(stderr);
  // The log sits in the process's current directory, not beside the
  // executable: it is where a user who started the runner looks first.
  std::FILE* log =
      output_stream_open("crash_report", "last_error.log", true, "cannot append to %s", nullptr);
  if (!log) return;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local;
  // Any failure in getting or formatting the local time gives the stamp "(no time)" rather than
  // leaving it unset.
  if (now == std::time_t(-1) || !localtime_r(&now, &local) ||
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0)
    std::strcpy(stamp, "(no time)");
  std::fprintf(log, "\n\n========== crash @ %s ==========\n", stamp);
  crash_report_write(log, reason, registers, address, is_write, frame);
  // The error flag is read before fclose, since a closed stream may not be asked; either failure
  // is reported with errno's text.
  const bool written = !std::ferror(log);
  if (std::fclose(log) != 0 || !written)
    std::fprintf(stderr, "[crash_report] writing last_error.log failed: %s\n", std::strerror(errno));
}

int crash_report_load_symbols(const char* path) {
  if (!path) return 0;
  char why[96];
  std::FILE* f = input_file_open(path, why, sizeof why);  // never waits on a FIFO
  if (!f) return 0;
  // The old table is freed only after the file has opened, so a failed open leaves it as it was.
  free_table();
  s32 capacity = 0;
  // Lines are read whole, however long: a line cut to a buffer would keep a
  // name cut short, perhaps inside a character, and its tail read as a line
  // of its own could pass for a symbol.
  char* line = nullptr;
  size_t line_cap = 0;
  while (getline(&line, &line_cap, f) >= 0) {
    u32 address;
    char* name;
    if (!parse_symbol_line(line, &address, &name)) continue;
    if (g_symbol_table.count == capacity) {
      // Capacity starts at 1024 entries and doubles; if realloc or strdup fails, reading stops and
      // the symbols gathered so far are kept.
      s32 grown = capacity == 0 ? 1024 : capacity * 2;
      void* p = std::realloc(g_symbol_table.entries, size_t(grown) * sizeof(SymbolEntry));
      if (!p) break;
      g_symbol_table.entries = static_cast<SymbolEntry*>(p);
      capacity = grown;
    }
    char* copy = strdup(name);
    if (!copy) break;
    g_symbol_table.entries[g_symbol_table.count++] = SymbolEntry{address, copy};
  }
  std::free(line);
  std::fclose(f);
  // Sorting gives symbol_within's binary search the order it needs; the order of lines in the file
  // is not relied on.
  if (g_symbol_table.count > 1)
    std::qsort(g_symbol_table.entries, size_t(g_symbol_table.count), sizeof(SymbolEntry),
               compare_entries);
  return g_symbol_table.count;
}
