// The save-state menu model and its software overlay: pixel probes of the
// slot grid and the rewind strip, the menu font, selection rules and the
// slot thumbnail files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "persist/rewind.h"
#include "persist/state_menu.h"
#include "tests/support/temp_dir.h"

namespace {

// Colours the overlay is expected to draw: the accent for the selection and slot titles, text,
// card fill, card border, and the placeholder box used where a slot has no thumbnail.
constexpr u32 kAccent = 0xFFF6C66Bu;
constexpr u32 kText = 0xFFF2F1EAu;
constexpr u32 kCard = 0xFF23324Cu;
constexpr u32 kCardBorder = 0xFF556481u;
constexpr u32 kPlaceholder = 0xFF17243Cu;

class MenuTest : public ::testing::Test {
 protected:
  // Clearing the rewind environment variables lets only the arguments below take effect. Closing
  // the menu makes every test start with it closed.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    unsetenv("QUARVELRECOMP_REWIND");
    unsetenv("QUARVELRECOMP_REWIND_DEPTH");
    unsetenv("QUARVELRECOMP_REWIND_INTERVAL");
    rewind_init((dir_.path() + "/").c_str(), 0, 60, 6);  // directory only, no ring
    state_menu_close();
  }
  void TearDown() override {
    rewind_shutdown();
  }
  // Reads the overlay row by row with a stride of kOverlayWidth.
  u32 px(int x, int y) const { return g_state_menu.overlay[y * kOverlayWidth + x]; }
  // An open menu must render a 640 x 448 overlay; the pixels are returned for probing.
  const u32* render() {
    const u32* p = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(state_menu_render(&p, &w, &h), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 448);
    return p;
  }
  // Creates or truncates the file under the temp directory; an empty vector leaves a zero-length
  // file.
  void write_file(const std::string& name, const std::vector<u8>& bytes) {
    FILE* f = std::fopen((dir_ / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }
  // Writes an 8-byte magic whose first character can be swapped, then pixel repeated as 4
  // little-endian bytes. Bytes past the last whole word stay zero, and a size under 8 keeps only
  // the leading magic bytes.
  static std::vector<u8> thumb_file(u32 pixel, size_t size = kSlotThumbSize, char first = 'Q') {
    std::vector<u8> b(size, 0);
    const char magic[8] = {first, 'T', 'H', 'U', 'M', 'B', '1', 0};
    for (size_t i = 0; i < 8 && i < size; ++i) b[i] = u8(magic[i]);
    for (size_t i = 8; i + 3 < size; i += 4) {
      b[i] = u8(pixel);
      b[i + 1] = u8(pixel >> 8);
      b[i + 2] = u8(pixel >> 16);
      b[i + 3] = u8(pixel >> 24);
    }
    return b;
  }
  test_dirs::TempDir dir_{"qvl_menu"};
};

// Is any pixel of the w x h box set to colour?
bool any_in(const u32* o, int x, int y, int w, int h, u32 colour) {
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px)
      if (o[py * kOverlayWidth + px] == colour) return true;
  return false;
}

TEST_F(MenuTest, ClosedMenuRendersNothing) {
  const u32* p = nullptr;
  int w = 0, h = 0;
  EXPECT_EQ(state_menu_render(&p, &w, &h), 0);
}

TEST_F(MenuTest, SlotGridLayoutAndSelectedCard) {
  ASSERT_EQ(slot_menu_open(), 1);
  EXPECT_EQ(slot_menu_open(), 0);  // already open
  // From the first card, a move of 4 selects index 4, the centre of the 3 x 3 grid.
  state_menu_move(4);              // slot 5, the middle card
  const u32* o = render();
  EXPECT_EQ(px(0, 0), 0xFFB66937u);     // top bar
  EXPECT_EQ(px(639, 8), 0xFFB66937u);
  EXPECT_EQ(px(0, 9), 0xFF101A31u);     // background
  EXPECT_EQ(px(639, 447), 0xFF101A31u);
  for (int j = 0; j < 9; ++j) {
    // Cards are 207 px apart across and 116 px down from (20, 68), and each spans 194 x 107
    // pixels. Card 4 sits at (227, 184).
    const int x = 20 + 207 * (j % 3), y = 68 + 116 * (j / 3);
    const u32 border = j == 4 ? kAccent : kCardBorder;
    EXPECT_EQ(px(x, y), border) << j;
    EXPECT_EQ(px(x + 193, y + 106), border) << j;
    EXPECT_EQ(px(x + 1, y + 1), kCard) << j;
    EXPECT_EQ(px(x + 6, y + 5), kPlaceholder) << j;      // no save: placeholder box
    EXPECT_TRUE(any_in(o, x + 43, y + 44, 40, 8, kText)) << j;   // "EMPTY"
    EXPECT_TRUE(any_in(o, x + 132, y + 12, 48, 8, kAccent)) << j;  // "SLOT n"
    EXPECT_EQ(any_in(o, x + 8, y + 94, 64, 8, kAccent), j == 4) << j;  // "SELECTED"
  }
  EXPECT_FALSE(any_in(o, 22, 421, 200, 8, kAccent));  // no status line yet
}

TEST_F(MenuTest, SlotGridSelectionClampsAtTheEdges) {
  ASSERT_EQ(slot_menu_open(), 1);
  struct Step {
    int delta, expect;
  } steps[] = {{+1, 1}, {-3, 0}, {+7, 7}, {+3, 8}, {+1, 8}, {-1, 7}, {-100, 0}};
  for (const Step& s : steps) {
    state_menu_move(s.delta);
    EXPECT_EQ(g_state_menu.selection, s.expect) << s.delta;
  }
}

TEST_F(MenuTest, ThumbnailFilesAreValidOnlyWhenWhole) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    bool valid;
  } cases[] = {
      {"whole", thumb_file(0xFF336699u), true},
      {"one byte short", thumb_file(0xFF336699u, kSlotThumbSize - 1), false},
      {"wrong magic", thumb_file(0xFF336699u, kSlotThumbSize, 'X'), false},
      {"trailing bytes ignored", thumb_file(0xFF336699u, kSlotThumbSize + 5), true},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    // Slot 2's files fill array index 1: slots count from 1, the arrays from 0.
    write_file("native_save_2.bin", {1, 2, 3});
    write_file("native_save_2.bin.thumb", c.bytes);
    // Closing and reopening makes the menu read the slot files again.
    state_menu_close();
    ASSERT_EQ(slot_menu_open(), 1);
    EXPECT_EQ(g_state_menu.slot_exists[1], 1) << c.what;
    EXPECT_EQ(g_state_menu.slot_thumb_valid[1], c.valid ? 1 : 0) << c.what;
    const u32* o = render();
    const int x = 20 + 207, y = 68;
    if (c.valid) {
      EXPECT_EQ(px(x + 6, y + 5), 0xFF336699u) << c.what;
      // Pixels near opposite corners of the thumbnail area both carry the file's colour.
      EXPECT_EQ(px(x + 125, y + 88), 0xFF336699u) << c.what;
    } else {
      EXPECT_EQ(px(x + 6, y + 5), kPlaceholder) << c.what;
      EXPECT_TRUE(any_in(o, x + 43, y + 44, 40, 8, kText)) << c.what;  // "SAVED"
    }
  }
}

