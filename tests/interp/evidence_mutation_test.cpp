// Mutated evidence files: the loader stays inside its buffers, takes only
// clean 24-bit entries, and what it took writes out and reads back to the
// same file; a launch over a mutated file still ends with four loadable
// files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/interp/evidence.h"
#include "tests/support/exe_dir.h"
#include "tests/support/mutation.h"

namespace {

using Bytes = std::vector<u8>;

long long fake_now() { return 1700000000; }

const u8 kRom[] = {9, 8, 7, 6};

Bytes read_bytes(const std::string& path) {
  Bytes b;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(u8(c));
  std::fclose(f);
  return b;
}

void write_bytes(const std::string& path, const Bytes& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

class EvidenceMutation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    unsetenv("QUARVEL_EVIDENCE_FRESH");
    evidence_set_time_source(&fake_now);
    evidence_reset();
  }
  void TearDown() override {
    evidence_reset();
    evidence_set_time_source(nullptr);
  }
  void launch() {
    evidence_reset();
    testing::internal::CaptureStderr();
    evidence_init("DRAVO", "Dravo the Moth", kRom, sizeof kRom);
    testing::internal::GetCapturedStderr();
  }
  // The set as its writer puts it into a file.
  Bytes written(int set) {
    const std::string p = dir_ / "written.toml";
    std::FILE* f = std::fopen(p.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    EXPECT_EQ(evidence_write_file(set, f), 1);  // closes the stream
    return read_bytes(p);
  }
  // Every evidence write is synced; memory-backed storage keeps that quick.
  test_dirs::ExeDir dir_{"qvl_evmut", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"};
};

// A busy set of every kind: notes with blanks, long notes, many entries.
void fill_sets() {
  for (int set = 0; set < kEvidenceSetCount; ++set) {
    for (u32 i = 0; i < 40; ++i) {
      std::string note = "sp_ret $" + std::to_string(1000 + i);
      if (i % 7 == 0) note.append(size_t(60 + i), 'x');
      evidence_add(set, 0x000200 + i * 0x1F2 + u32(set), 10 + i, i % 3 ? note.c_str() : nullptr);
    }
  }
  evidence_flush_all();
}

Bytes mutate_toml(mutation::Mutator& m, const Bytes& good) {
  Bytes b = good;
  switch (m.below(4)) {
    case 0: return m.mutate(good, {});
    case 1: {  // a long line
      const size_t at = m.below(b.size() + 1);
      const size_t n = 900 + m.below(2400);
      Bytes run(n);
      const char* alphabet = "0x12ABCDEF #,[]= \t\r";
      for (size_t i = 0; i < n; ++i) run[i] = u8(alphabet[m.below(std::strlen(alphabet))]);
      b.insert(b.begin() + long(at), run.begin(), run.end());
      return b;
    }
    case 2: {  // an entry line replaced by a crafted one
      static const char* const kLines[] = {
          "  0xFFFFFFFFFFFF, # huge\n", "  0x, #\n", "0x1#\n", "  0x000100 #   \n",
          "  0x000100, # a,b[c]d#e\r\n", "  0Xzz\n", "]\n", "list = [\n", "# sessions: 4294967295\n",
          "# frames: 99999999999999999999999\n", "# game: \n", "# build_id:\n",
          "# first_updated: 2023-11-14T22:13:20Z\n", "  0x000200, #\t\n"};
      std::vector<size_t> starts{0};
      for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == '\n') starts.push_back(i + 1);
      const size_t at = starts[m.below(starts.size())];
      size_t end = at;
      while (end < b.size() && b[end] != '\n') ++end;
      if (end < b.size()) ++end;
      const char* line = kLines[m.below(sizeof kLines / sizeof *kLines)];
      b.erase(b.begin() + long(at), b.begin() + long(end));
      b.insert(b.begin() + long(at), line, line + std::strlen(line));
      return b;
    }
    default: {  // a note grown to just about the loader's line length
      std::vector<size_t> hashes;
      for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == '#' && i > 0 && b[i - 1] == ' ' && i > 2 && b[i - 2] == ',') hashes.push_back(i);
      if (hashes.empty()) return b;
      const size_t at = hashes[m.below(hashes.size())] + 2;
      const size_t n = 980 + m.below(60);
      Bytes run(n);
      for (size_t i = 0; i < n; ++i) run[i] = u8('a' + m.below(26));
      b.insert(b.begin() + long(at), run.begin(), run.end());
      return b;
    }
  }
}

