// LogC parameters, colour-temperature tables and the encoding's use of the
// pass runner (a recording runner stands in for the executor).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvLogCEncoding.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/storage/MvValue.h"

using namespace Tinctor;

namespace {

// Checks the LogC curve numbers, the colour-temperature lookup and the way a buffer hands both to
// a shader pass. The first tests call the curve and table functions directly. The fixture then
// installs a runner that draws nothing but stores what it was given in a global record, and the
// tests compare that record with parameters computed afresh. Since runner and record are global,
// SetUp renews both and TearDown removes the runner.
TEST(LogCParameters, ExposureIndex800GivesThePublishedCurve) {
  SLogCParameters p;
  p.ComputeFromExposureIndex(800);
  // The tolerance is half a unit in the seventh decimal, the precision of the figures compared
  // with.
  EXPECT_NEAR(p.blackOffset, 0.0522723, 5e-8);
  EXPECT_NEAR(p.encodingGain, 0.2471896, 5e-8);
  EXPECT_NEAR(p.encodingOffset, 0.3855370, 5e-8);
  EXPECT_NEAR(p.maxValue, 0.9539357, 5e-8);
  // A quarter of the exposure index: 800 / 4.
  EXPECT_EQ(p.graySignalRcp, 200.0);
  EXPECT_EQ(p.maxValueGT1, 0.0);
  EXPECT_DOUBLE_EQ(p.cutPointParam, 1.0 / 9.0);
  EXPECT_DOUBLE_EQ(p.blackSignalParam, 16.0 / 4095.0);
  // Below the cut point of 1/9 a straight line continues the logarithm. Its slope is the
  // derivative of log10 there, 9 / ln 10, and the offset makes both meet at 1/9, so the curve has
  // neither a step nor a kink.
  EXPECT_DOUBLE_EQ(p.linSlope, 9.0 / std::log(10.0));
  EXPECT_DOUBLE_EQ(p.linOffset, std::log10(1.0 / 9.0) - 1.0 / std::log(10.0));
  EXPECT_DOUBLE_EQ(p.maxValueM08, p.maxValue - 0.8);
  EXPECT_DOUBLE_EQ(p.negMaxValueM08, -(p.maxValue - 0.8));
  EXPECT_DOUBLE_EQ(p.maxValueM08Rcp, 1.0 / (p.maxValue - 0.8));
  // With maxValue near 0.954 this is (0.2 / 0.154) squared, about 1.69. It is undefined at a
  // maxValue of exactly 0.8.
  EXPECT_DOUBLE_EQ(p.dSqr, std::pow(0.2 / (p.maxValue - 0.8), 2));
}

TEST(LogCParameters, ExposureIndex400AndTheShoulderFlag) {
  SLogCParameters p;
  p.ComputeFromExposureIndex(400);
  EXPECT_EQ(p.encodingGain, 262.5 / 1023.0);
  EXPECT_EQ(p.graySignalRcp, 100.0);
  // m passes 1 between EI 1600 and 3200; the flag follows it exactly.
  for (double ei : {160.0, 400.0, 800.0, 1600.0, 2000.0, 2560.0, 3200.0, 6400.0}) {
    p.ComputeFromExposureIndex(ei);
    SCOPED_TRACE(ei);
    EXPECT_EQ(p.maxValueGT1, p.maxValue > 1.0 ? 1.0 : 0.0);
  }
  p.ComputeFromExposureIndex(3200);
  EXPECT_NEAR(p.maxValue, 1.0513, 1e-4);
  EXPECT_EQ(p.maxValueGT1, 1.0);
  // Runs on a filled structure, so the zeros below can only come from Reset.
  p.Reset();
  EXPECT_EQ(p.maxValue, 0.0);
  EXPECT_EQ(p.encodingGain, 0.0);
}

// Metadata is outside input: values that would make the curve NaN or
// infinite count as a missing exposure index.
TEST(LogCParameters, UnusableExposureIndexFallsBackTo400) {
  SLogCParameters want;
  want.ComputeFromExposureIndex(400);
  const double inf = std::numeric_limits<double>::infinity();
  // NaN compares false with everything, so a plain test for zero or less would let it through.
  // 7e10 shows that even a positive, finite index can be too large to give a usable curve.
  for (double ei : {0.0, -1.0, -800.0, std::nan(""), inf, -inf, 1e300, 7e10}) {
    SCOPED_TRACE(ei);
    SLogCParameters p;
    p.ComputeFromExposureIndex(ei);
    EXPECT_EQ(p.encodingGain, want.encodingGain);
    EXPECT_EQ(p.blackOffset, want.blackOffset);
    EXPECT_EQ(p.maxValue, want.maxValue);
    EXPECT_EQ(p.graySignalRcp, want.graySignalRcp);
    EXPECT_TRUE(std::isfinite(p.dSqr));
  }
  // A high but usable index keeps its own curve.
  SLogCParameters high;
  high.ComputeFromExposureIndex(1e6);
  EXPECT_GT(high.encodingGain, 0.0);
  EXPECT_EQ(high.graySignalRcp, 1e6 / 4);
}

TEST(ColorTemperature, BucketBounds) {
  // Upper bounds belong to their bucket: 2050 is still in bucket 0 and 2051 is in bucket 1. The
  // last bucket, 16, has no upper end, so the largest u32 lands there too.
  const std::pair<u32, u32> cases[] = {{0, 0},      {2050, 0},   {2051, 1},   {2150, 1},   {2151, 2},  {2300, 2},
                                       {2301, 3},   {2500, 3},   {2750, 4},   {3050, 5},   {3350, 6},  {3700, 7},
                                       {4100, 8},   {4101, 9},   {4300, 9},   {4500, 9},   {4900, 10}, {5350, 11},
                                       {6050, 12},  {7000, 13},  {8250, 14},  {10000, 15}, {10001, 16},
                                       {0xFFFFFFFFu, 16}};
  for (auto [kelvin, bucket] : cases) EXPECT_EQ(GetColorTemperatureBucket(kelvin), bucket) << kelvin;
}

TEST(ColorTemperature, MatricesKeepGreyAndGainsFollowTheBucket) {
  for (u32 kelvin : {2000u, 2100u, 2200u, 2400u, 2600u, 2900u, 3200u, 3500u, 3900u, 4300u, 4700u, 5100u, 5600u,
                     6500u, 7500u, 9000u, 12000u}) {
    double m[9];
    GetWideGamutMatrix(m, kelvin);
    // Rows that sum to 1 map equal red, green and blue to the same equal values, so grey picks up
    // no tint.
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[3 * r] + m[3 * r + 1] + m[3 * r + 2], 1.0, 1e-12) << kelvin;
  }
  double m[9];
  GetWideGamutMatrix(m, 4300);
  EXPECT_EQ(m[0], 1.16269668688132);
  EXPECT_EQ(m[8], 1.1919925493048);
  double a = 0, b = 0;
  GetColorTemperatureGains(2050, &a, &b);
  EXPECT_EQ(a, 0.68);
  EXPECT_EQ(b, 3.6);
  GetColorTemperatureGains(10001, &a, &b);
  EXPECT_EQ(a, 1.99);
  EXPECT_EQ(b, 1.02);
  // Either gain can be asked for alone here: the second output is null and the first is still
  // written.
  GetColorTemperatureGains(4300, &a, nullptr);
  EXPECT_EQ(a, 1.43);
}

