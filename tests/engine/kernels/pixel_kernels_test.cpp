// The pixel kernels' bindings and their worked examples: the resolver
// orders over injected feature sets, the callers' rows at any width and
// alignment, and the fixed values of the conversions, blends and resampling.
#include <gtest/gtest.h>
#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "feature_text.h"
#include "tinctor/kernels/blend_bgra8.h"
#include "tinctor/kernels/convert.h"
#include "tinctor/kernels/masked_blend.h"
#include "tinctor/kernels/registry.h"
#include "tinctor/kernels/resample.h"

using namespace Tinctor;
using kernels_test::Features;
using kernels_test::ScopedEffectiveFeatures;

namespace {

// Feature sets of the machines the resolvers must tell apart.
const char* const kSse2Only = "MMX SSE SSE2";
const char* const kSsse3 = "MMX SSE SSE2 SSE3 SSSE3";
const char* const kSse41 = "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2";
const char* const kAvx = "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX";
const char* const kAvx2 = "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AVX2 FMA F16C";
// Lists AVX2 without FMA, which catches a resolver that takes AVX2 as proof of FMA.
const char* const kAvx2NoFma = "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AVX2";
// Lists FMA beside FMA4 but no AVX2, so a resolver that tested FMA alone would pick a form this
// machine can't run. The resampler and the plain blend must land on their FMA4 forms here.
const char* const kFma4Xop = "MMX SSE SSE2 SSE3 SSSE3 SSE4A SSE4.1 SSE4.2 AVX FMA FMA4 XOP F16C";  // Bulldozer

template <class Fn>
struct Row {
  const char* features;
  Fn expected;
};

// Hands each row's feature bytes to a resolver and compares addresses only. No kernel runs, so the
// AVX2 and XOP rows hold on a host without those features. The temporary from Features lives to
// the end of the full expression, long enough for the resolver to read it.
template <class Fn, std::size_t N>
void ExpectChoices(Fn (*select)(const std::uint8_t*), const Row<Fn> (&rows)[N], const char* what) {
  for (const auto& r : rows) EXPECT_EQ(select(Features(r.features).data()), r.expected) << what << " on " << r.features;
}

TEST(PixelSelection, BlendBgra8) {
  // The expected ladder stops at SSE4.1: sets with AVX2 or XOP still give the SSE41 form, so extra
  // features must not drop the resolver to a lower one.
  const Row<DrawCoverageMaskFn> cover[] = {{kSse2Only, &DrawCoverageMask_SSE2}, {kSsse3, &DrawCoverageMask_SSSE3},
                                           {kSse41, &DrawCoverageMask_SSE41}, {kAvx2, &DrawCoverageMask_SSE41},
                                           {kFma4Xop, &DrawCoverageMask_SSE41}};
  ExpectChoices(&SelectDrawCoverageMask, cover, "DrawCoverageMask");
  const Row<PremultiplyAlphaFn> pre[] = {{kSse2Only, &PremultiplyAlpha_SSE2}, {kSsse3, &PremultiplyAlpha_SSSE3},
                                         {kAvx2, &PremultiplyAlpha_SSSE3}};
  ExpectChoices(&SelectPremultiplyAlpha, pre, "PremultiplyAlpha");
  const Row<OverPremultipliedFn> over[] = {{kSse2Only, &OverPremultiplied_SSE2}, {kSsse3, &OverPremultiplied_SSSE3},
                                           {kFma4Xop, &OverPremultiplied_SSSE3}};
  ExpectChoices(&SelectOverPremultiplied, over, "OverPremultiplied");
  const Row<OverPremultipliedFn> overD[] = {{kSse2Only, &OverPremultipliedDoubled_SSE2},
                                            {kSsse3, &OverPremultipliedDoubled_SSSE3}};
  ExpectChoices(&SelectOverPremultipliedDoubled, overD, "OverPremultipliedDoubled");
  // The two rows straddle the threshold: SSSE3 still gives the SSE2 form, and SSE4.1 moves it up.
  const Row<OverConstantColorFn> cc[] = {{kSsse3, &OverConstantColor_SSE2}, {kSse41, &OverConstantColor_SSE41}};
  ExpectChoices(&SelectOverConstantColor, cc, "OverConstantColor");
  const Row<OverWithOpacityFn> op[] = {{kSsse3, &OverWithOpacity_SSE2}, {kSse41, &OverWithOpacity_SSE41}};
  ExpectChoices(&SelectOverWithOpacity, op, "OverWithOpacity");
  const Row<OverWithOpacityFn> opD[] = {{kSsse3, &OverWithOpacityDoubled_SSE2}, {kAvx, &OverWithOpacityDoubled_SSE41}};
  ExpectChoices(&SelectOverWithOpacityDoubled, opD, "OverWithOpacityDoubled");
  // AVX without AVX2 stays on the SSE41 form, while the XOP machine gets a form of its own
  // although it lacks AVX2.
  const Row<MaskedDifferenceFn> md[] = {{kSse2Only, &MaskedDifference_SSE2}, {kSsse3, &MaskedDifference_SSSE3},
                                        {kSse41, &MaskedDifference_SSE41}, {kAvx, &MaskedDifference_SSE41},
                                        {kAvx2, &MaskedDifference_AVX2},   {kFma4Xop, &MaskedDifference_XOP}};
  ExpectChoices(&SelectMaskedDifference, md, "MaskedDifference");
}

TEST(PixelSelection, ResampleScanline) {
  // The AVX2_FMA3 form is expected only where AVX2 and FMA are both listed. Without FMA the choice
  // falls back to AVX, and FMA without AVX2 leads to the FMA4 form.
  const Row<ResampleScanlineFn> rows[] = {
      {kSse2Only, &ResampleScanline_SSE2}, {kSsse3, &ResampleScanline_SSE2},
      {kSse41, &ResampleScanline_SSE41},   {kAvx, &ResampleScanline_AVX},
      {kAvx2, &ResampleScanline_AVX2_FMA3}, {kAvx2NoFma, &ResampleScanline_AVX},  // never fuses without "FMA"
      {kFma4Xop, &ResampleScanline_AVX_FMA4}};
  ExpectChoices(&SelectResampleScanline, rows, "ResampleScanline");
}

TEST(PixelSelection, MaskedBlendRows) {
  const Row<MaskedBlendRowFn> plain[] = {
      {kSse2Only, &MaskedBlendRow_Plain_SSE2}, {kSsse3, &MaskedBlendRow_Plain_SSE2},
      {kSse41, &MaskedBlendRow_Plain_SSE41},   {kAvx, &MaskedBlendRow_Plain_AVX},
      {kAvx2, &MaskedBlendRow_Plain_AVX2_FMA3}, {kAvx2NoFma, &MaskedBlendRow_Plain_AVX},
      {kFma4Xop, &MaskedBlendRow_Plain_AVX_FMA4}};
  ExpectChoices(&SelectMaskedBlendRow_Plain, plain, "Plain");
  const Row<MaskedBlendRowFn> inv[] = {{kAvx2, &MaskedBlendRow_InverseAlpha_AVX2_FMA3}, {kSse41, &MaskedBlendRow_InverseAlpha_SSE41}};
  ExpectChoices(&SelectMaskedBlendRow_InverseAlpha, inv, "InverseAlpha");
  const Row<MaskedBlendRowMaskFn> pm[] = {{kFma4Xop, &MaskedBlendRow_PlainInvertedMask_AVX_FMA4},
                                          {kAvx, &MaskedBlendRow_PlainInvertedMask_AVX}};
  ExpectChoices(&SelectMaskedBlendRow_PlainInvertedMask, pm, "PlainInvertedMask");
  // The thresholds differ from the plain table: AVX alone stays on the SSE41 form here, where the
  // plain blend already moves to an AVX one.
  const Row<MaskedBlendRowMaskFn> am[] = {
      {kSse2Only, &MaskedBlendRow_AlphaMask_SSE2}, {kSse41, &MaskedBlendRow_AlphaMask_SSE41},
      {kAvx, &MaskedBlendRow_AlphaMask_SSE41},     {kAvx2, &MaskedBlendRow_AlphaMask_FMA3},
      {kFma4Xop, &MaskedBlendRow_AlphaMask_FMA4}};
  ExpectChoices(&SelectMaskedBlendRow_AlphaMask, am, "AlphaMask");
  const Row<MaskedBlendRowMaskFn> iaim[] = {{kAvx2, &MaskedBlendRow_InverseAlphaInvertedMask_FMA3},
                                            {kSsse3, &MaskedBlendRow_InverseAlphaInvertedMask_SSE2}};
  ExpectChoices(&SelectMaskedBlendRow_InverseAlphaInvertedMask, iaim, "InverseAlphaInvertedMask");
  // Save and restore are expected to switch at the same feature, AVX, so a pair resolved from one
  // feature set is of one kind.
  const Row<SaveXmmRegistersFn> save[] = {{kSse41, &SaveXmmRegisters_SSE2}, {kAvx, &SaveXmmRegisters_AVX}};
  ExpectChoices(&SelectSaveXmmRegisters, save, "SaveXmmRegisters");
  const Row<RestoreXmmRegistersFn> restore[] = {{kSse41, &RestoreXmmRegisters_SSE2}, {kAvx, &RestoreXmmRegisters_AVX}};
  ExpectChoices(&SelectRestoreXmmRegisters, restore, "RestoreXmmRegisters");
}

TEST(PixelSelection, Conversions) {
  const Row<ConvertFloatRowFn> rgba8[] = {{kSse2Only, &ConvertFloatToRgba8_SSE2}, {kSsse3, &ConvertFloatToRgba8_SSE2},
                                          {kSse41, &ConvertFloatToRgba8_SSE41}};
  ExpectChoices(&SelectConvertFloatToRgba8, rgba8, "float to RGBA8");
  // RGB8 has a step at SSSE3 that RGBA8 lacks, so the same SSSE3 machine takes an SSSE3 kernel
  // here and an SSE2 one above.
  const Row<ConvertFloatRowFn> rgb8[] = {{kSse2Only, &ConvertFloatToRgb8_SSE2}, {kSsse3, &ConvertFloatToRgb8_SSSE3},
                                         {kSse41, &ConvertFloatToRgb8_SSE41}};
  ExpectChoices(&SelectConvertFloatToRgb8, rgb8, "float to RGB8");
  const Row<ConvertFloatRowFn> w10[] = {{kSse2Only, &ConvertFloatToRgbWord10BE_SSE2}, {kSsse3, &ConvertFloatToRgbWord10BE_SSSE3}};
  ExpectChoices(&SelectConvertFloatToRgbWord10BE, w10, "float to BE words");
  const Row<ConvertFloatRowFn> s10[] = {{kSsse3, &ConvertFloatToRgbaStream10_SSE2}, {kSse41, &ConvertFloatToRgbaStream10_SSE41}};
  ExpectChoices(&SelectConvertFloatToRgbaStream10, s10, "float to stream");
  const Row<ConvertFloatRowFn> s10be[] = {{kSse2Only, &ConvertFloatToRgbaStream10BE_SSE2},
                                          {kSsse3, &ConvertFloatToRgbaStream10BE_SSSE3},
                                          {kSse41, &ConvertFloatToRgbaStream10BE_SSE41}};
  ExpectChoices(&SelectConvertFloatToRgbaStream10BE, s10be, "float to BE stream");
  const Row<ConvertRowFn> be[] = {{kSse2Only, &Convert10BitPackedBETo8Bit_SSE2}, {kSsse3, &Convert10BitPackedBETo8Bit_SSSE3}};
  ExpectChoices(&SelectConvert10BitPackedBETo8Bit, be, "BE words to 8-bit");
  const Row<ConvertRowFn> beo[] = {{kSse2Only, &Convert10BitPackedBETo8BitInOrder_SSE2},
                                   {kAvx2, &Convert10BitPackedBETo8BitInOrder_SSSE3}};
  ExpectChoices(&SelectConvert10BitPackedBETo8BitInOrder, beo, "BE words to 8-bit in order");
  const Row<ShadeAlphaColumnFn> shade[] = {{kSsse3, &ShadeAlphaColumn_SSE2}, {kSse41, &ShadeAlphaColumn_SSE41}};
  ExpectChoices(&SelectShadeAlphaColumn, shade, "ShadeAlphaColumn");
}

// Every variant a resolver can pick is in the registry with the features it
// needs, and every choice on a machine uses only that machine's features.
TEST(PixelSelection, NoChoiceNeedsMoreThanTheMachineHas) {
  // Finds a registry entry by function address. The cast to one pointer type makes kernels of
  // different signatures comparable; the cast pointers are compared and not called. Null means the
  // registry doesn't list the function.
  auto needs = [](void (*fn)()) -> const SKernelVariant* {
    for (const SKernelVariant& v : KernelVariants())
      if (v.fn == fn) return &v;
    return nullptr;
  };
  for (const char* machine : {kSse2Only, kSsse3, kSse41, kAvx, kAvx2, kAvx2NoFma, kFma4Xop}) {
    const auto f = Features(machine);
    // Samples the blend, resampling, masked and conversion resolvers, among them Alpha and
    // AlphaInvertedMask, which the tables above don't cover.
    const std::vector<void (*)()> chosen = {
        reinterpret_cast<void (*)()>(SelectDrawCoverageMask(f.data())),
        reinterpret_cast<void (*)()>(SelectMaskedDifference(f.data())),
        reinterpret_cast<void (*)()>(SelectOverConstantColor(f.data())),
        reinterpret_cast<void (*)()>(SelectResampleScanline(f.data())),
        reinterpret_cast<void (*)()>(SelectMaskedBlendRow_Alpha(f.data())),
        reinterpret_cast<void (*)()>(SelectMaskedBlendRow_AlphaInvertedMask(f.data())),
        reinterpret_cast<void (*)()>(SelectConvertFloatToRgba8(f.data())),
        reinterpret_cast<void (*)()>(SelectConvertFloatToRgbaStream10BE(f.data())),
        reinterpret_cast<void (*)()>(SelectShadeAlphaColumn(f.data())),
    };
    for (auto fn : chosen) {
      const SKernelVariant* v = needs(fn);
      // Has to end the test on failure, because v is dereferenced next.
      ASSERT_NE(v, nullptr) << machine;
      EXPECT_TRUE(CanRun(*v, f.data())) << v->name << " chosen on " << machine;
    }
  }
}

// A lazy pointer bound first after narrowing takes the narrowed choice.
struct TagNarrowed {};
TEST(PixelBinding, PointerBoundAfterNarrowingTakesTheNarrowedChoice) {
  ScopedEffectiveFeatures guard;
  // Must come before the first Call, which is what binds the pointer; one bound earlier would keep
  // its wider choice. TagNarrowed gives this test its own instantiation, so no other test has
  // bound it.
  guard.Restrict(kSse2Only);
  using G = ResolveBlendBgra8<TagNarrowed>;
  std::uint8_t px[32] = {};
  // Over zeroed pixels the destination adds nothing, so the colour comes out as it went in: low
  // byte 0x10 in byte 0, alpha 0x80 in byte 3.
  G::OverConstantColor::Call(px, 0x80402010u, 8u);
  EXPECT_EQ(G::OverConstantColor::Get(), &OverConstantColor_SSE2);
  EXPECT_EQ(px[0], 0x10);
  EXPECT_EQ(px[3], 0x80);
}

// --- Worked examples ---------------------------------------------------------

template <class Fn>
std::vector<const SKernelVariant*> Runnable(KernelFamily family, Fn reference) {
  // Keeps entries that match both the family and the reference, since one family can hold variants
  // with different output, such as the two byte orders of the 10-bit words. The detected features
  // decide what runs, so narrowing the effective set doesn't hide a variant.
  std::vector<const SKernelVariant*> out;
  for (const SKernelVariant& v : KernelVariants())
    if (v.family == family && v.reference == reinterpret_cast<void (*)()>(reference) &&
        CanRun(v, GetCpuState().detectedFeatures[0]))
      out.push_back(&v);
  return out;
}

TEST(PixelExamples, FloatToRgba8RoundsTiesToEvenAndNaNIsZero) {
  alignas(16) const float src[16] = {0.5f, 1.5f, -0.2f, std::numeric_limits<float>::quiet_NaN(),
                                     1.0f, 0.0f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                     0.998039f, 2.5f / 255.0f, 0.25f, 1e-9f, 0, 0, 0, 0};
  // Worked values: 0.5 * 255 = 127.5 goes to the even 128, while 2.5 goes down to the even 2.
  // 0.998039 * 255 is just under 254.5 and gives 254, and 0.25 * 255 = 63.75 gives 64. Infinities
  // clamp to 0 and 255.
  const std::uint8_t expected[16] = {128, 255, 0, 0, 255, 0, 0, 255, 254, 2, 64, 0, 0, 0, 0, 0};
  for (auto* v : Runnable(KernelFamily::ConvertFloatToRgba8, &ConvertFloatToRgba8_Reference)) {
    alignas(16) std::uint8_t out[16] = {};
    v->As<ConvertFloatRowFn>()(out, src, 4);
    _mm_sfence();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], expected[i]) << v->name << " sample " << i;
  }
}

