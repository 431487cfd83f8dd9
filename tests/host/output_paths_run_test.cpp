// Runs the built runner with scripts whose outputs and state files name
// what a run must never replace or wait on: the ROM image under its own
// name and a hard link, a FIFO, a private device node, a directory, a link
// out of the sandbox, and a link planted at a temporary name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/common/run_outputs.h"
#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_pads);

namespace {

unsigned kind_at(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & S_IFMT) : 0u;
}

class OutputPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureImage img;
    img.put_blob(fixture_host_pads, fixture_host_pads_size);
    ASSERT_TRUE(img.save(dir_ + "/rom.bin"));
    rom_ = sandbox_read_file(dir_ + "/rom.bin");
    ASSERT_FALSE(rom_.empty());
    std::ofstream(outside_.path("victim.txt"), std::ios::binary) << "keep me";
  }

  // Runs the script s.txt (or the given script option) under a time limit,
  // so that a run that blocks fails instead of hanging the suite; env holds
  // further assignments for the runner.
  int run(const std::string& script, const std::string& script_option = "--input-script s.txt",
          const std::string& env = "") {
    std::ofstream(dir_ + "/s.txt", std::ios::binary) << script;
    const std::string cmd = "cd '" + dir_ + "' && timeout 60 " + kCleanEnv +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env +
                            " ./quarvel --turbo --max-frames 600 " + script_option +
                            " rom.bin >/dev/null 2>stderr.txt </dev/null";
    const int raw = std::system(cmd.c_str());
    err_ = sandbox_read_file(dir_ + "/stderr.txt");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  bool has(const std::string& text) const { return err_.find(text) != std::string::npos; }
  std::string p(const std::string& name) const { return dir_ + "/" + name; }

  RunnerSandbox box_{"qvl_outpaths"};
  RunnerSandbox outside_{"qvl_outside"};
  const std::string dir_ = box_.dir();
  std::string rom_;
  std::string err_;
};

