// The colour curves: worked values, the caller's index clamp and the exact program texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tinctor/script/MvColorCurveManager.h"

namespace {

CMvColorCurveManager::IColorCurve* Curve(u32 i) { return CMvColorCurveManager::GetInstance().GetCurve(i); }

// Sends one value through all three channels and checks that they agree. A NaN result would fail
// these checks, because NaN never equals itself.
float To(u32 curve, float x) {
  float rgb[3] = {x, x, x};
  Curve(curve)->ToLinear(rgb);
  EXPECT_EQ(rgb[0], rgb[1]);
  EXPECT_EQ(rgb[0], rgb[2]);
  return rgb[0];
}
// Has no channel check, since LogarithmsAreUnguarded expects NaN from it.
float From(u32 curve, float y) {
  float rgb[3] = {y, y, y};
  Curve(curve)->FromLinear(rgb);
  return rgb[0];
}

// The values are the manager's indices, in the order NamesInOrder pins down; a curve inserted in
// the middle shifts all those after it.
enum { kLinear, kArriscan, kLogCV2, kLogCV3, kSLog, kCineon, kREDlog, kPanalog, kJPEG };

TEST(ColorCurves, NamesInOrder) {
  const char* names[] = {"Linear", "Arriscan Log", "Alexa LogC V2", "Alexa LogC V3", "S-Log A",
                         "Cineon Log / REDlogfilm", "REDlog", "SMPTE-274 SMPTE-292 Panalog",
                         "JPEG Gamma (2.2)"};
  ASSERT_EQ(CMvColorCurveManager::GetInstance().GetCount(), 9u);
  for (u32 i = 0; i < 9; ++i) EXPECT_STREQ(Curve(i)->GetName(), names[i]);
}

TEST(ColorCurves, WorkedValues) {
  // Cineon codes 95 and 685 of 1023 stand for linear 0 and 1. For 685 the exponent is 685 / 1023 *
  // 3.41 - 2.28333 = 0, so 10^0 = 1, and 1 * 1.01092 - 0.01092 gives 1 again. For 95 the power is
  // about 0.0108, and scaling and offset cancel to 0. Each row carries its own tolerance, because
  // some expected values are rounded.
  const struct {
    int curve;
    bool toLinear;
    float input;
    float expected;
    float tolerance;
  } cases[] = {
      {kCineon, true, 95.0f / 1023, 0.0f, 2e-6f},
      {kCineon, true, 685.0f / 1023, 1.0f, 2e-6f},
      {kCineon, false, 0.0f, 95.0f / 1023, 2e-6f},
      {kCineon, false, 1.0f, 685.0f / 1023, 2e-6f},
      {kPanalog, true, 680.066f / 1023, 1.0f, 2e-6f},
      {kArriscan, false, 1.0f, 685.0f / 1023, 1e-7f},
      {kJPEG, true, 0.5f, 0.21763764f, 1e-7f},
      {kJPEG, false, 0.21763764f, 0.5f, 1e-6f},
      {kLogCV3, true, 0.391007f, 0.18f, 2e-3f},  // LogC V3's mid grey
      {kSLog, true, 0.0f, (std::pow(10.0f, ((-16.0f) / 219 - 0.646596f) / 0.432699f) - 0.037584f) * 0.9f, 1e-7f},
  };
  for (const auto& c : cases) {
    const float got = c.toLinear ? To(c.curve, c.input) : From(c.curve, c.input);
    EXPECT_NEAR(got, c.expected, c.tolerance) << "curve " << c.curve << " input " << c.input;
  }
}

TEST(ColorCurves, RoundTrips) {
  // Linear and the two LogC curves are left out: their FromLinear returns its input, so LogC would
  // not come back to x and Linear would prove nothing.
  for (int curve : {kArriscan, kSLog, kCineon, kREDlog, kPanalog, kJPEG}) {
    for (float x = 0.2f; x < 0.95f; x += 0.05f)
      EXPECT_NEAR(From(curve, To(curve, x)), x, 2e-5f) << "curve " << curve << " x " << x;
  }
}

TEST(ColorCurves, FromLinearKeptUnchangedForLinearAndLogC) {
  for (int curve : {kLinear, kLogCV2, kLogCV3}) {
    // One value below 0 and one above 1, so a clamp anywhere in the path would show.
    float rgb[3] = {0.25f, -3.0f, 7.5f};
    Curve(curve)->FromLinear(rgb);
    EXPECT_EQ(rgb[0], 0.25f);
    EXPECT_EQ(rgb[1], -3.0f);
    EXPECT_EQ(rgb[2], 7.5f);
    EXPECT_STREQ(Curve(curve)->GetFromLinearProgram(), "");
  }
  float rgb[3] = {0.25f, -3.0f, 7.5f};
  Curve(kLinear)->ToLinear(rgb);
  EXPECT_EQ(rgb[1], -3.0f);
}

// Zero gives minus infinity and negative input gives NaN, from the logarithm or, for the JPEG
// curve, from a power with a fractional exponent. A guard added to a curve would change these
// results.
TEST(ColorCurves, LogarithmsAreUnguarded) {
  EXPECT_EQ(From(kArriscan, 0.0f), -INFINITY);
  EXPECT_TRUE(std::isnan(From(kArriscan, -1.0f)));
  EXPECT_TRUE(std::isnan(From(kCineon, -1.0f)));
  EXPECT_TRUE(std::isnan(From(kJPEG, -1.0f)));
}

TEST(ColorCurves, LogCV2ChoosesItsBranchInDoublePrecision) {
  // The float nearest 0.131292 lies above it in double: the logarithmic branch
  // (a comparison in float would find them equal and take the linear one).
  const float edge = 0.131292f;
  ASSERT_GT(static_cast<double>(edge), 0.131292);
  // The expected value is built from float operations so that it can be compared with EXPECT_EQ;
  // regrouping the terms may change the last bit and fail the test.
  const float t = (std::pow(10.0f, (edge - 0.3910068f) / 0.2471896f) + 0.6229143f) / 182.2024f;
  EXPECT_EQ(To(kLogCV2, edge), (t - 0.003907204f) * 36.0f);
  // One float lower the comparison flips and the straight-line formula applies.
  const float below = std::nextafter(edge, 0.0f);
  EXPECT_EQ(To(kLogCV2, below), ((below + 0.5651548f) / 178.2469f - 0.003907204f) * 36.0f);
}

TEST(ColorCurves, CallerIndexClamp) {
  const auto& m = CMvColorCurveManager::GetInstance();
  // Values round to the nearest index with halves going up, so 0.49 gives 0 and 0.5 gives 1.
  // Whatever ends up outside 0..8 gives the last curve, not the nearest one: -1 and NaN both
  // become 8, while -0.4 rounds to 0 and stays there.
  const struct {
    double value;
    u32 index;
  } cases[] = {{0, 0}, {0.49, 0}, {0.5, 1}, {7.6, 8}, {8, 8}, {9, 8}, {1e30, 8}, {-1, 8}, {-0.4, 0},
               {std::nan(""), 8}};
  for (const auto& c : cases) EXPECT_EQ(m.CurveIndexOf(c.value), c.index) << c.value;
}

TEST(ColorCurves, ProgramTexts) {
  // The texts are compared character by character, including the digits of each constant and the
  // line breaks. POW works on one scalar, hence a line per channel. CMP takes its second source
  // where the first is negative, so in the LogC programs r2 is used below the breakpoint and r1
  // from there on. In the Arriscan text 3.41 is 1023 / 300 and 2.28333 is 685 / 300.
  const char* toLinear[] = {
      "",
      "MAD r0, r0, 3.41, -2.28333333333333333333;\nPOW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\n",
      "MAD r1, r0, 4.045477641454171211, -1.581809267056542831899;\nPOW r1.x, {10}.x, r1.x;\nPOW r1.y, {10}.x, r1.y;\nPOW r1.z, {10}.x, r1.z;\nMAD r1, r1, 0.19758246872708592, 0.1230769451994046168967;\nMAD r2, r0, 0.20196704683223102, 0.1141426459590601575672;\nSUB r3, r0, 0.131292;\nCMP r0, r3, r2, r1;\nADD r0, r0, -0.140659344;\n",
      "MAD r1, r0, 4.045477641454171211, -1.5596813134533168062;\nPOW r1.x, {10}.x, r1.x;\nPOW r1.y, {10}.x, r1.y;\nPOW r1.z, {10}.x, r1.z;\nMAD r2, r0, 1.035006400479580566, -0.04378604;\nSUB r3, r0, 0.1496582;\nCMP r0, r3, r2, r1;\nMAD r0, r0, 0.18, -0.00937677;\n",
      "MAD r0, r0, 2.6909781664478901417345, -1.663177776538872535656;\nPOW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\nMAD r0, r0, 0.9, -0.0338256;\n",
      "MAD r0, r0, 3.41, -2.2833333333333333333333;\nPOW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\nMAD r0, r0, 1.0109156157307529, -0.0109156157307529;\n",
      "ADD r0, r0, -1;MUL r0, r0, 2.00588235294117647;\nPOW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\nMAD r0, r0, 2.2229302449168148474494996957799, -0.04874942991681484744949969577998;\n",
      "MAD r0, r0, 3.41, -2.2668866666666666666666666666667;\nPOW r0.x, {10}.x, r0.x;\nPOW r0.y, {10}.x, r0.y;\nPOW r0.z, {10}.x, r0.z;\nMAD r0, r0, 1.00891872657381955847295456877764, -0.00891872657381955847295456877764;\n",
      "POW r0.x, r0.x, {2.2}.x;\nPOW r0.y, r0.y, {2.2}.x;\nPOW r0.z, r0.z, {2.2}.x;\n",
  };
  for (u32 i = 0; i < 9; ++i) {
    EXPECT_EQ(std::string(Curve(i)->GetToLinearProgram()), toLinear[i]) << i;
    // Only the JPEG curve has a text for this direction, with the exponent 1 / 2.2; the others
    // must return an empty string, not null, since std::string is built from it.
    EXPECT_EQ(std::string(Curve(i)->GetFromLinearProgram()),
              i == kJPEG ? "POW r0.x, r0.x, {0.4545454545454545}.x;\nPOW r0.y, r0.y, {0.4545454545454545}.x;\nPOW r0.z, r0.z, {0.4545454545454545}.x;\n"
                         : "")
        << i;
  }
}

}  // namespace
