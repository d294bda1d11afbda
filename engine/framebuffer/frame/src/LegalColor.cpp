// The NTSC legal-colour limit and the HSL colour model.
#include <cmath>

#include "tinctor/frame/MvSimpleFrameBuffer.h"

namespace {
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
}  // namespace

bool IsLegalNTSCColor(float c[4]) {
  const float R = c[0], G = c[1], B = c[2];
  const float Y = 0.2989f * R + 0.5866f * G + 0.1144f * B;
  float I = 0.5959f * R - 0.2741f * G - 0.3218f * B;
  float Q = 0.2113f * R - 0.5227f * G + 0.3113f * B;
  const float K = std::sqrt(I * I + Q * Q);
  const float L = (Y * 660.0f + 53.55f) / 7.14f * 2.0f;
  // The ceiling tapers at both ends: black has L = 15 and a limit of 55, white has L near 199.9
  // and a limit near 0.1.
  const float limit = std::fmin(100.0f, std::fmin(L + 40.0f, 200.0f - L));
  const float amplitude = K * 185.232f;
  if (limit >= amplitude) return true;
  // Pure red has an amplitude near 117 against a limit of 100, so s is about 0.85 and the result
  // about (0.90, 0.04, 0.04).
  const float s = limit / amplitude;
  I *= s;
  Q *= s;
  c[0] = Clamp01(Y + 0.9564f * I + 0.6211f * Q);
  c[1] = Clamp01(Y - 0.2717f * I - 0.6484f * Q);
  c[2] = Clamp01(Y - 1.1052f * I + 1.7024f * Q);
  c[3] = Clamp01(c[3]);
  return false;
}

// True means no pixel was changed, which includes a buffer without data.
bool CMvSimpleFrameBuffer::LimitToLegalColors() {
  if (!rows || !GetConstData()) return true;
  bool unchanged = true;
  const u32 bpp = GetBytesPerPixel();
  const bool rgb = GetChannelOrder() == kChannelOrderRGB;
  for (u32 y = 0; y < GetHeight(); ++y) {
    u8* row = rows[y];
    for (u32 x = 0; x < GetWidth(); ++x) {
      // Only the pixel's own bytes: three where there is no alpha.
      u8* p = row + u64(x) * bpp;
      float c[4] = {(rgb ? p[0] : p[2]) / 255.0f, p[1] / 255.0f, (rgb ? p[2] : p[0]) / 255.0f,
                    bpp == 4 ? p[3] / 255.0f : 1.0f};
      if (IsLegalNTSCColor(c)) continue;
      // FloatToColor puts red in the low byte whatever the buffer's order, so the writes below
      // pick the positions. Alpha is not written back.
      const u32 v = FloatToColor(c);
      p[rgb ? 0 : 2] = u8(v);
      p[1] = u8(v >> 8);
      p[rgb ? 2 : 0] = u8(v >> 16);
      unchanged = false;
    }
  }
  return unchanged;
}

void RGBToHSL(const float rgb[3], float& hue, float& lightness, float& saturation) {
  const float R = Clamp01(rgb[0]), G = Clamp01(rgb[1]), B = Clamp01(rgb[2]);
  const float mx = std::fmax(R, std::fmax(G, B)), mn = std::fmin(R, std::fmin(G, B));
  lightness = (mx + mn) / 2.0f;
  // Near-grey pixels have no usable hue, and the divisions below would blow up on so small a
  // spread.
  if (!(mx - mn > 1e-6f)) {
    saturation = 0.0f;
    hue = 0.0f;
    return;
  }
  saturation = lightness <= 0.5f ? (mx - mn) / (mx + mn) : (mx - mn) / (2.0f - mx - mn);
  const float k = 60.0f / (mx - mn);
  if (mx - R < 1e-6f) hue = (G - B) * k;
  else if (mx - G < 1e-6f) hue = (B - R) * k + 120.0f;
  else hue = (R - G) * k + 240.0f;
  if (hue >= 360.0f) hue -= 360.0f;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, stored as 330.
  if (hue < 0.0f) hue += 360.0f;
}

// A trapezoid over the hue circle: it climbs from m1 to m2 by 60 degrees, holds to 180, falls back
// by 240 and then rests at m1. The wrap is needed because HSLToRGB passes hues shifted by 120
// either way.
float HueToChannel(float m1, float m2, float hue) {
  float h = std::fmod(hue, 360.0f);
  if (h < 0.0f) h += 360.0f;
  if (h < 60.0f) return m1 + (m2 - m1) * h / 60.0f;
  if (h < 180.0f) return m2;
  if (h < 240.0f) return m1 + (m2 - m1) * (240.0f - h) / 60.0f;
  return m1;
}

void HSLToRGB(float rgb[3], float hue, float lightness, float saturation) {
  const float m2 = lightness <= 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
  if (saturation == 0.0f) {
    rgb[0] = rgb[1] = rgb[2] = lightness;
    return;
  }
  // For hue 0, lightness 0.5 and saturation 1, m2 is 1 and m1 is 0; the channels read the curve at
  // 120, 0 and 240 and give pure red.
  const float m1 = 2.0f * lightness - m2;
  rgb[0] = HueToChannel(m1, m2, hue + 120.0f);
  rgb[1] = HueToChannel(m1, m2, hue);
  rgb[2] = HueToChannel(m1, m2, hue - 120.0f);
}
