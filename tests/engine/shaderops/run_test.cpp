// Run, the row blend and the context's variable setter over frame buffers.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "run_images.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/shaderops/shader_testing.h"

namespace run_test {
namespace {

// Fills padding and fresh destinations: a fetch from padding or a pixel never written then shows
// as NaN in the result.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The defaults give an unblended run; the blend test passes noBlend as false together with
// opacity, mask and the two modes.
bool RunNames(CMvCPUShaderExecutor& ex, Image& dst, Image& src, std::vector<CMvString> names, Variables* v = nullptr,
              bool noBlend = true, float opacity = 1.0f, float* mask = nullptr, int alphaMode = 0, int maskMode = 0) {
  return ex.Run(dst.fb.get(), src.fb.get(), names.data(), static_cast<std::uint32_t>(names.size()), v, noBlend,
                opacity, mask, alphaMode, maskMode, nullptr, 0);
}

// Steps in x, y and channel have slopes of their own, so swapped rows, columns or channels change
// the values. Values pass 1 in wide images: x = 1920 adds 19.2. The padding keeps its fill, as the
// loops stop at the image's width.
void FillRamp(Image& im, std::uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x)
      for (int c = 0; c < 4; ++c) im.At(x, y)[c] = 0.01f * x + 0.03f * y + 0.1f * c + 0.05f * u(g);
}

TEST(ShaderContext, SetConstantFromVariableReadsFourComponentsAndZeroForMissingOnes) {
  CMvCPUShaderExecutor ex;
  Variables v;
  v.Set("gain.x", 1.5), v.Set("gain.y", -2), v.Set("gain.w", 4);
  ex.variableScope = &v;
  // The 9s make stale contents visible: the missing gain.z must become 0, not stay 9.
  ex.SetConstant4(64, 9, 9, 9, 9);
  ex.SetConstantFromVariable(64, "gain");
  ex.SetConstant4(65, 9, 9, 9, 9);
  ex.SetConstantFromVariable(65, "absent");
  // A register holds eight copies of the four components, one per pixel of a block, so each copy
  // is checked.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(ex.registers[64][4 * k + 0], 1.5f);
    EXPECT_EQ(ex.registers[64][4 * k + 1], -2.0f);
    EXPECT_EQ(ex.registers[64][4 * k + 2], 0.0f);
    EXPECT_EQ(ex.registers[64][4 * k + 3], 4.0f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(ex.registers[65][4 * k + c], 0.0f);
  }
}

TEST(ShaderContext, ARefusedBindingLeavesTheUnitsEarlierRecord) {
  CMvCPUShaderExecutor ex;
  std::vector<float> tex(4 * 16 * 4, 0.5f);
  ASSERT_TRUE(ex.BindTexture(3, 16, 4, 1, kShaderTextureRectangle, 4, tex.data(), true));
  SShaderTextureUnit before;
  // A snapshot of the raw bytes, padding included, which memcmp below can compare without knowing
  // the fields.
  std::memcpy(static_cast<void*>(&before), &ex.textureUnits[3], sizeof before);
  // The refused calls have in turn a bad channel count, target, width, data pointer and 3D size.
  // None may change the record, not even in part.
  EXPECT_FALSE(ex.BindTexture(3, 16, 4, 1, kShaderTextureRectangle, 3, tex.data(), false));
  EXPECT_FALSE(ex.BindTexture(3, 16, 4, 1, 0x1234, 4, tex.data(), false));
  EXPECT_FALSE(ex.BindTexture(3, 0, 4, 1, kShaderTextureRectangle, 4, tex.data(), false));
  EXPECT_FALSE(ex.BindTexture(3, 16, 4, 1, kShaderTextureRectangle, 4, nullptr, false));
  EXPECT_FALSE(ex.BindTexture(3, 257, 256, 256, kShaderTexture3D, 4, tex.data(), false));
  EXPECT_EQ(std::memcmp(&before, &ex.textureUnits[3], sizeof before), 0);
}

// Refused runs leave the destination's bytes and its row order alone.
TEST(ShaderRun, RefusedRunsLeaveTheDestinationUntouched) {
  struct Case {
    const char* what;
    std::vector<CMvString> names;
    bool result;
  };
  // An empty list succeeds and still writes nothing. In the first case a known pass precedes the
  // unknown one, so the names must be resolved before a pass writes.
  const Case cases[] = {
      {"unknown among known", {"TestShader", "NoSuchPass", "ConvolveH"}, false},
      {"a key-only pass by its descriptive name", {"RedToGray"}, false},
      {"six names", {"TestShader", "TestShader", "TestShader", "TestShader", "TestShader", "TestShader"}, false},
      {"no names", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMvCPUShaderExecutor ex;
    Image src(32, 20, 32 * 4, true);
    FillRamp(src, 1);
    // Would be written in place and turned top to bottom.
    Image dst(32, 20, 32 * 4, false, 7.0f);
    const auto bytes = dst.Bytes();
    EXPECT_EQ(RunNames(ex, dst, src, c.names), c.result);
    EXPECT_TRUE(SameBits(bytes, dst.Bytes()));
    EXPECT_FALSE(dst.fb->IsTopToBottom());
  }
  CMvCPUShaderExecutor ex;
  // Widths of 16 and 17 do not match, so this pair is refused just as the null buffers are.
  Image a(16, 8, 64, true), b(17, 8, 68, true);
  CMvString name("TestShader");
  EXPECT_FALSE(ex.Run(nullptr, a.fb.get(), &name, 1, nullptr, true, 1, nullptr, 0, 0, nullptr, 0));
  EXPECT_FALSE(ex.Run(a.fb.get(), nullptr, &name, 1, nullptr, true, 1, nullptr, 0, 0, nullptr, 0));
  EXPECT_FALSE(ex.Run(a.fb.get(), b.fb.get(), &name, 1, nullptr, true, 1, nullptr, 0, 0, nullptr, 0));
}

// "TestShader" copies exactly: narrow sources through a private copy, both
// row orders, destinations written in place and row by row.
TEST(ShaderRun, TestShaderCopiesEveryLayoutExactly) {
  for (std::uint32_t w : {10u, 16u, 17u, 33u}) {
    for (bool srcTtb : {true, false}) {
      // The first pitch rounds a row up to whole blocks of 32 floats: width 10 needs 40 and gets
      // 64, width 17 needs 68 and gets 96. The second has no padding; at width 16 both are 64.
      for (std::uint32_t dstPitch : {((w * 4 + 31) / 32) * 32, w * 4}) {
        SCOPED_TRACE(testing::Message() << "width " << w << " source top-down " << srcTtb << " pitch " << dstPitch);
        CMvCPUShaderExecutor ex;
        Image src(w, 21, ((w * 4 + 31) / 32) * 32, srcTtb);
        FillRamp(src, w);
        // Source and destination have opposite row orders, and a pixel the run skips stays NaN and
        // fails the comparison.
        Image dst(w, 21, dstPitch, !srcTtb, kNaN);
        ASSERT_TRUE(RunNames(ex, dst, src, {"TestShader"}));
        for (std::uint32_t y = 0; y < 21; ++y)
          for (std::uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(std::memcmp(dst.At(x, y), src.At(x, y), 16), 0) << x << "," << y;
      }
    }
  }
}

// With NaN in the source's row padding, fetches clamp to the image: a
// constant image stays constant and a ramp matches the clamped reference,
// through one, two and three passes.
TEST(ShaderRun, NeighbourTapsClampToTheImageNotItsPadding) {
  const double wt[4] = {0.8, 0.5, 0.25, 0.1};
  for (std::uint32_t w : {10u, 16u, 17u, 33u, 1921u}) {
    for (bool constant : {true, false}) {
      SCOPED_TRACE(testing::Message() << "width " << w << (constant ? " constant" : " ramp"));
      // The extra 32 floats leave eight pixels of NaN even where the rounded row has no padding:
      // width 16 fills 64 floats of 96.
      const std::uint32_t h = 24, pitch = ((w * 4 + 31) / 32) * 32 + 32;
      Image src(w, h, pitch, true, kNaN);
      if (constant) {
        for (std::uint32_t y = 0; y < h; ++y)
          for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) src.At(x, y)[c] = 0.375f;
      } else {
        FillRamp(src, 7);
      }
      auto pix = [&](int x, int y, int c) { return double(src.At(x, y)[c]); };
      Variables v = NineTap(wt[0], wt[1], wt[2], wt[3]);
      for (int variant = 0; variant < 3; ++variant) {
        CMvCPUShaderExecutor ex;
        Image dst(w, h, pitch, true, kNaN);
        std::vector<CMvString> names;
        if (variant == 0) names = {"ConvolveV"};
        if (variant == 1) names = {"ConvolveH", "ConvolveV"};
        // TestShader copies, so the third variant must give the second's picture through one more
        // pass.
        if (variant == 2) names = {"ConvolveH", "ConvolveV", "TestShader"};
        ASSERT_TRUE(RunNames(ex, dst, src, names, &v));
        std::vector<double> hpass;
        // The two-pass reference is itself built in two steps: the horizontal result for the whole
        // image first, then the vertical taps over it. Clamping thus applies to each pass, as in
        // the run.
        if (variant > 0) {
          hpass.resize(std::size_t{w} * h * 4);
          for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
              for (int c = 0; c < 4; ++c)
                hpass[(std::size_t{y} * w + x) * 4 + c] = NineTapAt(pix, w, h, x, y, c, false, wt);
        }
        auto hp = [&](int x, int y, int c) { return hpass[(std::size_t(y) * w + x) * 4 + c]; };
        double worst = 0;
        for (std::uint32_t y = 0; y < h; ++y)
          for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
              const double want = variant == 0 ? NineTapAt(pix, w, h, x, y, c, true, wt)
                                               : NineTapAt(hp, w, h, x, y, c, true, wt);
              const double got = dst.At(x, y)[c];
              // Has to come before the maximum: std::max(worst, NaN) returns worst, as comparisons
              // with NaN are false, and the failure would be lost.
              ASSERT_FALSE(std::isnan(got)) << "variant " << variant << " at " << x << "," << y;
              worst = std::max(worst, std::abs(got - want));
              if (constant) {
                ASSERT_NEAR(got, 0.375, 1e-6);
              }
            }
        EXPECT_LT(worst, 1e-5) << "variant " << variant;
      }
    }
  }
}

// The 3x3 average near every border repeats the edge pixels.
TEST(ShaderRun, ConvolveMatchesTheClampedReference) {
  for (std::uint32_t w : {10u, 17u, 40u}) {
    const std::uint32_t h = 19, pitch = ((w * 4 + 31) / 32) * 32 + 32;
    // The source is bottom-up and the destination top-down, so the vertical taps are checked
    // across a change of row order.
    Image src(w, h, pitch, false, kNaN);
    FillRamp(src, 3);
    Image dst(w, h, pitch, true, kNaN);
    // Centre 4, four sides of 2 and four corners of 1 add up to 16, the divisor below.
    Variables v = ThreeByThree(4, 2, 1);
    CMvCPUShaderExecutor ex;
    ASSERT_TRUE(RunNames(ex, dst, src, {"Convolve"}, &v));
    for (int y = 0; y < int(h); ++y)
      for (int x = 0; x < int(w); ++x)
        for (int c = 0; c < 4; ++c) {
          // For pixel (0, 0), at(-1, -1) and at(0, -1) both fall back to (0, 0).
          auto at = [&](int dx, int dy) {
            return double(src.At(std::clamp(x + dx, 0, int(w) - 1), std::clamp(y + dy, 0, int(h) - 1))[c]);
          };
          const double want = (4 * at(0, 0) + (at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1)) +
                               2 * (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1))) / 16;
          ASSERT_NEAR(dst.At(x, y)[c], want, 2e-6) << x << "," << y;
        }
  }
}

