// The fixture game and the demo game (the same code with art, texts and
// music of its own) played end to end by the real runner, driven by the
// input scripts of tests/e2e/scripts/ (the demo's level-1 plays by those of
// scripts/demo/, timed to its own frames): on both images every script's
// RAM checks hold and it ends with its EXIT; its frame hashes match the
// golden ones; a run repeated (also paced, with the sound on) gives the
// same hashes and final digest; the rollback probe over the whole run finds
// no divergence and the self-test passes at several ticks; on the fixture
// game the forced interpreter passes the same checks and shows the same
// pictures within a few frames; a failed check or a script that does not
// load fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "runtime/common/types.h"
#include "tests/host/support/runner_sandbox.h"

namespace {

// A play: a script on an image. The golden hashes of the fixture game's
// plays are in golden/, the demo game's in golden/demo/; scripts/e2e-golden
// records both with the same options as these runs. The front-end plays
// only pass through their levels (they end each attempt by writing its
// result) and serve both images; the level-1 plays go by the pad alone on a
// button timeline fixed frame by frame, and the demo's passes fall on
// frames of their own (its music gives the sound driver other work), so the
// demo plays its own copies of them, re-timed from its in-process play.
struct Play {
  const char* image;  // the image file
  const char* golden;  // the folder of its golden hashes, under golden/
  const char* scripts;  // the folder of the script, under scripts/
  const char* script;
};
const Play kFixturePlays[] = {{QVL_FIXTURE_GAME_BIN, "", "", "game_over"},
                              {QVL_FIXTURE_GAME_BIN, "", "", "ending"},
                              {QVL_FIXTURE_GAME_BIN, "", "", "level1"},
                              {QVL_FIXTURE_GAME_BIN, "", "", "level1_pit"}};
const Play kDemoPlays[] = {{QVL_DEMO_GAME_BIN, "demo/", "", "game_over"},
                           {QVL_DEMO_GAME_BIN, "demo/", "", "ending"},
                           {QVL_DEMO_GAME_BIN, "demo/", "demo/", "level1"},
                           {QVL_DEMO_GAME_BIN, "demo/", "demo/", "level1_pit"}};
constexpr const char* kGoldenArgs = "--turbo --hash-frames 30 --max-frames 6000";
constexpr const char* kEnv = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";

std::string script_path(const std::string& name) {
  return std::string(QVL_E2E_DIR) + "/scripts/" + name + ".txt";
}
std::string script_path(const Play& p) { return script_path(std::string(p.scripts) + p.script); }
std::string golden_path(const Play& p) {
  return std::string(QVL_E2E_DIR) + "/golden/" + p.golden + p.script + ".fbhash";
}

// "[FBHASH] ..." lines of a run's standard error, in order.
std::vector<std::string> hash_lines(const std::string& err) {
  std::vector<std::string> out;
  for (const std::string& l : sandbox_lines_of(err))
    if (l.rfind("[FBHASH] ", 0) == 0) out.push_back(l);
  return out;
}

// Frame -> hash of the "[FBHASH]" lines.
std::map<u32, std::string> hashes_by_frame(const std::string& err) {
  std::map<u32, std::string> out;
  static const std::regex re(R"(\[FBHASH\] frame=(\d+) w=\d+ h=\d+ hash=(0x[0-9A-F]+))");
  for (const std::string& l : sandbox_lines_of(err)) {
    std::smatch m;
    if (std::regex_match(l, m, re)) out[u32(std::stoul(m[1]))] = m[2];
  }
  return out;
}

std::string line_starting(const std::string& err, const std::string& prefix) {
  for (const std::string& l : sandbox_lines_of(err))
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

class ScriptedPlay : public ::testing::TestWithParam<Play> {
 protected:
  void SetUp() override {
    // The tests without a parameter play the fixture game.
    const char* image = QVL_FIXTURE_GAME_BIN;
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        info && info->value_param()) {
      image = GetParam().image;
    }
    const std::string copy = std::string("cp '") + image + "' '" + box_.path("game.bin") + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }
  // Runs the script (a path) with the environment and options given; the
  // exit status, standard error in err_.
  int run(const std::string& script, const std::string& env, const std::string& args) {
    const int status = box_.run(kEnv + env, args + " --input-script '" + script + "' game.bin");
    err_ = box_.err();
    return status;
  }
  // A run that must have gone to the script's EXIT 0 with every check held.
  void expect_played(int status) {
    EXPECT_EQ(status, 0) << err_;
    EXPECT_NE(line_starting(err_, "[input_script] EXIT 0 at frame "), "") << err_;
    EXPECT_EQ(err_.find("CRASH REPORT"), std::string::npos) << err_;
  }
  std::string write_script(const std::string& name, const std::string& text) {
    std::ofstream(box_.path(name), std::ios::binary) << text;
    return box_.path(name);
  }

  RunnerSandbox box_{"qvl_e2e"};
  std::string err_;
};

TEST_P(ScriptedPlay, ChecksHoldAndFrameHashesMatchTheGoldenOnes) {
  const Play& play = GetParam();
  expect_played(run(script_path(play), "", kGoldenArgs));
  const std::vector<std::string> got = hash_lines(err_);
  ASSERT_GT(got.size(), 10u);
  std::vector<std::string> golden;
  for (const std::string& l : sandbox_lines_of(sandbox_read_file(golden_path(play))))
    if (!l.empty() && l[0] != '#') golden.push_back(l);
  ASSERT_FALSE(golden.empty()) << golden_path(play) << " is missing: run scripts/e2e-golden";
  // The hashes guard against regressions of the picture; after a change
  // that alters what the screens show on purpose, scripts/e2e-golden records
  // them again (the RAM checks of the scripts stay the oracle).
  EXPECT_EQ(got, golden) << "frame hashes differ from " << golden_path(play)
                         << "; if the change of picture is intended, run scripts/e2e-golden";
}

TEST_P(ScriptedPlay, RepeatedRunsGiveTheSameHashesAndDigest) {
  const std::string script = script_path(GetParam());
  // Unpaced, then paced at 1,000 frames a second with the sound device fed:
  // neither host time nor the audio thread may reach the emulation.
  expect_played(run(script, "QUARVEL_RUN_DONE=1", "--turbo --hash-frames 1 --max-frames 6000"));
  const std::vector<std::string> first = hash_lines(err_);
  const std::string done = line_starting(err_, "RUN_DONE frames=");
  ASSERT_NE(done, "") << err_;
  expect_played(run(script, "QUARVEL_RUN_DONE=1", "--target-fps 1000 --hash-frames 1 --max-frames 6000"));
  EXPECT_EQ(line_starting(err_, "RUN_DONE frames="), done);
  EXPECT_TRUE(hash_lines(err_) == first) << "frame hashes of the paced run differ";
  EXPECT_GT(first.size(), 400u);
}

TEST_P(ScriptedPlay, RollbackProbeOverTheWholeRunFindsNoDivergence) {
  const std::string script = script_path(GetParam());
  expect_played(run(script, "QUARVEL_RB_PROBE=20:8", "--turbo --max-frames 6000"));
  static const std::regex re(R"(rb_probe: summary passes=(\d+) divergences=(\d+) asymmetric=(\d+) )");
  std::smatch m;
  const std::string summary = line_starting(err_, "rb_probe: summary ");
  ASSERT_TRUE(std::regex_search(summary, m, re)) << err_;
  EXPECT_GE(std::stoul(m[1]), 15u) << summary;  // passes the script's writes did not cancel
  EXPECT_EQ(m[2], "0") << err_;
  EXPECT_EQ(m[3], "0") << err_;
  EXPECT_EQ(err_.find("DIVERGE"), std::string::npos) << err_;

  for (const char* tick : {"1", "90", "250", "400"}) {
    expect_played(run(script, std::string("QUARVEL_RB_SELFTEST=") + tick, "--turbo --max-frames 6000"));
    EXPECT_NE(err_.find(std::string("rb_probe: selftest at tick ") + tick + "\n"), std::string::npos) << err_;
    EXPECT_NE(err_.find("[rb_selftest] PASS (0 failure(s))\n"), std::string::npos) << tick << "\n" << err_;
  }
}

// The demo game runs the same code as the fixture game: the interpreter is
// compared with the native routines on the fixture's plays.
class ScriptedPlayBothModes : public ScriptedPlay {};

TEST_P(ScriptedPlayBothModes, ForcedInterpreterPassesTheSameChecksAndShowsTheSamePictures) {
  const std::string script = script_path(GetParam());
  expect_played(run(script, "", "--turbo --hash-frames 1 --max-frames 6000"));
  const std::map<u32, std::string> native = hashes_by_frame(err_);
  expect_played(run(script, "QUARVEL_FORCE_INTERP=1", "--turbo --hash-frames 1 --max-frames 6000"));
  EXPECT_NE(err_.find("[FORCE_INTERP] driving from reset PC $000200"), std::string::npos) << err_;
  const std::map<u32, std::string> interp = hashes_by_frame(err_);
  ASSERT_FALSE(native.empty());
  ASSERT_FALSE(interp.empty());

  // The interpreter counts its own cycles for the 68000 code it runs, the
  // native routines charge theirs: a screen's set-up can end a frame or two
  // earlier or later, and the frames while it draws show stages that the
  // other run passes between two frames. Both runs play the same code
  // (every routine of the game, the sound driver included, has its 68000
  // version in the image), so every picture that one run shows for three
  // frames running, the other shows too, within kDrift frames; frames that
  // the other run never shows are a small part, and only in-between stages.
  constexpr u32 kDrift = 3;
  auto held = [](const std::map<u32, std::string>& h, u32 f) {
    const auto before = h.find(f - 1), at = h.find(f), after = h.find(f + 1);
    return before != h.end() && at != h.end() && after != h.end() && before->second == at->second &&
           after->second == at->second;
  };
  auto shown_near = [](const std::map<u32, std::string>& h, u32 f, const std::string& hash) {
    for (u32 k = f > kDrift ? f - kDrift : 0; k <= f + kDrift; ++k) {
      const auto it = h.find(k);
      if (it != h.end() && it->second == hash) return true;
    }
    return false;
  };
  u32 last = std::min(native.rbegin()->first, interp.rbegin()->first);
  // In level 1's plays the native game drops a pass now and then while the
  // view follows a jump (its pass runs past the frame, the interpreted one
  // does not; the first time at frame 488, over the wall), so from there on
  // the interpreted play runs a few passes ahead and its pictures are those
  // of a few frames later. The script's checks hold in both runs; the
  // pictures are compared up to that frame, and level_run_test.cpp compares
  // the two plays pass by pass.
  const bool level_one = std::string(GetParam().script).rfind("level1", 0) == 0;
  if (level_one) last = std::min(last, 487u);
  const std::map<u32, std::string>* runs[2] = {&native, &interp};
  for (int r = 0; r < 2; ++r) {
    const std::map<u32, std::string>& one = *runs[r];
    const std::map<u32, std::string>& other = *runs[1 - r];
    std::vector<u32> held_missing;
    u32 frames = 0, at_same_frame = 0, missing = 0;
    for (const auto& [f, hash] : one) {
      if (f > last) break;
      ++frames;
      const auto same = other.find(f);
      at_same_frame += same != other.end() && same->second == hash;
      if (shown_near(other, f, hash)) continue;
      ++missing;
      if (held(one, f)) held_missing.push_back(f);
    }
    SCOPED_TRACE(r == 0 ? "native pictures in the interpreted run" : "interpreted pictures in the native run");
    EXPECT_TRUE(held_missing.empty()) << held_missing.size() << " held pictures missing, the first at frame "
                                      << (held_missing.empty() ? 0 : held_missing[0]);
    EXPECT_LT(missing, frames / 8);
    EXPECT_GT(at_same_frame, frames / 2);
  }
}

std::string play_name(const ::testing::TestParamInfo<Play>& i) {
  std::string n = i.param.script;
  n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
  return n;
}
INSTANTIATE_TEST_SUITE_P(Fixture, ScriptedPlay, ::testing::ValuesIn(kFixturePlays), play_name);
INSTANTIATE_TEST_SUITE_P(Demo, ScriptedPlay, ::testing::ValuesIn(kDemoPlays), play_name);
INSTANTIATE_TEST_SUITE_P(Fixture, ScriptedPlayBothModes, ::testing::ValuesIn(kFixturePlays), play_name);

// The demo's level-1 scripts are the fixture's re-timed: the same checks on
// the same addresses, in the same order, after the same button presses
// (how long each is held, the values checked and the comments may differ).
TEST(ScriptedPlayScripts, TheDemosLevelOneScriptsCheckWhatTheFixturesCheck) {
  for (const char* name : {"level1", "level1_pit"}) {
    SCOPED_TRACE(name);
    auto shape = [](const std::string& path) {
      std::vector<std::string> out;
      static const std::regex check(R"((ASSERT_RAM(8|16) [0-9A-F]+) [0-9A-F]+(.*))");
      bool header = true;
      for (const std::string& l : sandbox_lines_of(sandbox_read_file(path))) {
        header = header && (l.empty() || l[0] == '#');
        if (header) continue;
        std::smatch m;
        if (std::regex_match(l, m, check)) out.push_back(m[1].str() + m[3].str());
        else if (!l.empty() && l[0] != '#' && l.rfind("WAIT ", 0) != 0) out.push_back(l);
      }
      return out;
    };
    const std::vector<std::string> fixture = shape(script_path(name));
    const std::vector<std::string> demo = shape(script_path(std::string("demo/") + name));
    EXPECT_GT(std::count_if(fixture.begin(), fixture.end(),
                            [](const std::string& l) { return l.rfind("ASSERT_RAM", 0) == 0; }),
              40);
    EXPECT_EQ(demo, fixture);
  }
}

// A failed check, a script that does not load and a script that is missing
// must each fail the run with its status.
TEST_F(ScriptedPlay, AFailedCheckOrAScriptThatDoesNotLoadFailsTheRun) {
  std::string text = sandbox_read_file(script_path("ending"));
  const std::string check = "ASSERT_RAM16 FF9D14 000C\n";  // level 12 reached
  const size_t at = text.find(check);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, check.size(), "ASSERT_RAM16 FF9D14 000B\n");
  EXPECT_EQ(run(write_script("wrong.txt", text), "", "--turbo --max-frames 6000"), 3) << err_;
  EXPECT_NE(err_.find("expected $000B got $000C"), std::string::npos) << err_;
  EXPECT_EQ(line_starting(err_, "[input_script] EXIT 0"), "") << err_;

