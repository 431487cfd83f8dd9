// Fixed-seed mutation runs of the two loaders that take whole-machine input,
// seeded with valid files so that mutations get past the framing: every
// refusal leaves the machine unchanged, every acceptance leaves a machine
// that saves, reloads to the same bytes and runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "persist/native_save.h"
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

TEST_F(LoaderMutation, NativeSaveFile) {
  ASSERT_EQ(native_save("good.bin"), 1);
  const std::vector<u8> good = pf::read_file(dir_ / "good.bin");
  ASSERT_TRUE(ph::tick(4));
  ASSERT_EQ(native_save("live.bin"), 1);
  const std::vector<u8> live = pf::read_file(dir_ / "live.bin");
  const u64 n = le_load32(&good[156221]);
  // Block boundaries and the fields the readers check.
  const std::vector<mutation::Field> fields = {{0, 8},
                                               {8 + 64, 2},
                                               {8 + 92, 1},
                                               {65637 + 65768, 1},
                                               {65637 + 65782, 2},
                                               {65637 + 74024, 4},
                                               {65637 + 90476, 4},
                                               {65637 + 90561, 1},
                                               {156213, 8},
                                               {156221, 4},
                                               {156225 + n, 4},
                                               {156245 + n + 40, 4},
                                               {156245 + n + 48, 4}};
  mutation::Loader l;
  l.load = [&](const std::vector<u8>& b) {
    if (!pf::write_file(dir_ / "in.bin", b)) return 0;
    return native_load("in.bin");
  };
  l.save = [&] {
    native_save("out.bin");
    return pf::read_file(dir_ / "out.bin");
  };
  l.state = machine_picture;
  l.run = [] { ph::tick(7); };
  mutation::Mutator m(0x5A7E);
  testing::internal::CaptureStderr();
  const mutation::Tally t = mutation::drive(m, good, live, fields, 300, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.refused, 0);
  EXPECT_GT(t.accepted, 0);
}

}  // namespace
