// A grading or blend that ends the expression renders into the caller's
// output itself when it can: the same pixels and format as through a
// working buffer, and on failure an untouched output.
#include <algorithm>

#include "fixture.h"

using namespace compositing_test;
using Tinctor::CMvSharedBuffer;

namespace {

enum class EOutput {
  Own,       // its block is its own: written directly
  Held,      // someone else holds its block too: never written in place
  BottomUp,  // its own block, rows stored bottom-up
  Padded,    // a pitch other than the working one
  Source,    // the frame the grading reads
};

struct SOutputCase {
  const char* name;
  const char* expression;
  EOutput output;
  bool twoLayers;
  u32 width, height;
  bool direct;  // the output keeps its own block
};

CMvShaderParamStorage* ColorSpaceLayer() {
  auto* l = new CMvShaderParamStorage();
  l->SetName(CMvString("MORVEK.ColorSpace"));
  l->SetParameter(CMvString("InputCurve"), 3.0, CMvString("0"));
  l->SetParameter(CMvString("Exposure.x"), 1.5, CMvString("1"));
  l->SetParameter(CMvString("matrixR.y"), 0.1, CMvString("0"));
  return l;
}

CMvGradingParamStorage* Grading(bool twoLayers) {
  auto* g = new CMvGradingParamStorage();
  if (twoLayers) g->AddShader(Layer("Gain", 1.25));
  g->AddShader(ColorSpaceLayer());
  return g;
}

std::unique_ptr<CMvComplexFrameBuffer> Output(EOutput kind, u32 w, u32 h) {
  SFrameBufferFormat f = FloatRGBA(w);
  if (kind == EOutput::BottomUp) f.topToBottom = 0;
  if (kind == EOutput::Own || kind == EOutput::Held) f.topToBottom = 1;
  if (kind == EOutput::Padded) f.lineStride = f.GetLineStride(w) + 64;
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, f));
  const std::vector<float> junk(size_t(w) * 4, -7.0f);
  for (u32 y = 0; y < h; ++y) b->WriteSpanFloat(y, 0, w, junk.data(), true);
  return b;
}

std::vector<float> Pixels(CMvComplexFrameBuffer& b) {
  std::vector<float> px(size_t(b.GetWidth()) * b.GetHeight() * 4);
  for (u32 y = 0; y < b.GetHeight(); ++y) b.ReadSpanFloat(y, 0, b.GetWidth(), px.data() + size_t(y) * b.GetWidth() * 4);
  return px;
}

constexpr const char* kGrade = "frame|*g";
constexpr const char* kBlend = "frame|fg|*overp 0.6";

class OutputCases : public ::testing::TestWithParam<SOutputCase> {
 protected:
  void SetUp() override { Tinctor::SetShaderTemplateSource(&TestTemplates); }
  void TearDown() override {
    Tinctor::SetShaderTemplateSource(nullptr);
    Tinctor::ClearShaderTemplateCache();
  }
};

