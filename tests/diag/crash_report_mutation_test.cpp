// Mutated symbol files for crash reports: the loader stays inside its
// buffers, builds a sorted table of clean names the same way every time,
// keeps the table when it cannot read the file, and the reports and lookups
// work over whatever it built.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diag/crash_report.h"
#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "runtime/engine/registers.h"
#include "tests/support/mutation.h"

namespace {

using Bytes = std::vector<u8>;

// One loaded symbol copied into owned values, with field-wise equality so whole tables can be
// compared in a single ASSERT_EQ.
struct Entry {
  u32 address;
  std::string name;
  bool operator==(const Entry& o) const { return address == o.address && name == o.name; }
};

// Copies the first g_symbol_table.count entries into owned strings, so a snapshot taken here still
// holds its values after later loads rebuild the global table.
std::vector<Entry> table() {
  std::vector<Entry> out;
  for (s32 i = 0; i < g_symbol_table.count; ++i)
    out.push_back({g_symbol_table.entries[i].address, g_symbol_table.entries[i].name});
  return out;
}

// A header, a comment line and 300 data lines whose format rotates with i % 4: padded 0x hex, bare
// hex with spaced name and a third field, indented lowercase hex ending in CRLF, and an uppercase
// 0X prefix; the test expects all 300 to load.
std::string good_csv() {
  std::string csv = "address,name\n# generated names\n";
  for (u32 i = 0; i < 300; ++i) {
    char line[96];
    // Addresses rise by 0x1A6 from 0x200, so they are distinct and sorted: i = 1 gives 0x3A6 and i
    // = 299 gives 0x1EEE2.
    const u32 a = 0x200 + i * 0x1A6;
    switch (i % 4) {
      case 0: std::snprintf(line, sizeof line, "0x%06X,sub_%06X\n", a, a); break;
      case 1: std::snprintf(line, sizeof line, "%X, loc_%X , extra\n", a, a); break;
      case 2: std::snprintf(line, sizeof line, "  %06x,Name%u\r\n", a, i); break;
      default: std::snprintf(line, sizeof line, "0X%X,tbl_%u_with_a_longer_name\n", a, i); break;
    }
    csv += line;
  }
  return csv;
}

// Chooses one of three changes: a general mutation of the good bytes, a long run of
// separator-heavy characters, or one crafted line, each inserted at a random byte position.
Bytes mutate_csv(mutation::Mutator& m, const Bytes& good) {
  Bytes b = good;
  switch (m.below(3)) {
    case 0: return m.mutate(good, {});
    case 1: {  // a long line
      // The bound is size + 1 so the insertion point can also be the very end of the file.
      const size_t at = m.below(b.size() + 1);
      const size_t n = 400 + m.below(1400);
      // Fourteen characters mixing hex digits, commas, blanks, a carriage return and '#', so the
      // run can look like addresses, empty fields or comments.
      const char* alphabet = "0x1fF9,, \t\r#aZ";
      for (size_t i = 0; i < n; ++i) b.insert(b.begin() + long(at), u8(alphabet[m.below(14)]));
      return b;
    }
    default: {  // a crafted line
      static const char* const kLines[] = {
          "FFFFFFFFFFFF,wide\n", ",\n", "0x,\n", "0,\n", "0,,\n", "12345678,top\n",
          "FFFFFFFF,last\n", "0,zero\n", "  ,name\n", "0x200,dup\n", "0x200,dup2\n",
          "addr,name\n", "\t#0,x\n", "1,\t\t\r\n", "g,bad\n"};
      // The crafted lines cover an address wider than 32 bits, empty fields, duplicates of the
      // first good address 0x200, a repeated header, a tab-led comment and a non-hex address.
      const char* line = kLines[m.below(sizeof kLines / sizeof *kLines)];
      const size_t at = m.below(b.size() + 1);
      // The insertion point can fall mid-line, so a crafted line may be spliced onto its
      // neighbours.
      b.insert(b.begin() + long(at), line, line + std::strlen(line));
      return b;
    }
  }
}

class SymbolFileMutation : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(base) + "/qvl_symmut_" + std::to_string(getpid()) + ".csv";
  }
  // An empty file is written and loaded so the global table is left as an empty file builds it,
  // not as the last mutation built it, for later tests.
  void TearDown() override {
    std::remove(path_.c_str());
    write("");
    crash_report_load_symbols(path_.c_str());
    std::remove(path_.c_str());
  }
  // "wb" truncates any earlier contents; the ASSERT inside this void helper only ends the helper,
  // not the test.
  void write(const Bytes& b) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  void write(const std::string& s) { write(Bytes(s.begin(), s.end())); }
  std::string path_;
};

