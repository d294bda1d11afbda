// The CPU debayer's choices (passes by pattern, scale and setting, the
// white-balance gains per site, the result's format and attributes, LogC
// afterwards) through a recording pass runner; its own process, since the
// setting comes from process settings built over this run's folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

namespace {

using namespace Tinctor;

// One run as the pass runner saw it, with names and values copied out so they outlive the run. The
// two buffer pointers are only compared for identity and not followed, because a buffer used
// between two passes, or a result already released by the test, may be gone by then.
struct Call {
  std::vector<std::string> passes;
  std::map<std::string, double> values;
  CMvFrameBuffer* destination;
  CMvFrameBuffer* source;
};
std::vector<Call> g_calls;
std::string g_failOn;  // a pass name whose run fails

// Stands in for the real pass runner: it notes the run and writes no pixels, so these tests judge
// choices, not pictures. The call is stored before g_failOn is looked at, so a run that is made to
// fail still shows up in g_calls.
bool Recorder(const SMvPassRun& run) {
  Call c{{}, {}, run.destination, run.source};
  for (u32 i = 0; i < run.passCount; ++i) c.passes.push_back(run.passes[i].GetText());
  for (size_t i = 0; i < run.valueCount; ++i) c.values[run.values[i].name.GetText()] = run.values[i].value;
  g_calls.push_back(c);
  for (const std::string& p : c.passes)
    if (p == g_failOn) return false;
  return true;
}

// The Bayer flag and the pattern are set separately, so pattern 0 still gives a buffer that counts
// as a mosaic. The pixels are not filled in here.
std::unique_ptr<CMvComplexFrameBuffer> Mosaic(u32 w, u32 h, u32 pattern, bool topToBottom = true) {
  const SFrameBufferFormat f(kFrameTypeIntensity, kPrecision16Int, kChannelOrderRGB, false, topToBottom, 0, 0);
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, f));
  b->SetBayer(true);
  b->SetBayerPattern(pattern);
  return b;
}

SScaleParameters ScaleTo(double w, double h) {
  SScaleParameters s;
  s.width.Set(w, false);
  s.height.Set(h, false);
  return s;
}

// The setting belongs to the process-wide instance and outlives a test; SetUp puts it back to 3
// before each one.
void SetDeBayerSetting(u32 value) {
  CMvGlobalSettings::GetInstance().GetStorage()->SetU32("Application.OpenGLBlitter.DeBayerAlgorithm", value);
}

class Debayer : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_failOn.clear();
    SetPassRunner(&Recorder);
    SetDeBayerSetting(3);
  }
  void TearDown() override { SetPassRunner(nullptr); }
  // Returns the passes of the last run only: with a gain pass in front, that is still the debayer
  // step, and g_calls.size() tells whether the gain ran. The developed buffer is freed on return,
  // so the destinations left in g_calls must not be dereferenced.
  std::vector<std::string> Develop(CMvComplexFrameBuffer& m, const SScaleParameters* scale = nullptr,
                                   const CMvPropertyList* wb = nullptr) {
    g_calls.clear();
    std::unique_ptr<CMvComplexFrameBuffer> r(m.Debayer(scale, wb));
    EXPECT_TRUE(r);
    return g_calls.empty() ? std::vector<std::string>{} : g_calls.back().passes;
  }
};

using Passes = std::vector<std::string>;

// The first pass depends on the pattern as GC for 1 and 4 and CG for 2 and 3, the second as BR for
// 1 and 2 and RB for 3 and 4. Both go out in one run. Pattern 9, outside the known range, is
// treated like 0.
TEST_F(Debayer, PassesByPatternAtFullSize) {
  const std::pair<u32, Passes> cases[] = {
      {0, {"DeBayerNONE"}},
      {1, {"HQDeBayerGC", "HQDeBayerBR"}},
      {2, {"HQDeBayerCG", "HQDeBayerBR"}},
      {3, {"HQDeBayerCG", "HQDeBayerRB"}},
      {4, {"HQDeBayerGC", "HQDeBayerRB"}},
      {9, {"DeBayerNONE"}},
  };
  for (const auto& [pattern, want] : cases) {
    auto m = Mosaic(16, 8, pattern);
    EXPECT_EQ(Develop(*m), want) << pattern;
  }
}

