// Crash report text, its log file, the symbol table and the trail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "diag/crash_report.h"
#include "runtime/common/paths.h"
#include "tests/bus/bus_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Returns the path so a call can feed the loader directly; the temporary stream is flushed and
// closed at the end of the statement, before the loader opens the file.
std::string write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Renders a report into an anonymous temporary file and reads it back. The length comes from ftell
// after writing, before the rewind. This is the text crash_report also sends to stderr, as the
// last test checks.
std::string report_text(const char* reason, const M68kRegisterFile* r, u32 address, int write,
                        u64 frame) {
  std::FILE* f = std::tmpfile();
  crash_report_write(f, reason, r, address, write, frame);
  long n = std::ftell(f);
  std::rewind(f);
  std::string out(size_t(n), '\0');
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  return out;
}

// The symbol table and the execution trail are globals that outlive a test, so each test starts by
// emptying both.
class CrashReport : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_test_reset();
    // An empty file empties the table.
    ASSERT_EQ(crash_report_load_symbols(write_file(dir_ / "empty.csv", "").c_str()), 0);
    g_execution_trail = ExecutionTrail{};
  }
  // Returns what crash_report_load_symbols returns: the number of entries kept.
  int load(const std::string& csv) {
    return crash_report_load_symbols(write_file(dir_ / "syms.csv", csv).c_str());
  }
  std::string format(u32 a) {
    char out[128];
    symbol_format(out, sizeof out, a);
    return out;
  }
  test_dirs::TempDir dir_{"qvl_crash"};
};

// Rule of 73 '=' characters that opens and closes every report and follows its header line.
const std::string kRule(73, '=');

TEST_F(CrashReport, FullTextWithoutRegisters) {
  // With no reason the header says "(unspecified)". With no register file the register and stack
  // sections are left out entirely. write = 0 prints READ.
  std::string text = report_text(nullptr, nullptr, 0xA11100, 0, 42);
  std::string expected = "\n" + kRule + "\n" +
                         "  CRASH REPORT  frame=42  reason: (unspecified)\n" + kRule + "\n" +
                         "  Last access: READ $A11100\n" +
                         "\n  Recent execution trail: (empty \xE2\x80\x94 rdb_on_block hooks not firing;\n" +
                         "                            regen with --reverse-debug to populate)\n" +
                         "\n  Symbol table: 0 entries loaded  (call crash_report_load_symbols at startup)\n" +
                         kRule + "\n";
  EXPECT_EQ(text, expected);
}

// A7 is masked to 24 bits, so $12FF8000 walks work RAM from offset $8000. A long is a candidate
// only when its low 24 bits are even and between $200 and $3FFFFF. Candidates are tried at every
// even offset, so overlapping longs count too. A symbol name is added up to 512 bytes past it.
TEST_F(CrashReport, RegistersAndStackWalk) {
  ASSERT_EQ(load("addr,name\n400,callee\n"), 1);
  M68kRegisterFile r{};
  for (int i = 0; i < 8; ++i) {
    r.d[i] = 0x10 + u32(i);
    r.a[i] = 0x20 + u32(i);
  }
  r.a[7] = 0x12FF8000;
  r.sr = 0x2704;
  be_store32(&g_work_ram.bytes[0x8000], 0x12000400);  // high byte ignored: candidate
  be_store32(&g_work_ram.bytes[0x8004], 0x00000401);  // odd
  be_store32(&g_work_ram.bytes[0x8008], 0x00400000);  // above $3FFFFF
  be_store32(&g_work_ram.bytes[0x800C], 0x000001FE);  // below $200
  be_store32(&g_work_ram.bytes[0x8010], 0x00000600);  // 512 above the symbol
  std::string text = report_text("boom", &r, 0x123456, 1, 7);
  EXPECT_NE(text.find("  CRASH REPORT  frame=7  reason: boom\n"), std::string::npos);
  EXPECT_NE(text.find("  Last access: WRITE $123456\n"), std::string::npos);
  EXPECT_NE(text.find("\n  Registers:\n    D0=$00000010 D1=$00000011 D2=$00000012 D3=$00000013\n"
                      "    D4=$00000014 D5=$00000015 D6=$00000016 D7=$00000017\n"
                      "    A0=$00000020 A1=$00000021 A2=$00000022 A3=$00000023\n"
                      "    A4=$00000024 A5=$00000025 A6=$00000026 A7=$12FF8000 (SP)\n"
                      "    SR=$2704\n"
                      "\n  Stack walk (A7=$FF8000, scanning for return addresses):\n"
                      "    [SP+$000] $000400 callee\n"
                      // Longs overlap: bytes 6-9 read $04010040.
                      "    [SP+$006] $010040\n"
                      "    [SP+$010] $000600 callee+512\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  Symbol table: 1 entries loaded\n"), std::string::npos);
}