TEST_F(EvidenceMutation, LoaderTakesCleanEntriesThatRoundTrip) {
  launch();
  fill_sets();
  mutation::Mutator m(0xE71DE001);
  const std::string input = dir_ / "input.toml";
  int entries_seen = 0;
  for (int i = 0; i < 1500; ++i) {
    const int set = int(m.below(kEvidenceSetCount));
    const Bytes good = read_bytes(dir_ / (set == 0   ? "dispatch_misses.toml"
                                          : set == 1 ? "floor_coverage.toml"
                                          : set == 2 ? "interior_label_misses.toml"
                                                     : "floor_unsafe.toml"));
    ASSERT_FALSE(good.empty());
    const Bytes text = mutate_toml(m, good);
    write_bytes(input, text);
    ASSERT_EQ(evidence_load_set(set, input.c_str()), 1) << i;
    const int n = evidence_count(set);
    ASSERT_GE(n, 0);
    entries_seen += n;
    // Every entry is found, notes are clean single-line text.
    const Bytes first = written(set);
    std::string listed(first.begin(), first.end());
    size_t pos = listed.find(" = [\n");
    ASSERT_NE(pos, std::string::npos) << i;
    int lines = 0;
    for (size_t p = listed.find("\n  0x", pos); p != std::string::npos;
         p = listed.find("\n  0x", p + 1)) {
      const u32 a = u32(std::strtoul(listed.c_str() + p + 5, nullptr, 16));
      ASSERT_LE(a, 0xFFFFFFu);
      ASSERT_TRUE(evidence_has(set, a)) << i;
      const char* note = evidence_note(set, a);
      if (note) {
        ASSERT_NE(note[0], '\0');
        ASSERT_EQ(std::strpbrk(note, "\n\r#,[]"), nullptr) << note;
      }
      ++lines;
    }
    ASSERT_EQ(lines, n) << i;
    // What it wrote reads back to the same file.
    write_bytes(input, first);
    ASSERT_EQ(evidence_load_set(set, input.c_str()), 1);
    ASSERT_EQ(evidence_count(set), n) << i;
    const Bytes second = written(set);
    ASSERT_EQ(std::string(second.begin(), second.end()), listed) << "iteration " << i;
    // And the set keeps working.
    evidence_add(set, 0xABCDEF, 1, "after a load");
    ASSERT_TRUE(evidence_has(set, 0xABCDEF));
  }
  EXPECT_GT(entries_seen, 0);
}

// A whole launch over mutated files: each set opens, is rewritten, and the
// rewritten file loads again with the same entries.
TEST_F(EvidenceMutation, LaunchOverMutatedFiles) {
  launch();
  fill_sets();
  const char* const names[kEvidenceSetCount] = {"dispatch_misses.toml", "floor_coverage.toml",
                                                "interior_label_misses.toml", "floor_unsafe.toml"};
  Bytes good[kEvidenceSetCount];
  for (int set = 0; set < kEvidenceSetCount; ++set) good[set] = read_bytes(dir_ / names[set]);
  mutation::Mutator m(0xE71DE002);
  for (int i = 0; i < 150; ++i) {
    for (int set = 0; set < kEvidenceSetCount; ++set)
      write_bytes(dir_ / names[set], mutate_toml(m, good[set]));
    launch();
    for (int set = 0; set < kEvidenceSetCount; ++set) {
      const int n = evidence_count(set);
      const Bytes on_disk = read_bytes(dir_ / names[set]);
      ASSERT_FALSE(on_disk.empty()) << i;
      const std::string reload = dir_ / "reload.toml";
      write_bytes(reload, on_disk);
      ASSERT_EQ(evidence_load_set(set, reload.c_str()), 1);
      ASSERT_EQ(evidence_count(set), n) << "iteration " << i << " set " << set;
    }
    evidence_tick();
    evidence_add(kEvidenceFloorUnsafe, u32(i), 1, "x");
    evidence_flush_all();
  }
}

}  // namespace
