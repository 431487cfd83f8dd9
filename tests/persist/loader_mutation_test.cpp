// Fixed-seed mutation run of the rollback blob loader (the save file's is in
// tests/fixture_game/save_file_test.cpp),
// seeded with valid files so that mutations get past the framing: every
// refusal leaves the machine unchanged, every acceptance leaves a machine
// that saves, reloads to the same bytes and runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/common/le.h"
#include "tests/persist/persist_files.h"
#include "tests/persist/persist_harness.h"
#include "tests/support/mutation.h"

namespace {

// The fullest picture of the machine: both digests and the tick input.
std::vector<u8> machine_picture() {
  const StateDigest d = ph::digest();
  const u64 m = machine_state_digest(nullptr);
  std::vector<u8> out(sizeof(StateDigest) + 8);
  le_store64(out.data(), d.combined);
  for (u32 i = 0; i < kDigestPartCount; ++i) le_store64(&out[8 + 8 * i], d.part[i]);
  le_store64(&out[sizeof(StateDigest)], m);
  return out;
}

class LoaderMutation : public ::testing::Test {
 protected:
  void SetUp() override {
    rb_state_shutdown();
    ph::start();
    for (u32 i = 0; i < 4; ++i) ASSERT_TRUE(ph::tick(i));
    audio_queue_push(50, 4, 0x9F);
    audio_queue_push(60, 0, 0x28);
  }
  pf::ExeDir dir_;
};

TEST_F(LoaderMutation, RollbackBlob) {
  const std::vector<u8> good = ph::save_blob();
  ASSERT_FALSE(good.empty());
  // The "exec" section holds host addresses and a raw native stack, trusted
  // because a blob never leaves the process; mutations keep it intact.
  const size_t exec_end = 8 + 4 + le_load32(&good[8]);
  ASSERT_TRUE(ph::tick(4));
  const std::vector<u8> live = ph::save_blob();
  std::vector<mutation::Field> fields;
  size_t pos = 8;
  for (u32 i = 0; i < kRbSectionCount; ++i) {
    fields.push_back({pos, 4});
    pos += 4 + le_load32(&good[pos]);
  }
  fields.push_back({4, 4});
  std::vector<u8> last_saved;
  mutation::Loader l;
  l.load = [&](const std::vector<u8>& b) {
    if (b == live || b == last_saved) return rb_state_load(b.data(), b.size());
    std::vector<u8> in = b;
    if (in.size() >= exec_end) std::memcpy(in.data(), good.data(), exec_end);
    return rb_state_load(in.data(), in.size());
  };
  l.save = [&] {
    last_saved = ph::save_blob();
    return last_saved;
  };
  l.state = machine_picture;
  mutation::Mutator m(0xB10B);
  testing::internal::CaptureStderr();
  const mutation::Tally t = mutation::drive(m, good, live, fields, 600, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.refused, 0);
  EXPECT_GT(t.accepted, 0);
}

// The save file's mutation run is on the fixture game
// (tests/fixture_game/save_file_test.cpp): a file names a 68000 position,
// which this harness's C++ game has none of.

}  // namespace
