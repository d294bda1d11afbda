// ApplyLogCEncoding through a pass runner over the executor: a grey ramp at
// EI 800 against OpenColorIO's built-in ALEXA LogC (EI 800) transform,
// inverse, fed with the scene-linear values the ramp stands for.
#include <OpenColorIO/OpenColorIO.h>

#include "run_images.h"
#include "tinctor/frame/MvLogCEncoding.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/storage/MvValue.h"

namespace run_test {
namespace {

namespace OCIO = OCIO_NAMESPACE;

bool ExecutorRunner(const SMvPassRun& run) {
  Variables v;
  for (size_t i = 0; i < run.valueCount; ++i) v.Set(run.values[i].name.GetText(), run.values[i].value);
  CMvCPUShaderExecutor ex;
  return ex.Run(run.destination, run.source, run.passes, run.passCount, &v, run.noBlend, run.opacity, nullptr, 0, 0,
                nullptr, 0);
}

float Encoded(const OCIO::ConstCPUProcessorRcPtr& cpu, double linear) {
  float rgb[3] = {float(linear), float(linear), float(linear)};
  cpu->applyRGB(rgb);
  EXPECT_NEAR(rgb[0], rgb[1], 1e-6);
  EXPECT_NEAR(rgb[1], rgb[2], 1e-6);
  return rgb[0];
}

TEST(LogCThroughTheExecutor, GreyRampAtEI800MatchesOpenColorIO) {
  auto t = OCIO::BuiltinTransform::Create();
  t->setStyle("ARRI_ALEXA-LOGC-EI800-AWG_to_ACES2065-1");
  t->setDirection(OCIO::TRANSFORM_DIR_INVERSE);
  auto cpu = OCIO::Config::CreateRaw()->getProcessor(t)->getDefaultCPUProcessor();

  constexpr std::uint32_t w = 64, h = 4;
  Image img(w, h, w * 4, true);
  std::vector<double> ramp;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Camera signal from black to past the 0.8 shoulder start.
      const double c = 16.0 / 4095 + (y * w + x) / double(w * h) * 0.028;
      ramp.push_back(c);
      float* p = img.At(x, y);
      p[0] = p[1] = p[2] = float(c), p[3] = 1;
    }
  img.fb->SetNeedsLogEncoding(true);
  img.fb->GetProperties().SetValue(new CMvValue("Src.Alexa.ISO", "800"));
  img.fb->GetProperties().SetValue(new CMvValue("Src.Alexa.CCT", "5600"));
  SetPassRunner(&ExecutorRunner);
  ASSERT_TRUE(img.fb->ApplyLogCEncoding(false, false));
  SetPassRunner(nullptr);
  EXPECT_FALSE(img.fb->NeedsLogEncoding());

  // Bound: the pass's base-2 logarithm (about 1.1e-4 relative) through
  // log10 and the encoding gain, plus float rounding of the input.
  const double bound = 2e-6 + 1.1e-4 * 0.2471896;
  double worst = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const double c = ramp[y * w + x];
      const double linear = 0.18 * (c + 0.0039063096 - 16.0 / 4095) / 0.005;
      const float want = Encoded(cpu, linear);
      const float* p = img.At(x, y);
      for (int ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(p[ch], want, bound) << "c=" << c;
        worst = std::max(worst, std::abs(double(p[ch]) - want));
      }
      EXPECT_EQ(p[3], 1.0f);
    }
  RecordProperty("worst", std::to_string(worst));
}

// Above 1 the curve folds into the shoulder: EI 3200 (m about 1.0513)
// against the curve's formulas in double precision over the whole signal
// range, so both sides of 0.8 are met.
TEST(LogCThroughTheExecutor, ShoulderAtEI3200FollowsTheFormulas) {
  SLogCParameters p;
  p.ComputeFromExposureIndex(3200);
  ASSERT_NEAR(p.maxValue, 1.0513, 1e-4);
  constexpr std::uint32_t w = 64;
  Image img(w, 1, w * 4, true);
  for (std::uint32_t x = 0; x < w; ++x) {
    float* q = img.At(x, 0);
    q[0] = q[1] = q[2] = q[3] = float(x / double(w - 1));
  }
  img.fb->SetNeedsLogEncoding(true);
  img.fb->GetProperties().SetValue(new CMvValue("Src.Alexa.ISO", "3200"));
  SetPassRunner(&ExecutorRunner);
  ASSERT_TRUE(img.fb->ApplyLogCEncoding(false, true));
  SetPassRunner(nullptr);
  int shouldered = 0;
  for (std::uint32_t x = 0; x < w; ++x) {
    const double c = double(float(x / double(w - 1)));
    const double v = ((c + 0.0039063096) - p.blackSignalParam) * p.graySignalRcp + p.blackOffset;
    double y = p.cutPointParam - v < 0 ? std::log10(v) : v * p.linSlope + p.linOffset;
    y = std::max(y * p.encodingGain + p.encodingOffset, 0.0);
    double want = y;
    if (y > 0.8) {
      const double t = (y - 0.8) * p.maxValueM08Rcp;
      const double h00 = (2 * t + 1) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t);
      const double h01 = (3 - 2 * t) * t * t, h11 = t * t * (1 - t);
      want = 0.8 * h00 + p.maxValueM08 * h10 + h01 + p.negMaxValueM08 * h11 * p.dSqr;
      ++shouldered;
    }
    const float* q = img.At(x, 0);
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(q[ch], want, 4e-6 + 1.1e-4 * p.encodingGain) << "c=" << c;
  }
  EXPECT_GT(shouldered, 4);
}

}  // namespace
}  // namespace run_test