TEST_F(SymbolFileMutation, TablesAreSortedCleanRepeatableAndUsable) {
  const std::string csv = good_csv();
  const Bytes good(csv.begin(), csv.end());
  write(good);
  // The baseline table is kept so the end of the test can check that a clean file rebuilds it
  // exactly.
  ASSERT_EQ(crash_report_load_symbols(path_.c_str()), 300);
  const std::vector<Entry> live = table();

  // A stack in work RAM full of plausible return addresses.
  std::memset(g_work_ram.bytes, 0, kWorkRamSize);
  // 64 big-endian longwords from 0x200 in steps of 0x3A2 (0x200, 0x5A2, ...), landing among the
  // loaded symbol addresses; a7 is aimed at them for the report.
  for (u32 i = 0; i < 64; ++i) be_store32(&g_work_ram.bytes[0xFE00 + 4 * i], 0x200 + i * 0x3A2);
  M68kRegisterFile regs{};
  regs.a[7] = 0xFFFE00;
  regs.pc = 0x1234;

  // A fixed seed makes every run identical, and the "<< i" on each check names the failing
  // iteration.
  mutation::Mutator m(0x5CB01001);
  const std::string missing = path_ + ".missing";
  int loaded_total = 0;
  for (int i = 0; i < 2000; ++i) {
    const Bytes text = mutate_csv(m, good);
    write(text);
    const int n = crash_report_load_symbols(path_.c_str());
    ASSERT_EQ(n, g_symbol_table.count) << i;
    loaded_total += n;
    const std::vector<Entry> t = table();
    // Duplicate addresses such as the crafted "0x200,dup" are allowed, so order is only checked as
    // non-decreasing.
    for (size_t k = 0; k < t.size(); ++k) {
      if (k > 0) {
        ASSERT_LE(t[k - 1].address, t[k].address) << i;
      }
      const std::string& name = t[k].name;
      ASSERT_FALSE(name.empty()) << i;
      ASSERT_EQ(name.find_first_of(",\n"), std::string::npos) << name;
      const char last = name.back();
      ASSERT_TRUE(last != ' ' && last != '\t' && last != '\r') << name;
    }
    // The same file builds the same table.
    ASSERT_EQ(crash_report_load_symbols(path_.c_str()), n);
    ASSERT_EQ(table(), t) << i;
    // A file that cannot be opened keeps the table.
    ASSERT_EQ(crash_report_load_symbols(missing.c_str()), 0);
    ASSERT_EQ(table(), t) << i;
    // Lookups and reports over the table.
    char small[8];
    // Probes zero, the first good address, one past it, and the 24-bit and 32-bit tops.
    for (u32 a : {0u, 0x200u, 0x201u, 0x7FFu, 0x12345u, 0xFFFFFFu, 0xFFFFFFFFu}) {
      // Names are kept whole, as long as their lines.
      const int full = symbol_format(nullptr, 0, a);
      ASSERT_GE(full, 7);
      std::vector<char> wide(std::size_t(full) + 1);
      ASSERT_EQ(symbol_format(wide.data(), wide.size(), a), full);
      // An 8-byte buffer is filled to 7 characters plus the terminator, yet the full length is
      // still returned.
      ASSERT_EQ(symbol_format(small, sizeof small, a), full);
      ASSERT_EQ(std::strlen(small), sizeof small - 1);
      const char* near = symbol_lookup_near(a);
      if (near) {
        ASSERT_NE(std::strstr(wide.data(), near), nullptr) << wide.data();
      }
    }
    // The report's size comes from ftell after the flush, and then it is read back whole.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    crash_report_write(out, "mutation", &regs, 0xFF0000, 1, 7);
    std::fflush(out);
    const long size = std::ftell(out);
    std::rewind(out);
    std::string report(size_t(size > 0 ? size : 0), '\0');
    ASSERT_EQ(std::fread(report.data(), 1, report.size(), out), report.size());
    std::fclose(out);
    ASSERT_NE(report.find("Symbol table: " + std::to_string(n) + " entries loaded"),
              std::string::npos);
  }
  // Guards against every mutation loading nothing, which would make the checks above pass
  // trivially.
  EXPECT_GT(loaded_total, 0);
  write(good);
  ASSERT_EQ(crash_report_load_symbols(path_.c_str()), 300);
  EXPECT_EQ(table(), live);
}

}  // namespace
