// Vector kernels of the renderer: tile expansion and layer composition, in
// a plain version and SSE2 / AVX2 versions chosen once from the CPU. All
// versions produce identical bytes; tests run each one against the plain
// model.
#include <cstring>

#include "runtime/vdp/vdp_render_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QVL_VDP_X86 1
#endif

namespace vdp_detail {

namespace {

int detect_level() {
#if defined(QVL_VDP_X86)
  __builtin_cpu_init();
  // The AVX-512 features read as absent unless the OS saves the mask and
  // 512-bit register state (XCR0), so this also covers that.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"))
    return kSimdAvx512;
  if (__builtin_cpu_supports("avx2")) return kSimdAvx2;
#if defined(__SSE2__)
  return kSimdSse2;
#endif
#endif
  return kSimdPlain;
}

const int g_supported_level = detect_level();
int g_level = g_supported_level;

// ---------------------------------------------------------------------------
// Plain versions (also the reference for the vector ones).

// Attribute byte of a cell: bit 7 priority, bits 5-4 palette, and bit 6
// asking for a horizontal mirror (removed by the expansion). Taken from the
// byte-swapped name word of a cell entry: name bits 15-8 sit in bits 7-0.
constexpr u8 kMirrorBit = 0x40;
inline u32 entry_attr(u32 e) { return (e & 0x80) | ((e << 3) & 0x40) | ((e >> 1) & 0x30); }

// VRAM address of an entry's pattern row.
inline u32 entry_address(u32 e, int shift, u32 flip) {
  const u32 name = ((e << 8) & 0xFF00) | ((e >> 8) & 0xFF);
  const u32 row = (e >> 16) ^ ((e & 0x10) ? flip : 0);
  return ((name << shift) & 0xFFFF) | row;
}

// Offset between a pattern row and its vertical mirror image.
inline u32 flip_offset(int shift) { return (1u << shift) - 4; }

void expand_plain(const u8* vram, const u32* cells, int tiles, int shift, u8* out) {
  const u32 flip = flip_offset(shift);
  for (int t = 0; t < tiles; ++t) {
    const u32 e = cells[t];
    u64 px = pattern_row(vram, entry_address(e, shift, flip));
    const u32 a = entry_attr(e);
    if (a & kMirrorBit) px = reverse_pixels(px);
    px |= opaque_mask(px) * u8(a & ~kMirrorBit);
    std::memcpy(out + t * 8, &px, 8);
  }
}

void composite_plain(const CompositeArgs& c, int i0, int i1) {
  for (int i = i0; i < i1; ++i) {
    const u8 pa = c.a[i], pb = c.b[i], ps = c.s[i];
    u8 r = c.backdrop;
    r = pb ? u8(pb & 63) : r;
    r = pa ? u8(pa & 63) : r;
    r = ps ? u8(ps & 63) : r;
    r = (pb & 0x80) ? u8(pb & 63) : r;
    r = (pa & 0x80) ? u8(pa & 63) : r;
    r = (ps & 0x80) ? u8(ps & 63) : r;
    if (c.shadow_highlight) {
      // Shadowed unless a high-priority opaque layer covers the pixel, and
      // always under a shadow operator; a highlight operator lifts a lit
      // pixel and cancels the shadow of a shadowed one.
      const u8 op = c.ops[i];
      const bool shadow = !((pa | pb | ps) & 0x80) || (op & kSpriteOpShadow);
      r = u8(r + ((op & kSpriteOpHighlight) ? (shadow ? 0 : 128) : (shadow ? 64 : 0)));
    }
    c.out[i] = r;
  }
}

#if defined(QVL_VDP_X86) && defined(__SSE2__)
// ---------------------------------------------------------------------------
// SSE2: four tiles / sixteen pixels a step.

inline __m128i select128(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

int expand_sse2(const u8* vram, const u32* cells, int tiles, int shift, u8* out) {
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  const __m128i mirror = _mm_set1_epi8(char(kMirrorBit));
  const __m128i keep = _mm_set1_epi8(char(~kMirrorBit));
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m128i flip = _mm_set1_epi32(int(flip_offset(shift)));
  const __m128i byte0 = _mm_set1_epi32(0xFF);
  const __m128i byte1 = _mm_set1_epi32(0xFF00);
  const __m128i word0 = _mm_set1_epi32(0xFFFF);
  const __m128i vflip_bit = _mm_set1_epi32(0x10);
  // Pixels of two tiles (eight bytes each) with their expanded attributes.
  auto finish_pair = [&](__m128i px, __m128i a, u8* to) {
    __m128i w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0x1B), 0x1B);
    w = _mm_or_si128(_mm_srli_epi16(w, 8), _mm_slli_epi16(w, 8));
    const __m128i flipped = _mm_cmpeq_epi8(_mm_and_si128(a, mirror), mirror);
    px = select128(flipped, w, px);
    a = _mm_and_si128(a, keep);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_or_si128(px, _mm_andnot_si128(_mm_cmpeq_epi8(px, zero), a)));
  };
  int t = 0;
  for (; t + 4 <= tiles; t += 4) {
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + t));
    const __m128i name = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(e, 8), byte1),
                                      _mm_and_si128(_mm_srli_epi32(e, 8), byte0));
    const __m128i vflip = _mm_cmpeq_epi32(_mm_and_si128(e, vflip_bit), vflip_bit);
    const __m128i row = _mm_xor_si128(_mm_srli_epi32(e, 16), _mm_and_si128(vflip, flip));
    alignas(16) u32 address[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(address),
                    _mm_or_si128(_mm_and_si128(_mm_sll_epi32(name, count), word0), row));
    u32 p[4];
    for (int k = 0; k < 4; ++k) std::memcpy(p + k, vram + address[k], 4);
    const __m128i rows = _mm_unpacklo_epi64(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p[0])), _mm_cvtsi32_si128(int(p[1]))),
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p[2])), _mm_cvtsi32_si128(int(p[3]))));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(rows, 4), low4);
    const __m128i lo = _mm_and_si128(rows, low4);
    // Attribute bytes, one per 32-bit lane, repeated over each lane.
    __m128i a =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(e, _mm_set1_epi32(0x80)),
                                  _mm_and_si128(_mm_slli_epi32(e, 3), _mm_set1_epi32(0x40))),
                     _mm_and_si128(_mm_srli_epi32(e, 1), _mm_set1_epi32(0x30)));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    finish_pair(_mm_unpacklo_epi8(hi, lo), _mm_unpacklo_epi32(a, a), out + t * 8);
    finish_pair(_mm_unpackhi_epi8(hi, lo), _mm_unpackhi_epi32(a, a), out + t * 8 + 16);
  }
  return t;
}

