// The debayer and artefact passes against double-precision references on
// every injected set. Bound 2e-6 absolute (fused rounding; no POW or LG2);
// where the first pass's choice between the vertical, horizontal and mean
// green estimates sits within 1e-5 of its threshold, either choice passes.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "pass_reference.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/shaderops/shader_passes.h"

namespace pass_test {
namespace {

// A one-channel float mosaic over the test's memory.
struct Mosaic {
  std::uint32_t width, height;
  std::vector<float> pixels;
  std::unique_ptr<CMvComplexFrameBuffer> fb;
  // The pixel vector has sixteen floats more than the image needs, and the byte count given to the
  // block leaves them out. FlatMosaicsAndTheGreyView rewrites pixels after construction and relies
  // on the frame buffer reading this same memory, so the vector must not be resized or moved while
  // fb is in use.
  Mosaic(std::uint32_t w, std::uint32_t h, std::mt19937& g) : width(w), height(h), pixels(std::size_t{w} * h + 16) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (auto& p : pixels) p = u(g);
    const u64 bytes = u64{w} * h * 4;
    auto* block = new CMvSharedBuffer(pixels.data(), bytes, bytes);
    const SFrameBufferFormat f(kFrameTypeIntensity, kPrecision32Float, kChannelOrderRGB, false, true, 0, w * 4);
    fb = std::make_unique<CMvComplexFrameBuffer>(block, w, h, f, 0);
    // Drop comes after the frame buffer has been built on the block, since the constructor still
    // needs the block.
    Drop(block);
  }
  // Taps outside the mosaic repeat the edge sample: M(-2, y) reads column 0. The double result
  // keeps the reference arithmetic in double precision.
  double M(int x, int y) const {
    return pixels[std::size_t(std::clamp(y, 0, int(height) - 1)) * width + std::clamp(x, 0, int(width) - 1)];
  }
};

// The names are taken by value because Run wants a pointer to contiguous CMvString objects. The
// null after the name count is the place of the Variables, which these passes run without.
bool RunOn(CMvCPUShaderExecutor& ex, Image& dst, CMvFrameBuffer* src, std::vector<CMvString> names) {
  return ex.Run(dst.fb.get(), src, names.data(), std::uint32_t(names.size()), nullptr, true, 1, nullptr, 0, 0,
                nullptr, 0);
}

TEST(DebayerPasses, FirstPassesMatchTheirReference) {
  for (bool cg : {true, false}) {
    for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}, {40u, 24u}}) {
      std::mt19937 g(w + cg);
      Mosaic m(w, h, g);
      for (const InjectedSet& set : InjectedSets()) {
        CMvCPUShaderExecutor ex;
        if (!Inject(ex, set)) continue;
        SCOPED_TRACE(testing::Message() << (cg ? "CG" : "GC") << " on " << set.name << " " << w << "x" << h);
        // The pitch is four values per pixel rounded up to a multiple of 32. The widths here, 16,
        // 24 and 40, give 64, 96 and 160 with no padding.
        Image dst(w, h, ((w * 4 + 31) / 32) * 32, true);
        ASSERT_TRUE(RunOn(ex, dst, m.fb.get(), {cg ? "HQDeBayerCG" : "HQDeBayerGC"}));
        for (int y = 0; y < int(h); ++y)
          for (int x = 0; x < int(w); ++x) {
            const double s = m.M(x, y);
            // The vertical estimate is the mean of the two neighbours plus a quarter of the
            // centre's second difference. On a straight ramp 0.3, 0.4, 0.5, 0.6, 0.7 the
            // correction is 0.25 * (1.0 - 0.7 - 0.3) = 0 and the mean 0.5 stands. gH does the same
            // along the row.
            const double gV = (m.M(x, y + 1) + m.M(x, y - 1)) / 2 + 0.25 * (2 * s - m.M(x, y + 2) - m.M(x, y - 2));
            const double gH = (m.M(x - 1, y) + m.M(x + 1, y)) / 2 + 0.25 * (2 * s - m.M(x - 2, y) - m.M(x + 2, y));
            // Activity along a direction is the step between the near neighbours plus the size of
            // the second difference. The ramp above scores 0.2 + 0 = 0.2, a flat area 0.
            const double dV = std::abs(m.M(x, y + 1) - m.M(x, y - 1)) + std::abs(2 * s - m.M(x, y - 2) - m.M(x, y + 2));
            const double dH = std::abs(m.M(x - 1, y) - m.M(x + 1, y)) + std::abs(2 * s - m.M(x - 2, y) - m.M(x + 2, y));
            // The factor 0.0125 over eight samples makes T a tenth of their mean, so the threshold
            // follows the local brightness: 0.05 where the taps average 0.5.
            const double T = 0.0125 * (m.M(x, y + 2) + m.M(x, y + 1) + m.M(x - 2, y) + m.M(x - 1, y) + m.M(x, y - 2) +
                                       m.M(x, y - 1) + m.M(x + 2, y) + m.M(x + 1, y));
            // The direction with the lower activity wins, unless the two are closer than T, when
            // the mean of both replaces it. With T = 0.05, dV = 0.1 and dH = 0.3 keep gV, while dV
            // = 0.1 and dH = 0.12 give the mean.
            double gg = dV - dH < 0 ? gV : gH;
            if (std::abs(dV - dH) - T < 0) gg = (gV + gH) / 2;
            // Both switch points count as near: dV equal to dH, where gV and gH change places, and
            // a gap equal to T, where the mean takes over. Rounding in float can land on the other
            // side of either.
            const bool near = std::abs(dV - dH) < 1e-5 || std::abs(std::abs(dV - dH) - T) < 1e-5;
            // Half the coordinate has the fraction 0 for even and 0.5 for odd positions, which
            // gives the parity of column and row.
            const double px = Frc(x * 0.5), py = Frc(y * 0.5);
            // The squared difference of the phases is 0 or 0.25, and 0.125 separates the two. So
            // agree holds where x and y have the same parity.
            const bool agree = (px - py) * (px - py) - 0.125 < 0;
            // True where green has to be estimated. At the other pixels the sample itself is green
            // and goes through unchanged. For CG the estimate falls on (0, 0) and (1, 1), for GC
            // on (1, 0) and (0, 1).
            const bool green = cg ? agree : !agree;
            const float* o = dst.At(x, y);
            ASSERT_NEAR(o[0], s, 2e-6);
            // Near a switch point the result only has to match one of the three candidates, but it
            // must still match that one within the normal bound.
            if (green && near) {
              const double opts[3] = {gV, gH, (gV + gH) / 2};
              double best = 1e9;
              for (double c : opts) best = std::min(best, std::abs(o[1] - c));
              ASSERT_LT(best, 2e-6) << x << "," << y;
            } else {
              ASSERT_NEAR(o[1], green ? gg : s, 2e-6) << x << "," << y;
            }
            // The last two channels carry the pixel's place in the 2x2 tile to the second pass as
            // signs. CG writes 0.25 for even and -0.25 for odd columns, and GC the reverse. Rows
            // give -0.25 when even and 0.25 when odd. These values are exact in binary, so
            // equality is asked.
            ASSERT_EQ(o[2], float(cg ? 0.25 - px : px - 0.25));
            ASSERT_EQ(o[3], float(py - 0.25));
          }
      }
    }
  }
}

