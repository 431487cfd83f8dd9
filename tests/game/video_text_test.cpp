// The text printer: character classes to font tiles, the attribute word,
// clipping at the plane's edge, stale slots, line splitting, charges,
// agreement with the 68000 code, and a printed text on the rendered screen.
#include "tests/game/video_util.h"

namespace {

constexpr u32 kTextPalette = 0xFF5F22;
constexpr u32 kFontTileBase = 0xFF73AC;
constexpr u32 kString = 0xFF9000;

// Font tile index of a byte, or -1 for a byte of no class.
int font_index(u8 b) {
  if (b >= 0xC0 && b <= 0xC5) return b - 0xC0;
  if (b == 0xA8) return 6;
  if (b == 0x20) return 33;
  if (b >= 0xC6 && b <= 0xDF) return b - 0xC6 + 7;
  if (b >= 0xE0 && b <= 0xE5) return b - 0xE0 + 34;
  if (b == 0xB8) return 40;
  if (b >= 0xE6) return b - 0xE6 + 41;
  if (b >= '0' && b <= '9') return b - '0' + 67;
  const char* signs = "!$,.:?|-+";
  for (int k = 0; signs[k]; ++k)
    if (b == u8(signs[k])) return 77 + k;
  return -1;
}

// Store charge of a byte's class: 90 for the five ranges, 60 for $A8, 64
// for the other single characters, none for a byte of no class.
u32 store_charge(u8 b) {
  const int i = font_index(b);
  if (i < 0) return 0;
  if (b == 0xA8) return 60;
  const bool single = b == 0x20 || b == 0xB8 || (b < 0x80 && !(b >= '0' && b <= '9'));
  return single ? 64 : 90;
}

void put_string(u32 address, const std::vector<u8>& bytes) {
  for (u32 i = 0; i < bytes.size(); ++i) dh::set_ram8(address + i, bytes[i]);
  dh::set_ram8(address + u32(bytes.size()), 0);
}

void printer_state(u32 palette, u32 font_base) {
  dh::set_ram32(kTextPalette, palette);
  dh::set_ram32(kFontTileBase, font_base);
}

// Fills the stack area the printer's frames use with a known word, so that
// slots that no test writes show it.
void stale_stack(u16 word) {
  for (u32 a = 0xFFF800; a < dh::kStackTop - 64; a += 2) dh::set_ram16(a, word);
}

TEST(VideoText, EveryByteClassMapsToItsFontTile) {
  std::vector<u8> all;
  for (u32 b = 1; b < 256; ++b)
    if (font_index(u8(b)) >= 0) all.push_back(u8(b));
  ASSERT_EQ(all.size(), 86u);
  // Two strings of 43 characters each, so that both fit a 64-cell row.
  for (u32 part = 0; part < 2; ++part) {
    const std::vector<u8> s(all.begin() + 43 * part, all.begin() + 43 * (part + 1));
    vt::load(vt::code_image());
    printer_state(3, 0x560);
    put_string(kString, s);
    const u32 mark = vt::event_mark();
    const dh::Outcome o = vt::both(0x002DC0, &game::print_text, {0xC000, kString, 0, 2, 4});
    EXPECT_EQ(o.difference, "");
    const std::vector<u32> w = vt::run_words(mark);
    ASSERT_EQ(w.size(), 3u + s.size());
    const u32 a = 0xC000 + 2 * (2 + 4 * 64);
    EXPECT_EQ(w[1], 0x4000 + (a & 0x3FFF));
    for (u32 i = 0; i < s.size(); ++i) {
      const u16 expected = u16(0xE000 | (0x560 + font_index(s[i])));
      EXPECT_EQ(vt::vram16(a + 2 * i), expected) << std::hex << "byte $" << int(s[i]);
      EXPECT_EQ(w[3 + i], vt::data(expected));
    }
    // Saved registers come back; A1 is not touched.
    for (int r = 2; r <= 7; ++r) EXPECT_EQ(o.native->regs.d[r], 0x11111111u * u32(r + 1));
    EXPECT_EQ(o.native->regs.a[1], 0x00FF4100u);
    EXPECT_EQ(o.native->regs.a[6], 0x00FF4600u);
  }
}

TEST(VideoText, SampleCharactersWithFontBaseHex560) {
  const std::pair<u8, u16> kSamples[] = {{0xC0, 0x560}, {0xDF, 0x580}, {0x20, 0x581},
                                         {0xE0, 0x582}, {'0', 0x5A3},  {'+', 0x5B5}};
  vt::load(vt::code_image());
  printer_state(0, 0x560);
  std::vector<u8> s;
  for (const auto& p : kSamples) s.push_back(p.first);
  put_string(kString, s);
  vt::call(&game::print_text, {0xE000, kString, 0, 0, 0});
  for (u32 i = 0; i < s.size(); ++i)
    EXPECT_EQ(vt::vram16(0xE000 + 2 * i), 0x8000 | kSamples[i].second) << i;
}

TEST(VideoText, AttributeWordFromTextPaletteAndTheArgument) {
  struct Case {
    u32 palette, bits;
    u16 attribute;
  };
  const Case kCases[] = {{3, 0, 0xE000},
                         {1, 0, 0xA000},
                         {4, 0, 0x0000},
                         {0, 0x1800, 0x9800},
                         {0xFFFF0002, 0x1000, 0xD000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "palette $" << c.palette);
    vt::load(vt::code_image());
    printer_state(c.palette, 0x44C);
    put_string(kString, {0xC1});
    const dh::Outcome o = vt::both(0x002DC0, &game::print_text, {0xC000, kString, c.bits, 0, 0});
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(vt::vram16(0xC000), c.attribute | 0x44D);
  }
}

TEST(VideoText, BytesOfNoClassDrawTheStaleSlot) {
  vt::load(vt::code_image());
  printer_state(3, 0x560);
  stale_stack(0x0ABC);
  put_string(kString, {0xC0, 'A', '/', 0x01, 0xC1});
  const dh::Outcome o = vt::both(0x002DC0, &game::print_text, {0xC000, kString, 0, 0, 0});
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(vt::vram16(0xC000), 0xE560);
  EXPECT_EQ(vt::vram16(0xC002), 0xEABC);
  EXPECT_EQ(vt::vram16(0xC004), 0xEABC);
  EXPECT_EQ(vt::vram16(0xC006), 0xEABC);
  EXPECT_EQ(vt::vram16(0xC008), 0xE561);
}

TEST(VideoText, ClipsAtThePlaneEdgeOnlyWhenXIsWithinIt) {
  struct Case {
    u32 x, length;
    u32 drawn;  // cells drawn
    u32 first;  // VRAM address of the first drawn cell
  };
  const Case kCases[] = {
      {60, 10, 4, 0xC000 + 2 * (60 + 3 * 64)},
      {64, 10, 0, 0},
      {66, 3, 3, 0xC000 + 2 * (2 + 4 * 64)},  // beyond the width: row y + 1
      {0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " length " << c.length);
    vt::load(vt::code_image());
    std::memset(vt::vdp().vram, 0x66, sizeof vt::vdp().vram);
    printer_state(3, 0x560);
    put_string(kString, std::vector<u8>(c.length, 0xC2));
    const u32 mark = vt::event_mark();
    const dh::Outcome o = vt::both(0x002DC0, &game::print_text, {0xC000, kString, 0, c.x, 3});
    EXPECT_EQ(o.difference, "");
    const std::vector<u32> w = vt::run_words(mark);
    ASSERT_EQ(w.size(), 3u + c.drawn);
    for (u32 i = 0; i < c.drawn; ++i) EXPECT_EQ(vt::vram16(c.first + 2 * i), 0xE562);
    if (c.drawn) {
      EXPECT_EQ(vt::vdp().vram[c.first + 2 * c.drawn], 0x66);
    }
    if (c.x == 60) {
      EXPECT_EQ(vt::vdp().vram[0xC000 + 2 * 4 * 64], 0x66);  // no wrap into row 4
    }
  }
}

// Callers keep to 100 characters per print and 39 per line; a text beyond
// that is drawn cut to those limits and leaves the printer's stack frames,
// the frame link above them and the caller's arguments as they were.
TEST(VideoText, OverlongPrintsAreCutToTheirBuffers) {
  struct Case {
    bool lines;  // print_lines instead of print_text
    u32 length;  // characters in the (only) line
    u32 x;       // column argument
    u32 drawn;   // cells drawn
  };
  const Case kCases[] = {
      {false, 110, 70, 100},  // beyond the plane's width: nothing is clipped
      {false, 100, 70, 100},
      {true, 45, 0, 39},
      {true, 39, 0, 39},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.lines ? "print_lines " : "print_text ") << c.length);
    vt::load(vt::code_image());
    std::memset(vt::vdp().vram, 0x66, sizeof vt::vdp().vram);
    printer_state(3, 0x560);
    std::vector<u8> s(c.length);
    for (u32 i = 0; i < c.length; ++i) s[i] = u8(0xC0 + i % 6);
    if (c.lines) s.push_back('F');
    put_string(kString, s);
    const u32 sp = g_regs.a[7];
    dh::push_args({0xC000, kString, 0, c.x, 0});
    const WorkRam args = g_work_ram;
    vt::charges(c.lines ? &game::print_lines : &game::print_text);
    // The return address the harness pushed and the arguments are intact.
    EXPECT_EQ(
        std::memcmp(args.bytes + ((sp - 20) & 0xFFFF), g_work_ram.bytes + ((sp - 20) & 0xFFFF), 20),
        0);
    EXPECT_EQ(dh::ram32(sp - 24), dh::kReturnAddress);
    EXPECT_EQ(g_regs.a[6], 0x00FF4600u);
    EXPECT_EQ(g_regs.a[7], sp - 24);
    for (int r = 2; r <= 7; ++r) EXPECT_EQ(g_regs.d[r], 0x11111111u * u32(r + 1));
    const u32 x = c.x + (c.lines ? 1 : 0);
    for (u32 i = 0; i < c.drawn; ++i)
      ASSERT_EQ(vt::vram16(0xC000 + 2 * (x + i)), 0xE560 + i % 6) << "cell " << i;
    EXPECT_EQ(vt::vdp().vram[0xC000 + 2 * (x + c.drawn)], 0x66);
    g_regs.a[7] = sp;
  }
}

