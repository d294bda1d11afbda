// The fast frame buffer's debayer through a recording fast pass runner: the
// passes by pattern, scale and setting, the per-site gains, what the passes
// are given to read, the half-size split, and that a failure at any step
// leaves the mosaic as it was (a retry gains once). Own process: the setting
// comes from process settings over this run's folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

namespace {

using namespace Tinctor;
using Passes = std::vector<std::string>;

// Stored position of the shown pixel (x, y).
u8* At(const CMvFastFrameBuffer& b, u32 plane, u32 x, u32 y) {
  const u32 row = b.IsBottomUp() ? b.GetHeight() - 1 - y : y;
  const u32 col = b.IsMirrored() ? b.GetWidth() - 1 - x : x;
  return b.GetPlaneData(plane) + u64(row) * b.GetLineStride() + u64(col) * b.GetBytesPerSample();
}

double Sample(const CMvFastFrameBuffer& b, u32 plane, u32 x, u32 y) {
  const u8* p = At(b, plane, x, y);
  if (b.GetDepth() == fastfb::kDepthFloat) return *reinterpret_cast<const float*>(p);
  if (b.GetBytesPerSample() == 2) return *reinterpret_cast<const u16*>(p);
  return *p;
}

void SetSample(CMvFastFrameBuffer& b, u32 x, u32 y, double v) {
  u8* p = At(b, 0, x, y);
  if (b.GetDepth() == fastfb::kDepthFloat)
    *reinterpret_cast<float*>(p) = float(v);
  else if (b.GetBytesPerSample() == 2)
    *reinterpret_cast<u16*>(p) = u16(v);
  else
    *p = u8(v);
}

// Shown sample (x, y) of the test mosaics: distinct per site, below 200.
double Value(u32 x, u32 y) { return double((x * 7 + y * 31) % 199); }

std::unique_ptr<CMvFastFrameBuffer> Mosaic(u32 w, u32 h, u32 pattern, u32 depth = 8, bool bottomUp = false,
                                           bool mirrored = false) {
  auto b = std::make_unique<CMvFastFrameBuffer>();
  if (!b->Describe(w, h, true, depth, 15, 33, bottomUp, mirrored) || !b->SetBayerPattern(pattern) || !b->Allocate())
    return nullptr;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) SetSample(*b, x, y, Value(x, y));
  return b;
}

std::vector<u8> Bytes(const CMvFastFrameBuffer& b) {
  std::vector<u8> out;
  for (u32 p = 0; p < b.GetPlaneCount(); ++p) {
    const u8* d = b.GetPlaneData(p);
    out.insert(out.end(), d, d + u64(b.GetLineStride()) * b.GetHeight());
  }
  return out;
}

struct Call {
  Passes passes;
  std::map<std::string, double> values;
  CMvFastFrameBuffer* destination;
  CMvFastFrameBuffer* source;
  u32 depth, layout, pattern;
  bool bottomUp, mirrored, planar;
  std::vector<double> shown;  // the source as shown, row by row
};
std::vector<Call> g_calls;
std::string g_failOn;  // a pass whose run fails (after writing, for "RAWGain")

bool Recorder(const SMvFastPassRun& run) {
  const CMvFastFrameBuffer& s = *run.source;
  Call c{{}, {}, run.destination, run.source, s.GetDepth(), s.GetLayout(), s.GetBayerPattern(),
         s.IsBottomUp(), s.IsMirrored(), s.IsPlanar(), {}};
  for (u32 i = 0; i < run.passCount; ++i) c.passes.push_back(run.passes[i].GetText());
  for (size_t i = 0; i < run.valueCount; ++i) c.values[run.values[i].name.GetText()] = run.values[i].value;
  if (s.GetLayout() == 15)
    for (u32 y = 0; y < s.GetHeight(); ++y)
      for (u32 x = 0; x < s.GetWidth(); ++x) c.shown.push_back(Sample(s, 0, x, y));
  g_calls.push_back(c);
  // The gain runs in place, as the executor's does.
  if (c.passes == Passes{"RAWGain"})
    for (u32 y = 0; y < s.GetHeight(); ++y)
      for (u32 x = 0; x < s.GetWidth(); ++x)
        SetSample(*run.source, x, y, Sample(s, 0, x, y) * c.values["gain4.x"]);
  for (const std::string& p : c.passes)
    if (p == g_failOn) return false;
  return true;
}

