/*
 * Renders short expressions on the CPU compositing engine and checks the error code, the pixels
 * and the engine's own tables. An expression is a row of tokens split by '|': names of registered
 * frames, LUTs and gradings bring in items, and operators such as "*over 1" work on the items
 * before them. Tests register their objects with the provider, render into an output frame, and
 * take the objects out of the provider before deleting them. Cached operators, scratch buffers and
 * mask buffers outlast a single render, so several tests render repeatedly on one engine.
 */
#include <cmath>
#include <malloc.h>

#include "fixture.h"
#include "records.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvThread.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"
#include "tinctor/reframing/MvFloatingWindow.h"

using namespace compositing_test;

namespace {

// Each test gets a new engine and provider, so counts and caches start from the same point. The
// source of shader templates is shared by the whole process and has to be in place before the
// first layer is built.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Tinctor::SetShaderTemplateSource(&TestTemplates); }
  // Clearing the cache as well keeps templates read from the test source from serving whatever
  // runs next.
  void TearDown() override {
    Tinctor::SetShaderTemplateSource(nullptr);
    Tinctor::ClearShaderTemplateCache();
  }
  CMvCPUCompositingEngine engine;
  CMvSimpleCompDataProvider provider;
};

// The 6 operators of a new engine are the base for later tests, where 7 means one cached grading
// layer.
TEST_F(EngineTest, NewEngineAnswersItsFixedSlots) {
  EXPECT_TRUE(engine.QueryFlag1());
  EXPECT_EQ(engine.GetEngineType(), 3u);
  EXPECT_FALSE(engine.QueryFlag8());
  EXPECT_FALSE(engine.QueryFlag9());
  EXPECT_EQ(engine.GetHandle11(), nullptr);
  EXPECT_EQ(engine.GetLastError(), 0u);
  EXPECT_EQ(engine.GetTextureLoadFailed(), 0u);
  EXPECT_EQ(engine.GetPassRunCount(), 0u);
  EXPECT_TRUE(engine.GetMessage().IsEmpty());
  EXPECT_EQ(engine.GetOperatorCount(), 6u);
}

// A partner thread that does nothing but count how often the engine started it.
class CIdle : public CMvThread {
 public:
  std::atomic<int> runs{0};
  // Waits here and not in the base class, because Run writes to runs, which is gone once this
  // destructor ends.
  ~CIdle() override { Wait(0xFFFFFFFFu); }

 protected:
  void Run() override { ++runs; }
};

// SetBuffer takes a thread, a role and a set, and the lookup goes by thread and role only. With
// the thread in both sets of role 2, set 0 is the answer; b is only in set 1 of role 3, so that
// buffer is found. A role the thread does not hold gives null.
TEST_F(EngineTest, PartnerBuffersFollowTheRoleTable) {
  CIdle a, b;
  engine.SetBuffer(&a, 2, 0);
  engine.SetBuffer(&a, 2, 1);
  engine.SetBuffer(&b, 3, 1);
  EXPECT_NE(engine.GetPartnerBuffer(&a, 2), nullptr);
  EXPECT_EQ(engine.GetPartnerBuffer(&a, 2), engine.scratchBuffers[2][0]);
  EXPECT_EQ(engine.GetPartnerBuffer(&b, 3), engine.scratchBuffers[3][1]);
  EXPECT_EQ(engine.GetPartnerBuffer(&a, 3), nullptr);
  EXPECT_EQ(engine.GetPartnerBuffer(&b, 0), nullptr);
}

// The table has five roles of two sets. Counted as role * 2 + set, role 0 with set 2 is entry 2,
// which belongs to role 1, and both role 4 with set 2 and role 5 with set 0 are entry 10, one past
// the end.
TEST_F(EngineTest, SetBufferOutsideTheTableChangesNothing) {
  CIdle a;
  engine.SetBuffer(&a, 0, 2);  // would land on role 1, set 0
  engine.SetBuffer(&a, 4, 2);  // past the table
  engine.SetBuffer(&a, 5, 0);
  for (u32 role = 0; role < 5; ++role) EXPECT_EQ(engine.GetPartnerBuffer(&a, role), nullptr) << role;
}

TEST_F(EngineTest, BufferSetAboveOneActivatesNoRole) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  CIdle a;
  engine.SetBuffer(&a, 1, 0);  // set 2 of role 0 would read this one
  auto out = Ramp(4, 2);
  ASSERT_TRUE(RenderInto(engine, "frame|*readout", &provider, out.get(), 4, 2, true, 2));
  // The count is read only after the wait, as a thread started by mistake might otherwise not have
  // run yet.
  a.Wait(0xFFFFFFFFu);
  EXPECT_EQ(a.runs.load(), 0);
  // Only the buffer set differs from the render above, so the set alone decides whether the thread
  // starts.
  ASSERT_TRUE(RenderInto(engine, "frame|*readout", &provider, out.get(), 4, 2, true, 0));
  a.Wait(0xFFFFFFFFu);
  EXPECT_EQ(a.runs.load(), 1);
  EXPECT_EQ(engine.scratchBuffers[1][0]->GetWidth(), 4u);
}

// An expression and the error it must end with; code 0 means the render has to succeed.
struct SErrorCase {
  const char* expression;
  u32 code;
};

class RenderErrors : public EngineTest, public ::testing::WithParamInterface<SErrorCase> {};

