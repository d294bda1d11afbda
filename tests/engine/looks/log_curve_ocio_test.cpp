// The log-to-display curve against OpenColorIO's LogAffineTransform (base 10,
// inverse) with the same parameters, from the reference black to the knee.
// Above the knee the curve soft-clips and everything is clamped to 0..255;
// OpenColorIO does neither, so only the codes up to the knee are compared.
#include <OpenColorIO/OpenColorIO.h>

#include <cmath>
#include <string>

#include "lut_test_support.h"
#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/looks/MvColorTransformation.h"

namespace OCIO = OCIO_NAMESPACE;
using Tinctor::CMvColorTransformation;

namespace {

// black, white and softClip are code values on the 0..1023 scale. The reference uses the two
// gammas only through their ratio, gammaLog / gammaDisplay.
struct Params {
  double gammaLog, gammaDisplay;
  u32 black, white, softClip;
};

class LogCurveVsOcio : public ::testing::TestWithParam<Params> {};

TEST_P(LogCurveVsOcio, KeysWithinOneCodeUpToTheKnee) {
  const Params p = GetParam();
  CMvColorTransformation t;
  ASSERT_TRUE(t.CreateCurves());
  ASSERT_TRUE(t.BuildLogCurves(p.gammaLog, p.gammaDisplay, p.black, p.white, p.softClip));

  // y = k/1023; out = gain/255 * 10^((1023 y - white) e / 300) - (gain - 255)/255.
  const double e = p.gammaLog / p.gammaDisplay;
  // offset is the value of the exponential at the black code, and gain stretches what remains so
  // that black maps to 0 and white to 1. For codes 95 and 685 with gammas 1.7 and 2.2, offset is
  // about 0.030 and gain about 263.
  const double offset = std::pow(10.0, (double(p.black) - double(p.white)) / 300.0 * e);
  const double gain = 255.0 / (1.0 - offset);
  auto log = OCIO::LogAffineTransform::Create();
  log->setBase(10.0);
  // The inverse transform computes (10^((y - logOffset) / logSlope) - linOffset) / linSlope, so
  // these four values are the formula above rearranged into that form. linOffset comes out equal
  // to offset.
  const double logSlope = 300.0 / (1023.0 * e), logOffset = p.white / 1023.0;
  const double linSlope = 255.0 / gain, linOffset = (gain - 255.0) / gain;
  const double ls[3] = {logSlope, logSlope, logSlope}, lo[3] = {logOffset, logOffset, logOffset};
  const double ns[3] = {linSlope, linSlope, linSlope}, no[3] = {linOffset, linOffset, linOffset};
  log->setLogSideSlopeValue(ls);
  log->setLogSideOffsetValue(lo);
  log->setLinSideSlopeValue(ns);
  log->setLinSideOffsetValue(no);
  log->setDirection(OCIO::TRANSFORM_DIR_INVERSE);
  // With caches cleared and switched off, each parameter set builds its own processor; without
  // optimization the exponential is evaluated without fast approximations.
  OCIO::ClearAllCaches();
  OCIO::ConfigRcPtr config = OCIO::Config::CreateRaw()->createEditableCopy();
  config->setProcessorCacheFlags(OCIO::PROCESSOR_CACHE_OFF);
  auto cpu = config->getProcessor(log)->getOptimizedCPUProcessor(OCIO::OPTIMIZATION_NONE);

  const u32 knee = p.white - p.softClip;
  u32 compared = 0;
  for (u32 k = p.black; k <= knee; ++k) {
    float rgb[3] = {float(k / 1023.0), float(k / 1023.0), float(k / 1023.0)};
    cpu->applyRGB(rgb);
    const double ours = t.red->Evaluate(k / 1023.0);
    EXPECT_NEAR(ours, rgb[0], 1.0 / 255 + 1e-6) << "code " << k;
    EXPECT_EQ(ours, t.blue->Evaluate(k / 1023.0));
    ++compared;
  }
  // Catches a loop that covered few or no codes. The narrowest parameter set runs from 64 to 412
  // and compares 349.
  EXPECT_GT(compared, 100u);
}

INSTANTIATE_TEST_SUITE_P(Parameters, LogCurveVsOcio,
                         ::testing::Values(Params{1.7, 2.2, 95, 685, 0}, Params{1.0, 1.0, 0, 1023, 0},
                                           Params{0.6, 1.7, 200, 900, 40}, Params{2.0, 2.2, 64, 512, 100}),
                         [](const ::testing::TestParamInfo<Params>& info) {
                           // Test names may not contain a decimal point, so the gammas are left
                           // out and the index keeps names unique, as in
                           // Black95White685Clip0Case0.
                           const Params& p = info.param;
                           return "Black" + std::to_string(p.black) + "White" + std::to_string(p.white) + "Clip" +
                                  std::to_string(p.softClip) + "Case" + std::to_string(info.index);
                         });

}  // namespace
