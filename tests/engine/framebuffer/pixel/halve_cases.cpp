// Halving and doubling along a row, sample by sample, for every depth and
// storage; the doubled row's last output is its last element.
#include <gtest/gtest.h>

#include "pixel_harness.h"

using namespace pixel_test;

namespace {

// Gives the byte layout of a test row: S() is the bytes per sample and N() the samples per pixel,
// so a packed float pixel takes 4 * 4 = 16 bytes and a planar u16 one 2.
struct SShape {
  u32 depth;
  bool planar;
  u32 S() const { return depth == 1 ? 1 : depth == 2 ? 4 : 2; }
  u32 N() const { return planar ? 1 : 4; }
};

// A double holds each u8, u16 and float value exactly, so reading a sample here and storing it
// again through SetSample loses nothing.
double Sample(const SShape& sh, const u8* p, size_t i) {
  return sh.S() == 1 ? p[i] : sh.S() == 2 ? Get<u16>(p, i) : Get<float>(p, i);
}
void SetSample(const SShape& sh, u8* p, size_t i, double v) {
  if (sh.S() == 1)
    p[i] = u8(v);
  else if (sh.S() == 2)
    Put<u16>(p, i, u16(v));
  else
    Put<float>(p, i, float(v));
}

// Integer form of (3 * s + n) / 4 made of two averages that round up; taking 1 off n first offsets
// that bias. s = 0, n = 4 gives t = 2, then 1; s = n = 9 gives 9 again. The test for n > 0 keeps
// the unsigned subtraction from wrapping.
u32 BlendInt(u32 s, u32 n) {
  const u32 t = ((n > 0 ? n - 1 : 0) + s + 1) >> 1;
  return (t + s + 1) >> 1;
}

std::string CheckHalveDouble(const SShape& sh, bool doubling, const CMvOpRecipe& r) {
  std::mt19937 rng(3);
  const u32 E = sh.S() * sh.N();
  for (u32 W = 1; W <= 67; ++W) {
    // The width is fixed when a recipe is built, so each W needs its own; r supplies the expected
    // kernel and the ratio of output to input units.
    std::unique_ptr<CMvOpRecipe> rw(fastfb::BuildHalveDoubleRecipe(sh.depth, sh.planar, doubling, W));
    if (!rw || rw->kernel != r.kernel) return "a rebuild chose another kernel";
    const u32 in = r.inputUnits, pass = in;
    // Counts 16-byte units, rounded up to whole passes: W = 5 with 4-byte pixels is 20 bytes,
    // hence 2 units before that rounding.
    const u32 units = (W * E + 15) / 16, count = std::max<u32>(pass, (units + pass - 1) / pass * pass);
    const size_t srcBytes = size_t(count) * 16, dstBytes = srcBytes * r.outputUnits / r.inputUnits;
    CBuffer src(srcBytes, (W % 4) * 16 % 64), dst(dstBytes, (W % 3) * sh.S() * 4 % 64);
    if (sh.S() == 4)
      FillFloats(src.As<float>(), srcBytes / 4, rng, -2.0f, 2.0f);
    else
      FillRandom(src.Data(), srcBytes, rng);
    rw->Apply(dst.Data(), src.Data(), count);
    if (!dst.GuardsIntact()) return "width " + std::to_string(W) + ": guard bytes overwritten";
    std::vector<u8> want(dstBytes);
    // Starting from the actual output makes bytes that the reference does not compute compare
    // equal, so this copy has to come before the SetSample calls.
    std::memcpy(want.data(), dst.Data(), dstBytes);
    const size_t N = sh.N();
    if (!doubling) {
      for (size_t j = 0; j < srcBytes / E / 2; ++j)
        for (size_t n = 0; n < N; ++n) {
          const double a = Sample(sh, src.Data(), 2 * j * N + n), b = Sample(sh, src.Data(), (2 * j + 1) * N + n);
          SetSample(sh, want.data(), j * N + n, sh.S() == 4 ? double((float(a) + float(b)) * 0.5f) : double((u32(a) + u32(b) + 1) >> 1));
        }
    } else {
      for (size_t i = 0; i < W; ++i)
        for (size_t n = 0; n < N; ++n) {
          const double s = Sample(sh, src.Data(), i * N + n);
          const double l = Sample(sh, src.Data(), (i ? i - 1 : 0) * N + n);
          // Both neighbours are clamped to the row, so the outermost outputs blend a pixel with
          // itself. The limit is W, not the padded count.
          const double rr = Sample(sh, src.Data(), std::min<size_t>(i + 1, W - 1) * N + n);
          for (u32 side = 0; side < 2; ++side) {
            const double nb = side ? rr : l;
            double v;
            if (sh.S() == 4) {
              const float fs = float(s), fn = float(nb);
              v = Fused(r.kernel) ? std::fma(3.0f, fs, fn) * 0.25f : (3.0f * fs + fn) * 0.25f;
            } else {
              v = BlendInt(u32(s), u32(nb));
            }
            SetSample(sh, want.data(), (2 * i + side) * N + n, v);
          }
        }
    }
    // Past 2 * W pixels a doubled row holds results from padding, which the reference does not
    // model.
    const size_t compared = doubling ? size_t(2) * W * E : dstBytes;
    const std::string d = Compare(dst.Data(), want.data(), compared, "width " + std::to_string(W));
    if (!d.empty()) return d;
  }
  return {};
}

std::vector<SCase> HalveCases() {
  std::vector<SCase> out;
  const SShape shapes[] = {{1, true}, {1, false}, {4, true}, {6, false}, {2, true}, {2, false}};
  for (const SShape& sh : shapes)
    for (bool doubling : {false, true}) {
      SCase c;
      c.family = doubling ? "Double" : "Halve";
      c.name = "depth" + std::to_string(sh.depth) + (sh.planar ? "_planar" : "_packed");
      c.build = [sh, doubling] { return fastfb::BuildHalveDoubleRecipe(sh.depth, sh.planar, doubling, 16); };
      c.check = [sh, doubling](const CMvOpRecipe& r) { return CheckHalveDouble(sh, doubling, r); };
      out.push_back(std::move(c));
    }
  return out;
}

const CRegister kHalve(HalveCases());

template <class T>
std::vector<T> RunRow(u32 depth, bool planar, bool doubling, std::vector<T> in, u32 outputs) {
  // The width is read from in before the resize below pads it; swapping the two would move the
  // row's right edge.
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildHalveDoubleRecipe(depth, planar, doubling, u32(in.size())));
  in.resize(256 / sizeof(T));
  std::vector<T> out(512 / sizeof(T));
  r->Apply(out.data(), in.data(), 8);
  out.resize(outputs);
  return out;
}

TEST(HalveDouble, TheStatedCases) {
  EXPECT_EQ(RunRow<u8>(1, true, false, {1, 2}, 1), std::vector<u8>{2});
  // The sum 65534 + 65535 + 1 needs 17 bits, so this fails if the average is formed in 16.
  EXPECT_EQ(RunRow<u16>(4, true, false, {65534, 65535}, 1), std::vector<u16>{65535});
  EXPECT_EQ(RunRow<float>(2, true, false, {1.0f, 2.0f}, 1), std::vector<float>{1.5f});
  EXPECT_EQ(RunRow<u8>(1, true, true, {0, 4}, 4), (std::vector<u8>{0, 1, 3, 4}));
  EXPECT_EQ(RunRow<u8>(1, true, true, {9}, 2), (std::vector<u8>{9, 9}));
  EXPECT_EQ(RunRow<float>(2, true, true, {0.0f, 1.0f}, 4), (std::vector<float>{0.0f, 0.25f, 0.75f, 1.0f}));
  EXPECT_EQ(fastfb::BuildHalveDoubleRecipe(3, true, false, 0), nullptr);
  EXPECT_EQ(fastfb::BuildHalveDoubleRecipe(3, false, true, 4), nullptr);
}

}  // namespace