int composite_sse2(const CompositeArgs& c, int i0, int i1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i low6 = _mm_set1_epi8(0x3F);
  const __m128i back = _mm_set1_epi8(char(c.backdrop));
  const __m128i bit0 = _mm_set1_epi8(kSpriteOpShadow);
  const __m128i bit1 = _mm_set1_epi8(kSpriteOpHighlight);
  const __m128i v64 = _mm_set1_epi8(64);
  const __m128i v128 = _mm_set1_epi8(char(128));
  int i = i0;
  for (; i + 16 <= i1; i += 16) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.a + i));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.b + i));
    const __m128i ps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.s + i));
    const __m128i ca = _mm_and_si128(pa, low6);
    const __m128i cb = _mm_and_si128(pb, low6);
    const __m128i cs = _mm_and_si128(ps, low6);
    // Opaque: non-zero. High priority: bit 7, i.e. negative as a signed byte.
    const __m128i ha = _mm_cmpgt_epi8(zero, pa);
    const __m128i hb = _mm_cmpgt_epi8(zero, pb);
    const __m128i hs = _mm_cmpgt_epi8(zero, ps);
    __m128i r = back;
    r = select128(_mm_cmpeq_epi8(pb, zero), r, cb);
    r = select128(_mm_cmpeq_epi8(pa, zero), r, ca);
    r = select128(_mm_cmpeq_epi8(ps, zero), r, cs);
    r = select128(hb, cb, r);
    r = select128(ha, ca, r);
    r = select128(hs, cs, r);
    if (c.shadow_highlight) {
      const __m128i op = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.ops + i));
      const __m128i covered = _mm_or_si128(_mm_or_si128(ha, hb), hs);
      const __m128i shadow_op = _mm_cmpeq_epi8(_mm_and_si128(op, bit0), bit0);
      const __m128i light_op = _mm_cmpeq_epi8(_mm_and_si128(op, bit1), bit1);
      const __m128i shadow = _mm_or_si128(_mm_andnot_si128(covered, ones), shadow_op);
      const __m128i add = _mm_or_si128(_mm_and_si128(_mm_andnot_si128(shadow, light_op), v128),
                                       _mm_andnot_si128(light_op, _mm_and_si128(shadow, v64)));
      r = _mm_add_epi8(r, add);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out + i), r);
  }
  return i;
}

