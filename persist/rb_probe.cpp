/*
 * Checks that restoring a rollback snapshot and replaying recorded inputs reproduces the live run,
 * using settings read once from the environment. rb_probe_arm takes a snapshot and a baseline
 * digest at every multiple of period. Each later rb_probe call counts a tick and stores the
 * current input and digest; once depth of them are held, run_pass restores the snapshot, compares
 * its digest with the baseline and replays the inputs, comparing each step's digest. position
 * carries a pass across these calls, and a memory poke in between, or rb_probe_cancel, drops it.
 */
#include "persist/rb_probe.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "persist/rollback.h"
#include "persist/state_digest.h"
#include "runtime/bus/bus_access.h"
#include "runtime/common/env.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/state_blocks.h"
#include "runtime/engine/tick_types.h"
#include "runtime/sound/ym2612.h"

namespace {

constexpr int kMaxDepth = 64;
// Samples kept per cost series; later ones are dropped, so the percentiles cover only the first
// 8,192.
constexpr u32 kCostSamples = 8192;

struct CostSeries {
  const char* name;
  double ms[kCostSamples];
  u32 count;
};

// position is 0 with no pass running; otherwise it is the index of the next slot to record plus
// one. min_save starts at the largest value so the first save sets it.
struct ProbeState {
  bool settings_read;
  s32 period, depth;
  bool statics, stackscan;
  s64 selftest_tick;
  u32 ticks;
  s32 position;
  u32 passes, divergences, asymmetric, cancelled;
  u8* blob;
  u64 blob_cap, blob_size;
  StateDigest baseline;
  FrameInput inputs[kMaxDepth];
  StateDigest digests[kMaxDepth];
  const TickCallbacks* replay;
  u64 min_save, max_save;
  u64 poke_serial;  // mem_poke_serial() when the pass started
};

ProbeState g_probe;
CostSeries g_cost[4] = {{"save", {}, 0}, {"load", {}, 0}, {"digest", {}, 0}, {"resim", {}, 0}};
enum { kCostSave, kCostLoad, kCostDigest, kCostResim };

double now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void cost_add(int series, double ms) {
  CostSeries& c = g_cost[series];
  if (c.count < kCostSamples) c.ms[c.count++] = ms;
}

// Set means non-empty with a nonzero decimal value.
bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && env_decimal(v, LLONG_MIN, LLONG_MAX) != 0;
}

// Runs once, until rb_probe_reset_for_test. QUARVEL_RB_PROBE is a period, optionally followed by
// ":depth"; a period below 1 leaves probing off, but the self-test tick still applies.
void read_settings() {
  if (g_probe.settings_read) return;
  g_probe.settings_read = true;
  g_probe.min_save = UINT64_MAX;
  g_probe.period = 0;
  g_probe.depth = 8;
  g_probe.statics = env_flag("QUARVEL_RB_PROBE_STATICS");
  g_probe.stackscan = env_flag("QUARVEL_RB_PROBE_STACKSCAN");
  g_probe.selftest_tick = -1;
  if (const char* v = std::getenv("QUARVEL_RB_SELFTEST"); v && *v) {
    const long long t = env_decimal(v, -1, UINT32_MAX);
    g_probe.selftest_tick = t < 0 ? -1 : t;
  }
  const char* text = std::getenv("QUARVEL_RB_PROBE");
  if (!text || !*text) return;
  const int period = int(env_decimal(text, INT_MIN, INT_MAX));
  if (period < 1) return;
  g_probe.period = period;
  if (const char* colon = std::strchr(text, ':'); colon && colon[1]) {
    g_probe.depth = int(env_decimal(colon + 1, 1, kMaxDepth));
  }
  // depth stays below period so a pass ends by the next multiple of period, where arming needs
  // position 0: "10:16" gives depth 9, and period 1 gives depth 1.
  if (g_probe.depth >= g_probe.period) g_probe.depth = std::max(1, g_probe.period - 1);
  std::fprintf(stderr, "rb_probe: armed period=%d depth=%d statics=%d stackscan=%d\n", g_probe.period,
               g_probe.depth, g_probe.statics ? 1 : 0, g_probe.stackscan ? 1 : 0);
}

// Names of the parts in which two digests differ, joined by ",".
void differing_parts(const StateDigest& a, const StateDigest& b, char* out, size_t cap) {
  // Joins the names of differing parts with commas; out stays empty when every part agrees, and a
  // buffer too short for the next name ends the list.
  out[0] = 0;
  size_t len = 0;
  for (u32 i = 0; i < kDigestPartCount; ++i) {
    if (a.part[i] == b.part[i]) continue;
    const int n = std::snprintf(out + len, cap - len, "%s%s", len ? "," : "", digest_part_name(int(i)));
    if (n < 0 || size_t(n) >= cap - len) break;
    len += size_t(n);
  }
}

