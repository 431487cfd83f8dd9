// The register of the outputs a run was asked for: one file for one output,
// every recorded output finished at the end with one line for each write
// lost or never made, and the status derived from it.
#include "runtime/common/run_outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/text_files.h"

namespace {

using text_files::read_file;
using text_files::write_file;

class RunOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    run_outputs_clear();
  }
  void TearDown() override { run_outputs_clear(); }
  std::string p(const std::string& name) const { return dir_ / name; }
  // The status the finish gives for code, and what it said in *said.
  static int finish(int code, std::string* said) {
    testing::internal::CaptureStderr();
    const int status = run_outputs_finish(code);
    *said = testing::internal::GetCapturedStderr();
    return status;
  }

  test_dirs::TempDir dir_{"qvl_run_outputs"};
};

std::string closing_line(const OutputKind& kind) {
  return std::string("[") + kind.tag + "] " + kind.what + " " + kind.how + "; exit status 3";
}

// Every kind has the words of its lines, and its closing line is the one
// the documentation of the exit status gives, word for word.
TEST(OutputKinds, EachHasItsWordsAndItsDocumentedClosingLine) {
  const std::string doc = read_file(QVL_REFERENCE_DOC);
  ASSERT_FALSE(doc.empty());
  for (const OutputKind* kind : kOutputKinds) {
    SCOPED_TRACE(kind->what);
    EXPECT_GT(std::strlen(kind->tag), 0u);
    EXPECT_GT(std::strlen(kind->what), 0u);
    EXPECT_GT(std::strlen(kind->how), 0u);
    std::string quoted(1, '`');
    quoted.append(closing_line(*kind)).push_back('`');
    EXPECT_NE(doc.find(quoted), std::string::npos);
  }
}