// The input is made by hand rather than by a first pass, so a fault there cannot show up here.
// Channel 0 is the sample, channel 1 green, and channels 2 and 3 the tile signs.
TEST(DebayerPasses, SecondPassesMatchTheirReference) {
  for (bool br : {true, false}) {
    std::mt19937 g(br);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const std::uint32_t w = 24, h = 10;
    Image mid(w, h, 96, true);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        float* p = mid.At(x, y);
        // These are the signs HQDeBayerCG writes, checked in the test before. Changing the
        // encoding in one place means changing it in both.
        p[0] = u(g), p[1] = u(g), p[2] = (x & 1) ? -0.25f : 0.25f, p[3] = (y & 1) ? 0.25f : -0.25f;
      }
    // Colour minus green, with edge pixels repeated. The second pass averages this difference
    // instead of the colour, then adds the pixel's own green back.
    auto diff = [&](int x, int y) {
      const float* p = mid.At(std::clamp(x, 0, int(w) - 1), std::clamp(y, 0, int(h) - 1));
      return double(p[0]) - p[1];
    };
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(testing::Message() << (br ? "BR" : "RB") << " on " << set.name);
      Image dst(w, h, 96, true);
      ASSERT_TRUE(RunOn(ex, dst, mid.fb.get(), {br ? "HQDeBayerBR" : "HQDeBayerRB"}));
      for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x) {
          const float* q = mid.At(x, y);
          const double G = q[1];
          // With green 0.5 and neighbour differences 0.1 and 0.3 the estimate is 0.5 + 0.2 = 0.7.
          // Sums outside 0 to 1 are clamped, so the reference has to clamp as well.
          const double hh = Sat(G + (diff(x - 1, y) + diff(x + 1, y)) / 2);
          const double vv = Sat(G + (diff(x, y - 1) + diff(x, y + 1)) / 2);
          const double dd = Sat(G + 0.25 * (diff(x - 1, y - 1) + diff(x + 1, y - 1) + diff(x - 1, y + 1) + diff(x + 1, y + 1)));
          const bool zn = q[2] < 0, wn = q[3] < 0;
          // The two signs pick one of four tile places. At even x and y the pixel's own sample is
          // the second colour and the first comes from the diagonals; at odd x and y it is the
          // other way round. At the two green places one colour lies along the row and the other
          // along the column.
          double first = wn ? (zn ? vv : dd) : (zn ? q[0] : hh);
          double second = wn ? (zn ? hh : q[0]) : (zn ? dd : vv);
          // BR and RB differ only in which of channels 0 and 2 gets which colour, so one
          // derivation serves both.
          if (!br) std::swap(first, second);
          const float* o = dst.At(x, y);
          ASSERT_NEAR(o[0], first, 2e-6) << x << "," << y;
          ASSERT_EQ(o[1], q[1]);
          ASSERT_NEAR(o[2], second, 2e-6) << x << "," << y;
          ASSERT_EQ(o[3], 1.0f);
        }
    }
  }
}