// The independent loop: limit to [0, 1] (NaN to 0), scale, _mm_cvtps_epi32.
std::int32_t PlainConvert(float x, float scale) {
  // NaN has to be replaced first: both comparisons in the clamp are false for it, so it would pass
  // through and convert to the integer-indefinite value 0x80000000 instead of 0.
  if (std::isnan(x)) x = 0.0f;
  x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
  // The intrinsic rounds by the current MXCSR mode, to nearest even by default. A plain cast would
  // truncate and turn 127.5 into 127 where 128 is wanted.
  return _mm_cvtsi128_si32(_mm_cvtps_epi32(_mm_set1_ps(x * scale)));
}

TEST(PixelExamples, FloatConversionsAgreeWithAPlainConversionLoop) {
  constexpr std::uint32_t kPixels = 96;  // a multiple of 3 and of 4
  alignas(16) float src[kPixels * 4];
  // A fixed seed repeats the same samples on every run. The low 8 bits of the state are dropped
  // because the low bits of a power-of-two generator have short periods.
  std::uint32_t seed = 7;
  for (float& f : src) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t r = seed >> 8;
    // Mixes three kinds of sample: NaN, values on or next to a rounding tie of the 10-bit scale (k
    // / 1023 plus half a step scales to about k + 0.5), and a spread from -0.2 to just under 1.2
    // that needs clamping at both ends.
    f = r % 17 == 0 ? std::numeric_limits<float>::quiet_NaN()
        : r % 13 == 0 ? static_cast<float>(r % 1024) / 1023.0f + 0.5f / 1023.0f
                      : static_cast<float>(r % 70000) / 50000.0f - 0.2f;
  }
  for (const SKernelVariant& v : KernelVariants()) {
    if (!CanRun(v, GetCpuState().detectedFeatures[0])) continue;
    alignas(16) std::uint8_t out[kPixels * 16] = {};  // stream words: 16 bytes per 3 pixels
    std::uint32_t mismatches = 0;
    if (v.family == KernelFamily::ConvertFloatToRgba8 || v.family == KernelFamily::ConvertFloatToRgb8) {
      v.As<ConvertFloatRowFn>()(out, src, kPixels);
      _mm_sfence();
      // The source keeps four floats a pixel in both formats; RGB8 just leaves the fourth out, so
      // only the output step changes.
      const std::uint32_t channels = v.family == KernelFamily::ConvertFloatToRgba8 ? 4 : 3;
      for (std::uint32_t p = 0; p < kPixels; ++p)
        for (std::uint32_t c = 0; c < channels; ++c)
          mismatches += out[p * channels + c] != PlainConvert(src[4 * p + c], 255.0f);
    } else if (v.family == KernelFamily::ConvertFloatToRgbWord10 || v.family == KernelFamily::ConvertFloatToRgbaStream10) {
      v.As<ConvertFloatRowFn>()(out, src, kPixels);
      _mm_sfence();
      const bool stream = v.family == KernelFamily::ConvertFloatToRgbaStream10;
      // Both byte orders share a family, so the order is read from the variant's name. Got words
      // are swapped back, and one expected value serves both.
      const bool be = std::strstr(v.name, "BE_") != nullptr;
      // A stream packs three samples in a word without regard to pixels: 3 pixels are 12 samples
      // and so 4 words, which makes 128 words for 96 pixels.
      const std::uint32_t words = stream ? kPixels / 3 * 4 : kPixels;
      for (std::uint32_t w = 0; w < words; ++w) {
        std::uint32_t got;
        std::memcpy(&got, out + 4 * w, 4);
        if (be) got = __builtin_bswap32(got);
        // Stream word 1 takes samples 3 to 5, the alpha of pixel 0 and the first two samples of
        // pixel 1. The other format starts each word at a new pixel and skips the fourth sample.
        const float* s = stream ? src + 3 * w : src + 4 * w;
        // The fields sit at bits 22, 12 and 2, and the lowest two bits must be zero. A sample of
        // 0.5 gives 511.5, rounds to 512 and lands as 512 << 12 when it is the second of its word.
        const std::uint32_t want = static_cast<std::uint32_t>(PlainConvert(s[0], 1023.0f)) << 22 |
                                   static_cast<std::uint32_t>(PlainConvert(s[1], 1023.0f)) << 12 |
                                   static_cast<std::uint32_t>(PlainConvert(s[2], 1023.0f)) << 2;
        mismatches += got != want;
      }
    } else {
      // Skips the expectation too, so kernels of other families don't count as checked with zero
      // mismatches.
      continue;
    }
    EXPECT_EQ(mismatches, 0u) << v.name;
  }
}