SScaleParameters ScaleTo(double w, double h) {
  SScaleParameters s;
  s.width.Set(w, false);
  s.height.Set(h, false);
  return s;
}

void SetDeBayerSetting(u32 value) {
  CMvGlobalSettings::GetInstance().GetStorage()->SetU32("Application.OpenGLBlitter.DeBayerAlgorithm", value);
}

std::unique_ptr<CMvPropertyList> Gains(const char* red, const char* green1, const char* green2, const char* blue,
                                       const char* family = "Format") {
  auto list = std::make_unique<CMvPropertyList>();
  CMvPropertyList& wb = *list;
  const std::string prefix = std::string("Internal.") + family + ".BayerWB.";
  wb.SetValue(new CMvValue((prefix + "Red").c_str(), red));
  wb.SetValue(new CMvValue((prefix + "Green1").c_str(), green1));
  wb.SetValue(new CMvValue((prefix + "Green2").c_str(), green2));
  wb.SetValue(new CMvValue((prefix + "Blue").c_str(), blue));
  if (std::string(family) == "Clip") wb.SetValue(new CMvValue("Internal.UseClipBayerWB", "true"));
  return list;
}

class FastDebayer : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_failOn.clear();
    SetFastPassRunner(&Recorder);
    SetDeBayerSetting(3);
  }
  void TearDown() override { SetFastPassRunner(nullptr); }
  // The passes of the last run.
  Passes Develop(CMvFastFrameBuffer& m, const SScaleParameters* scale = nullptr, const CMvPropertyList* wb = nullptr,
                 bool skipArtifacts = true) {
    g_calls.clear();
    EXPECT_TRUE(m.Debayer(scale, wb, false, false, skipArtifacts));
    return g_calls.empty() ? Passes{} : g_calls.back().passes;
  }
};

// The pattern names the picture as shown: however it is stored, the passes
// are those of the pattern and read the shown picture, upright, in float.
TEST_F(FastDebayer, PassesReadTheShownPictureUpright) {
  const Passes hq[5] = {{},
                        {"HQDeBayerGC", "HQDeBayerBR"},
                        {"HQDeBayerCG", "HQDeBayerBR"},
                        {"HQDeBayerCG", "HQDeBayerRB"},
                        {"HQDeBayerGC", "HQDeBayerRB"}};
  for (u32 pattern = 1; pattern <= 4; ++pattern)
    for (u32 depth : {1u, 8u, 4u, u32(fastfb::kDepthFloat)})
      for (int flips = 0; flips < 4; ++flips)
        for (u32 w : {16u, 17u}) {
          SCOPED_TRACE(testing::Message() << "pattern " << pattern << " depth " << depth << " flips " << flips
                                          << " width " << w);
          auto m = Mosaic(w, 7, pattern, depth, flips & 1, flips & 2);
          ASSERT_TRUE(m);
          EXPECT_EQ(Develop(*m), hq[pattern]);
          ASSERT_EQ(g_calls.size(), 1u);
          const Call& c = g_calls[0];
          EXPECT_EQ(c.depth, fastfb::kDepthFloat);
          EXPECT_EQ(c.layout, 15u);
          EXPECT_TRUE(c.planar);
          EXPECT_EQ(c.pattern, pattern);
          EXPECT_FALSE(c.bottomUp);
          EXPECT_FALSE(c.mirrored);
          EXPECT_NE(c.source, m.get());
          const double scale = depth == fastfb::kDepthFloat ? 1.0 : depth == 1 ? 255.0 : depth == 4 ? 65535.0 : 4095.0;
          for (u32 y = 0, i = 0; y < 7; ++y)
            for (u32 x = 0; x < w; ++x, ++i) ASSERT_NEAR(c.shown[i] * scale, Value(x, y), 1e-3) << x << "," << y;
          // The result is packed float RGBA, upright.
          EXPECT_EQ(m->GetDepth(), fastfb::kDepthFloat);
          EXPECT_EQ(m->GetLayout(), 1u);
          EXPECT_EQ(m->GetChannelOrder(), 1u);
          EXPECT_FALSE(m->IsPlanar());
          EXPECT_FALSE(m->IsBottomUp());
          EXPECT_FALSE(m->IsMirrored());
        }
}