// What the runner was given, by name.
struct Recorded {
  int calls = 0;
  std::string pass;
  std::map<std::string, double> values;
  // What the runner returns; a test sets it to false to play a failed pass.
  bool answer = true;
  // Kept only to compare addresses; the record does not own the buffers.
  CMvFrameBuffer* destination = nullptr;
  CMvFrameBuffer* source = nullptr;
  bool noBlend = false;
  float opacity = 0;
};
Recorded g_recorded;

// Copies names and values out of the run, so the tests can look at them after the call has
// returned. The pass name stays empty unless exactly one pass was given, which makes a wrong count
// show up as a wrong name.
bool RecordingRunner(const SMvPassRun& run) {
  ++g_recorded.calls;
  g_recorded.pass = run.passCount == 1 ? run.passes[0].GetText() : "";
  // Cleared on each run, or names from an earlier pass would hide ones that the latest pass failed
  // to declare.
  g_recorded.values.clear();
  for (size_t i = 0; i < run.valueCount; ++i) g_recorded.values[run.values[i].name.GetText()] = run.values[i].value;
  g_recorded.destination = run.destination;
  g_recorded.source = run.source;
  g_recorded.noBlend = run.noBlend;
  g_recorded.opacity = run.opacity;
  return g_recorded.answer;
}