TEST(PixelExamples, Word10AndPackedWords) {
  // The fourth sample is non-zero so that a kernel which let it leak into the word would fail; the
  // expected word holds only the first two fields, as the third is 0.
  alignas(16) const float src[16] = {1.0f, 0.5f, 0.0f, 0.3f};
  for (auto* v : Runnable(KernelFamily::ConvertFloatToRgbWord10, &ConvertFloatToRgbWord10_Reference)) {
    alignas(16) std::uint32_t out[4] = {};
    v->As<ConvertFloatRowFn>()(reinterpret_cast<std::uint8_t*>(out), src, 4);
    _mm_sfence();
    EXPECT_EQ(out[0], 1023u << 22 | 512u << 12) << v->name;  // 511.5 rounds to even 512
  }
  // Fields (1023, 512, 4): byte 0 gets field 2, byte 2 field 0.
  alignas(16) std::uint32_t words[8] = {1023u << 22 | 512u << 12 | 4u << 2};
  alignas(16) std::uint8_t rgba[32] = {};
  // The 10-bit fields 1023, 512 and 4 come out as 255, 128 and 1, and byte 3 is filled with 255
  // although the word carries no alpha.
  Convert10BitPackedTo8Bit_SSE2(rgba, reinterpret_cast<const std::uint8_t*>(words), 8);
  EXPECT_EQ(rgba[0], 1);
  EXPECT_EQ(rgba[1], 128);
  EXPECT_EQ(rgba[2], 255);
  EXPECT_EQ(rgba[3], 255);
  Convert10BitPackedTo8BitInOrder_SSE2(rgba, reinterpret_cast<const std::uint8_t*>(words), 8);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[2], 1);
  // Swapping the first word is enough, as the other seven are zero and read the same in either
  // byte order.
  words[0] = __builtin_bswap32(words[0]);
  for (auto fn : {&Convert10BitPackedBETo8Bit_SSE2, &Convert10BitPackedBETo8Bit_SSSE3}) {
    // Clears the earlier result, whose byte 1 is already 128 and would satisfy the check even if
    // nothing were written.
    std::memset(rgba, 0, sizeof rgba);
    fn(rgba, reinterpret_cast<const std::uint8_t*>(words), 8);
    EXPECT_EQ(rgba[0], 1);
    EXPECT_EQ(rgba[1], 128);
    EXPECT_EQ(rgba[2], 255);
  }
}