// A flat mosaic develops to grey through every pair; "DeBayerNONE" shows
// the mosaic as grey.
TEST(DebayerPasses, FlatMosaicsAndTheGreyView) {
  std::mt19937 g(1);
  Mosaic m(16, 12, g);
  // Equal samples make the differences and corrections zero, so each branch of both passes gives
  // 0.375 and any pairing of first and second pass must agree.
  for (auto& p : m.pixels) p = 0.375f;
  for (auto [first, second] : {std::pair{"HQDeBayerCG", "HQDeBayerBR"}, {"HQDeBayerCG", "HQDeBayerRB"},
                               {"HQDeBayerGC", "HQDeBayerBR"}, {"HQDeBayerGC", "HQDeBayerRB"}}) {
    CMvCPUShaderExecutor ex;
    Image dst(16, 12, 64, true);
    ASSERT_TRUE(RunOn(ex, dst, m.fb.get(), {first, second}));
    for (std::uint32_t y = 0; y < 12; ++y)
      for (std::uint32_t x = 0; x < 16; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(dst.At(x, y)[c], 0.375f, 1e-6) << first << second;
  }
  std::mt19937 g2(2);
  Mosaic r(16, 12, g2);
  CMvCPUShaderExecutor ex;
  Image dst(16, 12, 64, true);
  // All four channels are compared, as the sample also lands in alpha. A random mosaic is used
  // because a flat one would not show a shifted or swapped pixel.
  ASSERT_TRUE(RunOn(ex, dst, r.fb.get(), {"DeBayerNONE"}));
  for (std::uint32_t y = 0; y < 12; ++y)
    for (std::uint32_t x = 0; x < 16; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(dst.At(x, y)[c], float(r.M(x, y)));
}

// HLS saturation as the pass computes it. (0.8, 0.4, 0.2) has L = 0.5 and takes the first branch:
// 0.6 / 1.0 = 0.6. (0.9, 0.5, 0.5) has L = 0.7 and gives 0.4 / 0.600001. For white the floor on D
// and the 2.000001 turn 0 / 0 into 1e-10 / 1e-6 = 1e-4.
double Saturation(const float* c) {
  const double M = Sat(Max(Max(c[0], c[1]), c[2])), m = Sat(Min(Min(c[0], c[1]), c[2]));
  const double D = Max(M - m, 1e-10), s = M + m, L = s * 0.5;
  return 0.5 - L >= 0 ? D * (1 / s) : D * (1 / (2.000001 - s));
}

TEST(ArtifactPasses, MatchTheirReferences) {
  std::mt19937 g(3);
  // Samples start at 0.05, so the sum M + m in Saturation stays above zero and its first branch
  // does not divide by zero.
  std::uniform_real_distribution<float> u(0.05f, 1.0f);
  const std::uint32_t w = 24, h = 10;
  Image src(w, h, 96, true);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) src.At(x, y)[c] = u(g);
  // The key that marks artefacts: low green and high saturation raise it. The first pass writes it
  // to all four channels, and the second compares it between neighbours.
  auto k = [&](int x, int y) {
    const float* c = src.At(std::clamp(x, 0, int(w) - 1), std::clamp(y, 0, int(h) - 1));
    return 1 - double(c[1]) + Saturation(c);
  };
  Variables none;
  CheckPass("ArtifactRemoverPass1", src, none, [&](int x, int y) {
    const double v = k(x, y);
    return Quad{v, v, v, v};
  }, 2e-5);
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(set.name);
    Image dst(w, h, 96, true);
    ASSERT_TRUE(RunOn(ex, dst, src.fb.get(), {"ArtifactRemoverPass1", "ArtifactRemoverPass2"}));
    for (int y = 0; y < int(h); ++y)
      for (int x = 0; x < int(w); ++x) {
        const double c0 = k(x, y);
        int n = 0;
        // Counts the neighbours that the centre's key does not exceed by at least 0.08.
        for (auto [dx, dy] : {std::pair{-1, 0}, {0, -1}, {0, 1}, {1, 0}}) n += c0 - k(x + dx, y + dy) < 0.08;
        // One such neighbour is enough: Sat(n) is then 1, f is 1 and the pixel stays as it is.
        // With none, f is 1/6 and the pixel is mostly replaced.
        const double f = Sat(Sat(n) + 0.16666666666);
        auto c = [&](int xx, int yy, int ch) {
          return double(src.At(std::clamp(xx, 0, int(w) - 1), std::clamp(yy, 0, int(h) - 1))[ch]);
        };
        for (int ch = 0; ch < 3; ++ch) {
          // The four direct neighbours of the source colour, not of the key. For f = 1/6, a centre
          // of 0.9 and a mean of 0.3 the result is 0.15 + 0.25 = 0.4.
          const double m = ((c(x, y + 1, ch) + c(x + 1, y, ch)) + (c(x - 1, y, ch) + c(x, y - 1, ch))) * 0.25;
          ASSERT_NEAR(dst.At(x, y)[ch], f * c(x, y, ch) + (1 - f) * m, 2e-6) << x << "," << y;
        }
        ASSERT_EQ(dst.At(x, y)[3], src.At(x, y)[3]);
      }
  }
}


