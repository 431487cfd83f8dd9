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
    __m128i a = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(e, _mm_set1_epi32(0x80)),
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
// AVX2: eight tiles / thirty-two pixels a step.

__attribute__((target("avx2"))) int expand_avx2(const u8* vram, const u32* cells, int tiles,
                                                int shift, u8* out) {
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i mirror = _mm256_set1_epi8(char(kMirrorBit));
  const __m256i keep = _mm256_set1_epi8(char(~kMirrorBit));
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m256i flip = _mm256_set1_epi32(int(flip_offset(shift)));
  const __m256i byte0 = _mm256_set1_epi32(0xFF);
  const __m256i byte1 = _mm256_set1_epi32(0xFF00);
  const __m256i word0 = _mm256_set1_epi32(0xFFFF);
  const __m256i vflip_bit = _mm256_set1_epi32(0x10);
  // Byte shuffles within each 128-bit lane: spread the attribute bytes of
  // a lane's four tiles (bytes 0, 4, 8, 12) over two tiles' pixels each,
  // and mirror each eight-pixel group.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 8, 8, 8, 8,
                                          8, 8, 8, 8, 12, 12, 12, 12, 12, 12, 12, 12);
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                           6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  int t = 0;
  for (; t + 8 <= tiles; t += 8) {
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + t));
    const __m256i name = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(e, 8), byte1),
                                         _mm256_and_si256(_mm256_srli_epi32(e, 8), byte0));
    const __m256i vflip = _mm256_cmpeq_epi32(_mm256_and_si256(e, vflip_bit), vflip_bit);
    const __m256i row = _mm256_xor_si256(_mm256_srli_epi32(e, 16), _mm256_and_si256(vflip, flip));
    const __m256i address =
        _mm256_or_si256(_mm256_and_si256(_mm256_sll_epi32(name, count), word0), row);
    // Plain loads: a gather instruction is no faster here, and much slower
    // on processors that microcode it.
    alignas(32) u32 at_address[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at_address), address);
    u32 p[8];
    for (int k = 0; k < 8; ++k) std::memcpy(p + k, vram + at_address[k], 4);
    const __m256i rows = _mm256_setr_epi32(int(p[0]), int(p[1]), int(p[2]), int(p[3]), int(p[4]),
                                           int(p[5]), int(p[6]), int(p[7]));
    const __m256i at = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(e, _mm256_set1_epi32(0x80)),
                        _mm256_and_si256(_mm256_slli_epi32(e, 3), _mm256_set1_epi32(0x40))),
        _mm256_and_si256(_mm256_srli_epi32(e, 1), _mm256_set1_epi32(0x30)));
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(rows, 4), low4);
    const __m256i lo = _mm256_and_si256(rows, low4);
    // unpack works per lane: lane 0 holds tiles 0-3, lane 1 tiles 4-7.
    const __m256i plo = _mm256_unpacklo_epi8(hi, lo);  // tiles 0, 1 | 4, 5
    const __m256i phi = _mm256_unpackhi_epi8(hi, lo);  // tiles 2, 3 | 6, 7
    const __m256i halves[2][2] = {
        {_mm256_permute2x128_si256(plo, phi, 0x20),
         _mm256_shuffle_epi8(_mm256_permute2x128_si256(at, at, 0x00), spread)},
        {_mm256_permute2x128_si256(plo, phi, 0x31),
         _mm256_shuffle_epi8(_mm256_permute2x128_si256(at, at, 0x11), spread)}};
    for (int h = 0; h < 2; ++h) {
      __m256i px = halves[h][0];
      __m256i a = halves[h][1];
      const __m256i flipped = _mm256_cmpeq_epi8(_mm256_and_si256(a, mirror), mirror);
      px = _mm256_blendv_epi8(px, _mm256_shuffle_epi8(px, reverse), flipped);
      a = _mm256_and_si256(a, keep);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t * 8 + 32 * h),
                          _mm256_or_si256(px, _mm256_andnot_si256(_mm256_cmpeq_epi8(px, zero), a)));
    }
  }
  return t;
}