// ---------------------------------------------------------------------------
// AVX2: eight tiles / sixty-four pixels a step.
//
// A step holds its tiles' name words one per 32-bit lane, in the order
// 0 1 4 5 | 2 3 6 7: byte unpacking works inside each 128-bit half, and
// this order makes the two unpacked results tiles 0-3 and tiles 4-7.

// Byte shuffles (the same in both halves).
#define QVL_HALVES(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)

// A gather merges into its destination under its mask, so one that
// reuses the last gather's register waits for that gather; with a full
// mask the compiler drops any zeroing of the destination, hence the
// instructions spelled out. `table` is the table the indices reach.
template <int kScale, typename Table>
__attribute__((target("avx2"), always_inline)) inline __m256i gather_avx2(const Table& table,
                                                                          __m256i index) {
  __m256i out, mask;
  asm("vpxor %0, %0, %0\n\t"
      "vpcmpeqd %1, %1, %1\n\t"
      "vpgatherdd %1, (%2, %3, %c5), %0"
      : "=&x"(out), "=&x"(mask)
      : "r"(&table[0]), "x"(index), "m"(table), "i"(kScale));
  return out;
}

// Expands eight tiles. `name`: name words (bits 15-0 of each lane, the rest
// zero); `row` / `row_flipped`: offset of the wanted pattern row in an
// unmirrored / vertically mirrored cell, per lane.
__attribute__((target("avx2"), always_inline)) inline void expand8_avx2(const u8* vram,
                                                                        __m256i name, __m256i row,
                                                                        __m256i row_flipped,
                                                                        __m128i count, u8* out) {
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  // Mirror bits moved into the lane's sign bit, which the blends test.
  const __m256 vflip = _mm256_castsi256_ps(_mm256_slli_epi32(name, 19));  // bit 12
  const __m256 hflip = _mm256_castsi256_ps(_mm256_slli_epi32(name, 20));  // bit 11
  const __m256i r = _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(row), _mm256_castsi256_ps(row_flipped), vflip));
  const __m256i address = _mm256_or_si256(
      _mm256_and_si256(_mm256_sll_epi32(name, count), _mm256_set1_epi32(0xFFFF)), r);
  const __m256i bits = gather_avx2<1>(*reinterpret_cast<const u8(*)[0x10000]>(vram), address);
  // A horizontally mirrored row reads its bytes backwards and each byte's
  // right pixel first.
  const __m256i reversed =
      _mm256_shuffle_epi8(bits, QVL_HALVES(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
  const __m256i p = _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(bits), _mm256_castsi256_ps(reversed), hflip));
  const __m256 left = _mm256_castsi256_ps(_mm256_and_si256(_mm256_srli_epi16(p, 4), low4));
  const __m256 right = _mm256_castsi256_ps(_mm256_and_si256(p, low4));
  __m256i first = _mm256_castps_si256(_mm256_blendv_ps(left, right, hflip));
  __m256i second = _mm256_castps_si256(_mm256_blendv_ps(right, left, hflip));
  // Priority and palette (name bits 15, 14-13) from the top nibble, looked
  // up over the lane's four bytes; `sign` keeps transparent pixels zero.
  const __m256i top = _mm256_shuffle_epi8(
      _mm256_srli_epi32(name, 12), QVL_HALVES(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
  const __m256i attr = _mm256_shuffle_epi8(
      QVL_HALVES(0, 0, 0x10, 0x10, 0x20, 0x20, 0x30, 0x30, char(0x80), char(0x80), char(0x90),
                 char(0x90), char(0xA0), char(0xA0), char(0xB0), char(0xB0)),
      top);
  first = _mm256_sign_epi8(_mm256_or_si256(first, attr), first);
  second = _mm256_sign_epi8(_mm256_or_si256(second, attr), second);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi8(first, second));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_unpackhi_epi8(first, second));
}