TEST_F(FastDebayer, QualityAndArtifactRemovalFollowTheReduction) {
  struct Case {
    double tw, th;
    u32 pattern;
    Passes want;
    bool artifacts;
  };
  // 400 x 300 in place of 4000 x 3000: the same ratios.
  const Case cases[] = {
      {133, 100, 3, {"LQDeBayerRGGB"}, false},  // a third
      {200, 150, 1, {"SQDeBayerGBRG"}, false},
      {160, 120, 2, {"SQDeBayerBGGR"}, false},  // 2.5 x 160 is not below 400
      {350, 260, 4, {"HQDeBayerGC", "HQDeBayerRB"}, false},
      {380, 285, 3, {"HQDeBayerCG", "HQDeBayerRB"}, true},  // 1.1 x 380 is not below 400
      {100, 300, 2, {"HQDeBayerCG", "HQDeBayerBR"}, true},  // reduced in one direction only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tw << "x" << c.th);
    auto m = Mosaic(400, 300, c.pattern);
    const SScaleParameters s = ScaleTo(c.tw, c.th);
    g_calls.clear();
    ASSERT_TRUE(m->Debayer(&s, nullptr, false, false, false));
    ASSERT_EQ(g_calls.size(), c.artifacts ? 2u : 1u);
    EXPECT_EQ(g_calls[0].passes, c.want);
    if (c.artifacts) {
      EXPECT_EQ(g_calls[1].passes, (Passes{"ArtifactRemoverPass1", "ArtifactRemoverPass2"}));
      EXPECT_EQ(g_calls[1].source, g_calls[1].destination);
      EXPECT_EQ(g_calls[1].source, g_calls[0].destination);
    }
  }
  // The caller may skip the removal.
  auto m = Mosaic(40, 30, 3);
  EXPECT_EQ(Develop(*m, nullptr, nullptr, true), (Passes{"HQDeBayerCG", "HQDeBayerRB"}));
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(FastDebayer, TheSettingZeroDevelopsWithoutInterpolation) {
  SetDeBayerSetting(0);
  auto m = Mosaic(16, 8, 3);
  EXPECT_EQ(Develop(*m), Passes{"DeBayerNONE"});
  auto n = Mosaic(16, 8, 3);
  const SScaleParameters s = ScaleTo(4, 2);
  EXPECT_EQ(Develop(*n, &s), Passes{"DeBayerNONE"});
}

// gain4 holds the gains of the cell's sites as shown, whatever the storage.
TEST_F(FastDebayer, GainsBySiteOfTheShownCell) {
  struct Case {
    u32 pattern;
    const char* family;
    double want[4];
  };
  const Case cases[] = {
      {1, "Format", {3, 5, 2, 4}}, {2, "Format", {5, 3, 4, 2}}, {3, "Format", {2, 3, 4, 5}},
      {4, "Format", {3, 2, 5, 4}}, {3, "Clip", {2, 3, 4, 5}},
  };
  for (const Case& c : cases)
    for (int flips = 0; flips < 4; ++flips) {
      SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " " << c.family << " flips " << flips);
      const auto wb = Gains("2", "3", "4", "5", c.family);
      auto m = Mosaic(16, 8, c.pattern, 8, flips & 1, flips & 2);
      Develop(*m, nullptr, wb.get());
      ASSERT_EQ(g_calls.size(), 2u);
      EXPECT_EQ(g_calls[0].passes, Passes{"RAWGain"});
      EXPECT_EQ(g_calls[0].source, g_calls[0].destination);
      EXPECT_FALSE(g_calls[0].bottomUp);
      EXPECT_FALSE(g_calls[0].mirrored);
      const char* names[4] = {"gain4.x", "gain4.y", "gain4.z", "gain4.w"};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(g_calls[0].values[names[i]], c.want[i]) << names[i];
      EXPECT_EQ(g_calls[1].source, g_calls[0].source);
    }
}

