#include <gtest/gtest.h>

#include <vector>

#include "tests/vdp/vdp_test_util.h"

using namespace vdpt;

namespace {

class VdpSprites : public testing::Test {
 protected:
  void SetUp() override {
    vdp_set_sprite_limit_off(0);
    v = make_vdp();
    standard_layout(v.get());
    v->reg[7] = 0;
    for (int c = 1; c < 16; ++c) solid_tile(v.get(), c, c);
  }
  void TearDown() override {
    vdp_set_sprite_limit_off(0);
    vdp_set_extra_width(0);
    vdp_set_min_width(0);
  }

  std::vector<u8> render(int line) {
    IndexLine out;
    const int w = vdp_render_line(v.get(), line, out);
    return std::vector<u8>(out, out + w);
  }

  // An 8 x 8 sprite in solid colour `colour` at picture position (x, line).
  void sprite8(int index, int line, int x, int colour, int link, int palette = 0,
               bool priority = false) {
    put_sprite(v.get(), kSat, index, 128 + line, 0, 0, link, name(colour, palette, priority),
               128 + x);
  }

  std::unique_ptr<VdpState> v;
};

}  // namespace

TEST_F(VdpSprites, PerLineLimit) {
  struct Case {
    bool wide, limit_off;
    int drawn;
    u8 overflow;
  };
  const Case cases[] = {{true, false, 20, 1}, {false, false, 16, 1}, {true, true, 21, 0},
                        {false, true, 21, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wide << c.limit_off);
    v->reg[12] = c.wide ? 0x81 : 0x00;
    v->sprite_overflow = 0;
    vdp_set_sprite_limit_off(c.limit_off);
    // 21 sprites one pixel apart: each shows its first column.
    for (int i = 0; i < 21; ++i) sprite8(i, 10, i * 9, 1 + i % 15, i == 20 ? 0 : i + 1);
    const std::vector<u8> line = render(10);
    for (int i = 0; i < 21; ++i) {
      EXPECT_EQ(line[size_t(i * 9)], i < c.drawn ? 1 + i % 15 : 0) << "sprite " << i;
    }
    EXPECT_EQ(v->sprite_overflow, c.overflow);
    EXPECT_EQ(render(20)[0], 0);  // other lines are not affected
  }
}

TEST_F(VdpSprites, PixelBudgetCountsClippedWidth) {
  struct Case {
    int clipped;
    u8 last, overflow;
  };
  for (const Case& c : {Case{7, 3, 0}, Case{8, 3, 1}, Case{9, 0, 1}}) {
    const int clipped = c.clipped;
    SCOPED_TRACE(clipped);
    v->sprite_overflow = 0;
    // 32-pixel sprites hanging off the left edge, 4 pixels of each visible.
    for (int i = 0; i < clipped; ++i)
      put_sprite(v.get(), kSat, i, 128 + 10, 3, 0, i + 1, name(1), 128 - 28);
    put_sprite(v.get(), kSat, clipped, 128 + 10, 3, 0, clipped + 1, name(2), 128 + 100);
    put_sprite(v.get(), kSat, clipped + 1, 128 + 10, 3, 0, 0, name(3), 128 + 200);
    const std::vector<u8> line = render(10);
    EXPECT_EQ(line[100], 2);
    // Ten full widths spend the 320-pixel budget: the tenth sprite still
    // draws and sets the overflow flag, an eleventh does not draw.
    EXPECT_EQ(line[200], c.last);
    EXPECT_EQ(v->sprite_overflow, c.overflow);
  }
}

