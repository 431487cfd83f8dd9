// libFuzzer target of the two loaders that take a whole machine: the rollback
// blob and the native save file. It needs no corpus: an input is a set of
// edits to a valid blob or save file made at start-up, so the empty input is
// the valid file itself and every mutation starts past the magic.
//
// Input: byte 0 picks the loader (bit 0: save file) and how the size changes
// (bit 1: cut by the u16 in bytes 1-2; bit 2: append bytes 3-6); then every
// 4 bytes from byte 7 on are an edit (u24 offset modulo the size, byte to
// XOR in). A refusal must leave the machine exactly as it was; an accepted
// input is followed by one tick and a restore of the starting state.
//
// The blob is seeded from the engine harness's game; the save file from the
// fixture game at its title (a save names the game's 68000 position, which
// only a game with 68000 code has), and its inputs are loaded into that
// machine. Every fourth save-file input gets its checksum made to match, so
// the value checks behind the checksum are reached.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "persist/native_save.h"
#include "runtime/common/crc32.h"
#include "runtime/common/le.h"
#include "runtime/common/paths.h"
#include "tests/persist/file_bytes.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/persist/persist_harness.h"

namespace {

struct FuzzState {
  bool ready;
  std::string dir;
  std::vector<u8> blob;       // the harness's starting state
  std::vector<u8> save;       // a fixture-game save file of a slightly earlier state
  std::vector<u8> game_blob;  // the fixture game's starting state
  size_t exec_end;            // the blob's trusted first section ends here
};
FuzzState g_fuzz;

std::vector<u8> picture() {
  const StateDigest d = ph::digest();
  std::vector<u8> out(sizeof(StateDigest) + 16);
  le_store64(out.data(), d.combined);
  for (u32 i = 0; i < kDigestPartCount; ++i) le_store64(&out[8 + 8 * i], d.part[i]);
  le_store64(&out[sizeof(StateDigest)], machine_state_digest(nullptr));
  le_store64(&out[sizeof(StateDigest) + 8], audio_queue_pending());
  return out;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "loader_fuzz: %s\n", what);
  std::abort();
}

void prepare() {
  char tmpl[] = "/tmp/qvl_loader_fuzz_XXXXXX";
  if (!mkdtemp(tmpl)) fail("no temporary directory");
  g_fuzz.dir = tmpl;
  paths_set_exe_dir_for_test((g_fuzz.dir + "/").c_str());
  fg::runner_boot();
  fg::runner_frames(40);
  if (native_save("seed.bin") != 1) fail("seed save failed");
  g_fuzz.save = pf::read_file(g_fuzz.dir + "/seed.bin");
  fg::runner_frames(4);
  g_fuzz.game_blob = ph::save_blob();
  ph::start();
  for (u32 i = 0; i < 4; ++i) ph::tick(i);
  audio_queue_push(50, 4, 0x9F);
  g_fuzz.blob = ph::save_blob();
  if (g_fuzz.blob.empty() || g_fuzz.save.empty()) fail("no seeds");
  g_fuzz.exec_end = 8 + 4 + le_load32(&g_fuzz.blob[8]);
  g_fuzz.ready = true;
}

std::vector<u8> edited(const std::vector<u8>& base, const u8* data, size_t size) {
  std::vector<u8> b = base;
  if (size == 0) return b;
  if ((data[0] & 2) && size >= 3) b.resize(b.size() - (le_load16(data + 1) % (b.size() + 1)));
  if ((data[0] & 4) && size >= 7) b.insert(b.end(), data + 3, data + 7);
  for (size_t at = 7; at + 4 <= size && !b.empty(); at += 4) {
    const u32 offset =
        (u32(data[at]) | u32(data[at + 1]) << 8 | u32(data[at + 2]) << 16) % b.size();
    b[offset] ^= data[at + 3];
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (!g_fuzz.ready) prepare();
  const bool save_file = size > 0 && (data[0] & 1);
  if (save_file) {
    fg::runner_boot();
    const std::vector<u8>& start = g_fuzz.game_blob;
    if (rb_state_load(start.data(), start.size()) != 1) fail("starting state refused");
  } else {
    ph::start();
    if (rb_state_load(g_fuzz.blob.data(), g_fuzz.blob.size()) != 1) fail("starting state refused");
  }
  const std::vector<u8> before = picture();
  int accepted;
  if (save_file) {
    std::vector<u8> file = edited(g_fuzz.save, data, size);
    if ((data[0] & 8) && file.size() > 16)
      le_store32(&file[12], crc32_update(0, file.data() + 16, file.size() - 16));
    if (!pf::write_file(g_fuzz.dir + "/in.bin", file)) fail("cannot write the input file");
    accepted = native_load("in.bin");
  } else {
    std::vector<u8> blob = edited(g_fuzz.blob, data, size);
    // The first section holds host addresses and a raw native stack: a blob
    // never leaves the process, so that part is trusted and kept intact.
    if (blob.size() >= g_fuzz.exec_end)
      std::memcpy(blob.data(), g_fuzz.blob.data(), g_fuzz.exec_end);
    accepted = rb_state_load(blob.data(), blob.size());
  }
  if (!accepted) {
    if (picture() != before) fail("a refused input changed the machine");
    return 0;
  }
  if (save_file) fg::runner_frames(9);
  return 0;
}