// Registers one object of each kind the table names, then checks the result, the code and that the
// caller's frame is unchanged, on failure too.
TEST_P(RenderErrors, EndWithTheirCode) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* lut = new Tinctor::CMv3DLUT();
  ASSERT_TRUE(lut->Allocate(2, true));
  provider.RegisterLUT(CMvString("cube"), lut);
  auto* g = new CMvGradingParamStorage();
  // No template has this name, so the grading is found but its layer cannot be built: code 13.
  g->AddShader(Layer("Missing.Shader"));
  provider.RegisterGrading(CMvString("*gradingmissing"), g);
  auto* window = new CMvFloatingWindow();
  provider.RegisterFloatingWindow(CMvString("*fwindow1"), window);
  // The window is counted and stays with the provider. The LUT and the grading belong to the test,
  // which deletes them at the end.
  Tinctor::ReleaseShared(window);
  auto out = Ramp(4, 2);
  const auto before = Bytes(*frame);
  const bool ok = RenderInto(engine, GetParam().expression, &provider, out.get(), 4, 2);
  EXPECT_EQ(ok, GetParam().code == 0);
  EXPECT_EQ(engine.GetLastError(), GetParam().code);
  EXPECT_EQ(Bytes(*frame), before);
  // Taken out of the provider first, so that it never holds a pointer to a deleted object.
  provider.RegisterLUT(CMvString("cube"), nullptr);
  delete lut;
  provider.RegisterGrading(CMvString("*gradingmissing"), nullptr);
  delete g;
}

// Neighbouring cases differ in one point. "frame|*lut" has too few items (5), while
// "frame|frame|*lut" has two but no LUT among them (14). "frame|*over 1" lacks a background (10),
// which "?" or a pushed and popped copy supplies. A stretch fails with 2 for a factor of 1.5, for
// a missing one and for a misspelt name. The last case is sound up to its final token and still
// ends with that token's code.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderErrors,
    ::testing::Values(
        SErrorCase{"", 1}, SErrorCase{"*push", 3}, SErrorCase{"frame|*pop", 4}, SErrorCase{"frame|*lut", 5},
        SErrorCase{"frame|frame|*lut", 14}, SErrorCase{"frame|*nosuchop", 6}, SErrorCase{"*noop", 9},
        SErrorCase{"frame|*over 1", 10}, SErrorCase{"frame|no-such-lut-file.cube|*lut", 17}, SErrorCase{"cube", 21},
        SErrorCase{"frame|*gradingmissing", 13}, SErrorCase{"frame|*flip|*flipv|*noop", 0},
        SErrorCase{"?|frame|*over 1", 0}, SErrorCase{"frame|*push|*pop|*over 0.5", 0},
        SErrorCase{"frame|*mask anything", 0}, SErrorCase{"*fwindow1", 5}, SErrorCase{"frame|*fwindow9", 8},
        SErrorCase{"cube|*fwindow1", 11}, SErrorCase{"frame|*fwindow1", 0}, SErrorCase{"frame|*stretchleft 1.5", 2},
        SErrorCase{"frame|*stretch left 0.5", 2}, SErrorCase{"frame|*stretchmiddle 0.5", 2},
        SErrorCase{"frame|*stretchleft", 2}, SErrorCase{"*stretchleft 0.5", 10}, SErrorCase{"?|*stretchleft 0.5", 10},
        SErrorCase{"cube|*stretchleft 0.5", 17}, SErrorCase{"frame|*stretchrightH 0.5", 0},
        SErrorCase{"*opxform|frame|*xform3", 0}, SErrorCase{"frame|*rgb 0,0,0,1|*over 1|*gradingnone", 6}));

TEST_F(EngineTest, FloatingWindowDrawsAtTheViewSize) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* window = new CMvFloatingWindow();
  provider.RegisterFloatingWindow(CMvString("*fwindow2"), window);
  Tinctor::ReleaseShared(window);
  auto out = Ramp(8, 6);
  // The two sizes differ on purpose: the window has to draw at 8x6, not at the 4x2 of the image.
  const SMvRenderSize render{4, 2}, view{8, 6};
  const SMvRenderRect r{0, 0, 8, 6};
  ASSERT_TRUE(RenderGuarded(engine, "frame|*fwindow2", &provider, render, view, r, out.get()))
      << engine.GetLastError();
  float p[4], q[4];
  // The points checked agree with an image doubled to 8x4 and centred, which leaves row 0 empty.
  // Pixel (3, 2) then comes from column 3 / 2 = 1 and row (2 - 1) / 2 = 0.
  Pixel(*out, 0, 0, p);
  EXPECT_EQ(p[3], 0.0f);  // outside the image
  Pixel(*out, 3, 2, p);
  Pixel(*frame, 1, 0, q);
  EXPECT_EQ(p[0], q[0]);
}

// The expression is valid by itself, so the missing output is the only cause of the error.
TEST_F(EngineTest, NoOutputIsCodeOne) {
  const SMvRenderSize s{4, 2};
  const SMvRenderRect r{0, 0, 4, 2};
  EXPECT_FALSE(
      engine.Render(CMvString("*rgb 1,0,0,1"), &provider, s, s, r, nullptr, nullptr, nullptr, false, 0, false, 1.0, 2));
  EXPECT_EQ(engine.GetLastError(), 1u);
}

// A colour has no size of its own and takes the render size, here 3x2. A component that is not a
// number counts as 0 and does not fail the render.
TEST_F(EngineTest, ColourTokenFillsTheRenderSizeAndReadsBadComponentsAsZero) {
  auto out = Ramp(3, 2);
  ASSERT_TRUE(RenderInto(engine, "*rgb 0.5,abc,0.25,1", &provider, out.get(), 3, 2));
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 3; ++x) {
      float p[4];
      Pixel(*out, x, y, p);
      EXPECT_EQ(p[0], 0.5f);
      EXPECT_EQ(p[1], 0.0f);
      EXPECT_EQ(p[2], 0.25f);
      EXPECT_EQ(p[3], 1.0f);
    }
}

