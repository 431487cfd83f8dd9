// PNG files read back with libpng (an independent decoder used only here),
// the stored-block framing checked byte by byte, and the dump writers.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "persist/dumps.h"
#include "persist/native_save.h"
#include "persist/png_writer.h"
#include "persist/save_file.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "tests/persist/persist_files.h"
#include "tests/support/temp_names.h"

namespace {

struct Picture {
  int width;
  int height;
  int stride;
  std::vector<u32> pixels;
};

Picture make_picture(int w, int h, int stride, u32 seed) {
  Picture p{w, h, stride, std::vector<u32>(size_t(stride) * size_t(h))};
  u32 x = seed;
  for (u32& v : p.pixels) {
    x = x * 1664525u + 1013904223u;
    v = x;
  }
  return p;
}

// Decodes with libpng into RGB bytes; false when libpng refuses the file.
bool decode(const std::string& path, int* w, int* h, std::vector<u8>* rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
  *w = int(image.width);
  *h = int(image.height);
  return true;
}

void expect_decodes_to(const std::string& path, const Picture& p) {
  int w = 0, h = 0;
  std::vector<u8> rgb;
  ASSERT_TRUE(decode(path, &w, &h, &rgb)) << path;
  ASSERT_EQ(w, p.width);
  ASSERT_EQ(h, p.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const u32 v = p.pixels[size_t(y) * size_t(p.stride) + size_t(x)];
      const u8* got = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      ASSERT_EQ(got[0], u8(v >> 16)) << x << "," << y;
      ASSERT_EQ(got[1], u8(v >> 8)) << x << "," << y;
      ASSERT_EQ(got[2], u8(v)) << x << "," << y;
    }
}

// The stored blocks of the IDAT data: (final bit, LEN) of each, checking NLEN.
std::vector<std::pair<int, u32>> stored_blocks(const std::vector<u8>& file) {
  std::vector<std::pair<int, u32>> out;
  const u32 idat_len = be_load32(&file[33]);
  EXPECT_EQ(std::memcmp(&file[37], "IDAT", 4), 0);
  const u8* z = &file[41];
  EXPECT_EQ(z[0], 0x78);
  EXPECT_EQ(z[1], 0x01);
  size_t pos = 2;
  while (pos + 5 <= idat_len - 4) {
    const int final_bit = z[pos];
    const u32 len = le_load16(z + pos + 1);
    EXPECT_EQ(u16(~le_load16(z + pos + 3)), len);
    out.push_back({final_bit, len});
    pos += 5 + len;
    if (final_bit) break;
  }
  EXPECT_EQ(pos + 4, idat_len);
  return out;
}

class Png : public ::testing::Test {
 protected:
  pf::ExeDir dir_;
};

TEST_F(Png, ScreenSizedPictureHasTheExactSizeAndDecodes) {
  const Picture p = make_picture(320, 224, 512, 7);
  const std::string path = dir_ / "shot.png";
  ASSERT_EQ(png_write(path.c_str(), p.pixels.data(), 320, 224, 512), 0);
  const std::vector<u8> f = pf::read_file(path);
  EXPECT_EQ(f.size(), 215347u);
  EXPECT_EQ(png_file_size(320, 224), 215347u);
  const auto blocks = stored_blocks(f);
  ASSERT_EQ(blocks.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blocks[size_t(i)], std::make_pair(0, 65535u));
  EXPECT_EQ(blocks[3], std::make_pair(1, 18659u));
  // 78 01, then the first of several blocks: 00 and LEN's low byte FF.
  const u8 head[4] = {0x78, 0x01, 0x00, 0xFF};
  EXPECT_EQ(std::memcmp(&f[41], head, 4), 0);
  expect_decodes_to(path, p);
  EXPECT_FALSE(pf::exists(path + ".tmp"));
}

TEST_F(Png, StoredBlockBoundaries) {
  struct Case {
    int w, h;
    std::vector<std::pair<int, u32>> blocks;
  };
  const Case cases[] = {
      {28, 771, {{1, 65535u}}},            // raw image exactly 65,535 bytes
      {1, 16384, {{0, 65535u}, {1, 1u}}},  // one byte more
      {1, 1, {{1, 4u}}},                   // the smallest picture
      {21845, 1, {{0, 65535u}, {1, 1u}}},  // one row of 65,536 bytes
  };
  for (const Case& c : cases) {
    const Picture p = make_picture(c.w, c.h, c.w, u32(c.w * 31 + c.h));
    const std::string path = dir_ / "b.png";
    ASSERT_EQ(png_write(path.c_str(), p.pixels.data(), c.w, c.h, c.w), 0) << c.w << "x" << c.h;
    const std::vector<u8> f = pf::read_file(path);
    EXPECT_EQ(f.size(), png_file_size(c.w, c.h));
    EXPECT_EQ(stored_blocks(f), c.blocks) << c.w << "x" << c.h;
    expect_decodes_to(path, p);
  }
}

TEST_F(Png, PixelBytesAreRedGreenBlue) {
  const u32 px = 0xFF123456u;
  const std::string path = dir_ / "one.png";
  ASSERT_EQ(png_write(path.c_str(), &px, 1, 1, 1), 0);
  const std::vector<u8> f = pf::read_file(path);
  // Signature, IHDR, IDAT header; then 78 01, block header, filter 0, R G B.
  const u8 expect[] = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0x12, 0x34, 0x56};
  EXPECT_EQ(std::memcmp(&f[41], expect, sizeof expect), 0);
  EXPECT_EQ(std::memcmp(&f[12], "IHDR", 4), 0);
  const u8 ihdr[] = {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&f[16], ihdr, 13), 0);
  EXPECT_EQ(std::memcmp(&f[f.size() - 12], "\0\0\0\0IEND\xAE\x42\x60\x82", 12), 0);
}

