// The offset and saturation-gain zone and range passes against
// double-precision references on every injected set. Bound 2e-5 absolute
// (the HLS divisions of the range mask, as for the other range passes).
#include "pass_reference_panel.h"

namespace pass_test {
namespace {

// One object feeds both sides: Set hands the constants to the pass and Weights uses the same
// fields for the reference, so changing a default keeps them in step. The low zone ends at luma 1
// / 2.5 = 0.4.
struct Zones {
  double rcpLowMid = 2.5, midHigh = 0.6, rcpOneMinusMidHigh = 1 / 0.4;
  void Set(Variables& v) const {
    v.Set4("rcpLowMid", rcpLowMid, 0, 0, 0), v.Set4("midHigh", midHigh, 0, 0, 0);
    v.Set4("rcpOneMinusMidHigh", rcpOneMinusMidHigh, 0, 0, 0);
  }
  void Weights(double Y, double w[3]) const {
    w[0] = Sat(1 - Y * rcpLowMid);
    // The factor is applied after the clamp, so this weight may exceed 1. Luma 1.4 gives 0.8 * 2.5
    // = 2 and a mid weight of 0, while luma 0.2 gives 0.5, 0.5 and 0.
    w[2] = Sat(Y - midHigh) * rcpOneMinusMidHigh;
    w[1] = Sat(1 - w[0] - w[2]);
  }
};

// oot must hold the reciprocals of tol lane by lane (1 / 0.4 = 2.5), since nothing here derives
// one from the other.
struct Range {
  Quad mid{0.3, 0.5, 0.5, 0}, tol{0.4, 0.45, 0.6, 0}, oot{2.5, 1 / 0.45, 1 / 0.6, 0};
  void Set(Variables& v) const {
    // The qualification is required: inside the struct, the member Set hides the namespace
    // function of that name.
    pass_test::Set(v, "middleHLS", mid), pass_test::Set(v, "toleranceHLS", tol);
    pass_test::Set(v, "oneOverToleranceHLS", oot);
    // Centre 4, four sides of 2 and four corners of 1 add up to 16, hence invSum. Mask repeats
    // these numbers as literals, so both places must change together.
    v.Set4("center", 4, 4, 4, 4), v.Set4("side", 2, 2, 2, 2), v.Set4("corner", 1, 1, 1, 1);
    v.Set4("invSum", 1.0 / 16, 1.0 / 16, 1.0 / 16, 1.0 / 16);
  }
  // The neighbourhood is averaged before the HLS conversion, so the mask follows the smoothed
  // colour while the adjustments apply to the unsmoothed pixel.
  double Mask(Image& im, int x, int y) const {
    return RangeMask(Hls(NeighbourAverage(im, x, y, 4, 2, 1, 1.0 / 16)), mid, tol, oot);
  }
};

TEST(ZoneRangePasses, MatchTheirReferences) {
  const Quad off[3] = {{0.1, -0.05, 0.02, 0.3}, {-0.02, 0.04, 0.06, -0.1}, {0.05, 0.05, -0.1, 0.2}};
  const Quad sat[3] = {{0.5, 0.8, 1.2, 1}, {1.1, 0.9, 1.3, 1}, {0.7, 1.4, 0.6, 1}};
  const Quad gain[3] = {{1.1, 0.9, 1.2, 2}, {0.8, 1.3, 1.0, 0.5}, {1.2, 1.1, 0.7, 1.5}};
  const Quad lum{0.2126, 0.7152, 0.0722, 0}, offset{0.1, -0.2, 0.15, 0.25};
  // The alpha lanes are deliberately not 1, so a pass that scaled alpha by them would miss the
  // reference.
  const Quad saturation{0.6, 1.3, 0.9, 3}, gn{1.2, 0.8, 1.1, 2};
  const char* zoneNames[3] = {"Low", "Mid", "High"};
  const Zones z;
  const Range r;
  Variables v;
  z.Set(v), r.Set(v);
  for (int k = 0; k < 3; ++k) {
    Set(v, std::string("offset") + zoneNames[k], off[k]), Set(v, std::string("saturation") + zoneNames[k], sat[k]);
    Set(v, std::string("gain") + zoneNames[k], gain[k]);
  }
  Set(v, "luminance", lum), Set(v, "offset", offset), Set(v, "saturation", saturation), Set(v, "gain", gn);
  for (auto [w, h] : {std::pair{16u, 16u}, {24u, 10u}}) {
    std::mt19937 g(w);
    Image src(w, h, ((w * 4 + 31) / 32) * 32, true);
    Fill(src, g, 0.0, 1.0);
    // Its high weight is 2 and the others 0, so the red offset result is 2 * (1.4 + 0.05) = 2.9.
    for (int c = 0; c < 3; ++c) src.At(2, 2)[c] = 1.4f;  // Y above 1: the high weight exceeds 1
    CheckPass("Offset(LMH)", src, v, [&](int x, int y) {
      const Quad c = Px(src, x, y);
      double wt[3];
      // The offset pass has fixed luma weights; the saturation pass below takes its own from the
      // luminance variable.
      z.Weights(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2], wt);
      Quad out{};
      for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 3; ++ch) out[ch] += wt[k] * (c[ch] + off[k][ch]);
      out[3] = c[3];
      return out;
    }, 5e-6);
    CheckPass("SaturationGain(LMH)", src, v, [&](int x, int y) {
      const Quad c = Px(src, x, y);
      const double Y = Dot3(c, lum);
      double wt[3];
      z.Weights(Y, wt);
      Quad out{};
      for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 3; ++ch) out[ch] += wt[k] * (sat[k][ch] * (c[ch] - Y) + Y) * gain[k][ch];
      out[3] = c[3];
      return out;
    }, 5e-6);
    CheckPass("Offset(Range)", src, v, [&](int x, int y) {
      const Quad c = Px(src, x, y);
      const double R = r.Mask(src, x, y);
      Quad out;
      // Alpha is offset here too, unlike in the zone form and in the saturation range pass, which
      // keep the source's.
      for (int ch = 0; ch < 4; ++ch) out[ch] = R * (c[ch] + offset[ch]) + (1 - R) * c[ch];
      return out;
    }, 2e-5);
    CheckPass("SaturationGain(Range)", src, v, [&](int x, int y) {
      const Quad c = Px(src, x, y);
      const double R = r.Mask(src, x, y), Y = Dot3(c, lum);
      Quad out;
      for (int ch = 0; ch < 3; ++ch) out[ch] = R * (saturation[ch] * (c[ch] - Y) + Y) * gn[ch] + (1 - R) * c[ch];
      out[3] = c[3];
      return out;
    }, 2e-5);
  }
}

