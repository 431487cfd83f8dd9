// Every writer that replaces a file through a temporary one, under a file
// system that misbehaves while it writes: the file-system stand-in is
// linked into this test, so its switches act on the writers' own calls.
// A folder that appears at the target's name while the temporary file is
// written is refused at the rename in one line; a folder that takes new
// files but lets none be renamed or removed (append-only) leaves the
// temporary file behind, and the failure line names it; a temporary file
// that cannot be written whole leaves the target as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "persist/dumps.h"
#include "persist/native_save.h"
#include "persist/rewind.h"
#include "persist/sram_file.h"
#include "persist/state_menu.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/machine_record.h"
#include "runtime/common/atomic_file.h"
#include "runtime/interp/evidence.h"
#include "runtime/interp/floor.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/persist/persist_files.h"
#include "tests/support/piped_stderr.h"
#include "tests/support/temp_names.h"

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

std::size_t lines_naming(const std::string& said, const std::string& name) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < said.size();) {
    std::size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    n += said.substr(at, end - at).find(name) != std::string::npos;
    at = end + 1;
  }
  return n;
}

class ReplacedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture game, at its title, where a save state is written at once.
    unsetenv("QUARVEL_FORCE_INTERP");
    floor_reset();
    fg::runner_boot();
    ASSERT_TRUE(fg::runner_frames(40));
    sram_set_range(&g_machine.bus, 0x200001, 0x2003FF);
    screenshot_set_source(frame_source);
    rewind_init((dir_.path() + "/").c_str(), 0, 60, 6);  // the slots' folder only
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
    rewind_shutdown();
    fg::runner_finish();
    floor_reset();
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
        {"SAVE", "state.bin", [] { return native_save("state.bin"); }, ""},
        // The slot thumbnail says nothing when written.
        {"SAVE", "native_save_3.bin.thumb",
         [] {
           slot_thumbnail_write(3);
           return 0;
         },
         ""},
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
      {"SAVE", "failed while writing %: " + denied},
      {"SAVE", "failed while renaming the temporary file over %: " + denied},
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

// A folder made at the name while the temporary file is synced, in a folder
// that lets no name be renamed or removed: the refusal's line, then one
// naming the temporary file it left behind, each said once.
TEST_F(ReplacedFiles, ATemporaryFileLeftByARefusalIsNamedOnce) {
  const std::string denied = std::strerror(EPERM);
  for (const Writer& w : writers()) {
    SCOPED_TRACE(std::string(w.tag) + " " + w.name);
    const std::string target = p(w.name);
    testing::internal::CaptureStderr();
    std::vector<std::string> left_behind;
    {
      Switch folder("QVL_FOLDER_AT_SYNC", w.name);
      Switch append_only("QVL_NO_REMOVE_DIR", dir_.path());
      EXPECT_EQ(w.write(), 0);
      left_behind = temporary_files();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("[") + w.tag + "] refusing to write " + target +
                  ": it is a directory, not a regular file" + w.retry_tail + "\n[" + w.tag +
                  "] cannot remove the temporary file " + target + ".tmp: " + denied + "\n");
    EXPECT_EQ(left_behind, std::vector<std::string>{std::string(w.name) + ".tmp"});
    EXPECT_TRUE(is_folder(target));
    for (const std::string& name : left_behind) std::remove(p(name).c_str());
    std::filesystem::remove(target);
  }
}

