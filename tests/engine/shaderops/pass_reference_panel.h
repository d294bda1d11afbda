// Running a flagged pass with bound lookup textures under every injected
// set, double-precision versions of the texture lookups, the curve
// textures the tests bake, and the colour-panel building blocks.
#pragma once

#include <algorithm>
#include <random>

#include "pass_reference.h"

namespace pass_test {

struct Texture {
  std::uint32_t unit, width, height, depth, target;
  std::vector<float> texels;  // RGBA

  const float* At(int x, int y = 0, int z = 0) const {
    return &texels[(std::size_t(z) * height * width + std::size_t(y) * width + x) * 4];
  }
};

// u and f of a linear lookup along n texels at coordinate a.
inline void Linear(double a, std::uint32_t n, int& i, double& f) {
  const double u = std::clamp(a * n - 0.5, 0.0, n - 1.01);
  i = int(u);
  f = u - std::floor(u);
}

inline Quad Tex1D(const Texture& t, double a) {
  int i;
  double f;
  Linear(a, t.width, i, f);
  Quad q;
  for (int c = 0; c < 4; ++c) q[c] = t.At(i)[c] + (double(t.At(i + 1)[c]) - t.At(i)[c]) * f;
  return q;
}

// Linear along the row, nearest row trunc(y x height).
inline Quad Tex2D(const Texture& t, double x, double y) {
  int i;
  double f;
  Linear(x, t.width, i, f);
  const int row = int(y * t.height);
  Quad q;
  for (int c = 0; c < 4; ++c) q[c] = t.At(i, row)[c] + (double(t.At(i + 1, row)[c]) - t.At(i, row)[c]) * f;
  return q;
}

inline Quad Tex3D(const Texture& t, double x, double y, double z) {
  int i[3];
  double f[3];
  Linear(x, t.width, i[0], f[0]);
  Linear(y, t.height, i[1], f[1]);
  Linear(z, t.depth, i[2], f[2]);
  Quad q;
  for (int c = 0; c < 4; ++c) {
    double zz[2];
    for (int dz = 0; dz < 2; ++dz) {
      double yy[2];
      for (int dy = 0; dy < 2; ++dy) {
        const double a = t.At(i[0], i[1] + dy, i[2] + dz)[c], b = t.At(i[0] + 1, i[1] + dy, i[2] + dz)[c];
        yy[dy] = a + (b - a) * f[0];
      }
      zz[dz] = yy[0] + (yy[1] - yy[0]) * f[1];
    }
    q[c] = zz[0] + (zz[1] - zz[0]) * f[2];
  }
  return q;
}

// The executor's power: 0 for a base at or below 0.
inline double Pow(double a, double b) { return a > 0 ? std::pow(a, b) : 0.0; }

// Curve-row lookup: the 2-D lookup at (x 0.999755859375 + 0.00048828125, row).
inline Quad L(const Texture& t, double x, double row) { return Tex2D(t, x * 0.999755859375 + 0.00048828125, row); }
inline double E(double v) { return Pow(v, 0.454545454545); }

// A 1024 x 16 curve texture (rows 0.0625, 0.125, 0.25, 0.5 and 0.75 are
// rows 1, 2, 4, 8 and 12); row r, component c at t = i / 1023 is
// curve(r, c, t).
template <class Curve>
Texture CurveTexture(std::uint32_t unit, const Curve& curve) {
  Texture t{unit, 1024, 16, 1, kShaderTexture2D, std::vector<float>(1024 * 16 * 4)};
  for (int r = 0; r < 16; ++r)
    for (int i = 0; i < 1024; ++i)
      for (int c = 0; c < 4; ++c) t.texels[(r * 1024 + i) * 4 + c] = float(curve(r, c, i / 1023.0));
  return t;
}

// Identity, gamma and step (a steep ramp from 0.2 to 0.8 over the middle)
// curves.
inline double Identity(double t) { return t; }
inline double Gamma(double t, double g) { return std::pow(t, g); }
inline double Step(double t) { return std::clamp((t - 0.4) / 0.2, 0.0, 1.0) * 0.6 + 0.2; }

inline Quad Px(Image& im, int x, int y) {
  const float* p = im.At(std::clamp(x, 0, int(im.width) - 1), std::clamp(y, 0, int(im.height) - 1));
  return Quad{p[0], p[1], p[2], p[3]};
}

inline void Fill(Image& im, std::mt19937& g, double lo, double hi) {
  std::uniform_real_distribution<double> u(lo, hi);
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x)
      for (int c = 0; c < 4; ++c) im.At(x, y)[c] = float(u(g));
}