TEST(ShaderRun, InPlaceEqualsOutOfPlaceForConvolveV) {
  Variables v = NineTap(0.9, 0.6, 0.3, 0.2);
  // ConvolveV reads four rows up and down, so in place it would meet rows already overwritten
  // unless their old contents are kept. Height 8 is less than the nine rows of the window, and the
  // range covers each remainder of the height by 32.
  for (std::uint32_t h = 8; h <= 40; ++h) {
    SCOPED_TRACE(testing::Message() << "height " << h);
    const std::uint32_t w = 24, pitch = 128;
    Image src(w, h, pitch, h % 2 == 0);
    FillRamp(src, h);
    Image out(w, h, pitch, true);
    CMvCPUShaderExecutor ex;
    // The separate destination comes first, because the next run overwrites src.
    ASSERT_TRUE(RunNames(ex, out, src, {"ConvolveV"}, &v));
    ASSERT_TRUE(RunNames(ex, src, src, {"ConvolveV"}, &v));
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) ASSERT_EQ(std::memcmp(src.At(x, y), out.At(x, y), 16), 0) << x << "," << y;
  }
}

// Two frame buffers over the same pixels are run as one buffer.
TEST(ShaderRun, BuffersSharingPixelsCountAsOne) {
  Variables v = NineTap(0.9, 0.6, 0.3, 0.2);
  const std::uint32_t w = 24, h = 30, pitch = 128;
  Image original(w, h, pitch, true);
  FillRamp(original, 5);
  Image expected(w, h, pitch, true);
  CMvCPUShaderExecutor ex;
  // Computed before the aliased run, which overwrites original's pixels.
  ASSERT_TRUE(RunNames(ex, expected, original, {"ConvolveV"}, &v));
  // A second frame buffer object over the same memory: comparing buffer pointers would not reveal
  // the overlap, and rows could be read after they were overwritten.
  Image alias(original);
  ASSERT_TRUE(RunNames(ex, alias, original, {"ConvolveV"}, &v));
  // The result is read through original, since alias writes the same pixels.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      ASSERT_EQ(std::memcmp(original.At(x, y), expected.At(x, y), 16), 0) << x << "," << y;
}