// Own charges of print_text for a string: entry, cut, loop, the call.
u32 print_text_own(const std::vector<u8>& s, u32 count, bool cut) {
  u32 n = 302 + (cut ? 18 : 0) + (count ? 4 : 0) + 334;
  for (u32 i = 0; i < count; ++i) n += 698 + store_charge(s[i]);
  return n;
}

TEST(VideoText, PrintTextChargesPerCharacterClass) {
  const std::vector<u8> s = {0xC0, 0xA8, 0x20, 0xC6, 0xE0, 0xB8, 0xE6, '7', '!', 'q', '+', 0xA8};
  vt::load(vt::code_image());
  printer_state(3, 0x560);
  put_string(kString, s);
  const u32 strlen_charges = vt::call(&game::game_strlen, {kString});
  dh::set_ram16(0xFF8000, 0);
  const u32 mul = vt::call(&game::mul32, {5, 64});
  const u32 map = 528 + 132 + 30 * u32(s.size()) + 80 + mul;
  EXPECT_EQ(vt::call(&game::print_text, {0xC000, kString, 0, 1, 5}),
            print_text_own(s, u32(s.size()), false) + strlen_charges + map);
  // Cut at the edge: x 60 leaves 4 of the 12.
  vt::load(vt::code_image());
  printer_state(3, 0x560);
  put_string(kString, s);
  const u32 map4 = 528 + 132 + 30 * 4 + 80 + vt::call(&game::mul32, {5, 64});
  const u32 len = vt::call(&game::game_strlen, {kString});
  EXPECT_EQ(vt::call(&game::print_text, {0xC000, kString, 0, 60, 5}),
            print_text_own(s, 4, true) + len + map4);
}