__attribute__((target("avx2"))) int expand_avx2(const u8* vram, const u32* cells, int tiles,
                                                int shift, u8* out) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m256i flip = _mm256_set1_epi32(int(flip_offset(shift)));
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  // Entries hold the name word byte-swapped in bits 15-0, the row above.
  const __m256i swap = QVL_HALVES(1, 0, -1, -1, 5, 4, -1, -1, 9, 8, -1, -1, 13, 12, -1, -1);
  int t = 0;
  for (; t + 8 <= tiles; t += 8) {
    const __m256i e = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + t)), order);
    const __m256i row = _mm256_srli_epi32(e, 16);
    expand8_avx2(vram, _mm256_shuffle_epi8(e, swap), row, _mm256_xor_si256(row, flip), count,
                 out + t * 8);
  }
  return t;
}

// Whole steps over consecutive big-endian name words: reads names up to
// the next multiple of eight tiles and writes as many pixels.
__attribute__((target("avx2"))) void expand_row_avx2(const u8* vram, const u8* names, int tiles,
                                                     u32 row, int shift, u8* out) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m256i rows = _mm256_set1_epi32(int(row));
  const __m256i rows_flipped = _mm256_set1_epi32(int(row ^ flip_offset(shift)));
  // Names 0 1 4 5 into the low half's lanes, 2 3 6 7 into the high half's.
  const __m256i order =
      _mm256_setr_epi8(1, 0, -1, -1, 3, 2, -1, -1, 9, 8, -1, -1, 11, 10, -1, -1, 5, 4, -1, -1, 7, 6,
                       -1, -1, 13, 12, -1, -1, 15, 14, -1, -1);
  for (int t = 0; t < tiles; t += 8) {
    const __m256i words = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + 2 * t)));
    expand8_avx2(vram, _mm256_shuffle_epi8(words, order), rows, rows_flipped, count, out + t * 8);
  }
}