TEST_F(Png, InvalidPicturesAreRefusedWithoutAFile) {
  const u32 px[4] = {};
  const std::string path = dir_ / "x.png";
  struct Case {
    int w, h, stride;
  };
  for (Case c : {Case{0, 1, 1}, Case{1, 0, 1}, Case{-5, 3, 1}, Case{3, -1, 3}, Case{4, 1, 3},
                 Case{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}}) {
    EXPECT_EQ(png_write(path.c_str(), px, c.w, c.h, c.stride), -1) << c.w << "x" << c.h;
    EXPECT_EQ(png_file_size(c.w, c.h) == 0, c.w < 1 || c.h < 1 || c.w == 0x7FFFFFFF);
    EXPECT_FALSE(pf::exists(path));
    EXPECT_FALSE(pf::exists(path + ".tmp"));
  }
  EXPECT_EQ(png_write(path.c_str(), nullptr, 1, 1, 1), -1);
}

// A failed write leaves errno at the failure's own reason, for the line
// the caller prints.
TEST_F(Png, FailedWritesReportFailureAndKeepTheOldFile) {
  const Picture p = make_picture(64, 64, 64, 3);
  const std::string path = dir_ / "keep.png";
  ASSERT_TRUE(pf::write_file(path, {1, 2, 3}));
  {
    pf::FullDevice full;
    errno = 0;
    EXPECT_EQ(png_write(path.c_str(), p.pixels.data(), 64, 64, 64), -1);
    EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
  }
  {
    pf::FileSizeLimit limit(1000);
    errno = 0;
    EXPECT_EQ(png_write(path.c_str(), p.pixels.data(), 64, 64, 64), -1);
    EXPECT_EQ(errno, EFBIG) << std::strerror(errno);
  }
  EXPECT_EQ(pf::read_file(path), (std::vector<u8>{1, 2, 3}));
  EXPECT_FALSE(pf::exists(path + ".tmp"));
  errno = 0;
  EXPECT_EQ(png_write((dir_ / "nodir/x.png").c_str(), p.pixels.data(), 64, 64, 64), -1);
  EXPECT_EQ(errno, ENOENT) << std::strerror(errno);
}

