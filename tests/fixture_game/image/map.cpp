#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/registry.h"

namespace fg {

namespace {

// A small integer mix so neighbouring tiles and sources look unlike.
u32 mix(u32 x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// 9-bit colour number to a CRAM word (0000BBB0GGG0RRR0), through an odd
// multiplier so consecutive numbers differ in every channel.
u16 colour_word(u32 n) {
  // For example, n = 16 gives v = 2896 & 511 = 336, so blue 5, green 2, red 0: the word $0A40.
  const u32 v = (n * 181u) & 511u;
  return u16(((v >> 6) & 7) << 9 | ((v >> 3) & 7) << 5 | (v & 7) << 1);
}

struct PaletteSlot {
  std::string name;
  u32 address;
};

}  // namespace

void put_be16(std::vector<u8>* out, u32 v) {
  out->push_back(u8(v >> 8));
  out->push_back(u8(v));
}

void put_be32(std::vector<u8>* out, u32 v) {
  put_be16(out, v >> 16);
  put_be16(out, v);
}

void add_data(FixtureMap* map, const std::string& name, u32 address, std::vector<u8> bytes) {
  map->blocks.push_back(Block{name, address, std::move(bytes), BlockKind::kData});
}

void add_code(FixtureMap* map, const std::string& name, const u8* blob, size_t size) {
  // A code blob covers the image from address 0, so a byte's offset in the blob is its address;
  // build() takes only its non-zero bytes.
  map->blocks.push_back(Block{name, 0, std::vector<u8>(blob, blob + size), BlockKind::kCode});
}

void add_code_below_screen_offsets(FixtureMap* map, const std::string& name, const u8* blob,
                                   size_t size) {
  constexpr size_t kScreenOffsets = 0x0B40EC;
  // Bytes of the blob at or beyond kScreenOffsets are dropped, so this source never claims them.
  add_code(map, name, blob, size < kScreenOffsets ? size : kScreenOffsets);
}

void tile_pattern(u32 address, u32 k, u8 out[32]) {
  // Layout: the marker, the source's 24-bit address, the 16-bit tile number, that number's
  // complement, then 24 bytes hashed from address, number and offset, four at a time.
  out[0] = u8(kTileMarker);
  out[1] = u8(address >> 16);
  out[2] = u8(address >> 8);
  out[3] = u8(address);
  out[4] = u8(k >> 8);
  out[5] = u8(k);
  out[6] = u8(~k >> 8);
  out[7] = u8(~k);
  for (u32 i = 8; i < 32; i += 4) {
    const u32 v = mix(address * 4099u + k * 131u + i);
    out[i] = u8(v >> 24);
    out[i + 1] = u8(v >> 16);
    out[i + 2] = u8(v >> 8);
    out[i + 3] = u8(v);
  }
}

bool tile_identify(const u8* tile, u32* address, u32* k) {
  if (tile[0] != kTileMarker) return false;
  const u32 a = u32(tile[1]) << 16 | u32(tile[2]) << 8 | tile[3];
  const u32 n = u32(tile[4]) << 8 | tile[5];
  // The complement must match before the costlier full comparison, so stray data with the marker
  // byte is usually refused early.
  if (((u32(tile[6]) << 8 | tile[7]) ^ n) != 0xFFFF) return false;
  u8 expect[32];
  tile_pattern(a, n, expect);
  // The whole 32 bytes must equal the regenerated pattern, so a tile counts only if it is exactly
  // tile n of the block at address a.
  if (!std::equal(expect, expect + 32, tile)) return false;
  *address = a;
  *k = n;
  return true;
}

void add_tiles(FixtureMap* map, const std::string& name, u32 address, u32 count) {
  std::vector<u8> bytes(size_t(count) * 32);
  for (u32 k = 0; k < count; ++k) tile_pattern(address, k, &bytes[size_t(k) * 32]);
  add_data(map, name, address, std::move(bytes));
}

// Palette numbers follow the palettes' addresses, so a palette's colours do
// not depend on the order the block files add them in.
namespace {
std::vector<u32>& palette_addresses() {
  static std::vector<u32> list;
  return list;
}
}  // namespace

u16 palette_colour(u32 address, int i) {
  const std::vector<u32>& list = palette_addresses();
  const auto it = std::lower_bound(list.begin(), list.end(), address);
  // p is the palette's rank among the known addresses; an unknown address gets the rank it would
  // be inserted at.
  const u32 p = u32(it - list.begin());
  // Each palette takes 16 consecutive colour numbers, starting after the first 16: the second
  // palette (p = 1), colour 0, is number 32.
  return colour_word(p * 16 + u32(i) + 16);
}

void add_palette(FixtureMap* map, const std::string& name, u32 address) {
  std::vector<u32>& list = palette_addresses();
  const auto it = std::lower_bound(list.begin(), list.end(), address);
  // The list stays sorted and holds each address once, so adding one palette twice does not shift
  // the ranks of the others.
  if (it == list.end() || *it != address) list.insert(it, address);
  // The colours are filled in by describe() once every palette is known.
  Block b{name, address, std::vector<u8>(32, 0), BlockKind::kData};
  b.palette = true;
  map->blocks.push_back(std::move(b));
}

void add_text(FixtureMap* map, const std::string& name, u32 address, const std::string& text) {
  std::vector<u8> bytes(text.begin(), text.end());
  bytes.push_back(0);
  add_data(map, name, address, std::move(bytes));
}

int glyph_identify(const u8* pixels) {
  // A glyph row reads back only if pixel 0 is 15 and pixels 1 to 7 are each 14 or 1; anything else
  // gives -1.
  if ((pixels[0] & 15) != 15) return -1;
  int k = 0;
  for (int x = 1; x < 8; ++x) {
    const int p = pixels[x] & 15;
    if (p != 14 && p != 1) return -1;
    // Pixels 1 to 7 form a 7-bit number, first pixel highest, 14 meaning 1: 15,1,1,1,1,1,14,1
    // reads as 2.
    k = k << 1 | (p == 14);
  }
  return k;
}

FixtureMap describe() {
  FixtureMap map;
  // Cleared first so every call, whether from image() or image_without(), numbers the palettes
  // from scratch and yields the same colours.
  palette_addresses().clear();
  for (const BlockSource& s : block_sources()) s.add(&map);
  for (const AsmSource& s : asm_sources()) add_code(&map, s.name, s.blob, *s.size);
  add_stand_ins(&map);
  // Palettes get their colours now that their numbering is complete.
  for (Block& b : map.blocks) {
    if (!b.palette) continue;
    for (int i = 0; i < 16; ++i) {
      const u16 c = palette_colour(b.address, i);
      b.bytes[size_t(2 * i)] = u8(c >> 8);
      b.bytes[size_t(2 * i + 1)] = u8(c);
    }
  }
  return map;
}

bool build(const FixtureMap& map, FixtureImage* image, std::string* errors) {
  constexpr u32 kSize = FixtureImage::kSize;
  // owner holds, for each image byte, the index of the block that wrote it, or -1 while it is
  // free.
  std::vector<s32> owner(kSize, -1);
  bool ok = true;
  auto problem = [&](const std::string& line) {
    errors->append("[FIXTURE] " + line + "\n");
    ok = false;
  };
  auto claim = [&](s32 index, u32 address) {
    if (address >= kSize) {
      problem(map.blocks[size_t(index)].name + " runs past the end of the image");
      return false;
    }
    const s32 prev = owner[address];
    // A block may claim a byte it already owns; only a different owner is an overlap.
    if (prev >= 0 && prev != index) {
      char where[16];
      std::snprintf(where, sizeof where, "$%06X", address);
      problem("overlap at " + std::string(where) + ": " + map.blocks[size_t(prev)].name + " and " +
              map.blocks[size_t(index)].name);
      return false;
    }
    owner[address] = index;
    return true;
  };
  // Code first, so a stand-in can give way to a 68000 version at its entry.
  std::vector<s32> order;
  for (s32 i = 0; i < s32(map.blocks.size()); ++i)
    if (map.blocks[size_t(i)].kind == BlockKind::kCode) order.push_back(i);
  for (s32 i = 0; i < s32(map.blocks.size()); ++i)
    if (map.blocks[size_t(i)].kind == BlockKind::kData) order.push_back(i);
  for (s32 i = 0; i < s32(map.blocks.size()); ++i)
    if (map.blocks[size_t(i)].kind == BlockKind::kStandIn) order.push_back(i);

  for (s32 i : order) {
    const Block& b = map.blocks[size_t(i)];
    if (b.kind == BlockKind::kCode) {
      for (u32 a = 0; a < b.bytes.size(); ++a) {
        // Zero bytes of a code blob are neither written nor claimed, so data may sit in the gaps
        // of a blob without an overlap error.
        if (b.bytes[a] == 0) continue;
        // After the first failed claim, the rest of this block is skipped; later blocks are still
        // placed, and their problems reported too.
        if (!claim(i, a)) break;
        image->put8(a, b.bytes[a]);
      }
      continue;
    }
    if (b.kind == BlockKind::kStandIn) {
      bool taken = false;
      for (u32 a = b.address; a < b.address + b.bytes.size(); ++a) taken |= owner[a] >= 0;
      if (taken) continue;
    }
    for (u32 j = 0; j < b.bytes.size(); ++j) {
      if (!claim(i, b.address + j)) break;
      image->put8(b.address + j, b.bytes[j]);
    }
  }
  return ok;
}

namespace {
FixtureImage* build_or_abort(const FixtureMap& map) {
  auto* img = new FixtureImage();
  std::string errors;
  if (!build(map, img, &errors)) {
    std::fputs(errors.c_str(), stderr);
    std::abort();
  }
  return img;
}
}  // namespace

const FixtureImage& image() {
  // Built on the first call and kept for the process; later calls return the same image.
  static FixtureImage* built = build_or_abort(describe());
  return *built;
}

const FixtureImage& image_without(const std::vector<std::string>& sources) {
  // Keyed by the exact list of names, order included, so each distinct list builds its own image
  // once.
  static std::map<std::vector<std::string>, FixtureImage*> built;
  FixtureImage*& img = built[sources];
  if (!img) {
    FixtureMap map = describe();
    for (const std::string& name : sources) {
      const auto named = [&name](const Block& b) { return b.kind == BlockKind::kCode && b.name == name; };
      const auto end = std::remove_if(map.blocks.begin(), map.blocks.end(), named);
      // A name that matches no code block aborts; so does a name given twice, since the first pass
      // has already removed its block.
      if (end == map.blocks.end()) {
        std::fprintf(stderr, "[FIXTURE] image_without: no source %s in the image\n", name.c_str());
        std::abort();
      }
      map.blocks.erase(end, map.blocks.end());
    }
    img = build_or_abort(map);
  }
  return *img;
}

const Block* block_at(const FixtureMap& map, u32 address) {
  // In the order build() places them: a stand-in under code gives way.
  for (BlockKind kind : {BlockKind::kCode, BlockKind::kData, BlockKind::kStandIn}) {
    for (const Block& b : map.blocks) {
      if (b.kind != kind) continue;
      if (b.kind == BlockKind::kCode) {
        // A code block covers an address only where its blob byte there is non-zero, as in
        // build().
        if (address < b.bytes.size() && b.bytes[address] != 0) return &b;
      } else if (address >= b.address && address < b.address + b.bytes.size()) {
        return &b;
      }
    }
  }
  return nullptr;
}

}  // namespace fg