// SP $FFFFF0 leaves 16 bytes, so the last long read starts at offset 12 and ends at $FFFF; offset
// 14 would run past the top and is not tried.
TEST_F(CrashReport, StackWalkLimits) {
  M68kRegisterFile r{};
  // Near the top of RAM only offsets 0 to 12 fit.
  r.a[7] = 0xFFFFF0;
  for (u32 off = 0; off < 16; off += 4) be_store32(&g_work_ram.bytes[0xFFF0 + off], 0x300);
  std::string text = report_text("x", &r, 0, 0, 0);
  EXPECT_NE(text.find("[SP+$00C] $000300"), std::string::npos) << text;
  EXPECT_EQ(text.find("[SP+$00E]"), std::string::npos);
  // Only the twelve lowest candidates print. The odd high words keep the
  // overlapping longs in between from being candidates.
  r.a[7] = 0xFF1000;
  // Each long is $0101xxxx, so the overlap at off + 2 has low bytes $0101, which is odd and
  // rejected. That leaves offsets 0 to $2C: exactly twelve.
  for (u32 off = 0; off < 64; off += 4)
    be_store32(&g_work_ram.bytes[0x1000 + off], 0x01011000 + off);
  text = report_text("x", &r, 0, 0, 0);
  EXPECT_NE(text.find("    [SP+$000] $011000\n    [SP+$004] $011004\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[SP+$02C] $01102C"), std::string::npos) << text;
  EXPECT_EQ(text.find("[SP+$030]"), std::string::npos);
  // Nothing plausible.
  r.a[7] = 0xFF2000;
  text = report_text("x", &r, 0, 0, 0);
  EXPECT_NE(text.find("    (no plausible return addresses found in top 256 bytes)\n"), std::string::npos);
}

// Traced: the leading blanks and the 0x prefix are skipped and " foo" keeps its leading space.
// Bare numbers are hex ("1000" is $1000). Lines with no hex digits, no comma or an empty name are
// dropped, and so is a trailing \r. "Address,Name" is not taken as a header: its hex prefix "Add"
// gives $ADD.
TEST_F(CrashReport, SymbolFileFormat) {
  const char* csv =
      "address,name\n"
      "   \t0x400 , foo , bar\n"
      "# comment\n"
      "\n"
      "1000,second\n"
      "zz,skipped\n"
      "0,reset\n"
      "800\n"
      "900,   \r\n"
      "Address,Name\n"
      "0x2000,last\r\n";
  ASSERT_EQ(load(csv), 5);
  ASSERT_EQ(g_symbol_table.count, 5);
  const u32 addresses[] = {0x000, 0x400, 0xADD, 0x1000, 0x2000};
  const char* names[] = {"reset", " foo", "Name", "second", "last"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g_symbol_table.entries[i].address, addresses[i]) << i;
    EXPECT_STREQ(g_symbol_table.entries[i].name, names[i]) << i;
  }
  // A missing file keeps the table.
  EXPECT_EQ(crash_report_load_symbols((dir_ / "missing.csv").c_str()), 0);
  EXPECT_EQ(crash_report_load_symbols(nullptr), 0);
  EXPECT_EQ(g_symbol_table.count, 5);
  // "addr," is a header too.
  EXPECT_EQ(load("addr,name\n10,a\n"), 1);
}

