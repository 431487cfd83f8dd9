// The output layer: what may be replaced or written, temporary files that
// are always new, and inputs opened by type without blocking.
#include "runtime/common/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/common/atomic_file.h"

#include "tests/support/temp_dir.h"
#include "tests/support/temp_names.h"
#include "tests/support/text_files.h"

namespace {

using text_files::read_file;
using text_files::write_file;

// The type bits of what lies at path, without following a link; 0 when
// nothing is there.
unsigned kind_at(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & S_IFMT) : 0u;
}

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_FALSE(outside_.path().empty());
    write_file(p("rom.bin"), "ROM IMAGE");
    ASSERT_EQ(output_protect_file(p("rom.bin").c_str()), 1);
    write_file(outside_ / "victim.txt", "keep me");
  }
  void TearDown() override {
    output_protect_file(nullptr);
    output_temp_redirect_for_test(nullptr);
  }
  std::string p(const std::string& name) const { return dir_ / name; }

  test_dirs::TempDir dir_{"qvl_output"}, outside_{"qvl_outside"};
};

// Every target that is not nothing or a regular file of its own is refused
// by each way of writing, and stays exactly what it was.
TEST_F(OutputFile, RefusesWhatIsNotItsOwnRegularFile) {
  ASSERT_EQ(mkfifo(p("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(p("adir").c_str(), 0700), 0);
  ASSERT_EQ(symlink((outside_ / "victim.txt").c_str(), p("link").c_str()), 0);
  ASSERT_EQ(symlink((outside_ / "absent.txt").c_str(), p("dangling").c_str()), 0);
  ASSERT_EQ(link(p("rom.bin").c_str(), p("hard.bin").c_str()), 0);
  // A private node for the null device, as run by root; skipped elsewhere.
  const bool node = mknod(p("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    const char* name;
    const char* why;
  };
  std::vector<Case> cases = {
      {"pipe", "it is a FIFO, not a regular file"},
      {"adir", "it is a directory, not a regular file"},
      {"link", "it is a symbolic link, not a regular file"},
      {"dangling", "it is a symbolic link, not a regular file"},
      {"rom.bin", "it is the ROM image"},
      {"hard.bin", "it is the ROM image"},
  };
  if (node) cases.push_back({"null", "it is a character device, not a regular file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = p(c.name);
    const unsigned before = kind_at(path);
    const std::string line = "[T] refusing to write " + path + ": " + c.why + "\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(output_check("T", path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    EXPECT_STREQ(output_refusal(path.c_str()), c.why);
    testing::internal::CaptureStderr();
    EXPECT_EQ(atomic_file_write_as("T", path.c_str(), "new", 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    // The refusal is the one line, whatever words a failure would take.
    for (bool append : {false, true}) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(output_stream_open("T", path.c_str(), append, "failed to open %s", "no log"),
                nullptr);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    }
    EXPECT_EQ(kind_at(path), before);
    EXPECT_FALSE(access((path + ".tmp").c_str(), F_OK) == 0);
  }
  EXPECT_EQ(read_file(p("rom.bin")), "ROM IMAGE");
  EXPECT_EQ(read_file(outside_ / "victim.txt"), "keep me");
  EXPECT_EQ(kind_at(outside_ / "absent.txt"), 0u);
}

TEST_F(OutputFile, WritesNothingAndRegularFilesAndAppends) {
  ASSERT_EQ(atomic_file_write_as("T", p("new.bin").c_str(), "one", 3), 1);
  ASSERT_EQ(atomic_file_write_as("T", p("new.bin").c_str(), "two!", 4), 1);
  EXPECT_EQ(read_file(p("new.bin")), "two!");
  write_file(p("log.txt"), "old\n");
  testing::internal::CaptureStderr();
  FILE* f = output_stream_open("T", p("log.txt").c_str(), true, "failed to open %s", nullptr);
  ASSERT_NE(f, nullptr);
  std::fputs("more\n", f);
  std::fclose(f);
  EXPECT_EQ(read_file(p("log.txt")), "old\nmore\n");
  f = output_stream_open("T", p("log.txt").c_str(), false, "failed to open %s", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(f, nullptr);
  std::fputs("fresh\n", f);
  std::fclose(f);
  EXPECT_EQ(read_file(p("log.txt")), "fresh\n");
  // Forgetting the image lets its name be written again.
  output_protect_file(nullptr);
  EXPECT_EQ(output_check("T", p("rom.bin").c_str()), 1);
}

// A link planted at the temporary name is never written through: the
// writer takes a fresh name and leaves the link and its target alone.
TEST_F(OutputFile, PlantedTemporaryNamesAreNeverOpened) {
  ASSERT_EQ(symlink((outside_ / "victim.txt").c_str(), p("save.bin.tmp").c_str()), 0);
  ASSERT_EQ(mkfifo(p("save.bin." + std::to_string(getpid()) + ".1.tmp").c_str(), 0600), 0);
  ASSERT_EQ(atomic_file_write(p("save.bin").c_str(), "mine", 4), 1);
  EXPECT_EQ(read_file(p("save.bin")), "mine");
  EXPECT_EQ(read_file(outside_ / "victim.txt"), "keep me");
  EXPECT_EQ(kind_at(p("save.bin.tmp")), unsigned(S_IFLNK));
  char tmp[600];
  FILE* f = output_temp_create(p("save.bin").c_str(), tmp, sizeof tmp);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(std::string(tmp), p("save.bin." + std::to_string(getpid()) + ".2.tmp"));
  EXPECT_EQ(kind_at(tmp), unsigned(S_IFREG));
  // A name too long for the buffer creates nothing.
  char small[8];
  EXPECT_EQ(output_temp_create(p("save.bin").c_str(), small, sizeof small), nullptr);
  EXPECT_EQ(small[0], '\0');
}

// Every name a folder takes can be replaced, also where "<name>.tmp" or its
// fallback "<name>.<pid>.<n>.tmp" would be longer than a file name may be.
// A stale temporary file under the first name the writer would try
// ("<name>.tmp" where it fits, else the short "quarvel.<pid>.0.tmp") is left
// as it was, and nothing else is left behind.
TEST_F(OutputFile, EveryNameTheFolderTakesIsReplacedWhole) {
  std::string content(70000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / 251);
  // What the folders' parent and the working folder hold: a temporary file
  // made or left in either is caught too.
  const auto names_in = [](const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string here = std::filesystem::current_path().string();
  const std::vector<std::string> here_before = names_in(here);
  std::vector<std::string> parent = names_in(dir_.path());
  int folder = 0;
  for (const std::size_t len : {240, 245, 250, 251, 252, 253, 254, 255}) {
    for (const bool stale : {false, true}) {
      SCOPED_TRACE(std::to_string(len) + (stale ? " beside a stale temporary file" : ""));
      const std::string dir = p(std::to_string(++folder) + "_folder");
      ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
      parent.push_back(std::to_string(folder) + "_folder");
      std::sort(parent.begin(), parent.end());
      const std::string name = std::string(len - 4, 'n') + ".bin";
      ASSERT_EQ(name.size(), len);
      const std::string path = dir + "/" + name;
      write_file(path, "old");
      const std::string stale_name =
          len + 4 <= 255 ? name + ".tmp" : "quarvel." + std::to_string(getpid()) + ".0.tmp";
      if (stale) write_file(dir + "/" + stale_name, "stale");
      testing::internal::CaptureStderr();
      EXPECT_EQ(atomic_file_write_as("T", path.c_str(), content.data(), content.size()), 1);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_TRUE(read_file(path) == content);
      std::vector<std::string> expected = {name};
      if (stale) expected.push_back(stale_name);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names_in(dir), expected);
      EXPECT_EQ(names_in(dir_.path()), parent);
      EXPECT_EQ(names_in(here), here_before);
      if (stale) {
        EXPECT_EQ(read_file(dir + "/" + stale_name), "stale");
      }
    }
  }
}

// A name longer than its folder takes could only fail at the rename: it is
// refused before a temporary file is made or a byte written, and the line
// blames the name, not a temporary file that was never tried.
TEST_F(OutputFile, ANameLongerThanItsFolderTakesIsRefusedBeforeAnythingIsWritten) {
  const std::string dir = p("long");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string path = dir + "/" + std::string(252, 'n') + ".bin";  // 256 bytes
  // Whatever the writer opens for its bytes is this file: a write tried
  // would leave them in it.
  const std::string sink = p("sink");
  write_file(sink, "");
  output_temp_redirect_for_test(sink.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(atomic_file_write_as("T", path.c_str(), "new", 3), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[T] cannot write " + path + ": " + std::strerror(ENAMETOOLONG) + "\n");
  char tmp[600] = "x";
  errno = 0;
  EXPECT_EQ(output_temp_create(path.c_str(), tmp, sizeof tmp), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_STREQ(tmp, "");
  output_temp_redirect_for_test(nullptr);
  EXPECT_EQ(read_file(sink), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Each step of a replacing write that fails is named in its line: the
// temporary file cannot be made (every name it may take is taken), written
// (a full device), synced (a device that cannot be) or renamed over the
// target (it is gone). The target keeps what it held.
TEST_F(OutputFile, AFailedReplaceNamesTheStepThatFailed) {
  const std::string path = p("t.bin");
  write_file(path, "old");
  const std::string sink = p("sink");
  write_file(sink, "");
  struct Case {
    const char* what;
    const char* redirect;  // what the temporary file's bytes go to (nullptr: none)
    bool names_taken;      // every temporary name beside the target is taken
    std::string line;
  };
  const Case cases[] = {
      {"no free name", nullptr, true,
       "[T] cannot create a temporary file for " + path +
           ": no temporary name beside it was free\n"},
      {"a full device", "/dev/full", false,
       "[T] failed while writing " + path + ": " + std::strerror(ENOSPC) + "\n"},
      {"no sync", "/dev/null", false,
       "[T] failed while syncing " + path + ": " + std::strerror(EINVAL) + "\n"},
      // Written to the sink, so the temporary name it says was never made.
      {"nothing to rename", nullptr, false,
       "[T] failed while renaming the temporary file over " + path + ": " + std::strerror(ENOENT) +
           "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> taken;
    if (c.names_taken) {
      taken = test_files::temp_names_beside(path);
      for (const std::string& name : taken) write_file(name, "taken");
    }
    const bool to_sink = !c.names_taken && !c.redirect;
    output_temp_redirect_for_test(to_sink ? sink.c_str() : c.redirect);
    testing::internal::CaptureStderr();
    EXPECT_EQ(atomic_file_write_as("T", path.c_str(), "new", 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    output_temp_redirect_for_test(nullptr);
    EXPECT_EQ(read_file(path), "old");
    for (const std::string& name : taken) {
      EXPECT_EQ(read_file(name), "taken");
      std::remove(name.c_str());
    }
  }
}

// A stream that cannot be opened is said in one line from the caller's
// words, the path where they mark it; a caller that has said it before
// hears nothing; a name that is no name fails without a line.
TEST_F(OutputFile, AStreamThatCannotBeOpenedIsSaidInTheCallersWords) {
  const std::string missing = p("nodir/x.log");
  const std::string absent = std::strerror(ENOENT);
  const struct {
    const char* path;
    const char* failed;
    const char* off;
    std::string line;
  } cases[] = {
      {missing.c_str(), "failed to open %s", nullptr,
       "[T] failed to open " + missing + ": " + absent + "\n"},
      {missing.c_str(), "cannot open '%s' for writing", "no log",
       "[T] cannot open '" + missing + "' for writing: " + absent + "; no log\n"},
      {missing.c_str(), "cannot write", nullptr,
       "[T] cannot write " + missing + ": " + absent + "\n"},
      {missing.c_str(), nullptr, "no log", ""},
      {nullptr, "failed to open %s", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(output_stream_open("T", c.path, false, c.failed, c.off), nullptr);
    const int err = errno;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(err, c.path ? ENOENT : EINVAL);
  }
}

// Bytes the file did not take are said once, with the system's reason, when
// the stream is flushed or closed; a stream that took everything is quiet.
TEST_F(OutputFile, AStreamWhoseBytesDidNotAllArriveIsSaidOnce) {
  const std::string full =
      std::string("[T] failed to write /dev/full: ") + std::strerror(ENOSPC) + "\n";
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "flush");
    FILE* f = std::fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    // After the capture starts, which flushes every stream.
    testing::internal::CaptureStderr();
    std::fputs("lost", f);
    EXPECT_EQ(
        close ? output_stream_close("T", "/dev/full", f) : output_stream_flush("T", "/dev/full", f),
        0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), full);
    if (!close) {
      // Flushed again, it has nothing new to lose, yet the loss stays known.
      testing::internal::CaptureStderr();
      EXPECT_EQ(output_stream_flush("T", "/dev/full", f), 0);
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                "[T] failed to write /dev/full: an earlier write failed\n");
      std::fclose(f);
    }
  }
  FILE* f = output_log_open("T", p("whole.log").c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  std::fputs("kept\n", f);
  testing::internal::CaptureStderr();
  EXPECT_EQ(output_stream_close("T", p("whole.log").c_str(), f), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_file(p("whole.log")), "kept\n");
}

TEST_F(OutputFile, InputsAreOpenedByTypeWithoutBlocking) {
  ASSERT_EQ(mkfifo(p("pipe.bin").c_str(), 0600), 0);  // no writer: an open would wait
  ASSERT_EQ(mkdir(p("adir").c_str(), 0700), 0);
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {p("pipe.bin"), "it is a FIFO, not a regular file"},
      {p("adir"), "it is a directory, not a regular file"},
      {"/dev/zero", "it is a character device, not a regular file"},
      {p("missing.bin"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    char why[96];
    EXPECT_EQ(input_file_open(c.path.c_str(), why, sizeof why), nullptr) << c.path;
    EXPECT_STREQ(why, c.why);
  }
  long long size = -1;
  char why[96];
  FILE* f = input_file_open(p("rom.bin").c_str(), why, sizeof why, &size);
  ASSERT_NE(f, nullptr) << why;
  EXPECT_EQ(size, 9);
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 9u);
  std::fclose(f);
}

}  // namespace