// A path is written whole or not at all: one byte over the 511 a writer
// keeps is refused in one line, and the file its first 511 bytes name keeps
// what it held; at 511 bytes the picture is written.
TEST_F(Png, PathLongerThan511BytesIsRefusedNotCut) {
  const Picture p = make_picture(4, 4, 4, 5);
  std::string dir = dir_ / "";
  while (511 - dir.size() > 200) dir += std::string(150, 'd') + "/";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string exact = dir + std::string(511 - dir.size() - 4, 'p') + ".png";
  ASSERT_EQ(exact.size(), 511u);
  ASSERT_TRUE(pf::write_file(exact, {1, 2, 3}));
  const std::string over = exact + "x";
  testing::internal::CaptureStderr();
  EXPECT_EQ(png_write(over.c_str(), p.pixels.data(), 4, 4, 4), -2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[PNG] refusing to write " + over + ": the path is longer than 511 bytes\n");
  EXPECT_EQ(pf::read_file(exact), (std::vector<u8>{1, 2, 3}));
  EXPECT_FALSE(pf::exists(over));
  EXPECT_EQ(png_write(exact.c_str(), p.pixels.data(), 4, 4, 4), 0);
  expect_decodes_to(exact, p);
}

Picture g_frame;
void frame_source(ScreenshotFrame* out) {
  *out = {g_frame.pixels.data(), g_frame.width, g_frame.height, g_frame.stride};
}

TEST_F(Png, ScreenshotOfTheLastFrame) {
  g_frame = make_picture(320, 224, 512, 11);
  screenshot_set_source(frame_source);
  testing::internal::CaptureStderr();
  EXPECT_EQ(screenshot_write("screenshot.png"), 1);
  EXPECT_EQ(screenshot_write("nodir/s.png"), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(err, "[SCREENSHOT] wrote " + (dir_ / "screenshot.png") + "\n")) << err;
  EXPECT_TRUE(pf::contains(err, "[SCREENSHOT] failed to write " + (dir_ / "nodir/s.png") + ": " +
                                    std::strerror(ENOENT) + "\n"))
      << err;
  expect_decodes_to(dir_ / "screenshot.png", g_frame);
  // A full device: its reason, and the picture written before is kept.
  testing::internal::CaptureStderr();
  {
    pf::FullDevice full;
    EXPECT_EQ(screenshot_write("screenshot.png"), 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[SCREENSHOT] failed to write " +
                                                        (dir_ / "screenshot.png") + ": " +
                                                        std::strerror(ENOSPC) + "\n");
  expect_decodes_to(dir_ / "screenshot.png", g_frame);
  screenshot_set_source(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(screenshot_write("screenshot.png"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[SCREENSHOT] failed to write " +
                                                        (dir_ / "screenshot.png") +
                                                        ": there is no picture to save\n");
}

TEST_F(Png, MemoryDumps) {
  machine_init();
  g_work_ram.bytes[0] = 0x12;
  g_work_ram.bytes[1] = 0x34;
  g_machine.vdp.vram[0] = 0xAB;
  u8* r = g_machine.vdp.reg;
  r[2] = 0x30;
  r[4] = 0x07;
  r[3] = 0x2C;
  r[5] = 0x78;
  r[13] = 0x3F;
  r[16] = 0x01;
  r[12] = 0x81;
  ASSERT_EQ(mkdir((dir_ / "dumps").c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ram_dump_write("dumps/ram.bin"), 1);
  EXPECT_EQ(vram_dump_write("dumps/vram.bin"), 1);
  EXPECT_EQ(ram_dump_write("missing/ram.bin"), 0);
  EXPECT_EQ(vram_dump_write("missing/vram.bin"), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::vector<u8> ram = pf::read_file(dir_ / "dumps/ram.bin");
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram[0], 0x12);
  EXPECT_EQ(ram[1], 0x34);
  const std::vector<u8> vram = pf::read_file(dir_ / "dumps/vram.bin");
  ASSERT_EQ(vram.size(), 65536u);
  EXPECT_EQ(vram[0], 0xAB);
  EXPECT_TRUE(pf::contains(err, "[RAMDUMP] wrote " + (dir_ / "dumps/ram.bin") + "\n")) << err;
  EXPECT_TRUE(pf::contains(err, "[VRAMDUMP] wrote " + (dir_ / "dumps/vram.bin") +
                                    " (planeA=$C000 planeB=$E000 window=$B000 sprites=$F000 "
                                    "hscroll=$FC00 plane_size=$01 mode=$81)\n"))
      << err;
  const std::string absent = std::string(": ") + std::strerror(ENOENT) + "\n";
  EXPECT_TRUE(pf::contains(err, "[RAMDUMP] failed to open " + (dir_ / "missing/ram.bin") + absent))
      << err;
  EXPECT_TRUE(
      pf::contains(err, "[VRAMDUMP] failed to open " + (dir_ / "missing/vram.bin") + absent))
      << err;

  // A dump that cannot be written whole keeps the previous file.
  const std::vector<u8> before = pf::read_file(dir_ / "dumps/ram.bin");
  g_work_ram.bytes[0] = 0x99;
  testing::internal::CaptureStderr();
  {
    pf::FileSizeLimit limit(4096);
    EXPECT_EQ(ram_dump_write("dumps/ram.bin"), 0);
  }
  {
    pf::FullDevice full;
    EXPECT_EQ(vram_dump_write("dumps/vram.bin"), 0);
  }
  const std::string err2 = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pf::contains(err2, "[RAMDUMP] failed while writing " + (dir_ / "dumps/ram.bin") +
                                     ": " + std::strerror(EFBIG) + "\n"))
      << err2;
  EXPECT_TRUE(pf::contains(err2, "[VRAMDUMP] failed while writing " + (dir_ / "dumps/vram.bin") +
                                     ": " + std::strerror(ENOSPC) + "\n"))
      << err2;
  EXPECT_EQ(pf::read_file(dir_ / "dumps/ram.bin"), before);
  EXPECT_EQ(pf::read_file(dir_ / "dumps/vram.bin"), vram);
}

// The writers that replace a file whole, each with the start of the line
// that names a target it could not write.
struct WholeFileWriter {
  int (*write)(const char*);
  const char* start;
};
const WholeFileWriter kWholeFileWriters[] = {
    {screenshot_write, "[SCREENSHOT] failed to write "},
    {ram_dump_write, "[RAMDUMP] failed to open "},
    {vram_dump_write, "[VRAMDUMP] failed to open "},
    {native_save, "[SAVE] failed to open "},
};

// Where every temporary name beside the target is taken, the line says so:
// the target itself is not what failed, and it keeps what it held.
TEST_F(Png, WhenNoTemporaryNameIsFreeTheLineSaysSo) {
  g_frame = make_picture(4, 4, 4, 3);
  screenshot_set_source(frame_source);
  const std::string path = dir_ / "t.bin";
  ASSERT_TRUE(pf::write_file(path, {7}));
  const std::vector<std::string> taken = test_files::temp_names_beside(path);
  for (const std::string& name : taken) ASSERT_TRUE(pf::write_file(name, {1}));
  for (const WholeFileWriter& c : kWholeFileWriters) {
    // A save waits here, where no game runs (the game fixture's save tests
    // cover it).
    if (c.write == native_save) continue;
    SCOPED_TRACE(c.start);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.write("t.bin"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              c.start + path + ": no temporary name beside it was free\n");
    EXPECT_EQ(pf::read_file(path), std::vector<u8>{7});
  }
  for (const std::string& name : taken) EXPECT_EQ(pf::read_file(name), std::vector<u8>{1});
  screenshot_set_source(nullptr);
}

// A target that stops being a regular file of its own between the open and
// the rename is refused there: the refusal's line is the only one, the
// commit tells it apart from a failure (-1, not 0), and the temporary file
// is removed.
TEST_F(Png, ATargetRefusedAtTheRenameIsSaidOnce) {
  const std::string path = dir_ / "t.bin";
  PendingFile file;
  testing::internal::CaptureStderr();
  ASSERT_EQ(pending_file_open(&file, path.c_str(), "T"), 1);
  const std::string tmp = file.tmp;
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  EXPECT_EQ(pending_file_commit(&file, pending_file_write(&file, "abc", 3)), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[T] refusing to write " + path + ": it is a directory, not a regular file\n");
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(pf::exists(tmp));
}

// A path that does not resolve (longer than 511 bytes with the executable's
// directory) is named with that reason by every writer of this kind.
TEST_F(Png, AnUnresolvedPathIsNamedWithItsReason) {
  g_frame = make_picture(4, 4, 4, 3);
  screenshot_set_source(frame_source);
  const std::string path = "/" + std::string(600, 'a');
  for (const WholeFileWriter& c : kWholeFileWriters) {
    SCOPED_TRACE(c.start);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.write(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              c.start + path + ": the path is longer than 511 bytes\n");
  }
  screenshot_set_source(nullptr);
}

}  // namespace