TEST(PixelExamples, ShadeAlphaColumnOverWhite) {
  std::uint32_t column[10];
  for (auto& p : column) p = 0xFFFFFFFFu;
  // A stride of 8 bytes is two words, so five rows touch words 0, 2, 4, 6 and 8. White contributes
  // 127 a channel: 0x40 + 127 = 0xBF, and alpha 0x80 + 127 = 0xFF. The odd words must stay white.
  ShadeAlphaColumnRows(column, 0x80404040u, 5, 8);  // every other word, the fifth by the tail
  for (int i = 0; i < 10; ++i) EXPECT_EQ(column[i], i % 2 == 0 ? 0xFFBFBFBFu : 0xFFFFFFFFu) << i;
}

TEST(PixelExamples, CoverageMask) {
  for (auto* v : Runnable(KernelFamily::DrawCoverageMask, &DrawCoverageMask_Reference)) {
    auto fn = v->As<DrawCoverageMaskFn>();
    // Opaque colour, full coverage, over opaque pixels: the colour; coverage
    // 0: unchanged. (Over a transparent pixel the alpha formula gives 254.)
    std::uint32_t px[3] = {0xFF223344u, 0x55667788u, 0xFFAABBCCu};
    const std::uint8_t cover[3] = {255, 0, 255};
    // The fields are rows, colour, destination stride in bytes and width in pixels: one row of
    // three pixels, 12 bytes apart.
    SCoverageDrawParams p{1, 0xFF102030u, 12, 3};
    fn(reinterpret_cast<std::uint8_t*>(px), cover, 3, &p);
    EXPECT_EQ(px[0], 0xFF102030u) << v->name;
    EXPECT_EQ(px[1], 0x55667788u) << v->name;
    EXPECT_EQ(px[2], 0xFF102030u) << v->name;
    // A colour below opaque over white saturates instead of wrapping the lane:
    // 129 * 254 + 129 * 255 = 65661.
    std::uint32_t white[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    const std::uint8_t half[2] = {128, 128};
    // The sum 65661 doesn't fit 16 bits. Held at 65535, its high byte is 255; wrapped, it would be
    // 125 with a high byte of 0, turning white into black.
    SCoverageDrawParams q{1, 0xFEFEFEFEu, 8, 2};
    fn(reinterpret_cast<std::uint8_t*>(white), half, 1, &q);
    EXPECT_EQ(white[0], 0xFFFFFFFFu) << v->name;
    // Width 1 over several rows with a negative stride: one pixel a row.
    std::uint32_t column[3] = {0xFF000000u, 0xFF000000u, 0xFF000000u};
    const std::uint8_t full[3] = {255, 255, 255};
    // With a stride of -4 bytes the call has to start at the last element; the rows then go to
    // column[2], column[1] and column[0].
    SCoverageDrawParams r{3, 0xFF0000FFu, -4, 1};
    fn(reinterpret_cast<std::uint8_t*>(column + 2), full, 1, &r);
    for (auto c : column) EXPECT_EQ(c, 0xFF0000FFu) << v->name;
  }
}

TEST(PixelExamples, BlendEdges) {
  alignas(16) std::uint8_t px[16] = {10, 20, 30, 255, 0, 0, 0, 0, 200, 100, 50, 255, 7, 9, 11, 13};
  PremultiplyAlphaRow(px, 4);
  EXPECT_EQ(px[0], 10);  // alpha 255 unchanged
  EXPECT_EQ(px[4], 0);   // alpha 0: colour 0
  // The factor is alpha + 1, here 14, so 98 >> 8 is 0. The same factor explains the opaque pixel:
  // 10 * 256 >> 8 gives back 10.
  EXPECT_EQ(px[12], (7 * 14) >> 8);
  // OverConstantColor never wraps; OverWithOpacity with opacity 0 gives D * 255 >> 8.
  std::uint8_t row[32];
  std::memset(row, 250, sizeof row);
  OverConstantColor_SSE2(row, 0x80F0F0F0u, 8);  // 125 + 240 saturates
  EXPECT_EQ(row[0], 255);
  // Alpha doesn't saturate: the halved destination 125 plus the colour's 128 is 253.
  EXPECT_EQ(row[3], 253);
  std::uint8_t src[16] = {};
  std::memset(row, 100, 16);
  OverWithOpacityRow(row, src, 4, 0);
  // Opacity 0 isn't a no-op: 100 * 255 >> 8 = 25500 >> 8 = 99, so the destination loses a step.
  EXPECT_EQ(row[0], 99);
  // MaskedDifference: opaque, and 0 where the source is darker.
  alignas(16) const float scale[4] = {1, 1, 1, 1};
  std::uint8_t d[32], s[32], m[8];
  std::memset(d, 120, 32);
  std::memset(s, 60, 32);
  std::memset(m, 255, 8);
  for (auto* v : Runnable(KernelFamily::MaskedDifference, &MaskedDifference_ReferenceInt)) {
    std::uint8_t out[32];
    // The kernel blends in place, so each variant starts from a new copy of d.
    std::memcpy(out, d, 32);
    v->As<MaskedDifferenceFn>()(out, m, 8, scale, s);
    EXPECT_EQ(out[0], 0) << v->name;  // (60 - 120) * 256 + 120 over 256 is negative
    // Alpha is set to 255 whatever the inputs hold; here they are 120 and 60.
    EXPECT_EQ(out[3], 255) << v->name;
  }
}

// The callers' rows at every width 0..67 and misalignment, against the references.
TEST(PixelRows, BlendRowsAnyWidthAndAlignment) {
  // The destinations have 8 bytes for each of 80 pixels because the doubled rows write two pixels
  // per source pixel. The widest case ends at 13 + 8 * 67 = 549 of 704 bytes, which leaves a tail
  // that shows overruns.
  std::vector<std::uint8_t> a(8 * 80 + 64), b(a.size()), src(4 * 80 + 64);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 37 + 5);
  for (std::uint32_t n = 0; n <= 67; ++n)
    for (std::size_t mis : {0u, 1u, 4u, 8u, 13u}) {
      // The rows work in place, so both buffers are refilled before each pair of calls; otherwise
      // a later kernel would start from an earlier one's output.
      auto reset = [&] {
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<std::uint8_t>(i * 11 + n);
      };
      reset();
      PremultiplyAlphaRow(a.data() + mis, n);
      PremultiplyAlpha_Reference(b.data() + mis, n);
      // Compares the whole buffers, so a write before the misaligned start or past the last pixel
      // fails as well as a wrong pixel.
      ASSERT_EQ(a, b) << "premultiply " << n << " +" << mis;
      reset();
      OverPremultipliedRow(a.data() + mis, src.data() + 3, n);
      OverPremultiplied_Reference(b.data() + mis, src.data() + 3, n);
      ASSERT_EQ(a, b) << "over " << n << " +" << mis;
      reset();
      OverPremultipliedDoubledRow(a.data() + mis, src.data() + 1, n);
      OverPremultipliedDoubled_Reference(b.data() + mis, src.data() + 1, n);
      ASSERT_EQ(a, b) << "over doubled " << n << " +" << mis;
      reset();
      OverConstantColorRow(a.data() + mis, 0x90806040u, n);
      OverConstantColor_Reference(b.data() + mis, 0x90806040u, n);
      ASSERT_EQ(a, b) << "constant " << n << " +" << mis;
      reset();
      OverWithOpacityRow(a.data() + mis, src.data() + 2, n, 200);
      OverWithOpacity_Reference(b.data() + mis, src.data() + 2, n, 200);
      ASSERT_EQ(a, b) << "opacity " << n << " +" << mis;
      reset();
      OverWithOpacityDoubledRow(a.data() + mis, src.data(), n, 200);
      OverWithOpacityDoubled_Reference(b.data() + mis, src.data(), n, 200);
      ASSERT_EQ(a, b) << "opacity doubled " << n << " +" << mis;
    }
}

