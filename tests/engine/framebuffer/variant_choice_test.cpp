// The builders' preference orders: which variant each feature set gets,
// where the order matters (XOP before or after AVX2, FMA4 before FMA, the
// table forms without F16C, SSE2 fallbacks).
#include <gtest/gtest.h>

#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;
using namespace fastfb;

namespace {

// Looks the profile up by its text. An unknown name records a non-fatal failure and still returns
// the first profile, so the caller always has something to inject and the test ends red with the
// wrong name in its log.
const SProfile& Named(const char* name) {
  for (const auto& p : Profiles())
    if (std::string(p.name) == name) return p;
  ADD_FAILURE() << "no profile " << name;
  return Profiles()[0];
}

// One row of the table. The builder is stored as a call and not as a finished recipe: the table is
// filled before any features are injected, so recipes built there would ignore the row's profile.
struct SChoice {
  std::function<CMvOpRecipe*()> build;
  const char* profile;
  const char* kernel;
};

}  // namespace

TEST(VariantChoice, FollowsThePreferenceOrders) {
  // The order is not one global ranking, so it has to be pinned per builder. With XOP_AVX2,
  // swizzles and the blend of 4 take the XOP kernel, while the blend of 1 takes AVX2 and the blend
  // of 2 takes FMA4. Special forms have their own rules too: BuildTwoRowBlendRecipe(2, 32767) gets
  // the averaging kernel with AVX, but the general FMA3 blend with AVX_FMA. When a builder's order
  // changes, change the row with it.
  const SChoice choices[] = {
      {[] { return BuildSwizzleRecipe(6, 1); }, "XOP_AVX2", "ShuffleBytes_XOP"},
      {[] { return BuildSwizzleRecipe(6, 1); }, "AVX2", "ShuffleBytes_AVX2"},
      {[] { return BuildSwizzleRecipe(6, 4); }, "SSSE3", "ShuffleBytes_SSSE3"},
      {[] { return BuildSwizzleRecipe(6, 1); }, "SSE3", "SwizzleBytesByShifts_SSE2"},
      {[] { return BuildSwizzleRecipe(6, 3); }, "SSE2", "SwizzleWords_SSE2"},
      {[] { return BuildByteSwapRecipe(4); }, "SSE3", "SwapBytes32Units_SSE2"},
      {[] { return BuildByteSwapRecipe(5); }, "XOP_FMA4_F16C", "ShuffleBytes_XOP"},
      {[] { return BuildConvertDepthRecipe(1, 3, nullptr); }, "AVX2_F16C_FMA", "ConvertU8ToHalf_F16CAVX2"},
      {[] { return BuildConvertDepthRecipe(1, 3, nullptr); }, "AVX_F16C", "ConvertU8ToHalf_F16C"},
      {[] { return BuildConvertDepthRecipe(1, 3, nullptr); }, "AVX2", "LookupU8ToU16"},
      {[] { return BuildConvertDepthRecipe(2, 3, nullptr); }, "AVX", "ConvertFloatToHalf_AVX"},
      {[] { return BuildConvertDepthRecipe(2, 3, nullptr); }, "AVX_F16C", "ConvertFloatToHalf_F16C"},
      {[] { return BuildConvertDepthRecipe(2, 3, nullptr); }, "SSE41", "ConvertFloatToHalf_SSE2"},
      {[] { return BuildConvertDepthRecipe(2, 10, nullptr); }, "SSE41", "ConvertFloatToU16_SSE41"},
      {[] { return BuildConvertDepthRecipe(2, 10, nullptr); }, "SSSE3", "ConvertFloatToU16_SSSE3"},
      {[] { return BuildConvertDepthRecipe(2, 10, nullptr); }, "AVX", "ConvertFloatToU16_AVX"},
      {[] { return BuildConvertDepthRecipe(1, 2, nullptr); }, "SSE41", "ConvertU8ToFloat_SSE41"},
      {[] { return BuildConvertDepthRecipe(4, 10, nullptr); }, "AVX", "NarrowU16_SSE2"},
      {[] { return BuildConvertDepthRecipe(10, 4, nullptr); }, "AVX", "WidenU16_AVX"},
      {[] { return BuildConvertDepthRecipe(3, 8, nullptr); }, "AVX2", "LookupU16ToU16"},
      {[] { return BuildTwoRowBlendRecipe(1, 1000); }, "XOP_AVX2", "BlendU8_AVX2"},
      {[] { return BuildTwoRowBlendRecipe(1, 1000); }, "XOP_FMA4_F16C", "BlendU8_XOP"},
      {[] { return BuildTwoRowBlendRecipe(1, 32767); }, "XOP_FMA4_F16C", "AverageU8_SSE2"},
      {[] { return BuildTwoRowBlendRecipe(4, 1000); }, "XOP_AVX2", "BlendU16_XOP"},
      {[] { return BuildTwoRowBlendRecipe(4, 1000); }, "SSE41", "BlendU16_SSE41"},
      {[] { return BuildTwoRowBlendRecipe(2, 1000); }, "XOP_AVX2", "BlendF32_FMA4"},
      {[] { return BuildTwoRowBlendRecipe(2, 32767); }, "AVX_FMA", "BlendF32_FMA3"},
      {[] { return BuildTwoRowBlendRecipe(2, 32767); }, "AVX", "AverageF32_AVX"},
      {[] { return BuildTwoRowBlendRecipe(2, 49151); }, "SSE41", "BlendF32ThreeQuarter_SSE2"},
      {[] { return BuildImportUnpackRecipe(12); }, "SSE41", "Unpack14Be_SSE41"},
      {[] { return BuildImportUnpackRecipe(11); }, "AVX2", "Unpack12Be_AVX2"},
      {[] { return BuildImportUnpackRecipe(37); }, "SSSE3", "Unpack12Be_SSSE3"},
      {[] { return BuildImportUnpackRecipe(38); }, "SSE3", "DecompandU12_SSE2"},
      {[] { return BuildImportArrangeRecipe(37, 2); }, "AVX2", "DecompandU12_AVX2"},
      {[] { return BuildImportArrangeRecipe(2, 1); }, "XOP_AVX2", "ExpandRgbToRgba_XOP"},
      {[] { return BuildImportArrangeRecipe(2, 2); }, "SSE3", "ExpandRgb16ToRgba_SSE2"},
      {[] { return BuildImportArrangeRecipe(2, 4); }, "SSSE3", "ExpandRgbToRgbaF32_SSSE3"},
      {[] { return BuildImportArrangeRecipe(2, 4); }, "AVX", "ExpandRgbToRgbaF32_AVX"},
      {[] { return BuildImportArrangeRecipe(20, 2); }, "XOP_AVX2", "ShuffleBytesOr_AVX2"},
      {[] { return BuildImportArrangeRecipe(22, 2); }, "XOP_FMA4_F16C", "ShuffleBytesOr_SSSE3"},
      {[] { return BuildImportArrangeRecipe(21, 2); }, "XOP_FMA4_F16C", "ShuffleBytes_XOP"},
      {[] { return BuildImportArrangeRecipe(22, 2); }, "SSE3", "ReorderWordQuads_SSE2"},
      {[] { return BuildImportChromaRecipe(29, 1); }, "SSE3", "ReorderPackedPair_SSE2"},
      {[] { return BuildImportChromaRecipe(4, 4); }, "SSE3", "ExpandPairToQuad16_SSE2"},
      {[] { return BuildDeinterleaveRecipe(2, false); }, "XOP_FMA4_F16C", "Deinterleave4_XOP"},
      {[] { return BuildDeinterleaveRecipe(2, true); }, "AVX2", "Deinterleave3F32_AVX"},
      {[] { return BuildDeinterleaveRecipe(4, true); }, "SSE3", "Deinterleave3U16_SSE2"},
      {[] { return BuildExtractChannelRecipe(2, 2); }, "AVX", "ExtractChannel2F32_SSE2"},
      {[] { return BuildExtractChannelRecipe(2, 2); }, "AVX2", "ExtractChannelF32_AVX2"},
      {[] { return BuildExtractChannelRecipe(1, 1); }, "XOP_AVX2", "ExtractChannel_XOP"},
      {[] { return BuildCopyRecipe(false, true, 0); }, "SSE3", "CopyRowUnalignedSource_SSE3"},
      {[] { return BuildCopyRecipe(true, true, 4); }, "AVX2", "CopyRowUnalignedSource_AVX2"},
      {[] { return BuildCopyRecipe(false, false, 0); }, "AVX2", "CopyRowUnalignedDestination_SSE2"},
      {[] { return BuildDuplicateRecipe(); }, "AVX", "DuplicateRow_AVX"},
      {[] { return BuildExportPackRecipe(1, 4); }, "SSE41", "DropFourth_SSE41"},
      {[] { return BuildExportPackRecipe(1, 1); }, "SSSE3", "DropFourth_SSSE3"},
      {[] { return BuildExportPackRecipe(1, 2); }, "SSSE3", "DropFourthF32_SSE2"},
      {[] { return BuildExportPackRecipe(4, 10); }, "SSSE3", "PackTriple10Msb_SSSE3"},
  };
  for (const auto& c : choices) {
    // Must be constructed before the build call below, and lives for one iteration, so each row is
    // built under its own profile.
    CInjectedFeatures inject(Named(c.profile));
    // The builder hands over a raw pointer, and the unique_ptr takes ownership so that it is freed
    // on each pass.
    std::unique_ptr<CMvOpRecipe> r(c.build());
    // A null recipe ends the whole test here because the next line reads through it. A wrong
    // kernel name, by contrast, is only recorded and the remaining rows still run.
    ASSERT_TRUE(r) << c.kernel;
    EXPECT_EQ(KernelName(r->kernel), c.kernel) << "with " << c.profile;
  }
}

// A builder reads the features at every build: narrowing applies to the
// next recipe and leaves the ones already built alone.
TEST(VariantChoice, NarrowingAppliesToLaterBuilds) {
  // Declared outside the two blocks so that both recipes outlive the injections they were built
  // under.
  std::unique_ptr<CMvOpRecipe> before, after;
  {
    // The block ends this injection before the next one begins, so the two profiles never overlap.
    CInjectedFeatures inject(Named("AVX2"));
    before.reset(BuildSwizzleRecipe(6, 1));
  }
  {
    // The same build call as above with a narrower profile. Only the injected features differ, so
    // a different kernel can come from nothing else.
    CInjectedFeatures inject(Named("SSE2"));
    after.reset(BuildSwizzleRecipe(6, 1));
  }
  // Both names are read after both blocks have closed. The first recipe must therefore carry the
  // kernel chosen at its build; one that looked the features up again on use would not reliably
  // report AVX2 here.
  EXPECT_EQ(KernelName(before->kernel), "ShuffleBytes_AVX2");
  EXPECT_EQ(KernelName(after->kernel), "SwizzleBytesByShifts_SSE2");
}