  text = sandbox_read_file(script_path("ending"));
  text.insert(text.find("EXIT 0"), "PRESS START\n");  // PRESS needs a count
  EXPECT_EQ(run(write_script("bad.txt", text), "", "--turbo --max-frames 6000"), 2) << err_;
  EXPECT_NE(err_.find("input_script: "), std::string::npos) << err_;
  EXPECT_EQ(err_.find("[FBHASH]"), std::string::npos) << err_;

  EXPECT_EQ(run(box_.path("missing.txt"), "", "--turbo --max-frames 6000"), 2) << err_;
  EXPECT_NE(err_.find("input_script: "), std::string::npos) << err_;
}

// A script whose wait never ends reaches the frame limit without its EXIT:
// the status alone would read 0, the missing EXIT line is what shows it.
TEST_F(ScriptedPlay, AScriptCutShortByTheFrameLimitHasNoExitLine) {
  const std::string script = write_script("stuck.txt", "WAIT_RAM16 FF9D14 0009\nEXIT 0\n");
  EXPECT_EQ(run(script, "", "--turbo --max-frames 300"), 0) << err_;
  EXPECT_EQ(line_starting(err_, "[input_script] EXIT"), "") << err_;
  EXPECT_NE(err_.find("[DONE] 300 frames completed"), std::string::npos) << err_;
}

}  // namespace