// The loop reads the layers through locals: a store through `out` could
// otherwise alias the argument record and reload it every step.
template <bool kShadowHighlight>
__attribute__((target("avx2"))) int composite_avx2(const CompositeArgs& c, int i0, int i1) {
  const u8* const la = c.a;
  const u8* const lb = c.b;
  const u8* const ls = c.s;
  const u8* const lops = c.ops;
  u8* const out = c.out;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low6 = _mm256_set1_epi8(0x3F);
  const __m256i back = _mm256_set1_epi8(char(c.backdrop));
  const __m256i bit0 = _mm256_set1_epi8(kSpriteOpShadow);
  const __m256i bit1 = _mm256_set1_epi8(kSpriteOpHighlight);
  const __m256i v64 = _mm256_set1_epi8(64);
  const __m256i v128 = _mm256_set1_epi8(char(128));
  int i = i0;
  for (; i + 32 <= i1; i += 32) {
    const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(la + i));
    const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lb + i));
    const __m256i ps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ls + i));
    // Opaque pixels over the backdrop, then the high-priority ones: bit 7,
    // which only opaque pixels carry, is what a byte blend tests.
    __m256i r = back;
    r = _mm256_blendv_epi8(pb, r, _mm256_cmpeq_epi8(pb, zero));
    r = _mm256_blendv_epi8(pa, r, _mm256_cmpeq_epi8(pa, zero));
    r = _mm256_blendv_epi8(ps, r, _mm256_cmpeq_epi8(ps, zero));
    r = _mm256_blendv_epi8(r, pb, pb);
    r = _mm256_blendv_epi8(r, pa, pa);
    r = _mm256_blendv_epi8(r, ps, ps);
    r = _mm256_and_si256(r, low6);
    if (kShadowHighlight) {
      const __m256i op = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lops + i));
      const __m256i covered = _mm256_cmpgt_epi8(zero, _mm256_or_si256(_mm256_or_si256(pa, pb), ps));
      const __m256i shadow_op = _mm256_cmpeq_epi8(_mm256_and_si256(op, bit0), bit0);
      const __m256i light_op = _mm256_cmpeq_epi8(_mm256_and_si256(op, bit1), bit1);
      const __m256i shadow =
          _mm256_or_si256(_mm256_xor_si256(covered, _mm256_set1_epi8(-1)), shadow_op);
      const __m256i add =
          _mm256_or_si256(_mm256_and_si256(_mm256_andnot_si256(shadow, light_op), v128),
                          _mm256_andnot_si256(light_op, _mm256_and_si256(shadow, v64)));
      r = _mm256_add_epi8(r, add);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
  }
  return i;
}
#undef QVL_HALVES
#endif

#if defined(QVL_VDP_X86) && defined(__SSE2__)
// Eight pixels: indices widened to 32 bits and gathered from the table.
__attribute__((target("avx2"), always_inline)) inline void map_eight_avx2(const u8* in, u32* out,
                                                                          const int* table) {
  const __m256i idx = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      gather_avx2<4>(*reinterpret_cast<const u32(*)[256]>(table), idx));
}

// Thirty-two pixels a step, then eight; returns how many were done.
__attribute__((target("avx2"))) int map_palette_avx2(const u8* in, u32* out, int n,
                                                     const u32* table) {
  const int* t = reinterpret_cast<const int*>(table);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    map_eight_avx2(in + i, out + i, t);
    map_eight_avx2(in + i + 8, out + i + 8, t);
    map_eight_avx2(in + i + 16, out + i + 16, t);
    map_eight_avx2(in + i + 24, out + i + 24, t);
  }
  for (; i + 8 <= n; i += 8) map_eight_avx2(in + i, out + i, t);
  return i;
}
#endif

#if defined(QVL_VDP_X86) && defined(__SSE2__)
// Sixteen table bytes in both halves.
__attribute__((target("avx2"), always_inline)) inline __m256i sixteen(const u8* at) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// Whether two 256-entry tables hold the same colours.
__attribute__((target("avx2"), always_inline)) inline bool same_table_avx2(const u32* a,
                                                                           const u32* b) {
  __m256i diff = _mm256_setzero_si256();
#pragma GCC unroll 32
  for (int i = 0; i < 256; i += 8)
    diff = _mm256_or_si256(
        diff, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i))));
  return _mm256_testz_si256(diff, diff);
}

// Bytes of `yes` where `mask` has bit 7 set, else of `no`. Spelled out: the
// compiler otherwise turns the mask into a compare against zero first.
__attribute__((target("avx2"), always_inline)) inline __m256i blend_bytes(__m256i no, __m256i yes,
                                                                          __m256i mask) {
  __m256i r;
  asm("vpblendvb %3, %2, %1, %0" : "=x"(r) : "x"(no), "x"(yes), "x"(mask));
  return r;
}

