// Runs the built runner on a cartridge whose picture changes width between
// frames and part-way down a frame, one colour per frame: every pixel of a
// presented frame (its screenshot, its frame hash) is that frame's own,
// also right after a state load.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/records.h"
#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_widths);

namespace {

constexpr u32 kBlack = 0xFF000000u;

struct Picture {
  int w = 0, h = 0;
  std::vector<u32> argb;  // opaque, as the framebuffer holds it
  u32 at(int x, int y) const { return argb[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
};

bool decode(const std::string& path, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<u8> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  out->w = int(image.width);
  out->h = int(image.height);
  out->argb.resize(std::size_t(out->w) * std::size_t(out->h));
  for (std::size_t i = 0; i < out->argb.size(); ++i)
    out->argb[i] = kBlack | (u32(rgb[3 * i]) << 16) | (u32(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
  return true;
}

std::string shot(int frame) {
  std::ostringstream name;
  name << "f" << frame << ".png";
  return name.str();
}

class FrameWidthRun : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureImage img;
    img.put_blob(fixture_host_widths, fixture_host_widths_size);
    ASSERT_TRUE(img.save(box_.path("rom.bin")));
  }
  // Runs the script; the exit status, with the "[FBHASH]" lines by frame.
  int run(const std::string& script, int frames) {
    std::ofstream(box_.path("s.txt"), std::ios::binary) << script;
    const std::string cmd = "cd '" + box_.dir() + "' && " + kCleanEnv +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                            "QUARVEL_FORCE_INTERP=1 ./quarvel --turbo --hash-frames 1 "
                            "--max-frames " +
                            std::to_string(frames) +
                            " --input-script s.txt rom.bin >/dev/null 2>stderr.txt </dev/null";
    const int raw = std::system(cmd.c_str());
    err_ = box_.err();
    hashes_.clear();
    for (const std::string& line : sandbox_lines_of(err_)) {
      unsigned frame = 0, w = 0, h = 0;
      unsigned long long hash = 0;
      if (std::sscanf(line.c_str(), "[FBHASH] frame=%u w=%u h=%u hash=0x%llX", &frame, &w, &h,
                      &hash) == 4)
        hashes_[frame] = {w, h, hash};
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  struct Hash {
    unsigned w, h;
    unsigned long long hash;
  };
  RunnerSandbox box_{"qvl_widths"};
  std::string err_;
  std::map<unsigned, Hash> hashes_;
};

// Frames 3 to 40 (widths 40 / 32 cells in turns of eight frames, a switch
// part-way down every fourth frame): each screenshot holds only its own
// colour and, right of the lines narrower than the frame, black; its size
// is that of its own lines, and its frame hash is over exactly its pixels.
TEST_F(FrameWidthRun, EveryPixelOfAFrameIsItsOwn) {
  std::string script = "WAIT 2\n";
  for (int f = 3; f <= 40; ++f) script += "SCREENSHOT " + shot(f) + "\nWAIT 1\n";
  ASSERT_EQ(run(script, 41), 0) << err_;
  std::set<int> widths;
  int mixed = 0, narrow_then_wide = 0;
  u32 previous = 0;
  for (int f = 3; f <= 40; ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    Picture p;
    ASSERT_TRUE(decode(box_.path(shot(f)), &p)) << err_;
    ASSERT_EQ(p.h, 224);
    widths.insert(p.w);
    const u32 own = p.at(0, 0);
    ASSERT_NE(own, kBlack);
    EXPECT_NE(own, previous);  // a stale pixel could not pass for this frame's
    previous = own;
    // Row by row: the frame's colour from column 0 to the row's width, then
    // black to the frame's width.
    bool any_black = false;
    for (int y = 0; y < p.h; ++y) {
      int x = 0;
      while (x < p.w && p.at(x, y) == own) ++x;
      const int row_width = x;
      ASSERT_TRUE(row_width == 256 || row_width == 320) << "row " << y << ": " << row_width;
      while (x < p.w && p.at(x, y) == kBlack) ++x;
      ASSERT_EQ(x, p.w) << "row " << y << " holds a colour not its frame's at column " << x;
      if (row_width < p.w) {
        any_black = true;
        if (y == 0) ++narrow_then_wide;
      }
    }
    if (any_black) {
      ++mixed;
      EXPECT_EQ(p.w, 320);
    }
    // The frame hash of this frame covers these pixels, at this size.
    ASSERT_EQ(hashes_.count(unsigned(f)), 1u) << err_;
    const Hash& hash = hashes_[unsigned(f)];
    EXPECT_EQ(int(hash.w), p.w);
    EXPECT_EQ(int(hash.h), p.h);
    EXPECT_EQ(hash.hash, framebuffer_hash_of(p.argb.data(), p.w, p.h, p.w));
  }
  // The cartridge did what the checks need: both widths whole, and frames
  // that switch part-way in both directions.
  EXPECT_EQ(widths, (std::set<int>{256, 320}));
  EXPECT_GE(mixed, 6);
  EXPECT_GE(narrow_then_wide, 2);
  EXPECT_GE(mixed - narrow_then_wide, 2);
}

// After a load, the frames run again as they ran after the save, whatever
// the framebuffer held before the load. The first tick after the save (the
// sixth) draws its top 100 lines 40 cells wide and the rest 32, after a
// tick drawn 40 cells wide throughout: its right columns below line 100
// must not show what the tick before the save, or the load, left there.
TEST_F(FrameWidthRun, FramesAfterALoadMatchTheSavingRun) {
  // Saved after tick 5: ticks 6-17 cross both kinds of width change.
  // Loaded after tick 30 (the framebuffer then holds another colour):
  // ticks 31-42 must repeat them.
  const std::string script =
      "WAIT 4\n"
      "SAVE_STATE s.bin\n"
      "WAIT 25\n"
      "LOAD_STATE s.bin\n";
  ASSERT_EQ(run(script, 42), 0) << err_;
  ASSERT_NE(err_.find("[input_script] SAVE_STATE requested at frame 5 "), std::string::npos) << err_;
  ASSERT_NE(err_.find("[input_script] LOAD_STATE requested at frame 30 "), std::string::npos) << err_;
  ASSERT_NE(err_.find("[LOAD] loaded "), std::string::npos) << err_;
  std::set<unsigned> widths;
  for (unsigned k = 1; k <= 12; ++k) {
    SCOPED_TRACE(testing::Message() << "tick " << 5 + k);
    ASSERT_EQ(hashes_.count(5 + k), 1u);
    ASSERT_EQ(hashes_.count(30 + k), 1u);
    const Hash& saved = hashes_[5 + k];
    const Hash& loaded = hashes_[30 + k];
    EXPECT_EQ(loaded.w, saved.w);
    EXPECT_EQ(loaded.h, saved.h);
    EXPECT_EQ(loaded.hash, saved.hash);
    widths.insert(saved.w);
  }
  EXPECT_EQ(widths, (std::set<unsigned>{256, 320}));
}

}  // namespace