struct SBlendCase {
  const char* expression;
  float expect[4];
};

class Blends : public EngineTest, public ::testing::WithParamInterface<SBlendCase> {};

// Runs one operator on two plain frames and also checks that neither input is written, since both
// belong to the caller.
TEST_P(Blends, CombineForegroundOverBackground) {
  const float bg[4] = {0.2f, 0.4f, 0.6f, 0.5f};
  const float fg[4] = {0.8f, 0.6f, 0.0f, 0.5f};
  auto B = Solid(2, 2, bg), F = Solid(2, 2, fg);
  provider.RegisterFrame(CMvString("B"), B.get(), nullptr);
  provider.RegisterFrame(CMvString("F"), F.get(), nullptr);
  const auto b0 = Bytes(*B), f0 = Bytes(*F);
  auto out = Ramp(2, 2);
  ASSERT_TRUE(RenderInto(engine, GetParam().expression, &provider, out.get(), 2, 2));
  float p[4];
  Pixel(*out, 1, 1, p);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[c], GetParam().expect[c], 1e-6) << c;
  EXPECT_EQ(Bytes(*B), b0);
  EXPECT_EQ(Bytes(*F), f0);
}

// Worked for red and alpha. "*over 1" has weight 0.5 * 1: 0.2 + 0.6 * 0.5 = 0.5, and alpha 0.5 +
// 0.5 * 0.5 = 0.75. "*overp 0.5" keeps 1 - 0.5 * 0.5 = 0.75 of the background and adds the
// foreground colour unscaled. "*fade 0.25" ignores alpha as a weight: 0.2 + 0.6 * 0.25 = 0.35.
// "*over" without a number leaves the background as it is.
INSTANTIATE_TEST_SUITE_P(Table, Blends,
                         ::testing::Values(SBlendCase{"B|F|*over", {0.2f, 0.4f, 0.6f, 0.5f}},
                                           SBlendCase{"B|F|*over 1", {0.5f, 0.5f, 0.3f, 0.75f}},
                                           SBlendCase{"B|F|*overp 0.5",
                                                      {0.2f * 0.75f + 0.8f, 0.4f * 0.75f + 0.6f, 0.6f * 0.75f, 0.875f}},
                                           SBlendCase{"B|F|*fade 1", {0.8f, 0.6f, 0.0f, 0.5f}},
                                           SBlendCase{"B|F|*fade 0.25", {0.35f, 0.45f, 0.45f, 0.5f}}));

TEST_F(EngineTest, SmallerForegroundLandsCentredAndOutsideIsTransparent) {
  const float fg[4] = {1, 1, 1, 1};
  auto F = Solid(2, 2, fg);
  provider.RegisterFrame(CMvString("F"), F.get(), nullptr);
  auto out = Ramp(4, 4);
  // The 2x2 foreground starts at (4 - 2) / 2 = 1 and covers pixels 1 and 2 each way. Pixel (0, 0)
  // lies outside it and keeps the opaque black behind.
  ASSERT_TRUE(RenderInto(engine, "*rgb 0,0,0,1|F|*over 1", &provider, out.get(), 4, 4));
  float p[4];
  Pixel(*out, 1, 1, p);
  EXPECT_EQ(p[0], 1.0f);
  Pixel(*out, 0, 0, p);
  EXPECT_EQ(p[0], 0.0f);
  EXPECT_EQ(p[3], 1.0f);
}

// The registered frame belongs to the caller, so mirroring has to work on a copy. In a 5x3 image
// column 0 comes from column 4 and row 0 from row 2.
TEST_F(EngineTest, FlipMirrorsACopyAndNeverTheCallersFrame) {
  auto frame = Ramp(5, 3);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  const auto before = Bytes(*frame);
  auto out = Ramp(5, 3);
  ASSERT_TRUE(RenderInto(engine, "frame|*flip", &provider, out.get(), 5, 3));
  EXPECT_EQ(Bytes(*frame), before);
  float a[4], b[4];
  Pixel(*out, 0, 1, a);
  Pixel(*frame, 4, 1, b);
  EXPECT_EQ(a[0], b[0]);
  ASSERT_TRUE(RenderInto(engine, "frame|*flipv", &provider, out.get(), 5, 3));
  EXPECT_EQ(Bytes(*frame), before);
  Pixel(*out, 2, 0, a);
  Pixel(*frame, 2, 2, b);
  EXPECT_EQ(a[1], b[1]);
}

TEST_F(EngineTest, AFrameThatCannotBeCopiedFailsTheFlipInsteadOfMirroringIt) {
  // A pixel format the converters do not take.
  SFrameBufferFormat odd(512, 9, kChannelOrderRGB, false, false);
  odd.lineStride = 64;
  // Two rows of 64 bytes, filled with a different value in each byte so that any mirroring would
  // show.
  auto* memory = new Tinctor::CMvSharedBuffer(u64(64) * 2);
  for (u32 i = 0; i < 128; ++i) static_cast<u8*>(memory->GetData())[i] = u8(i);
  CMvComplexFrameBuffer frame(memory, 4, 2, odd, 0);
  // The frame buffer keeps its own reference to the memory.
  Tinctor::ReleaseShared(memory);
  provider.RegisterFrame(CMvString("frame"), &frame, nullptr);
  // The raw bytes are compared because the converters cannot read this format.
  std::vector<u8> before(frame.GetConstData(), frame.GetConstData() + 128);
  auto out = Ramp(4, 2);
  // The fade takes the colour, so only the flip can fail the render.
  EXPECT_FALSE(RenderInto(engine, "frame|*flip|*rgb 0,0,0,1|*fade 1", &provider, out.get(), 4, 2));
  EXPECT_EQ(engine.GetLastError(), 255u);
  EXPECT_EQ(std::vector<u8>(frame.GetConstData(), frame.GetConstData() + 128), before);
}