__attribute__((target("avx2"))) int composite_avx2(const CompositeArgs& c, int i0, int i1) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low6 = _mm256_set1_epi8(0x3F);
  const __m256i back = _mm256_set1_epi8(char(c.backdrop));
  const __m256i bit0 = _mm256_set1_epi8(kSpriteOpShadow);
  const __m256i bit1 = _mm256_set1_epi8(kSpriteOpHighlight);
  const __m256i v64 = _mm256_set1_epi8(64);
  const __m256i v128 = _mm256_set1_epi8(char(128));
  int i = i0;
  for (; i + 32 <= i1; i += 32) {
    const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.a + i));
    const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.b + i));
    const __m256i ps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.s + i));
    const __m256i ca = _mm256_and_si256(pa, low6);
    const __m256i cb = _mm256_and_si256(pb, low6);
    const __m256i cs = _mm256_and_si256(ps, low6);
    const __m256i ha = _mm256_cmpgt_epi8(zero, pa);
    const __m256i hb = _mm256_cmpgt_epi8(zero, pb);
    const __m256i hs = _mm256_cmpgt_epi8(zero, ps);
    __m256i r = back;
    r = _mm256_blendv_epi8(cb, r, _mm256_cmpeq_epi8(pb, zero));
    r = _mm256_blendv_epi8(ca, r, _mm256_cmpeq_epi8(pa, zero));
    r = _mm256_blendv_epi8(cs, r, _mm256_cmpeq_epi8(ps, zero));
    r = _mm256_blendv_epi8(r, cb, hb);
    r = _mm256_blendv_epi8(r, ca, ha);
    r = _mm256_blendv_epi8(r, cs, hs);
    if (c.shadow_highlight) {
      const __m256i op = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.ops + i));
      const __m256i covered = _mm256_or_si256(_mm256_or_si256(ha, hb), hs);
      const __m256i shadow_op = _mm256_cmpeq_epi8(_mm256_and_si256(op, bit0), bit0);
      const __m256i light_op = _mm256_cmpeq_epi8(_mm256_and_si256(op, bit1), bit1);
      const __m256i shadow =
          _mm256_or_si256(_mm256_xor_si256(covered, _mm256_set1_epi8(-1)), shadow_op);
      const __m256i add =
          _mm256_or_si256(_mm256_and_si256(_mm256_andnot_si256(shadow, light_op), v128),
                          _mm256_andnot_si256(light_op, _mm256_and_si256(shadow, v64)));
      r = _mm256_add_epi8(r, add);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out + i), r);
  }
  return i;
}
#endif

#if defined(QVL_VDP_X86) && defined(__SSE2__)
// Sixteen pixels a step, two gathers of eight; returns how many were done.
__attribute__((target("avx2"))) int map_palette_avx2(const u8* in, u32* out, int n, const u32* table) {
  const int* t = reinterpret_cast<const int*>(table);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i idx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m256i lo = _mm256_i32gather_epi32(t, _mm256_cvtepu8_epi32(idx), 4);
    const __m256i hi = _mm256_i32gather_epi32(t, _mm256_cvtepu8_epi32(_mm_srli_si128(idx, 8)), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), hi);
  }
  return i;
}
#endif

void map_palette_plain(const u8* in, u32* out, int n, const u32* table) {
  for (int i = 0; i < n; ++i) out[i] = table[in[i]];
}

}  // namespace

int simd_level() { return g_level; }

int simd_set_level(int wanted) {
  g_level = wanted < kSimdPlain ? kSimdPlain : wanted > g_supported_level ? g_supported_level : wanted;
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

void simd_map_palette(const u8* in, u32* out, int n, const u32* table) {
  int i = 0;
#if defined(QVL_VDP_X86) && defined(__SSE2__)
  if (g_level >= kSimdAvx2) i = map_palette_avx2(in, out, n, table);
#endif
  map_palette_plain(in + i, out + i, n - i, table);
}

void simd_composite(const CompositeArgs& c, int i0, int i1) {
  int i = i0;
#if defined(QVL_VDP_X86) && defined(__SSE2__)
  if (g_level >= kSimdAvx2) i = composite_avx2(c, i, i1);
  if (g_level >= kSimdSse2) i = composite_sse2(c, i, i1);
#endif
  composite_plain(c, i, i1);
}

}  // namespace vdp_detail