// Compiled mosaic kernels against the op-table kernels of the same set, bit
// for bit: through Run over a complex mosaic (top-down and bottom-up, so the
// row fetches walk both ways) and through RunOnFastFrameBuffers, on sizes
// with and without interior rows and blocks, odd ones included, over values
// of both signs past [0, 1] with a few infinities, NaNs and denormals. A NaN
// result need only be a NaN: which of two NaN operands an add or multiply
// passes on is the compiler's choice (it may swap the operands), not the
// kernel's.
// Passes run in order, and the pattern a fast mosaic carries.
struct SMosaicCase {
  std::vector<std::string> passes;
  std::uint32_t pattern;
};

std::vector<SMosaicCase> CompiledMosaicCases() {
  std::vector<SMosaicCase> cases;
  // The index is the pattern number given to SetBayerPattern, so the order matters. Entry 0 only
  // fills the place, as the loop starts at 1.
  const char* const names[5] = {"", "GBRG", "BGGR", "RGGB", "GRBG"};
  for (std::uint32_t p = 1; p <= 4; ++p)
    for (const char* q : {"LQ", "SQ"}) cases.push_back({{std::string(q) + "DeBayer" + names[p]}, p});
  // The pattern has to suit the pass: CG expects a colour sample first in the top row, as in RGGB
  // (3), and GC a green one, as in GBRG (1).
  cases.push_back({{"HQDeBayerCG"}, 3});
  cases.push_back({{"HQDeBayerGC"}, 1});
  // Both passes, the second reading the first's colour buffer.
  cases.push_back({{"HQDeBayerCG", "HQDeBayerRB"}, 3});
  cases.push_back({{"HQDeBayerGC", "HQDeBayerBR"}, 1});
  return cases;
}

