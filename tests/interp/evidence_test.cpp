// Evidence files across launches, and the execution-coverage file.
#include "runtime/interp/evidence.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/common/paths.h"
#include "tests/interp/interp_harness.h"

#include "tests/support/text_files.h"
#include "tests/support/exe_dir.h"
#include "tests/support/temp_names.h"

namespace {

// Splits text at each '\n' into lines without their newline; a final newline adds no empty line,
// and empty text gives no lines. For "a\nb\n": at 0 the newline is at 1, giving "a" and moving to
// 2; the newline at 3 gives "b" and moves to 4, which ends the loop.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // When no newline is left, npos as the length takes the rest of the text as the last line.
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // Stepping just past the newline keeps consecutive newlines as empty lines, so "a\n\nb" gives
    // "a", "" and "b".
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

using text_files::read_file;
using text_files::write_file;
using text_files::exists;

// The clock every test reads through fake_now. SetUp puts it back to this value, and tests add
// seconds to it to move last_updated or to cross the minute that periodic flushes wait for.
long long g_now = 1700000000;  // 2023-11-14T22:13:20Z
// Installed with evidence_set_time_source, so the time stamps in the files depend only on g_now.
long long fake_now() { return g_now; }

// The two images differ only in their last byte, so launching with kRomB gives a different build
// id from the same executable; this is how tests stage a new build.
const u8 kRomA[] = {1, 2, 3, 4};
const u8 kRomB[] = {1, 2, 3, 5};

class Evidence : public ::testing::Test {
 protected:
  // Each test starts with the fresh-evidence variable unset and g_now at its start value, and the
  // fake clock is installed before evidence_reset.
  void SetUp() override {
    unsetenv("QUARVEL_EVIDENCE_FRESH");
    g_now = 1700000000;
    evidence_set_time_source(&fake_now);
    evidence_reset();
  }
  // Resets again and clears the time source set in SetUp, so state from this fixture does not
  // carry into the next test.
  void TearDown() override {
    evidence_reset();
    evidence_set_time_source(nullptr);
  }
  // One launch: init and return what it printed.
  std::string launch(const u8* rom = kRomA, const char* id = "DRAVO") {
    // Resetting first makes every launch behave like a new process. Only the files on disk carry
    // state from earlier launches, which the roll-forward and parking tests depend on.
    evidence_reset();
    // Init reports what it loaded, moved or parked on stderr; the captured text is what the tests
    // search.
    testing::internal::CaptureStderr();
    evidence_init(id, "Dravo the Moth (Bootleg)", rom, 4);
    return testing::internal::GetCapturedStderr();
  }
  // Evidence files are read and written under dir_, so this gives the full name of one of them.
  std::string path(const char* name) { return dir_ / name; }
  test_dirs::ExeDir dir_{"qvl_evidence"};
};

// Runs first: nothing has been interpreted in this process yet.
TEST(ExecCoverage, ListsExecutedRomWordsOnly) {
  // With a null stream the coverage writer returns -1.
  EXPECT_EQ(m68k_interp_write_coverage(nullptr), -1);
  ih::reset_machine();
  // $3000: MOVEQ #1,D0 / BRA.S +2 / (skipped NOP) / JSR $FF8000 / RTS
  ih::put_words(0x3000, {0x7001, 0x6002, 0x4E71, 0x4EB9, 0x00FF, 0x8000, 0x4E75});
  // Work RAM holds the RTS that the JSR reaches; it runs but is not part of the listing.
  ih::set_ram16(0xFF8000, 0x4E75);  // work-RAM code is never listed
  // Runs the code at $3000 until it returns to the caller.
  ASSERT_EQ(ih::call(0x3000), kInterpDone);
  char* text = nullptr;
  size_t size = 0;
  // open_memstream grows a heap buffer as the writer prints. text and size are only valid after
  // the stream is closed, hence the fclose before the string check.
  FILE* f = open_memstream(&text, &size);
  // The return value matches the three lines printed. The NOP at $3004 is skipped by BRA.S, whose
  // target is $3004 + 2 = $3006, and does not appear.
  EXPECT_EQ(m68k_interp_write_coverage(f), 3);
  std::fclose(f);
  EXPECT_STREQ(text, "003000\n003002\n003006\n");
  // The buffer from open_memstream belongs to the caller and is released with free.
  std::free(text);
}

TEST_F(Evidence, FirstLaunchWritesAllFourFiles) {
  // A first launch in an empty directory creates the four files and prints one line naming the
  // build and session 1.
  const std::string err = launch();
  const std::string id = evidence_build_id();
  const std::string info = evidence_build_info();
  EXPECT_EQ(err, "[evidence] build " + id + " (" + info + "); session 1 of this build\n");
  // FNV-1a of the four ROM bytes, after the executable's fingerprint.
  EXPECT_EQ(id.substr(id.size() - 12), "rom=5734a87d") << id;
  // With no version-control data the game part reads "git unknown". Only the prefix up to the
  // engine's git field is compared.
  EXPECT_EQ(info.find("game 0.1.0 git unknown; engine git "), 0u) << info;
  // The whole dispatch-miss file after a first launch: header counts at their start values, both
  // time stamps equal to g_now, and an empty extra array.
  const std::string expected =
      "# Dispatch misses: computed-dispatch targets that had no generated function.\n"
      "# Validate every address against disassembly before adding this file to "
      "game.discovery_files.\n"
      "# Accumulates across launches of this build only; a different build\n"
      "# (executable or ROM) starts a fresh file and keeps the old one as\n"
      "# dispatch_misses.prev.toml. Each entry comment gives the session and frame it was\n"
      "# first seen in.\n"
      "#\n"
      "# game:           DRAVO (Dravo the Moth (Bootleg))\n"
      "# build_id:       " + id + "\n"
      "# build_info:     " + info + "\n"
      "# sessions:       1\n"
      "# frames:         0\n"
      "# session_frames: 0 (latest session)\n"
      "# entries:        0\n"
      "# first_updated:  2023-11-14T22:13:20Z\n"
      "# last_updated:   2023-11-14T22:13:20Z\n"
      "format_version = 1\n"
      "evidence_kind = \"dispatch_miss\"\n"
      "\n"
      "[functions]\n"
      "extra = [\n"
      "]\n";
  EXPECT_EQ(read_file(path("dispatch_misses.toml")), expected);
  // The other three files are checked only for their kind and empty array; each kind has its own
  // table and key name.
  const std::string floor = read_file(path("floor_coverage.toml"));
  EXPECT_NE(floor.find("evidence_kind = \"tier3_floor\"\n\n[functions]\nextra = [\n]\n"),
            std::string::npos);
  EXPECT_NE(read_file(path("interior_label_misses.toml"))
                .find("evidence_kind = \"interior_label_miss\"\n\n[interior_labels]\naddresses = [\n]\n"),
            std::string::npos);
  EXPECT_NE(read_file(path("floor_unsafe.toml"))
                .find("evidence_kind = \"floor_unsafe\"\n\n[floor_unsafe]\naddresses = [\n]\n"),
            std::string::npos);
  // No temporary file is left beside the written file after init.
  EXPECT_FALSE(exists(path("dispatch_misses.toml.tmp")));
}

TEST_F(Evidence, SecondLaunchRollsForward) {
  launch();
  // A new address returns 1. Frame 40 and the note are stored as the entry's note with the session
  // prefixed, as the check below shows.
  ASSERT_EQ(evidence_add(kEvidenceDispatchMisses, 0x001234, 40, "sp_ret $000100"), 1);
  // Seven ticks count seven frames of session 1.
  for (int i = 0; i < 7; ++i) evidence_tick();
  // Thirty seconds later, so the flush writes a last_updated after first_updated.
  g_now += 30;
  evidence_flush_all();
  // Same ROM and executable, so the file is loaded and its entry is counted as coming from one
  // earlier session.
  const std::string err = launch();
  EXPECT_NE(err.find("[evidence] dispatch_misses.toml: 1 entries from 1 earlier session(s) of "
                     "this build\n"),
            std::string::npos);
  EXPECT_NE(err.find("; session 2 of this build\n"), std::string::npos) << err;
  EXPECT_TRUE(evidence_has(kEvidenceDispatchMisses, 0x1234));
  EXPECT_STREQ(evidence_note(kEvidenceDispatchMisses, 0x1234), "session 1 frame 40 sp_ret $000100");
  // Three more frames. frames sums both sessions, 7 + 3 = 10, while session_frames holds only this
  // session's 3. The two 30-second steps put last_updated one minute after first_updated.
  for (int i = 0; i < 3; ++i) evidence_tick();
  // A null note leaves only the session and frame in the entry's comment.
  evidence_add(kEvidenceDispatchMisses, 0x002000, 2, nullptr);
  g_now += 30;
  evidence_flush_all();
  const std::string file = read_file(path("dispatch_misses.toml"));
  EXPECT_NE(file.find("# sessions:       2\n# frames:         10\n# session_frames: 3 (latest "
                      "session)\n# entries:        2\n# first_updated:  2023-11-14T22:13:20Z\n"
                      "# last_updated:   2023-11-14T22:14:20Z\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("extra = [\n  0x001234, # session 1 frame 40 sp_ret $000100\n"
                      "  0x002000, # session 2 frame 2\n]\n"),
            std::string::npos)
      << file;
  // The floor-unsafe file has no entries, yet it too counts two sessions: a kind with nothing in
  // it still rolls forward on each launch.
  EXPECT_EQ(evidence_session(kEvidenceFloorUnsafe), 2u);
}

// Where every temporary name beside an evidence file is taken, the file is
// written in place rather than lost, without a line (nothing failed), and
// the files at the taken names keep what they held.
TEST_F(Evidence, AFileWithNoFreeTemporaryNameIsWrittenInPlace) {
  launch();
  const std::string file = path("dispatch_misses.toml");
  // temp_names_beside gives the temporary names the writer may use beside the file; filling each
  // with "taken" leaves it none.
  const std::vector<std::string> taken = test_files::temp_names_beside(file);
  for (const std::string& name : taken) text_files::write_file(name, "taken");
  ASSERT_EQ(evidence_add(kEvidenceDispatchMisses, 0x001234, 40, nullptr), 1);
  testing::internal::CaptureStderr();
  evidence_write_set(kEvidenceDispatchMisses);
  // Writing in place is not treated as a failure, so nothing is printed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(read_file(file).find("  0x001234, # session 1 frame 40\n"), std::string::npos)
      << read_file(file);
  // None of the files at the taken names was overwritten or removed.
  for (const std::string& name : taken) EXPECT_EQ(read_file(name), "taken") << name;
}

TEST_F(Evidence, NewBuildMovesNonEmptyFilesToPrev) {
  // A launch with kRomA followed by one with kRomB is a change of build, with the files left where
  // they are.
  launch(kRomA);
  const std::string old_id = evidence_build_id();
  evidence_add(kEvidenceDispatchMisses, 0x001234, 1, nullptr);
  evidence_flush_all();
  const std::string err = launch(kRomB);
  // The message names the old build id and the count of entries moved.
  EXPECT_NE(err.find("[evidence] dispatch_misses.toml: written by a different build (" + old_id +
                     "); moved 1 entries to dispatch_misses.prev.toml\n"),
            std::string::npos)
      << err;
  EXPECT_NE(read_file(path("dispatch_misses.prev.toml")).find("  0x001234, # session 1 frame 1\n"),
            std::string::npos);
  // After the move the current file starts over, with no entries and session 1.
  EXPECT_EQ(evidence_count(kEvidenceDispatchMisses), 0);
  EXPECT_EQ(evidence_session(kEvidenceDispatchMisses), 1u);
  EXPECT_NE(read_file(path("dispatch_misses.toml")).find("# sessions:       1\n"), std::string::npos);
  EXPECT_FALSE(exists(path("floor_coverage.prev.toml")));  // empty files are not moved
  // A fresh-evidence request starts over even for the same build.
  evidence_add(kEvidenceFloorCoverage, 0x000400, 1, nullptr);
  evidence_flush_all();
  evidence_reset();
  // The request comes after reset and before init, with the same build as the last launch, so only
  // the request causes the start over.
  evidence_request_fresh();
  testing::internal::CaptureStderr();
  evidence_init("DRAVO", "t", kRomB, 4);
  const std::string err2 = testing::internal::GetCapturedStderr();
  EXPECT_NE(err2.find("floor_coverage.toml: fresh evidence requested"), std::string::npos) << err2;
  EXPECT_EQ(evidence_count(kEvidenceFloorCoverage), 0);
}

TEST_F(Evidence, UnstampedFileIsReplaced) {
  // A file with a game line and an entry but no build_id line.
  write_file(path("floor_unsafe.toml"),
             "# game: DRAVO (x)\n# sessions: 4\n[floor_unsafe]\naddresses = [\n  0x000500, # old\n]\n");
  // With no stamp the file counts as another build's. Its one entry goes to the prev file, and the
  // session count restarts at 1 instead of continuing from 4.
  const std::string err = launch();
  EXPECT_NE(err.find("[evidence] floor_unsafe.toml: no build stamp (older runner) (unstamped); "
                     "moved 1 entries to floor_unsafe.prev.toml\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(evidence_session(kEvidenceFloorUnsafe), 1u);
}

TEST_F(Evidence, FileOfAnotherGameIsParkedAndOursComesBack) {
  launch();
  const std::string id = evidence_build_id();
  // Reset before the files are written, so the next launch reads them rather than state kept in
  // memory.
  evidence_reset();
  // The current file names another game but carries this build's id, so the game check, not the
  // build check, decides what happens to it.
  write_file(path("dispatch_misses.toml"),
             "# game:           OTHER (Other)\n# build_id:       " + id +
                 "\n# sessions:       3\nextra = [\n  0x000111,\n]\n");
  // A parked file of this game, five sessions old, waits under the game's own name.
  write_file(path("dispatch_misses.DRAVO.toml"),
             "# game:           DRAVO (Dravo)\n# build_id:       " + id +
                 "\n# sessions:       5\n# frames:         100\n# first_updated:  2020-01-01T00:00:00Z\n"
                 "extra = [\n  0x000222, # session 5 frame 9\n]\n");
  const std::string err = launch();
  // Init parks the other game's file under its id and brings ours back. The parked name is gone
  // afterwards, and only our entries load.
  EXPECT_NE(err.find("[evidence] dispatch_misses.toml belongs to OTHER; parked it as "
                     "dispatch_misses.OTHER.toml\n"),
            std::string::npos)
      << err;
  EXPECT_NE(read_file(path("dispatch_misses.OTHER.toml")).find("0x000111"), std::string::npos);
  EXPECT_FALSE(exists(path("dispatch_misses.DRAVO.toml")));
  EXPECT_TRUE(evidence_has(kEvidenceDispatchMisses, 0x222));
  EXPECT_FALSE(evidence_has(kEvidenceDispatchMisses, 0x111));
  // The restored file continues from its own header: session 5 + 1 = 6. Its frames and
  // first_updated are kept, not restarted.
  EXPECT_EQ(evidence_session(kEvidenceDispatchMisses), 6u);
  EXPECT_NE(read_file(path("dispatch_misses.toml"))
                .find("# sessions:       6\n# frames:         100\n"),
            std::string::npos);
  EXPECT_NE(read_file(path("dispatch_misses.toml")).find("# first_updated:  2020-01-01T00:00:00Z\n"),
            std::string::npos);
  // Ours, loaded after a parked file whose build id was too long, is judged
  // by its own header: unstamped.
  evidence_reset();
  // The file to be parked carries a build id of 64 characters, longer than the loader keeps.
  write_file(path("floor_unsafe.toml"),
             "# game: OTHER (Other)\n# build_id: " + std::string(64, 'b') +
                 "\naddresses = [\n  0x000111,\n]\n");
  // Our parked file has no build_id line, so after it is brought back it is judged unstamped and
  // its entry is moved to the prev file.
  write_file(path("floor_unsafe.DRAVO.toml"),
             "# game: DRAVO (Dravo)\naddresses = [\n  0x000222,\n]\n");
  const std::string again = launch();
  EXPECT_NE(again.find("[evidence] floor_unsafe.toml belongs to OTHER; parked it as "
                       "floor_unsafe.OTHER.toml\n"),
            std::string::npos)
      << again;
  EXPECT_NE(again.find("[evidence] floor_unsafe.toml: no build stamp (older runner) (unstamped); "
                       "moved 1 entries to floor_unsafe.prev.toml\n"),
            std::string::npos)
      << again;
}

// The id read from the file becomes part of a file name: only letters,
// digits, '-' and '_' survive, so it cannot name a path elsewhere.
TEST_F(Evidence, ParkedNameIsFilteredFromTheFilesGameId) {
  launch();
  const std::string id = evidence_build_id();
  evidence_reset();
  // Of "../../evil/x" only the letters survive, giving "evilx" as the parked name.
  write_file(path("interior_label_misses.toml"),
             "# game: ../../evil/x (t)\n# build_id: " + id + "\naddresses = [\n  0x000700,\n]\n");
  // Of "../..//" nothing survives the filter.
  write_file(path("floor_unsafe.toml"),
             "# game: ../..// (t)\n# build_id: " + id + "\naddresses = [\n  0x000800,\n]\n");
  const std::string err = launch();
  EXPECT_NE(err.find("parked it as interior_label_misses.evilx.toml"), std::string::npos) << err;
  EXPECT_NE(read_file(path("interior_label_misses.evilx.toml")).find("0x000700"), std::string::npos);
  EXPECT_FALSE(evidence_has(kEvidenceInteriorLabels, 0x700));
  // Nothing usable is left of the second id: nothing is parked, and the
  // foreign entries are not taken over.
  EXPECT_EQ(err.find("parked it as floor_unsafe"), std::string::npos) << err;
  EXPECT_FALSE(evidence_has(kEvidenceFloorUnsafe, 0x800));
  // The file is rewritten with this game's header, and the foreign entry is left out.
  EXPECT_NE(read_file(path("floor_unsafe.toml")).find("# game:           DRAVO ("),
            std::string::npos);
}

TEST_F(Evidence, GameIdAndTitleAreCleaned) {
  // Characters outside the allowed set are dropped from the id, so "DR/AVO x#1" becomes "DRAVOx1".
  launch(kRomA, "DR/AVO x#1");
  EXPECT_STREQ(evidence_game_id(), "DRAVOx1");
  evidence_reset();
  testing::internal::CaptureStderr();
  // An empty id becomes "game". In the title each comma, bracket and newline becomes a space, so
  // "A,B [c]\n" is written as "A B  c  ".
  evidence_init("", "A,B [c]\n", kRomA, 4);
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(evidence_game_id(), "game");
  EXPECT_NE(read_file(path("floor_unsafe.toml")).find("# game:           game (A B  c  )\n"),
            std::string::npos);
}

TEST_F(Evidence, SetsKeepDistinctAddressesWithCleanNotes) {
  launch();
  // In a note, commas and '#' become spaces one for one, so "a, b # c" becomes "a  b   c".
  EXPECT_EQ(evidence_add(kEvidenceDispatchMisses, 0x001234, 3, "a, b # c"), 1);
  EXPECT_STREQ(evidence_note(kEvidenceDispatchMisses, 0x1234), "session 1 frame 3 a  b   c");
  // Addresses are compared on their low 24 bits, so 0x7F001234 is the entry already added: add
  // returns 0 and the count stays 1.
  EXPECT_EQ(evidence_add(kEvidenceDispatchMisses, 0x7F001234, 4, nullptr), 0);  // same 24 bits
  EXPECT_EQ(evidence_count(kEvidenceDispatchMisses), 1);
  // Kind 4 is refused: nothing is added and its count stays 0.
  EXPECT_EQ(evidence_add(4, 0x10, 0, nullptr), 0);
  EXPECT_EQ(evidence_count(4), 0);
  // No slots are allocated until the first add.
  EXPECT_EQ(evidence_slot_count(kEvidenceFloorCoverage), 0);
  // 128 entries fit in 256 slots. The 129th doubles the table to 512, and every earlier entry is
  // still found after the growth.
  for (u32 i = 0; i < 128; ++i) ASSERT_EQ(evidence_add(kEvidenceFloorCoverage, 0x1000 + 2 * i, 0, nullptr), 1);
  EXPECT_EQ(evidence_slot_count(kEvidenceFloorCoverage), 256);
  ASSERT_EQ(evidence_add(kEvidenceFloorCoverage, 0x2000, 0, nullptr), 1);
  EXPECT_EQ(evidence_slot_count(kEvidenceFloorCoverage), 512);
  for (u32 i = 0; i < 128; ++i) EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0x1000 + 2 * i));
  EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0x2000));
  // An address next to the entries but never added is not reported.
  EXPECT_FALSE(evidence_has(kEvidenceFloorCoverage, 0x2002));
  // Entries survive a reload with their notes, hexadecimal in any case.
  evidence_flush_all();
  launch();
  // All 128 + 1 = 129 coverage entries and the cleaned note come back from the files.
  EXPECT_EQ(evidence_count(kEvidenceFloorCoverage), 129);
  EXPECT_STREQ(evidence_note(kEvidenceDispatchMisses, 0x1234), "session 1 frame 3 a  b   c");
}