// Thirty-two pixels a step from the byte planes, without gathers, while
// `table` is the one the planes describe; returns how many were done.
__attribute__((target("avx2"))) int map_palette_planes_avx2(const u8* in, u32* out, int n,
                                                            const u32* table,
                                                            const PalettePlanes& p) {
  if (!same_table_avx2(table, p.argb)) return 0;
  const __m256i rg0 = sixteen(p.red_green), rg1 = sixteen(p.red_green + 16);
  const __m256i rg2 = sixteen(p.red_green + 32), rg3 = sixteen(p.red_green + 48);
  const __m256i b0 = sixteen(p.blue), b1 = sixteen(p.blue + 16);
  const __m256i b2 = sixteen(p.blue + 32), b3 = sixteen(p.blue + 48);
  const __m256i dim = sixteen(p.levels), bright = sixteen(p.levels + 16);
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i bit3 = _mm256_set1_epi8(0x08);
  const __m256i bar = _mm256_set1_epi8(char(kPaletteBlackBar));
  // Byte unpacking stays inside each 128-bit half: the low half takes
  // pixels 0-3, 8-11, 16-19, 24-27 and the high half the others, so that
  // the unpacked results come out as pixels 0-7, 8-15, 16-23, 24-31.
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), order);
    // Colour: its low four bits pick within a row of sixteen, bits 4 and 5
    // (moved up to each byte's bit 7) pick the row.
    const __m256i lo = _mm256_and_si256(x, low4);
    const __m256i s4 = _mm256_slli_epi16(x, 3);
    const __m256i s5 = _mm256_slli_epi16(x, 2);
    const __m256i rg = blend_bytes(
        blend_bytes(_mm256_shuffle_epi8(rg0, lo), _mm256_shuffle_epi8(rg1, lo), s4),
        blend_bytes(_mm256_shuffle_epi8(rg2, lo), _mm256_shuffle_epi8(rg3, lo), s4), s5);
    const __m256i bl =
        blend_bytes(blend_bytes(_mm256_shuffle_epi8(b0, lo), _mm256_shuffle_epi8(b1, lo), s4),
                    blend_bytes(_mm256_shuffle_epi8(b2, lo), _mm256_shuffle_epi8(b3, lo), s4), s5);
    // Level: brightness bit 0 (index bit 6) becomes bit 3 of the shuffle
    // index, brightness bit 1 (index bit 7) picks the pair of level rows.
    // A shuffle reads only bits 3-0 and 7 of its index: the green bits
    // above red, and the red bits of the next byte shifted down below
    // green's, need no clearing (bit 3 of each component byte is clear).
    const __m256i half = _mm256_and_si256(_mm256_srli_epi16(x, 3), bit3);
    const __m256i ri = _mm256_or_si256(rg, half);
    const __m256i gi = _mm256_or_si256(_mm256_srli_epi16(rg, 4), half);
    const __m256i bi = _mm256_or_si256(bl, half);
    const __m256i r = blend_bytes(_mm256_shuffle_epi8(dim, ri), _mm256_shuffle_epi8(bright, ri), x);
    const __m256i g = blend_bytes(_mm256_shuffle_epi8(dim, gi), _mm256_shuffle_epi8(bright, gi), x);
    const __m256i b = blend_bytes(_mm256_shuffle_epi8(dim, bi), _mm256_shuffle_epi8(bright, bi), x);
    // Opaque up to the black bar; past it nothing.
    const __m256i a = _mm256_cmpeq_epi8(_mm256_max_epu8(x, bar), bar);
    const __m256i bg_lo = _mm256_unpacklo_epi8(b, g), bg_hi = _mm256_unpackhi_epi8(b, g);
    const __m256i ra_lo = _mm256_unpacklo_epi8(r, a), ra_hi = _mm256_unpackhi_epi8(r, a);
    __m256i* o = reinterpret_cast<__m256i*>(out + i);
    _mm256_storeu_si256(o, _mm256_unpacklo_epi16(bg_lo, ra_lo));
    _mm256_storeu_si256(o + 1, _mm256_unpackhi_epi16(bg_lo, ra_lo));
    _mm256_storeu_si256(o + 2, _mm256_unpacklo_epi16(bg_hi, ra_hi));
    _mm256_storeu_si256(o + 3, _mm256_unpackhi_epi16(bg_hi, ra_hi));
  }
  return i;
}
#endif