// A destination written in place keeps the padding after its width.
TEST(ShaderRun, InPlaceWritesStopAtTheDestinationsWidth) {
  for (std::uint32_t w : {17u, 20u, 33u}) {
    // Width 17 uses 68 of 128 floats. Its third block of eight pixels ends at pixel 24, so a
    // whole-block store would change 28 floats of padding.
    const std::uint32_t h = 12, pitch = 32 * ((w + 7) / 8) + 32;
    Image src(w, h, pitch, true);
    FillRamp(src, 2);
    Image dst(w, h, pitch, true, -5.0f);
    CMvCPUShaderExecutor ex;
    ASSERT_TRUE(RunNames(ex, dst, src, {"TestShader"}));
    const float* mem = dst.memory.get();
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t i = 4 * w; i < pitch; ++i) ASSERT_EQ(mem[std::size_t{y} * pitch + i], -5.0f) << "width " << w;
  }
}

// Large destinations without a blend are written by streaming stores: the
// same pixels, nothing past the width, on both op-table widths.
TEST(ShaderRun, LargeDestinationsGetThePixelsAndNothingPastTheWidth) {
  for (std::uint32_t w : {1021u, 1024u}) {
    // 520 rows of 16384 bytes are 8519680 bytes, just over 8 MiB. Width 1024 fills the whole
    // pitch, width 1021 leaves 12 floats of padding after a partial block.
    const std::uint32_t h = 520, pitch = 4096;  // 8 MiB and more
    Image src(w, h, pitch, true);
    FillRamp(src, 9);
    Image dst(w, h, pitch, true, -5.0f);
    Variables v;
    v.Set4("gain", 1.5, 0.5, 2, 1);
    CMvCPUShaderExecutor ex;
    ASSERT_TRUE(RunNames(ex, dst, src, {"Gain"}, &v));
    const float gain[4] = {1.5f, 0.5f, 2.0f, 1.0f};
    const float* mem = dst.memory.get();
    for (std::uint32_t y = 0; y < h; ++y) {
      // Exact equality is asked for because the reference is a single float multiplication per
      // channel.
      for (std::uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(dst.At(x, y)[c], src.At(x, y)[c] * gain[c]) << x << "," << y;
      for (std::uint32_t i = 4 * w; i < pitch; ++i) ASSERT_EQ(mem[std::size_t{y} * pitch + i], -5.0f) << "width " << w;
    }
  }
}

// Pass buffers are freed by the run, so their units are unbound after it.
TEST(ShaderRun, PassBufferUnitsAreUnboundAfterTheRun) {
  Variables v = NineTap(0.5, 0.25, 0, 0);
  Image src(32, 16, 128, true);
  FillRamp(src, 4);
  Image dst(32, 16, 128, true);
  CMvCPUShaderExecutor ex;
  ASSERT_TRUE(RunNames(ex, dst, src, {"ConvolveH", "ConvolveV", "TestShader"}, &v));
  // Three passes use two intermediate buffers; a unit still pointing at one would dangle after the
  // run.
  EXPECT_EQ(ex.textureUnits[1].data, nullptr);
  EXPECT_EQ(ex.textureUnits[7].data, nullptr);
  EXPECT_EQ(ex.passBufferA, nullptr);
  EXPECT_EQ(ex.passBufferB, nullptr);
  // Each pointer must refer to the unit of its own index again, so that the next run starts from
  // the plain mapping.
  for (int u = 0; u < 8; ++u) EXPECT_EQ(ex.texturePtr[u], &ex.textureUnits[u]);
}

// The last pass is blended with the source row by opacity, the source's
// alpha and the mask; the pass's alpha stays.
TEST(ShaderRun, BlendMixesTheLastPassWithTheSourceRow) {
  // Nine equal weights average out FillRamp's noise, so pass and source differ enough for a wrong
  // factor to show.
  Variables v = NineTap(1, 1, 1, 1);
  const std::uint32_t w = 20, h = 12;
  for (int alphaMode : {0, 1, 2}) {
    for (int maskMode : {0, 1, 2}) {
      for (bool withMask : {false, true}) {
        SCOPED_TRACE(testing::Message() << "alpha " << alphaMode << " mask " << maskMode << " " << withMask);
        Image src(w, h, 128, true);
        FillRamp(src, 9);
        // Alpha takes the steps 0, 0.1 and so on to 1, so both ends of the blend occur.
        for (std::uint32_t y = 0; y < h; ++y)
          for (std::uint32_t x = 0; x < w; ++x) src.At(x, y)[3] = float((x * 7 + y * 3) % 11) / 10.0f;
        std::vector<float> mask(std::size_t{w} * h);
        for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = float(i % 5) / 4.0f;
        Image pass(w, h, 128, true), out(w, h, 128, true);
        CMvCPUShaderExecutor ex;
        // The same pass without a blend gives the value to mix in, so the check needs no model of
        // the filter.
        ASSERT_TRUE(RunNames(ex, pass, src, {"ConvolveH"}, &v));
        ASSERT_TRUE(RunNames(ex, out, src, {"ConvolveH"}, &v, false, 0.75f, withMask ? mask.data() : nullptr,
                             alphaMode, maskMode));
        for (std::uint32_t y = 0; y < h; ++y)
          for (std::uint32_t x = 0; x < w; ++x) {
            const float* s = src.At(x, y);
            const float* p = pass.At(x, y);
            // Mode 0 ignores the alpha or mask, 1 uses it, 2 uses its complement. With alpha 0.4
            // inverted and mask 0.25 taken as it is, f = 0.75 x 0.6 x 0.25 = 0.1125.
            const double a = alphaMode == 0 ? 1 : alphaMode == 1 ? s[3] : 1 - s[3];
            // The mask has one float per pixel, w to a row, without padding.
            const double mv = !withMask || maskMode == 0 ? 1 : maskMode == 1 ? mask[y * w + x] : 1 - mask[y * w + x];
            const double f = 0.75 * a * mv;
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(out.At(x, y)[c], s[c] + (p[c] - double(s[c])) * f, 2e-6);
            ASSERT_EQ(out.At(x, y)[3], p[3]);
          }
      }
    }
  }
}

// The vector kernels (width a multiple of 4, or no mask) and the per-pixel
// arithmetic agree, in all nine mode pairs.
TEST(ShaderRun, RowBlendVectorAndPerPixelPathsAgree) {
  std::mt19937 g(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  // 17 is no multiple of 4, so with a mask this row takes the per-pixel path, while the 16 pixels
  // of wide take the kernels.
  const std::uint32_t w = 17;
  std::vector<float> srcRow(4 * 24), passRow(4 * 24), mask(24);
  for (auto& f : srcRow) f = u(g);
  for (auto& f : passRow) f = u(g);
  for (auto& f : mask) f = u(g);
  for (int alphaMode : {0, 1, 2}) {
    for (int maskMode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "alpha " << alphaMode << " mask " << maskMode);
      Image wide(16, 1, 64, true), odd(w, 1, 4 * w, true);
      std::memcpy(wide.At(0, 0), srcRow.data(), 16 * 16);
      std::memcpy(odd.At(0, 0), srcRow.data(), w * 16);
      std::vector<float> a(passRow.begin(), passRow.begin() + 64), b(passRow.begin(), passRow.begin() + 4 * w);
      for (Image* im : {&wide, &odd}) {
        CMvCPUShaderExecutor ex;
        // RowBlend is called here without Run, so the test fills in the state it works from: the
        // source's pixels and layout, the blend settings and the mask. sourcePitch counts floats,
        // as Image's pitch does.
        ex.sourceBuffer = im->fb.get();
        ex.sourcePixels = im->At(0, 0);
        ex.sourcePitch = im->pitch;
        ex.sourceChannels = 4;
        ex.sourceTopToBottom = 1;
        ex.lastRow = 0;
        ex.noBlend = 0;
        ex.opacity = 0.6f;
        ex.mask = mask.data();
        ex.alphaMode = alphaMode;
        ex.maskMode = maskMode;
        // The row is blended in place: a and b go in as the pass's pixels and come out as the
        // result.
        ex.RowBlend(im == &wide ? a.data() : b.data(), 0);
      }
      // Sixteen pixels are compared, the ones both rows share.
      for (std::uint32_t x = 0; x < 16; ++x) {
        const float* s = &srcRow[4 * x];
        const double al = alphaMode == 0 ? 1 : alphaMode == 1 ? s[3] : 1 - s[3];
        const double mv = maskMode == 0 ? 1 : maskMode == 1 ? mask[x] : 1 - mask[x];
        for (int c = 0; c < 4; ++c) {
          const double want = c == 3 ? passRow[4 * x + 3] : s[c] + (passRow[4 * x + c] - double(s[c])) * (0.6 * al * mv);
          ASSERT_NEAR(a[4 * x + c], want, 1e-6) << x;
          // The two paths must agree more closely with each other than with the double reference,
          // 2e-7 against 1e-6.
          ASSERT_NEAR(b[4 * x + c], a[4 * x + c], 2e-7) << x;
        }
      }
    }
  }
}

TEST(ShaderRun, TheControlWordIsUnchangedAfterRunsOnEverySet) {
  for (bool sse2Only : {true, false}) {
    CMvCPUShaderExecutor ex;
    if (sse2Only) {
      SMvCpuState s{};
      s.effectiveFeatures[0][kCpuSSE2] = s.detectedFeatures[0][kCpuSSE2] = 1;
      FillOpTableForTesting(ex, s);
      // Confirms that the SSE2 set turns roundDownFloor on, so that the check below covers that
      // case too.
      ASSERT_EQ(ex.roundDownFloor, 1);
    }
    Variables v = NineTap(0.5, 0.25, 0, 0);
    Image src(40, 20, 160, true), dst(40, 20, 160, true);
    FillRamp(src, 6);
    const unsigned before = _mm_getcsr();
    ASSERT_TRUE(RunNames(ex, dst, src, {"ConvolveH", "ConvolveV"}, &v));
    // The whole register is compared, so its sticky exception flags count as well as the rounding
    // mode.
    EXPECT_EQ(_mm_getcsr(), before);
  }
}

// A compiled kernel may write the destination's whole blocks itself: every
// layout of the destination (in place or not, bottom-up, a pitch or start
// that rules direct writes out, a ragged width) and pass position gets what
// the op-table kernels give, on both built-in sets.
TEST(ShaderRun, CompiledKernelsWriteEveryDestinationLayoutAsTheOpTableKernels) {
  struct SLayout {
    const char* name;
    std::uint32_t width, height, pitch, misalign;
    bool topToBottom, inPlace;
  };
  // Pitch 164 is 656 bytes, no multiple of 32; the unaligned start lies 4 floats, 16 bytes, past a
  // 64-byte boundary; the ragged row uses 212 of 224 floats.
  const SLayout layouts[] = {
      {"aligned", 40, 20, 160, 0, true, false},       {"bottom-up", 40, 20, 160, 0, false, false},
      {"ragged width", 53, 19, 224, 0, true, false},  {"unaligned pitch", 40, 20, 164, 0, true, false},
      {"unaligned start", 40, 20, 160, 4, true, false}, {"in place", 40, 20, 160, 0, true, true},
  };
  // ColorSpace stands alone, last and first in a chain, so it is tried both writing the
  // destination and feeding another pass.
  const std::vector<std::vector<CMvString>> chains = {
      {"ColorSpace"}, {"Gain", "ColorSpace"}, {"ColorSpace", "MORVEK.ColorSpace"}, {"MORVEK.ColorSpace"}};
  Variables v;
  v.Set4("RCoeffs", 0.8, 0.15, 0.05, 0.01), v.Set4("GCoeffs", -0.1, 1.1, 0, 0), v.Set4("BCoeffs", 0.05, -0.2, 1.15, 0);
  v.Set4("matrixR", 0.9, 0.1, 0, 0), v.Set4("matrixG", 0.1, 0.8, 0.1, 0), v.Set4("matrixB", 0, -0.1, 1.1, 0);
  v.Set4("gain", 1.1, 0.9, 1.2, 1);
  std::uint8_t flags[8] = {0, 1, 0, 0, 0, 0, 0, 0};  // the matrix
  for (bool wide : {false, true}) {
    SMvCpuState s{};
    bool present = true;
    for (CpuFeature f : {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41}) s.effectiveFeatures[0][f] = s.detectedFeatures[0][f] = 1;
    if (wide)
      for (CpuFeature f : {kCpuAVX, kCpuAVX2, kCpuFMA}) s.effectiveFeatures[0][f] = s.detectedFeatures[0][f] = 1;
    // A set is skipped when the machine lacks one of its features, since its kernels could use
    // instructions the CPU cannot run.
    for (std::uint32_t f = 0; f < kCpuFeatureCount; ++f)
      if (s.detectedFeatures[0][f] && !GetCpuState().detectedFeatures[0][f]) present = false;
    if (!present) continue;
    for (const SLayout& l : layouts)
      for (const auto& chain : chains) {
        SCOPED_TRACE(testing::Message() << l.name << ", " << chain.size() << " passes ending "
                                        << chain.back().GetText() << (wide ? ", AVX2+FMA3" : ", SSE4.1"));
        std::vector<float> out[2];
        // Run 0 keeps the kernels the set installs, run 1 switches to the op-table ones. The
        // images are made anew for each, because the in-place layout overwrites its source.
        for (int table = 0; table < 2; ++table) {
          CMvCPUShaderExecutor ex;
          FillOpTableForTesting(ex, s);
          if (table) UseOpTableKernelsForTesting(ex);
          Image src(l.width, l.height, l.pitch, true, 0.0f, l.misalign);
          FillRamp(src, 11);
          Image dst(l.width, l.height, l.pitch, l.topToBottom, -7.0f, l.misalign);
          Image& d = l.inPlace ? src : dst;
          ASSERT_TRUE(ex.Run(d.fb.get(), src.fb.get(), chain.data(), static_cast<std::uint32_t>(chain.size()), &v, true,
                             1, nullptr, 0, 0, flags, 3));
          // Pixels are gathered in image order through At, which leaves row order and padding out
          // of the comparison.
          for (std::uint32_t y = 0; y < l.height; ++y)
            for (std::uint32_t x = 0; x < l.width; ++x) out[table].insert(out[table].end(), d.At(x, y), d.At(x, y) + 4);
          // Nothing past the width changes.
          if (!l.inPlace && l.pitch > 4 * l.width) {
            // The float right after the first stored row's width must keep its fill.
            EXPECT_EQ(dst.memory.get()[l.misalign + 4 * l.width], -7.0f);
          }
        }
        // The size check guards memcmp, which reads out[0]'s length from both.
        ASSERT_EQ(out[0].size(), out[1].size());
        EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * 4), 0);
      }
  }
}

