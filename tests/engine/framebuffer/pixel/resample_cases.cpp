// Horizontal resampling: every depth and storage, nearest and linear, over
// source widths 1..67 enlarged and reduced, against the position rules. The
// source row ends where its allocation ends, so any read past it shows
// under the address sanitizer.
#include <gtest/gtest.h>

#include "pixel_harness.h"

using namespace pixel_test;

namespace {

// Depth 1 has 1-byte samples, depth 2 has 4-byte ones and every other depth 2-byte ones. A planar
// element is one sample, a packed one four, so packed depth 4 gives 8 bytes.
struct SShape {
  u32 depth;
  bool planar;
  u32 sampleBytes() const { return depth == 1 ? 1 : depth == 2 ? 4 : 2; }
  u32 elementBytes() const { return sampleBytes() * (planar ? 1 : 4); }
};

// Outputs k of the float forms: lanes of G positions, each advanced by the
// rounded G x step, as the kernels accumulate them.
std::vector<float> FloatPositions(u32 start, u32 step, u32 limit, u32 n, u32 G) {
  const float s = float(double(step) / 4096.0), l = float(double(limit) / 4096.0);
  float p[8];
  p[0] = float(double(std::min(start, limit)) / 4096.0);
  for (u32 k = 1; k < 8; ++k) p[k] = p[k - 1] + s;
  // Rounding depends on the path taken to a position, so lanes advance by repeated addition
  // instead of k x step. With G = 4, output 9 starts from p[1] and adds the advance twice.
  const float adv = float(G) * s;
  std::vector<float> out(n);
  for (u32 k = 0; k < n; ++k) {
    float v = p[k % G];
    for (u32 g = 0; g < k / G; ++g) v += adv;
    out[k] = v < l ? v : l;
  }
  return out;
}

// Computes n expected outputs by one of three paths: a copy for nearest filters, float arithmetic
// for depth 2, 12-bit fixed point for the rest. The kernel matters to the float path alone, where
// lane count and fused rounding change the result.
void Reference(const SShape& sh, u32 filter, u32 W, u32 start, u32 step, u32 limit, const u8* src, u8* dst, u32 n,
               OpKernel kernel) {
  const u32 E = sh.elementBytes(), S = sh.sampleBytes(), N = E / S;
  const bool linear = filter == 4 || filter == 5;
  if (!linear) {
    for (u32 k = 0; k < n; ++k) {
      // A position counts 4096 per source pixel, and 64 bits keep a large k x step from wrapping
      // below the limit. For W = 3 the limit is 3 x 4096 - 2049 = 10239, and 10239 >> 12 = 2, the
      // last pixel.
      const u64 p = std::min<u64>(u64(std::min(start, limit)) + u64(k) * step, limit);
      std::memcpy(dst + size_t(k) * E, src + size_t(p >> 12) * E, E);
    }
    return;
  }
  if (sh.depth == 2) {
    const auto c = FloatPositions(start, step, limit, n, Wide(kernel) ? 8 : 4);
    const float* e = reinterpret_cast<const float*>(src);
    for (u32 k = 0; k < n; ++k) {
      // Taking the larger of c and 0.5 first keeps x from going negative, which the conversion to
      // u32 needs. Positions inside the first half pixel therefore read pixel 0 unblended.
      const float x = std::max(c[k], 0.5f) - 0.5f;
      const u32 i = u32(x), j = std::min(i + 1, W - 1);
      const float f = x - std::floor(x);
      for (u32 ch = 0; ch < 4; ++ch) {
        const float a = e[4 * i + ch], b = e[4 * j + ch];
        const float v = Fused(kernel) ? std::fma(a, 1.0f - f, b * f) : a * (1.0f - f) + b * f;
        Put<float>(dst, 4 * size_t(k) + ch, v);
      }
    }
    return;
  }
  for (u32 k = 0; k < n; ++k) {
    const u64 c = std::min<u64>(u64(std::min(start, limit)) + u64(k) * step, limit);
    // The weight w runs from 1 to 4096, so b counts even on a pixel centre: c = 2048 gives i = 0,
    // w = 1. At the limit q is (W - 1) x 4096 - 1, hence i = W - 2 and w = 4096, which yields the
    // last pixel exactly. For W = 1, q and j are both 0.
    const u32 q = u32(std::max<u64>(c, 2048) - 2048), i = q >> 12, w = (q & 4095) + 1, j = std::min(i + 1, W - 1);
    for (u32 ch = 0; ch < N; ++ch) {
      const u32 a = S == 1 ? src[i * N + ch] : Get<u16>(src, i * N + ch);
      const u32 b = S == 1 ? src[j * N + ch] : Get<u16>(src, j * N + ch);
      // The two weights add up to 4096, so 16-bit samples reach at most 65535 x 4096, which fits
      // u32.
      const u32 v = (a * (4096 - w) + b * w) >> 12;
      if (S == 1)
        dst[k * N + ch] = u8(v);
      else
        Put<u16>(dst, k * N + ch, u16(v));
    }
  }
}

// Takes just the kernel from r; each size gets a recipe of its own. Returns an empty string when
// all sizes match, otherwise the first mismatch, which the fixed seed makes repeatable.
std::string CheckResample(const SShape& sh, u32 filter, bool notLastRow, const CMvOpRecipe& r) {
  std::mt19937 rng(7);
  const u32 E = sh.elementBytes();
  std::vector<std::pair<u32, u32>> sizes;
  for (u32 W = 1; W <= 67; ++W)
    for (u32 D : {1u, 2u, 3u, 8u, 17u, W, W / 2 + 1, 2 * W, 3 * W + 1, 67u}) sizes.push_back({W, D});
  // Rows long enough for whole vector groups at every ratio: enlargements,
  // reductions up to 2:1 and beyond (to about 4.3:1 and past it), and
  // positions far past 16 bits.
  for (auto [W, D] : {std::pair<u32, u32>{4096, 1920}, {1920, 3840}, {1000, 3001}, {3840, 1920}, {700, 341}, {257, 120},
                      {300, 97}, {500, 137}, {800, 150}, {200, 25}, {999, 998}})
    sizes.push_back({W, D});
  for (auto [W, D] : sizes) {
    const u32 step = u32(u64(W) * 4096 / D), start = step / 2, limit = W * 4096 - 2049;
    std::unique_ptr<CMvOpRecipe> again(fastfb::BuildHorizontalResampleRecipe(sh.depth, sh.planar, filter, start, step,
                                                                              limit, notLastRow));
    // Built under the same features as the recipe under test.
    if (!again || again->kernel != r.kernel) return "a rebuild chose another kernel";
    // Counts are in 16-byte units, raised to a multiple of 8 and at least 8. With D = 17 and
    // 1-byte elements, 2 units become 8 and n is 128, so outputs past D are compared too.
    const u32 units = (D * E + 15) / 16, count = std::max<u32>(8, (units + 7) / 8 * 8);
    const u32 n = count * 16 / E;
    const size_t so = (W * 3 % 16) * sh.sampleBytes() % 64, dof = (D * 5 % 16) * sh.sampleBytes() % 64;
    CExactRow src(size_t(W) * E, so);
    if (sh.depth == 2)
      FillFloats(reinterpret_cast<float*>(src.Data()), size_t(W) * 4, rng, -1.0f, 2.0f);
    else
      FillRandom(src.Data(), size_t(W) * E, rng);
    CBuffer got(size_t(n) * E, dof);
    std::vector<u8> want(size_t(n) * E);
    again->Apply(got.Data(), src.Data(), count);
    Reference(sh, filter, W, start, step, limit, src.Data(), want.data(), n, r.kernel);
    const std::string what = "width " + std::to_string(W) + " to " + std::to_string(D);
    if (!got.GuardsIntact()) return what + ": guard bytes overwritten";
    const std::string diff = Compare(got.Data(), want.data(), want.size(), what);
    if (!diff.empty()) return diff;
  }
  return {};
}

std::vector<SCase> ResampleCases() {
  std::vector<SCase> out;
  const SShape shapes[] = {{1, true}, {1, false}, {4, true}, {4, false}, {10, true}, {3, true}, {3, false}, {2, false}};
  for (const SShape& sh : shapes)
    for (u32 filter : {3u, 4u})
      for (bool notLast : {true, false}) {
        if (sh.depth == 3 && filter == 4) continue;
        if (!notLast && !(sh.depth == 1 && sh.planar && filter == 4)) continue;
        SCase c;
        c.family = "Resample";
        c.name = "depth" + std::to_string(sh.depth) + (sh.planar ? "_planar" : "_packed") + "_filter" +
                 std::to_string(filter) + (notLast ? "" : "_lastrow");
        // The lambdas copy sh, since they outlive the local array it refers to. This recipe is for
        // a width of 4 at step 4096; CheckResample rebuilds it for the other sizes.
        c.build = [sh, filter, notLast] {
          return fastfb::BuildHorizontalResampleRecipe(sh.depth, sh.planar, filter, 2048, 4096, 4096 * 4 - 2049, notLast);
        };
        c.check = [sh, filter, notLast](const CMvOpRecipe& r) { return CheckResample(sh, filter, notLast, r); };
        out.push_back(std::move(c));
      }
  return out;
}

const CRegister kResample(ResampleCases());

// The nearest positions of a resize, as indices.
std::vector<u32> NearestIndices(u32 W, u32 D, u32 start, u32 step) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildHorizontalResampleRecipe(1, true, 3, start, step, W * 4096 - 2049, true));
  std::vector<u8> src(W);
  // Each source byte holds its own index, so the output bytes are the chosen indices; this works
  // up to a width of 256.
  for (u32 i = 0; i < W; ++i) src[i] = u8(i);
  std::vector<u8> dst(std::max<u32>(64, (D + 63) / 64 * 64));
  r->Apply(dst.data(), src.data(), u32(dst.size() / 16));
  return std::vector<u32>(dst.begin(), dst.begin() + D);
}