// ---- print_lines ------------------------------------------------------------

TEST(VideoText, PrintLinesDrawsEachLineTwoRowsBelowThePrevious) {
  vt::load(vt::code_image());
  printer_state(3, 0x560);
  put_string(kString, {0xC0, 0xC1, '/', 0xC2, 0xC3, 0xC4, 'F'});
  const dh::Outcome o = vt::both(0x003112, &game::print_lines, {0xC000, kString, 0, 4, 6});
  EXPECT_EQ(o.difference, "");
  const u32 first = 0xC000 + 2 * (5 + 6 * 64), second = 0xC000 + 2 * (5 + 8 * 64);
  EXPECT_EQ(vt::vram16(first), 0xE560);
  EXPECT_EQ(vt::vram16(first + 2), 0xE561);
  EXPECT_EQ(vt::vram16(second), 0xE562);
  EXPECT_EQ(vt::vram16(second + 4), 0xE564);
  for (int r = 2; r <= 7; ++r) EXPECT_EQ(o.native->regs.d[r], 0x11111111u * u32(r + 1));
}

TEST(VideoText, PrintLinesEdgeTexts) {
  struct Case {
    std::vector<u8> text;
    std::vector<u32> prints;  // cells drawn by each print_text call
  };
  const Case kCases[] = {
      {{'F'}, {0}},
      {{0xC0, '/', 'F'}, {1, 0}},
      {{0xC0, '/', '/', 0xC1, 'F'}, {1, 2}},  // the second "/" is an ordinary byte
      {{0xC0, 0xC1, 0, 0xC2, 'F'}, {2}},      // a zero byte ends the line for strlen
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "text of " << c.text.size() << " bytes");
    vt::load(vt::code_image());
    printer_state(3, 0x560);
    stale_stack(0x0ABC);
    for (u32 i = 0; i < c.text.size(); ++i) dh::set_ram8(kString + i, c.text[i]);
    const u32 mark = vt::event_mark();
    const dh::Outcome o = vt::both(0x003112, &game::print_lines, {0xC000, kString, 0, 0, 0});
    EXPECT_EQ(o.difference, "");
    const std::vector<u32> w = vt::run_words(mark);
    u32 at = 0;
    for (u32 line = 0; line < c.prints.size(); ++line) {
      ASSERT_LT(at + 2, w.size());
      EXPECT_EQ(w[at], 0x8F02u);
      const u32 a = 0xC000 + 2 * (1 + 2 * line * 64);
      EXPECT_EQ(w[at + 1], 0x4000 + (a & 0x3FFF));
      at += 3 + c.prints[line];
    }
    EXPECT_EQ(at, w.size());
    // "//": the second slash's cell is a stale slot, which still holds the
    // tile word the first line's print stored there.
    if (c.prints.size() == 2 && c.prints[1] == 2) {
      EXPECT_EQ(vt::vram16(0xC000 + 2 * (1 + 2 * 64)), 0xE560);
      EXPECT_EQ(vt::vram16(0xC000 + 2 * (2 + 2 * 64)), 0xE561);
    }
  }
}

