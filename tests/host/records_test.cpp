/*
 * Checks the host's record formats: the one-line benchmark record, the audio digest, the
 * framebuffer hash, the per-frame log line built from 64 KiB of work RAM, the host-timing ring
 * with its dump, and the process CPU clocks. Expected digests come from fnv_bytes, a separate
 * FNV-1a 64 implementation, so each case compares the code under test against plain byte
 * sequences. The HostTiming tests start each record with host_timing_clear and pass the same prev
 * variable to every host_timing_note call on that record.
 */
#include "host/records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// XORs each byte into the hash, then multiplies by the FNV prime. With n = 0 it returns the offset
// basis unchanged, which is the value FrameHash expects for a frame with no rows.
u64 fnv_bytes(const u8* p, size_t n) {
  u64 h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// The returned length must stay below the 1024-byte buffer, so a record that needed more room
// fails here instead of comparing a shortened string.
std::string format(const BenchmarkFigures& f) {
  char buf[1024];
  int n = benchmark_record_format(buf, sizeof(buf), f);
  EXPECT_LT(n, int(sizeof(buf)));
  return buf;
}

TEST(BenchmarkRecord, GoldenLine) {
  BenchmarkFigures f{};
  f.game = "DRAVO";
  f.frames = 300;
  f.seconds = 1.5;
  f.cpu_seconds = 1.25;
  f.cpu_cycles = 3000000;
  f.state_digest = 0x0123456789ABCDEFull;
  f.audio_digest = 0xFF;
  f.vdp_plane_impl = "SCALAR";
  f.workload_scope = "uncapped-core";
  f.requested_frames = 300;
  f.audio_flushes = 7;
  f.mixed_fm_frames = 1;
  f.mixed_psg_frames = 2;
  f.audio_pushed_frames = 3;
  f.audio_overflow_drops = 4;
  // Derived figures: fps = 300 / 1.5 = 200.000, ms_per_frame = 1500 / 300 = 5.000000, cpu_fps =
  // 300 / 1.25 = 240.000 and cycles_per_frame = 3000000 / 300 = 10000.000. Digests are 16
  // zero-padded uppercase hex digits, so 0xFF prints as 00000000000000FF. complete is true because
  // frames equals requested_frames.
  EXPECT_EQ(format(f),
            "QUARVELRECOMP_BENCHMARK {\"game\":\"DRAVO\",\"frames\":300,\"seconds\":1.500000000,"
            "\"fps\":200.000,\"ms_per_frame\":5.000000,\"cpu_seconds\":1.250000000,\"cpu_fps\":240.000,"
            "\"cpu_cycles\":3000000,\"cycles_per_frame\":10000.000,\"state_fnv1a64\":\"0123456789ABCDEF\","
            "\"audio_state_fnv1a64\":\"00000000000000FF\",\"vdp_plane_impl\":\"SCALAR\","
            "\"workload_scope\":\"uncapped-core\",\"requested_frames\":300,\"complete\":true,"
            "\"audio_flushes\":7,\"mixed_fm_frames\":1,\"mixed_psg_frames\":2,"
            "\"audio_pushed_frames\":3,\"audio_overflow_drops\":4}\n");
}

TEST(BenchmarkRecord, ZeroFrameRunHasNoDivisionByZero) {
  BenchmarkFigures f{};
  f.game = nullptr;  // absent short name
  f.frames = 0;
  f.seconds = 0.25;
  f.cpu_seconds = 0.0;
  f.cpu_cycles = 0;
  f.vdp_plane_impl = "SCALAR";
  f.workload_scope = "paced-runtime";
  f.requested_frames = 600;
  // With 0 frames every per-frame figure prints 0 instead of being divided by zero. The null game
  // prints as "game", and complete is false because 0 of 600 frames ran.
  EXPECT_EQ(format(f),
            "QUARVELRECOMP_BENCHMARK {\"game\":\"game\",\"frames\":0,\"seconds\":0.250000000,"
            "\"fps\":0.000,\"ms_per_frame\":0.000000,\"cpu_seconds\":0.000000000,\"cpu_fps\":0.000,"
            "\"cpu_cycles\":0,\"cycles_per_frame\":0.000,\"state_fnv1a64\":\"0000000000000000\","
            "\"audio_state_fnv1a64\":\"0000000000000000\",\"vdp_plane_impl\":\"SCALAR\","
            "\"workload_scope\":\"paced-runtime\",\"requested_frames\":600,\"complete\":false,"
            "\"audio_flushes\":0,\"mixed_fm_frames\":0,\"mixed_psg_frames\":0,"
            "\"audio_pushed_frames\":0,\"audio_overflow_drops\":0}\n");
  // No time at all: fps stays 0 as well.
  f.seconds = 0.0;
  // seconds of 0 is the other divisor, and fps must still come out as 0.000.
  EXPECT_NE(format(f).find("\"fps\":0.000,"), std::string::npos);
}

TEST(BenchmarkRecord, AudioDigestOverThreePartsLittleEndian) {
  const u64 fm = 0x1122334455667788ull, psg = 0x99AABBCCDDEEFF00ull, q = 42;
  u8 bytes[24];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = u8(fm >> (8 * i));
    bytes[8 + i] = u8(psg >> (8 * i));
    bytes[16 + i] = u8(q >> (8 * i));
  }
  // The expected digest hashes 24 bytes: fm, psg and q, each as 8 little-endian bytes, in that
  // order.
  EXPECT_EQ(benchmark_audio_digest(fm, psg, q), fnv_bytes(bytes, 24));
  // Swapping fm and psg must change the digest, so the argument order is part of the result.
  EXPECT_NE(benchmark_audio_digest(psg, fm, q), benchmark_audio_digest(fm, psg, q));
}

