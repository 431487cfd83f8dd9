// Every writer that replaces a file through a temporary one, under a file
// system that misbehaves while it writes: the file-system stand-in is
// linked into this test, so its switches act on the writers' own calls.
// A folder that appears at the target's name while the temporary file is
// written is refused at the rename in one line; a folder that takes new
// files but lets none be renamed or removed (append-only) leaves the
// temporary file behind, and the failure line names it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "persist/dumps.h"
#include "persist/sram_file.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/machine_record.h"
#include "runtime/common/atomic_file.h"
#include "runtime/interp/evidence.h"
#include "tests/persist/persist_files.h"

namespace {

u32 g_pixels[4 * 4];

void frame_source(ScreenshotFrame* out) { *out = ScreenshotFrame{g_pixels, 4, 4, 4}; }

const u8 kRom[] = {1, 2, 3, 4};

// One of the stand-in's switches, on for the life of the object.
class Switch {
 public:
  Switch(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~Switch() { unsetenv(name_); }
  Switch(const Switch&) = delete;
  Switch& operator=(const Switch&) = delete;

 private:
  const char* name_;
};

bool is_folder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class ReplacedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_init();
    sram_set_range(&g_machine.bus, 0x200001, 0x2003FF);
    screenshot_set_source(frame_source);
    evidence_reset();
    testing::internal::CaptureStderr();
    evidence_init("DRAVO", "Dravo", kRom, sizeof kRom);
    sram_load("game.bin");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(evidence_add(0, 0x1234, 1, nullptr), 1);
  }
  void TearDown() override {
    screenshot_set_source(nullptr);
    evidence_reset();
    g_sram_file = SramFileState{};
  }
  std::string p(const std::string& name) const { return dir_ / name; }
  // The temporary files in the folder, by name.
  std::vector<std::string> temporary_files() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().extension() == ".tmp") found.push_back(e.path().filename());
    return found;
  }

  // The writers, each under the name it writes; write gives 1 when the
  // writer reports the file written. The evidence file and battery RAM are
  // written twice, as a run rewrites and retries them: what they say, they
  // say once.
  struct Writer {
    const char* tag;
    const char* name;
    std::function<int()> write;
    const char* retry_tail;  // what a refusal line adds ("" for none)
  };
  std::vector<Writer> writers() const {
    const std::string whole = p("w.bin");
    return {
        {"SCREENSHOT", "s.png", [] { return screenshot_write("s.png"); }, ""},
        {"RAMDUMP", "r.bin", [] { return ram_dump_write("r.bin"); }, ""},
        {"VRAMDUMP", "v.bin", [] { return vram_dump_write("v.bin"); }, ""},
        {"T", "w.bin", [whole] { return atomic_file_write_as("T", whole.c_str(), "new", 3); }, ""},
        {"evidence", "dispatch_misses.toml",
         [] {
           evidence_write_set(0);
           evidence_write_set(0);
           return 0;
         },
         ""},
        {"SRAM", "game.srm",
         [] {
           sram_data(&g_machine.bus)[0] = 0x42;
           sram_flush();
           sram_flush();
           return g_sram_file.write_failed ? 0 : 1;
         },
         "; retrying quietly"},
    };
  }

  pf::ExeDir dir_{"qvl_replaced"};
};

// A folder made at the name while the temporary file is synced: the rename
// is refused in the refusal's one line, nothing reports the file written,
// and the temporary file is removed.
TEST_F(ReplacedFiles, AFolderAtTheNameByTheRenameIsRefusedInOneLine) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.tag);
    const std::string target = p(w.name);
    testing::internal::CaptureStderr();
    int written = 0;
    {
      Switch folder("QVL_FOLDER_AT_SYNC", w.name);
      written = w.write();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("[") + w.tag + "] refusing to write " + target +
                  ": it is a directory, not a regular file" + w.retry_tail + "\n");
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(is_folder(target));
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
    std::filesystem::remove(target);
  }
}

// A folder that lets no name be renamed or removed: the write fails at the
// rename, and its line names the temporary file left behind. The evidence
// file is written in place instead, and says what it left; battery RAM
// retries without making a new temporary file each time.
TEST_F(ReplacedFiles, ATemporaryFileThatCannotBeRemovedIsNamed) {
  const std::string denied = std::strerror(EPERM);
  const auto left = [&](const std::string& target) {
    return "; its temporary file " + target + ".tmp could not be removed (" + denied + ")";
  };
  struct Row {
    const char* tag;
    std::string line;  // what is said of it (the target's path follows the tag's words)
  };
  const Row rows[] = {
      {"SCREENSHOT", "failed to write %: " + denied},
      {"RAMDUMP", "failed while writing %: " + denied},
      {"VRAMDUMP", "failed while writing %: " + denied},
      {"T", "failed while renaming the temporary file over %: " + denied},
      {"evidence", "wrote % in place"},
      {"SRAM", "cannot save battery RAM to % (rename: " + denied + ")"},
  };
  const std::vector<Writer> all = writers();
  ASSERT_EQ(all.size(), std::size(rows));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Writer& w = all[i];
    ASSERT_STREQ(w.tag, rows[i].tag);
    SCOPED_TRACE(w.tag);
    const std::string target = p(w.name);
    ASSERT_TRUE(pf::write_file(target, {'o', 'l', 'd'}));
    std::string line = std::string("[") + w.tag + "] " + rows[i].line;
    line.replace(line.find('%'), 1, target);
    line += left(target);
    if (std::string(w.tag) == "SRAM")
      line += "; the file was not replaced and keeps what it held; retrying quietly";
    testing::internal::CaptureStderr();
    std::vector<std::string> left_behind;
    {
      Switch append_only("QVL_NO_REMOVE_DIR", dir_.path());
      w.write();
      left_behind = temporary_files();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + "\n");
    EXPECT_EQ(left_behind, std::vector<std::string>{std::string(w.name) + ".tmp"});
    const std::vector<u8> now = pf::read_file(target);
    if (std::string(w.tag) == "evidence")
      EXPECT_NE(std::string(now.begin(), now.end()).find("0x001234"), std::string::npos);
    else
      EXPECT_EQ(now, (std::vector<u8>{'o', 'l', 'd'}));
    for (const std::string& name : left_behind) std::remove(p(name).c_str());
  }
}

}  // namespace