TEST_F(MenuTest, ThumbnailWriteRoundTripsTheCurrentThumbnail) {
  std::vector<u32> frame(512 * 224);
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 320; ++x) frame[y * 512 + x] = 0x00000000u | u32(x) << 8 | u32(y);
  rewind_capture(frame.data(), 512, 320, 224);
  slot_thumbnail_write(3);
  // Only slots 1 to 9 are written; 0 and 10 leave no file.
  slot_thumbnail_write(0);   // out of range: nothing
  slot_thumbnail_write(10);
  FILE* f = std::fopen((dir_ / "native_save_3.bin.thumb").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(std::ftell(f), long(kSlotThumbSize));
  std::fclose(f);
  EXPECT_EQ(access((dir_ / "native_save_0.bin.thumb").c_str(), F_OK), -1);
  // No save file yet: the slot does not exist, although its thumbnail is valid.
  EXPECT_EQ(g_state_menu.slot_exists[2], 0);
  EXPECT_EQ(g_state_menu.slot_thumb_valid[2], 1);
  // Thumbnail pixel (1, 1) comes from source (2, 2), alpha forced on.
  EXPECT_EQ(g_state_menu.slot_thumbs[2][1 * 128 + 1], 0xFF000202u);
  // The last thumbnail pixel (127, 89) comes from source (317, 221). This fits truncated scaling
  // of 320 columns to 128 and 224 rows to 90: 127 * 2.5 = 317.5 and 89 * 224 / 90 = 221.5.
  EXPECT_EQ(g_state_menu.slot_thumbs[2][89 * 128 + 127], 0xFF000000u | u32(317) << 8 | u32(221));
}

