// The fixture game: our own made-up 1 MiB game image, with every data block
// the game's routines read at its address, the system library's and the
// game's 68000 versions, and stand-ins for the routines nobody has written
// yet. See tests/fixture_game/README.md for how to add to it.
//
// The image is described as a list of blocks. Each block claims the bytes it
// occupies; two blocks claiming one byte is an error that fails the build
// (the generator) and every test that builds the image.
#pragma once
#include <string>
#include <vector>

#include "runtime/common/types.h"
#include "tests/support/fixture_image.h"

namespace fg {

enum class BlockKind : u8 {
  kData,     // claims its whole range
  kCode,     // an assembled 68000 blob: claims its non-zero bytes only
  kStandIn,  // a generated stand-in entry (dropped where code claims it)
};

struct Block {
  std::string name;
  u32 address = 0;
  std::vector<u8> bytes;  // kCode: the whole blob, linked at address 0
  BlockKind kind = BlockKind::kData;
  bool palette = false;  // colours assigned when the map is complete
};

// The readable description of the data map, filled by the block files.
struct FixtureMap {
  std::vector<Block> blocks;
};

// ---- Adding blocks (used by image/blocks_*.cpp) ---------------------------

void add_data(FixtureMap* map, const std::string& name, u32 address, std::vector<u8> bytes);
void add_code(FixtureMap* map, const std::string& name, const u8* blob, size_t size);
// For sources that end with their own copy of the ROM's screen offsets at
// $0B40EC: only the code below them joins, since the image's scroll and
// plane table owns those bytes.
void add_code_below_screen_offsets(FixtureMap* map, const std::string& name, const u8* blob,
                                   size_t size);
// count tiles of 32 bytes whose tile k carries the pattern of (address, k).
void add_tiles(FixtureMap* map, const std::string& name, u32 address, u32 count);
// 16 colours, distinct from every other palette added this way.
void add_palette(FixtureMap* map, const std::string& name, u32 address);
// A zero-terminated text.
void add_text(FixtureMap* map, const std::string& name, u32 address, const std::string& text);
// Big-endian helpers for block contents.
void put_be16(std::vector<u8>* out, u32 v);
void put_be32(std::vector<u8>* out, u32 v);

// ---- Building ------------------------------------------------------------

// All blocks of all block files and assembled sources, stand-ins included.
FixtureMap describe();
// Places the blocks; false (with one "[FIXTURE] ..." line per problem in
// *errors) on any overlap or a block past the end of the image.
bool build(const FixtureMap& map, FixtureImage* image, std::string* errors);
// The image, built once per process; aborts the test program on an error.
const FixtureImage& image();
// The image with the named 68000 sources (as add_code names them, e.g.
// "sound_sfx.s") left out, so the stand-ins at their entries log the calls
// again; built once per list, aborts the test program on an error.
const FixtureImage& image_without(const std::vector<std::string>& sources);
// The block that claims address, or null.
const Block* block_at(const FixtureMap& map, u32 address);

// ---- Recognising content ----------------------------------------------------

constexpr u32 kTileMarker = 0xA5;
// The 32 bytes of tile k of the source at address.
void tile_pattern(u32 address, u32 k, u8 out[32]);
// Reads a tile back: true with the source address and k when the 32 bytes
// are a fixture tile pattern.
bool tile_identify(const u8* tile, u32* address, u32* k);
// Colour i (0..15) of the palette at address, as stored in the image.
u16 palette_colour(u32 address, int i);

// The font: glyph k (0..127) draws, on every one of its 8 rows, the pixel
// $F followed by the 7 bits of k from the highest ($E for 1, $1 for 0).
constexpr u32 kFontAddress = 0x073C08;
constexpr u32 kFontGlyphs = 128;
// The bytes of a font of that many glyphs, drawn as above.
std::vector<u8> glyph_font(u32 glyphs);
// Reads 8 pixels (colour indices, palette line bits ignored) back as a
// glyph number; -1 when they are not a glyph row.
int glyph_identify(const u8* pixels);

}  // namespace fg