TEST_F(Debayer, QualityFollowsTheReduction) {
  struct Case {
    u32 w, h;
    double tw, th;
    u32 pattern;
    Passes want;
  };
  // The weaker of the two reductions decides. 400 x 300 to 100 x 150 is 4 to 1 across but 2 to 1
  // down, which gives SQ and not LQ; 300 x 225 is only 1.33 to 1 and stays HQ.
  const Case cases[] = {
      {400, 300, 100, 75, 3, {"LQDeBayerRGGB"}},
      {400, 300, 200, 150, 3, {"SQDeBayerRGGB"}},
      {400, 300, 300, 225, 3, {"HQDeBayerCG", "HQDeBayerRB"}},
      {400, 300, 160, 120, 1, {"SQDeBayerGBRG"}},  // 2.5 x 160 is not below 400
      {400, 300, 100, 300, 2, {"HQDeBayerCG", "HQDeBayerBR"}},  // reduced in one direction only
      {400, 300, 100, 150, 4, {"SQDeBayerGRBG"}},
      {400, 300, 100, 75, 0, {"DeBayerNONE"}},
  };
  for (const Case& c : cases) {
    auto m = Mosaic(c.w, c.h, c.pattern);
    const SScaleParameters s = ScaleTo(c.tw, c.th);
    EXPECT_EQ(Develop(*m, &s), c.want) << c.tw << "x" << c.th;
  }
}

TEST_F(Debayer, TheSettingZeroDevelopsWithoutInterpolation) {
  SetDeBayerSetting(0);
  auto m = Mosaic(16, 8, 3);
  EXPECT_EQ(Develop(*m), Passes{"DeBayerNONE"});
  // 16 x 8 to 4 x 2 is a 4 to 1 reduction, which picks an LQ pass under setting 3; setting 0 wins
  // over the scale.
  const SScaleParameters s = ScaleTo(4, 2);
  EXPECT_EQ(Develop(*m, &s), Passes{"DeBayerNONE"});
}

TEST_F(Debayer, ResultFormatAttributesAndHistory) {
  // The width of 37 makes the stride checks count: 37 float RGBA pixels take 592 bytes, which is
  // no multiple of 128, so a padded line needs at least 640.
  auto m = Mosaic(37, 5, 3);
  m->GetProperties().SetValue(new CMvValue("Src.Clip", "A001"));
  std::unique_ptr<CMvComplexFrameBuffer> r(m->Debayer(nullptr, nullptr));
  ASSERT_TRUE(r);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].destination, r.get());
  EXPECT_EQ(g_calls[0].source, m.get());
  EXPECT_TRUE(g_calls[0].values.empty());
  const SFrameBufferFormat& f = r->GetFormat();
  EXPECT_EQ(f.type, u32(kFrameTypeRGBA));
  EXPECT_EQ(f.precision, u32(kPrecision32Float));
  EXPECT_TRUE(r->IsTopToBottom());
  EXPECT_EQ(r->GetLineStride() % 128, 0u);
  EXPECT_GE(r->GetLineStride(), 37u * 16);
  EXPECT_EQ(r->GetWidth(), 37u);
  EXPECT_EQ(r->GetHeight(), 5u);
  EXPECT_FALSE(r->IsBayer());
  EXPECT_TRUE(m->IsBayer());
  EXPECT_EQ(r->GetProperties().GetText("Src.Clip"), CMvString("A001"));
  const std::string history = r->GetHistory().Describe().GetText();
  const std::string tail = "CPU deBayer (HQ)";
  ASSERT_GE(history.size(), tail.size());
  // The search starts two characters before the place where the text would begin if it ended the
  // history, so the entry has to be the latest one but may be followed by up to two characters.
  EXPECT_NE(history.find(tail, history.size() - tail.size() - 2), std::string::npos) << history;
}

