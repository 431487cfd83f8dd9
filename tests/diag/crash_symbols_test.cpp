// The symbol table's loader with over-long lines, and names that look like
// format directives or run long: a long line's tail never becomes a symbol,
// and names are printed as written and whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "diag/crash_report.h"
#include "runtime/bus/memory.h"
#include "runtime/common/text_escape.h"
#include "runtime/engine/registers.h"
#include "tests/support/temp_dir.h"

namespace {

class CrashSymbols : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  void TearDown() override {
    std::ofstream(dir_ / "empty.csv") << "";
    crash_report_load_symbols((dir_ / "empty.csv").c_str());
  }
  int load(const std::string& csv) {
    const std::string path = dir_ / "syms.csv";
    std::ofstream(path, std::ios::binary) << csv;
    return crash_report_load_symbols(path.c_str());
  }
  std::vector<std::pair<u32, std::string>> table() const {
    std::vector<std::pair<u32, std::string>> out;
    for (s32 i = 0; i < g_symbol_table.count; ++i)
      out.push_back({g_symbol_table.entries[i].address, g_symbol_table.entries[i].name});
    return out;
  }
  // The crash report written for the registers r, as text.
  static std::string report_of(const M68kRegisterFile& r, const char* reason) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    if (!f) return "(no memory stream)";
    crash_report_write(f, reason, &r, 0, 0, 1);
    std::fclose(f);
    std::string report(text, size);
    std::free(text);
    return report;
  }
  test_dirs::TempDir dir_{"qvl_crashsym"};
};

TEST_F(CrashSymbols, ALongLineIsReadWholeAndItsTailIsNoSymbol) {
  // 511 characters once filled the reader's buffer; what follows on the
  // same line ("ABC,bogus") would read as a symbol at $ABC if it were a line.
  std::string head = "500,name";
  const std::string blanks(511 - head.size(), ' ');
  head += blanks;
  const struct {
    std::string csv;
    std::vector<std::pair<u32, std::string>> want;
  } cases[] = {
      {"400,short\n" + head + "ABC,bogus\n600,after\n",
       {{0x400, "short"}, {0x500, "name" + blanks + "ABC"}, {0x600, "after"}}},
      // Exactly 511 characters and its line feed: nothing is lost.
      {head + "\n700,next\n", {{0x500, "name"}, {0x700, "next"}}},
      // Several buffers' worth, and a last line without a line feed.
      {head + std::string(1500, 'x') + ",FF,tail\n800,x\n" + head + "9,end",
       {{0x500, "name" + blanks + "9"},
        {0x500, "name" + blanks + std::string(1500, 'x')},
        {0x800, "x"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load(c.csv), int(c.want.size()));
    // Entries at one address come in no set order.
    std::vector<std::pair<u32, std::string>> got = table();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.want);
  }
}

// A name is shown whole in reports, however long (up to the longest text
// messages show whole), and never cut inside a character.
TEST_F(CrashSymbols, LongNamesAreShownWhole) {
  const std::string smiley = "\xF0\x9F\x98\x80";
  const std::string name121 = std::string(117, 'n') + smiley;
  std::string name3000;
  while (name3000.size() < 3000) name3000 += "\xC3\xA9" + smiley + "\x1b";
  const std::string shown3000 = EscapedText<>(name3000.c_str()).c_str();
  ASSERT_EQ(shown3000.find("..."), std::string::npos);
  ASSERT_EQ(load("400," + name121 + "\n600," + name3000 + ",more\n"), 2);
  EXPECT_EQ(table(),
            (std::vector<std::pair<u32, std::string>>{{0x400, name121}, {0x600, name3000}}));

  M68kRegisterFile r{};
  r.a[7] = 0xFF8000;
  const u8 stack[8] = {0x00, 0x00, 0x04, 0x02, 0x00, 0x00, 0x06, 0x00};
  std::memcpy(&g_work_ram.bytes[0x8000], stack, sizeof stack);
  const std::string report = report_of(r, "long names");
  std::memset(&g_work_ram.bytes[0x8000], 0, sizeof stack);
  EXPECT_NE(report.find("    [SP+$000] $000402 " + name121 + "+2\n"), std::string::npos) << report;
  EXPECT_NE(report.find("    [SP+$004] $000600 " + shown3000 + "\n"), std::string::npos) << report;
}

TEST_F(CrashSymbols, NamesArePrintedAsWritten) {
  ASSERT_EQ(load("0x400,%s%n%x%%\n0x600,100%\n"), 2);
  char out[128];
  EXPECT_EQ(symbol_format(out, sizeof out, 0x400), 16);
  EXPECT_STREQ(out, "$000400 %s%n%x%%");
  symbol_format(out, sizeof out, 0x610);
  EXPECT_STREQ(out, "$000610 100%+16");
  EXPECT_STREQ(symbol_lookup_near(0x404), "%s%n%x%%");

  // In a report's stack walk too.
  M68kRegisterFile r{};
  r.a[7] = 0xFF8000;
  g_work_ram.bytes[0x8002] = 0x04;
  g_work_ram.bytes[0x8003] = 0x02;
  const std::string report = report_of(r, "%n%n%n");
  g_work_ram.bytes[0x8002] = g_work_ram.bytes[0x8003] = 0;
  EXPECT_NE(report.find("reason: %n%n%n\n"), std::string::npos) << report;
  EXPECT_NE(report.find("    [SP+$000] $000402 %s%n%x%%+2\n"), std::string::npos) << report;
}

}  // namespace