TEST_F(OutputPaths, ScriptOutputsReplaceOnlyTheirOwnRegularFiles) {
  ASSERT_EQ(mkfifo(p("pipe.bin").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(p("adir").c_str(), 0700), 0);
  ASSERT_EQ(link(p("rom.bin").c_str(), p("hard.bin").c_str()), 0);
  ASSERT_EQ(symlink(outside_.path("victim.txt").c_str(), p("out.png").c_str()), 0);
  const bool node = mknod(p("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    const char* directive;
    const char* tag;
    const char* name;
    const char* why;
  };
  std::vector<Case> cases = {
      {"SCREENSHOT", "SCREENSHOT", "rom.bin", "it is the ROM image"},
      {"SAVE_STATE", "SAVE", "rom.bin", "it is the ROM image"},
      {"DUMP_RAM", "RAMDUMP", "hard.bin", "it is the ROM image"},
      {"DUMP_VRAM", "VRAMDUMP", "pipe.bin", "it is a FIFO, not a regular file"},
      {"SAVE_STATE", "SAVE", "adir", "it is a directory, not a regular file"},
      {"SCREENSHOT", "SCREENSHOT", "out.png", "it is a symbolic link, not a regular file"},
  };
  if (node)
    cases.push_back(
        {"SCREENSHOT", "SCREENSHOT", "null", "it is a character device, not a regular file"});
  std::string script;
  for (const Case& c : cases) script += std::string(c.directive) + " " + c.name + "\nWAIT 1\n";
  script += "SCREENSHOT fine.png\nWAIT 1\nEXIT 0\n";
  // A refused output is reported and the run goes on; the saves the script
  // asked for were not written, so the run ends with a failure status.
  ASSERT_EQ(run(script), 3) << err_;
  EXPECT_TRUE(has("[input_script] a save the script asked for was not written; exit status 3\n"))
      << err_;
  for (const Case& c : cases) {
    EXPECT_TRUE(
        has(std::string("[") + c.tag + "] refusing to write " + p(c.name) + ": " + c.why + "\n"))
        << c.name << "\n"
        << err_;
  }
  EXPECT_FALSE(has("failed to")) << err_;
  EXPECT_EQ(sandbox_read_file(p("rom.bin")), rom_);
  EXPECT_EQ(kind_at(p("hard.bin")), unsigned(S_IFREG));
  EXPECT_EQ(kind_at(p("pipe.bin")), unsigned(S_IFIFO));
  EXPECT_EQ(kind_at(p("adir")), unsigned(S_IFDIR));
  EXPECT_EQ(kind_at(p("out.png")), unsigned(S_IFLNK));
  if (node) {
    EXPECT_EQ(kind_at(p("null")), unsigned(S_IFCHR));
  }
  EXPECT_EQ(sandbox_read_file(outside_.path("victim.txt")), "keep me");
  EXPECT_TRUE(has("[SCREENSHOT] wrote " + p("fine.png") + "\n")) << err_;
}

TEST_F(OutputPaths, APlantedTemporaryLinkIsNotWrittenThrough) {
  // The fixture game, whose saves can be taken: this ROM's loop never
  // reaches a point a load could resume from.
  const std::string game = sandbox_read_file(QVL_FIXTURE_GAME_BIN);
  ASSERT_FALSE(game.empty());
  std::ofstream(p("rom.bin"), std::ios::binary | std::ios::trunc) << game;
  ASSERT_EQ(symlink(outside_.path("victim.txt").c_str(), p("shot.png.tmp").c_str()), 0);
  ASSERT_EQ(symlink(outside_.path("victim.txt").c_str(), p("state.bin.tmp").c_str()), 0);
  ASSERT_EQ(run("SCREENSHOT shot.png\nSAVE_STATE state.bin\nWAIT 30\nEXIT 0\n"), 0) << err_;
  EXPECT_TRUE(has("[SCREENSHOT] wrote " + p("shot.png") + "\n")) << err_;
  EXPECT_TRUE(has("[SAVE] saved " + p("state.bin") + "\n")) << err_;
  EXPECT_EQ(sandbox_read_file(p("shot.png")).substr(1, 3), "PNG");
  EXPECT_EQ(kind_at(p("state.bin")), unsigned(S_IFREG));
  EXPECT_EQ(sandbox_read_file(outside_.path("victim.txt")), "keep me");
  EXPECT_EQ(kind_at(p("shot.png.tmp")), unsigned(S_IFLNK));
}

// A folder that takes the target's place while its temporary file is
// written (the preloaded stand-in makes one when that file is synced): the
// rename is refused in the refusal's one line, the only one naming the
// target, nothing says it was written, and the run whose script asked for
// it ends with 3.
TEST_F(OutputPaths, AScriptOutputRefusedAtTheRenameIsOneLineAndStatusThree) {
  // The fixture game, whose saves can be taken.
  const std::string game = sandbox_read_file(QVL_FIXTURE_GAME_BIN);
  ASSERT_FALSE(game.empty());
  std::ofstream(p("rom.bin"), std::ios::binary | std::ios::trunc) << game;
  struct Case {
    const char* directive;
    const char* tag;
    const char* name;
    const char* kind;  // as the closing line names it
  };
  const Case cases[] = {
      {"SCREENSHOT", "SCREENSHOT", "s.png", "a screenshot"},
      {"DUMP_RAM", "RAMDUMP", "r.bin", "a RAM dump"},
      {"DUMP_VRAM", "VRAMDUMP", "v.bin", "a VRAM dump"},
      {"SAVE_STATE", "SAVE", "st.bin", "a save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    const std::string env =
        std::string("LD_PRELOAD='" QVL_FILE_SYSTEM_STAND_IN "' QVL_FOLDER_AT_SYNC=") + c.name;
    EXPECT_EQ(run(std::string(c.directive) + " " + c.name + "\nWAIT 30\nEXIT 0\n",
                  "--input-script s.txt", env),
              3)
        << err_;
    const std::string line = std::string("[") + c.tag + "] refusing to write " + p(c.name) +
                             ": it is a directory, not a regular file\n";
    EXPECT_TRUE(has(line)) << err_;
    // Lines naming the target, but for a save's note that it waits for a
    // point it can be taken at.
    std::size_t named = 0;
    std::istringstream lines(err_);
    for (std::string l; std::getline(lines, l);)
      if (l.find(p(c.name)) != std::string::npos && l.find("] deferred ") == std::string::npos)
        ++named;
    EXPECT_EQ(named, 1u) << err_;
    EXPECT_TRUE(has(std::string("[input_script] ") + c.kind +
                    " the script asked for was not written; exit status 3\n"))
        << err_;
    EXPECT_EQ(kind_at(p(c.name)), unsigned(S_IFDIR));
    EXPECT_EQ(rmdir(p(c.name).c_str()), 0);
  }
}

TEST_F(OutputPaths, AStateFileThatIsNoRegularFileNeverBlocks) {
  ASSERT_EQ(mkfifo(p("pipe.bin").c_str(), 0600), 0);  // no writer ever comes
  ASSERT_EQ(mkdir(p("adir").c_str(), 0700), 0);
  ASSERT_EQ(run("LOAD_STATE pipe.bin\nWAIT 1\nLOAD_STATE adir\nWAIT 1\nEXIT 5\n"), 5) << err_;
  EXPECT_TRUE(has("[LOAD] cannot load " + p("pipe.bin") + ": it is a FIFO, not a regular file\n"))
      << err_;
  EXPECT_TRUE(has("[LOAD] cannot load " + p("adir") + ": it is a directory, not a regular file\n"))
      << err_;
}

TEST_F(OutputPaths, ScriptFilesThatAreNoRealScriptAreRefusedWithTwo) {
  ASSERT_EQ(mkfifo(p("pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(p("adir").c_str(), 0700), 0);
  {
    // One byte over the bound, made of blank lines that count as nothing.
    std::ofstream big(p("big.txt"), std::ios::binary);
    big << std::string(1024 * 1024, '\n') << "\n";
  }
  const struct {
    const char* option;
    std::string line;
  } cases[] = {
      {"--input-script pipe.txt",
       "input_script: cannot use 'pipe.txt': it is a FIFO, not a regular file\n"},
      {"--input-script /dev/zero",
       "input_script: cannot use '/dev/zero': it is a character device, not a regular file\n"},
      {"--input-script adir",
       "input_script: cannot use 'adir': it is a directory, not a regular file\n"},
      // A regular file by its type, whose reads fail.
      {"--input-script /proc/self/mem",
       std::string("input_script: cannot read '/proc/self/mem': ") + std::strerror(EIO) + "\n"},
      {"--input-script big.txt",
       "input_script: cannot use 'big.txt': 1048577 bytes, more than a script may hold "
       "(1048576)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(run("", c.option), 2) << err_;
    EXPECT_TRUE(has(c.line)) << err_;
    EXPECT_FALSE(has("[DONE]")) << err_;
  }
}

}  // namespace

// An output written as the run goes (a WAV capture, a log, a dump) that
// cannot be opened says why in its one line, as the run starts (the
// sound-write dump too, though this image never writes a sound); one
// refused has said so in the refusal's line and adds no second one. Whatever
// the system answers is its reason: EPERM too (an immutable file, here
// from a preloaded stand-in), and a loop of links in the folder part, where
// the file itself is no link. Each was named on the command line or in the
// environment, so the run that did not get it ends with 3.
TEST_F(OutputPaths, StreamOutputsThatCannotBeOpenedSayWhy) {
  ASSERT_EQ(mkdir(p("adir").c_str(), 0700), 0);
  ASSERT_EQ(symlink("loop", p("loop").c_str()), 0);
  const std::string eperm =
      std::string("LD_PRELOAD='" QVL_FILE_SYSTEM_STAND_IN "' ") + "QVL_EPERM_NAME=immutable";
  const std::string loop = std::strerror(ELOOP);
  const char* loop_said = loop.c_str();
  const std::string denied = std::strerror(EPERM);
  const std::string plant =
      std::string("LD_PRELOAD='" QVL_FILE_SYSTEM_STAND_IN "' ") + "QVL_PLANT_LINK_NAME=";
  const std::string eperm_tmp =
      std::string("LD_PRELOAD='" QVL_FILE_SYSTEM_STAND_IN "' ") + "QVL_EPERM_NAME=pd.png.tmp";
  ASSERT_EQ(mkdir(p("keep").c_str(), 0700), 0);
  const std::string no_remove =
      std::string("LD_PRELOAD='" QVL_FILE_SYSTEM_STAND_IN "' ") + "QVL_NO_REMOVE_DIR=" + p("keep");
  struct Case {
    const char* variable;  // set to value for the run (nullptr: none)
    const char* value;
    const char* options;
    std::string env;       // more for the runner's environment
    std::string line;      // the line it must print, the only one naming named
    const char* not_said;  // a line it must not print (nullptr: none)
    const char* named;     // the path as the line shows it
  };
  const Case cases[] = {
      {nullptr, nullptr, "--wav missing/out.wav", "",
       "[WAV] failed to open missing/out.wav: No such file or directory\n", nullptr,
       "missing/out.wav"},
      {nullptr, nullptr, "--wav adir", "",
       "[WAV] refusing to write adir: it is a directory, not a regular file\n",
       "[WAV] failed to open", nullptr},
      {nullptr, nullptr, "--wav loop/x.wav", "", "[WAV] failed to open loop/x.wav: " + loop + "\n",
       "refusing", "loop/x.wav"},
      {nullptr, nullptr, "--wav immutable", eperm,
       "[WAV] failed to open immutable: " + denied + "\n", nullptr, "immutable"},
      {"QUARVEL_YIELD_LOG", "missing/y.log", "--yield-log", "",
       "[yield-log] cannot open missing/y.log: No such file or directory; no yield log\n", nullptr,
       "missing/y.log"},
      {"QUARVEL_YIELD_LOG", "immutable", "--yield-log", eperm,
       "[yield-log] cannot open immutable: " + denied + "; no yield log\n", nullptr, "immutable"},
      {nullptr, nullptr, "--framelog missing/fl.txt", "",
       "[framelog] cannot open missing/fl.txt: No such file or directory; no frame log\n", nullptr,
       "missing/fl.txt"},
      {"QUARVEL_FRAME_LOG", "missing/f.log", "", "",
       "[frame-log] cannot open missing/f.log: No such file or directory; no frame log\n", nullptr,
       "missing/f.log"},
      {"QUARVEL_FRAME_LOG", "adir", "", "",
       "[frame-log] refusing to write adir: it is a directory, not a regular file\n",
       "[frame-log] cannot open", nullptr},
      {"QUARVEL_FRAME_LOG", "loop/x.log", "", "",
       "[frame-log] cannot open loop/x.log: " + loop + "; no frame log\n", "refusing",
       "loop/x.log"},
      {"QUARVEL_FRAME_LOG", "immutable", "", eperm,
       "[frame-log] cannot open immutable: " + denied + "; no frame log\n", nullptr, "immutable"},
      {"QUARVEL_AUDIO_WRITEDUMP", "missing/w.txt", "", "",
       "[audio-queue] cannot open missing/w.txt: No such file or directory; no write dump\n",
       nullptr, "missing/w.txt"},
      {"QUARVEL_AUDIO_WRITEDUMP", "adir", "", "",
       "[audio-queue] refusing to write adir: it is a directory, not a regular file\n",
       "[audio-queue] cannot open", nullptr},
      {"QUARVEL_AUDIO_APPLIEDDUMP", "missing/a.txt", "", "",
       "[MIXER] cannot open missing/a.txt: No such file or directory; no applied-write dump\n",
       nullptr, "missing/a.txt"},
      {"QUARVEL_AUDIO_APPLIEDDUMP", "immutable", "", eperm,
       "[MIXER] cannot open immutable: " + denied + "; no applied-write dump\n", nullptr,
       "immutable"},
      // The execution coverage, written as the run ends.
      {nullptr, nullptr, "--exec-coverage-out missing/c.txt", "",
       "[EXECCOV] cannot open 'missing/c.txt' for writing: No such file or directory\n", nullptr,
       "missing/c.txt"},
      {nullptr, nullptr, "--exec-coverage-out adir", "",
       "[EXECCOV] refusing to write adir: it is a directory, not a regular file\n",
       "[EXECCOV] cannot open", nullptr},
      {nullptr, nullptr, "--exec-coverage-out immutable", eperm,
       "[EXECCOV] cannot open 'immutable' for writing: " + denied + "\n", nullptr, "immutable"},
      // A link planted after the look at the name and before the open is
      // refused as a link, not named by the open's ELOOP.
      {nullptr, nullptr, "--wav planted.wav", plant + "planted.wav",
       "[WAV] refusing to write planted.wav: it is a symbolic link, not a regular file\n",
       loop_said, "planted.wav"},
      {"QUARVEL_FRAME_LOG", "planted.log", "", plant + "planted.log",
       "[frame-log] refusing to write planted.log: it is a symbolic link, not a regular file\n",
       loop_said, "planted.log"},
      // The present dump, a picture replaced through a temporary file: its
      // own tag, one line, the refusal or the system's reason.
      {"QUARVEL_PRESENT_DUMP", "adir", "", "QUARVEL_PRESENT_FRAME=1",
       "[PRESENT-DUMP] refusing to write adir: it is a directory, not a regular file\n", "[PNG]",
       "adir"},
      {"QUARVEL_PRESENT_DUMP", "pd.png", "", eperm_tmp + " QUARVEL_PRESENT_FRAME=1",
       "[PRESENT-DUMP] failed to write pd.png: " + denied + "\n", nullptr, "pd.png"},
      // A folder that lets nothing be renamed or removed: the temporary file
      // left behind is named in the same line.
      {"QUARVEL_PRESENT_DUMP", "keep/pd.png", "", no_remove + " QUARVEL_PRESENT_FRAME=1",
       "[PRESENT-DUMP] failed to write keep/pd.png: " + denied +
           "; its temporary file keep/pd.png.tmp could not be removed (" + denied + ")\n",
       nullptr, "keep/pd.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + (c.value ? c.value : "") + " " + c.env);
    const std::string variable = c.variable ? std::string(c.variable) + "='" + c.value + "' " : "";
    EXPECT_EQ(
        run("WAIT 5\nEXIT 0\n", std::string("--input-script s.txt ") + c.options, variable + c.env),
        3)
        << err_;
    EXPECT_TRUE(has(c.line)) << c.line << ": " << err_;
    if (c.not_said) {
      EXPECT_FALSE(has(c.not_said)) << c.line << ": " << err_;
    }
    if (c.named) {
      std::size_t lines = 0;
      for (const std::string& line : sandbox_lines_of(err_))
        lines += line.find(c.named) != std::string::npos;
      EXPECT_EQ(lines, 1u) << err_;
    }
  }
  // Nothing was written through a planted link.
  EXPECT_EQ(kind_at(p("planted-target")), 0u);
  EXPECT_EQ(kind_at(p("planted.wav")), unsigned(S_IFLNK));
  // A dump this image gives no line to is there all the same, empty.
  EXPECT_EQ(run("WAIT 5\nEXIT 0\n", "--input-script s.txt",
                "QUARVEL_AUDIO_WRITEDUMP=w.txt QUARVEL_AUDIO_APPLIEDDUMP=a.txt"),
            0)
      << err_;
  for (const char* dump : {"w.txt", "a.txt"}) {
    EXPECT_EQ(kind_at(p(dump)), unsigned(S_IFREG)) << dump;
    EXPECT_EQ(sandbox_read_file(p(dump)), "") << dump;
  }
}

namespace {

// Every file a user can name on the command line or in the environment, as
// one kind a row; "{}" stands for the folder it goes into.
struct NamedOutput {
  std::string env;        // assignments for the runner
  std::string options;    // options before the image
  std::string missing;    // its line when the folder is missing (or, for
                          // the memory-write log, a folder is at its name)
  std::string too_large;  // its line under a file size limit of 0
  std::string closing;    // the line that says what it did to the status
  std::string file;       // what it writes
};

std::string in_folder(const std::string& text, const std::string& folder) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", from)) {
    out += text.substr(from, at - from) + folder;
    from = at + 2;
  }
  return out + text.substr(from);
}

class NamedOutputs : public OutputPaths {
 protected:
  void SetUp() override {
    OutputPaths::SetUp();
    // The demo image writes to the sound chips, so that their dumps open.
    const std::string demo = sandbox_read_file(QVL_DEMO_GAME_BIN);
    ASSERT_FALSE(demo.empty());
    std::ofstream(p("demo.bin"), std::ios::binary) << demo;
    ASSERT_EQ(mkdir(p("made").c_str(), 0700), 0);
    std::ofstream(p("s.txt"), std::ios::binary) << "WAIT 5\nEXIT 0\n";
    std::ofstream(p("exit5.txt"), std::ios::binary) << "WAIT 5\nEXIT 5\n";
  }

  // Runs the demo image for 30 frames (or as run says) in an environment of
  // its own; limit_files puts the run under a file size limit of 0 with
  // SIGXFSZ ignored (its lines go through a pipe, which the limit does not
  // cut); out is where its standard output goes.
  int run_demo(const std::string& env, const std::string& options, bool limit_files = false,
               const std::string& run = "--turbo --max-frames 30",
               const std::string& out = ">/dev/null") {
    const std::string runner = std::string("timeout 60 ") + kCleanEnv +
                               " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env +
                               (limit_files ? " env --ignore-signal=XFSZ" : "") + " ./quarvel " +
                               run + " " + options + " demo.bin";
    const std::string cmd = "cd '" + dir_ + "' && { (" + (limit_files ? "ulimit -f 0; " : "") +
                            "exec " + runner + " " + out +
                            " </dev/null 2>&3); echo $? >status.txt; } " + "3>&1 | cat >stderr.txt";
    std::system(cmd.c_str());
    err_ = sandbox_read_file(p("stderr.txt"));
    const std::string status = sandbox_read_file(p("status.txt"));
    return status.empty() ? -1 : std::atoi(status.c_str());
  }

  std::vector<NamedOutput> kinds() const {
    const std::string absent = std::strerror(ENOENT);
    const std::string large = std::strerror(EFBIG);
    const std::string mem_log = p("mem_write_log_native.log");
    return {
        {"", "--wav {}/a.wav", "[WAV] failed to open {}/a.wav: " + absent,
         "[WAV] failed to write {}/a.wav: " + large,
         "[WAV] the capture --wav asked for was not written whole; exit status 3", "{}/a.wav"},
        // A relative name lies beside the executable: here the same folder.
        {"QUARVEL_SCREENSHOT_AT_EXIT={}/x.png", "",
         "[SCREENSHOT] failed to write " + p("{}/x.png") + ": " + absent,
         "[SCREENSHOT] failed to write " + p("{}/x.png") + ": " + large,
         "[SCREENSHOT] the screenshot QUARVEL_SCREENSHOT_AT_EXIT asked for was not written; exit "
         "status 3",
         "{}/x.png"},
        {"", "--exec-coverage-out {}/c.txt",
         "[EXECCOV] cannot open '{}/c.txt' for writing: " + absent,
         "[EXECCOV] failed to write {}/c.txt: " + large,
         "[EXECCOV] the coverage file --exec-coverage-out asked for was not written whole; exit "
         "status 3",
         "{}/c.txt"},
        {"QUARVEL_FRAME_LOG={}/f.log", "",
         "[frame-log] cannot open {}/f.log: " + absent + "; no frame log",
         "[frame-log] failed to write {}/f.log: " + large,
         "[frame-log] the frame log QUARVEL_FRAME_LOG asked for was not written whole; exit status "
         "3",
         "{}/f.log"},
        {"", "--framelog {}/fl.txt",
         "[framelog] cannot open {}/fl.txt: " + absent + "; no frame log",
         "[framelog] failed to write {}/fl.txt: " + large,
         "[framelog] the frame log --framelog asked for was not written whole; exit status 3",
         "{}/fl.txt"},
        {"QUARVEL_YIELD_LOG={}/y.log", "--yield-log",
         "[yield-log] cannot open {}/y.log: " + absent + "; no yield log",
         "[yield-log] failed to write {}/y.log: " + large,
         "[yield-log] the yield log --yield-log asked for was not written whole; exit status 3",
         "{}/y.log"},
        {"QUARVEL_AUDIO_PREDRC={}/p", "",
         "[PREDRC] cannot open {}/p.fm.s16: " + absent + "; no pre-resample dump",
         "[PREDRC] failed to write {}/p.",
         "[PREDRC] the pre-resample dump QUARVEL_AUDIO_PREDRC asked for was not written whole; "
         "exit status 3",
         "{}/p.fm.s16"},
        {"QUARVEL_PRESENT_DUMP={}/pd.png QUARVEL_PRESENT_FRAME=5", "",
         "[PRESENT-DUMP] failed to write {}/pd.png: " + absent,
         "[PRESENT-DUMP] failed to write {}/pd.png: " + large,
         "[PRESENT-DUMP] the present dump QUARVEL_PRESENT_DUMP asked for was not written; exit "
         "status 3",
         "{}/pd.png"},
        {"QUARVEL_AUDIO_WRITEDUMP={}/w.txt", "",
         "[audio-queue] cannot open {}/w.txt: " + absent + "; no write dump",
         "[audio-queue] failed to write {}/w.txt: " + large,
         "[audio-queue] the sound-write dump QUARVEL_AUDIO_WRITEDUMP asked for was not written "
         "whole; exit status 3",
         "{}/w.txt"},
        {"QUARVEL_AUDIO_APPLIEDDUMP={}/a.txt", "",
         "[MIXER] cannot open {}/a.txt: " + absent + "; no applied-write dump",
         "[MIXER] failed to write {}/a.txt: " + large,
         "[MIXER] the applied-write dump QUARVEL_AUDIO_APPLIEDDUMP asked for was not written "
         "whole; "
         "exit status 3",
         "{}/a.txt"},
        // Its name is fixed, beside the executable: a folder stands there.
        {"", "--mem-write-log 0xFF0000-0xFFFFFF",
         "[MEM-WRITE-LOG] refusing to write " + mem_log + ": it is a directory, not a regular file",
         "[MEM-WRITE-LOG] failed to write " + mem_log + ": " + large,
         "[MEM-WRITE-LOG] the memory-write log --mem-write-log asked for was not written whole; "
         "exit status 3",
         "mem_write_log_native.log"},
    };
  }
};

// An output named on the command line or in the environment that is not
// written ends the run with 3, as a scripted write does: its own line when
// it happens (the only one naming it), and one line at the end saying what
// it did to the status. The run goes on to its end as asked.
TEST_F(NamedOutputs, EachThatIsNotWrittenFailsTheRun) {
  for (const NamedOutput& k : kinds()) {
    SCOPED_TRACE(k.env + k.options);
    // The memory-write log's refusal is its one line: nothing more about
    // arming it.
    const bool fixed_name = k.file.find("{}") == std::string::npos;
    if (fixed_name) {
      ASSERT_EQ(mkdir(p(k.file).c_str(), 0700), 0);
    }
    EXPECT_EQ(run_demo(in_folder(k.env, "nodir"), in_folder(k.options, "nodir")), 3) << err_;
    if (fixed_name) rmdir(p(k.file).c_str());
    EXPECT_TRUE(has(in_folder(k.missing, "nodir") + "\n")) << err_;
    EXPECT_TRUE(has(k.closing + "\n")) << err_;
    EXPECT_TRUE(has("[DONE] 30 frames completed\n")) << err_;
    std::size_t status_lines = 0, naming = 0;
    const std::string name = in_folder(k.file, "nodir");
    for (const std::string& line : sandbox_lines_of(err_)) {
      status_lines += line.find("exit status 3") != std::string::npos;
      naming += line.find(name.substr(0, name.rfind('.'))) != std::string::npos;
    }
    EXPECT_EQ(status_lines, 1u) << err_;
    EXPECT_EQ(naming, 1u) << err_;
    EXPECT_FALSE(has("failed to arm")) << err_;
  }
  // A script's EXIT code of its own is kept.
  const NamedOutput wav = kinds().front();
  EXPECT_EQ(run_demo("", "--input-script exit5.txt " + in_folder(wav.options, "nodir")), 5) << err_;
  EXPECT_TRUE(has(in_folder(wav.missing, "nodir") + "\n")) << err_;
  EXPECT_FALSE(has("exit status 3")) << err_;
  // EXIT 0 does not hide the loss.
  EXPECT_EQ(run_demo("", "--input-script s.txt " + in_folder(wav.options, "nodir")), 3) << err_;
  EXPECT_TRUE(has(wav.closing + "\n")) << err_;
}

// All of them at once: into a folder that is there, every file is written
// and the run ends with 0; under a file size limit of 0, none is written
// whole, each says so with the system's reason, and each kind has its
// closing line.
TEST_F(NamedOutputs, AllWrittenEndWithZeroAndAllCutEndWithThree) {
  std::string env, options;
  for (const NamedOutput& k : kinds()) {
    env.append(1, ' ').append(in_folder(k.env, "made"));
    options.append(1, ' ').append(in_folder(k.options, "made"));
  }
  EXPECT_EQ(run_demo(env, options), 0) << err_;
  EXPECT_FALSE(has("exit status")) << err_;
  for (const NamedOutput& k : kinds()) {
    SCOPED_TRACE(k.file);
    EXPECT_NE(sandbox_read_file(p(in_folder(k.file, "made"))), "") << err_;
  }
  // The same ended by the frame limit and by a script's EXIT: each way
  // finishes every output.
  for (const char* ending : {"", "--input-script s.txt"}) {
    SCOPED_TRACE(ending);
    EXPECT_EQ(run_demo(env, options + " " + ending, true), 3) << err_;
    for (const NamedOutput& k : kinds()) {
      SCOPED_TRACE(k.file);
      EXPECT_TRUE(has(in_folder(k.too_large, "made"))) << err_;
      EXPECT_TRUE(has(k.closing + "\n")) << err_;
    }
    std::size_t status_lines = 0;
    for (const std::string& line : sandbox_lines_of(err_))
      status_lines += line.find("exit status 3") != std::string::npos;
    EXPECT_EQ(status_lines, kinds().size()) << err_;
  }
}

// An output the run never reaches is lost as one it could not write: its
// line as the run ends, its closing line and 3, however the run ends.
TEST_F(NamedOutputs, OneTheRunNeverReachesIsLost) {
  std::ofstream(p("e0.txt"), std::ios::binary) << "EXIT 0\n";
  const std::string after_100 =
      "[PRESENT-DUMP] pd.png was not written: the run ended before frame 100 was presented\n";
  const struct {
    std::string env;
    std::string run;
    std::string line;
    const char* file;
  } cases[] = {
      {"QUARVEL_PRESENT_DUMP=pd.png QUARVEL_PRESENT_FRAME=100", "--turbo --max-frames 30",
       after_100, "pd.png"},
      {"QUARVEL_PRESENT_DUMP=pd.png QUARVEL_PRESENT_FRAME=100",
       "--turbo --max-frames 300 --input-script s.txt", after_100, "pd.png"},
      {"QUARVEL_PRESENT_DUMP=pd.png QUARVEL_PRESENT_FRAME=10", "--benchmark 30",
       "[PRESENT-DUMP] pd.png was not written: a --benchmark run presents no frame\n", "pd.png"},
      // Opened as the run starts, not at the first sound write, which this
      // run ends before.
      {"QUARVEL_AUDIO_WRITEDUMP=nodir/w.txt", "--turbo --input-script e0.txt",
       "[audio-queue] cannot open nodir/w.txt: " + std::string(std::strerror(ENOENT)) +
           "; no write dump\n",
       "nodir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env + " " + c.run);
    EXPECT_EQ(run_demo(c.env, "", false, c.run), 3) << err_;
    EXPECT_TRUE(has(c.line)) << err_;
    const OutputKind& kind = c.file[0] == 'p' ? kOutputPresentDump : kOutputWriteDump;
    EXPECT_TRUE(
        has(std::string("[") + kind.tag + "] " + kind.what + " " + kind.how + "; exit status 3\n"))
        << err_;
    EXPECT_EQ(kind_at(p(c.file)), 0u);
  }
}

// What the run cannot do as asked is refused before it starts, with one line
// and 2, and nothing is written: a present dump without a frame it can take,
// an output option given an empty name, two outputs given one file (by one
// name or two).
TEST_F(NamedOutputs, OnesThatCannotBeAsAskedAreRefusedAtStart) {
  const struct {
    std::string env;
    std::string options;
    std::string line;
  } cases[] = {
      {"QUARVEL_PRESENT_DUMP=pd.png", "",
       "QUARVEL_PRESENT_DUMP requires QUARVEL_PRESENT_FRAME, the frame to dump (a whole number "
       "from 1)\n"},
      {"QUARVEL_PRESENT_DUMP=pd.png QUARVEL_PRESENT_FRAME=", "",
       "QUARVEL_PRESENT_DUMP requires QUARVEL_PRESENT_FRAME, the frame to dump (a whole number "
       "from 1)\n"},
      {"QUARVEL_PRESENT_DUMP=pd.png QUARVEL_PRESENT_FRAME=0", "",
       "QUARVEL_PRESENT_FRAME 0 is not a frame number (a whole number from 1 to 4294967295)\n"},
      {"QUARVEL_PRESENT_DUMP=pd.png QUARVEL_PRESENT_FRAME=abc", "",
       "QUARVEL_PRESENT_FRAME abc is not a frame number (a whole number from 1 to 4294967295)\n"},
      {"QUARVEL_PRESENT_DUMP=pd.png QUARVEL_PRESENT_FRAME=-5", "",
       "QUARVEL_PRESENT_FRAME -5 is not a frame number (a whole number from 1 to 4294967295)\n"},
      {"QUARVEL_PRESENT_DUMP=pd.png QUARVEL_PRESENT_FRAME=4294967296", "",
       "QUARVEL_PRESENT_FRAME 4294967296 is not a frame number (a whole number from 1 to "
       "4294967295)\n"},
      {"", "--wav ''", "--wav requires a file name, not an empty one\n"},
      {"", "--framelog ''", "--framelog requires a file name, not an empty one\n"},
      {"", "--exec-coverage-out ''",
       "--exec-coverage-out requires a file name, not an empty one\n"},
      {"QUARVEL_SCREENSHOT_AT_EXIT=x", "--wav x",
       "[SCREENSHOT] the capture --wav asked for and the screenshot QUARVEL_SCREENSHOT_AT_EXIT "
       "asked for both name " +
           p("x") + "; neither is written\n"},
      {"QUARVEL_FRAME_LOG=x", "--framelog ./x",
       "[frame-log] the frame log --framelog asked for and the frame log QUARVEL_FRAME_LOG asked "
       "for both name x; neither is written\n"},
      {"QUARVEL_AUDIO_PREDRC=x", "--exec-coverage-out made/../x.psg.s16",
       "[PREDRC] the coverage file --exec-coverage-out asked for and the pre-resample dump "
       "QUARVEL_AUDIO_PREDRC asked for both name x.psg.s16; neither is written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env + " " + c.options);
    EXPECT_EQ(run_demo(c.env, c.options), 2) << err_;
    EXPECT_TRUE(has(c.line)) << err_;
    EXPECT_EQ(sandbox_lines_of(err_).size(), 1u) << err_;
    for (const char* file : {"x", "./x", "x.fm.s16", "x.psg.s16", "pd.png"})
      EXPECT_EQ(kind_at(p(file)), 0u) << file;
  }
  // An empty variable asks for nothing.
  EXPECT_EQ(run_demo("QUARVEL_FRAME_LOG= QUARVEL_AUDIO_WRITEDUMP= QUARVEL_SCREENSHOT_AT_EXIT=", ""),
            0)
      << err_;
}

// The record of a measurement is the run's output too: one that cannot be
// printed whole is said in one line, and the run ends with 3.
TEST_F(NamedOutputs, ARecordThatCannotBePrintedFailsTheRun) {
  const std::string full = std::strerror(ENOSPC);
  const std::string benchmark =
      "[bench] the record --benchmark asked for was not printed whole; exit status 3\n";
  const std::string measure =
      "[bench] the record --measure-runtime asked for was not printed whole; exit status 3\n";
  const struct {
    const char* run;
    const char* out;  // where its standard output goes
    std::string why;
    std::string closing;
  } cases[] = {
      {"--benchmark 20", ">/dev/full", full, benchmark},
      {"--measure-runtime 10 --runtime-uncapped", ">/dev/full", full, measure},
      // Closed as the run starts: held on /dev/null, where nobody reads it.
      {"--benchmark 20", ">&-", "standard output is closed", benchmark},
      {"--measure-runtime 10 --runtime-uncapped", ">&-", "standard output is closed", measure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.run) + " " + c.out);
    EXPECT_EQ(run_demo("", "", false, c.run, c.out), 3) << err_;
    EXPECT_TRUE(has("[bench] failed to print the record: " + c.why + "\n")) << err_;
    EXPECT_TRUE(has(c.closing)) << err_;
    EXPECT_EQ(run_demo("", "", false, c.run, ">record.txt"), 0) << err_;
    EXPECT_NE(sandbox_read_file(p("record.txt")).find("\"complete\":true"), std::string::npos);
    EXPECT_FALSE(has("exit status")) << err_;
  }
}

// The evidence files, which a run writes of its own accord, are replaced
// whole or not at all: under a file size limit of 0 each keeps what an
// earlier run wrote and says so once, though the run writes it at its start
// and again at its end, and the status stays 0.
TEST_F(NamedOutputs, EvidenceFilesKeepWhatTheyHeldUnderAFileSizeLimit) {
  const std::string large = std::strerror(EFBIG);
  const std::vector<std::string> files = {"dispatch_misses.toml", "floor_coverage.toml",
                                          "interior_label_misses.toml", "floor_unsafe.toml"};
  EXPECT_EQ(run_demo("", ""), 0) << err_;
  std::vector<std::string> held;
  for (const std::string& file : files) {
    held.push_back(sandbox_read_file(p(file)));
    ASSERT_NE(held.back(), "") << file;
  }
  EXPECT_EQ(run_demo("", "", true), 0) << err_;
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(sandbox_read_file(p(files[i])), held[i]);
    EXPECT_TRUE(
        has("[evidence] cannot write " + p(files[i]) + ": " + large + "; it keeps what it held\n"))
        << err_;
    std::size_t naming = 0;
    for (const std::string& line : sandbox_lines_of(err_))
      naming += line.find(p(files[i])) != std::string::npos;
    EXPECT_EQ(naming, 1u) << err_;
    EXPECT_EQ(kind_at(p(files[i] + ".tmp")), 0u);
  }
}

}  // namespace

// The pre-resample dump is both files or neither: a name that cannot be
// written, refused or failed by the system, leaves the other file as it was
// (not emptied, not made), in one line, and the run fails.
TEST_F(OutputPaths, ThePreResampleDumpIsBothFilesOrNeither) {
  const std::string stand_in = std::string("LD_PRELOAD='" QVL_FILE_SYSTEM_STAND_IN "' ");
  const std::string denied = std::strerror(EPERM);
  enum Fm { kOld, kFolder, kNothing };  // what stands at <base>.fm.s16
  const struct {
    const char* base;
    Fm fm;
    bool psg_folder;  // a folder stands at <base>.psg.s16 (else nothing)
    std::string env;
    std::string line;
  } cases[] = {
      {"a", kOld, true, "",
       "[PREDRC] refusing to write a.psg.s16: it is a directory, not a regular file\n"},
      {"b", kFolder, false, "",
       "[PREDRC] refusing to write b.fm.s16: it is a directory, not a regular file\n"},
      {"c", kOld, false, stand_in + "QVL_EPERM_NAME=c.psg.s16",
       "[PREDRC] cannot open c.psg.s16: " + denied + "; no pre-resample dump\n"},
      // The FM file this run would make for the dump is not left behind.
      {"d", kNothing, false, stand_in + "QVL_EPERM_NAME=d.psg.s16",
       "[PREDRC] cannot open d.psg.s16: " + denied + "; no pre-resample dump\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string fm = p(std::string(c.base) + ".fm.s16");
    const std::string psg = p(std::string(c.base) + ".psg.s16");
    if (c.fm == kOld) {
      std::ofstream(fm, std::ios::binary) << "OLD";
    } else if (c.fm == kFolder) {
      ASSERT_EQ(mkdir(fm.c_str(), 0700), 0);
    }
    if (c.psg_folder) {
      ASSERT_EQ(mkdir(psg.c_str(), 0700), 0);
    }
    EXPECT_EQ(
        run("WAIT 5\nEXIT 0\n", "--input-script s.txt", c.env + " QUARVEL_AUDIO_PREDRC=" + c.base),
        3)
        << err_;
    EXPECT_TRUE(has(c.line)) << err_;
    EXPECT_TRUE(
        has("[PREDRC] the pre-resample dump QUARVEL_AUDIO_PREDRC asked for was not "
            "written whole; exit status 3\n"))
        << err_;
    std::size_t lines = 0;
    for (const std::string& line : sandbox_lines_of(err_)) lines += line.rfind("[PREDRC]", 0) == 0;
    EXPECT_EQ(lines, 2u) << err_;
    if (c.fm == kOld) {
      EXPECT_EQ(sandbox_read_file(fm), "OLD");
    }
    EXPECT_EQ(kind_at(fm), c.fm == kOld      ? unsigned(S_IFREG)
                           : c.fm == kFolder ? unsigned(S_IFDIR)
                                             : 0u);
    EXPECT_EQ(kind_at(psg), c.psg_folder ? unsigned(S_IFDIR) : 0u);
  }
}

// Once both files are open, the dump is both or nothing as it goes: what
// the files held before is gone, and a write either file does not take (a
// full disk, from the preloaded stand-in) is said in one line, ends both
// and fails the run.
TEST_F(OutputPaths, ThePreResampleDumpGoesOnAsBothFilesOrEnds) {
  const std::string stand_in = std::string("LD_PRELOAD='" QVL_FILE_SYSTEM_STAND_IN "' ");
  const std::string old = "OLD SAMPLES";  // an odd count of bytes
  std::ofstream(p("p.fm.s16"), std::ios::binary) << old;
  std::ofstream(p("p.psg.s16"), std::ios::binary) << old;
  ASSERT_EQ(run("WAIT 20\nEXIT 0\n", "--input-script s.txt", "QUARVEL_AUDIO_PREDRC=p"), 0) << err_;
  const std::string fm_whole = sandbox_read_file(p("p.fm.s16"));
  for (const std::string& samples : {fm_whole, sandbox_read_file(p("p.psg.s16"))}) {
    EXPECT_GT(samples.size(), 0u);
    EXPECT_EQ(samples.size() % 2, 0u) << "whole samples only";
    EXPECT_NE(samples.compare(0, old.size(), old), 0) << "the old bytes were kept";
  }
  const std::string closing =
      "[PREDRC] the pre-resample dump QUARVEL_AUDIO_PREDRC asked for was not written whole; exit "
      "status 3\n";
  for (const char* full : {"p.fm.s16", "p.psg.s16"}) {
    SCOPED_TRACE(full);
    EXPECT_EQ(run("WAIT 20\nEXIT 0\n", "--input-script s.txt",
                  stand_in + "QVL_FULL_NAME=" + full + " QUARVEL_AUDIO_PREDRC=p"),
              3)
        << err_;
    EXPECT_TRUE(
        has(std::string("[PREDRC] failed to write ") + full + ": " + std::strerror(ENOSPC) + "\n"))
        << err_;
    EXPECT_TRUE(has(closing)) << err_;
    std::size_t lines = 0;
    for (const std::string& line : sandbox_lines_of(err_)) lines += line.rfind("[PREDRC]", 0) == 0;
    EXPECT_EQ(lines, 3u) << err_;  // dumping to, the failure, the closing line
    // The file that still took bytes stopped with the other: the FM file,
    // written first, holds one frame at most, the PSG file nothing.
    EXPECT_EQ(sandbox_read_file(p("p.psg.s16")), "");
    EXPECT_LT(sandbox_read_file(p("p.fm.s16")).size() * 5, fm_whole.size());
  }
}

// A crash report's copy in last_error.log that cannot be written is said in
// one line: the refusal alone for a folder at the name, the system's reason
// for a file the system will not open. The report is on standard error all
// the same, and the failed assertion ends the run with 3.
TEST_F(OutputPaths, ACrashLogThatCannotBeWrittenIsOneLine) {
  const std::string stand_in = std::string("LD_PRELOAD='" QVL_FILE_SYSTEM_STAND_IN "' ");
  const struct {
    bool folder;
    std::string env;
    std::string line;
  } cases[] = {
      {true, "",
       "[crash_report] refusing to write last_error.log: it is a directory, not a regular file\n"},
      {false, stand_in + "QVL_EPERM_NAME=last_error.log",
       std::string("[crash_report] cannot append to last_error.log: ") + std::strerror(EPERM) +
           "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.folder) {
      ASSERT_EQ(mkdir(p("last_error.log").c_str(), 0700), 0);
    }
    EXPECT_EQ(run("HOLD UP\nWAIT 2\nASSERT_RAM8 FF0002 2\nEXIT 0\n", "--input-script s.txt", c.env),
              3)
        << err_;
    EXPECT_TRUE(has("  CRASH REPORT  frame=3  ")) << err_;
    EXPECT_TRUE(has(c.line)) << err_;
    std::size_t lines = 0;
    for (const std::string& line : sandbox_lines_of(err_))
      lines += line.find("last_error.log") != std::string::npos;
    EXPECT_EQ(lines, 1u) << err_;
    if (c.folder) rmdir(p("last_error.log").c_str());
    EXPECT_NE(kind_at(p("last_error.log")), unsigned(S_IFREG));
  }
}
