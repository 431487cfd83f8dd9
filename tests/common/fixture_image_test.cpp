/*
 * Checks FixtureImage, a 1 MiB byte image whose put8/16/32 place big-endian values and return the
 * image for chaining, and whose getters read them back. put_blob copies an assembled blob,
 * declared by QVL_FIXTURE_BLOB, so its bytes sit at the addresses the assembler gave them, leaving
 * bytes placed earlier where they were.
 */
#include "tests/support/fixture_image.h"

#include <gtest/gtest.h>

QVL_FIXTURE_BLOB(harness_demo);

TEST(FixtureImage, PlacesBigEndianValues) {
  FixtureImage img;
  EXPECT_EQ(img.size(), 0x100000u);
  img.put32(0x1000, 0x12345678).put16(0x2001, 0xABCD).put8(0xFFFFF, 0x5A);
  EXPECT_EQ(img.get8(0x1000), 0x12);
  EXPECT_EQ(img.get8(0x1003), 0x78);
  EXPECT_EQ(img.get16(0x2001), 0xABCD);
  EXPECT_EQ(img.get8(0x2002), 0xCD);
  EXPECT_EQ(img.get32(0x1000), 0x12345678u);
  EXPECT_EQ(img.get8(0xFFFFF), 0x5A);
  // A word at the last byte would spill one byte past the image, so the put throws instead of
  // writing.
  EXPECT_THROW(img.put16(0xFFFFF, 1), std::out_of_range);
}

TEST(FixtureImage, AssembledBlobLandsAtItsAddresses) {
  ASSERT_GT(fixture_harness_demo_size, 0x300u);
  FixtureImage img;
  img.put_blob(fixture_harness_demo, fixture_harness_demo_size);
  // Vector table.
  EXPECT_EQ(img.get32(0), 0x00FFFE00u);
  EXPECT_EQ(img.get32(4), 0x200u);
  // The assembler makes lea table,%a0 PC-relative: $41FA with displacement
  // $300 - $202 = $00FE.
  EXPECT_EQ(img.get16(0x200), 0x41FA);
  EXPECT_EQ(img.get16(0x202), 0x00FE);
  // moveq #3,%d1 = $7203; moveq #0,%d0 = $7000.
  EXPECT_EQ(img.get16(0x204), 0x7203);
  EXPECT_EQ(img.get16(0x206), 0x7000);
  // move.w %d0,$FF0000 keeps its absolute long address.
  EXPECT_EQ(img.get16(0x20E), 0x33C0);
  EXPECT_EQ(img.get32(0x210), 0x00FF0000u);
  // The data table.
  EXPECT_EQ(img.get16(0x300), 0x1111);
  EXPECT_EQ(img.get16(0x306), 0x0004);
}

TEST(FixtureImage, BlobDoesNotEraseEarlierPlacements) {
  FixtureImage img;
  img.put16(0x8000, 0xBEEF);
  img.put_blob(fixture_harness_demo, fixture_harness_demo_size);
  EXPECT_EQ(img.get16(0x8000), 0xBEEF);
}