TEST(Resample, IdentityPositionsReproduceTheRow) {
  const auto idx = NearestIndices(40, 40, 2048, 4096);
  for (u32 k = 0; k < 40; ++k) EXPECT_EQ(idx[k], k);
}

// The positions are 768, 2304, 3840, 5376, 6912, 8448, 9984 and 11520, the last lowered to 10239;
// shifting by 12 gives the indices.
TEST(Resample, ThreeToEightTakesTheSpecifiedIndices) {
  EXPECT_EQ(NearestIndices(3, 8, 768, 1536), (std::vector<u32>{0, 0, 0, 1, 1, 2, 2, 2}));
}

TEST(Resample, RefusesPlanarFloatAndInterpolatedHalf) {
  for (u32 filter : {3u, 4u, 5u})
    EXPECT_EQ(fastfb::BuildHorizontalResampleRecipe(2, true, filter, 0, 4096, 4096, true), nullptr);
  EXPECT_EQ(fastfb::BuildHorizontalResampleRecipe(3, false, 4, 0, 4096, 4096, true), nullptr);
  std::unique_ptr<CMvOpRecipe> half(fastfb::BuildHorizontalResampleRecipe(3, false, 3, 0, 4096, 4096, true));
  EXPECT_NE(half, nullptr);
}

