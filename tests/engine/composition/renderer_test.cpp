// The composition renderer through a fake engine that paints a known pattern
// and records what it was asked: render sizes from the first frame, the
// framing, proxy reduction, the output scale and the buffers it hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/composition/MvCompositingEngine.h"
#include "tinctor/composition/MvCompositionRenderer.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/reframing/MvFraming.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

// Stands in for a real compositing engine. Render notes its arguments in calls and then paints or
// fails; the other overrides return fixed, neutral answers, so a test sees just what the renderer
// passed on.
class FakeEngine : public IMvCompositingEngine {
 public:
  // Width and pixel size are stored as values at the time of the call, because the buffer may be
  // resized or gone when a test looks. The output pointer is kept for comparing addresses and must
  // not be dereferenced later.
  struct Call {
    std::string expression;
    SMvRenderSize renderSize, viewSize;
    SMvRenderRect rect;
    CMvFrameBuffer* output;
    u32 outputBytesPerPixel;
    u32 outputWidth;
    bool rightEye;
    u8 bufferSet;
    bool useReadout;
    double scale;
    i32 version;
  };
  std::vector<Call> calls;
  // Makes Render return false without painting. The call is still recorded, since it is noted
  // before this flag is looked at.
  bool fail = false;

  bool QueryFlag1() override { return true; }
  void Hook2() override {}
  u32 GetEngineType() override { return 99; }
  void Hook4() override {}
  bool Render(const CMvString& expression, IMvCompDataProvider*, const SMvRenderSize& renderSize,
              const SMvRenderSize& viewSize, const SMvRenderRect& rect, CMvFrameBuffer* output, void*, void*,
              bool rightEye, u8 bufferSet, bool useReadout, double scale, i32 version) override {
    // The initialisers follow the member order of Call, so a new member there needs its value at
    // the same place here. The output is read here and must not be null.
    calls.push_back({expression.GetText(), renderSize, viewSize, rect, output, output->GetBytesPerPixel(), output->GetWidth(), rightEye,
                     bufferSet, useReadout, scale, version});
    if (fail) return false;
    Paint(*output);
    return true;
  }
  // Red is x, green y (both modulo 256), blue 7, alpha opaque.
  static void Paint(CMvFrameBuffer& out) {
    // Pixels are reached through the row pointers, so the pattern does not depend on how rows are
    // laid out in memory.
    u8** rows = out.GetRows();
    const u32 bpp = out.GetBytesPerPixel();
    for (u32 y = 0; y < out.GetHeight(); ++y)
      for (u32 x = 0; x < out.GetWidth(); ++x) {
        u8* p = rows[y] + x * bpp;
        // Sixteen bytes are four floats; another size is written as four bytes and must be at
        // least that wide. Both branches paint the same colour: x = 300 gives byte 44 in one and
        // 44/255 in the other.
        if (bpp == 16) {
          const float v[4] = {float(x % 256) / 255.0f, float(y % 256) / 255.0f, 7.0f / 255.0f, 1.0f};
          // Copying the bytes avoids writing floats through a byte pointer that may not be aligned
          // for them.
          std::memcpy(p, v, sizeof v);
        } else {
          p[0] = u8(x), p[1] = u8(y), p[2] = 7, p[3] = 255;
        }
      }
  }
  u32 GetLastError() override { return 0; }
  u32 GetTextureLoadFailed() override { return 0; }
  bool QueryFlag8() override { return false; }
  bool QueryFlag9() override { return false; }
  const CMvString& GetMessage() override { return message; }
  void* GetHandle11() override { return nullptr; }
  u32 GetPassRunCount() override { return 0; }
  void RemoveOperator(const CMvString&) override {}
  void SetBuffer(CMvThread*, u32, u8) override {}
  CMvComplexFrameBuffer* GetPartnerBuffer(CMvThread*, u32) override { return nullptr; }
  CMvString message;
};

// A frame of the given buffer size standing for a nominal size (0: its own).
CMvSimpleFrameBuffer* Frame(u32 w, u32 h, u32 nominalW = 0, u32 nominalH = 0) {
  // The caller owns the frame and deletes it after the render; registering it with a provider does
  // not hand it over.
  auto* f = new CMvSimpleFrameBuffer;
  // With a zero width or height nothing is allocated, which gives the frame without pixels that
  // the size table needs.
  if (w && h) {
    EXPECT_TRUE(f->Allocate(w, h, 4, true, 0));
  }
  const u32 rect[4] = {0, 0, nominalW, nominalH};
  f->SetFrameRect(rect);
  return f;
}

SScaleParameters Scale(const char* text) {
  SScaleParameters s;
  CMvString t(text);
  u32 pos = 0;
  CMvString message;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one. A text that does not parse fails the test and is named in the
  // message.
  EXPECT_TRUE(s.FromText(t, pos, message)) << text;
  return s;
}