// Follows one grading through the operator cache: the first render adds an instance, the second
// finds it, and a notification or a removal by name takes it out again.
TEST_F(EngineTest, GradingLayersRunThroughTheExecutorAndAreCached) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(Layer("Gain", 2.0));
  provider.RegisterGrading(CMvString("*grading1"), g);
  const auto before = Bytes(*frame);
  auto out = Ramp(4, 2);
  ASSERT_TRUE(RenderInto(engine, "frame|*grading1", &provider, out.get(), 4, 2)) << engine.GetLastError();
  EXPECT_EQ(engine.GetPassRunCount(), 1u);
  float p[4], q[4];
  Pixel(*out, 3, 1, p);
  Pixel(*frame, 3, 1, q);
  EXPECT_NEAR(p[0], 2 * q[0], 1e-6);
  EXPECT_NEAR(p[2], 0.5f, 1e-6);
  // The layer writes to a buffer of the engine's, never to the registered frame.
  EXPECT_EQ(Bytes(*frame), before);
  EXPECT_EQ(engine.GetOperatorCount(), 7u);
  ASSERT_TRUE(RenderInto(engine, "frame|*grading1", &provider, out.get(), 4, 2));
  EXPECT_EQ(engine.GetOperatorCount(), 7u);
  // A shader parameter notification removes nothing; the grading's does.
  ShaderParameterNotifications.NotifyThird(g->GetShader(0));
  EXPECT_EQ(engine.GetOperatorCount(), 7u);
  // Says that the grading has changed. The engine drops the instances built from it, and the next
  // render builds them anew.
  GradingNotifications.NotifyThird(g);
  EXPECT_EQ(engine.GetOperatorCount(), 6u);
  ASSERT_TRUE(RenderInto(engine, "frame|*grading1", &provider, out.get(), 4, 2));
  EXPECT_EQ(engine.GetOperatorCount(), 7u);
  // The name is that of the layer's shader in lower case and still finds it.
  engine.RemoveOperator(CMvString("gain"));
  EXPECT_EQ(engine.GetOperatorCount(), 6u);
  provider.RegisterGrading(CMvString("*grading1"), nullptr);
  delete g;
}

TEST_F(EngineTest, ThreeStripWithoutItsTextureCopiesTheImage) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(Layer("fxTechnicolor(3strip)"));
  provider.RegisterGrading(CMvString("*g"), g);
  // Starts with other values than the frame, so equal bytes show that the pass wrote its copy and
  // was not skipped.
  auto out = Ramp(4, 2, 0.5f);
  ASSERT_TRUE(RenderInto(engine, "frame|*g", &provider, out.get(), 4, 2)) << engine.GetLastError();
  EXPECT_EQ(Bytes(*out), Bytes(*frame));
  provider.RegisterGrading(CMvString("*g"), nullptr);
  delete g;
}

// The opacity set on the end marker applies to the group as a whole. A gain of 2 at 0.5 gives q +
// (2q - q) * 0.5 = 1.5q.
TEST_F(EngineTest, GroupEndAtFullOpacityActsAsTheBareLayers) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* grouped = new CMvGradingParamStorage();
  grouped->AddShader(Layer("__GroupBegin"));
  grouped->AddShader(Layer("Gain", 2.0));
  CMvShaderParamStorage* end = Layer("__GroupEnd");
  end->SetOpacity(0.5f);
  grouped->AddShader(end);
  grouped->AddShader(Layer("__GroupEnd"));  // unmatched: skipped
  provider.RegisterGrading(CMvString("*half"), grouped);
  auto out = Ramp(4, 2);
  ASSERT_TRUE(RenderInto(engine, "frame|*half", &provider, out.get(), 4, 2)) << engine.GetLastError();
  float p[4], q[4];
  Pixel(*out, 3, 1, p);
  Pixel(*frame, 3, 1, q);
  EXPECT_NEAR(p[0], 1.5f * q[0], 1e-6);
  provider.RegisterGrading(CMvString("*half"), nullptr);
  delete grouped;
}

// A cube with a shaper takes two texture units from the one given: the shaper as a 1D table on
// unit 1 and the cube as a 3D texture on unit 2. The table's width must be the full entry count,
// up to 4096.
TEST_F(EngineTest, ACubesShaperOfManyEntriesBindsAsATable) {
  for (u32 entries : {2u, 256u, 1024u, 4096u}) {
    Tinctor::CMv3DLUT cube;
    ASSERT_TRUE(cube.Allocate(17, true));
    auto* shaper = new Tinctor::CMv3DLUT();
    ASSERT_TRUE(shaper->Allocate(entries, false));
    ASSERT_TRUE(cube.SetSubLUT(shaper));
    Tinctor::CMvCPUShaderExecutor executor;
    EXPECT_TRUE(Tinctor::BindLUTForPass(executor, 1, cube)) << entries;
    EXPECT_EQ(executor.textureUnits[1].target, u32(kMvTexture1D)) << entries;
    EXPECT_EQ(executor.textureUnits[1].width[0], float(entries));
    EXPECT_EQ(executor.textureUnits[2].target, u32(kMvTexture3D)) << entries;
  }
}