bool digest_equal(const StateDigest& a, const StateDigest& b) {
  // The combined value is a quick rejection; equality also needs every part to match.
  if (a.combined != b.combined) return false;
  for (u32 i = 0; i < kDigestPartCount; ++i)
    if (a.part[i] != b.part[i]) return false;
  return true;
}

// Lists words on the game fiber's stack that are outside the stack, above 0x10000 and within 1 GiB
// of a just-freed malloc block, which serves only as a reference point in the heap. Leading zero
// words are skipped, every match is counted, and the first 16 are printed.
void stack_scan() {
  uintptr_t low = 0, high = 0;
  // 0 is success here; without a game fiber there is no stack to scan.
  if (game_fiber_stack_bounds(&low, &high) != 0 || high <= low) return;
  void* probe = std::malloc(64);
  const uintptr_t ref = reinterpret_cast<uintptr_t>(probe);
  std::free(probe);
  const u64* p = reinterpret_cast<const u64*>(low);
  const u64* end = reinterpret_cast<const u64*>(high);
  while (p < end && *p == 0) ++p;
  size_t words = 0, refs = 0;
  for (; p < end; ++p, ++words) {
    const uintptr_t w = uintptr_t(*p);
    if (w >= low && w < high) continue;
    if (w <= 0x10000) continue;
    const uintptr_t dist = w > ref ? w - ref : ref - w;
    if (dist >= 0x40000000u) continue;
    if (refs < 16)
      std::fprintf(stderr, "rb_probe:   stack+%#zx -> %#zx (heap?)\n",
                   size_t(reinterpret_cast<uintptr_t>(p) - low), size_t(w));
    ++refs;
  }
  std::fprintf(stderr, "rb_probe: stackscan pass=%u words=%zu heap_refs=%zu\n", g_probe.passes, words, refs);
}

void run_pass() {
  ++g_probe.passes;
  // The tick the snapshot was taken at: arming at tick 60 with depth 8 runs the pass after tick
  // 68, and the pass is reported as tick 60.
  const u32 tick = g_probe.ticks - u32(g_probe.depth);
  g_probe.position = 0;
  double t0 = now_ms();
  const int loaded = rb_state_load(g_probe.blob, g_probe.blob_size);
  cost_add(kCostLoad, now_ms() - t0);
  // A failed restore counts as a divergence and ends the pass with no replay.
  if (!loaded) {
    std::fprintf(stderr, "rb_probe: DIVERGE pass=%u tick=%u restore failed\n", g_probe.passes, tick);
    ++g_probe.divergences;
    return;
  }
  if (g_probe.stackscan) stack_scan();
  char parts[256];
  StateDigest d;
  rb_state_digest(&d);
  // Only the combined value decides asymmetry; the parts only name where it differs, and the
  // replay still goes on.
  if (d.combined != g_probe.baseline.combined) {
    differing_parts(d, g_probe.baseline, parts, sizeof parts);
    std::fprintf(stderr, "rb_probe: ASYMMETRIC pass=%u tick=%u restore digest differs in %s\n", g_probe.passes,
                 tick, parts);
    ++g_probe.asymmetric;
  }
  bool diverged = false;
  // The replay plays frames of the past again: a save that waits for its
  // point must not be taken from them, nor count them.
  void (*const tick_end)() = g_tick_end_hook;
  void (*const slice_end)(u32) = g_slice_end_hook;
  g_tick_end_hook = nullptr;
  g_slice_end_hook = nullptr;
  for (int i = 0; i < g_probe.depth; ++i) {
    t0 = now_ms();
    gameplay_tick(&g_probe.inputs[i], nullptr, g_probe.replay);
    cost_add(kCostResim, now_ms() - t0);
    rb_state_digest(&d);
    if (d.combined != g_probe.digests[i].combined && !diverged) {
      diverged = true;
      differing_parts(g_probe.digests[i], d, parts, sizeof parts);
      std::fprintf(stderr, "rb_probe: DIVERGE pass=%u tick=%u step=%d/%d parts=%s live=%016llx replay=%016llx\n",
                   g_probe.passes, tick + u32(i), i + 1, g_probe.depth, parts,
                   static_cast<unsigned long long>(g_probe.digests[i].combined),
                   static_cast<unsigned long long>(d.combined));
    }
  }
  // Only the first differing step was reported, but every step ran. Play then goes on from the
  // replayed machine, because the live state from before the restore is not kept.
  g_tick_end_hook = tick_end;
  g_slice_end_hook = slice_end;
  if (diverged) ++g_probe.divergences;
  else std::fprintf(stderr, "rb_probe: pass=%u tick=%u depth=%d OK\n", g_probe.passes, tick, g_probe.depth);
}