// The caller holds the first reference and drops it once the provider has the framing. The render
// comes after that, so it relies on the reference the provider keeps.
CMvFraming* OutputFraming(const char* output, u32 fit) {
  auto* f = new CMvFraming();
  f->enable = 1;
  f->outputSize = Scale(output);
  f->outputFit = fit;
  return f;
}

[[gnu::noinline]] void Release(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

TEST(FirstFrameOperand, Table) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  // Operands are parted by bars. Empty ones, "?" and operators are passed over, so "||?|b|c" gives
  // "b". A constant colour counts in either letter case, but a frame name wins even when it comes
  // later: "*rgb(1,0,0)|frame" gives "frame". With neither, the result is empty.
  const Case cases[] = {
      {"*over|?|clipA|*lut", "clipA"},
      {"*rgb(1,0,0)|*over", "*rgb(1,0,0)"},
      {"*RGB(0,1,0)|*rgb(1,0,0)|*over", "*RGB(0,1,0)"},
      {"*rgb(1,0,0)|frame", "frame"},
      {"||?|b|c", "b"},
      {"*over|*lut", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(FirstFrameOperand(CMvString(c.expression)).GetText(), c.expected) << c.expression;
}

TEST(RenderComposition, SizesFromTheFrameAndItsProxy) {
  // Null texts and zero numbers mean that the row leaves that setting out, so a row fills in just
  // what it is about.
  struct Case {
    const char* name;
    u32 w, h, nominalW, nominalH;
    const char* renderSizeProperty;
    const char* framingOutput;  // null: no framing
    const char* outputScale;    // null: none
    u32 renderW, renderH;       // the buffer the engine fills
    double scale;
    u32 resultW, resultH;
    const char* framingResample = nullptr;
    double aspect = 0;          // the frame's aspect correction (x), 0 none
    u32 sourceW = 0, sourceH = 0;  // the engine's source size; 0: the render size
  };
  // The proxy rows are 4096 / 1024 = 4 times reduced. An output of 1000 x 500 fits into 1024 x
  // 540, so factor 4 stays and the scale is 0.25. An output of 1500 x 800 does not, so factor 2 is
  // used: 2048 x 1080 at scale 0.5. In the aspect row 64 x 2.0 gives a source width of 128, and
  // W50% brings the render back to 64.
  const Case cases[] = {
      {"a full frame", 64, 32, 0, 0, nullptr, nullptr, nullptr, 64, 32, 1.0, 64, 32},
      {"halfw", 64, 32, 0, 0, "HALFW", nullptr, nullptr, 32, 32, 1.0, 32, 32},
      {"halfh", 64, 32, 0, 0, "halfh", nullptr, nullptr, 64, 16, 1.0, 64, 16},
      // Without framing the proxy's reduction gives the output size.
      {"proxy without framing", 1024, 540, 4096, 2160, nullptr, nullptr, nullptr, 1024, 540, 0.25, 1024, 540},
      // Factor 4 is too small for 1920 x 1080; f = 2 is taken.
      {"proxy to a framing output", 1024, 540, 4096, 2160, nullptr, "W1920 H1080", nullptr, 2048, 1080, 0.5, 1920,
       1080},
      {"output scale without framing", 64, 32, 0, 0, nullptr, nullptr, "W16 H8", 64, 32, 1.0, 16, 8},
      {"proxy with an output scale", 1024, 540, 4096, 2160, nullptr, nullptr, "W1500 H800", 2048, 1080, 0.5, 1500,
       800},
      {"proxy with a small output scale", 1024, 540, 4096, 2160, nullptr, nullptr, "W1000 H500", 1024, 540, 0.25,
       1000, 500},
      // The output scale applies to the framing's output size.
      {"framing output and output scale", 64, 32, 0, 0, nullptr, "W32 H16", "W16 H8", 64, 32, 1.0, 16, 8},
      // The aspect correction widens the source; the framing's resample sets
      // the render size.
      {"aspect and resample", 64, 32, 0, 0, nullptr, "W50%", nullptr, 64, 32, 1.0, 64, 32, "W50%", 2.0, 128, 32},
      // A frame without pixels offers no reduction instead of dividing by 0.
      {"frame without pixels", 0, 0, 4096, 2160, nullptr, nullptr, nullptr, 4096, 2160, 1.0, 4096, 2160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMvSimpleCompDataProvider provider;
    CMvSimpleFrameBuffer* frame = Frame(c.w, c.h, c.nominalW, c.nominalH);
    // The property asks for a render at half width or half height. The rows spell it in upper and
    // lower case, as both must work.
    if (c.renderSizeProperty)
      frame->GetProperties().SetValue(new CMvValue(CMvString("Internal.RenderSize"), c.renderSizeProperty));
    if (c.aspect) {
      const double pair[2] = {c.aspect, 1.0};
      frame->SetAspectCorrection(pair);
    }
    provider.RegisterFrame(CMvString("clip"), frame, nullptr);
    if (c.framingOutput) {
      // For a row with a resample the output is fixed at W100%, and the row's framingOutput serves
      // just to switch the framing on.
      CMvFraming* framing = OutputFraming(c.framingResample ? "W100%" : c.framingOutput, CMvFraming::kFitStretch);
      if (c.framingResample) framing->resample = Scale(c.framingResample);
      provider.SetFraming(framing);
      Release(framing);
    }
    SScaleParameters scale;
    if (c.outputScale) scale = Scale(c.outputScale);
    FakeEngine engine;
    CMvString expression("clip|*grading3");
    // No output is given here, so the renderer makes the buffer and the test has to delete it.
    CMvFrameBuffer* out = RenderComposition(&engine, expression, &provider, false, 0, nullptr,
                                            c.outputScale ? &scale : nullptr, false, true);
    ASSERT_NE(out, nullptr);
    // Stops the test before calls[0] is read from an empty vector.
    ASSERT_EQ(engine.calls.size(), 1u);
    const FakeEngine::Call& call = engine.calls[0];
    EXPECT_EQ(call.expression, "clip|*grading3");
    // The render size is the source before the framing's resample and the view size is what is
    // really filled. They differ only where the row gives a source size.
    EXPECT_EQ(call.renderSize.width, c.sourceW ? c.sourceW : c.renderW);
    EXPECT_EQ(call.renderSize.height, c.sourceH ? c.sourceH : c.renderH);
    EXPECT_EQ(call.viewSize.width, c.renderW);
    EXPECT_EQ(call.viewSize.height, c.renderH);
    EXPECT_EQ(call.outputWidth, c.renderW);
    EXPECT_EQ(call.rect.width, i32(c.renderW));
    EXPECT_EQ(call.rect.height, i32(c.renderH));
    // The scale is the render width over the nominal width, for example 2048 / 4096 = 0.5.
    EXPECT_DOUBLE_EQ(call.scale, c.scale);
    EXPECT_EQ(call.version, 2);
    EXPECT_TRUE(call.useReadout);
    EXPECT_FALSE(call.rightEye);
    // The result can differ from the render: 2048 x 1080 is rendered and then resized to 1920 x
    // 1080.
    EXPECT_EQ(out->GetWidth(), c.resultW);
    EXPECT_EQ(out->GetHeight(), c.resultH);
    delete out;
    delete frame;
  }
}

TEST(RenderComposition, EmptyExpressionTakesTheDefaultForTheEye) {
  CMvSimpleCompDataProvider provider;
  CMvSimpleFrameBuffer* frame = Frame(8, 4);
  provider.RegisterFrame(CMvString("frame"), frame, nullptr);
  provider.SetDefaultExpression(CMvString("frame"), CMvString("|*grading1"), 0);
  // The two eyes get different operands, so taking the wrong default would show in the text:
  // "frame|*mirror" and "|*grading1" are joined to "frame|*mirror|*grading1".
  provider.SetDefaultExpression(CMvString("frame|*mirror"), CMvString("|*grading1"), 1);
  FakeEngine engine;
  // Left empty on purpose. The renderer writes the default it chose back into this variable, which
  // is checked after the call.
  CMvString expression;
  CMvFrameBuffer* out = RenderComposition(&engine, expression, &provider, true, 1, nullptr, nullptr, false, false);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(expression.GetText(), "frame|*mirror|*grading1");
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].expression, "frame|*mirror|*grading1");
  EXPECT_TRUE(engine.calls[0].rightEye);
  EXPECT_EQ(engine.calls[0].bufferSet, 1);
  EXPECT_EQ(engine.calls[0].outputBytesPerPixel, 16u);  // a float render
  delete out;
  delete frame;
}

TEST(RenderComposition, UnknownFrameRendersFullHDZerosUnlessAColour) {
  // No frame is registered in either case, so there is nothing to take a size from and 1920 x 1080
  // is used. The first expression names an unknown frame, the second has a constant colour as its
  // operand.
  for (const char* expression : {"nothing|*grading2", "*rgb(1,0,0)|*over"}) {
    SCOPED_TRACE(expression);
    CMvSimpleCompDataProvider provider;
    FakeEngine engine;
    CMvString e(expression);
    CMvFrameBuffer* out = RenderComposition(&engine, e, &provider, false, 0, nullptr, nullptr, false, false);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetWidth(), 1920u);
    EXPECT_EQ(out->GetHeight(), 1080u);
    const bool colour = expression[0] == '*';
    // For the unknown frame the engine is not asked at all and the zeros come from the renderer.
    // With a colour the engine paints, so pixel (5, 9) reads 5, 9, 7.
    EXPECT_EQ(engine.calls.size(), colour ? 1u : 0u);
    u8 r, g, b, a;
    out->GetPixel8(5, 9, &r, &g, &b, &a);
    EXPECT_EQ(r, colour ? 5 : 0);
    EXPECT_EQ(g, colour ? 9 : 0);
    EXPECT_EQ(b, colour ? 7 : 0);
    delete out;
  }
}

