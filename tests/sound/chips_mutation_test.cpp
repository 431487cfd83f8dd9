// Mutated FM and PSG save-file blocks and rollback sections: each is either
// refused with the chip untouched, or gives a chip that runs and saves again
// to the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "runtime/common/le.h"
#include "runtime/sound/audio_chips.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/psg.h"
#include "runtime/sound/ym2612.h"
#include "tests/sound/ym2612_test_patch.h"
#include "tests/support/mutation.h"

namespace {

using mutation::Field;
using Bytes = std::vector<u8>;

// Mutations driven per test, in each of the five tests.
constexpr int kIterations = 3000;

// Both chips playing, with samples waiting in their buffers.
void busy_chips(int variant) {
  audio_chips_init();
  ymtest::busy_patch([](u8 port, u8 value) { fm_write(port, value); });
  fm_write(0, 0xA4);
  fm_write(1, u8(0x22 + variant));
  fm_write(0, 0xA0);
  fm_write(1, u8(0x69 + 3 * variant));
  // Bytes with the high bit set stay as they are; the others get the variant added.
  for (u8 w : {0x90, 0x8A, 0x05, 0xB4, 0xA7, 0x02, 0xD3, 0xC1, 0x11, 0xF2, 0xE5})
    psg_write(u8(w + (w & 0x80 ? 0 : variant)));
  fm_clock(300000 + 1234 * u32(variant));
  psg_clock(300000 + 777 * u32(variant));
}

void run_chips() {
  // Static so the large buffer is not on the stack. Both chips drain into it because only the
  // draining matters here.
  static s16 out[2 * kFmBufferCapacity];
  for (int i = 0; i < 3; ++i) {
    fm_clock(120000);
    psg_clock(120000);
    fm_write(0, 0x28);
    // Three rounds of clocking, a write to each chip and a drain.
    fm_write(1, u8(0xF0 | (i & 3)));
    psg_write(u8(0x90 | i));
    fm_drain(out, kFmBufferCapacity);
    psg_drain(out, kPsgBufferCapacity);
  }
}

Bytes fm_section() {
  // Same size-query-then-save pattern; the save must fill the whole vector.
  Bytes v(size_t(fm_section_save(nullptr, 0)));
  EXPECT_EQ(fm_section_save(v.data(), v.size()), v.size());
  return v;
}
Bytes psg_section() {
  Bytes v(size_t(psg_section_save(nullptr, 0)));
  EXPECT_EQ(psg_section_save(v.data(), v.size()), v.size());
  return v;
}

Bytes fm_file_bytes() {
  return mutation::stream_bytes([](std::FILE* f) { ASSERT_EQ(fm_state_write(f), 1); });
}
Bytes psg_file_bytes() {
  return mutation::stream_bytes([](std::FILE* f) { ASSERT_EQ(psg_state_write(f), 1); });
}

// Wraps the bytes in a stream, reads, closes and returns the reader's result; fclose runs before
// returning either way.
int fm_file_load(const Bytes& b) {
  std::FILE* f = mutation::stream_of(b);
  int ok = fm_state_read(f);
  std::fclose(f);
  return ok;
}
int psg_file_load(const Bytes& b) {
  std::FILE* f = mutation::stream_of(b);
  int ok = psg_state_read(f);
  std::fclose(f);
  return ok;
}

// Each byte of the chip state, and the trailer's words, as fields.
std::vector<Field> fm_fields(bool section) {
  // The leading 4-byte word, each state byte alone, each even-aligned byte pair as a 16-bit value
  // and five 4-byte trailer words. The rollback section adds one more word after them.
  std::vector<Field> f{{0, 4}};
  for (size_t i = 0; i < kYmStateBytes; ++i) f.push_back({4 + i, 1});
  for (size_t i = 0; i < kYmStateBytes; i += 2) f.push_back({4 + i, 2});
  for (size_t o = 4 + kYmStateBytes; o < 4 + kYmStateBytes + 20; o += 4) f.push_back({o, 4});
  if (section) f.push_back({4 + kYmStateBytes + 20, 4});
  return f;
}
std::vector<Field> psg_fields(bool section) {
  std::vector<Field> f;
  for (size_t i = 0; i < kPsgStateBytes; ++i) f.push_back({i, 1});
  // The PSG layout has fixed offsets, so its 16-bit and 32-bit fields are listed directly.
  for (size_t o : {0, 2, 4, 32}) f.push_back({o, 2});
  for (size_t o : {8, 12, 16, 28, 40, 44, 48}) f.push_back({o, 4});
  if (section) f.push_back({52, 4});
  return f;
}

// The file loaders: the saved state is the chip's section (its full state,
// buffered samples included, which a refused load must not drop either).
TEST(ChipsMutation, FmSaveFileBlock) {
  busy_chips(1);
  const Bytes good = fm_file_bytes();
  busy_chips(2);
  const Bytes live = fm_file_bytes();
  mutation::Mutator m(0xF11E0001);
  mutation::Loader l{fm_file_load, fm_file_bytes, run_chips, fm_section};
  // Whatever the file loaders write to stderr during the run is captured and dropped. The section
  // tests read from memory and do not capture.
  testing::internal::CaptureStderr();
  mutation::Tally t = mutation::drive(m, good, live, fm_fields(false), kIterations, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

TEST(ChipsMutation, FmRollbackSection) {
  busy_chips(1);
  const Bytes good = fm_section();
  busy_chips(2);
  const Bytes live = fm_section();
  mutation::Mutator m(0xF11E0002);
  // The section loader takes pointer and size directly. The last Loader member is null here, while
  // the file tests pass the section saver.
  mutation::Loader l{[](const Bytes& b) { return fm_section_load(b.data(), b.size()); }, fm_section,
                     run_chips, nullptr};
  mutation::Tally t = mutation::drive(m, good, live, fm_fields(true), kIterations, l);
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

TEST(ChipsMutation, PsgSaveFileBlock) {
  busy_chips(1);
  const Bytes good = psg_file_bytes();
  busy_chips(2);
  const Bytes live = psg_file_bytes();
  mutation::Mutator m(0xF11E0003);
  mutation::Loader l{psg_file_load, psg_file_bytes, run_chips, psg_section};
  testing::internal::CaptureStderr();
  mutation::Tally t = mutation::drive(m, good, live, psg_fields(false), kIterations, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

TEST(ChipsMutation, PsgRollbackSection) {
  busy_chips(1);
  const Bytes good = psg_section();
  busy_chips(2);
  const Bytes live = psg_section();
  mutation::Mutator m(0xF11E0004);
  mutation::Loader l{[](const Bytes& b) { return psg_section_load(b.data(), b.size()); },
                     psg_section, run_chips, nullptr};
  mutation::Tally t = mutation::drive(m, good, live, psg_fields(true), kIterations, l);
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

// Both blocks of a save file together: a bad PSG block after a good FM block
// must not leave the FM chip half loaded.
TEST(ChipsMutation, BothChipBlocksOfASaveFile) {
  auto both = []() {
    return mutation::stream_bytes(
        [](std::FILE* f) { ASSERT_EQ(audio_chips_state_write(f), 1); });
  };
  auto sections = []() {
    Bytes a = fm_section();
    Bytes b = psg_section();
    // FM section first, then PSG, matching the order of the two blocks in the file.
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  busy_chips(1);
  const Bytes good = both();
  busy_chips(2);
  const Bytes live = both();
  std::vector<Field> fields = fm_fields(false);
  // The PSG block starts after the FM block's leading word, its state and 20 trailer bytes.
  // Shifting the PSG fields by that offset lets mutations reach both blocks of one file.
  const size_t psg_at = 4 + kYmStateBytes + 20;
  for (const Field& f : psg_fields(false)) fields.push_back({psg_at + f.offset, f.width});
  mutation::Mutator m(0xF11E0005);
  mutation::Loader l{[](const Bytes& b) {
                       std::FILE* f = mutation::stream_of(b);
                       int ok = audio_chips_state_read(f);
                       std::fclose(f);
                       return ok;
                     },
                     both, run_chips, sections};
  testing::internal::CaptureStderr();
  mutation::Tally t = mutation::drive(m, good, live, fields, kIterations, l);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(t.accepted, 0);
  EXPECT_GT(t.refused, 0);
}

}  // namespace