TEST_F(FastDebayer, UnitGainsRunNoGainPass) {
  struct Case {
    const char* red;
    bool gained;
  };
  for (const Case& c : {Case{"1", false}, Case{"1.0000000001", false}, Case{"1.00001", true}}) {
    const auto wb = Gains(c.red, "1", "1", "1");
    auto m = Mosaic(16, 8, 3);
    Develop(*m, nullptr, wb.get());
    ASSERT_EQ(g_calls.size(), c.gained ? 2u : 1u) << c.red;
    EXPECT_EQ(g_calls[0].passes == Passes{"RAWGain"}, c.gained) << c.red;
  }
  // The clip family is read only when chosen.
  const auto clipOnly = Gains("2", "2", "2", "2", "Clip");
  clipOnly->SetValue(new CMvValue("Internal.UseClipBayerWB", "false"));
  auto m = Mosaic(16, 8, 3);
  Develop(*m, nullptr, clipOnly.get());
  EXPECT_EQ(g_calls.size(), 1u);
}

// Every failing step returns false with the mosaic byte for byte as it was;
// a retry after a failed gain gains once.
TEST_F(FastDebayer, AFailureLeavesTheMosaicAndARetryGainsOnce) {
  struct Case {
    const char* failOn;
    bool half;
    u32 depth;
  };
  const Case cases[] = {
      {"RAWGain", false, 8},     {"RAWGain", false, fastfb::kDepthFloat}, {"RAWGain", true, fastfb::kDepthFloat},
      {"RAWGain", true, 4},      {"RAWGain", true, 8},                    {"HQDeBayerCG", false, 8},
      {"ArtifactRemoverPass1", false, 4}, {"HQDeBayerCG", false, fastfb::kDepthFloat},
  };
  const auto wb = Gains("2", "2", "2", "2");
  SScaleParameters noTarget;
  for (const Case& c : cases)
    for (int flips = 0; flips < 4; flips += 3) {
      SCOPED_TRACE(testing::Message() << c.failOn << (c.half ? " half" : "") << " depth " << c.depth << " flips "
                                      << flips);
      auto m = Mosaic(16, 8, 3, c.depth, flips & 1, flips & 2);
      const std::vector<u8> before = Bytes(*m);
      g_calls.clear();
      g_failOn = c.failOn;
      EXPECT_FALSE(m->Debayer(c.half ? &noTarget : nullptr, wb.get(), false, false, false));
      EXPECT_EQ(m->GetDepth(), c.depth);
      EXPECT_EQ(m->GetLayout(), 15u);
      EXPECT_EQ(m->GetBayerPattern(), 3u);
      EXPECT_EQ(m->IsBottomUp(), bool(flips & 1));
      EXPECT_EQ(m->IsMirrored(), bool(flips & 2));
      EXPECT_TRUE(Bytes(*m) == before);
      // The retry: its gain pass sees the mosaic as it was.
      g_failOn.clear();
      g_calls.clear();
      ASSERT_TRUE(m->Debayer(c.half ? &noTarget : nullptr, wb.get(), false, false, false));
      ASSERT_FALSE(g_calls.empty());
      EXPECT_EQ(g_calls[0].passes, Passes{"RAWGain"});
      const double scale = c.depth == fastfb::kDepthFloat ? 1.0 : c.depth == 4 ? 65535.0 : 4095.0;
      for (u32 y = 0, i = 0; y < 8; ++y)
        for (u32 x = 0; x < 16; ++x, ++i)
          ASSERT_NEAR(g_calls[0].shown[i] * (c.half ? 1.0 : scale), Value(x, y), 1e-3) << x << "," << y;
    }
}

// A half-size run that fails after the 8-bit conversion (no half of one
// column) leaves the float mosaic in float.
TEST_F(FastDebayer, AFailedHalfSizeRunKeepsTheDepth) {
  SScaleParameters noTarget;
  for (u32 depth : {u32(fastfb::kDepthFloat), 4u}) {
    auto m = Mosaic(1, 8, 3, depth);
    ASSERT_TRUE(m);
    const std::vector<u8> before = Bytes(*m);
    EXPECT_FALSE(m->Debayer(&noTarget, nullptr, false, true, false));
    EXPECT_EQ(m->GetDepth(), depth);
    EXPECT_TRUE(Bytes(*m) == before);
  }
}

TEST_F(FastDebayer, WithoutARunnerNothingChanges) {
  SetFastPassRunner(nullptr);
  auto m = Mosaic(16, 8, 2, 8, true, false);
  const std::vector<u8> before = Bytes(*m);
  EXPECT_FALSE(m->Debayer(nullptr, nullptr, false, false, false));
  EXPECT_TRUE(Bytes(*m) == before);
  EXPECT_EQ(m->GetDepth(), 8u);
}