TEST(PixelRows, ConversionRowsAnyWidthAndAlignment) {
  alignas(16) float src[4 * 80 + 16];
  // Runs from -0.1 to about 1.07, so the rows also clamp at both ends.
  for (int i = 0; i < 4 * 80 + 16; ++i) src[i] = static_cast<float>((i * 53) % 300) / 256.0f - 0.1f;
  alignas(16) std::uint8_t a[4 * 80 + 64], b[4 * 80 + 64];
  for (std::uint32_t n = 0; n <= 67; ++n)
    for (std::size_t mis : {0u, 4u, 16u, 3u})
      for (std::size_t smis : {0u, 1u}) {
        // The fill makes stray writes visible, since the entire buffers are compared. It isn't
        // repeated before the next two conversions: a and b have just been shown equal, so
        // leftovers match on both sides.
        std::memset(a, 0xAA, sizeof a);
        std::memset(b, 0xAA, sizeof b);
        ConvertFloatRowToRgba8(a + mis, src + smis, n);
        ConvertFloatToRgba8_Reference(b + mis, src + smis, n);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "rgba8 " << n << " +" << mis;
        ConvertFloatRowToRgb8(a + mis, src + smis, n);
        ConvertFloatToRgb8_Reference(b + mis, src + smis, n);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "rgb8 " << n << " +" << mis;
        ConvertFloatRowToRgbWord10(a + mis, src + smis, n);
        ConvertFloatToRgbWord10_Reference(b + mis, src + smis, n);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "word10 " << n << " +" << mis;
      }
  std::uint16_t wide[3 * 70];
  for (int i = 0; i < 3 * 70; ++i) wide[i] = static_cast<std::uint16_t>(i * 997);
  for (std::uint32_t n = 0; n <= 67; ++n)
    for (bool swap : {false, true}) {
      std::memset(a, 0xAA, sizeof a);
      std::memset(b, 0xAA, sizeof b);
      Narrow16Rgb16To8RgbaRow(a + 16, wide, n, swap);
      // The reference takes a flag word where the row function takes a bool: 32 asks for the swap
      // and 0 for none.
      Narrow16Rgb16To8Rgba_Reference(b + 16, wide, n, swap ? 32 : 0);
      ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "narrow " << n;
      std::uint8_t rgb[3 * 70 + 3], want[3 * 70 + 3];
      for (int i = 0; i < 3 * 70 + 3; ++i) rgb[i] = want[i] = static_cast<std::uint8_t>(i * 7);
      // Source and destination are the same buffer, so the row must read a pixel before
      // overwriting it. The expected result exchanges bytes 0 and 2 of each triple and leaves the
      // rest alone.
      SwapRgb24Row(rgb, rgb, n);
      for (std::uint32_t p = 0; p < n; ++p) std::swap(want[3 * p], want[3 * p + 2]);
      ASSERT_EQ(std::memcmp(rgb, want, sizeof rgb), 0) << "swap rgb " << n;
    }
}