TEST_F(EngineTest, BakeOfAnEmptyGradingIsTheIdentityLattice) {
  CMvGradingParamStorage g;
  // A lattice of size 0 is refused with null.
  EXPECT_EQ(engine.BakeGrading(g, true, 0, nullptr, 0, CMvString(), nullptr), nullptr);
  // 65536^2 rows and 65536^3 entries do not fit 32 bits: refused, not wrapped.
  EXPECT_EQ(engine.BakeGrading(g, true, 65536, nullptr, 0, CMvString(), nullptr), nullptr);
  // The order says which channel changes fastest, and entries are three floats each. For size 2,
  // the second and third entries step red then green for order 0, blue then green for order 1, and
  // red then blue for order 2.
  for (i32 order : {0, 1, 2}) {
    float* d = engine.BakeGrading(g, true, 2, nullptr, order, CMvString(), nullptr);
    ASSERT_NE(d, nullptr) << engine.GetLastError();
    const float second[3][3] = {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d[3 + c], second[order][c]) << order;
    const float third[3][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d[6 + c], third[order][c]) << order;
    // The baked array is handed over to the caller, who frees it with delete[].
    delete[] d;
  }
  g.AddShader(Layer("Gain", 0.5));
  float* d = engine.BakeGrading(g, false, 3, nullptr, 0, CMvString(), nullptr);
  ASSERT_NE(d, nullptr);
  // With size 3 and red fastest, the entry at float 6 is the third, full red (1, 0, 0), which the
  // gain halves.
  EXPECT_FLOAT_EQ(d[6], 0.5f);
  delete[] d;
}

TEST_F(EngineTest, ColourProbeSamplesTheGradingsImage) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(Layer("Gain", 2.0));
  provider.RegisterGrading(CMvString("*probe"), g);
  // Probe points are given as fractions of the image, and 1.5 lies outside it, so that point
  // yields no sample.
  engine.SetColorIdProbe(g, 0);
  engine.AddColorID(0.5, 0.5, CMvString("centre"));
  engine.AddColorID(1.5, 0.5, CMvString("outside"));
  auto out = Ramp(4, 2);
  ASSERT_TRUE(RenderInto(engine, "frame|*probe", &provider, out.get(), 4, 2));
  float c[4];
  CMvString name;
  // Each call hands out one sample and removes it; false means that none is left.
  ASSERT_TRUE(engine.TakeColorID(c, name));
  EXPECT_TRUE(name == "centre");
  // Twice the frame's 0.5, so the sample is taken after the gain and not from the source.
  EXPECT_NEAR(c[0], 2 * 0.5f, 1e-6);
  EXPECT_FALSE(engine.TakeColorID(c, name));
  provider.RegisterGrading(CMvString("*probe"), nullptr);
  delete g;
}

}  // namespace

namespace {

// A mask buffer stays for as long as renders keep using it. The second render must find the same
// memory, and a render without the mask frees it at its end.
TEST_F(EngineTest, MaskBuffersAreKeptWhileUsedAndSweptAfter) {
  auto frame = Ramp(6, 4);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  CMvShaderParamStorage* l = Layer("Gain", 2.0);
  // Asking for a mask is enough for a buffer to be built, though no mask object is attached.
  l->SetVectorMask(1);
  g->AddShader(l);
  provider.RegisterGrading(CMvString("*gradingm"), g);
  auto out = Ramp(6, 4);
  ASSERT_TRUE(RenderInto(engine, "frame|*gradingm", &provider, out.get(), 6, 4)) << engine.GetLastError();
  ASSERT_EQ(engine.maskBuffers.size(), 1u);
  const void* first = engine.maskBuffers[0];
  ASSERT_TRUE(RenderInto(engine, "frame|*gradingm", &provider, out.get(), 6, 4));
  ASSERT_EQ(engine.maskBuffers.size(), 1u);
  EXPECT_EQ(engine.maskBuffers[0], first);
  ASSERT_TRUE(RenderInto(engine, "frame", &provider, out.get(), 6, 4));
  EXPECT_TRUE(engine.maskBuffers.empty());
  provider.RegisterGrading(CMvString("*gradingm"), nullptr);
  delete g;
}

}  // namespace