#if defined(QVL_VDP_X86) && defined(__SSE2__)
// ---------------------------------------------------------------------------
// AVX-512 with byte permutes: a permute looks up a whole 64-byte table.
#define QVL_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// Full-width permutes spelled with an all-ones zeroing mask (the same
// instruction): the plain intrinsics start from an "undefined" register that
// this compiler warns about.
QVL_VBMI inline __m512i permute_bytes(__m512i index, __m512i table) {
  return _mm512_maskz_permutexvar_epi8(~__mmask64(0), index, table);
}
QVL_VBMI inline __m512i permute_dwords(__m512i index, __m512i table) {
  return _mm512_maskz_permutexvar_epi32(__mmask16(0xFFFF), index, table);
}

QVL_VBMI inline bool same_table_avx512(const u32* a, const u32* b) {
  __m512i diff = _mm512_setzero_si512();
#pragma GCC unroll 16
  for (int i = 0; i < 256; i += 16)
    diff = _mm512_ternarylogic_epi32(diff, _mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i),
                                     0xF6);  // diff | (a ^ b)
  return _mm512_test_epi32_mask(diff, diff) == 0;
}

// Sixty-four pixels from the byte planes; in a partial step, pixels whose
// bit is clear in `keep` are neither read nor written.
template <bool kPartial>
QVL_VBMI inline void map64_vbmi(const u8* in, u32* out, __mmask64 keep, __m512i rg_plane,
                                __m512i b_plane, __m512i levels) {
  // Unpacking stays inside each 128-bit quarter: quarter q takes pixels
  // 4q-4q+3, 16+4q.., 32+4q.. and 48+4q.., so that the four unpacked
  // results are pixels 0-15, 16-31, 32-47 and 48-63.
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m512i x =
      permute_dwords(order, kPartial ? _mm512_maskz_loadu_epi8(keep, in) : _mm512_loadu_si512(in));
  // Stage one reads the colour (bits 5-0: all a byte permute looks at).
  const __m512i rg = permute_bytes(x, rg_plane);
  const __m512i bl = permute_bytes(x, b_plane);
  // Stage two: brightness x 8 + component, bits 4-0 of the index.
  const __m512i seven = _mm512_set1_epi8(7);
  const __m512i half = _mm512_and_si512(_mm512_srli_epi16(x, 3), _mm512_set1_epi8(0x18));
  const __m512i ri = _mm512_ternarylogic_epi32(rg, seven, half, 0xEA);  // (rg & 7) | half
  const __m512i gi = _mm512_ternarylogic_epi32(_mm512_srli_epi16(rg, 4), seven, half, 0xEA);
  const __m512i r = permute_bytes(ri, levels);
  const __m512i g = permute_bytes(gi, levels);
  const __m512i b = permute_bytes(_mm512_or_si512(bl, half), levels);
  // Opaque up to the black bar; past it nothing.
  const __m512i a =
      _mm512_movm_epi8(_mm512_cmple_epu8_mask(x, _mm512_set1_epi8(char(kPaletteBlackBar))));
  const __m512i bg_lo = _mm512_unpacklo_epi8(b, g), bg_hi = _mm512_unpackhi_epi8(b, g);
  const __m512i ra_lo = _mm512_unpacklo_epi8(r, a), ra_hi = _mm512_unpackhi_epi8(r, a);
  const __m512i q[4] = {_mm512_unpacklo_epi16(bg_lo, ra_lo), _mm512_unpackhi_epi16(bg_lo, ra_lo),
                        _mm512_unpacklo_epi16(bg_hi, ra_hi), _mm512_unpackhi_epi16(bg_hi, ra_hi)};
  for (int j = 0; j < 4; ++j) {
    if (kPartial)
      _mm512_mask_storeu_epi32(out + 16 * j, __mmask16(keep >> (16 * j)), q[j]);
    else
      _mm512_storeu_si512(out + 16 * j, q[j]);
  }
}