// A temporary file that cannot be written whole (a full disk; a file size
// limit, in a folder that keeps the temporary file too): the target keeps
// what it held, nothing is written in place, and one line says so, once
// while it keeps failing (the evidence file and battery RAM are written
// twice). Where the temporary file stays, the line names it.
TEST_F(ReplacedFiles, ATemporaryFileNotWrittenWholeLeavesTheTarget) {
  const std::string denied = std::strerror(EPERM);
  const std::vector<u8> old = {'o', 'l', 'd'};
  for (const bool append_only : {false, true}) {
    for (const Writer& w : writers()) {
      SCOPED_TRACE(std::string(w.tag) + " " + w.name + (append_only ? " append-only" : ""));
      const std::string target = p(w.name);
      ASSERT_TRUE(pf::write_file(target, old));
      std::string said;
      std::vector<std::string> left_behind;
      if (!append_only) {
        testing::internal::CaptureStderr();
        {
          pf::FullDevice full;
          EXPECT_EQ(w.write(), 0);
        }
        said = testing::internal::GetCapturedStderr();
      } else {
        PipedStderr piped;
        {
          Switch keep("QVL_NO_REMOVE_DIR", dir_.path());
          pf::FileSizeLimit limit(0);
          EXPECT_EQ(w.write(), 0);
          left_behind = temporary_files();
        }
        said = piped.take();
      }
      const std::string why = std::strerror(append_only ? EFBIG : ENOSPC);
      EXPECT_EQ(lines_naming(said, target), 1u) << said;
      EXPECT_EQ(lines_naming(said, why), 1u) << said;
      EXPECT_EQ(said.substr(0, std::strlen(w.tag) + 2), std::string("[") + w.tag + "]") << said;
      if (append_only) {
        EXPECT_EQ(left_behind, std::vector<std::string>{std::string(w.name) + ".tmp"});
        EXPECT_EQ(lines_naming(said, "; its temporary file " + target +
                                         ".tmp could not be removed (" + denied + ")"),
                  1u)
            << said;
      }
      EXPECT_EQ(pf::read_file(target), old);
      EXPECT_EQ(temporary_files(), left_behind);
      for (const std::string& name : left_behind) std::remove(p(name).c_str());
      // Written as usual: a failure after it is said again.
      testing::internal::CaptureStderr();
      w.write();
      testing::internal::GetCapturedStderr();
      EXPECT_NE(pf::read_file(target), old);
    }
  }
}

// The two ways an evidence file is written in place: every temporary name
// beside it taken, and a folder that renames nothing (its first write there
// says so). A failure in place, refused by the system or cut by a file size
// limit, is said once while it keeps failing, and again once after a write
// that worked.
TEST_F(ReplacedFiles, AnEvidenceFileFailingInPlaceSaysSoOnce) {
  const std::string target = p("dispatch_misses.toml");
  const std::string denied = std::strerror(EPERM);
  const std::string large = std::strerror(EFBIG);
  for (const bool names_taken : {true, false}) {
    for (const bool size_limit : {false, true}) {
      SCOPED_TRACE(std::string(names_taken ? "names taken" : "append-only") +
                   (size_limit ? ", size limit" : ", refused"));
      const std::vector<std::string> taken =
          names_taken ? test_files::temp_names_beside(target) : std::vector<std::string>{};
      for (const std::string& name : taken) ASSERT_TRUE(pf::write_file(name, {'t'}));
      {
        Switch keep("QVL_NO_REMOVE_DIR", names_taken ? "" : dir_.path());
        testing::internal::CaptureStderr();
        evidence_write_set(0);
        const std::string first = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, names_taken
                             ? ""
                             : "[evidence] wrote " + target + " in place; its temporary file " +
                                   target + ".tmp could not be removed (" + denied + ")\n");
        for (int round = 0; round < 2; ++round) {
          std::string said;
          {
            PipedStderr piped;
            {
              Switch refused("QVL_EPERM_NAME", size_limit ? "" : "dispatch_misses.toml");
              std::optional<pf::FileSizeLimit> limit;
              if (size_limit) limit.emplace(0);
              for (int i = 0; i < 3; ++i) evidence_write_set(0);
            }
            said = piped.take();
          }
          EXPECT_EQ(said, "[evidence] cannot write " + target + ": " +
                              (size_limit ? large : denied) + "\n")
              << round;
          // Written again: the entry is back, and nothing is said.
          testing::internal::CaptureStderr();
          evidence_write_set(0);
          EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << round;
          const std::vector<u8> now = pf::read_file(target);
          EXPECT_NE(std::string(now.begin(), now.end()).find("0x001234"), std::string::npos);
        }
      }
      for (const std::string& name : taken) EXPECT_EQ(pf::read_file(name), std::vector<u8>{'t'});
      for (const std::string& name : temporary_files()) std::remove(p(name).c_str());
      evidence_reset();
      testing::internal::CaptureStderr();
      evidence_init("DRAVO", "Dravo", kRom, sizeof kRom);
      testing::internal::GetCapturedStderr();
      ASSERT_TRUE(evidence_has(0, 0x1234));  // read back from the file
    }
  }
}

}  // namespace
