// Input scripts: the parser's accepted and refused lines, loading whole
// files (long lines, limits, failures), and the per-frame player driven with
// stand-in memory accessors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "diag/input_script.h"
#include "tests/support/temp_dir.h"

// Every allocation of the test program is counted, so that a test can tell
// whether the step made any.
static long g_allocations = 0;
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// ---------------------------------------------------------------------------
// Stand-in memory: 64 KiB by the low 16 bits, with a record of every poke.
u8 g_mem[0x10000];
std::vector<std::string> g_pokes;

u8 fake_peek8(u32 a) { return g_mem[a & 0xFFFF]; }
u16 fake_peek16(u32 a) { return u16(g_mem[a & 0xFFFF] << 8 | g_mem[(a + 1) & 0xFFFF]); }
void fake_poke8(u32 a, u8 v) {
  g_mem[a & 0xFFFF] = v;
  char t[48];
  std::snprintf(t, sizeof t, "8 %08X %02X", a, v);
  g_pokes.push_back(t);
}
void fake_poke16(u32 a, u16 v) {
  g_mem[a & 0xFFFF] = u8(v >> 8);
  g_mem[(a + 1) & 0xFFFF] = u8(v);
  char t[48];
  std::snprintf(t, sizeof t, "16 %08X %04X", a, v);
  g_pokes.push_back(t);
}
void fake_poke32(u32 a, u32 v) {
  for (int i = 0; i < 4; ++i) g_mem[(a + u32(i)) & 0xFFFF] = u8(v >> (24 - 8 * i));
  char t[48];
  std::snprintf(t, sizeof t, "32 %08X %08X", a, v);
  g_pokes.push_back(t);
}

void step(u32 frame) {
  input_script_step(frame, fake_peek8, fake_peek16, fake_poke8, fake_poke16, fake_poke32);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class InputScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    std::memset(g_mem, 0, sizeof g_mem);
    g_pokes.clear();
    input_script_load(nullptr);  // resets everything
  }
  void TearDown() override { input_script_load(nullptr); }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Loads text as a script; the load's standard-error output in *err.
  int load(const std::string& text, std::string* err = nullptr) {
    const std::string path = write("s.txt", text);
    testing::internal::CaptureStderr();
    const int ok = input_script_load(path.c_str());
    const std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return ok;
  }
  test_dirs::TempDir dir_{"qvl_script"};
};

// ---------------------------------------------------------------------------
// One line at a time.

struct ParseCase {
  const char* line;
  int accepted;
  s32 kind;  // -1: nothing stored
  u32 operand1, operand2;
  u8 buttons;
  const char* path;
  const char* message;  // standard error, exactly
};