// Byte flipped in a section by the self-test, or -1 when none applies.
long long selftest_flip_index(const char* name, u64 len) {
  // Indices are into the section's own bytes. A section too short for its index is skipped, as
  // "exec" always is; unnamed sections flip their middle byte.
  if (!std::strcmp(name, "evq")) return len > 8 ? 4 : -1;
  // Our FM chip refuses a state whose mode fields are out of range, so the
  // byte flipped is one of its register image ($30, detune and multiple of
  // the first operator), which takes any value.
  if (!std::strcmp(name, "fm")) {
    // The section's first 4 bytes come before the chip state, so this lands on register $30 of the
    // image.
    const u64 flip = 4 + kYmStateRegsOffset + 0x30;
    return len > flip ? (long long)flip : -1;
  }
  if (!std::strcmp(name, "psg")) return len > 0 ? 0 : -1;
  if (!std::strcmp(name, "exec")) return -1;
  if (!std::strcmp(name, "machine")) return len > 256 ? 256 : -1;
  return len > 0 ? (long long)(len / 2) : -1;
}

}  // namespace

int rb_probe_wanted() {
  read_settings();
  return g_probe.period > 0 || g_probe.selftest_tick >= 0 ? 1 : 0;
}

void rb_probe_set_replay(const TickCallbacks* callbacks) { g_probe.replay = callbacks; }

void rb_probe_arm() {
  if (!rb_probe_wanted()) return;
  // The self-test runs when the tick count equals QUARVEL_RB_SELFTEST, before any arming at that
  // tick.
  if (g_probe.selftest_tick >= 0 && u64(g_probe.selftest_tick) == g_probe.ticks) {
    std::fprintf(stderr, "rb_probe: selftest at tick %u\n", g_probe.ticks);
    rb_selftest();
  }
  if (g_probe.period <= 0 || g_probe.position != 0 || g_probe.ticks == 0 ||
      g_probe.ticks % u32(g_probe.period) != 0)
    return;
  const u64 need = rb_state_size();
  // The blob only grows. When realloc fails, this arm point is skipped and the old blob stays.
  if (g_probe.blob_cap < need) {
    u8* grown = static_cast<u8*>(std::realloc(g_probe.blob, size_t(need)));
    if (!grown) return;
    g_probe.blob = grown;
    g_probe.blob_cap = need;
  }
  double t0 = now_ms();
  const u64 saved = rb_state_save(g_probe.blob, g_probe.blob_cap);
  cost_add(kCostSave, now_ms() - t0);
  g_probe.min_save = std::min(g_probe.min_save, saved);
  g_probe.max_save = std::max(g_probe.max_save, saved);
  if (saved == 0) {
    std::fprintf(stderr, "rb_probe: save failed at tick %u\n", g_probe.ticks);
    return;
  }
  g_probe.blob_size = saved;
  t0 = now_ms();
  rb_state_digest(&g_probe.baseline);
  cost_add(kCostDigest, now_ms() - t0);
  // The poke serial taken here lets rb_probe notice memory written between ticks while the pass
  // records.
  g_probe.poke_serial = mem_poke_serial();
  g_probe.position = 1;
}

void rb_probe() {
  // Ticks are counted even with probing off, so the self-test tick can still match.
  ++g_probe.ticks;
  if (g_probe.period <= 0 || g_probe.position == 0) return;
  if (mem_poke_serial() != g_probe.poke_serial) {
    rb_probe_cancel();
    return;
  }
  // With depth 3, arming sets position 1; three calls fill slots 0 to 2 and leave position 4,
  // which starts the pass.
  const int i = g_probe.position - 1;
  g_probe.inputs[i] = *tick_input_state();
  rb_state_digest(&g_probe.digests[i]);
  ++g_probe.position;
  if (g_probe.position <= g_probe.depth) return;
  run_pass();
}

void rb_probe_cancel() {
  if (g_probe.position == 0) return;
  g_probe.position = 0;
  ++g_probe.cancelled;
  std::fprintf(stderr, "rb_probe: pass cancelled at tick %u (state changed outside a tick)\n", g_probe.ticks);
}