TEST_F(Evidence, LoaderSkipsWhatItDoesNotKnow) {
  launch();
  const std::string id = evidence_build_id();
  evidence_reset();
  // The file mixes an unknown line, an upper-case 0X with lower-case digits, a line that is not an
  // entry, a 25-bit address, and an entry after the closing bracket.
  write_file(path("floor_coverage.toml"),
             "# game:           DRAVO (x)\n# build_id:       " + id +
                 "\n# sessions:       2\nformat_version = 1\n[functions]\nnot an array line\n"
                 "extra = [\n  0X00abcd, # upper X\n  garbage\n  0x1000000,\n]\n  0x000777,\n");
  launch();
  EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0xABCD));
  // The text after '#' on an entry line becomes the loaded note.
  EXPECT_STREQ(evidence_note(kEvidenceFloorCoverage, 0xABCD), "upper X");
  EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0x000000));  // masked to 24 bits
  EXPECT_FALSE(evidence_has(kEvidenceFloorCoverage, 0x777));   // after the array closed
  // Two entries load: 0xABCD, and 0x1000000 masked to 0. Everything else is skipped.
  EXPECT_EQ(evidence_count(kEvidenceFloorCoverage), 2);
}

// A line longer than the loader holds (1,023 characters) is none the runner
// writes: skipped whole, no piece of it is read as an entry. A game id
// longer than the runner keeps (63) parks nothing under a cut name.
TEST_F(Evidence, OverLongLinesAndIdsAreNotTakenCut) {
  launch();
  const std::string id = evidence_build_id();
  evidence_reset();
  // With "  #" in front, 1019 'p' plus the entry text after them make a line well over 1,023
  // characters, so the entry inside it must not be read.
  const std::string padding(1019, 'p');
  write_file(path("floor_coverage.toml"),
             "# game:           DRAVO (x)\n# build_id:       " + id + "\nextra = [\n  #" + padding +
                 "  0x000def, # a piece\n  0x000abc,\n  0x000fed, # " + std::string(1100, 'n') +
                 "\n  #" + std::string(1020, 'p') + "\n  0x000bcd,\n]\n");
  const std::string long_id(70, 'O');
  // The name the long id would give if cut to 63 characters; a file already there must keep "keep
  // me".
  const std::string cut_name = "dispatch_misses." + long_id.substr(0, 63) + ".toml";
  write_file(path(cut_name.c_str()), "keep me\n");
  write_file(path("dispatch_misses.toml"),
             "# game: " + long_id + " (t)\n# build_id: " + id + "\nextra = [\n  0x000111,\n]\n");
  const std::string err = launch();
  EXPECT_FALSE(evidence_has(kEvidenceFloorCoverage, 0xDEF));
  EXPECT_FALSE(evidence_has(kEvidenceFloorCoverage, 0xFED));  // its note would be cut
  EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0xABC));
  EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0xBCD));  // after a line of exactly 1,023
  EXPECT_EQ(evidence_count(kEvidenceFloorCoverage), 2);
  EXPECT_NE(err.find("[evidence] dispatch_misses.toml names a game id longer than 63 characters; "
                     "its entries are dropped\n"),
            std::string::npos)
      << err;
  // No file is parked for the long id, neither under the cut name nor under any other.
  EXPECT_EQ(err.find("parked"), std::string::npos) << err;
  EXPECT_EQ(read_file(path(cut_name.c_str())), "keep me\n");
  EXPECT_FALSE(evidence_has(kEvidenceDispatchMisses, 0x111));
  // A game line too long to read at all is no line of this program either.
  evidence_reset();
  // A game line of 1100 characters, longer than a whole line the loader holds, still drops the
  // entries with the same message.
  write_file(path("dispatch_misses.toml"), "# game: " + std::string(1100, 'O') +
                                               " (t)\n# build_id: " + id +
                                               "\nextra = [\n  0x000111,\n]\n");
  EXPECT_NE(launch().find("[evidence] dispatch_misses.toml names a game id longer than 63 "
                          "characters; its entries are dropped\n"),
            std::string::npos);
  EXPECT_FALSE(evidence_has(kEvidenceDispatchMisses, 0x111));
  // At the boundary: 63 characters are a whole id, parked under their own
  // name; 64 are too long, and the name of their first 63 keeps its file.
  const struct {
    std::size_t chars;
    char letter;
    bool parked;
  } ids[] = {{63, 'R', true}, {64, 'Q', false}};
  // Each row writes a file whose game id has the given length. 63 characters park the file under
  // the full id; 64 drop its entries and leave the file at the cut name as it was.
  for (const auto& c : ids) {
    SCOPED_TRACE(c.chars);
    evidence_reset();
    const std::string game(c.chars, c.letter);
    const std::string parked = "dispatch_misses." + game.substr(0, 63) + ".toml";
    if (!c.parked) write_file(path(parked.c_str()), "keep me\n");
    write_file(path("dispatch_misses.toml"),
               "# game: " + game + " (t)\n# build_id: " + id + "\nextra = [\n  0x000111,\n]\n");
    const std::string said = launch();
    EXPECT_EQ(said.find("[evidence] dispatch_misses.toml names a game id longer than 63 "
                        "characters; its entries are dropped\n") == std::string::npos,
              c.parked)
        << said;
    // The parked message names the full id, which for 63 characters equals the cut one.
    EXPECT_EQ(said.find("[evidence] dispatch_misses.toml belongs to " + game + "; parked it as " +
                        parked + "\n") != std::string::npos,
              c.parked)
        << said;
    const std::string there = read_file(path(parked.c_str()));
    if (c.parked) {
      EXPECT_NE(there.find("  0x000111,\n"), std::string::npos) << there;
    } else {
      EXPECT_EQ(there, "keep me\n");
    }
    // In neither case are the foreign entries loaded as ours.
    EXPECT_FALSE(evidence_has(kEvidenceDispatchMisses, 0x111));
  }
  // A file with an id too long leaves nothing behind for the next load: a
  // file of this build that names no game after it is taken.
  write_file(path("dispatch_misses.toml"),
             "# build_id: " + id + "\nextra = [\n  0x000333,\n]\n");
  // A file of this build with no game line is taken as ours: there is no long-id message, and its
  // entry is loaded.
  const std::string next = launch();
  EXPECT_EQ(next.find("longer than 63"), std::string::npos) << next;
  EXPECT_TRUE(evidence_has(kEvidenceDispatchMisses, 0x333));
}