// A Bayer mosaic is developed by the installed debayer first, unless the
// first pass reads it itself; without a debayer such a run fails.
CMvComplexFrameBuffer* gDeveloped = nullptr;
// Ignores the mosaic it is given and returns a new buffer with gDeveloped's picture, so gDeveloped
// must be set before a run can call this. A failed Create is passed on as null.
CMvComplexFrameBuffer* TestDebayer(CMvFrameBuffer&) {
  const SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true, 0, 0);
  CMvComplexFrameBuffer* out = CMvComplexFrameBuffer::Create(gDeveloped->GetWidth(), gDeveloped->GetHeight(), f);
  if (out) gDeveloped->ConvertInto(*out);
  return out;
}

TEST(ShaderRun, MosaicSourcesAreDevelopedThroughTheHook) {
  Image mosaic(16, 10, 64, true, 0.25f), developed(16, 10, 64, true);
  FillRamp(developed, 8);
  mosaic.fb->SetBayer(true);
  Image dst(16, 10, 64, true, 3.0f);
  CMvCPUShaderExecutor ex;
  SetShaderDebayerHook(nullptr);
  const auto bytes = dst.Bytes();
  // Without a hook the mosaic cannot be developed; the run fails and the fill of 3 has to remain.
  EXPECT_FALSE(RunNames(ex, dst, mosaic, {"TestShader"}));
  EXPECT_TRUE(SameBits(bytes, dst.Bytes()));
  gDeveloped = developed.fb.get();
  SetShaderDebayerHook(&TestDebayer);
  ASSERT_TRUE(RunNames(ex, dst, mosaic, {"TestShader"}));
  // Taken out again before the comparison, as gDeveloped points at an image local to this test.
  SetShaderDebayerHook(nullptr);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(std::memcmp(dst.At(x, y), developed.At(x, y), 16), 0);
}

}  // namespace
}  // namespace run_test