TEST(FrameHash, RowsOfTheFrameOnly) {
  // 2 x 2 frame in rows 4 pixels apart; the pixels outside it do not count.
  const u32 fb[8] = {0x11223344u, 0x55667788u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                     0x99AABBCCu, 0xDDEEFF00u, 0xEEEEEEEEu, 0xEEEEEEEEu};
  const u8 bytes[16] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,
                        0xCC, 0xBB, 0xAA, 0x99, 0x00, 0xFF, 0xEE, 0xDD};
  // The rows are 4 pixels apart and only 2 pixels of each of 2 rows are read, which gives pixels
  // 0, 1, 4 and 5. Each u32 is hashed low byte first, so 0x11223344 contributes 44 33 22 11.
  EXPECT_EQ(framebuffer_hash_of(fb, 2, 2, 4), fnv_bytes(bytes, 16));
  // A third argument of 0 hashes no bytes and yields the bare offset basis. So does -3 on the next
  // line.
  EXPECT_EQ(framebuffer_hash_of(fb, 2, 0, 4), 0xcbf29ce484222325ull);
  EXPECT_EQ(framebuffer_hash_of(fb, 2, -3, 4), 0xcbf29ce484222325ull);
}

TEST(FrameLog, LineFromWorkRam) {
  std::vector<u8> ram(65536, 0);
  ram[0] = 0xAB;
  ram[1] = 0xCD;
  ram[2] = 0x12;
  ram[3] = 0x34;
  ram[8] = 0x0B;
  ram[9] = 0x0C;
  ram[0x22] = 0x5A;
  ram[0x24] = 0x6B;
  ram[0xF628] = 0x01;
  ram[0xF629] = 0x02;
  ram[0xF623] = 0x77;
  ram[0xB1A4] = 0x99;
  char line[512];
  // With every address at 0, mode, vbl and lk all read ram[0] = AB. fcnt reads ram[0..3] as
  // big-endian ABCD1234, and xpos reads 0B0C from ram[8..9]. cnt reads 0102 from 0xF628, st reads
  // 5A from 0x22, rtn reads 6B from 0x24, tf reads 77 from 0xF623, and bottom's second byte comes
  // from 0xB1A4. wh is the hash of all 65536 bytes, and frame 5 prints as F005.
  frame_log_format(line, sizeof(line), 5, ram.data(), FrameLogAddrs{0, 0, 0, 0});
  char expect[512];
  std::snprintf(expect, sizeof(expect),
                "F005 wh=%016llX mode=AB vbl=AB cnt=0102 scrl=0000 plc=0000 fcnt=ABCD1234 obj0=AB/CD "
                "xpos=0B0C ypos=0000 xvel=0000 yvel=0000 inrt=0000 rtn=6B log=00/00 phys=00/00 st=5A "
                "lk=AB pc=000000 tc=00/00 x=0000 tgt=0000 dur=00 bg=00/00 left=00/00 bottom=00/99 "
                "tf=77\n",
                (unsigned long long)fnv_bytes(ram.data(), ram.size()));
  EXPECT_STREQ(line, expect);

  // Addresses take their low 16 bits; frame numbers past 999 widen.
  FrameLogAddrs a{0xFF0100, 0xFF0101, 0xFF0102, 0xFF0200};
  ram[0x100] = 0x42;
  ram[0x101] = 0x43;
  ram[0x200] = 0x44;
  // 0xFF0100 keeps its low 16 bits, 0x0100, so mode reads 42 and vbl reads 43. obj0 reads 44 from
  // 0x200, followed by the zero at 0x201.
  frame_log_format(line, sizeof(line), 1234, ram.data(), a);
  EXPECT_EQ(std::string(line).rfind("F1234 ", 0), 0u);
  EXPECT_NE(std::string(line).find(" mode=42 vbl=43 "), std::string::npos) << line;
  EXPECT_NE(std::string(line).find(" obj0=44/00 "), std::string::npos) << line;
}

