// Running one pass over a test image under an injected instruction set, and
// double-precision versions of the shared building blocks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "run_images.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/shader/shader_portable.h"
#include "tinctor/shaderops/shader_testing.h"

namespace pass_test {

using namespace run_test;
using Quad = std::array<double, 4>;

// A four-component pass variable from a quad.
inline void Set(Variables& v, const std::string& n, const Quad& q) { v.Set4(n, q[0], q[1], q[2], q[3]); }

struct InjectedSet {
  const char* name;
  std::vector<CpuFeature> features;
  bool portable = false;  // the plain per-lane set the vector sets follow
};

// SSE2 only, SSE4.1, AVX, AVX2 with FMA3 (those this processor lacks are
// skipped), and the portable set.
inline const std::vector<InjectedSet>& InjectedSets() {
  static const std::vector<InjectedSet> sets = {
      {"SSE2", {kCpuSSE2}},
      {"SSE4.1", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41}},
      {"AVX", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX}},
      {"AVX2+FMA3", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX, kCpuAVX2, kCpuFMA}},
      {"portable", {}, true},
  };
  return sets;
}

inline bool Inject(CMvCPUShaderExecutor& ex, const InjectedSet& set) {
  if (set.portable) {
    FillPortableShaderOpTable(ex.opTable);
    ex.roundDownFloor = 0;
    return true;
  }
  SMvCpuState s{};
  for (CpuFeature f : set.features) {
    if (!GetCpuState().detectedFeatures[0][f]) return false;
    s.effectiveFeatures[0][f] = s.detectedFeatures[0][f] = 1;
  }
  FillOpTableForTesting(ex, s);
  return true;
}

// Float semantics of the op table's max, min and clamp (NaN picks the
// second operand), in double.
inline double Max(double a, double b) { return a > b ? a : b; }
inline double Min(double a, double b) { return a < b ? a : b; }
inline double Sat(double a) { return Min(Max(a, 0.0), 1.0); }
inline double Frc(double a) { return a - std::floor(a); }

inline Quad Hls(const Quad& p) {
  const double M = Sat(Max(Max(p[0], p[1]), p[2])), m = Sat(Min(Min(p[0], p[1]), p[2]));
  const double D = Max(M - m, 1e-10), s = M + m;
  const double inv = 1 / D;
  const double q[3] = {Sat(p[0]), Sat(p[1]), Sat(p[2])};
  const double hR = (q[1] - q[2]) * inv / 6, hG = (q[2] - q[0]) * inv / 6 + 1.0 / 3, hB = (q[0] - q[1]) * inv / 6 + 2.0 / 3;
  const double L = s * 0.5;
  const double S = 0.5 - L >= 0 ? D * (1 / s) : D * (1 / (2.000001 - s));
  double h = hB;
  if (p[0] - M >= 0) h = hR;
  if (p[1] - M >= 0) h = hG;
  return {Frc(h), L, S, 0};
}

inline double RangeMask(const Quad& hls, const Quad& mid, const Quad& tol, const Quad& oot) {
  double f = 1;
  for (int k = 0; k < 3; ++k) {
    double d = std::abs(hls[k] - mid[k]);
    if (k == 0) d = Min(std::abs(d - 1), d);
    f *= Sat((tol[k] - d) * oot[k]);
  }
  return f;
}

// Zone colours of (H, L, S) shifted by the zone vectors.
inline std::array<Quad, 4> Recompose(const Quad& hls, const Quad& sh, const Quad& sl, const Quad& ss) {
  std::array<Quad, 4> out{};
  const double centres[4] = {0.5, 1.0 / 3, 2.0 / 3, 0}, slopes[4] = {6, -6, -6, 6}, icpt[4] = {-1, 2, 2, -1};
  for (int k = 0; k < 4; ++k) {
    const double L4 = Sat(hls[1] + sl[k]), S4 = Sat(hls[2] + ss[k]), H4 = Frc(hls[0] + sh[k]);
    const double m2 = L4 < 0.5 ? L4 * (1 + S4) : L4 + S4 - L4 * S4;
    const double m1 = 2 * L4 - m2;
    for (int c = 0; c < 4; ++c) {
      const double w = Sat(std::abs(H4 - centres[c]) * slopes[c] + icpt[c]);
      out[k][c] = w * m2 + (1 - w) * m1;
    }
  }
  return out;
}

inline Quad NeighbourAverage(Image& im, int x, int y, double center, double side, double corner, double invSum) {
  Quad n{};
  const int w = im.width, h = im.height;
  auto at = [&](int dx, int dy, int c) {
    return double(im.At(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1))[c]);
  };
  for (int c = 0; c < 4; ++c)
    n[c] = invSum * (center * at(0, 0, c) + corner * (at(-1, -1, c) + at(1, -1, c) + at(-1, 1, c) + at(1, 1, c)) +
                     side * (at(-1, 0, c) + at(1, 0, c) + at(0, -1, c) + at(0, 1, c)));
  return n;
}

// A name whose case-blind key is `key`, for passes the table knows by key
// alone: a prefix and four bytes that steer the CRC register onto the key
// (bytes that upper-casing leaves alone).
inline std::string NameForKey(std::uint32_t key) {
  std::uint32_t table[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  auto run = [&](std::uint32_t crc, const std::string& s) {
    for (unsigned char b : s) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
  };
  for (int n = 0; n < 100000; ++n) {
    const std::string prefix = "KEY" + std::to_string(n);
    const std::uint32_t r = run(0xFFFFFFFFu, prefix);
    std::uint32_t c = key;
    for (int i = 0; i < 4; ++i) {
      std::uint32_t j = 0;
      while ((table[j] >> 24) != (c >> 24)) ++j;
      c = ((c ^ table[j]) << 8) | j;
    }
    const std::uint32_t bytes = c ^ r;
    std::string tail;
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes >> (8 * i));
      ok = ok && b != 0 && !(b >= 'a' && b <= 'z');
      tail += static_cast<char>(b);
    }
    if (ok && run(0xFFFFFFFFu, prefix + tail) == key) return prefix + tail;
  }
  return "";
}

// Runs pass `name` over src under every injected set and compares each
// pixel with reference(x, y) within bound; returns the worst difference.
inline double CheckPass(const char* name, Image& src, Variables& vars,
                        const std::function<Quad(int, int)>& reference, double bound) {
  double worst = 0;
  std::vector<Quad> want(std::size_t{src.width} * src.height);
  for (std::uint32_t y = 0; y < src.height; ++y)
    for (std::uint32_t x = 0; x < src.width; ++x) want[y * src.width + x] = reference(x, y);
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(testing::Message() << name << " on " << set.name << ", " << src.width << "x" << src.height);
    Image dst(src.width, src.height, ((src.width * 4 + 31) / 32) * 32, true);
    // "#xxxxxxxx": the pass known by that key.
    CMvString n(name[0] == '#' ? NameForKey(std::uint32_t(std::stoul(name + 1, nullptr, 16))).c_str() : name);
    EXPECT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &vars, true, 1, nullptr, 0, 0, nullptr, 0));
    for (std::uint32_t y = 0; y < src.height; ++y)
      for (std::uint32_t x = 0; x < src.width; ++x)
        for (int c = 0; c < 4; ++c) {
          const double d = std::abs(dst.At(x, y)[c] - want[y * src.width + x][c]);
          worst = std::max(worst, d);
          if (!(d <= bound)) {
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << dst.At(x, y)[c] << " vs "
                          << want[y * src.width + x][c];
            return worst;
          }
        }
  }
  return worst;
}

}  // namespace pass_test