namespace {

using Tinctor::CMvShadingMask;

// The engine's own mapping of mask rows, one RasterizeLine a row into a
// zeroed buffer (no input data size: no letterbox offset).
std::vector<float> MaskRowLoop(CMvShadingMask& m, u32 rw, u32 rh, const i32 dst[4]) {
  // The buffer covers only the dst window; rows and columns outside it are not stored.
  const u32 w = u32(dst[2] - dst[0]), h = u32(dst[3] - dst[1]);
  std::vector<float> buf(size_t(w) * h, 0.f);
  const i32 rect[4] = {0, 0, i32(rw), i32(rh)};
  m.PrepareRaster(rect, false);
  // A vignette works in pixels and keeps the scale of 1. Other kinds are described at a reference
  // size, so rows and column limits are multiplied by reference size over render size.
  double sy = 1, x0 = dst[0], x1 = dst[2];
  if (m.GetKind() != CMvShadingMask::kVignette) {
    sy = m.m_referenceHeight / rh;
    x0 *= m.m_referenceWidth / rw;
    x1 *= m.m_referenceWidth / rw;
  }
  // The mask is evaluated at the position in the whole image, but the row is stored counting from
  // the top of the window.
  for (i32 y = dst[1]; y < dst[3]; ++y) m.RasterizeLine(y * sy, x0, x1, w, u32(y - dst[1]), buf.data(), false);
  return buf;
}

// A grading of one "Gain" layer carrying a fresh mask of `kind` (a vignette
// by pixels, other kinds by 1920x1080 reference coordinates).
CMvGradingParamStorage* MaskedGrading(u32 kind, CMvShaderParamStorage** layer) {
  auto* g = new CMvGradingParamStorage();
  CMvShaderParamStorage* l = Layer("Gain", 2.0);
  // The mode has to fit the kind of mask: 2 for a vignette, 1 for the others.
  l->SetVectorMask(kind == CMvShadingMask::kVignette ? 2 : 1);
  auto* mask = new CMvShadingMask(kind);
  if (kind != CMvShadingMask::kVignette) {
    mask->m_referenceWidth = 1920;
    mask->m_referenceHeight = 1080;
  }
  l->SetShadingMask(mask);
  // Gives up the creator's reference; the layer has taken its own.
  mask->Release();
  g->AddShader(l);
  *layer = l;
  // The caller deletes the grading. The layer pointer is only borrowed from it and must not be
  // used after that.
  return g;
}

// Mask buffers big enough to be rasterised on several threads hold the row
// loop's pixels: the vignette and a feathered ellipse mapped from its
// reference size, whole frames and a window of one. A cancelled build
// leaves only zeros.
TEST_F(EngineTest, MaskBuffersEqualTheRowLoop) {
  struct SCase {
    u32 kind;
    i32 dst[4];
  };
  // The window starts at an uneven offset and is 1106x647, so swapped or forgotten offsets change
  // the pixels.
  const SCase cases[] = {{CMvShadingMask::kVignette, {0, 0, 1280, 720}},
                         {CMvShadingMask::kVignette, {97, 41, 1203, 688}},
                         {CMvShadingMask::kFeatheredEllipse, {0, 0, 1280, 720}},
                         {CMvShadingMask::kFeatheredEllipse, {97, 41, 1203, 688}}};
  // Set by hand because no Render call comes first, and the mapping to the reference size depends
  // on it.
  engine.renderSize = {1280, 720};
  for (const SCase& c : cases) {
    CMvShaderParamStorage* l;
    auto* g = MaskedGrading(c.kind, &l);
    CMvCPUCompositingEngine::COperator op(&engine, g);
    const float* got = engine.BuildMaskBuffer(nullptr, &op, 0, c.dst, c.dst);
    ASSERT_NE(got, nullptr);
    const std::vector<float> want = MaskRowLoop(*l->GetShadingMask(), 1280, 720, c.dst);
    // Compared bit for bit: splitting the rows among threads may not change even the rounding.
    EXPECT_EQ(std::memcmp(got, want.data(), want.size() * sizeof(float)), 0) << "kind " << c.kind << " x " << c.dst[0];
    size_t between = 0;
    for (float v : want) between += v > 0.f && v < 1.f;
    // At least a twentieth of the pixels must lie strictly between 0 and 1; a mask of plain zeros
    // or ones would make the comparison above say little.
    EXPECT_GT(between, want.size() / 20) << "kind " << c.kind;
    delete g;
  }
  // Rows past a destination shorter than the buffer are 0; the buffer's
  // memory comes dirty (malloc's perturbation byte), so 0 is written, not found.
  mallopt(M_PERTURB, 0x5a);
  // The full height, 220 rows left over at the bottom, and a destination with no rows at all.
  for (const i32 bottom : {720, 500, 0}) {
    CMvShaderParamStorage* l;
    auto* g = MaskedGrading(CMvShadingMask::kVignette, &l);
    CMvCPUCompositingEngine::COperator op(&engine, g);
    const i32 src[4] = {0, 0, 1280, 720}, dst[4] = {0, 0, 1280, bottom};
    const float* got = engine.BuildMaskBuffer(nullptr, &op, 0, src, dst);
    ASSERT_NE(got, nullptr);
    const std::vector<float> want = MaskRowLoop(*l->GetShadingMask(), 1280, 720, dst);
    // An empty vector may give a null pointer, which memcmp does not accept even for a length of
    // 0.
    if (!want.empty()) {
      EXPECT_EQ(std::memcmp(got, want.data(), want.size() * sizeof(float)), 0) << "bottom " << bottom;
    }
    for (size_t i = want.size(); i < size_t(1280) * 720; ++i) ASSERT_EQ(got[i], 0.f) << "bottom " << bottom;
    delete g;
  }
  mallopt(M_PERTURB, 0);
  CMvShaderParamStorage* l;
  auto* g = MaskedGrading(CMvShadingMask::kVignette, &l);
  CMvCPUCompositingEngine::COperator op(&engine, g);
  // Requested before the build starts, so no row may be drawn. The buffer must still come back,
  // since the code after it reads the whole of it.
  engine.RequestCancel();
  const i32 whole[4] = {0, 0, 1280, 720};
  const float* got = engine.BuildMaskBuffer(nullptr, &op, 0, whole, whole);
  ASSERT_NE(got, nullptr);
  for (size_t i = 0; i < size_t(1280) * 720; ++i) ASSERT_EQ(got[i], 0.f) << i;
  delete g;
}

}  // namespace