// Captures host_timing_dump_to output through a POSIX memstream. fclose finalises buf and len
// before they are read, and the buffer is freed here.
std::string dump_text(const HostTimingRecord& r) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  host_timing_dump_to(&r, f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

// All 200 entries are recorded as events, and the ring keeps the newest 128. The oldest line left
// is frame 200 - 128 = 72, frame 71 is gone, and the dump has 1 header line plus 128 entry lines,
// 129 in all.
TEST(HostTiming, RingKeepsTheNewest128InOrder) {
  static HostTimingRecord r;
  host_timing_clear(&r);
  u64 prev = 0;
  for (u32 i = 0; i < 200; ++i) {
    HostTimingEntry e{};
    e.frame = i;
    e.total_us = 60000 + i;
    e.phase_us[0] = i;
    e.phase_us[8] = 7;
    // prev is carried from call to call on the same record and starts at 0.
    host_timing_note(&r, &prev, e);
  }
  EXPECT_EQ(r.events, 200u);
  EXPECT_EQ(r.max_frame_us, 60199u);
  std::string text = dump_text(r);
  EXPECT_EQ(text.rfind("[HOST-TIMING] events=200 retained=128 max_frame_us=60199 "
                       "phases=input,simulation,reserved,post,audio,persistence,present,layout,pacer\n",
                       0),
            0u);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 129u);
  const size_t first = text.find("[HOST-HITCH]");
  const std::string oldest = "[HOST-HITCH] frame=72 total_us=60072 phase_us=72,0,0,0,0,0,0,0,7 lock";
  EXPECT_EQ(text.compare(first, oldest.size(), oldest), 0) << text.substr(first, 80);
  EXPECT_NE(text.find("[HOST-HITCH] frame=199 total_us=60199 phase_us=199,0,0,0,0,0,0,0,7 lock_us=0 "
                      "callback_us=0 fill_us=0 conceals=0 repeated=0\n"),
            std::string::npos);
  EXPECT_EQ(text.find("frame=71 "), std::string::npos);
}

TEST(HostTiming, WhichPassesAreRecorded) {
  static HostTimingRecord r;
  host_timing_clear(&r);
  u64 prev = 0;
  HostTimingEntry e{};
  e.total_us = 40000;  // slow but not a hitch
  // A 40000 us pass with nothing concealed is not recorded, while 50000 us below is recorded.
  host_timing_note(&r, &prev, e);
  EXPECT_EQ(r.events, 0u);
  e.conceals = 3;  // the audio concealed an underrun: recorded
  host_timing_note(&r, &prev, e);
  EXPECT_EQ(r.events, 1u);
  // A conceal count equal to the previous call's is not recorded again.
  host_timing_note(&r, &prev, e);  // same count again: not recorded
  EXPECT_EQ(r.events, 1u);
  e.total_us = 50000;
  host_timing_note(&r, &prev, e);
  EXPECT_EQ(r.events, 2u);
  EXPECT_EQ(r.max_frame_us, 50000u);

  // The dump is opt-in.
  setenv("QUARVEL_HOST_TIMING_DUMP", "0", 1);
  EXPECT_FALSE(host_timing_dump_enabled());
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  host_timing_dump(&r, f);
  std::fclose(f);
  EXPECT_EQ(len, 0u);
  std::free(buf);
  setenv("QUARVEL_HOST_TIMING_DUMP", "1", 1);
  EXPECT_TRUE(host_timing_dump_enabled());
  unsetenv("QUARVEL_HOST_TIMING_DUMP");
}

TEST(ProcessTime, CpuSecondsAdvanceWithWork) {
  const double t0 = process_cpu_seconds();
  volatile u64 x = 0;
  // volatile keeps the loop from being removed, so measurable CPU time passes between the two
  // readings.
  for (u64 i = 0; i < 50000000; ++i) x = x + i;
  const double t1 = process_cpu_seconds();
  EXPECT_GT(t1, t0);
  const u64 c0 = process_cpu_cycles();
  const u64 c1 = process_cpu_cycles();
  EXPECT_GE(c1, c0);  // 0 and 0 where the kernel offers no counter
}

}  // namespace
