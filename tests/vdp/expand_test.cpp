// Cell expansion at each vector level against a model written from the
// name word's fields: pattern index, vertical and horizontal mirror,
// palette and priority, in both cell heights, for rows taken straight from
// the name table and for gathered cell entries.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/vdp/vdp_render_internal.h"
#include "tests/vdp/vdp_test_util.h"

namespace {

class ExpandLevel : public vdpt::AtVectorLevel {};

INSTANTIATE_TEST_SUITE_P(Levels, ExpandLevel, testing::ValuesIn(vdpt::kVectorLevels));

// Pixel x (0-7) of the cell named `name` on pixel row `row` of the cell.
u8 model_pixel(const u8* vram, u16 name, int row, int x, bool tall) {
  const int height = tall ? 16 : 8;
  const int size = tall ? 64 : 32;
  if (name & 0x1000) row = height - 1 - row;
  if (name & 0x0800) x = 7 - x;
  const u32 address = (u32(name & 0x7FF) * u32(size) + u32(row) * 4 + u32(x) / 2) & 0xFFFF;
  const u8 colour = (x & 1) ? (vram[address] & 0x0F) : (vram[address] >> 4);
  if (colour == 0) return 0;
  return u8(colour | ((name >> 15) << 7) | (((name >> 13) & 3) << 4));
}

struct Row {
  const char* what;
  std::vector<u16> names;
};

// Name words that pick out one field each, then mixes of them.
std::vector<Row> rows_of_names() {
  std::vector<Row> rows = {
      {"plain", {0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008}},
      {"horizontal mirror", {0x0801, 0x0002, 0x0803, 0x0004, 0x0805, 0x0006, 0x0807, 0x0008}},
      {"vertical mirror", {0x1001, 0x1002, 0x0003, 0x1004, 0x0005, 0x1006, 0x0007, 0x1008}},
      {"both mirrors", {0x1801, 0x0802, 0x1003, 0x1804, 0x0005, 0x1806, 0x1807, 0x0808}},
      {"palettes", {0x0001, 0x2002, 0x4003, 0x6004, 0x6005, 0x4006, 0x2007, 0x0008}},
      {"priority", {0x8001, 0x0002, 0x8003, 0x8004, 0x0005, 0x0006, 0xE007, 0xF808}},
      {"high pattern indices", {0x07FF, 0x07FE, 0x0400, 0x03FF, 0x0200, 0x07C0, 0x0100, 0x0555}},
  };
  std::mt19937 rng(33);
  for (int n : {1, 3, 7, 9, 15, 16, 17, 41, 64, 72}) {
    Row r{"random", {}};
    for (int k = 0; k < n; ++k) r.names.push_back(u16(rng()));
    rows.push_back(r);
  }
  return rows;
}

TEST_P(ExpandLevel, NameTableRowsMatchTheModel) {
  std::vector<u8> vram(0x10000);
  std::mt19937 rng(99);
  for (u8& b : vram) b = u8(rng());
  // Some transparent pixels in every pattern.
  for (std::size_t a = 0; a < vram.size(); a += 3) vram[a] &= 0xF0;
  for (std::size_t a = 1; a < vram.size(); a += 5) vram[a] &= 0x0F;
  for (const Row& r : rows_of_names()) {
    for (bool tall : {false, true}) {
      const int tiles = int(r.names.size());
      alignas(16) u8 names[2 * vdp_detail::kRowTilesMax + 16] = {};
      for (int t = 0; t < tiles; ++t) {
        names[2 * t] = u8(r.names[std::size_t(t)] >> 8);
        names[2 * t + 1] = u8(r.names[std::size_t(t)]);
      }
      for (int row = 0; row < (tall ? 16 : 8); ++row) {
        SCOPED_TRACE(testing::Message() << r.what << ", " << tiles << " cells, row " << row
                                        << (tall ? ", 8 x 16 cells" : ""));
        alignas(16) u8 out[vdp_detail::kRowTilesMax * 8 + 64];
        vdp_detail::simd_expand_row(vram.data(), names, tiles, u32(row) * 4, tall ? 6 : 5, out);
        for (int t = 0; t < tiles; ++t)
          for (int x = 0; x < 8; ++x)
            ASSERT_EQ(out[t * 8 + x],
                      model_pixel(vram.data(), r.names[std::size_t(t)], row, x, tall))
                << "cell " << t << " pixel " << x;
        // The same cells as gathered entries, each with its own row.
        u32 cells[vdp_detail::kRowTilesMax];
        for (int t = 0; t < tiles; ++t)
          cells[t] = vdp_detail::cell_entry(names, u32(2 * t), u32(row) * 4);
        std::memset(out, 0xEE, sizeof out);
        vdp_detail::simd_expand_cells(vram.data(), cells, tiles, tall ? 6 : 5, out);
        for (int t = 0; t < tiles; ++t)
          for (int x = 0; x < 8; ++x)
            ASSERT_EQ(out[t * 8 + x],
                      model_pixel(vram.data(), r.names[std::size_t(t)], row, x, tall))
                << "gathered cell " << t << " pixel " << x;
        ASSERT_EQ(out[tiles * 8], 0xEE) << "gathered cells write past their last pixel";
      }
    }
  }
}

}  // namespace