// Two outputs asked for one file are refused at the second, in one line that
// names both, however the file is spelled; other files are taken.
TEST_F(RunOutputs, TwoOutputsOfOneFileAreRefused) {
  ASSERT_EQ(mkdir(p("sub").c_str(), 0700), 0);
  write_file(p("there.png"), "x");
  ASSERT_EQ(link(p("there.png").c_str(), p("other.png").c_str()), 0);
  const struct {
    std::string first, second;
  } cases[] = {
      {p("a.wav"), p("a.wav")},
      {p("a.wav"), p("sub/../a.wav")},     // not there yet: by its folder
      {p("there.png"), p("./there.png")},  // there: by the file itself
      {p("there.png"), p("other.png")},    // a second name of the same file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    run_outputs_clear();
    ASSERT_NE(run_output_ask(kOutputWav, c.first.c_str()), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_output_ask(kOutputScreenshotAtExit, c.second.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[SCREENSHOT] the capture --wav asked for and the screenshot "
              "QUARVEL_SCREENSHOT_AT_EXIT asked for both name " +
                  c.second + "; neither is written\n");
  }
  run_outputs_clear();
  testing::internal::CaptureStderr();
  EXPECT_NE(run_output_ask(kOutputWav, p("a.wav").c_str()), nullptr);
  EXPECT_NE(run_output_ask(kOutputFrameLog, p("sub/a.wav").c_str()), nullptr);
  EXPECT_NE(run_output_ask(kOutputScreenshotAtExit, p("there.png").c_str()), nullptr);
  // Outputs without a file of their own share nothing.
  EXPECT_NE(run_output_ask(kOutputScriptSave, nullptr), nullptr);
  EXPECT_NE(run_output_ask(kOutputBenchmarkRecord, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The end of a run: each write never made is lost with one line of its own,
// each kind lost has one closing line, and the status is 3, or the failure
// status the run has anyway (without closing lines).
TEST_F(RunOutputs, TheFinishSaysWhatWasNeverWrittenAndGivesTheStatus) {
  const struct {
    int code;
    int status;
  } cases[] = {{0, 3}, {5, 5}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    run_outputs_clear();
    RunOutput* dump = run_output_ask(kOutputPresentDump, p("p.png").c_str());
    ASSERT_NE(dump, nullptr);
    run_output_unreached(dump, "the run ended before frame %u was presented", 100u);
    RunOutput* saves = run_output_ask(kOutputScriptSave, nullptr);
    ASSERT_EQ(run_output_ask(kOutputScriptSave, nullptr), saves);  // one output, two saves
    run_output_done(saves, true);
    run_output_done(saves, true);
    std::string said;
    EXPECT_EQ(finish(c.code, &said), c.status);
    std::string want = "[PRESENT-DUMP] " + p("p.png") +
                       " was not written: the run ended before frame 100 was presented\n";
    if (c.code == 0) want += closing_line(kOutputPresentDump) + "\n";
    EXPECT_EQ(said, want);
    EXPECT_TRUE(run_outputs_lost(&kOutputPresentDump));
    EXPECT_FALSE(run_outputs_lost(&kOutputScriptSave));
  }
  // Without a reason of its own, by when it is written.
  run_outputs_clear();
  run_output_ask(kOutputScreenshotAtExit, p("x.png").c_str());
  run_output_ask(kOutputFrameLog, p("f.log").c_str());
  std::string said;
  EXPECT_EQ(finish(0, &said), 3);
  EXPECT_EQ(said.substr(0, said.find("[SCREENSHOT] the")),
            "[SCREENSHOT] " + p("x.png") +
                " was not written: the run ended before it was written\n[frame-log] " + p("f.log") +
                " was not written whole: the run ended before it was opened\n");
  // Every write made: nothing said, 0.
  run_outputs_clear();
  run_output_done(run_output_ask(kOutputScriptSave, nullptr), true);
  RunOutput* log = run_output_ask(kOutputFrameLog, p("f.log").c_str());
  ASSERT_NE(run_output_open(log, false, "cannot open %s", nullptr), nullptr);
  std::fputs("line\n", log->stream);
  EXPECT_EQ(finish(0, &said), 0);
  EXPECT_EQ(said, "");
  EXPECT_EQ(log->stream, nullptr);
  EXPECT_EQ(read_file(p("f.log")), "line\n");
  // A kind lost twice, as one output or two, has one closing line.
  run_outputs_clear();
  RunOutput* saves = run_output_ask(kOutputScriptSave, nullptr);
  run_output_ask(kOutputScriptSave, nullptr);
  run_output_done(saves, false);
  run_output_done(saves, false);
  run_output_done(run_output_ask(kOutputPreResampleDump, p("p.fm.s16").c_str()), false);
  run_output_done(run_output_ask(kOutputPreResampleDump, p("p.psg.s16").c_str()), false);
  EXPECT_EQ(finish(0, &said), 3);
  EXPECT_EQ(said,
            closing_line(kOutputScriptSave) + "\n" + closing_line(kOutputPreResampleDump) + "\n");
}

// A growing output's file is finished by the end however it went: a write
// the file did not take, a close that fails, are each said once and lose
// it; one the run was not asked for counts nothing.
TEST_F(RunOutputs, AGrowingFileThatIsNotWholeIsSaidOnceAndLost) {
  enum How { kFlushFails, kCloseFails, kKeepFails };
  for (const How how : {kFlushFails, kCloseFails, kKeepFails}) {
    for (const bool asked : {true, false}) {
      SCOPED_TRACE(std::to_string(int(how)) + (asked ? " asked" : " not asked"));
      run_outputs_clear();
      RunOutput own;
      RunOutput* out = &own;
      const std::string path = how == kCloseFails ? p("c.log") : "/dev/full";
      if (asked)
        out = run_output_ask(kOutputFrameLog, path.c_str());
      else
        run_output_use(out, kOutputFrameLog, path.c_str());
      ASSERT_NE(out, nullptr);
      // Started first: the capture flushes every stream, and opens a file
      // that would take a descriptor closed before it.
      testing::internal::CaptureStderr();
      // /dev/full is a device: the output is opened as it is by hand here.
      out->stream = std::fopen(path.c_str(), "w");
      if (!out->stream) testing::internal::GetCapturedStderr();
      ASSERT_NE(out->stream, nullptr);
      std::fputs("line\n", out->stream);
      if (how == kCloseFails) {
        std::fflush(out->stream);
        close(fileno(out->stream));  // the close then fails
      }
      if (how == kKeepFails) {
        EXPECT_EQ(run_output_keep(out), 0);
        EXPECT_EQ(out->stream, nullptr);
        EXPECT_EQ(run_output_keep(out), 1);  // nothing open: nothing more to say
      }
      if (!asked) {
        EXPECT_EQ(run_output_close(out), 0);
      }
      const int status = run_outputs_finish(0);
      const std::string said = testing::internal::GetCapturedStderr();
      const std::string why = how == kCloseFails ? std::strerror(EBADF) : std::strerror(ENOSPC);
      std::string want = "[frame-log] failed to write " + path + ": " + why + "\n";
      if (asked) want += closing_line(kOutputFrameLog) + "\n";
      EXPECT_EQ(said, want);
      EXPECT_EQ(status, asked ? 3 : 0);
      EXPECT_TRUE(out->lost);
      EXPECT_EQ(out->pending, 0u);
    }
  }
}

// A name no system opens is lost as it is asked for, in one line, and its
// output opens nothing later.
TEST_F(RunOutputs, ANameTooLongForAnySystemIsLostAtOnce) {
  const std::string name(kRunOutputPathBytes + 10, 'n');
  testing::internal::CaptureStderr();
  RunOutput* out = run_output_ask(kOutputWav, name.c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(run_output_open(out, false, "failed to open %s", nullptr), nullptr);
  const int status = run_outputs_finish(0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 3);
  EXPECT_NE(said.find("[WAV] the capture --wav asked for is too long (4106 bytes, at most 4095)"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("failed to open"), std::string::npos) << said;
  EXPECT_NE(said.find(closing_line(kOutputWav) + "\n"), std::string::npos) << said;
}

}  // namespace