TEST(PixelRows, MaskedBlendRowsAnyWidthAndAlignment) {
  alignas(32) float dst[4 * 72], other[4 * 72], mask[72], want[4 * 72];
  const float opacity = 0.6f;
  // Mode 7 stands for any code above 1, which the reference loop below treats alike as inverse
  // alpha.
  for (std::uint32_t mode : {0u, 1u, 7u})
    for (std::uint32_t maskCode : {0u, 1u, 2u})
      for (std::uint32_t n : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 16u, 33u, 64u})
        for (std::size_t off : {0u, 4u, 1u}) {  // pixels: 32-, 16- and 4-byte aligned rows
          for (int i = 0; i < 4 * 72; ++i) {
            dst[i] = static_cast<float>((i * 29) % 97) / 97.0f;
            other[i] = static_cast<float>((i * 31) % 89) / 89.0f;
          }
          for (int i = 0; i < 72; ++i) mask[i] = static_cast<float>((i * 13) % 11) / 10.0f;
          std::memcpy(want, dst, sizeof dst);
          // The mask pointer is passed even for mask code 0, where the values must have no
          // influence.
          BlendPassRow(mode, maskCode, dst + 4 * off, other + 4 * off, mask + off, n, opacity);
          // The reference: t = op x alpha factor x mask factor; 4 ulp covers a fused form.
          for (std::uint32_t i = 0; i < n; ++i) {
            // For mode 1 and mask code 2, with alpha 0.5 and mask 0.25, t = 0.6 * 0.5 * 0.75 =
            // 0.225.
            float t = opacity;
            const float a = other[4 * (off + i) + 3], m = mask[off + i];
            if (mode == 1) t *= a;
            if (mode > 1) t *= 1.0f - a;
            if (maskCode == 1) t *= m;
            if (maskCode > 1) t *= 1.0f - m;
            for (int k = 0; k < 3; ++k) {
              const float o = other[4 * (off + i) + k];
              // t weighs the old destination: 1 keeps it and 0 replaces it with the other row. The
              // loop stops at three channels, so destination alpha must come through unchanged.
              want[4 * (off + i) + k] = o + (want[4 * (off + i) + k] - o) * t;
            }
          }
          // Covers the full buffer and not just n pixels, so neighbours on both sides and a count
          // of 0 are checked too.
          for (int i = 0; i < 4 * 72; ++i)
            ASSERT_NEAR(dst[i], want[i], 4e-7f) << "mode " << mode << " mask " << maskCode << " count " << n << " +" << off << " at " << i;
        }
}