TEST_F(VdpSprites, XZeroMasksLaterSprites) {
  struct Case {
    int zero_at;  // position in the line's list of the X = 0 sprite
    bool later_drawn;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
    SCOPED_TRACE(c.zero_at);
    for (int i = 0; i < 4; ++i) {
      if (i == c.zero_at) {
        put_sprite(v.get(), kSat, i, 128 + 5, 0, 0, i + 1, name(9), 0);
      } else {
        sprite8(i, 5, 20 * i + 8, 1 + i, i == 3 ? 0 : i + 1);
      }
    }
    const std::vector<u8> line = render(5);
    for (int i = 0; i < 4; ++i) {
      if (i == c.zero_at) continue;
      const bool drawn = i < c.zero_at || c.later_drawn;
      EXPECT_EQ(line[size_t(20 * i + 8)], drawn ? 1 + i : 0) << "sprite " << i;
    }
  }
  // An X = 0 sprite on another line masks nothing here.
  put_sprite(v.get(), kSat, 0, 128 + 50, 0, 0, 1, name(9), 0);
  sprite8(1, 5, 30, 4, 0);
  EXPECT_EQ(render(5)[30], 4);
}

TEST_F(VdpSprites, ListLengthLimit) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide);
    const int limit = wide ? 80 : 64;
    std::memset(v->vram + kSat, 0, 128 * 8);
    v->reg[12] = wide ? 0x81 : 0x00;
    for (int i = 0; i < limit + 1; ++i) put_sprite(v.get(), kSat, i, 0, 0, 0, i + 1, name(1), 128);
    sprite8(limit - 1, 10, 16, 5, limit);
    sprite8(limit, 20, 16, 6, limit + 1);
    EXPECT_EQ(render(10)[16], 5);
    EXPECT_EQ(render(20)[16], 0);
  }
  // A chain that never returns to 0 still ends.
  std::memset(v->vram + kSat, 0, 128 * 8);
  v->reg[12] = 0x81;
  sprite8(0, 3, 0, 1, 1);
  sprite8(1, 90, 0, 2, 2);
  sprite8(2, 3, 40, 3, 1);
  EXPECT_EQ(render(3)[40], 3);
}

TEST_F(VdpSprites, CollisionAndFrontOrder) {
  // Sprite 0 (colour 1) over sprite 1 (colour 2), overlapping by 4 pixels.
  sprite8(0, 4, 10, 1, 1);
  sprite8(1, 4, 14, 2, 0);
  std::vector<u8> line = render(4);
  EXPECT_EQ(line[13], 1);
  EXPECT_EQ(line[14], 1);
  EXPECT_EQ(line[18], 2);
  EXPECT_EQ(v->sprite_collision, 1);
  vdp_status_read(v.get());
  EXPECT_EQ(v->sprite_collision, 1);  // only reset or a load clears it

  // Transparent pixels never collide: sprite 0's right half is colour 0.
  v->sprite_collision = 0;
  for (int r = 0; r < 8; ++r) pattern_row(v.get(), 20, r, 0x11110000);
  put_sprite(v.get(), kSat, 0, 128 + 4, 0, 0, 1, name(20), 128 + 10);
  line = render(4);
  EXPECT_EQ(line[13], 1);
  EXPECT_EQ(line[14], 2);
  EXPECT_EQ(v->sprite_collision, 0);
}

TEST_F(VdpSprites, SpritePassKeepsFlagsWithoutPixels) {
  sprite8(0, 4, 10, 1, 1);
  sprite8(1, 4, 12, 2, 0);
  vdp_sprite_pass(v.get(), 3);
  EXPECT_EQ(v->sprite_collision, 0);
  vdp_sprite_pass(v.get(), 4);
  EXPECT_EQ(v->sprite_collision, 1);
}

TEST_F(VdpSprites, ExtraColumnsShowSpritesBeyondTheEdge) {
  // Two sprites overlapping at picture x = -28..-21: off screen without
  // extra columns, inside the line with 32 extra pixels per side. The
  // sprite-only pass must agree with the full render.
  sprite8(0, 4, -28, 1, 1);
  sprite8(1, 4, -24, 2, 0);
  struct Case {
    int extra, min_width;
    u8 collision;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{32, 0, 1}, Case{32, 420, 1}, Case{20, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.extra << " " << c.min_width);
    vdp_set_extra_width(c.extra);
    vdp_set_min_width(c.min_width);
    v->sprite_collision = 0;
    const std::vector<u8> line = render(4);
    EXPECT_EQ(v->sprite_collision, c.collision);
    if (c.extra == 32) {
      const size_t x0 = size_t((int(line.size()) - 384) / 2 + 32 - 28);  // picture x = -28
      EXPECT_EQ(line[x0], 1);
      EXPECT_EQ(line[x0 + 4], 1);
      EXPECT_EQ(line[x0 + 8], 2);
    }
    v->sprite_collision = 0;
    vdp_sprite_pass(v.get(), 4);
    EXPECT_EQ(v->sprite_collision, c.collision);
  }
  vdp_set_extra_width(0);
  vdp_set_min_width(0);
}