TEST(VideoText, PrintLinesChargesAroundItsPrintTextCalls) {
  const std::vector<u8> line1 = {0xC0, 0xC1, 0x20}, line2 = {'4', '2'};
  // print_text's own charges for each line, measured on the line alone.
  u32 inner = 0;
  for (const auto* line : {&line1, &line2}) {
    vt::load(vt::code_image());
    printer_state(3, 0x560);
    put_string(kString, *line);
    inner += vt::call(&game::print_text, {0xC000, kString, 0, 3, 0});
  }
  vt::load(vt::code_image());
  printer_state(3, 0x560);
  std::vector<u8> text = line1;
  text.push_back('/');
  text.insert(text.end(), line2.begin(), line2.end());
  text.push_back('F');
  for (u32 i = 0; i < text.size(); ++i) dh::set_ram8(kString + i, text[i]);
  // Five copied bytes at 106, but the one after the "/" skips the "/" test.
  const u32 own = 178 + 1840 + 8 + 106 * 5 - 28 + (28 + 116 + 32 + 1840) + (28 + 28 + 248);
  // Both prints are at y 0 and 2 here against y 0 measured above: mul32 of
  // the row takes the same charges for 0 and 2 only if its loop does not
  // depend on them, so measure the difference instead of assuming it.
  const u32 mul0 = vt::call(&game::mul32, {0, 64}), mul2 = vt::call(&game::mul32, {2, 64});
  EXPECT_EQ(vt::call(&game::print_lines, {0xC000, kString, 0, 2, 0}), own + inner + mul2 - mul0);
}

