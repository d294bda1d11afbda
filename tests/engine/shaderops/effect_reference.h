// Runs of one or more effect passes over a test image, with extra textures
// bound beforehand, against a double-precision reference; clamped taps.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pass_reference.h"

namespace effect_test {

using namespace pass_test;

// Pixel (x, y) of an image with the coordinates clamped to it.
inline Quad At(Image& im, int x, int y) {
  const float* p = im.At(std::clamp(x, 0, int(im.width) - 1), std::clamp(y, 0, int(im.height) - 1));
  return Quad{p[0], p[1], p[2], p[3]};
}

// A float RGBA image with components uniform in [lo, hi).
inline Image RandomImage(std::uint32_t w, std::uint32_t h, std::uint32_t seed, float lo, float hi) {
  Image im(w, h, ((w * 4 + 31) / 32) * 32, true);
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) im.At(x, y)[c] = u(g);
  return im;
}

// The rows of an image packed tightly, for binding as a texture.
inline std::vector<float> Packed(Image& im) {
  std::vector<float> v;
  for (std::uint32_t y = 0; y < im.height; ++y) v.insert(v.end(), im.At(0, y), im.At(0, y) + 4 * im.width);
  return v;
}

// The fixtures every pass runs on: 16x16, 24x10, 1x1, and 40x24 (whose
// interior blocks read whole rows).
inline const std::vector<std::pair<std::uint32_t, std::uint32_t>>& Sizes() {
  static const std::vector<std::pair<std::uint32_t, std::uint32_t>> s = {{16, 16}, {24, 10}, {1, 1}, {40, 24}};
  return s;
}

inline CMvString PassName(const std::string& name) {
  // "#xxxxxxxx": the pass known by that key.
  return CMvString(name[0] == '#' ? NameForKey(std::uint32_t(std::stoul(name.substr(1), nullptr, 16))).c_str()
                                  : name.c_str());
}

struct RunOptions {
  std::function<void(CMvCPUShaderExecutor&)> bind;  // before the run
  bool inPlace = false;                             // source and destination one buffer
  double relative = 0;                              // bound += relative x |reference|
};

// Runs the passes over src under every injected set and compares every
// pixel with reference(x, y) within bound; returns the worst difference.
inline double CheckRun(const std::vector<std::string>& names, Image& src, Variables& vars,
                       const std::function<Quad(int, int)>& reference, double bound, const RunOptions& opt = {}) {
  double worst = 0;
  std::vector<Quad> want(std::size_t{src.width} * src.height);
  for (std::uint32_t y = 0; y < src.height; ++y)
    for (std::uint32_t x = 0; x < src.width; ++x) want[y * src.width + x] = reference(x, y);
  std::vector<CMvString> n;
  for (const std::string& s : names) n.push_back(PassName(s));
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(testing::Message() << names[0] << (names.size() > 1 ? " then " + names[1] : std::string()) << " on "
                                    << set.name << ", " << src.width << "x" << src.height
                                    << (opt.inPlace ? " in place" : ""));
    if (opt.bind) opt.bind(ex);
    Image dst(src.width, src.height, src.pitch, true);
    if (opt.inPlace)
      for (std::uint32_t y = 0; y < src.height; ++y) std::memcpy(dst.At(0, y), src.At(0, y), 16 * src.width);
    Image& in = opt.inPlace ? dst : src;
    EXPECT_TRUE(ex.Run(dst.fb.get(), in.fb.get(), n.data(), std::uint32_t(n.size()), &vars, true, 1, nullptr, 0, 0,
                       nullptr, 0));
    for (std::uint32_t y = 0; y < src.height; ++y)
      for (std::uint32_t x = 0; x < src.width; ++x)
        for (int c = 0; c < 4; ++c) {
          const double w = want[y * src.width + x][c];
          const double d = std::abs(dst.At(x, y)[c] - w);
          if (!(d <= bound + opt.relative * std::abs(w)) && !(std::isinf(w) && dst.At(x, y)[c] == w)) {
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << dst.At(x, y)[c] << " vs " << w;
            return d;
          }
          if (std::isfinite(d)) worst = std::max(worst, d);
        }
  }
  return worst;
}

}  // namespace effect_test