// Gives each test a small float RGBA buffer marked as needing the encoding, with the recording
// runner in place.
class LogCEncoding : public testing::Test {
 protected:
  void SetUp() override {
    g_recorded = Recorded{};
    SetPassRunner(&RecordingRunner);
    buffer.reset(CMvComplexFrameBuffer::Create(
        8, 4, SFrameBufferFormat(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true, 0, 0)));
    ASSERT_TRUE(buffer);
    buffer->SetNeedsLogEncoding(true);
  }
  void TearDown() override { SetPassRunner(nullptr); }
  void SetProperty(const char* name, const char* text) {
    buffer->GetProperties().SetValue(new CMvValue(name, text));
  }
  // A missing name fails the test but does not stop it. The NaN returned equals nothing, so the
  // caller's comparison fails as well instead of matching by chance.
  double Value(const char* name) {
    auto it = g_recorded.values.find(name);
    EXPECT_NE(it, g_recorded.values.end()) << name;
    return it == g_recorded.values.end() ? std::nan("") : it->second;
  }
  std::unique_ptr<CMvComplexFrameBuffer> buffer;
};

TEST_F(LogCEncoding, UnmarkedBufferIsLeftAlone) {
  buffer->SetNeedsLogEncoding(false);
  const u32 steps = buffer->GetHistory().GetCount();
  // Having nothing to do counts as success, without a pass or a new history step.
  EXPECT_TRUE(buffer->ApplyLogCEncoding(false, false));
  EXPECT_EQ(g_recorded.calls, 0);
  EXPECT_EQ(buffer->GetHistory().GetCount(), steps);
}

TEST_F(LogCEncoding, RgbPassDefaultsAndDeclarations) {
  EXPECT_TRUE(buffer->ApplyLogCEncoding(false, false));
  ASSERT_EQ(g_recorded.calls, 1);
  EXPECT_EQ(g_recorded.pass, "AlexaLogC.RGB");
  EXPECT_EQ(g_recorded.destination, buffer.get());
  EXPECT_EQ(g_recorded.source, buffer.get());
  EXPECT_TRUE(g_recorded.noBlend);
  EXPECT_EQ(g_recorded.opacity, 1.0f);
  SLogCParameters p;
  p.ComputeFromExposureIndex(400);
  for (const char* c : {".x", ".y", ".z"}) {
    EXPECT_EQ(Value((std::string("encodingGain") + c).c_str()), p.encodingGain);
    EXPECT_EQ(Value((std::string("dSqr") + c).c_str()), p.dSqr);
    EXPECT_EQ(Value((std::string("invPrescale") + c).c_str()), 1.0);
  }
  // The RGB pass declares x, y and z only.
  EXPECT_EQ(g_recorded.values.count("encodingGain.w"), 0u);
  // 4300 K: bucket 9, row by row.
  double m[9];
  GetWideGamutMatrix(m, 4300);
  // The nine numbers lie row by row, so row r, column c is m[3 * r + c] and R1.y is m[4].
  EXPECT_EQ(Value("wgMatrixR0.x"), m[0]);
  EXPECT_EQ(Value("wgMatrixR1.y"), m[4]);
  EXPECT_EQ(Value("wgMatrixR2.z"), m[8]);
  // 14 curve parameters for three components, nine matrix entries and three prescale values: 54 in
  // all.
  EXPECT_EQ(g_recorded.values.size(), 14u * 3 + 9 + 3);
  // A successful run clears the mark, so calling again would not encode the picture twice.
  EXPECT_FALSE(buffer->NeedsLogEncoding());
  const CMvString history = buffer->GetHistory().Describe();
  EXPECT_NE(std::string(history.GetText()).find("Alexa LinearToLog"), std::string::npos) << history.GetText();
}