TEST(Resample, InterpolationEdgeCases) {
  // 0 and 255 half-way: (2048 x 0 + 2048 x 255) >> 12 = 127.
  u8 src8[2] = {0, 255};
  // Taking 2048 from the start leaves 2047, and the added 1 makes the weight 2048, an even split.
  const u32 step = 4096, start = 2048 + 2047;
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildHorizontalResampleRecipe(1, true, 4, start, step, 2 * 4096 - 2049, true));
  u8 dst8[64];
  r->Apply(dst8, src8, 4);
  EXPECT_EQ(dst8[0], 127);
  // 16-bit values above 32767 interpolate like small ones.
  u16 src16[2] = {40000, 60000};
  r.reset(fastfb::BuildHorizontalResampleRecipe(4, true, 4, start, step, 2 * 4096 - 2049, true));
  u16 dst16[32];
  r->Apply(dst16, src16, 4);
  EXPECT_EQ(dst16[0], 50000);
  // Float pixels 0 and 1 at x = 0.25.
  float srcF[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  r.reset(fastfb::BuildHorizontalResampleRecipe(2, false, 4, 2048 + 1024, 4096, 2 * 4096 - 2049, true));
  float dstF[32];
  r->Apply(dstF, srcF, 8);
  for (u32 ch = 0; ch < 4; ++ch) EXPECT_FLOAT_EQ(dstF[ch], 0.25f);
}

}  // namespace
