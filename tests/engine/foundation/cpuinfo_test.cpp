// CMvCPUInfo over injected processor states, and over this machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "cpu/cpu_testing.h"
#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/kernels/byteorder.h"
#include "tinctor/kernels/memory.h"

using namespace Tinctor;

namespace {

// A processor described by leaf values.
struct FakeCpu {
  // Leaves are keyed by number alone, and a leaf that is not in the map reads as four zero
  // registers, so each feature not listed is absent.
  std::map<u32, SCpuidRegs> leaves;
  u64 xcr0 = 7;
  // The subleaf argument is ignored, so a leaf gives the same registers for every subleaf. The
  // context c must be a live FakeCpu.
  static void Cpuid(void* c, u32 leaf, u32, SCpuidRegs& out) {
    auto& m = static_cast<FakeCpu*>(c)->leaves;
    auto it = m.find(leaf);
    out = it == m.end() ? SCpuidRegs{} : it->second;
  }
  static u64 Xgetbv(void* c, u32) { return static_cast<FakeCpu*>(c)->xcr0; }
};

// Copies exactly 16 bytes with no terminator, so s needs at least 16 readable bytes. The text
// lands in the registers in their memory order.
SCpuidRegs Text16(const char* s) {
  SCpuidRegs r;
  std::memcpy(&r, s, 16);
  return r;
}

// An SSE2/SSSE3 processor that reports AVX2, FMA and F16C; AVX itself needs the OS.
FakeCpu MakeCpu(u64 xcr0, const char* brand48) {
  FakeCpu cpu;
  cpu.xcr0 = xcr0;
  SCpuidRegs leaf0{7, 0, 0, 0};
  // CPUID gives the vendor text in the order EBX, EDX, ECX, which is why the three pieces are not
  // stored in field order: "Genu", "ineI", "ntel".
  std::memcpy(&leaf0.ebx, "Genu", 4);
  std::memcpy(&leaf0.edx, "ineI", 4);
  std::memcpy(&leaf0.ecx, "ntel", 4);
  cpu.leaves[0] = leaf0;
  // In leaf 1 ECX these are SSSE3, FMA, OSXSAVE, AVX, F16C and RDRAND. OSXSAVE is what makes
  // reading XCR0 valid. The SSE4.1 bit stays clear, so DisableFeature(kCpuSSE41) can be tested as
  // never detected.
  const u32 ecx = (1u << 9) | (1u << 12) | (1u << 27) | (1u << 28) | (1u << 29) | (1u << 30);
  // The signature 0x000306C3 splits into stepping 3, model 0xC with extended model 3, giving 0x3C,
  // and family 6. The EDX bits are MMX, SSE and SSE2.
  cpu.leaves[1] = {0x000306C3, 0, ecx, (1u << 23) | (1u << 25) | (1u << 26)};
  // EBX bit 5 of leaf 7 is AVX2. The 7 in leaf 0 is the highest basic leaf, so this one counts as
  // present.
  cpu.leaves[7] = {0, 1u << 5, 0, 0};
  // The highest extended leaf has to reach 0x80000004 for the three brand leaves below to count as
  // present.
  cpu.leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
  cpu.leaves[0x80000002u] = Text16(brand48);
  cpu.leaves[0x80000003u] = Text16(brand48 + 16);
  cpu.leaves[0x80000004u] = Text16(brand48 + 32);
  return cpu;
}

// Exactly 48 characters and a terminator, because the brand is cut into three pieces of 16.
// Changing the text means keeping that length.
const char kBrand[49] = "  Intel(R)   Core(TM)  i7-4770 CPU @ 3.40GHz    ";

// Records built while the registers are those of a fake processor. The
// process-wide state is built from the real one first, and keeps it.
class CPUInfo : public testing::Test {
 protected:
  void SetUp() override { GetCpuState(); }
  // The installed source points into this fixture, so it has to be removed before the fixture's
  // members are destroyed.
  void TearDown() override { SetCpuidSourceForTesting(nullptr); }
  // The processor and the source live in the fixture because the hook receives only a pointer. A
  // second call replaces the processor in place. A record that already exists notices it only when
  // Detect runs.
  void Fake(u64 xcr0, const char* brand48 = kBrand) {
    cpu_ = MakeCpu(xcr0, brand48);
    source_ = {&FakeCpu::Cpuid, &FakeCpu::Xgetbv, &cpu_};
    SetCpuidSourceForTesting(&source_);
  }
  FakeCpu cpu_;
  SCpuidSource source_{};
};

TEST_F(CPUInfo, IdentityAndBrand) {
  Fake(7);
  CMvCPUInfo info;
  EXPECT_EQ(info.vendor, "GenuineIntel");
  // Blanks at either end shrink to one but are not trimmed, while brandChars below keeps the raw
  // text.
  EXPECT_EQ(info.brand, " Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz ") << "every run of blanks becomes one";
  EXPECT_EQ(std::string(info.brandChars), std::string(kBrand));
  EXPECT_EQ(info.family, 6u);
  EXPECT_EQ(info.model, 0x3Cu);
  EXPECT_EQ(info.stepping, 3u);
  EXPECT_EQ(info.signature, 0x000306C3u);
  // The thread count comes from the operating system, not from the fake leaves, so it is compared
  // with this machine's own number.
  EXPECT_EQ(info.threadCount, static_cast<u32>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(info.GetThreadCountText(), std::to_string(info.threadCount).c_str());
  EXPECT_EQ(info.GetFeatureText(), "MMX SSE SSE2 SSSE3 AVX AVX2 FMA F16C RDRAND");
  EXPECT_EQ(info.GetSecondaryFeatureText(), info.GetFeatureText());
}

TEST_F(CPUInfo, DetectionIsTheKernelStateBuilders) {
  // XCR0 of 7 has bit 2, the AVX register state, set; 3 has it clear. Both outcomes of the
  // operating system check are compared field by field.
  for (u64 xcr0 : {7u, 3u}) {
    Fake(xcr0);
    CMvCPUInfo info;
    SMvCpuState built;
    BuildCpuState(built, source_);
    EXPECT_EQ(std::memcmp(info.detectedFeatures, built.detectedFeatures, sizeof built.detectedFeatures), 0);
    EXPECT_EQ(std::memcmp(info.effectiveFeatures, built.effectiveFeatures, sizeof built.effectiveFeatures), 0);
    EXPECT_EQ(info.hasSsse3OrSse4a, built.hasSsse3OrSse4a);
    EXPECT_EQ(info.hasSsse3Only, built.hasSsse3Only);
    EXPECT_EQ(info.lacksSse41AndSse4a, built.lacksSse41AndSse4a);
    EXPECT_EQ(info.xopFma4OrRdrandWithoutAvx, built.xopFma4OrRdrandWithoutAvx);
    EXPECT_EQ(info.avoidAvxOperations, built.avoidAvxOperations);
    EXPECT_EQ(info.family, built.family);
  }
}

TEST_F(CPUInfo, DetectRefreshesAllButTheEffectiveSetsAndTheCache) {
  Fake(7);
  CMvCPUInfo info;
  info.RestrictFeatures("sse2 avx2");
  // This first call fills the cached text. It has to come before the processor changes, or the
  // last check on the cache would prove nothing.
  EXPECT_EQ(info.GetDetectedFeatureText(), "MMX SSE SSE2 SSSE3 AVX AVX2 FMA F16C RDRAND");
  char other[49] = "Other    brand";
  // The text takes 14 characters and 34 blanks bring it to 48. The final byte is still the zero
  // left by the array's initialisation.
  std::memset(other + 14, ' ', 34);
  Fake(3, other);  // now the system does not save the AVX state
  info.Detect();
  EXPECT_EQ(info.brand, "Other brand ");
  EXPECT_EQ(info.detectedFeatures[0][kCpuAVX], 0);
  EXPECT_EQ(info.detectedFeatures[1][kCpuAVX2], 0);
  EXPECT_EQ(info.GetFeatureText(), "SSE2 AVX2") << "the effective sets are the caller's";
  EXPECT_EQ(info.GetDetectedFeatureText(), "MMX SSE SSE2 SSSE3 AVX AVX2 FMA F16C RDRAND") << "the cache stays";
  // AVX2 is asked for again but the new detection lacks it, so only SSE2 is left.
  info.RestrictFeatures("sse2 avx2");
  EXPECT_EQ(info.GetFeatureText(), "SSE2") << "a later restriction starts from the new detection";
}

TEST_F(CPUInfo, WithoutOsAvxStateTheAvxFamilyIsAbsentEverywhere) {
  Fake(3);
  CMvCPUInfo info;
  for (int set = 0; set < 2; ++set)
    for (CpuFeature f : {kCpuAVX, kCpuAVX2, kCpuFMA, kCpuFMA4, kCpuXOP, kCpuF16C}) {
      EXPECT_EQ(info.detectedFeatures[set][f], 0) << CpuFeatureName(f);
      EXPECT_EQ(info.effectiveFeatures[set][f], 0) << CpuFeatureName(f);
    }
  EXPECT_EQ(info.GetFeatureText(), "MMX SSE SSE2 SSSE3 RDRAND");
  EXPECT_TRUE(info.xopFma4OrRdrandWithoutAvx) << "derived flags see the raw probe";
  // Every byte-order resolver and call-site test falls back to its SSE-level form.
  EXPECT_EQ(SelectCopyBlock(info.effectiveFeatures[0]), &CopyBlock_SSE2);
  // SSSE3 does not depend on the saved AVX state, so the byte swap still gets its shuffle form and
  // not the scalar one.
  EXPECT_EQ(SelectSwapBytes32(info.effectiveFeatures[1]), &SwapBytesShuffle_SSSE3_Unaligned);
}

TEST_F(CPUInfo, RestrictOverrideDisable) {
  Fake(7);
  CMvCPUInfo info;
  EXPECT_EQ(info.GetDetectedFeatureText(), "MMX SSE SSE2 SSSE3 AVX AVX2 FMA F16C RDRAND");

  struct Case {
    const char* list;
    const char* kept;
  };
  const Case cases[] = {
      {"sse2 avx nosuchfeature", "SSE2 AVX"},
      {"  SSE2\t\r\n  ssse3  ", "SSE2 SSSE3"},
      {"XOP SSE4A", ""},  // never detected: never turned on
      {"", ""},
      {"mmx sse sse2 ssse3 avx avx2 fma f16c rdrand", "MMX SSE SSE2 SSSE3 AVX AVX2 FMA F16C RDRAND"},
  };
  // All cases run on one record. The full list after the empty one brings everything back, which
  // shows that each restriction starts from the detected set and not from the previous result.
  for (const Case& c : cases) {
    info.RestrictFeatures(c.list);
    EXPECT_EQ(info.GetFeatureText(), c.kept) << "'" << c.list << "'";
    EXPECT_EQ(info.GetSecondaryFeatureText(), "MMX SSE SSE2 SSSE3 AVX AVX2 FMA F16C RDRAND") << "set 1 untouched";
  }
  // Unlike RestrictFeatures, this narrows set 1, the set that the byte swap resolver is given
  // below.
  info.OverrideFeatures("sse2");
  EXPECT_EQ(info.GetSecondaryFeatureText(), "SSE2");
  EXPECT_EQ(SelectSwapBytes32(info.effectiveFeatures[1]), &SwapBytes32_Scalar) << "narrowing reaches the kernels";

  info.RestrictFeatures("sse2");
  // The result tells whether the processor was detected with the feature, not whether the call
  // changed the effective set.
  EXPECT_TRUE(info.DisableFeature(kCpuAVX)) << "detected, though already restricted away";
  EXPECT_FALSE(info.DisableFeature(kCpuSSE41)) << "never detected";
  // RDRAND, number 19, is the last feature, so 20 is the first number out of range.
  EXPECT_FALSE(info.DisableFeature(20));
  EXPECT_TRUE(info.DisableFeature(kCpuSSE2));
  EXPECT_EQ(info.GetFeatureText(), "");
  EXPECT_EQ(info.GetDetectedFeatureText(), "MMX SSE SSE2 SSSE3 AVX AVX2 FMA F16C RDRAND") << "kept from its first call";
}

TEST(CPUInfoNames, FeatureNames) {
  EXPECT_EQ(CMvCPUInfo::GetFeatureName(0), "MMX");
  EXPECT_EQ(CMvCPUInfo::GetFeatureName(7), "SSE4.1");
  EXPECT_EQ(CMvCPUInfo::GetFeatureName(19), "RDRAND");
  EXPECT_TRUE(CMvCPUInfo::GetFeatureName(20).IsEmpty());
  EXPECT_TRUE(CMvCPUInfo::GetFeatureName(-1).IsEmpty());
}

TEST(CPUInfoInstance, InstanceSharesTheKernelState) {
  CMvCPUInfo& info = CMvCPUInfo::GetInstance();
  EXPECT_EQ(&info, &CMvCPUInfo::GetInstance());
  // Equal addresses, not just equal contents: the instance works on the kernel's own arrays, so
  // restricting it here would alter the whole process.
  EXPECT_EQ(&info.effectiveFeatures[0][0], &GetCpuState().effectiveFeatures[0][0]);
  EXPECT_GE(info.threadCount, 1u);
  EXPECT_EQ(info.vendor.GetLength(), 12u);
  EXPECT_EQ(info.vendor, GetCpuState().vendorChars);
  EXPECT_EQ(info.signature, GetCpuState().signature);

  // A record of its own detects the same processor but steers nothing.
  u8 before[2][kCpuFeatureCount];
  std::memcpy(before, info.effectiveFeatures, sizeof before);
  CMvCPUInfo own;
  EXPECT_EQ(std::memcmp(own.detectedFeatures, info.detectedFeatures, sizeof before), 0);
  EXPECT_EQ(own.brand, info.brand);
  // Empty lists clear both effective sets of the private record, the strongest change it can make,
  // and the shared sets must still match the copy.
  own.RestrictFeatures("");
  own.OverrideFeatures("");
  EXPECT_EQ(std::memcmp(before, info.effectiveFeatures, sizeof before), 0);
}

}  // namespace