std::vector<float> MosaicValues(std::uint32_t w, std::uint32_t h, std::mt19937& g) {
  const float special[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), -0.0f, 1e-40f};
  std::uniform_real_distribution<float> u(-0.5f, 1.5f);
  std::vector<float> v(std::size_t{w} * h);
  // About one sample in 61 is special, few enough that most filter windows still hold ordinary
  // numbers.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = g() % 61 == 0 ? special[g() % 5] : u(g);
  return v;
}

// Runs the passes on one executor and returns the picture without row padding. Failures use EXPECT
// because gtest's ASSERT macros need a function returning void.
std::vector<float> RunComplex(const SMosaicCase& c, const std::vector<float>& values, std::uint32_t w,
                              std::uint32_t h, bool bottomUp, const InjectedSet& set, bool table) {
  std::vector<float> pixels(values);
  pixels.resize(values.size() + 16);
  const u64 bytes = u64{w} * h * 4;
  auto* block = new CMvSharedBuffer(pixels.data(), bytes, bytes);
  // Only the direction flag and not the memory changes for bottom-up, so the picture is flipped.
  // That does not matter, since both runs being compared use the same direction.
  const SFrameBufferFormat f(kFrameTypeIntensity, kPrecision32Float, kChannelOrderRGB, false, !bottomUp, 0, w * 4);
  CMvComplexFrameBuffer src(block, w, h, f, 0);
  Drop(block);
  CMvCPUShaderExecutor ex;
  EXPECT_TRUE(Inject(ex, set));
  if (table) UseOpTableKernelsForTesting(ex);
  // Here the rounding does add padding: width 9 needs 36 values and gets 64. The copy below
  // therefore goes pixel by pixel.
  Image dst(w, h, ((w * 4 + 31) / 32) * 32, true);
  std::vector<CMvString> n;
  for (const std::string& p : c.passes) n.emplace_back(p.c_str());
  EXPECT_TRUE(ex.Run(dst.fb.get(), &src, n.data(), std::uint32_t(n.size()), nullptr, true, 1, nullptr, 0, 0, nullptr, 0));
  std::vector<float> out;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) out.insert(out.end(), dst.At(x, y), dst.At(x, y) + 4);
  return out;
}