// Sorts each series in place and takes percentiles by index: 200 samples give p50 at index 100 and
// p99 at index 198.
void rb_probe_summary() {
  if (g_probe.period <= 0) return;
  for (CostSeries& c : g_cost) {
    if (c.count == 0) continue;
    std::sort(c.ms, c.ms + c.count);
    const u32 n = c.count;
    std::fprintf(stderr, "rb_probe: cost %-6s n=%u p50=%.3fms p99=%.3fms max=%.3fms\n", c.name, n, c.ms[n / 2],
                 c.ms[u64(n) * 99 / 100], c.ms[n - 1]);
  }
  if (g_probe.max_save != 0)
    std::fprintf(stderr, "rb_probe: snapshot bytes min=%zu max=%zu\n", size_t(g_probe.min_save),
                 size_t(g_probe.max_save));
  std::fprintf(stderr, "rb_probe: summary passes=%u divergences=%u asymmetric=%u period=%d depth=%d\n",
               g_probe.passes, g_probe.divergences, g_probe.asymmetric, g_probe.period, g_probe.depth);
}

RbProbeCounters rb_probe_counters() {
  return {g_probe.passes, g_probe.divergences, g_probe.asymmetric, g_probe.cancelled, g_probe.period, g_probe.depth};
}

// Clearing settings_read makes the next rb_probe_wanted read the environment again.
void rb_probe_reset_for_test() {
  std::free(g_probe.blob);
  g_probe = ProbeState{};
  for (CostSeries& c : g_cost) c.count = 0;
}

// Takes one snapshot and its digest. For each section, it loads a copy with one byte XORed by
// 0x5A, which always changes that byte, then reloads the original. A section passes when the load
// succeeds, the digest changes only in its own part (a VDP section may also move the bus and Z80
// parts), the combined value changes, and the reload matches the base in every part.
int rb_selftest() {
  const u64 size = rb_state_size();
  u8* blob = static_cast<u8*>(std::malloc(size_t(size)));
  u8* work = static_cast<u8*>(std::malloc(size_t(size)));
  RbSectionView views[kRbSectionCount];
  const u64 saved = blob && work ? rb_state_save(blob, size) : 0;
  if (!saved || !rb_blob_parse(blob, saved, views)) {
    std::fputs("[rb_selftest] FAIL: could not snapshot\n", stderr);
    std::free(blob);
    std::free(work);
    return 1;
  }
  StateDigest base;
  rb_state_digest(&base);
  int failures = 0;
  for (u32 j = 0; j < kRbSectionCount; ++j) {
    const char* name = kRollbackSections[j].name;
    const u64 len = views[j].length;
    const long long flip = selftest_flip_index(name, len);
    if (flip < 0) {
      std::fprintf(stderr, "[rb_selftest] %-8s len=%-7zu skipped (%s)\n", name, size_t(len),
                   len == 0 ? "empty" : "no mutable byte: host addresses or empty");
      continue;
    }
    std::memcpy(work, blob, size_t(saved));
    // The section's offset within the blob, plus the flip index.
    work[u64(views[j].bytes - blob) + u64(flip)] ^= 0x5A;
    const int load = rb_state_load(work, saved);
    StateDigest d2;
    rb_state_digest(&d2);
    bool changed = false, leaked = false;
    const u32 own = kRollbackSections[j].digest_part;
    for (u32 p = 0; p < kDigestPartCount; ++p) {
      if (d2.part[p] == base.part[p]) continue;
      const bool mine = p == own || (own == kDigestVdp && (p == kDigestBus || p == kDigestZ80));
      (mine ? changed : leaked) = true;
    }
    StateDigest d3;
    const int back = rb_state_load(blob, saved);
    rb_state_digest(&d3);
    const bool restored = back && digest_equal(d3, base);
    const bool ok = load && changed && !leaked && restored && d2.combined != base.combined;
    if (!ok) ++failures;
    std::fprintf(stderr, "[rb_selftest] %-8s len=%-7zu flip@%-6zu load=%d changed=%d leaked=%d restored=%d %s\n",
                 name, size_t(len), size_t(flip), load ? 1 : 0, changed ? 1 : 0, leaked ? 1 : 0,
                 restored ? 1 : 0, ok ? "OK" : "FAIL");
  }
  std::free(blob);
  std::free(work);
  std::fprintf(stderr, "[rb_selftest] %s (%d failure(s))\n", failures ? "FAIL" : "PASS", failures);
  return failures;
}