namespace {

// Four entries of four floats with alpha at 1. As the entries are all equal, the output is v for
// any input colour, and a single pixel tells which table was used.
void FillLUT(Tinctor::CMv3DLUT& lut, float v) {
  ASSERT_TRUE(lut.Allocate(4, false));
  for (u32 i = 0; i < 16; ++i) lut.data[i] = i % 4 == 3 ? 1.0f : v;
}

// A cached layer notices a different LUT object under the same name, but not new contents in the
// old object.
TEST_F(EngineTest, ALUTReachesACachedInstanceOnlyAsAnotherObject) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  Tinctor::CMv3DLUT first, second;
  FillLUT(first, 0.3f);
  FillLUT(second, 0.7f);
  provider.RegisterLUT(CMvString("look"), &first);
  auto* g = new CMvGradingParamStorage();
  auto* layer = new CMvShaderParamStorage();
  layer->SetName(CMvString("MORVEK.ColorSpace"));
  // The layer stores only the LUT's name, which is looked up through the provider.
  layer->SetParameter(CMvString("BaseLUT"), CMvString("look"), CMvString(""));
  g->AddShader(layer);
  provider.RegisterGrading(CMvString("*gradinglut"), g);
  auto out = Ramp(4, 2);
  float p[4];
  ASSERT_TRUE(RenderInto(engine, "frame|*gradinglut", &provider, out.get(), 4, 2)) << engine.GetLastError();
  Pixel(*out, 2, 1, p);
  EXPECT_NEAR(p[0], 0.3f, 1e-6);
  // The same object refilled: the instance keeps the texels it bound.
  FillLUT(first, 0.5f);
  ASSERT_TRUE(RenderInto(engine, "frame|*gradinglut", &provider, out.get(), 4, 2));
  Pixel(*out, 2, 1, p);
  EXPECT_NEAR(p[0], 0.3f, 1e-6);
  provider.RegisterLUT(CMvString("look"), nullptr);
  // No notification is sent here; the new object alone must make the render take 0.7.
  provider.RegisterLUT(CMvString("look"), &second);
  ASSERT_TRUE(RenderInto(engine, "frame|*gradinglut", &provider, out.get(), 4, 2));
  Pixel(*out, 2, 1, p);
  EXPECT_NEAR(p[0], 0.7f, 1e-6);
  provider.RegisterLUT(CMvString("look"), nullptr);
  provider.RegisterGrading(CMvString("*gradinglut"), nullptr);
  delete g;
}

}  // namespace

namespace {

// Large enough for the banded blend; the second render runs on the memory
// the output gave up in the first.
TEST_F(EngineTest, RepeatedLargeBlendsKeepEveryRow) {
  // Rows are checked at both ends and around a quarter and half of the height, 257.5 and 515,
  // where a split into bands would be likely to lose or repeat one.
  const u32 w = 1024, h = 1030;
  const float fg[4] = {0.5f, 0.25f, 1.0f, 0.5f};
  auto B = Ramp(w, h), F = Solid(w, h, fg);
  provider.RegisterFrame(CMvString("B"), B.get(), nullptr);
  provider.RegisterFrame(CMvString("F"), F.get(), nullptr);
  const auto b0 = Bytes(*B);
  auto out = Ramp(w, h);
  // The same output frame is used in each round, so the later ones run on reused memory that holds
  // old pixels.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(RenderInto(engine, "B|F|*over 1", &provider, out.get(), w, h));
    ASSERT_EQ(out->GetWidth(), w);
    for (u32 y : {0u, 1u, 257u, 514u, 515u, 1029u}) {
      float p[4], q[4];
      Pixel(*out, 700, y, p);
      Pixel(*B, 700, y, q);
      // Foreground alpha 0.5 at full opacity goes halfway to the foreground: a background of 0.2
      // would become 0.35.
      EXPECT_NEAR(p[0], q[0] + (0.5f - q[0]) * 0.5f, 1e-6) << round << " row " << y;
      EXPECT_NEAR(p[1], q[1] + (0.25f - q[1]) * 0.5f, 1e-6) << round << " row " << y;
    }
  }
  EXPECT_EQ(Bytes(*B), b0);
}

}  // namespace

namespace {

// The frame buffers reach the executor through the runner the engine puts in.
TEST_F(EngineTest, TheEngineServesTheFrameBuffersPassRuns) {
  auto src = Ramp(4, 2), dst = Ramp(4, 2, 0.0f);
  const CMvString pass("Gain");
  // Only red is scaled, so a gain applied to the wrong channel shows in the check of green.
  const Tinctor::SMvPassValue values[] = {
      {CMvString("gain.x"), 3.0}, {CMvString("gain.y"), 1.0}, {CMvString("gain.z"), 1.0}, {CMvString("gain.w"), 1.0}};
  Tinctor::SMvPassRun run;
  // The run only points at the frames, the pass name and the values, so these must live until
  // RunPasses returns.
  run.destination = dst.get();
  run.source = src.get();
  run.passes = &pass;
  run.passCount = 1;
  run.values = values;
  run.valueCount = 4;
  // No engine is passed in; the fixture's engine has to have installed the runner when it was
  // built.
  ASSERT_TRUE(Tinctor::RunPasses(run));
  float p[4], q[4];
  Pixel(*dst, 3, 1, p);
  Pixel(*src, 3, 1, q);
  EXPECT_NEAR(p[0], 3 * q[0], 1e-6);
  EXPECT_NEAR(p[1], q[1], 1e-6);
}

}  // namespace

namespace {

// A partner thread that asks the engine to cancel as soon as it is started.
class CCanceller : public CMvThread {
 public:
  explicit CCanceller(CMvCPUCompositingEngine& e) : engine(e) {}
  // Run uses the engine through a reference, so the thread must have ended before this object
  // goes.
  ~CCanceller() override { Wait(0xFFFFFFFFu); }
  CMvCPUCompositingEngine& engine;