inline double Dot3(const Quad& a, const Quad& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The portable set's texture samples set w = 1 (its stated difference from
// the vector sets); a pass that reads a curve from a texel's w is checked on
// the vector sets only while one of these is alive.
inline bool& VectorSetsOnlyFlag() {
  static bool only = false;
  return only;
}
struct VectorSetsOnly {
  VectorSetsOnly() { VectorSetsOnlyFlag() = true; }
  ~VectorSetsOnly() { VectorSetsOnlyFlag() = false; }
};

// Runs `name` with flags and textures over src under every injected set and
// compares with reference(x, y) within absolute + relative x (|want| + the
// pixel's largest |channel|: the passes mix channels after their powers);
// returns the worst difference over the bound.
inline double CheckFlagged(const char* name, Image& src, Variables& vars, std::vector<std::uint8_t> flags,
                           const std::vector<const Texture*>& textures,
                           const std::function<Quad(int, int)>& reference, double absolute, double relative = 0) {
  flags.resize(16);
  std::vector<Quad> want(std::size_t{src.width} * src.height);
  for (std::uint32_t y = 0; y < src.height; ++y)
    for (std::uint32_t x = 0; x < src.width; ++x) want[y * src.width + x] = reference(x, y);
  double worst = 0;
  for (const InjectedSet& set : InjectedSets()) {
    if (set.portable && VectorSetsOnlyFlag()) continue;
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(testing::Message() << name << " on " << set.name << ", " << src.width << "x" << src.height);
    for (const Texture* t : textures)
      EXPECT_TRUE(ex.BindTexture(t->unit, t->width, t->height, t->depth, t->target, 4, t->texels.data(), false));
    Image dst(src.width, src.height, ((src.width * 4 + 31) / 32) * 32, true);
    CMvString n(name[0] == '#' ? NameForKey(std::uint32_t(std::stoul(name + 1, nullptr, 16))).c_str() : name);
    EXPECT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &vars, true, 1, nullptr, 0, 0, flags.data(), 0));
    for (std::uint32_t y = 0; y < src.height; ++y)
      for (std::uint32_t x = 0; x < src.width; ++x)
        for (int c = 0; c < 4; ++c) {
          const Quad& q = want[y * src.width + x];
          const double w = q[c];
          const double big = std::max({std::abs(q[0]), std::abs(q[1]), std::abs(q[2])});
          const double d = std::abs(dst.At(x, y)[c] - w), b = absolute + relative * (std::abs(w) + big);
          worst = std::max(worst, d / b);
          if (!(d <= b)) {
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << dst.At(x, y)[c] << " vs " << w;
            return worst;
          }
        }
  }
  return worst;
}

// Every single flag of `count`, then the given combinations.
inline std::vector<std::vector<std::uint8_t>> FlagSets(int count, std::vector<std::vector<int>> combos) {
  std::vector<std::vector<std::uint8_t>> out{std::vector<std::uint8_t>(16, 0)};
  for (int k = 0; k < count; ++k) {
    out.emplace_back(16, 0);
    out.back()[k] = 1;
  }
  for (const auto& c : combos) {
    out.emplace_back(16, 0);
    for (int k : c) out.back()[k] = 1;
  }
  return out;
}

// A one-channel float mosaic over the test's memory.
struct Mosaic {
  std::uint32_t width, height;
  std::vector<float> pixels;
  std::unique_ptr<CMvComplexFrameBuffer> fb;
  Mosaic(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h + 16) {
    const u64 bytes = u64{w} * h * 4;
    auto* block = new CMvSharedBuffer(pixels.data(), bytes, bytes);
    const SFrameBufferFormat f(kFrameTypeIntensity, kPrecision32Float, kChannelOrderRGB, false, true, 0, w * 4);
    fb = std::make_unique<CMvComplexFrameBuffer>(block, w, h, f, 0);
    Drop(block);
  }
  double M(int x, int y) const {
    return pixels[std::size_t(std::clamp(y, 0, int(height) - 1)) * width + std::clamp(x, 0, int(width) - 1)];
  }
};

// Colour-panel building blocks in double.
inline Quad Remap(const Quad& p, const Quad& q) {
  const double mn = Min(Min(p[0], p[1]), p[2]), mx = Max(Max(p[0], p[1]), p[2]);
  const double qn = Min(Min(q[0], q[1]), q[2]), qx = Max(Max(q[0], q[1]), q[2]);
  Quad r;
  for (int c = 0; c < 4; ++c) r[c] = (p[c] - mn) * (qx - qn) / Max(mx - mn, 1e-10) + qn;
  return r;
}
inline double Extend(double v, double m) {
  const double o = v - Sat(v);
  return v < 0 ? m + (1 - m) * o : m * (1 + o);
}
// Saturation stage (flag 4 curve of t at row, component k; else flag 5).
inline Quad SaturationStage(Quad v, const std::vector<std::uint8_t>& f, const Quad& luma, double saturation,
                            const Texture& t, double row, int k) {
  const double Y = Dot3(v, luma);
  if (f[4]) {
    double rel = 0;
    for (int c = 0; c < 3; ++c) {
      const double d = v[c] - Y, room = d < 0 ? Y : 1 - Y;
      rel = Max(rel, std::abs(d) / Max(room, 1e-10));
    }
    const double s = L(t, rel, row)[k];
    for (int c = 0; c < 4; ++c) v[c] = s * (v[c] - Y) + Y;
  } else if (f[5]) {
    for (int c = 0; c < 4; ++c) v[c] = saturation * (v[c] - Y) + Y;
  }
  return v;
}
inline double Highlight(double v) { return Sat((v - 0.8) * 5); }

}  // namespace pass_test