TEST_F(Debayer, WhiteBalanceGainsPerSite) {
  struct Case {
    u32 pattern;
    bool topToBottom;
    bool useClip;
    const char* site;  // the gain set to 2
    const char* component;
  };
  // The components cover a 2 x 2 cell, x and y in one row, z and w in the other. Bottom-up storage
  // swaps the rows: for pattern 3, Red moves from x to z and Blue from w to y.
  const Case cases[] = {
      {3, true, false, "Red", "gain4.x"},    {3, false, false, "Red", "gain4.z"},
      {3, true, false, "Blue", "gain4.w"},   {3, false, false, "Blue", "gain4.y"},
      {1, true, false, "Green1", "gain4.x"}, {1, false, false, "Green1", "gain4.z"},
      {2, true, false, "Red", "gain4.w"},    {2, false, false, "Red", "gain4.y"},
      {4, true, false, "Blue", "gain4.z"},   {4, false, false, "Blue", "gain4.x"},
      {7, true, false, "Green2", "gain4.z"}, {3, true, true, "Green2", "gain4.z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pattern << " " << c.topToBottom << " " << c.site << " " << c.useClip);
    auto m = Mosaic(8, 4, c.pattern, c.topToBottom);
    CMvPropertyList wb;
    const char* prefix = c.useClip ? "Internal.Clip.BayerWB." : "Internal.Format.BayerWB.";
    // With the flag set, the gains come from the Clip names. The Format gain of 3 for Red would
    // appear in gain4.x if it were read by mistake.
    if (c.useClip) {
      wb.SetValue(new CMvValue("Internal.UseClipBayerWB", "true"));
      wb.SetValue(new CMvValue("Internal.Format.BayerWB.Red", "3"));  // not read
    }
    wb.SetValue(new CMvValue((std::string(prefix) + c.site).c_str(), "2"));
    g_calls.clear();
    std::unique_ptr<CMvComplexFrameBuffer> r(m->Debayer(nullptr, &wb));
    ASSERT_TRUE(r);
    // An unknown pattern develops as none, but takes RGGB's gain order.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].passes, Passes{"RAWGain"});
    EXPECT_EQ(g_calls[0].source, m.get());
    // The gain writes to a buffer of its own, which the debayer then reads, so the caller's mosaic
    // is not the gain's destination.
    EXPECT_EQ(g_calls[1].source, g_calls[0].destination);
    // Sites missing from the list count as 1, so just one component may differ.
    for (const char* comp : {"gain4.x", "gain4.y", "gain4.z", "gain4.w"})
      EXPECT_EQ(g_calls[0].values[comp], std::string(comp) == c.component ? 2.0 : 1.0) << comp;
  }
}

TEST_F(Debayer, UnitOrMissingGainsRunNoGainPass) {
  auto m = Mosaic(8, 4, 3);
  CMvPropertyList wb;
  // The comparison with one has a tolerance: a gain off by 1e-10 is not worth a pass.
  wb.SetValue(new CMvValue("Internal.Format.BayerWB.Red", "1.0000000001"));
  wb.SetValue(new CMvValue("Internal.Format.BayerWB.Blue", "1"));
  EXPECT_EQ(Develop(*m, nullptr, &wb), (Passes{"HQDeBayerCG", "HQDeBayerRB"}));
  EXPECT_EQ(g_calls.size(), 1u);
  CMvPropertyList none;
  Develop(*m, nullptr, &none);
  EXPECT_EQ(g_calls.size(), 1u);
  // A mosaic without a pattern takes no white balance.
  auto grey = Mosaic(8, 4, 0);
  wb.SetValue(new CMvValue("Internal.Format.BayerWB.Red", "2"));
  // Pattern 0 skips the gain even with Red at 2, unlike an unknown pattern such as 7, which does
  // get a gain pass.
  Develop(*grey, nullptr, &wb);
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Debayer, FailuresGiveNullAndLeaveTheMosaic) {
  auto m = Mosaic(8, 4, 3);
  m->GetData()[0] = 0x5A;
  CMvPropertyList wb;
  wb.SetValue(new CMvValue("Internal.Format.BayerWB.Red", "2"));
  // The two names cover a failure before anything was produced and one after the gain has already
  // succeeded; neither may touch the mosaic, its marker byte or its Bayer flag.
  for (const char* fail : {"RAWGain", "HQDeBayerCG"}) {
    g_failOn = fail;
    std::unique_ptr<CMvComplexFrameBuffer> r(m->Debayer(nullptr, &wb));
    EXPECT_FALSE(r) << fail;
    EXPECT_TRUE(m->IsBayer());
    EXPECT_FALSE(m->DebayerInPlace(nullptr, &wb));
    EXPECT_TRUE(m->IsBayer());
    EXPECT_EQ(m->GetData()[0], 0x5A);
  }
  g_failOn.clear();
  // g_failOn is cleared first, so the null below can only come from having no runner.
  SetPassRunner(nullptr);
  EXPECT_FALSE(std::unique_ptr<CMvComplexFrameBuffer>(m->Debayer(nullptr, nullptr)));
}

TEST_F(Debayer, NoMosaicGivesNullAndInPlaceIsANoOp) {
  const SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true, 0, 0);
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(4, 4, f));
  EXPECT_FALSE(std::unique_ptr<CMvComplexFrameBuffer>(b->Debayer(nullptr, nullptr)));
  // In place, having nothing to develop counts as success, while Debayer answers null for the same
  // buffer. A null from Debayer therefore does not by itself mean that a pass failed.
  EXPECT_TRUE(b->DebayerInPlace(nullptr, nullptr));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Debayer, InPlaceBecomesTheDevelopment) {
  auto m = Mosaic(8, 4, 2);
  ASSERT_TRUE(m->DebayerInPlace(nullptr, nullptr));
  EXPECT_FALSE(m->IsBayer());
  EXPECT_EQ(m->GetFormat().type, u32(kFrameTypeRGBA));
  EXPECT_EQ(m->GetFormat().precision, u32(kPrecision32Float));
  ASSERT_EQ(g_calls.size(), 1u);
}

