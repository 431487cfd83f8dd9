// Present-time colour model: re-colours the console's DAC levels through a
// 512-entry table that models a display. The raw framebuffer is never touched.
#pragma once
#include "runtime/common/types.h"

enum ColorModelKind : int { kColorRaw = 0, kColorCrt, kColorTrinitron, kColorComposite, kColorLinear };

struct ColorModel {
  u32 entry[512];  // index R | G << 3 | B << 6 (DAC level indexes)
};

extern const u8 kDacLevels[8];

bool color_model_parse(const char* text, int* kind_out);
void color_model_build(ColorModel* table, int kind, double extra);
void color_model_apply(const ColorModel* table, const u32* src, u32* dst, int width, int height,
                       int stride);
int dac_level_nearest(u8 value);

struct Mat3 {
  double m[3][3];
};
struct Chromaticity {
  double rx, ry, gx, gy, bx, by, wx, wy;
};
Mat3 rgb_to_xyz_matrix(const Chromaticity& c);
Mat3 bradford_adapt(double src_wx, double src_wy, double dst_wx, double dst_wy);
Mat3 matrix3_invert(const Mat3& a);
Mat3 color_model_matrix(const Chromaticity& src, const Chromaticity& dst);
// sRGB transfer of a linear value, as an 8-bit channel.
u8 srgb_encode8(double v);