TEST_F(VdpSprites, CellOrderAndFlips) {
  // A 16 x 16 sprite from tiles 4 (top left), 5 (bottom left), 6 (top
  // right) and 7 (bottom right): cells run down each column first.
  struct Case {
    bool hflip, vflip;
    u8 tl, tr, bl, br;
  };
  for (const Case& c : {Case{false, false, 4, 6, 5, 7}, Case{true, false, 6, 4, 7, 5},
                        Case{false, true, 5, 7, 4, 6}, Case{true, true, 7, 5, 6, 4}}) {
    SCOPED_TRACE(testing::Message() << c.hflip << c.vflip);
    put_sprite(v.get(), kSat, 0, 128 + 20, 1, 1, 0, name(4, 0, false, c.hflip, c.vflip), 128 + 40);
    const std::vector<u8> top = render(20), bottom = render(35);
    EXPECT_EQ(top[40], c.tl);
    EXPECT_EQ(top[55], c.tr);
    EXPECT_EQ(bottom[40], c.bl);
    EXPECT_EQ(bottom[55], c.br);
    EXPECT_EQ(render(36)[40], 0);
  }
}

TEST_F(VdpSprites, ShadowHighlightOperators) {
  v->reg[12] = 0x89;
  struct Case {
    const char* what;
    bool plane_priority;
    int op;  // 0 none, 14 highlight, 15 shadow
    u8 want;
  };
  const Case cases[] = {
      {"low plane, no operator: shadowed", false, 0, 3 + 64},
      {"high plane, no operator: normal", true, 0, 3},
      {"low plane under highlight: unchanged", false, 14, 3},
      {"high plane under highlight: highlighted", true, 14, 3 + 128},
      {"low plane under shadow", false, 15, 3 + 64},
      {"high plane under shadow", true, 15, 3 + 64},
  };
  solid_tile(v.get(), 14, 14);
  solid_tile(v.get(), 15, 15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_name(v.get(), kPlaneA, 64, 0, 0, name(3, 0, c.plane_priority));
    if (c.op) {
      sprite8(0, 0, 0, c.op, 0, 3);
    } else {
      put_sprite(v.get(), kSat, 0, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_EQ(render(0)[0], c.want);
  }
  // Sprites themselves: low priority is shadowed, high priority is not.
  put_name(v.get(), kPlaneA, 64, 0, 0, 0);
  sprite8(0, 0, 0, 2, 0, 1, false);
  EXPECT_EQ(render(0)[0], 18 + 64);
  sprite8(0, 0, 0, 2, 0, 1, true);
  EXPECT_EQ(render(0)[0], 18);
  // Backdrop with nothing over it is shadowed.
  v->reg[7] = 5;
  EXPECT_EQ(render(0)[100], 5 + 64);
}

TEST_F(VdpSprites, OperatorPixelsDoNotBlockLaterSprites) {
  v->reg[12] = 0x89;
  solid_tile(v.get(), 14, 14);
  sprite8(0, 0, 0, 14, 1, 3);        // highlight operator in front
  sprite8(1, 0, 0, 2, 0, 1, true);  // high-priority sprite behind it
  EXPECT_EQ(render(0)[0], 18 + 128);
  EXPECT_EQ(v->sprite_collision, 0);
  // Without shadow/highlight, palette 3 colour 14 is an ordinary colour.
  v->reg[12] = 0x81;
  EXPECT_EQ(render(0)[0], 48 + 14);
  EXPECT_EQ(v->sprite_collision, 1);
}

TEST_F(VdpSprites, TableChangesShowOnTheNextLine) {
  sprite8(0, 4, 10, 1, 1);
  sprite8(1, 4, 30, 2, 0);
  EXPECT_EQ(render(4)[30], 2);
  // Move sprite 1 through the data port.
  command(v.get(), kVramWrite, u16(kSat + 8 + 6));
  vdp_data_write(v.get(), 128 + 60);
  std::vector<u8> line = render(4);
  EXPECT_EQ(line[30], 0);
  EXPECT_EQ(line[60], 2);
  // A raw state load replaces the table without any port access.
  auto saved = make_vdp();
  std::memcpy(saved.get(), v.get(), sizeof(VdpState));
  saved->vram[kSat + 3] = 0;  // sprite 0 now ends the list
  std::memcpy(v.get(), saved.get(), sizeof(VdpState));
  line = render(4);
  EXPECT_EQ(line[10], 1);
  EXPECT_EQ(line[60], 0);
  // Moving the table base selects other entries.
  sprite8(64, 4, 100, 7, 0);
  v->reg[5] = u8((kSat + 64 * 8) >> 9);
  line = render(4);
  EXPECT_EQ(line[10], 0);
  EXPECT_EQ(line[100], 7);
}

TEST_F(VdpSprites, ChangeAtTheEndOfALongChainIsSeen) {
  // Entries 0-78 off screen, entry 79 (reached through the whole chain) on
  // line 30; only its X changes between the two renders.
  for (int i = 0; i < 79; ++i) put_sprite(v.get(), kSat, i, 0, 0, 0, i + 1, name(1), 128);
  sprite8(79, 30, 100, 6, 0);
  EXPECT_EQ(render(30)[100], 6);
  v->vram[kSat + 79 * 8 + 7] = u8(128 + 120);  // X low byte
  const std::vector<u8> line = render(30);
  EXPECT_EQ(line[100], 0);
  EXPECT_EQ(line[120], 6);
}

TEST_F(VdpSprites, TableWrapsAt64K) {
  // Table at $FE00: link 64 reaches $10000, which is VRAM address 0.
  v->reg[5] = 0x7F;
  put_sprite(v.get(), 0xFE00, 0, 128 + 6, 0, 0, 64, name(2), 128 + 50);
  put_sprite(v.get(), 0x0000, 0, 128 + 6, 0, 0, 0, name(3), 128 + 80);
  const std::vector<u8> line = render(6);
  EXPECT_EQ(line[50], 2);
  EXPECT_EQ(line[80], 3);
}

TEST_F(VdpSprites, ChangeToTheLastEntryOfListsOfEveryLengthIsSeen) {
  // Lists of one to six entries, so that the changed entry lies anywhere in
  // the compared bytes; X of the last one changes straight in VRAM.
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(testing::Message() << n << " entries");
    for (int i = 0; i < n; ++i) sprite8(i, 20, 10 + 20 * i, 1 + i, i + 1 < n ? i + 1 : 0);
    const int x = 10 + 20 * (n - 1);
    EXPECT_EQ(render(20)[x], n);
    v->vram[kSat + (n - 1) * 8 + 7] = u8(128 + 120);  // X low byte
    const std::vector<u8> line = render(20);
    EXPECT_EQ(line[x], 0);
    EXPECT_EQ(line[120], n);
  }
}

TEST_F(VdpSprites, ChangeInTheWrappedPartOfTheTableIsSeen) {
  v->reg[5] = 0x7F;
  put_sprite(v.get(), 0xFE00, 0, 128 + 6, 0, 0, 64, name(2), 128 + 50);
  put_sprite(v.get(), 0x0000, 0, 128 + 6, 0, 0, 0, name(3), 128 + 80);
  EXPECT_EQ(render(6)[80], 3);
  v->vram[7] = u8(128 + 90);  // entry 64 (VRAM 0) moves
  const std::vector<u8> line = render(6);
  EXPECT_EQ(line[50], 2);
  EXPECT_EQ(line[80], 0);
  EXPECT_EQ(line[90], 3);
}