TEST_F(LogCEncoding, RgbaPassDeclaresFourComponentsAndNoMatrix) {
  EXPECT_TRUE(buffer->ApplyLogCEncoding(true, true));
  EXPECT_EQ(g_recorded.pass, "AlexaLogC.RGBA");
  // The same 14 parameters for four components, 56, with no matrix or prescale added.
  EXPECT_EQ(g_recorded.values.size(), 14u * 4);
  EXPECT_EQ(g_recorded.values.count("wgMatrixR0.x"), 0u);
  EXPECT_EQ(g_recorded.values.count("invPrescale.x"), 0u);
  EXPECT_EQ(Value("maxValue.w"), Value("maxValue.x"));
}

TEST_F(LogCEncoding, PreGainedScalesByOneTwentieth) {
  EXPECT_TRUE(buffer->ApplyLogCEncoding(true, false));
  EXPECT_EQ(Value("invPrescale.y"), 0.05);
}

TEST_F(LogCEncoding, PropertiesChooseExposureAndTemperature) {
  struct Case {
    const char* custom;  // null: absent
    const char* assetIso;
    const char* srcIso;
    const char* assetCct;
    const char* srcCct;
    double ei;
    u32 kelvin;
  };
  // The Asset values are used only when the custom setting is "true", and then each falls back to
  // its Src value if absent. Otherwise Src decides. With neither, or with an ISO that gives no
  // usable curve, 400 and 4300 K apply.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, 400, 4300},
      {nullptr, "1600", "800", "3200", "5600", 800, 5600},
      {"false", "1600", "800", "3200", "5600", 800, 5600},
      {"true", "1600", "800", "3200", "5600", 1600, 3200},
      {"true", nullptr, "800", nullptr, "5600", 800, 5600},
      {"true", "1600", nullptr, "3200", nullptr, 1600, 3200},
      {nullptr, nullptr, "0", nullptr, nullptr, 400, 4300},
      {nullptr, nullptr, "-1", nullptr, nullptr, 400, 4300},
      {nullptr, nullptr, "nan", nullptr, nullptr, 400, 4300},
      {nullptr, nullptr, "inf", nullptr, nullptr, 400, 4300},
      {nullptr, nullptr, "1e300", nullptr, nullptr, 400, 4300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.custom ? c.custom : "-") << " " << (c.srcIso ? c.srcIso : "-"));
    // Called again by hand for a new buffer: properties of the last case would otherwise remain,
    // and the cleared mark would make the next encoding do nothing.
    SetUp();
    if (c.custom) SetProperty("Asset.Alexa.UseCustomSettings", c.custom);
    if (c.assetIso) SetProperty("Asset.Alexa.ISO", c.assetIso);
    if (c.srcIso) SetProperty("Src.Alexa.ISO", c.srcIso);
    if (c.assetCct) SetProperty("Asset.Alexa.CCT", c.assetCct);
    if (c.srcCct) SetProperty("Src.Alexa.CCT", c.srcCct);
    ASSERT_TRUE(buffer->ApplyLogCEncoding(false, false));
    SLogCParameters p;
    p.ComputeFromExposureIndex(c.ei);
    EXPECT_EQ(Value("encodingGain.x"), p.encodingGain);
    EXPECT_EQ(Value("graySignalRcp.z"), p.graySignalRcp);
    EXPECT_TRUE(std::isfinite(Value("dSqr.x")));
    double m[9];
    GetWideGamutMatrix(m, c.kelvin);
    EXPECT_EQ(Value("wgMatrixR0.y"), m[1]);
  }
}

TEST_F(LogCEncoding, FailedRunKeepsTheMarkForARetry) {
  g_recorded.answer = false;
  EXPECT_FALSE(buffer->ApplyLogCEncoding(false, false));
  // The mark must outlive the failure, or the second call would return true without running a
  // pass.
  EXPECT_TRUE(buffer->NeedsLogEncoding());
  g_recorded.answer = true;
  EXPECT_TRUE(buffer->ApplyLogCEncoding(false, false));
  EXPECT_FALSE(buffer->NeedsLogEncoding());
  EXPECT_EQ(g_recorded.calls, 2);
}

TEST_F(LogCEncoding, WithoutARunnerTheEncodingFails) {
  SetPassRunner(nullptr);
  EXPECT_FALSE(buffer->ApplyLogCEncoding(false, false));
  EXPECT_TRUE(buffer->NeedsLogEncoding());
}

}  // namespace
