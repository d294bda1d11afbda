// The blends take rows that both images cover from edge to edge straight
// from their rows; rows they cover in part go through a row of their own.
// Both ways must give the same bits, whichever image the result is.
#include <cmath>
#include <cstring>

#include "fixture.h"

using namespace compositing_test;

namespace {

// Pixel (x, y) of a frame of width w: values over many magnitudes, alphas
// of 0, 1, in between, negative and above 1.
void Fill(CMvComplexFrameBuffer& b, u32 x0, u32 w, u32 h, float seed) {
  const float alphas[7] = {0.0f, 1.0f, 0.5f, -0.25f, 1.5f, 1e-30f, 0.999f};
  const float scale[5] = {1.0f, 1e-20f, 1e20f, -3.0f, 0.0f};
  std::vector<float> row(size_t(w) * 4);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      const u32 X = x + x0;
      for (u32 c = 0; c < 3; ++c)
        row[4 * x + c] = scale[(X + c + y) % 5] * (std::sin(seed + float(X) * 0.37f + float(c) + float(y) * 1.3f) + 0.1f);
      row[4 * x + 3] = alphas[(X * 3 + y + u32(seed)) % 7];
    }
    b.WriteSpanFloat(y, 0, w, row.data(), true);
  }
}

std::unique_ptr<CMvComplexFrameBuffer> Frame(u32 x0, u32 w, u32 h, float seed) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  Fill(*b, x0, w, h, seed);
  return b;
}

// The bytes of pixels x0 .. x1 - 1 of every row.
std::vector<u8> Columns(CMvComplexFrameBuffer& b, u32 x0, u32 x1) {
  std::vector<u8> out;
  for (u32 y = 0; y < b.GetHeight(); ++y) {
    const u8* r = b.GetConstRows()[y];
    out.insert(out.end(), r + size_t(x0) * 16, r + size_t(x1) * 16);
  }
  return out;
}

struct SRowCase {
  const char* name;
  const char* op;
  u32 width, height;  // the large ones are written past the caches
};

class BlendRows : public ::testing::TestWithParam<SRowCase> {};

// The foreground's middle columns alone land one pixel in: those rows take
// the general way, the whole foreground the direct one.
TEST_P(BlendRows, WholeRowsMatchRowsCoveredInPart) {
  const SRowCase& c = GetParam();
  const u32 w = c.width, h = c.height;
  auto B = Frame(0, w, h, 0.5f), F = Frame(0, w, h, 2.0f), middle = Frame(1, w - 2, h, 2.0f);
  CMvSimpleCompDataProvider provider;
  provider.RegisterFrame(CMvString("B"), B.get(), nullptr);
  provider.RegisterFrame(CMvString("F"), F.get(), nullptr);
  provider.RegisterFrame(CMvString("M"), middle.get(), nullptr);
  CMvCPUCompositingEngine engine;
  auto whole = Ramp(w, h), part = Ramp(w, h);
  const std::string op(c.op);
  ASSERT_TRUE(RenderInto(engine, ("B|F|" + op).c_str(), &provider, whole.get(), w, h)) << engine.GetLastError();
  ASSERT_TRUE(RenderInto(engine, ("B|M|" + op).c_str(), &provider, part.get(), w, h)) << engine.GetLastError();
  EXPECT_TRUE(Columns(*whole, 1, w - 1) == Columns(*part, 1, w - 1));
  // Outside the middle only the background is there.
  EXPECT_TRUE(Columns(*part, 0, 1) == Columns(*B, 0, 1));
  EXPECT_TRUE(Columns(*part, w - 1, w) == Columns(*B, w - 1, w));
}

INSTANTIATE_TEST_SUITE_P(Engine, BlendRows,
                         ::testing::Values(SRowCase{"Over", "*over 1", 24, 6}, SRowCase{"OverPart", "*over 0.6", 24, 6},
                                           SRowCase{"OverNone", "*over", 24, 6},
                                           SRowCase{"OverPremultiplied", "*overp 0.5", 24, 6},
                                           SRowCase{"OverPremultipliedWhole", "*overp 1", 24, 6},
                                           SRowCase{"Fade", "*fade 0.25", 24, 6}, SRowCase{"FadeWhole", "*fade 1", 24, 6},
                                           SRowCase{"OverLarge", "*over 0.8", 1030, 520},
                                           SRowCase{"OverPremultipliedLarge", "*overp 0.7", 1030, 520},
                                           SRowCase{"FadeLarge", "*fade 0.4", 1030, 520},
                                           SRowCase{"FadeWholeLarge", "*fade 1", 1030, 520},
                                           SRowCase{"OverNoneLarge", "*over 0", 1030, 520}),
                         [](const ::testing::TestParamInfo<SRowCase>& i) { return std::string(i.param.name); });

// A foreground that owns its pixels becomes the result when the background
// cannot: its rows are still read before they are written.
TEST(BlendTarget, AForegroundThatIsTheResultIsReadFirst) {
  const u32 w = 24, h = 6;
  auto B = Frame(0, w - 4, h - 2, 0.5f), F = Frame(0, w, h, 2.0f);
  CMvSimpleCompDataProvider provider;
  provider.RegisterFrame(CMvString("B"), B.get(), nullptr);
  provider.RegisterFrame(CMvString("F"), F.get(), nullptr);
  for (const char* op : {"*over 0.6", "*overp 0.5", "*fade 0.25"}) {
    CMvCPUCompositingEngine engine;
    auto shared = Ramp(w, h), owned = Ramp(w, h);
    const std::string o(op);
    ASSERT_TRUE(RenderInto(engine, ("B|F|" + o).c_str(), &provider, shared.get(), w, h));
    // Mirrored twice, the foreground is a copy of its own with the same pixels.
    ASSERT_TRUE(RenderInto(engine, ("B|F|*flip|*flip|" + o).c_str(), &provider, owned.get(), w, h));
    EXPECT_TRUE(Bytes(*owned) == Bytes(*shared)) << op;
  }
}

}  // namespace