TEST(ZoneRangePasses, EdgeCases) {
  Variables v;
  const Zones z;
  z.Set(v);
  // Equal offsets with wL + wH <= 1 are a plain offset.
  for (const char* n : {"offsetLow", "offsetMid", "offsetHigh"}) v.Set4(n, 0.125, -0.25, 0.0625, 0.5);
  Image src(16, 8, 64, true, 0.3f);
  // Luma 0.3 splits into weights 0.25, 0.75 and 0. Alpha stays 0.3 although the offsets carry 0.5
  // there.
  CheckPass("Offset(LMH)", src, v, [](int, int) { return Quad{0.425, 0.05, 0.3625, 0.3}; }, 2e-6);
  // With toleranceHLS 0 and its reciprocal 1 the range passes return c.
  Range r;
  r.tol = {0, 0, 0, 0}, r.oot = {1, 1, 1, 1};
  // The variables hold the earlier values until Set runs again; editing r alone would change only
  // the reference.
  r.Set(v);
  v.Set4("offset", 0.5, 0.5, 0.5, 0.5), v.Set4("saturation", 2, 2, 2, 2), v.Set4("gain", 3, 3, 3, 3);
  v.Set4("luminance", 0.3, 0.6, 0.1, 0);
  std::mt19937 g(5);
  Fill(src, g, 0, 1);
  // A bound of 0 demands the exact source values, so the mask has to be exactly 0 at every pixel.
  for (const char* n : {"Offset(Range)", "SaturationGain(Range)"})
    CheckPass(n, src, v, [&](int x, int y) { return Px(src, x, y); }, 0);
  // A uniform image is adjusted uniformly, the border included.
  r = Range{};
  // This is the flat colour's own HLS: hue 0, lightness (0.7 + 0.3) / 2 = 0.5 and saturation 0.4 /
  // 1 = 0.4, which places it at the centre of the range.
  r.mid = {0.0, 0.5, 0.4, 0};
  r.Set(v);
  Image flat(16, 8, 64, true, 0.0f);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) flat.At(x, y)[0] = 0.7f, flat.At(x, y)[1] = 0.3f, flat.At(x, y)[2] = 0.3f;
  const double R = r.Mask(flat, 0, 0);
  // With a mask near 0, a pass that changed nothing would also match, so the comparison needs a
  // clearly nonzero R.
  ASSERT_GT(R, 0.1);
  CheckPass("Offset(Range)", flat, v, [&](int x, int y) {
    Quad c = Px(flat, x, y);
    // R * (c + 0.5) + (1 - R) * c reduces to c + R * 0.5; the offset of 0.5 is still set from
    // above.
    for (int k = 0; k < 4; ++k) c[k] += R * 0.5;
    return c;
  }, 2e-5);
}

}  // namespace
}  // namespace pass_test