TEST_F(CrashReport, AddressTextAndLookups) {
  // symbol_format adds "name+offset" up to 512 bytes past the nearest lower symbol.
  // symbol_lookup_near answers only within 256 bytes.
  ASSERT_EQ(load("1000,alpha\n800,beta\n"), 2);  // sorted on load
  struct Case {
    u32 address;
    const char* text;
    const char* near;
  };
  const Case cases[] = {
      {0x000700, "$000700", nullptr},  // below the first symbol
      {0x000800, "$000800 beta", "beta"},
      {0x000900, "$000900 beta+256", "beta"},
      {0x000901, "$000901 beta+257", nullptr},
      {0x000A00, "$000A00 beta+512", nullptr},
      {0x000A01, "$000A01", nullptr},
      {0x001004, "$001004 alpha+4", "alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format(c.address), c.text);
    const char* near = symbol_lookup_near(c.address);
    if (c.near)
      EXPECT_STREQ(near, c.near);
    else
      EXPECT_EQ(near, nullptr);
  }
  char small[8];
  // Like snprintf, the return value is the full length of "$000800 beta" (12). The 8-byte buffer
  // keeps the 7 characters that fit plus the terminator.
  EXPECT_EQ(symbol_format(small, sizeof small, 0x800), 12);
  EXPECT_STREQ(small, "$000800");
  load("");
  EXPECT_EQ(format(0x800), "$000800");
  EXPECT_EQ(symbol_lookup_near(0x800), nullptr);
}

// The trail is a 64-entry ring whose next_index wraps with & 63, and total counts every entry ever
// recorded.
TEST_F(CrashReport, TrailCopyAndReport) {
  u32 out[64];
  u32 total = 99;
  EXPECT_EQ(crash_trail_copy(out, 64, &total), 0u);
  EXPECT_EQ(total, 0u);
  for (u32 i = 0; i < 70; ++i) {
    g_execution_trail.entries[g_execution_trail.next_index] = 0x1000 + i;
    g_execution_trail.next_index = (g_execution_trail.next_index + 1) & 63;
    ++g_execution_trail.total;
  }
  // Copies the newest entries, oldest first. For 70 entries and room for 3 that is 67 to 69. Room
  // for 100 is clamped to 64, giving 6 to 69; a null total pointer is accepted.
  EXPECT_EQ(crash_trail_copy(out, 3, &total), 3u);
  EXPECT_EQ(total, 70u);
  EXPECT_EQ(out[0], 0x1000u + 67);
  EXPECT_EQ(out[2], 0x1000u + 69);
  EXPECT_EQ(crash_trail_copy(out, 100, nullptr), 64u);
  EXPECT_EQ(out[0], 0x1000u + 6);
  std::string text = report_text("t", nullptr, 0, 0, 0);
  EXPECT_NE(text.find("\n  Recent execution trail (last 64 of 70 block transitions):\n"
                      "    [ 0] $001006\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    [63] $001045\n"), std::string::npos);
}

// crash_report prints the report to stderr and appends it to last_error.log in the current
// directory. The test therefore runs inside the temp directory and restores the old one before
// checking anything.
TEST_F(CrashReport, AppendsTheSameReportToTheLogInTheCurrentDirectory) {
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  M68kRegisterFile r{};
  r.a[7] = 0xFF0000;
  testing::internal::CaptureStderr();
  crash_report("first", &r, 0x10, 0, 1);
  std::string err1 = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  crash_report("second", nullptr, 0x20, 1, 2);
  std::string err2 = testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(old_cwd), 0);
  EXPECT_EQ(err1, report_text("first", &r, 0x10, 0, 1));
  std::string log = read_file(dir_ / "last_error.log");
  // Two blocks, each a dated header and the very same report.
  size_t h1 = log.find("\n\n========== crash @ ");
  ASSERT_EQ(h1, 0u) << log;
  size_t e1 = log.find(" ==========\n", h1 + 2);
  ASSERT_NE(e1, std::string::npos);
  std::string stamp = log.substr(h1 + 21, e1 - (h1 + 21));
  EXPECT_EQ(stamp.size(), 19u) << stamp;  // "%Y-%m-%d %H:%M:%S"
  size_t start1 = e1 + 12;
  ASSERT_EQ(log.compare(start1, err1.size(), err1), 0);
  size_t h2 = start1 + err1.size();
  ASSERT_EQ(log.compare(h2, 21, "\n\n========== crash @ "), 0);
  size_t e2 = log.find(" ==========\n", h2 + 2);
  EXPECT_EQ(log.substr(e2 + 12), err2);
}

}  // namespace