// What a file holds is written back whole or, when it is longer than the
// runner keeps it, left out with one line: a note (511 bytes), the first
// time stamp (31) and the build id (63) are never cut, so never cut inside
// a character either.
TEST_F(Evidence, ValuesAreWrittenBackWholeOrLeftOutWithALine) {
  launch();
  const std::string id = evidence_build_id();
  // A two-byte character placed where a byte limit would fall inside it if values were cut.
  const std::string e = "\xC3\xA9";  // two bytes
  const std::string now = "2023-11-14T22:13:20Z";
  const std::string head = "[evidence] floor_coverage.toml: ";
  // Row sizes: 509 bytes plus the two-byte character make a note of 511, and 29 + 2 a time stamp
  // of 31, both fitting. 510 + 2 + 88 = 600 bytes of note are left out. 38 + 2 = 40 bytes of time
  // stamp are replaced. 61 + 2 = 63 bytes of build id fit but differ, while 62 + 2 = 64 do not
  // fit.
  const struct {
    const char* what;
    std::string build;
    std::string first;
    std::string note;
    std::string line;  // what the launch says of it; "" for nothing
  } cases[] = {
      {"at the limits", id, std::string(29, 'f') + e, std::string(509, 'n') + e, ""},
      {"a note with a character across byte 511", id, now,
       std::string(510, 'n') + e + std::string(88, 'm'),
       head + "the note of 0x000ABC is longer than 511 bytes (600); the entry is kept without it\n"},
      {"a first time stamp of 40 bytes", id, std::string(38, 'f') + e, "kept",
       head + "first_updated is longer than 31 bytes (40); this launch's time is written in its "
              "place\n"},
      {"a build id of 63 bytes", std::string(61, 'b') + e, now, "kept",
       head + "written by a different build (" + std::string(61, 'b') + e +
           "); moved 1 entries to floor_coverage.prev.toml\n"},
      {"a build id of 64 bytes", std::string(62, 'b') + e, now, "kept",
       head + "build_id is longer than 63 bytes (64); taken for another build's\n" + head +
           "written by a different build (a build id too long to show); moved 1 entries to "
           "floor_coverage.prev.toml\n"},
      // After the row above: what a file says of its build id is its own.
      {"no build id", "", now, "kept",
       head + "no build stamp (older runner) (unstamped); moved 1 entries to "
              "floor_coverage.prev.toml\n"},
      // What the loader turns into blanks at the end of a note goes with them
      // before the note is measured.
      {"a note of 511 bytes and blanked characters after it", id, now,
       std::string(509, 'n') + e + " , ] #", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    evidence_reset();
    // Removing the prev file means each row's check of it sees only that row's move.
    std::remove(path("floor_coverage.prev.toml").c_str());
    // Each row writes one entry at 0x000ABC, with a build_id line only when the row has one.
    write_file(path("floor_coverage.toml"),
               "# game:           DRAVO (x)\n" +
                   (c.build.empty() ? "" : "# build_id:       " + c.build + "\n") +
                   "# first_updated:  " + c.first + "\nextra = [\n  0x000ABC, # " + c.note +
                   "\n]\n");
    // Keeps the launch's lines about floor_coverage.toml, leaving out the count of loaded entries
    // that rows of this build print.
    std::string said;  // the launch's lines of floor_coverage.toml but its count of entries
    for (const std::string& l : lines_of(launch()))
      if (l.rfind(head, 0) == 0 && l.find(" entries from ") == std::string::npos) said += l + "\n";
    EXPECT_EQ(said, c.line);
    const std::string file = read_file(path("floor_coverage.toml"));
    // For rows with a build other than this one, the entry goes to the prev file with its note,
    // and nothing is loaded.
    if (c.build != id) {
      EXPECT_EQ(evidence_count(kEvidenceFloorCoverage), 0);
      EXPECT_NE(read_file(path("floor_coverage.prev.toml")).find("  0x000ABC, # kept\n"),
                std::string::npos);
      continue;
    }
    // A first_updated longer than 31 bytes is replaced by this launch's time, g_now.
    const bool first_fits = c.first.size() <= 31;
    EXPECT_NE(file.find("# first_updated:  " + (first_fits ? c.first : now) + "\n"),
              std::string::npos)
        << file;
    ASSERT_TRUE(evidence_has(kEvidenceFloorCoverage, 0xABC));
    // The loader strips trailing spaces, commas, brackets and '#' before measuring, so the last
    // row's 509 + 2 bytes are kept at 511.
    std::string kept = c.note;
    while (!kept.empty() && std::strchr(" ,]#", kept.back())) kept.pop_back();
    // A note that fits comes back and is written as the entry's comment. A longer one leaves the
    // entry with a null note and no comment.
    if (kept.size() <= 511) {
      EXPECT_STREQ(evidence_note(kEvidenceFloorCoverage, 0xABC), kept.c_str());
      EXPECT_NE(file.find("  0x000ABC, # " + kept + "\n"), std::string::npos) << file;
    } else {
      EXPECT_EQ(evidence_note(kEvidenceFloorCoverage, 0xABC), nullptr);
      EXPECT_NE(file.find("  0x000ABC,\n"), std::string::npos) << file;
    }
  }
  // The runner's own notes keep to the same rule: a note of 512 bytes is
  // left out, one of 511 kept.
  const std::string start =
      "session " + std::to_string(evidence_session(kEvidenceDispatchMisses)) + " frame 7 ";
  // The prefix for a one-digit session is 18 bytes. So 18 + 492 + 2 = 512 is one byte over the
  // limit, and 18 + 491 + 2 = 511 fits; the assertion keeps these sums true.
  ASSERT_EQ(start.size(), 18u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(evidence_add(kEvidenceDispatchMisses, 0x100, 7, (std::string(492, 'x') + e).c_str()), 1);
  EXPECT_EQ(evidence_add(kEvidenceDispatchMisses, 0x102, 7, (std::string(491, 'x') + e).c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[evidence] dispatch_misses.toml: the note of 0x000100 is longer than 511 bytes (512); "
            "the entry is kept without it\n");
  // The over-long note is dropped, while the entry itself was still added, as the return of 1
  // shows.
  EXPECT_EQ(evidence_note(kEvidenceDispatchMisses, 0x100), nullptr);
  EXPECT_STREQ(evidence_note(kEvidenceDispatchMisses, 0x102), (start + std::string(491, 'x') + e).c_str());
}

TEST_F(Evidence, TickFlushesEvery600FramesOnceAMinuteHasPassed) {
  launch();
  evidence_add(kEvidenceDispatchMisses, 0x3000, 1, nullptr);
  // 600 frames within the same minute do not flush.
  for (int i = 0; i < 600; ++i) evidence_tick();
  // Not a minute yet: the file still has no entry.
  EXPECT_EQ(read_file(path("dispatch_misses.toml")).find("0x003000"), std::string::npos);
  // 61 seconds later, the next 600 ticks reach the flush, and session_frames then counts all 1200
  // ticks.
  g_now += 61;
  for (int i = 0; i < 600; ++i) evidence_tick();
  const std::string file = read_file(path("dispatch_misses.toml"));
  EXPECT_NE(file.find("0x003000"), std::string::npos);
  EXPECT_NE(file.find("# session_frames: 1200 (latest session)\n"), std::string::npos);
  // Exactly one flush happened across both rounds.
  EXPECT_EQ(evidence_flush_count(), 1);
}

TEST_F(Evidence, TrimWhitespace) {
  // Trims spaces, tabs, carriage returns and newlines from both ends in place. Inner blanks stay,
  // as c shows, and an empty string stays empty.
  char a[] = " \t value \r\n";
  EXPECT_STREQ(trim_whitespace(a), "value");
  char b[] = "";
  EXPECT_STREQ(trim_whitespace(b), "");
  char c[] = "\tx y\t";
  EXPECT_STREQ(trim_whitespace(c), "x y");
}

}  // namespace