// A thumbnail goes with its slot's save: what is said of it, a refusal
// among the rest, is said under the save's tag.
TEST_F(MenuTest, ARefusedThumbnailIsSaidUnderTheSavesTag) {
  const std::string thumb = dir_ / "native_save_4.bin.thumb";
  // A directory in the thumbnail's place must make the write refuse and report through stderr.
  ASSERT_EQ(mkdir(thumb.c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  slot_thumbnail_write(4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[SAVE] refusing to write " + thumb + ": it is a directory, not a regular file\n");
  // A refused write leaves no temporary file behind.
  EXPECT_EQ(access((thumb + ".tmp").c_str(), F_OK), -1);
}

TEST(MenuFont, LowerCaseAndUnknownCharacters) {
  constexpr int W = 64, H = 16;
  auto draw = [](const char* text) {
    std::vector<u32> buf(W * H, 0);
    // The arguments are buffer, width, height, x, y, text, colour and scale.
    overlay_text(buf.data(), W, H, 0, 0, text, 1, 1);
    return buf;
  };
  // Lower case draws as upper case, and a character with no glyph, including a byte above 127,
  // draws as '?'.
  EXPECT_EQ(draw("abz"), draw("ABZ"));
  EXPECT_EQ(draw("~"), draw("?"));
  EXPECT_EQ(draw("["), draw("?"));
  EXPECT_EQ(draw("\xC3"), draw("?"));
  EXPECT_NE(draw("Z"), draw("?"));
  EXPECT_NE(draw("0"), draw("O"));
  ASSERT_NE(overlay_glyph('Z'), nullptr);
  EXPECT_EQ(overlay_glyph('['), nullptr);
  EXPECT_EQ(overlay_glyph(31), nullptr);
  EXPECT_EQ(overlay_glyph('{'), nullptr);
  EXPECT_EQ(overlay_glyph('}'), nullptr);
  // The help lines' separator is a bar of its own: one column, rows 0-6.
  EXPECT_NE(draw("|"), draw("?"));
  const u8* bar = overlay_glyph('|');
  ASSERT_NE(bar, nullptr);
  // Each byte is one glyph row, and 8 sets a single bit, so the bar is one column on rows 0 to 6
  // with row 7 empty.
  EXPECT_EQ(std::vector<u8>(bar, bar + 8), (std::vector<u8>{8, 8, 8, 8, 8, 8, 8, 0}));
  // Every glyph but the space draws something, and no two are the same.
  std::vector<int> codes;
  // Codes 33 to 90 ('!' to 'Z') plus '|' make 59 glyphs, each checked for at least one set bit and
  // against every earlier glyph.
  for (int c = 33; c <= 90; ++c) codes.push_back(c);
  codes.push_back('|');
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const u8* g = overlay_glyph(codes[i]);
    int bits = 0;
    for (int r = 0; r < 8; ++r) bits += __builtin_popcount(g[r]);
    EXPECT_GT(bits, 0) << char(codes[i]);
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_NE(std::vector<u8>(g, g + 8),
                std::vector<u8>(overlay_glyph(codes[j]), overlay_glyph(codes[j]) + 8))
          << char(codes[i]) << " " << char(codes[j]);
  }
  // Scale 2 draws 2 x 2 blocks; text past the edge is clipped, not wrapped.
  std::vector<u32> buf(W * H, 0);
  // At scale 2, "I" at x 60 in a 64-wide buffer can only reach columns 60 to 63; a wrap would have
  // put pixels below column 60.
  overlay_text(buf.data(), W, H, 60, 0, "I", 7, 2);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 60; ++x) EXPECT_EQ(buf[y * W + x], 0u);
  overlay_text(buf.data(), W, H, 0, 0, nullptr, 7, 1);  // null text: nothing
}

TEST(OverlayPrimitives, FillAndFrameClipToTheBuffer) {
  constexpr int W = 10, H = 6;
  std::vector<u32> buf(W * H, 0);
  // The 5 x 4 box at (-3, -2) reaches x = 1 and y = 1, so after clipping only the 2 x 2 corner is
  // filled.
  overlay_fill(buf.data(), W, H, -3, -2, 5, 4, 5);  // covers (0..1, 0..1)
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) EXPECT_EQ(buf[y * W + x], (x < 2 && y < 2) ? 5u : 0u) << x << "," << y;
  std::fill(buf.begin(), buf.end(), 0);
  // The frame is a one-pixel outline of the 4 x 3 box at (2, 1); its inside stays untouched.
  overlay_frame(buf.data(), W, H, 2, 1, 4, 3, 9);
  const char* expect =
      ".........."
      "..####...."
      "..#..#...."
      "..####...."
      ".........."
      "..........";
  for (int i = 0; i < W * H; ++i) EXPECT_EQ(buf[i], expect[i] == '#' ? 9u : 0u) << i;
}

}  // namespace