// The dispatch table and the variant list agree on every masked blend
// variant's row alignment.
TEST(PixelRows, MaskedBlendAlignmentMatchesTheVariantList) {
  int checked = 0;
  for (const SKernelVariant& v : KernelVariants()) {
    if (v.family == KernelFamily::MaskedBlendRow) {
      EXPECT_EQ(MaskedBlendRowAlignment(v.As<MaskedBlendRowFn>()), v.alignment) << v.name;
    } else if (v.family == KernelFamily::MaskedBlendRowMasked) {
      EXPECT_EQ(MaskedBlendRowAlignment(v.As<MaskedBlendRowMaskFn>()), v.alignment) << v.name;
    } else {
      continue;
    }
    ++checked;
  }
  // Keeps the test from passing when the loop matched no variant at all.
  EXPECT_GT(checked, 0);
}

// A pointer bound to the 32-byte form before "AVX" was narrowed away must
// never be handed a row that is only 16-byte aligned.
TEST(PixelRows, BoundWideBlendNeverGetsANarrowerRow) {
  ScopedEffectiveFeatures guard;
  alignas(32) float dst[4 * 40] = {}, other[4 * 40] = {}, want[4 * 40];
  for (int i = 0; i < 160; ++i) other[i] = 0.5f, dst[i] = 1.0f;
  BlendPassRow(0, 0, dst, other, nullptr, 16, 0.25f);  // binds this file's pointer
  // Narrowing doesn't rebind a pointer that is already bound, so the call below may still hold the
  // wide form and has to choose by the row's address.
  guard.Restrict(kSse41);
  for (int i = 0; i < 160; ++i) dst[i] = 1.0f;
  std::memcpy(want, dst, sizeof dst);
  const float op = 0.25f;
  MaskedBlendRow_Plain_Reference(want + 4, other + 4, 36, &op);
  // Four floats past a 32-byte boundary is 16 bytes, where an aligned 32-byte load or store would
  // fault. Blended colours become 0.5 + 0.5 * 0.25 = 0.625; pixel 0 and those past the count stay
  // 1.
  BlendPassRow(0, 0, dst + 4, other + 4, nullptr, 36, 0.25f);  // 16-byte aligned only
  for (int i = 0; i < 160; ++i) ASSERT_NEAR(dst[i], want[i], 1e-7f) << i;
}