// The whole line from the byte planes while `table` is the one they
// describe; returns how many pixels were done (all or none).
QVL_VBMI int map_palette_vbmi(const u8* in, u32* out, int n, const u32* table,
                              const PalettePlanes& p) {
  if (!same_table_avx512(table, p.argb)) return 0;
  const __m512i rg = _mm512_loadu_si512(p.red_green);
  const __m512i bl = _mm512_loadu_si512(p.blue);
  const __m512i levels = _mm512_maskz_loadu_epi8(0xFFFFFFFFu, p.levels);
  int i = 0;
  for (; i + 64 <= n; i += 64) map64_vbmi<false>(in + i, out + i, 0, rg, bl, levels);
  if (i < n) map64_vbmi<true>(in + i, out + i, (__mmask64(1) << (n - i)) - 1, rg, bl, levels);
  return n;
}
#endif

void map_palette_plain(const u8* in, u32* out, int n, const u32* table) {
  for (int i = 0; i < n; ++i) out[i] = table[in[i]];
}

}  // namespace

int simd_level() { return g_level; }

int simd_set_level(int wanted) {
  g_level = wanted < kSimdPlain          ? kSimdPlain
            : wanted > g_supported_level ? g_supported_level
                                         : wanted;
  return g_level;
}

void simd_expand_cells(const u8* vram, const u32* cells, int tiles, int pattern_shift, u8* out) {
  int t = 0;
#if defined(QVL_VDP_X86) && defined(__SSE2__)
  if (g_level >= kSimdAvx2) t = expand_avx2(vram, cells, tiles, pattern_shift, out);
  if (g_level >= kSimdSse2)
    t += expand_sse2(vram, cells + t, tiles - t, pattern_shift, out + t * 8);
#endif
  expand_plain(vram, cells + t, tiles - t, pattern_shift, out + t * 8);
}

void simd_expand_row(const u8* vram, const u8* names, int tiles, u32 row, int pattern_shift,
                     u8* out) {
#if defined(QVL_VDP_X86) && defined(__SSE2__)
  if (g_level >= kSimdAvx2) {
    expand_row_avx2(vram, names, tiles, row, pattern_shift, out);
    return;
  }
#endif
  // The other levels take the names as cell entries.
  u32 cells[kRowTilesMax];
  if (tiles > kRowTilesMax) tiles = kRowTilesMax;
  for (int t = 0; t < tiles; ++t) {
    u16 raw;
    std::memcpy(&raw, names + 2 * t, 2);
    cells[t] = raw | row << 16;
  }
  simd_expand_cells(vram, cells, tiles, pattern_shift, out);
}

void simd_map_palette(const u8* in, u32* out, int n, const u32* table,
                      const PalettePlanes* planes) {
  int i = 0;
#if defined(QVL_VDP_X86) && defined(__SSE2__)
  if (g_level >= kSimdAvx512 && planes) i = map_palette_vbmi(in, out, n, table, *planes);
  if (g_level >= kSimdAvx2 && i < n) {
    if (planes) i = map_palette_planes_avx2(in, out, n, table, *planes);
    if (n - i >= 8) i += map_palette_avx2(in + i, out + i, n - i, table);
  }
#endif
  map_palette_plain(in + i, out + i, n - i, table);
}

void simd_composite(const CompositeArgs& c, int i0, int i1) {
  int i = i0;
#if defined(QVL_VDP_X86) && defined(__SSE2__)
  if (g_level >= kSimdAvx2)
    i = c.shadow_highlight ? composite_avx2<true>(c, i, i1) : composite_avx2<false>(c, i, i1);
  if (g_level >= kSimdSse2) i = composite_sse2(c, i, i1);
#endif
  composite_plain(c, i, i1);
}

}  // namespace vdp_detail