// ---- On screen --------------------------------------------------------------

constexpr u32 kFont = 0x073C08;
constexpr u32 kPalettes = 0x074C28;

u8 glyph_pixel(u32 glyph, u32 row, u32 col) { return u8((glyph + row + col) % 15 + 1); }

FixtureImage screen_image() {
  FixtureImage img = vt::code_image();
  for (u32 g = 0; g < 128; ++g)
    for (u32 r = 0; r < 8; ++r)
      for (u32 c = 0; c < 8; c += 2)
        img.put8(kFont + 32 * g + 4 * r + c / 2,
                 u8(glyph_pixel(g, r, c) << 4 | glyph_pixel(g, r, c + 1)));
  for (u32 i = 0; i < 64; ++i) img.put16(kPalettes + 2 * i, u16(0x0222 + i));
  return img;
}

// Calls a routine by its 68000 address, as a JSR through a register would.
void call_at(u32 address) {
  g_regs.a[7] -= 4;
  dh::set_ram32(g_regs.a[7], dh::kReturnAddress);
  call_by_address(address);
  g_regs.a[7] += 4;
}

TEST(VideoText, BootedImageShowsThePrintedText) {
  vt::load(screen_image());
  for (u32 n = 0; n < 24; ++n) vt::vdp().reg[n] = 0;
  call_at(0x000E90);  // setup_vdp: VDP, font, palettes, scroll
  printer_state(3, 0x500);
  // "АБВ 0+" at column 3, row 5 of plane A.
  const std::vector<u8> text = {0xC0, 0xC1, 0xC2, 0x20, '0', '+'};
  put_string(kString, text);
  dh::push_args({0xC000, kString, 0, 3, 5});
  call_at(0x002DC0);
  ASSERT_EQ(vdp_active_width(&vt::vdp()), 320);
  u8 line[kVdpLinePixels];
  for (u32 r = 0; r < 8; ++r) {
    const int width = vdp_render_line(&vt::vdp(), int(5 * 8 + r), line);
    ASSERT_EQ(width, 320);
    for (u32 i = 0; i < text.size(); ++i)
      for (u32 c = 0; c < 8; ++c)
        ASSERT_EQ(line[(3 + i) * 8 + c], 48 + glyph_pixel(u32(font_index(text[i])), r, c))
            << "character " << i << " row " << r << " column " << c;
    // Cells around the text show the backdrop.
    EXPECT_EQ(line[2 * 8 + 7], 0);
    EXPECT_EQ(line[(3 + text.size()) * 8], 0);
  }
  vdp_render_line(&vt::vdp(), 4 * 8 + 7, line);
  for (u32 x = 0; x < 320; ++x) ASSERT_EQ(line[x], 0) << x;
}

}  // namespace
