// Field lookup by key search, the reply buffer, the escaper and the file
// name rule of the command server.
#include "diag/cmd_json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diag/cmd_dispatch.h"

namespace {

TEST(CmdJson, IntegerFields) {
  const struct {
    const char* line;
    const char* key;
    s32 expected;
  } cases[] = {
      {"{\"id\":\"5\"}", "id", -9},
      {"{\"count\":-3}", "count", -3},
      {"{\"count\":12abc}", "count", 12},
      {"{\"count\" : : 7}", "count", 7},
      {"{\"count\":\t7}", "count", -9},
      {"{\"count\":+7}", "count", -9},
      {"{\"count\":true}", "count", -9},
      {"{\"x\":1}", "count", -9},
      {"{\"count\":4294967297}", "count", 2147483647},
      {"{\"count\":-99999999999}", "count", -2147483647 - 1},
      {"{\"count\":-}", "count", -9},
      {"{\"a\":\"count\",\"count\":3}", "count", -9},
  };
  for (const auto& c : cases) EXPECT_EQ(json_get_int(c.line, c.key, -9), c.expected) << c.line;
}

TEST(CmdJson, StringFields) {
  // Held whole or not at all: out[8] takes 7 characters, and one more makes
  // the value too long instead of cutting it to a name it never was.
  const struct {
    const char* line;
    JsonText result;
    const char* value;
  } cases[] = {
      {"{\"p\":\"a\\\"b\"}", JsonText::kWhole, "a\\"},  // no escape processing
      {"{\"p\":\"abcdefg\"}", JsonText::kWhole, "abcdefg"},
      {"{\"p\":\"abcdefgh\"}", JsonText::kTooLong, ""},
      {"{\"p\":\"abcdefghij\"}", JsonText::kTooLong, ""},
      {"{\"p\":\"\"}", JsonText::kWhole, ""},
      {"{\"p\":\"open", JsonText::kWhole, "open"},
      {"{\"p\":\"openings", JsonText::kTooLong, ""},
      {"{\"p\":5}", JsonText::kAbsent, ""},
      {"{}", JsonText::kAbsent, ""},
  };
  for (const auto& c : cases) {
    char out[8];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(json_get_string(c.line, "p", out, sizeof(out)), c.result) << c.line;
    EXPECT_STREQ(out, c.value) << c.line;
  }
}

TEST(CmdJson, HexAddressRule) {
  EXPECT_EQ(json_parse_hex_u32("0xFF1234"), 0xFF1234u);
  EXPECT_EQ(json_parse_hex_u32("ff1234zz"), 0xFF1234u);
  EXPECT_EQ(json_parse_hex_u32("0X"), 0u);
  EXPECT_EQ(json_parse_hex_u32("zz"), 0u);
  EXPECT_EQ(json_parse_hex_u32("123456789ABCDEF"), 0xFFFFFFFFu);  // saturates
}

TEST(CmdJson, BufferAndBlobs) {
  JsonBuffer b;
  ASSERT_EQ(json_buffer_init(&b), 1);
  EXPECT_EQ(json_hex_blob(&b, nullptr, 0), 2);
  EXPECT_STREQ(b.data, "\"\"");
  const u8 bytes[] = {0x00, 0xAB, 0x7F};
  json_hex_blob(&b, bytes, 3);
  EXPECT_STREQ(b.data, "\"\"\"00ab7f\"");
  // Growth by doubling keeps every byte.
  std::string big(10000, 'q');
  EXPECT_EQ(json_printf(&b, "%s", big.c_str()), 10000);
  EXPECT_EQ(b.length, 10 + 10000u);
  EXPECT_GE(b.capacity, b.length + 1);
  EXPECT_EQ(b.capacity & (b.capacity - 1), 0u);
  EXPECT_EQ(std::string(b.data + 10), big);
  // A failed growth refuses everything after it; the sender answers an error.
  b.failed = true;
  EXPECT_LT(json_printf(&b, "x"), 0);
  EXPECT_EQ(b.length, 10010u);
  json_buffer_free(&b);
}

TEST(CmdJson, EscaperAndNames) {
  char out[64];
  json_escape(out, sizeof(out), "a\"b\\c\n\x01/");
  EXPECT_STREQ(out, "a\\\"b\\\\c\\u000a\\u0001/");
  char tiny[4];
  json_escape(tiny, sizeof(tiny), "ab\"");  // an escape that does not fit is left out whole
  EXPECT_STREQ(tiny, "ab");
  const struct {
    const char* name;
    bool ok;
  } names[] = {{"save.bin", true},
               {"a..b", true},
               {"", false},
               {"..", false},
               {".", false},
               {"../x", false},
               {"/x", false},
               {"a/b", false},
               {"a\\b", false},
               {"x/..", false},
               // Bytes that messages escape: control bytes, DEL, C1 controls,
               // bytes of no UTF-8 character; any other character is plain.
               {"a\x1b[2J.png", false},
               {"a\rb", false},
               {"a\tb", false},
               {"a\x7f", false},
               {"a\xc2\x9b"
                "2J",
                false},
               {"a\xff.bin", false},
               {"\xc3", false},
               {"caf\xc3\xa9.png", true},
               {"\xc2\xa0x", true},
               {"\xf0\x9f\x8e\xae", true}};
  for (const auto& n : names) EXPECT_EQ(cmd_bare_file_name(n.name), n.ok) << n.name;
  EXPECT_TRUE(cmd_include_has("vsram,vram", "vram"));
  EXPECT_FALSE(cmd_include_has("vram, cram", "cram"));
  EXPECT_TRUE(cmd_include_has("cram,all", "all"));
  EXPECT_FALSE(cmd_include_has("", "vram"));
  EXPECT_FALSE(cmd_include_has(nullptr, "vram"));
  EXPECT_FALSE(cmd_include_has("vramx", "vram"));
}

}  // namespace