TEST_P(OutputCases, MatchTheWorkingBufferPath) {
  const SOutputCase& c = GetParam();
  CMvSimpleCompDataProvider provider;
  std::unique_ptr<CMvGradingParamStorage> g(Grading(c.twoLayers));
  provider.RegisterGrading(CMvString("*g"), g.get());

  // The reference goes through a working buffer: its output's block is held.
  auto frame = Ramp(c.width, c.height, 0.75f);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto fg = Ramp(c.width, c.height, 0.5f);
  fg->FlipVertically();
  provider.RegisterFrame(CMvString("fg"), fg.get(), nullptr);
  auto want = Output(EOutput::Held, c.width, c.height);
  // What the output had of its own image attributes goes as it takes the
  // result's.
  const u32 rect[4] = {1, 2, 3, 4};
  const double aspect[2] = {2.0, 0.5};
  want->SetFrameRect(rect);
  want->SetAspectCorrection(aspect);
  CMvSharedBuffer* held = want->GetMemory();
  held->AddReference();
  CMvCPUCompositingEngine reference;
  ASSERT_TRUE(RenderInto(reference, c.expression, &provider, want.get(), c.width, c.height)) << reference.GetLastError();
  EXPECT_NE(want->GetMemory(), held);
  held->ReleaseReference();
  // A result that is a frame's own pixels is shared: keep a copy instead, so
  // that the frame's block is its own again and writing it shows.
  want->MakeUnique();

  CMvCPUCompositingEngine engine;
  std::unique_ptr<CMvComplexFrameBuffer> own;
  CMvComplexFrameBuffer* out;
  CMvSharedBuffer* extra = nullptr;
  if (c.output == EOutput::Source) {
    out = frame.get();
  } else {
    own = Output(c.output, c.width, c.height);
    out = own.get();
    if (c.output == EOutput::Held) (extra = out->GetMemory())->AddReference();
  }
  if (c.output != EOutput::Source) out->SetFrameRect(rect), out->SetAspectCorrection(aspect);
  CMvSharedBuffer* block = out->GetMemory();
  for (int render = 0; render < 2; ++render) {
    // The source as a caller's frame is only read, so the output may not
    // be checked against it (it is the output in the last case).
    const SMvRenderSize s{c.width, c.height};
    const SMvRenderRect r{0, 0, i32(c.width), i32(c.height)};
    const bool ok = c.output == EOutput::Source
                        ? engine.Render(CMvString(c.expression), &provider, s, s, r, out, nullptr, nullptr, false, 0,
                                        false, 1.0, 2)
                        : RenderInto(engine, c.expression, &provider, out, c.width, c.height);
    ASSERT_TRUE(ok) << engine.GetLastError();
    if (c.output == EOutput::Source) break;
    EXPECT_EQ(Pixels(*out), Pixels(*want)) << "render " << render;
    EXPECT_EQ(out->GetFormat().topToBottom, want->GetFormat().topToBottom);
    EXPECT_EQ(out->GetLineStride(), want->GetLineStride());
    u32 got[4], expected[4];
    out->GetFrameRect(got);
    want->GetFrameRect(expected);
    EXPECT_TRUE(std::equal(got, got + 4, expected));
    EXPECT_EQ(out->IsAspectCorrectionSet(), want->IsAspectCorrectionSet());
    // The working-buffer path hands the output's block back to it only
    // from the second render on (it reuses the block the output gave up).
    if (render == 0 || c.direct) {
      EXPECT_EQ(out->GetMemory() == block, c.direct) << "render " << render;
    }
    EXPECT_EQ(engine.GetPassRunCount(), reference.GetPassRunCount());
  }
  if (c.output == EOutput::Source) {
    EXPECT_EQ(Pixels(*out), Pixels(*want));
  }
  if (extra) extra->ReleaseReference();
  provider.RegisterGrading(CMvString("*g"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, OutputCases,
    ::testing::Values(SOutputCase{"OwnBlock", kGrade, EOutput::Own, false, 40, 12, true},
                      SOutputCase{"OwnBlockNarrow", kGrade, EOutput::Own, false, 9, 3, false},
                      SOutputCase{"BottomUpBlockNarrow", kGrade, EOutput::BottomUp, false, 9, 3, true},
                      SOutputCase{"BottomUpBlock", kGrade, EOutput::BottomUp, false, 40, 12, true},
                      SOutputCase{"HeldBlock", kGrade, EOutput::Held, false, 40, 12, false},
                      SOutputCase{"PaddedRows", kGrade, EOutput::Padded, false, 40, 12, false},
                      SOutputCase{"TwoLayers", kGrade, EOutput::Own, true, 40, 12, false},
                      SOutputCase{"SourceIsOutput", kGrade, EOutput::Source, false, 40, 12, false},
                      // A blend's working buffer is bottom-up: only such an output is taken.
                      SOutputCase{"BlendBottomUp", kBlend, EOutput::BottomUp, false, 40, 12, true},
                      SOutputCase{"BlendBottomUpNarrow", kBlend, EOutput::BottomUp, false, 9, 3, true},
                      SOutputCase{"BlendTopDown", kBlend, EOutput::Own, false, 40, 12, false},
                      SOutputCase{"BlendHeld", kBlend, EOutput::Held, false, 40, 12, false},
                      SOutputCase{"BlendPadded", kBlend, EOutput::Padded, false, 40, 12, false},
                      SOutputCase{"BlendIntoBackground", kBlend, EOutput::Source, false, 40, 12, false},
                      SOutputCase{"BlendNotLast", "frame|fg|*over 0.6|*g", EOutput::BottomUp, false, 40, 12, false},
                      SOutputCase{"BlendOfThree", "frame|frame|fg|*over 0.6", EOutput::BottomUp, false, 40, 12,
                                  false},
                      // The output is the bottom entry, which stays the result.
                      SOutputCase{"BlendAboveTheOutput", "frame|fg|fg|*over 0.6", EOutput::Source, false, 40, 12,
                                  false}),
    [](const ::testing::TestParamInfo<SOutputCase>& i) { return std::string(i.param.name); });

// A grading that fails leaves the output as it was, even where a successful
// one would have written it directly.
TEST(OutputFailure, LeavesTheOutputUntouched) {
  Tinctor::SetShaderTemplateSource(&TestTemplates);
  for (const bool twoLayers : {false, true}) {
    CMvSimpleCompDataProvider provider;
    auto frame = Ramp(40, 12);
    provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
    auto* g = new CMvGradingParamStorage();
    if (twoLayers) g->AddShader(ColorSpaceLayer());
    g->AddShader(Layer("NoSuchPass"));
    provider.RegisterGrading(CMvString("*g"), g);
    auto out = Output(EOutput::Own, 40, 12);
    const auto before = Pixels(*out);
    CMvSharedBuffer* block = out->GetMemory();
    CMvCPUCompositingEngine engine;
    EXPECT_FALSE(RenderInto(engine, "frame|*g", &provider, out.get(), 40, 12)) << "two layers: " << twoLayers;
    EXPECT_EQ(engine.GetLastError(), u32(IMvCompositingEngine::kErrorDeferredFailed));
    EXPECT_EQ(Pixels(*out), before) << "two layers: " << twoLayers;
    EXPECT_EQ(out->GetMemory(), block);
    provider.RegisterGrading(CMvString("*g"), nullptr);
    delete g;
  }
  Tinctor::SetShaderTemplateSource(nullptr);
  Tinctor::ClearShaderTemplateCache();
}

}  // namespace
