// Text from outside as messages show it: which bytes are escaped and how,
// which stay readable, and where a text too long for its buffer is cut.
#include "runtime/common/text_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string escaped(const std::string& text, std::size_t cap, int* whole = nullptr) {
  std::string out(cap + 8, '#');  // bytes past cap must stay as they are
  const int r = text_escape(&out[0], cap, text.data(), text.size());
  if (whole) *whole = r;
  EXPECT_EQ(out.substr(cap), std::string(8, '#')) << "wrote past cap for " << text;
  return cap ? std::string(out.c_str()) : std::string();
}

TEST(TextEscape, EachKindOfByteIsShownAsItsRuleSays) {
  // control: what text_has_control says of the text up to its first NUL.
  const struct {
    const char* what;
    std::string text;
    std::string shown;
    int control;
  } cases[] = {
      {"plain ASCII", "save 01.bin", "save 01.bin", 0},
      {"a backslash is escaped but no control", "a\\b", "a\\\\b", 0},
      {"tab, CR and LF by name", "a\tb\rc\nd", "a\\tb\\rc\\nd", 1},
      {"other control bytes, NUL too", std::string("\x01\x1b[2J\x1f\x00", 7),
       "\\x01\\x1b[2J\\x1f\\x00", 1},
      {"DEL", "x\x7fy", "x\\x7fy", 1},
      {"two-, three- and four-byte characters stay",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x8E\xAE",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x8E\xAE",
       0},
      {"C1 controls, first, CSI and last",
       "\xC2\x80\xC2\x9B"
       "2J\xC2\x9F",
       "\\xc2\\x80\\xc2\\x9b2J\\xc2\\x9f", 1},
      {"U+00A0 is no C1 control",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b",
       0},
      {"stray and impossible bytes", "\xFF\xFE\x80\xC0\xC1\xF5", "\\xff\\xfe\\x80\\xc0\\xc1\\xf5",
       1},
      {"overlong and surrogate forms", "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF0\x80\x80\x80",
       "\\xc0\\xaf\\xe0\\x80\\xaf\\xed\\xa0\\x80\\xf0\\x80\\x80\\x80", 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", 1},
      {"a sequence broken by an ASCII byte",
       "\xE2\x82"
       "A",
       "\\xe2\\x82A", 1},
      {"a sequence cut by the end", "ok\xE2\x82", "ok\\xe2\\x82", 1},
      {"a lone invalid byte among characters", "\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9\\xff\xC3\xA9", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int whole = -1;
    EXPECT_EQ(escaped(c.text, kEscapedBytesPerByte * c.text.size() + 1, &whole), c.shown);
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(text_has_control(c.text.c_str()), c.control);
  }
  EXPECT_EQ(text_has_control(""), 0);
}

TEST(TextEscape, AnInputLongerThanItsLengthIsNotRead) {
  // Only the bytes asked for are shown: a character that runs past them
  // is escaped byte by byte, never completed from what follows.
  const char text[] = "ab\xC3\xA9";
  char out[32];
  EXPECT_EQ(text_escape(out, sizeof out, text, 3), 1);
  EXPECT_STREQ(out, "ab\\xc3");
}

TEST(TextEscape, ATextTooLongIsCutBetweenCharactersAndMarked) {
  const struct {
    const char* what;
    std::string text;
    std::size_t cap;
    std::string shown;
  } cases[] = {
      {"exactly fits", "abcd", 5, "abcd"},
      {"one byte short", "abcde", 5, "a..."},
      {"a character is not split", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 7, "\xC3\xA9..."},
      {"an escape is not split",
       "a\x1b"
       "bcdef",
       8, "a..."},
      {"escapes that fit stay whole", "\x1b\x1b\x1bxyz", 12, "\\x1b\\x1b..."},
      // With no room for a character the mark stands alone, as much of it
      // as fits.
      {"room for the mark alone", "abcdef", 4, "..."},
      {"room for two of its dots", "abcdef", 3, ".."},
      {"room for one of its dots", "\xC3\xA9", 2, "."},
      {"one byte holds only the NUL", "abc", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int whole = -1;
    EXPECT_EQ(escaped(c.text, c.cap, &whole), c.shown);
    EXPECT_EQ(whole, c.shown == c.text ? 1 : 0);
  }
  char untouched = '#';
  EXPECT_EQ(text_escape(&untouched, 0, "abc", 3), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(TextEscape, EscapedTextHoldsItsOwnBuffer) {
  EXPECT_STREQ(EscapedText<>("/tmp/s\x1b[2J.png").c_str(), "/tmp/s\\x1b[2J.png");
  EXPECT_STREQ(EscapedText<>(nullptr).c_str(), "");
  EXPECT_STREQ(EscapedText<4>("abcdefgh").c_str(), "abcdefgh");  // 17 bytes hold it
  EXPECT_STREQ(EscapedText<2>("abcdefgh\x01").c_str(), "abcde...");
}

TEST(TextEscape, CharacterLengths) {
  const struct {
    const char* text;
    int bytes;
  } cases[] = {
      {"a", 1},        {"\xC3\xA9", 2}, {"\xE2\x82\xAC", 3}, {"\xF0\x9F\x8E\xAE", 4}, {"\xC3", 1},
      {"\xE2\x82", 1}, {"\xC0\xAF", 1}, {"\xED\xA0\x80", 1}, {"\xF4\x90\x80\x80", 1}, {"\x80", 1},
      {"\xC2\x9B", 2}};
  for (const auto& c : cases) EXPECT_EQ(utf8_char_bytes(c.text), c.bytes) << c.text;
}

}  // namespace
