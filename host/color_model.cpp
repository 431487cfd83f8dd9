/*
 * Turns the console's 3-bit-per-channel colours into display colours through a 512-entry table,
 * and applies that table to an ARGB frame. color_model_build fills the table once per model. Raw
 * copies the DAC levels as they are. Linear re-encodes a 2.2 power curve. The display kinds take a
 * gamma curve, gain and lift, then convert primaries to sRGB through XYZ. color_model_apply snaps
 * each 8-bit channel to its nearest DAC index through kNearest and reads the table entry.
 */
#include "host/color_model.h"

#include <cmath>
#include <cstring>

// Index n (0-7) is a channel's DAC level; each table entry combines one index per channel.
const u8 kDacLevels[8] = {0, 49, 87, 119, 146, 174, 206, 255};

namespace {

// Row-by-column product, so a vector times mul(a, b) is transformed by b first and then by a.
Mat3 mul(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

void mul_vec(const Mat3& a, const double v[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a.m[i][0] * v[0] + a.m[i][1] * v[1] + a.m[i][2] * v[2];
}

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

struct DisplayParams {
  Chromaticity prim;
  double gamma;
  double gain;
  double lift;
};

// Its white point equals the white in every display_params entry, so color_model_build never takes
// the Bradford step.
const Chromaticity kSrgb = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};

// An unknown kind gets the CRT parameters.
DisplayParams display_params(int kind) {
  switch (kind) {
    case kColorTrinitron:
      return {{0.625, 0.34, 0.28, 0.595, 0.155, 0.07, 0.3127, 0.329}, 2.4, 1.0, 0.006};
    case kColorComposite:
      return {{0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329}, 2.2, 0.92, 0.02};
    case kColorCrt:
    default:
      return {{0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329}, 2.4, 0.95, 0.01};
  }
}

// Alpha is always opaque; red sits in bits 16-23, matching how color_model_apply reads pixels.
u32 pack(u8 r, u8 g, u8 b) { return 0xFF000000u | (u32(r) << 16) | (u32(g) << 8) | b; }

// Nearest DAC level for every 8-bit value; built once, so applying the model
// costs a table read per channel.
struct NearestTable {
  u8 idx[256];
  // Example: 68 is 19 from both 49 and 87, so it maps to index 1.
  NearestTable() {
    for (int v = 0; v < 256; ++v) {
      int best = 0;
      int best_d = 1 << 30;
      for (int i = 0; i < 8; ++i) {
        int d = std::abs(v - int(kDacLevels[i]));
        if (d < best_d) {  // strict: a tie keeps the lower level
          best_d = d;
          best = i;
        }
      }
      idx[v] = u8(best);
    }
  }
};
const NearestTable kNearest;

}  // namespace

// The names' positions match ColorModelKind's values; *kind_out is left unchanged when nothing
// matches.
bool color_model_parse(const char* text, int* kind_out) {
  if (!text) return false;
  static const char* const names[5] = {"raw", "crt", "trinitron", "composite", "linear"};
  for (int i = 0; i < 5; ++i)
    if (std::strcmp(text, names[i]) == 0) {
      *kind_out = i;
      return true;
    }
  return false;
}

int dac_level_nearest(u8 value) { return kNearest.idx[value]; }

u8 srgb_encode8(double v) {
  // The exponent is 1/2.4. Example: 0.5 gives 0.7354, times 255 plus 0.5 truncates to 188.
  double e = (v <= 0.0031308) ? 12.92 * v : 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
  e = clamp01(e);
  return u8(int(e * 255.0 + 0.5));
}

Mat3 rgb_to_xyz_matrix(const Chromaticity& c) {
  // Columns: the primaries' XYZ with Y = 1, then scaled so that white maps to
  // the white point with Y = 1.
  const double xs[3] = {c.rx, c.gx, c.bx};
  const double ys[3] = {c.ry, c.gy, c.by};
  Mat3 p{};
  for (int j = 0; j < 3; ++j) {
    p.m[0][j] = xs[j] / ys[j];
    p.m[1][j] = 1.0;
    p.m[2][j] = (1.0 - xs[j] - ys[j]) / ys[j];
  }
  const double w[3] = {c.wx / c.wy, 1.0, (1.0 - c.wx - c.wy) / c.wy};
  // s solves p·s = w: the column weights that make full red, green and blue sum to the white
  // point.
  double s[3];
  mul_vec(matrix3_invert(p), w, s);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p.m[i][j] *= s[j];
  return p;
}

Mat3 matrix3_invert(const Mat3& a) {
  const double(*m)[3] = a.m;
  double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Mat3 r{};
  // A singular matrix yields all zeros, and every colour converted through it becomes zero.
  if (det == 0.0) return r;
  double inv = 1.0 / det;
  r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
  r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
  r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
  r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
  r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
  r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
  r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
  return r;
}

// Maps both whites through b, scales each component by the destination-to-source ratio, then maps
// back through b's inverse.
Mat3 bradford_adapt(double swx, double swy, double dwx, double dwy) {
  const Mat3 b = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  const double sw[3] = {swx / swy, 1.0, (1.0 - swx - swy) / swy};
  const double dw[3] = {dwx / dwy, 1.0, (1.0 - dwx - dwy) / dwy};
  double sc[3], dc[3];
  mul_vec(b, sw, sc);
  mul_vec(b, dw, dc);
  Mat3 d{};
  for (int i = 0; i < 3; ++i) d.m[i][i] = dc[i] / sc[i];
  return mul(matrix3_invert(b), mul(d, b));
}

Mat3 color_model_matrix(const Chromaticity& src, const Chromaticity& dst) {
  Mat3 to_xyz = rgb_to_xyz_matrix(src);
  Mat3 from_xyz = matrix3_invert(rgb_to_xyz_matrix(dst));
  // Exact comparison; equal whites skip adaptation entirely.
  if (src.wx != dst.wx || src.wy != dst.wy)
    to_xyz = mul(bradford_adapt(src.wx, src.wy, dst.wx, dst.wy), to_xyz);
  return mul(from_xyz, to_xyz);
}

void color_model_build(ColorModel* t, int kind, double extra) {
  extra = clamp01(extra);
  // A raw kind or any out-of-range kind gives the unmodified DAC levels.
  if (kind == kColorRaw || kind < 0 || kind > kColorLinear) {
    for (int i = 0; i < 512; ++i)
      t->entry[i] = pack(kDacLevels[i & 7], kDacLevels[(i >> 3) & 7], kDacLevels[(i >> 6) & 7]);
    return;
  }
  if (kind == kColorLinear) {
    u8 enc[8];
    for (int n = 0; n < 8; ++n) enc[n] = srgb_encode8(std::pow(n / 7.0, 2.2));
    for (int i = 0; i < 512; ++i) t->entry[i] = pack(enc[i & 7], enc[(i >> 3) & 7], enc[(i >> 6) & 7]);
    return;
  }
  DisplayParams dp = display_params(kind);
  const Mat3 m = color_model_matrix(dp.prim, kSrgb);
  const double gamma = dp.gamma + extra;
  double lin[8];
  for (int n = 0; n < 8; ++n) {
    // Gain is applied after the curve and capped at 1. `extra` (clamped to 0..1) adds to the
    // gamma, which darkens the mid levels.
    double v = std::pow(n / 7.0, gamma) * dp.gain;
    lin[n] = v > 1.0 ? 1.0 : v;
  }
  for (int i = 0; i < 512; ++i) {
    const double rgb[3] = {lin[i & 7], lin[(i >> 3) & 7], lin[(i >> 6) & 7]};
    double o[3];
    mul_vec(m, rgb, o);
    u8 c[3];
    // Lift raises black. Example: composite's 0.02 turns level 0 into 39 on every channel.
    for (int k = 0; k < 3; ++k) c[k] = srgb_encode8(clamp01(o[k]) * (1.0 - dp.lift) + dp.lift);
    t->entry[i] = pack(c[0], c[1], c[2]);
  }
}

void color_model_apply(const ColorModel* t, const u32* src, u32* dst, int width, int height,
                       int stride) {
  for (int y = 0; y < height; ++y) {
    // src and dst share one stride. Each pixel is read before its own position is written, so src
    // may equal dst.
    const u32* s = src + std::size_t(y) * std::size_t(stride);
    u32* d = dst + std::size_t(y) * std::size_t(stride);
    for (int x = 0; x < width; ++x) {
      u32 p = s[x];
      // Input alpha is ignored; the result is always one of the 512 table entries.
      unsigned idx = kNearest.idx[(p >> 16) & 0xFF] | (kNearest.idx[(p >> 8) & 0xFF] << 3) |
                     (kNearest.idx[p & 0xFF] << 6);
      d[x] = t->entry[idx & 511];
    }
  }
}