std::vector<float> RunFast(const SMosaicCase& c, const std::vector<float>& values, std::uint32_t w, std::uint32_t h,
                           const InjectedSet& set, bool table) {
  CMvFastFrameBuffer src, dst;
  EXPECT_TRUE(src.Describe(w, h, true, fastfb::kDepthFloat, 15, 33, false, false));
  EXPECT_TRUE(src.SetBayerPattern(c.pattern));
  EXPECT_TRUE(src.Allocate());
  // Rows are copied one at a time because the buffer's line stride may be larger than the w * 4
  // bytes of a row.
  for (std::uint32_t y = 0; y < h; ++y)
    std::memcpy(src.GetPlaneData(0) + u64{y} * src.GetLineStride(), values.data() + std::size_t{y} * w, w * 4);
  EXPECT_TRUE(dst.Describe(w, h, false, fastfb::kDepthFloat, 1, 1, false, false));
  EXPECT_TRUE(dst.Allocate());
  CMvCPUShaderExecutor ex;
  EXPECT_TRUE(Inject(ex, set));
  if (table) UseOpTableKernelsForTesting(ex);
  std::vector<CMvString> n;
  for (const std::string& p : c.passes) n.emplace_back(p.c_str());
  EXPECT_TRUE(ex.RunOnFastFrameBuffers(&dst, &src, n.data(), std::uint32_t(n.size()), nullptr, true, 1, nullptr, 0, 0,
                                       nullptr, 0));
  std::vector<float> out(std::size_t{w} * h * 4);
  // A result pixel is four floats, hence w * 16 bytes for each row.
  for (std::uint32_t y = 0; y < h; ++y)
    std::memcpy(out.data() + std::size_t{y} * w * 4, dst.GetPlaneData(0) + u64{y} * dst.GetLineStride(), w * 16);
  return out;
}

void ExpectSameBits(const std::vector<float>& compiled, const std::vector<float>& table, std::uint32_t w) {
  ASSERT_EQ(compiled.size(), table.size());
  for (std::size_t i = 0; i < compiled.size(); ++i) {
    if (std::isnan(compiled[i]) && std::isnan(table[i])) continue;
    // Comparing bytes tells -0 from +0, which == would not. The message turns the index back into
    // a place: for w = 9, i = 75 is pixel 0,2 channel 3.
    ASSERT_EQ(std::memcmp(&compiled[i], &table[i], 4), 0)
        << "pixel " << i / 4 % w << "," << i / 4 / w << " ch " << i % 4 << ": " << compiled[i] << " vs " << table[i];
  }
}

TEST(DebayerPasses, CompiledMosaicKernelsAgreeBitForBitWithTheOpTable) {
  std::mt19937 g(11);
  for (const SMosaicCase& c : CompiledMosaicCases()) {
    std::string name;
    for (const std::string& p : c.passes) {
      ASSERT_NE(FindShaderPass(CMvString(p.c_str())), nullptr) << p;
      // A pass without a compiled kernel would leave the comparison below with nothing to prove,
      // so its presence is checked first.
      EXPECT_NE(FindShaderPass(CMvString(p.c_str()))->compiled, nullptr) << p;
      name += (name.empty() ? "" : " + ") + p;
    }
    for (const auto& [w, h] : {std::pair{9u, 7u}, {16u, 16u}, {33u, 17u}, {53u, 19u}, {64u, 40u}, {71u, 33u}}) {
      // Drawn once per size, so the sets, directions and buffer kinds that follow all work on the
      // same samples.
      const std::vector<float> values = MosaicValues(w, h, g);
      for (const InjectedSet& set : InjectedSets()) {
        if (set.portable) continue;
        {
          // The probe executor only finds out whether the set can be injected and its table
          // matches an op level. Skipping here keeps the EXPECT on Inject in the run helpers from
          // failing.
          CMvCPUShaderExecutor probe;
          if (!Inject(probe, set) || MatchShaderOpLevel(probe.opTable) == EShaderOpLevel::None) continue;
        }
        SCOPED_TRACE(testing::Message() << name << " on " << set.name << ", " << w << "x" << h);
        for (bool bottomUp : {false, true}) {
          SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
          ExpectSameBits(RunComplex(c, values, w, h, bottomUp, set, false),
                         RunComplex(c, values, w, h, bottomUp, set, true), w);
        }
        SCOPED_TRACE("fast frame buffers");
        ExpectSameBits(RunFast(c, values, w, h, set, false), RunFast(c, values, w, h, set, true), w);
      }
    }
  }
}

}  // namespace
}  // namespace pass_test