TEST(PixelExamples, MaskedBlendEdges) {
  for (const SKernelVariant& v : KernelVariants()) {
    if (v.family != KernelFamily::MaskedBlendRow || !CanRun(v, GetCpuState().detectedFeatures[0])) continue;
    // Pixels per step: 16-byte alignment gives 4 and 32-byte gives 8, the full length of these
    // buffers.
    const std::uint32_t step = v.alignment / 4;
    alignas(32) float dst[32], other[32], orig[32];
    for (int i = 0; i < 32; ++i) dst[i] = orig[i] = 0.1f * (i % 7), other[i] = 0.9f - 0.05f * (i % 5);
    // Zero alpha with opacity 1 drives t to its ends: 0 for the Alpha mode, which yields the other
    // row, and 1 for the plain and inverse modes, which keep the destination.
    for (int i = 3; i < 32; i += 4) other[i] = 0.0f;  // transparent destination pixels
    float op = 1.0f;
    v.As<MaskedBlendRowFn>()(dst, other, 1, &op);  // a count of 1 runs a whole step
    // The leading underscore matters: "_InverseAlpha_" contains "Alpha_" but not "_Alpha_", so the
    // inverse variants aren't taken for this mode.
    const bool alphaMode = std::strstr(v.name, "_Alpha_") != nullptr;
    for (std::uint32_t i = 0; i < 4 * step; ++i) {
      const bool colour = i % 4 != 3;
      const float want = !colour ? orig[i] : alphaMode ? other[i] : orig[i];
      // t = 1 rounds back to within an ulp of the pass's value; t = 0 is exact.
      if (alphaMode || !colour) EXPECT_EQ(dst[i], want) << v.name << " element " << i;
      else EXPECT_NEAR(dst[i], want, 1e-7f) << v.name << " element " << i;
    }
    // Checks the second half of the buffer for 4-pixel variants; for 8-pixel ones the range is
    // empty.
    for (std::uint32_t i = 4 * step; i < 32; ++i) EXPECT_EQ(dst[i], orig[i]) << v.name << " past the step";
  }
}

TEST(PixelExamples, ResampleFloorsNegativePositionsAndKeepsTheRoundingMode) {
  // A box table and one tap: each pixel is exactly one source pixel.
  alignas(32) static float table[1024];
  for (float& t : table) t = 1.0f;
  const std::uint32_t W = 4, H = 3;
  alignas(16) float image[H][W][4];
  // Each pixel gets a distinct non-zero value, so an output names its source: 13 is row 1, column
  // 2, and 0 can only mean no pixel.
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      for (int c = 0; c < 4; ++c) image[y][x][c] = static_cast<float>(10 * y + x + 1);
  for (const SKernelVariant& v : KernelVariants()) {
    if (v.family != KernelFamily::ResampleScanline || !CanRun(v, GetCpuState().detectedFeatures[0])) continue;
    alignas(32) SScanlineResampleParams p{};
    SetScanlineResampleSource(p, W, H, W * 16, 1, 1);
    p.xScale = p.yScale = 1.0f;
    // x + xOrigin = -0.5 floors to -1, so the tap is column 0 (a truncation
    // would give column 1); lanes step one column. y = 0.5 gives row 1.
    SetScanlineResampleRow(p, -0.5f, 0.5f, 1.0f, 0.0f);
    alignas(16) float out[8][4];
    const unsigned mode = _mm_getcsr();
    // The bits 0x6000 of MXCSR hold the rounding mode. Rounding up would take -0.5 to 0 and move
    // the tap to column 1, so the kernel has to floor in spite of the caller's mode.
    _mm_setcsr((mode & ~0x6000u) | 0x4000u);  // round up
    v.As<ResampleScanlineFn>()(table, &out[0][0], &out[0][0] + 32, &p, reinterpret_cast<const std::uint8_t*>(image));
    EXPECT_EQ(_mm_getcsr() & 0x6000u, 0x4000u) << v.name << ": the caller's rounding mode comes back";
    // Restored before the comparisons, so that later float arithmetic on this thread doesn't round
    // up.
    _mm_setcsr(mode);
    for (int k = 0; k < 8; ++k) {
      const float want = k < 4 ? static_cast<float>(10 + k + 1) : 0.0f;  // past the last column: no colour
      // The tolerance is relative, so lanes 4 to 7, where 0 is wanted, must be exactly 0.
      EXPECT_NEAR(out[k][0], want, 2e-3f * want) << v.name << " lane " << k;
    }
    // A group wholly outside the source is transparent black, also when no
    // tap carries weight (the seed keeps the division finite).
    for (float w : {1.0f, 0.0f}) {
      for (float& t : table) t = w;
      SetScanlineResampleRow(p, -100.0f, 1.0f, 1.0f, 0.0f);
      v.As<ResampleScanlineFn>()(table, &out[0][0], &out[0][0] + 32, &p, reinterpret_cast<const std::uint8_t*>(image));
      for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[k][c], 0.0f) << v.name << " weight " << w;
      // Moves back inside the source with the weights unchanged. With zero weights both the colour
      // sum and the weight sum are 0, and an unseeded division would give NaN.
      SetScanlineResampleRow(p, 0.0f, 1.0f, 1.0f, 0.0f);
      v.As<ResampleScanlineFn>()(table, &out[0][0], &out[0][0] + 32, &p, reinterpret_cast<const std::uint8_t*>(image));
      if (w == 0.0f) {
        for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k][0], 0.0f) << v.name << " zero weights";
      }
    }
    // The table is static and the last pass left it at zero, so the next variant needs its ones
    // back.
    for (float& t : table) t = 1.0f;
  }
}

}  // namespace