TEST_F(Debayer, LogCFollowsForMarkedMosaics) {
  // A missing pre-gain acts as 1. Both 2 and 0 give 0.05, so the prescale is a choice between two
  // values here and does not grow with the pre-gain.
  const std::pair<const char*, double> cases[] = {{nullptr, 1.0}, {"1", 1.0}, {"2", 0.05}, {"0", 0.05}};
  for (const auto& [preGain, prescale] : cases) {
    auto m = Mosaic(8, 4, 3);
    m->SetNeedsLogEncoding(true);
    if (preGain) m->GetProperties().SetValue(new CMvValue("Src.Alexa.PreGain", preGain));
    g_calls.clear();
    std::unique_ptr<CMvComplexFrameBuffer> r(m->Debayer(nullptr, nullptr));
    ASSERT_TRUE(r);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].passes, Passes{"AlexaLogC.RGB"});
    // LogC works on the developed buffer itself, and its success clears the mark that came over
    // from the mosaic.
    EXPECT_EQ(g_calls[1].destination, r.get());
    EXPECT_EQ(g_calls[1].values["invPrescale.x"], prescale) << (preGain ? preGain : "-");
    EXPECT_FALSE(r->NeedsLogEncoding());
  }
  // A failing LogC step leaves the development, still marked.
  auto m = Mosaic(8, 4, 3);
  m->SetNeedsLogEncoding(true);
  g_failOn = "AlexaLogC.RGB";
  std::unique_ptr<CMvComplexFrameBuffer> r(m->Debayer(nullptr, nullptr));
  // Unlike a failed gain or debayer pass, a failed LogC pass does not turn the result into null;
  // the mark has to be checked.
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->NeedsLogEncoding());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
  std::string dir = (std::filesystem::temp_directory_path() / "frame_debayer_XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  for (const char* sub : {"/app", "/user"}) std::filesystem::create_directories(dir + sub);
  // Both folders must be in the environment before the first GetInstance call, which builds the
  // settings from them.
  setenv("TINCTOR_APP_FOLDER", (dir + "/app").c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", (dir + "/user").c_str(), 1);
  // The folders are deleted before the process ends, so nothing may be saved on exit.
  Tinctor::CMvGlobalSettings::GetInstance().saveOnExit = false;
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  // The error_code form does not throw on a failed removal, so the test result is still returned.
  std::filesystem::remove_all(dir, ec);
  return rc;
}