const ParseCase kParseCases[] = {
    // Empty and comment lines are accepted and store nothing.
    {"", 1, -1, 0, 0, 0, "", ""},
    {" \t\r\v\f ", 1, -1, 0, 0, 0, "", ""},
    {"   # just a comment", 1, -1, 0, 0, 0, "", ""},
    // Numbers: base 0 (decimal, 0x hex, leading-0 octal); the digits must
    // make up the whole operand, and a count must fit 32 bits and not be
    // negative.
    {"WAIT 10", 1, kScriptWait, 10, 0, 0, "", ""},
    {"wait 010", 1, kScriptWait, 8, 0, 0, "", ""},
    {"Wait 0x10", 1, kScriptWait, 16, 0, 0, "", ""},
    {"WAIT 0X1f", 1, kScriptWait, 31, 0, 0, "", ""},
    {"WAIT 08", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT 08 (\"08\" is not a number: a leading 0 makes it octal)\n"},
    {"WAIT 12abc", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: WAIT 12abc (\"12abc\" is not a number)\n"},
    {"WAIT 0x", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: WAIT 0x (\"0x\" is not a number)\n"},
    {"WAIT abc", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT abc (\"abc\" is not a number)\n"},
    {"WAIT -", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT - (\"-\" is not a number)\n"},
    {"EXIT zz", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: EXIT zz (\"zz\" is not a number)\n"},
    {"PRESS A x5", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: PRESS A x5 (\"x5\" is not a number)\n"},
    {"MOUSE 1 y", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: MOUSE 1 y (\"y\" is not a number)\n"},
    {"MOUSE x 1", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: MOUSE x 1 (\"x\" is not a number)\n"},
    {"WAIT +7", 1, kScriptWait, 7, 0, 0, "", ""},
    {"WAIT -0", 1, kScriptWait, 0, 0, 0, "", ""},
    {"WAIT -1", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: WAIT -1 (a frame count cannot be negative)\n"},
    {"WAIT -5", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: WAIT -5 (a frame count cannot be negative)\n"},
    {"WAIT 4294967295", 1, kScriptWait, 0xFFFFFFFFu, 0, 0, "", ""},
    {"WAIT 4294967296", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT 4294967296 (\"4294967296\" does not fit 32 bits)\n"},
    {"WAIT 0x1FFFFFFFF", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT 0x1FFFFFFFF (\"0x1FFFFFFFF\" does not fit 32 bits)\n"},
    {"WAIT 99999999999999999999999", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT 99999999999999999999999 (\"99999999999999999999999\" does not fit 32 bits)\n"},
    {"WAIT 5 # five frames", 1, kScriptWait, 5, 0, 0, "", ""},
    // Buttons, bound to the current player (0 here).
    {"HOLD a", 1, kScriptHold, 0, 0, 0x40, "", ""},
    {"hold Start", 1, kScriptHold, 0, 0, 0x80, "", ""},
    // More operands than a directive takes are an error, not ignored.
    {"HOLD up extra words", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: HOLD up extra words (too many operands)\n"},
    {"PRESS RIGHT START 2", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: PRESS RIGHT START 2 (too many operands)\n"},
    {"WAIT DOWN 29", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT DOWN 29 (too many operands)\n"},
    {"SCREENSHOT my shot.png", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: SCREENSHOT my shot.png (too many operands)\n"},
    {"EXIT 0 1", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: EXIT 0 1 (too many operands)\n"},
    {"CLICK RIGHT now", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: CLICK RIGHT now (too many operands)\n"},
    {"WRITE_RAM8 FF0000 1 2 3", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WRITE_RAM8 FF0000 1 2 3 (too many operands)\n"},
    // A word that is no button is named, with the names there are.
    {"HOLD X", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: HOLD X (\"X\" is not a button: UP, DOWN, LEFT, RIGHT, A, B, C or START)\n"},
    {"  HOLD mode   # six-button only", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: HOLD mode (\"mode\" is not a button: UP, DOWN, LEFT, RIGHT, A, B, C or START)\n"},
    {"PRESS Q 5", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: PRESS Q 5 (\"Q\" is not a button: UP, DOWN, LEFT, RIGHT, A, B, C or START)\n"},
    {"RELEASE", 1, kScriptRelease, 0, 0, 0xFF, "", ""},
    {"release Down", 1, kScriptRelease, 0, 0, 0x02, "", ""},
    {"RELEASE foo", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: RELEASE foo (\"foo\" is not a button: UP, DOWN, LEFT, RIGHT, A, B, C or START)\n"},
    {"PRESS B 5", 1, kScriptPress, 0, 5, 0x10, "", ""},
    {"PRESS c 0x20", 1, kScriptPress, 0, 32, 0x20, "", ""},
    {"PRESS right 0", 1, kScriptPress, 0, 0, 0x08, "", ""},
    {"PRESS B -3", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: PRESS B -3 (a frame count cannot be negative)\n"},
    {"PRESS B 5x", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: PRESS B 5x (\"5x\" is not a number)\n"},
    // Memory directives take hexadecimal operands; a value must fit the
    // directive's size (a negative one as its two's complement there).
    {"ASSERT_RAM8 FF9D22 FF", 1, kScriptAssertRam8, 0xFF9D22, 0xFF, 0, "", ""},
    {"ASSERT_RAM8 FF9D22 1FF", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: ASSERT_RAM8 FF9D22 1FF (value 1FF does not fit 8 bits)\n"},
    {"WAIT_RAM16 FF0000 10000", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT_RAM16 FF0000 10000 (value 10000 does not fit 16 bits)\n"},
    {"WRITE_RAM8 FF0000 -80", 1, kScriptWriteRam8, 0xFF0000, 0x80, 0, "", ""},
    {"WRITE_RAM8 FF0000 -81", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WRITE_RAM8 FF0000 -81 (value -81 does not fit 8 bits)\n"},
    {"WRITE_RAM16 FF0000 -1", 1, kScriptWriteRam16, 0xFF0000, 0xFFFF, 0, "", ""},
    {"WRITE_RAM32 FF0000 -80000000", 1, kScriptWriteRam32, 0xFF0000, 0x80000000u, 0, "", ""},
    {"WRITE_RAM32 FF0000 -80000001", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WRITE_RAM32 FF0000 -80000001 (value -80000001 does not fit 32 bits)\n"},
    {"WRITE_RAM32 FF0000 FFFFFFFF", 1, kScriptWriteRam32, 0xFF0000, 0xFFFFFFFFu, 0, "", ""},
    // The bus keeps 24 address bits, so the long form of an address is one.
    {"ASSERT_RAM8 FFFF9D22 0C", 1, kScriptAssertRam8, 0xFFFF9D22u, 0x0C, 0, "", ""},
    {"ASSERT_RAM8 $FF9D22 1", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: ASSERT_RAM8 $FF9D22 1 (\"$FF9D22\" is not a number)\n"},
    {"ASSERT_RAM8 FFF000 O1", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: ASSERT_RAM8 FFF000 O1 (\"O1\" is not a number)\n"},
    {"ASSERT_RAM16 FFF000 ZZZZ", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: ASSERT_RAM16 FFF000 ZZZZ (\"ZZZZ\" is not a number)\n"},
    {"WRITE_RAM16 0xG 1", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: WRITE_RAM16 0xG 1 (\"0xG\" is not a number)\n"},
    {"WAIT_RAM8 -0x10 1f", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT_RAM8 -0x10 1f (an address cannot be negative)\n"},
    {"WAIT_RAM8 10 1fz", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: WAIT_RAM8 10 1fz (\"1fz\" is not a number)\n"},
    {"wait_ram8 0xff0010 -1", 1, kScriptWaitRam8, 0xFF0010, 0xFF, 0, "", ""},
    {"ASSERT_RAM16 FF0000 beef", 1, kScriptAssertRam16, 0xFF0000, 0xBEEF, 0, "", ""},
    {"WAIT_RAM16 10 20", 1, kScriptWaitRam16, 0x10, 0x20, 0, "", ""},
    {"WRITE_RAM8 FF0001 7", 1, kScriptWriteRam8, 0xFF0001, 7, 0, "", ""},
    {"WRITE_RAM16 0xFF0002 0x1234", 1, kScriptWriteRam16, 0xFF0002, 0x1234, 0, "", ""},
    {"WRITE_RAM32 FF0004 DEADBEEF", 1, kScriptWriteRam32, 0xFF0004, 0xDEADBEEF, 0, "", ""},
    {"WRITE_RAM32 123456789 0", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WRITE_RAM32 123456789 0 (\"123456789\" does not fit 32 bits)\n"},
    // Paths stay as written, cut at a comment.
    {"SCREENSHOT", 1, kScriptScreenshot, 0, 0, 0, "screenshot.png", ""},
    {"screenshot Shots/One.PNG", 1, kScriptScreenshot, 0, 0, 0, "Shots/One.PNG", ""},
    {"SCREENSHOT a#b.png", 1, kScriptScreenshot, 0, 0, 0, "a", ""},
    {"SAVE_STATE s.bin", 1, kScriptSaveState, 0, 0, 0, "s.bin", ""},
    {"LOAD_STATE /tmp/l.bin", 1, kScriptLoadState, 0, 0, 0, "/tmp/l.bin", ""},
    {"DUMP_RAM r.bin", 1, kScriptDumpRam, 0, 0, 0, "r.bin", ""},
    {"DUMP_VRAM v.bin", 1, kScriptDumpVram, 0, 0, 0, "v.bin", ""},
    {"DUMP_RAM #r.bin", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: DUMP_RAM (DUMP_RAM needs a path)\n"},
    // Mouse operands are signed 32-bit numbers.
    {"MOUSE 10 0x20", 1, kScriptMouse, 10, 32, 0, "", ""},
    {"MOUSE -5 -0", 1, kScriptMouse, u32(-5), 0, 0, "", ""},
    {"MOUSE 2147483647 -2147483648", 1, kScriptMouse, u32(INT_MAX), u32(INT_MIN), 0, "", ""},
    {"MOUSE 99999999999 -99999999999", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: MOUSE 99999999999 -99999999999 (\"99999999999\" is outside the 32-bit signed range)\n"},
    {"MOUSE 2147483648 0", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: MOUSE 2147483648 0 (\"2147483648\" is outside the 32-bit signed range)\n"},
    {"MOUSE 0 -2147483649", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: MOUSE 0 -2147483649 (\"-2147483649\" is outside the 32-bit signed range)\n"},
    {"MOUSE 10px 5", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: MOUSE 10px 5 (\"10px\" is not a number)\n"},
    {"CLICK", 1, kScriptClick, 0, 0, 0, "", ""},
    {"CLICK left", 1, kScriptClick, 0, 0, 0, "", ""},
    {"CLICK LEFT", 1, kScriptClick, 0, 0, 0, "", ""},
    {"click RIGHT", 1, kScriptClick, 1, 0, 0, "", ""},
    {"click Right", 1, kScriptClick, 1, 0, 0, "", ""},
    // Any other word is no button of the mouse.
    {"CLICK foo", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: CLICK foo (CLICK takes LEFT or RIGHT)\n"},
    {"CLICK middle", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: CLICK middle (CLICK takes LEFT or RIGHT)\n"},
    {"CLICK 1", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: CLICK 1 (CLICK takes LEFT or RIGHT)\n"},
    // EXIT: 0..255 only, since the process status keeps 8 bits.
    {"EXIT", 1, kScriptExit, 0, 0, 0, "", ""},
    {"EXIT 0x7", 1, kScriptExit, 7, 0, 0, "", ""},
    {"EXIT 255", 1, kScriptExit, 255, 0, 0, "", ""},
    {"EXIT 0377", 1, kScriptExit, 255, 0, 0, "", ""},
    {"EXIT 256", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: EXIT 256 (EXIT status must be 0..255)\n"},
    {"EXIT 0x100", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: EXIT 0x100 (EXIT status must be 0..255)\n"},
    {"EXIT -1", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: EXIT -1 (EXIT status must be 0..255)\n"},
    {"EXIT 99999999999", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: EXIT 99999999999 (EXIT status must be 0..255)\n"},
    {"EXIT 1x", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: EXIT 1x (\"1x\" is not a number)\n"},
    // PLAYER takes exactly one character 1 to 6 and stores nothing.
    {"PLAYER 3", 1, -1, 0, 0, 0, "", ""},
    {"player 6", 1, -1, 0, 0, 0, "", ""},
    {"PLAYER 7", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: PLAYER 7 (PLAYER takes 1 to 6)\n"},
    {"PLAYER 0", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: PLAYER 0 (PLAYER takes 1 to 6)\n"},
    {"PLAYER 01", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: PLAYER 01 (PLAYER takes 1 to 6)\n"},
    {"PLAYER two", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: PLAYER two (PLAYER takes 1 to 6)\n"},
    {"PLAYER 1 2", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: PLAYER 1 2 (too many operands)\n"},
    // A missing operand names what the directive needs; RELEASE,
    // SCREENSHOT, CLICK and EXIT need none (above).
    {"PLAYER", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: PLAYER (PLAYER needs a player number)\n"},
    {"WAIT", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: WAIT (WAIT needs a number of frames)\n"},
    {"hold", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: hold (HOLD needs a button)\n"},
    {"PRESS", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: PRESS (PRESS needs a button and a number of frames)\n"},
    {"PRESS B", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: PRESS B (PRESS needs a button and a number of frames)\n"},
    {"ASSERT_RAM8 FF0000", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: ASSERT_RAM8 FF0000 (ASSERT_RAM8 needs an address and a value)\n"},
    {"WAIT_RAM8", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT_RAM8 (WAIT_RAM8 needs an address and a value)\n"},
    {"ASSERT_RAM16", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: ASSERT_RAM16 (ASSERT_RAM16 needs an address and a value)\n"},
    {"WAIT_RAM16 FF0000", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WAIT_RAM16 FF0000 (WAIT_RAM16 needs an address and a value)\n"},
    {"WRITE_RAM8 FF0001", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WRITE_RAM8 FF0001 (WRITE_RAM8 needs an address and a value)\n"},
    {"WRITE_RAM16", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WRITE_RAM16 (WRITE_RAM16 needs an address and a value)\n"},
    {"WRITE_RAM32 FF0000", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: WRITE_RAM32 FF0000 (WRITE_RAM32 needs an address and a value)\n"},
    {"MOUSE", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: MOUSE (MOUSE needs x and y)\n"},
    {"MOUSE 1", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: MOUSE 1 (MOUSE needs x and y)\n"},
    {"SAVE_STATE", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: SAVE_STATE (SAVE_STATE needs a path)\n"},
    {"LOAD_STATE", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: LOAD_STATE (LOAD_STATE needs a path)\n"},
    {"DUMP_RAM", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: DUMP_RAM (DUMP_RAM needs a path)\n"},
    {"DUMP_VRAM # none", 0, -1, 0, 0, 0, "",
     "input_script: parse error at line 7: DUMP_VRAM (DUMP_VRAM needs a path)\n"},
    // Unknown keywords are named as written, also one longer than the 63
    // characters a keyword is read to.
    {"FOO 1", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: FOO 1 (unknown directive FOO)\n"},
    {"jump", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: jump (unknown directive jump)\n"},
    {"WAIT1 5", 0, -1, 0, 0, 0, "", "input_script: parse error at line 7: WAIT1 5 (unknown directive WAIT1)\n"},
    {"\tHOLDXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX A \r\n", 0, -1, 0, 0, 0,
     "",
     "input_script: parse error at line 7: "
     "HOLDXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX A (unknown directive "
     "HOLDXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX)\n"},
};

TEST_F(InputScriptTest, ParseTable) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.line);
    input_script_load(nullptr);
    std::vector<char> line(c.line, c.line + std::strlen(c.line) + 1);
    testing::internal::CaptureStderr();
    const int ok = input_script_parse_line(line.data(), 7);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.accepted);
    EXPECT_EQ(err, c.message);
    if (c.kind < 0) {
      EXPECT_EQ(g_input_script.count, 0);
      continue;
    }
    ASSERT_EQ(g_input_script.count, 1);
    const ScriptDirective& d = g_input_script.directives[0];
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.operand1, c.operand1);
    EXPECT_EQ(d.operand2, c.operand2);
    EXPECT_EQ(d.buttons, c.buttons);
    EXPECT_STREQ(d.path, c.path);
    EXPECT_EQ(d.source_line, 7);
  }
}

TEST_F(InputScriptTest, ButtonNames) {
  const struct {
    const char* name;
    int known;
    u8 mask;
  } cases[] = {{"UP", 1, 0x01},   {"down", 1, 0x02}, {"Left", 1, 0x04}, {"rIGHT", 1, 0x08},
               {"b", 1, 0x10},    {"C", 1, 0x20},    {"a", 1, 0x40},    {"START", 1, 0x80},
               {"X", 0, 0},       {"MODE", 0, 0},    {"", 0, 0},        {"STARTX", 0, 0}};
  for (const auto& c : cases) {
    u8 mask = 0;
    EXPECT_EQ(input_script_button(c.name, &mask), c.known) << c.name;
    EXPECT_EQ(mask, c.mask) << c.name;
  }
}

TEST_F(InputScriptTest, PlayerBindingAndDrivenMarksAreFixedAtParseTime) {
  ASSERT_EQ(load("PLAYER 3\nHOLD A\nRELEASE B\nPLAYER 5\nRELEASE\nPRESS UP 2\n"), 1);
  EXPECT_EQ(g_input_script.directives[0].operand1, 2u);
  EXPECT_EQ(g_input_script.directives[1].operand1, 2u);
  EXPECT_EQ(g_input_script.directives[2].operand1, 4u);
  EXPECT_EQ(g_input_script.directives[3].operand1, 4u);
  // Driven from the first tick, before any directive has run.
  for (int p = 0; p < 6; ++p) EXPECT_EQ(input_script_drives_player(p), p == 2 || p == 4) << p;
  EXPECT_EQ(input_script_drives_player(-1), 0);
  EXPECT_EQ(input_script_drives_player(6), 0);

  // RELEASE alone does not mark its player.
  ASSERT_EQ(load("RELEASE A\n"), 1);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(input_script_drives_player(p), 0) << p;
  ASSERT_EQ(load("HOLD A\n"), 1);
  EXPECT_EQ(input_script_drives_player(0), 1);
}

// ---------------------------------------------------------------------------
// Whole files.

TEST_F(InputScriptTest, CommentsOnlyLoadsActiveAndDoesNothing) {
  std::string err;
  ASSERT_EQ(load("# nothing\n\n   \n\t# more\n", &err), 1);
  EXPECT_EQ(err, "input_script: loaded 0 directives from " + (dir_ / "s.txt") + "\n");
  EXPECT_EQ(input_script_active(), 1);
  for (u32 f = 1; f < 5; ++f) step(f);
  EXPECT_TRUE(g_pokes.empty());
  EXPECT_EQ(input_script_exit_requested(), 0);
  EXPECT_EQ(input_script_held(0), 0);
}

TEST_F(InputScriptTest, LoadFailuresLeaveTheScriptInactive) {
  const std::string missing = dir_ / "nope.txt";
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_script_load(missing.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "input_script: cannot open '" + missing + "': " + std::strerror(ENOENT) + "\n");
  EXPECT_EQ(input_script_active(), 0);

  testing::internal::CaptureStderr();
  EXPECT_EQ(input_script_load(nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A bad third line: the two before it are stored but never run.
  std::string err;
  EXPECT_EQ(load("PLAYER 2\nHOLD A\nHOLD Q\nEXIT 1\n", &err), 0);
  EXPECT_EQ(err, "input_script: parse error at line 3: HOLD Q (\"Q\" is not a button: UP, DOWN, LEFT, RIGHT, A, B, C or START)\n");
  EXPECT_EQ(g_input_script.count, 1);
  EXPECT_EQ(input_script_active(), 0);
  EXPECT_EQ(input_script_drives_player(1), 0);
  step(1);
  EXPECT_EQ(input_script_held(1), 0);
  EXPECT_EQ(input_script_exit_requested(), 0);
}

TEST_F(InputScriptTest, NulBytesAndTheByteOrderMark) {
  // A NUL inside a line is an error of that line, not its end; the message
  // shows it, and the rest of the line after it.
  std::string err;
  EXPECT_EQ(load(std::string("WAIT 1\nEXIT 0\0 junk\nEXIT 1\n", 21), &err), 0);
  EXPECT_EQ(err, "input_script: parse error at line 2: EXIT 0\\x00 junk (NUL byte in the line)\n");
  EXPECT_EQ(input_script_active(), 0);
  EXPECT_EQ(load(std::string("\0\n", 2), &err), 0);
  EXPECT_EQ(err, "input_script: parse error at line 1: \\x00 (NUL byte in the line)\n");
  // A UTF-8 byte-order mark before the first line is skipped; anywhere
  // else it is part of the text.
  ASSERT_EQ(load("\xEF\xBB\xBFWAIT 2\nEXIT 3\n", &err), 1) << err;
  EXPECT_EQ(g_input_script.count, 2);
  EXPECT_EQ(g_input_script.directives[0].kind, kScriptWait);
  EXPECT_EQ(g_input_script.directives[0].operand1, 2u);
  EXPECT_EQ(load("WAIT 2\n\xEF\xBB\xBF"
                 "EXIT 3\n",
                 &err),
            0);
  EXPECT_EQ(err,
            "input_script: parse error at line 2: \xEF\xBB\xBF"
            "EXIT 3 (unknown directive \xEF\xBB\xBF"
            "EXIT)\n");
  // A file of only the mark is an empty script.
  ASSERT_EQ(load("\xEF\xBB\xBF", &err), 1) << err;
  EXPECT_EQ(g_input_script.count, 0);
}

// Whatever bytes a line holds, its message shows none of them raw: a CR or
// an escape sequence would rewrite, retitle or clear the terminal. Control
// bytes, DEL, C1 controls and bytes of no UTF-8 character are shown as \xNN
// (\t, \r, \n by name), a backslash as \\; valid UTF-8 stays readable, and
// the start of an over-long line never ends inside a character.
TEST_F(InputScriptTest, MessagesShowNoControlByteRaw) {
  const std::string at = "input_script: parse error at line ";
  const std::string not_button = " is not a button: UP, DOWN, LEFT, RIGHT, A, B, C or START)\n";
  const std::string too_long = " (line longer than 255 characters)\n";
  std::string e_acute, euro, gamepad;
  for (int i = 0; i < 120; ++i) e_acute += "\xC3\xA9";
  for (int i = 0; i < 100; ++i) euro += "\xE2\x82\xAC";
  for (int i = 0; i < 10; ++i) gamepad += "\xF0\x9F\x8E\xAE";
  const struct {
    const char* what;
    std::string text;
    std::string error;  // empty: the script loads
  } cases[] = {
      // A CR is a line end only right before the LF (or the end of the file).
      {"CR inside a line", "WAIT 5\rEXIT 3\n",
       at + "1: WAIT 5\\rEXIT 3 (carriage return inside the line)\n"},
      {"CR before a CR LF", "WAIT 1\r\nWAIT 5\r\r\n",
       at + "2: WAIT 5\\r (carriage return inside the line)\n"},
      // A file of CR line ends is one line: without the rule its first
      // comment would swallow the whole script.
      {"CR line ends", "# setup\rWAIT 5\rEXIT 3\r",
       at + "1: # setup\\rWAIT 5\\rEXIT 3 (carriage return inside the line)\n"},
      {"CR in a long comment", "WAIT 1 #" + std::string(300, 'c') + "\rEXIT 3\n",
       at + "1: WAIT 1 #" + std::string(32, 'c') + "... (carriage return inside the line)\n"},
      {"CR LF and a CR at the end of the file", "WAIT 2\r\nEXIT 1\r", ""},
      {"escape sequences", "\x1b]0;title\x07\x1b[2J FOO\n",
       at + "1: \\x1b]0;title\\x07\\x1b[2J FOO (unknown directive \\x1b]0;title\\x07\\x1b[2J)\n"},
      {"DEL", "WAIT 5\x7f\n", at + "1: WAIT 5\\x7f (\"5\\x7f\" is not a number)\n"},
      {"backslash", "HOLD \\e[2J\n", at + "1: HOLD \\\\e[2J (\"\\\\e[2J\"" + not_button},
      {"vertical tab inside a word", "HOLD A\x0b\x0c" "B\x01\n",
       at + "1: HOLD A\\x0b\\x0cB\\x01 (too many operands)\n"},
      {"UTF-8 kept, a stray byte escaped", "HOLD Gr\xC3\xBC\xC3\x9F" "e\xFF\n",
       at + "1: HOLD Gr\xC3\xBC\xC3\x9F" "e\\xff (\"Gr\xC3\xBC\xC3\x9F" "e\\xff\"" + not_button},
      {"C1 control, overlong and surrogate forms", "HOLD \xC2\x9B" "2J\xC0\xAF\xED\xA0\x80\xF0\x9F\x8E\xAE\n",
       at + "1: HOLD \\xc2\\x9b2J\\xc0\\xaf\\xed\\xa0\\x80\xF0\x9F\x8E\xAE (\"\\xc2\\x9b2J\\xc0\\xaf"
            "\\xed\\xa0\\x80\xF0\x9F\x8E\xAE\"" + not_button},
      // The start of an over-long line: 40 characters, whole ones.
      {"cut after a 2-byte character", "DUMP_RAM " + std::string(30, 'r') + e_acute + "\n",
       at + "1: DUMP_RAM " + std::string(30, 'r') + "\xC3\xA9..." + too_long},
      {"cut after a 3-byte character", "SCREENSHOT " + euro + "\n",
       at + "1: SCREENSHOT " + euro.substr(0, 29 * 3) + "..." + too_long},
      {"escape sequence in a long line", "\x1b[2J" + std::string(300, 'x') + "\n",
       at + "1: \\x1b[2J" + std::string(36, 'x') + "..." + too_long},
      {"CR in a long line", "WAIT 1\r" + std::string(300, 'x') + "\n",
       at + "1: WAIT 1\\r" + std::string(33, 'x') + "... (carriage return inside the line)\n"},
      // A NUL byte is shown, and so is the rest of the line after it.
      {"NUL inside a line", std::string("SCREENSHOT a\0b.png\n", 20),
       at + "1: SCREENSHOT a\\x00b.png (NUL byte in the line)\n"},
      {"NUL in a long line", std::string("WAIT 1\0", 7) + std::string(300, 'x') + "\n",
       at + "1: WAIT 1\\x00" + std::string(33, 'x') + "... (NUL byte in the line)\n"},
      // After long blanks the reader's 255-byte cut falls inside a character
      // (one, two or three of its bytes kept): the start ends before it.
      {"cut after the first byte of 2", std::string(252, ' ') + e_acute.substr(0, 20) + "\n",
       at + "1: \xC3\xA9..." + too_long},
      {"cut after the second byte of 3", std::string(250, ' ') + euro.substr(0, 30) + "\n",
       at + "1: \xE2\x82\xAC..." + too_long},
      {"cut after the third byte of 4", std::string(248, ' ') + gamepad + "\n",
       at + "1: \xF0\x9F\x8E\xAE..." + too_long},
      // A cut that falls right after a whole character keeps it.
      {"cut after a whole character of 3", std::string(250, ' ') + "ab" + euro.substr(0, 30) + "\n",
       at + "1: ab\xE2\x82\xAC..." + too_long},
      {"cut after a whole character of 1", std::string(253, ' ') + "ab" + gamepad + "\n",
       at + "1: ab..." + too_long},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    const int ok = load(c.text, &err);
    EXPECT_EQ(ok, c.error.empty() ? 1 : 0);
    EXPECT_EQ(err, c.error.empty() ? "input_script: loaded 2 directives from " + (dir_ / "s.txt") + "\n"
                                   : c.error);
  }
}

// Paths from the command line reach the messages escaped, and so does the
// reason a file cannot be opened or read. Reading /proc/self/mem from its
// start fails (nothing is mapped at address 0); a directory is refused by
// its type before anything is read.
TEST_F(InputScriptTest, PathsAndReasonsOfFilesThatDoNotLoad) {
  ASSERT_NE(write("plain.txt", "WAIT 1\n"), "");
  ASSERT_EQ(symlink("loop", (dir_ / "loop").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/mem", (dir_ / "mem\x1b[2J").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ / "d\x07").c_str(), 0700), 0);
  write("ok\x1b[2J.txt", "WAIT 1\n");
  write("Gr\xC3\xBC\xC3\x9F" "e\\x.txt", "WAIT 1\nWAIT 2\n");
  write("big\t.txt", std::string(kScriptMaxBytes + 1, '#'));
  const std::string d = dir_.path();
  const struct {
    std::string path;
    std::string message;
    int loaded;
  } cases[] = {
      {d + "/plain.txt/s.txt", "input_script: cannot open '" + d + "/plain.txt/s.txt': " +
                                   std::strerror(ENOTDIR) + "\n", 0},
      {d + "/loop", "input_script: cannot open '" + d + "/loop': " + std::strerror(ELOOP) + "\n", 0},
      {d + "/" + std::string(300, 'n'),
       "input_script: cannot open '" + d + "/" + std::string(300, 'n') + "': " + std::strerror(ENAMETOOLONG) +
           "\n", 0},
      {d + "/gone\x1b[2J\r.txt",
       "input_script: cannot open '" + d + "/gone\\x1b[2J\\r.txt': " + std::strerror(ENOENT) + "\n", 0},
      {d + "/d\x07", "input_script: cannot use '" + d + "/d\\x07': it is a directory, not a regular file\n", 0},
      {"/proc/self/mem",
       std::string("input_script: cannot read '/proc/self/mem': ") + std::strerror(EIO) + "\n", 0},
      {d + "/mem\x1b[2J",
       "input_script: cannot read '" + d + "/mem\\x1b[2J': " + std::strerror(EIO) + "\n", 0},
      {d + "/big\t.txt", "input_script: cannot use '" + d + "/big\\t.txt': 1048577 bytes, more than a script "
                         "may hold (1048576)\n", 0},
      {d + "/ok\x1b[2J.txt", "input_script: loaded 1 directives from " + d + "/ok\\x1b[2J.txt\n", 1},
      {d + "/Gr\xC3\xBC\xC3\x9F" "e\\x.txt",
       "input_script: loaded 2 directives from " + d + "/Gr\xC3\xBC\xC3\x9F" "e\\\\x.txt\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testing::internal::CaptureStderr();
    EXPECT_EQ(input_script_load(c.path.c_str()), c.loaded);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(input_script_active(), c.loaded);
  }
}

TEST_F(InputScriptTest, AtMost4096Directives) {
  std::string text;
  for (int i = 0; i < 4096; ++i) text += (i % 2 ? "WAIT 0\n" : "HOLD A\n");
  std::string err;
  ASSERT_EQ(load(text + "\n# trailing comment\n", &err), 1);
  EXPECT_EQ(err, "input_script: loaded 4096 directives from " + (dir_ / "s.txt") + "\n");
  // The message names the file and the line of the file (comments and
  // blank lines counted), the file's name escaped like every script text.
  EXPECT_EQ(load(text + "PLAYER 2\n", &err), 0);
  EXPECT_EQ(err, "input_script: too many directives at line 4097 of '" + (dir_ / "s.txt") +
                     "' (at most 4096)\n");
  EXPECT_EQ(input_script_active(), 0);
  const std::string odd = write("many\x1b[2J.txt", text + "\n# one more?\nEXIT 1\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_script_load(odd.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "input_script: too many directives at line 4099 of '" + (dir_ / "many\\x1b[2J.txt") +
                "' (at most 4096)\n");
  // Called without a file, the parser names the line alone.
  char line[] = "WAIT 1";
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_script_parse_line(line, 5000), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "input_script: too many directives at line 5000 (at most 4096)\n");
}

// A line may hold 255 characters, its line end not counted. A longer one is
// refused, named by its start, unless its first 255 characters hold a '#':
// then the rest is comment. Each line of the file has one number however
// long it is.
TEST_F(InputScriptTest, LinesOfMoreThan255CharactersAndTheirNumbers) {
  const std::string r246(246, 'r');
  const std::string too_long = " (line longer than 255 characters)\n";
  const std::string at = "input_script: parse error at line ";
  const struct {
    const char* what;
    std::string text;
    std::string error;   // empty: the script loads
    int count;           // directives stored, loaded or not
    int last_line;       // source line of the last one stored
  } cases[] = {
      {"exactly 255", "DUMP_RAM " + r246 + "\nEXIT 1\n", "", 2, 2},
      {"exactly 255, CR LF", "DUMP_RAM " + r246 + "\r\nEXIT 1\r\n", "", 2, 2},
      {"exactly 255, no line end", "WAIT 1\nDUMP_RAM " + r246, "", 2, 2},
      {"256", "WAIT 1\nDUMP_RAM " + r246 + "r\nEXIT 1\n",
       at + "2: DUMP_RAM " + std::string(31, 'r') + "..." + too_long, 1, 1},
      {"256, CR LF", "DUMP_RAM " + r246 + "r\r\n", at + "1: DUMP_RAM " + std::string(31, 'r') + "..." + too_long,
       0, 0},
      {"256, no line end", std::string(256, 'x'), at + "1: " + std::string(40, 'x') + "..." + too_long, 0, 0},
      // Its two 255-character halves would each have been a good line.
      {"tail that would parse", "WAIT 1" + std::string(249, ' ') + "EXIT 4\n",
       at + "1: WAIT 1" + std::string(34, ' ') + "..." + too_long, 0, 0},
      {"path past 255", "WAIT 1\n\t SCREENSHOT " + std::string(250, 'p') + "\n",
       at + "2: SCREENSHOT " + std::string(29, 'p') + "..." + too_long, 1, 1},
      // Comments: the tail of a long one is never a directive.
      {"long comment", "# " + std::string(253, ' ') + "EXIT 4\nWAIT 1 # " + std::string(600, 'c') + "\nEXIT 2\n",
       "", 2, 3},
      {"'#' as the 255th character", "WAIT 1" + std::string(248, ' ') + "#" + std::string(45, 'c') + "\n", "", 1,
       1},
      {"'#' as the 256th character", "WAIT 1" + std::string(249, ' ') + "#" + std::string(44, 'c') + "\n",
       at + "1: WAIT 1" + std::string(34, ' ') + "..." + too_long, 0, 0},
      {"lines after long comments", "#" + std::string(1000, 'c') + "\n\n# " + std::string(300, '-') +
                                        "\nWAIT 2\nJUMP\n",
       at + "5: JUMP (unknown directive JUMP)\n", 1, 4},
      // A NUL byte is an error also in the comment that follows.
      {"NUL in a long comment", "# " + std::string(300, 'c') + std::string(1, '\0') + "\n",
       at + "1: # " + std::string(38, 'c') + "... (NUL byte in the line)\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    const int ok = load(c.text, &err);
    EXPECT_EQ(ok, c.error.empty() ? 1 : 0);
    EXPECT_EQ(input_script_active(), ok);
    EXPECT_EQ(err, c.error.empty() ? "input_script: loaded " + std::to_string(c.count) + " directives from " +
                                         (dir_ / "s.txt") + "\n"
                                   : c.error);
    EXPECT_EQ(g_input_script.count, c.count);
    if (c.count > 0 && g_input_script.count == c.count) {
      EXPECT_EQ(g_input_script.directives[c.count - 1].source_line, c.last_line);
    }
  }
  // All 255 characters of a line are read.
  ASSERT_EQ(load("DUMP_RAM " + r246 + "\r\n"), 1);
  EXPECT_EQ(std::string(g_input_script.directives[0].path), r246);
}

// ---------------------------------------------------------------------------
// Stepping.

TEST_F(InputScriptTest, HeldMasksFrameByFrameForSixPlayers) {
  ASSERT_EQ(load("PLAYER 1\nHOLD RIGHT\n"
                 "PLAYER 2\nPRESS A 3\n"
                 "PLAYER 3\nHOLD B\n"
                 "PLAYER 4\nPRESS START 2\n"
                 "PLAYER 5\nHOLD UP\nHOLD DOWN\n"
                 "PLAYER 6\nPRESS C 1\n"
                 "WAIT 2\n"
                 "PLAYER 1\nRELEASE\n"
                 "PLAYER 5\nRELEASE UP\n"
                 "PLAYER 6\nHOLD LEFT\n"
                 "WAIT 2\n"
                 "EXIT 9\n"),
            1);
  // Before the first step every player is driven but nothing is held.
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(input_script_drives_player(p), 1);
    EXPECT_EQ(input_script_held(p), 0);
  }
  const struct {
    u32 frame;
    u8 held[6];
    int exit;
  } rows[] = {
      {1, {0x08, 0x40, 0x10, 0x80, 0x03, 0x20}, 0},
      {2, {0x08, 0x40, 0x10, 0x80, 0x03, 0x00}, 0},  // C ran out
      {3, {0x00, 0x40, 0x10, 0x00, 0x02, 0x04}, 0},  // START ran out, the second block ran
      {4, {0x00, 0x00, 0x10, 0x00, 0x02, 0x04}, 0},  // A ran out
      {5, {0x00, 0x00, 0x10, 0x00, 0x02, 0x04}, 1},
      {6, {0x00, 0x00, 0x10, 0x00, 0x02, 0x04}, 1},
  };
  for (const auto& r : rows) {
    step(r.frame);
    for (int p = 0; p < 6; ++p) EXPECT_EQ(input_script_held(p), r.held[p]) << "frame " << r.frame << " player " << p;
    EXPECT_EQ(input_script_exit_requested(), r.exit) << "frame " << r.frame;
  }
  EXPECT_EQ(input_script_exit_code(), 9);
  EXPECT_EQ(input_script_held(-1), 0);
  EXPECT_EQ(input_script_held(6), 0);
}

TEST_F(InputScriptTest, PressTimingTable) {
  const struct {
    const char* script;
    const char* held;  // one character per step 1..12: 'A' held, '.' not
  } cases[] = {
      {"PRESS A 3\n", "AAA........."},
      {"WAIT 2\nPRESS A 1\n", "..A........."},
      {"PRESS A 5\nWAIT 5\nPRESS A 5\n", "AAAAAAAAAA.."},  // one unbroken press of ten
      {"PRESS A 30\nHOLD A\n", "AAAAAAAAAAAA"},            // HOLD cancels the timer
      {"PRESS A 30\nWAIT 2\nPRESS A 0\n", "AA.........."},
      {"HOLD A\nWAIT 4\nRELEASE\n", "AAAA........"},
      {"PRESS A 2\nWAIT_RAM8 FF0000 1\n", "AA.........."},  // timers run while held up
      {"WAIT 0\nWAIT 0\nPRESS A 1\n", "A..........."},
      {"WAIT 3\nHOLD A\nWAIT 0\nEXIT\nRELEASE\n", "...AAAAAAAAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(load(c.script), 1);
    std::string got;
    testing::internal::CaptureStderr();
    for (u32 f = 1; f <= 12; ++f) {
      step(f);
      got += input_script_held(0) & 0x40 ? 'A' : '.';
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.held);
  }
}

TEST_F(InputScriptTest, WaitRamHoldsTheScriptUntilTheValueComes) {
  ASSERT_EQ(load("WAIT_RAM8 FF0010 05\nWRITE_RAM8 FF0011 1\nWAIT_RAM16 FF0020 BEEF\nWRITE_RAM8 FF0012 2\n"),
            1);
  testing::internal::CaptureStderr();
  step(1);
  step(2);
  EXPECT_TRUE(g_pokes.empty());
  g_mem[0x10] = 0x05;
  step(3);
  EXPECT_EQ(g_pokes, (std::vector<std::string>{"8 00FF0011 01"}));
  g_mem[0x20] = 0xBE;
  step(4);
  EXPECT_EQ(g_pokes.size(), 1u);
  g_mem[0x21] = 0xEF;
  step(5);
  EXPECT_EQ(g_pokes.back(), "8 00FF0012 02");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[input_script] WRITE_RAM8 at frame 3 ($FF0011=$01)\n"
            "[input_script] WRITE_RAM8 at frame 5 ($FF0012=$02)\n");
}

TEST_F(InputScriptTest, WritesAssertsAndTheirLines) {
  ASSERT_EQ(load("WRITE_RAM8 FF0001 AB\n"
                 "WRITE_RAM16 FF0002 BEEF\n"
                 "WRITE_RAM32 FF0004 DEADBEEF\n"
                 "ASSERT_RAM8 FF0001 AB\n"
                 "ASSERT_RAM16 FF0002 BEEF\n"
                 "ASSERT_RAM16 FF0004 DEAD\n"
                 "WRITE_RAM8 0 1\n"
                 "WAIT 1\n"
                 "EXIT 0x7\n"
                 "WRITE_RAM8 FF0040 1\n"),
            1);
  testing::internal::CaptureStderr();
  step(41);
  step(42);
  step(43);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_pokes, (std::vector<std::string>{"8 00FF0001 AB", "16 00FF0002 BEEF", "32 00FF0004 DEADBEEF",
                                               "8 00000000 01"}));
  EXPECT_EQ(err,
            "[input_script] WRITE_RAM8 at frame 41 ($FF0001=$AB)\n"
            "[input_script] WRITE_RAM16 at frame 41 ($FF0002=$BEEF)\n"
            "[input_script] WRITE_RAM32 at frame 41 ($FF0004=$DEADBEEF)\n"
            "[input_script] WRITE_RAM8 at frame 41 ($000000=$01)\n"
            "[input_script] EXIT 7 at frame 42\n");
  EXPECT_EQ(input_script_exit_requested(), 1);
  EXPECT_EQ(input_script_exit_code(), 7);
}

TEST_F(InputScriptTest, MissingAccessorsReadZeroAndSkipWrites) {
  ASSERT_EQ(load("ASSERT_RAM8 FF0000 0\nASSERT_RAM16 FF0000 0\nWRITE_RAM16 FF0000 1\nEXIT 2\n"), 1);
  testing::internal::CaptureStderr();
  input_script_step(1, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[input_script] WRITE_RAM16 at frame 1 ($FF0000=$0001)\n[input_script] EXIT 2 at frame 1\n");
  EXPECT_EQ(input_script_exit_code(), 2);
}

TEST_F(InputScriptTest, RequestsMouseAndClicks) {
  ASSERT_EQ(load("SCREENSHOT first.png\nSCREENSHOT second.png\nSAVE_STATE s.bin\nLOAD_STATE l.bin\n"
                 "DUMP_RAM r.bin\nDUMP_VRAM v.bin\nMOUSE 12 -3\nCLICK\nCLICK right\nWAIT 1\n"
                 "CLICK left\nDUMP_RAM again.bin\n"),
            1);
  int x = 99, y = 99;
  EXPECT_EQ(input_script_mouse(&x, &y), 0);  // until the first MOUSE
  EXPECT_EQ(x, 99);
  char out[260];
  EXPECT_FALSE(input_script_take_screenshot(out, sizeof out));
  testing::internal::CaptureStderr();
  step(1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[input_script] SCREENSHOT requested at frame 1 (path=first.png)\n"
            "[input_script] SCREENSHOT requested at frame 1 (path=second.png)\n"
            "[input_script] SAVE_STATE requested at frame 1 (path=s.bin)\n"
            "[input_script] LOAD_STATE requested at frame 1 (path=l.bin)\n"
            "[input_script] DUMP_RAM requested at frame 1 (path=r.bin)\n"
            "[input_script] DUMP_VRAM requested at frame 1 (path=v.bin)\n"
            "[input_script] MOUSE 12,-3 at frame 1\n"
            "[input_script] CLICK LEFT at frame 1\n"
            "[input_script] CLICK RIGHT at frame 1\n");
  // Two screenshots in one step: one request, the second path.
  ASSERT_TRUE(input_script_take_screenshot(out, sizeof out));
  EXPECT_STREQ(out, "second.png");
  EXPECT_FALSE(input_script_take_screenshot(out, sizeof out));
  // A save too long for the buffer is not taken either: it stays.
  char small_save[5];
  EXPECT_FALSE(input_script_take_save(small_save, sizeof small_save));
  EXPECT_STREQ(small_save, "");
  ASSERT_TRUE(input_script_take_save(out, sizeof out));
  EXPECT_STREQ(out, "s.bin");
  // Never cut to the buffer: a buffer too small takes nothing and the
  // request stays; without a buffer it is consumed.
  char small[5];
  EXPECT_FALSE(input_script_take_load(small, sizeof small));
  EXPECT_STREQ(small, "");
  char exact[6];
  ASSERT_TRUE(input_script_take_load(exact, sizeof exact));
  EXPECT_STREQ(exact, "l.bin");
  EXPECT_FALSE(input_script_take_load(out, sizeof out));
  EXPECT_TRUE(input_script_take_ram_dump(nullptr, 0));
  EXPECT_FALSE(input_script_take_ram_dump(out, sizeof out));
  EXPECT_TRUE(input_script_take_vram_dump(out, 0));
  EXPECT_FALSE(input_script_take_vram_dump(out, sizeof out));

  EXPECT_EQ(input_script_mouse(&x, nullptr), 1);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(input_script_mouse(nullptr, &y), 1);
  EXPECT_EQ(y, -3);
  int left = -1, right = -1;
  input_script_take_clicks(&left, &right);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
  input_script_take_clicks(&left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);

  testing::internal::CaptureStderr();
  step(2);
  testing::internal::GetCapturedStderr();
  input_script_take_clicks(&left, nullptr);
  EXPECT_EQ(left, 1);
  input_script_take_clicks(nullptr, &right);
  EXPECT_EQ(right, 0);
  ASSERT_TRUE(input_script_take_ram_dump(out, sizeof out));
  EXPECT_STREQ(out, "again.bin");
}

// The request lines show a path escaped; the host still gets its bytes.
TEST_F(InputScriptTest, RequestLinesShowPathsEscaped) {
  ASSERT_EQ(load("SCREENSHOT a\x1b[2Jb.png\nSAVE_STATE s\x07.bin\nLOAD_STATE l\\x.bin\n"
                 "DUMP_RAM r\x7f.bin\nDUMP_VRAM v\xC3\xA9\xC2\x85.bin\n"),
            1);
  testing::internal::CaptureStderr();
  step(3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[input_script] SCREENSHOT requested at frame 3 (path=a\\x1b[2Jb.png)\n"
            "[input_script] SAVE_STATE requested at frame 3 (path=s\\x07.bin)\n"
            "[input_script] LOAD_STATE requested at frame 3 (path=l\\\\x.bin)\n"
            "[input_script] DUMP_RAM requested at frame 3 (path=r\\x7f.bin)\n"
            "[input_script] DUMP_VRAM requested at frame 3 (path=v\xC3\xA9\\xc2\\x85.bin)\n");
  char out[260];
  ASSERT_TRUE(input_script_take_screenshot(out, sizeof out));
  EXPECT_STREQ(out, "a\x1b[2Jb.png");
  ASSERT_TRUE(input_script_take_save(out, sizeof out));
  EXPECT_STREQ(out, "s\x07.bin");
  ASSERT_TRUE(input_script_take_vram_dump(out, sizeof out));
  EXPECT_STREQ(out, "v\xC3\xA9\xC2\x85.bin");
}

// The step allocates nothing, also when it prints a request line whose path
// grows many times over as it is escaped, or moves and clicks the mouse.
TEST_F(InputScriptTest, TheStepAllocatesNothing) {
  const std::string path(200, '\x1b');
  ASSERT_EQ(load("SCREENSHOT " + path + "\nSAVE_STATE " + path + "\nDUMP_RAM d\xC3\xA9" + path +
                 "\nMOUSE 3 4\nCLICK RIGHT\nPRESS A 2\nWAIT 1\nEXIT 4\n"),
            1);
  testing::internal::CaptureStderr();
  const long before = g_allocations;
  step(1);
  step(2);
  const long during = g_allocations - before;
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(during, 0);
  EXPECT_NE(err.find("(path=\\x1b\\x1b"), std::string::npos) << err;
  EXPECT_TRUE(input_script_exit_requested());
}

// Every save of a step is kept, each under its own path, in the script's
// order (no later one replaces an earlier one); saves not taken yet come
// before those of a later step.
TEST_F(InputScriptTest, EverySaveIsKeptInOrder) {
  ASSERT_EQ(load("SAVE_STATE a.bin\nSAVE_STATE b.bin\nLOAD_STATE l.bin\nSAVE_STATE a.bin\nWAIT 1\n"
                 "SAVE_STATE c.bin\nWAIT 1\nSAVE_STATE d.bin\n"),
            1);
  char out[260];
  std::vector<std::string> taken;
  testing::internal::CaptureStderr();
  step(1);
  ASSERT_TRUE(input_script_take_save(out, sizeof out));
  taken.push_back(out);
  step(2);
  while (input_script_take_save(out, sizeof out)) taken.push_back(out);
  step(3);
  while (input_script_take_save(out, sizeof out)) taken.push_back(out);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(taken, (std::vector<std::string>{"a.bin", "b.bin", "a.bin", "c.bin", "d.bin"}));
  EXPECT_FALSE(input_script_take_save(out, sizeof out));
  ASSERT_TRUE(input_script_take_load(out, sizeof out));
  EXPECT_STREQ(out, "l.bin");
}

TEST_F(InputScriptTest, InactiveScriptAnswersNothing) {
  g_input_script.mouse_set = true;  // as a failed load could leave behind
  g_input_script.held[0] = 0xFF;
  g_input_script.driven[0] = 1;
  int x = 5;
  EXPECT_EQ(input_script_active(), 0);
  EXPECT_EQ(input_script_mouse(&x, nullptr), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(input_script_held(0), 0);
  EXPECT_EQ(input_script_drives_player(0), 0);
}

// A failed assertion writes a crash report (standard error and
// last_error.log in the current directory) and ends the process with 3.
void run_failing_assert(const std::string& dir, const char* script, u32 frame) {
  if (chdir(dir.c_str()) != 0) std::_Exit(100);
  const std::string path = dir + "/s.txt";
  std::ofstream(path) << script;
  if (input_script_load(path.c_str()) != 1) std::_Exit(101);
  for (u32 f = 1; f <= frame; ++f) step(f);
  std::_Exit(0);
}

TEST_F(InputScriptTest, FailedAssertReportsAndExitsWithThree) {
  EXPECT_EXIT(run_failing_assert(dir_.path(), "WAIT 2\nASSERT_RAM8 FF9D22 FF\nEXIT 0\n", 5),
              testing::ExitedWithCode(3),
              "CRASH REPORT  frame=3  reason: input_script line 2: ASSERT_RAM8 \\$FF9D22 expected \\$FF got \\$00\n"
              "=+\n  Last access: READ \\$FF9D22\n");
  const std::string log = read_file(dir_ / "last_error.log");
  EXPECT_NE(log.find("========== crash @ "), std::string::npos) << log;
  EXPECT_NE(log.find("reason: input_script line 2: ASSERT_RAM8 $FF9D22 expected $FF got $00\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\n  Registers:\n"), std::string::npos) << log;

  EXPECT_EXIT(run_failing_assert(dir_.path(), "WRITE_RAM16 FF0000 1234\nASSERT_RAM16 FF0000 1234\nASSERT_RAM16 FF0000 1235\n", 1),
              testing::ExitedWithCode(3),
              "reason: input_script line 3: ASSERT_RAM16 \\$FF0000 expected \\$1235 got \\$1234\n");
}

}  // namespace