TEST_F(FastDebayer, OnlyMosaicLayoutsAndAPatternlessOneBecomesFloatRGBA) {
  CMvFastFrameBuffer rgba;
  ASSERT_TRUE(rgba.Describe(16, 8, false, 1, 1, 1, false, false) && rgba.Allocate());
  EXPECT_FALSE(rgba.Debayer(nullptr, nullptr, false, false, false));
  auto m = Mosaic(16, 8, 0, 1);
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->Debayer(nullptr, nullptr, true, false, false));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(m->GetDepth(), fastfb::kDepthFloat);
  EXPECT_EQ(m->GetLayout(), 1u);
  EXPECT_EQ(m->GetChannelOrder(), 1u);
  EXPECT_FALSE(m->IsPlanar());
}

// The half-size split: red, the mean of the greens (rounded up) and blue of
// each shown cell, for every pattern and storage; no pass runs.
TEST_F(FastDebayer, HalfSizeSplitsEachShownCell) {
  SScaleParameters noTarget;
  // Site of red in the shown cell by pattern (x, y); blue is opposite.
  const u32 redAt[5][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (u32 pattern = 1; pattern <= 4; ++pattern)
    for (u32 depth : {1u, 8u})
      for (int flips = 0; flips < 4; ++flips) {
        SCOPED_TRACE(testing::Message() << "pattern " << pattern << " depth " << depth << " flips " << flips);
        auto m = Mosaic(32, 6, pattern, depth, flips & 1, flips & 2);
        g_calls.clear();
        ASSERT_TRUE(m->Debayer(&noTarget, nullptr, true, true, false));
        EXPECT_TRUE(g_calls.empty());
        ASSERT_EQ(m->GetWidth(), 16u);
        ASSERT_EQ(m->GetHeight(), 3u);
        EXPECT_EQ(m->GetLayout(), 6u);
        EXPECT_TRUE(m->IsPlanar());
        EXPECT_EQ(m->GetDepth(), depth);
        for (u32 y = 0; y < 3; ++y)
          for (u32 x = 0; x < 16; ++x) {
            const u32 rx = 2 * x + redAt[pattern][0], ry = 2 * y + redAt[pattern][1];
            const u32 bx = 2 * x + 1 - redAt[pattern][0], by = 2 * y + 1 - redAt[pattern][1];
            const u32 g1 = u32(Value(rx ^ 1, ry)), g2 = u32(Value(rx, ry ^ 1));
            ASSERT_EQ(Sample(*m, 0, x, y), Value(rx, ry)) << x << "," << y;
            ASSERT_EQ(Sample(*m, 1, x, y), double((g1 + g2 + 1) / 2)) << x << "," << y;
            ASSERT_EQ(Sample(*m, 2, x, y), Value(bx, by)) << x << "," << y;
          }
      }
}

// Without halfSizeOutput the split comes back to the mosaic's size, packed
// unless planar is asked for.
TEST_F(FastDebayer, HalfSizeComesBackToTheFullSize) {
  SScaleParameters noTarget;
  auto m = Mosaic(32, 8, 3);
  ASSERT_TRUE(m->Debayer(&noTarget, nullptr, false, false, false));
  EXPECT_EQ(m->GetWidth(), 32u);
  EXPECT_EQ(m->GetHeight(), 8u);
  EXPECT_FALSE(m->IsPlanar());
  // A full-size development reduced to half size.
  auto n = Mosaic(32, 8, 3);
  ASSERT_TRUE(n->Debayer(nullptr, nullptr, true, true, true));
  EXPECT_EQ(n->GetWidth(), 16u);
  EXPECT_EQ(n->GetHeight(), 4u);
  EXPECT_TRUE(n->IsPlanar());
  EXPECT_EQ(n->GetDepth(), fastfb::kDepthFloat);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string dir = (std::filesystem::temp_directory_path() / "fast_debayer_XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  for (const char* sub : {"/app", "/user"}) std::filesystem::create_directories(dir + sub);
  setenv("TINCTOR_APP_FOLDER", (dir + "/app").c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", (dir + "/user").c_str(), 1);
  Tinctor::CMvGlobalSettings::GetInstance().saveOnExit = false;
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