 protected:
  void Run() override { engine.RequestCancel(); }
};

// The second "*readout" waits for the thread that asked to cancel, so the
// next token sees the request.
TEST_F(EngineTest, ACancelFromAnotherThreadStopsBeforeTheNextToken) {
  auto frame = Ramp(4, 2);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  CCanceller canceller(engine);
  // The first "*readout" starts this thread, as it is registered for set 0, the set the render
  // uses.
  engine.SetBuffer(&canceller, 4, 0);
  auto out = Ramp(4, 2);
  EXPECT_FALSE(RenderInto(engine, "frame|*readout|*readout|*noop", &provider, out.get(), 4, 2, true, 0));
  EXPECT_EQ(engine.GetLastError(), 20u);
  // With the thread finished, no late request can reach the render below.
  canceller.Wait(0xFFFFFFFFu);
  // The next render starts afresh.
  EXPECT_TRUE(RenderInto(engine, "frame|*noop", &provider, out.get(), 4, 2));
}

}  // namespace

namespace {

// Layers over a large image (on reused memory): every row as the same row
// rendered alone.
// A cached instance works its flags out once: later renders give its first
// render's pixels, and a changed grading's new instances see the change.
TEST_F(EngineTest, CachedInstancesKeepTheirFlagsAndNewOnesTakeChanges) {
  auto frame = Ramp(24, 4);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  auto* cs = new CMvShaderParamStorage();
  cs->SetName(CMvString("MORVEK.ColorSpace"));
  cs->SetParameter(CMvString("InputCurve"), 3.0, CMvString("0"));
  g->AddShader(cs);
  provider.RegisterGrading(CMvString("*g"), g);
  // Takes the engine as an argument so that the same render can run with cached instances or
  // without. The output is new each time and carries nothing over.
  auto render = [&](CMvCPUCompositingEngine& e) {
    auto out = Ramp(24, 4);
    EXPECT_TRUE(RenderInto(e, "frame|*g", &provider, out.get(), 24, 4)) << e.GetLastError();
    return Bytes(*out);
  };
  const auto curveOnly = render(engine);
  EXPECT_EQ(render(engine), curveOnly);
  // The settings add up: Exposure.x is still set in the second round, and both rounds are compared
  // with the curve alone.
  for (const char* name : {"Exposure.x", "matrixR.y"}) {
    cs->SetParameter(CMvString(name), 1.5, CMvString("0"));
    // Without this the cached instance would go on with the flags from its first render.
    GradingNotifications.NotifyThird(g);
    const auto changed = render(engine);
    EXPECT_NE(changed, curveOnly) << name;
    EXPECT_EQ(render(engine), changed) << name;
    // An engine with an empty cache must give the same pixels, which shows that the result depends
    // on the parameters and not on earlier renders.
    CMvCPUCompositingEngine fresh;
    EXPECT_EQ(render(fresh), changed) << name;
  }
  provider.RegisterGrading(CMvString("*g"), nullptr);
  delete g;
}

// Each pixel depends only on its own colour, so a row cut out as an image one pixel high must give
// exactly the same floats as within the large one.
TEST_F(EngineTest, LargeImageLayerRunsMatchRowsRenderedAlone) {
  const u32 w = 1024, h = 1030;
  auto big = Ramp(w, h);
  provider.RegisterFrame(CMvString("big"), big.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(Layer("Gain", 1.75));
  auto* cs = new CMvShaderParamStorage();
  cs->SetName(CMvString("MORVEK.ColorSpace"));
  cs->SetParameter(CMvString("Exposure.y"), 1.5, CMvString("1"));
  cs->SetParameter(CMvString("matrixG.x"), 0.25, CMvString("0"));
  g->AddShader(cs);
  provider.RegisterGrading(CMvString("*gradingband"), g);
  auto out = Ramp(w, h);
  ASSERT_TRUE(RenderInto(engine, "big|*gradingband", &provider, out.get(), w, h)) << engine.GetLastError();
  // One pass for each of the two layers, however the rows are divided.
  EXPECT_EQ(engine.GetPassRunCount(), 2u);
  // The first and last rows, and pairs around the quarters of the height: 257.5, 515 and 772.5.
  for (u32 y : {0u, 256u, 257u, 514u, 515u, 772u, 773u, 1029u}) {
    std::unique_ptr<CMvComplexFrameBuffer> row(CMvComplexFrameBuffer::Create(w, 1, FloatRGBA(w)));
    std::vector<float> px(size_t(w) * 4), got(size_t(w) * 4), want(size_t(w) * 4);
    big->ReadSpanFloat(y, 0, w, px.data());
    row->WriteSpanFloat(0, 0, w, px.data(), true);
    CMvSimpleCompDataProvider p;
    p.RegisterFrame(CMvString("row"), row.get(), nullptr);
    p.RegisterGrading(CMvString("*gradingband"), g);
    auto one = Ramp(w, 1);
    // An engine of its own, so nothing cached for the large image is used here.
    CMvCPUCompositingEngine alone;
    ASSERT_TRUE(RenderInto(alone, "row|*gradingband", &p, one.get(), w, 1));
    one->ReadSpanFloat(0, 0, w, want.data());
    out->ReadSpanFloat(y, 0, w, got.data());
    ASSERT_EQ(got, want) << "row " << y;
    // The grading is shared with the outer provider and must outlive this one, so it is only taken
    // out and not deleted.
    p.RegisterGrading(CMvString("*gradingband"), nullptr);
  }
  provider.RegisterGrading(CMvString("*gradingband"), nullptr);
  delete g;
}

}  // namespace