TEST(RenderComposition, SimpleOutputIsRenderedInEightBitsAndKept) {
  CMvSimpleCompDataProvider provider;
  CMvSimpleFrameBuffer* frame = Frame(12, 6);
  frame->GetProperties().SetValue(new CMvValue(CMvString("Camera"), "A"));
  provider.RegisterFrame(CMvString("frame"), frame, nullptr);
  FakeEngine engine;
  CMvString e("frame");
  // Handed over without a size; the renderer allocates it to fit the 12 x 6 frame.
  auto* output = new CMvSimpleFrameBuffer;
  CMvFrameBuffer* out = RenderComposition(&engine, e, &provider, true, 0, output, nullptr, false, false);
  // The result is the very object passed in, so the one delete below frees both names.
  ASSERT_EQ(out, output);
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].output, output);
  // The same fourth argument gives 16 bytes per pixel when no output is passed; a simple output
  // brings it down to four.
  EXPECT_EQ(engine.calls[0].outputBytesPerPixel, 4u);
  EXPECT_EQ(out->GetWidth(), 12u);
  // The frame's attributes travel to the result.
  EXPECT_STREQ(out->GetProperties().GetText(CMvString("Camera")).GetText(), "A");
  delete out;
  delete frame;
}

TEST(RenderComposition, FramingResizeIntoTheGivenOutputs) {
  struct Case {
    const char* name;
    bool simple;
  };
  for (const Case c : {Case{"simple output", true}, Case{"complex output", false}}) {
    SCOPED_TRACE(c.name);
    CMvSimpleCompDataProvider provider;
    CMvSimpleFrameBuffer* frame = Frame(64, 32);
    provider.RegisterFrame(CMvString("frame"), frame, nullptr);
    CMvFraming* framing = OutputFraming("W32 H16", CMvFraming::kFitStretch);
    provider.SetFraming(framing);
    Release(framing);
    FakeEngine engine;
    CMvString e("frame");
    // The two classes are siblings, so both branches are cast to the base to give the conditional
    // one type.
    CMvFrameBuffer* output = c.simple ? static_cast<CMvFrameBuffer*>(new CMvSimpleFrameBuffer)
                                      : static_cast<CMvFrameBuffer*>(new CMvComplexFrameBuffer);
    CMvFrameBuffer* out = RenderComposition(&engine, e, &provider, false, 0, output, nullptr, true, false);
    ASSERT_EQ(out, output);
    ASSERT_EQ(engine.calls.size(), 1u);
    // The engine fills a buffer of its own at the render size.
    EXPECT_NE(engine.calls[0].output, output);
    EXPECT_EQ(engine.calls[0].renderSize.width, 64u);
    EXPECT_EQ(out->GetWidth(), 32u);
    EXPECT_EQ(out->GetHeight(), 16u);
    // Nearest filter on a halving: pixel x comes from about 2x.
    u8 r, g, b, a;
    out->GetPixel8(10, 5, &r, &g, &b, &a);
    // The width is halved from 64 to 32, so pixel 10 may come from source column 20 or 21, and row
    // 5 from 10 or 11. The tolerance of 1 allows either neighbour.
    EXPECT_NEAR(r, 20, 1);
    EXPECT_NEAR(g, 10, 1);
    EXPECT_EQ(b, 7);
    delete out;
    delete frame;
  }
}

TEST(RenderComposition, FailureDeletesTheGivenOutput) {
  CMvSimpleCompDataProvider provider;
  CMvSimpleFrameBuffer* frame = Frame(8, 8);
  provider.RegisterFrame(CMvString("frame"), frame, nullptr);
  FakeEngine engine;
  engine.fail = true;
  CMvString e("frame");
  // Under ASan a leak of the output shows; its deletion is the renderer's.
  EXPECT_EQ(RenderComposition(&engine, e, &provider, false, 0, new CMvComplexFrameBuffer, nullptr, false, false),
            nullptr);
  // The frame still belongs to the test after a failed render, unlike the output.
  delete frame;
}

}  // namespace
