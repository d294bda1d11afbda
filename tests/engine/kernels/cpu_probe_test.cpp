// Decoding of injected CPUID register values, and the probe on this machine
// against the kernel's own view in /proc/cpuinfo.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "feature_text.h"
#include "cpu/cpu_testing.h"

using namespace Tinctor;
using kernels_test::Features;
using kernels_test::Names;

namespace {

// Plays the processor for the probe: the static callbacks get the object back through ctx, answer
// from its maps, and record each leaf asked for and each XGETBV. A test can therefore check what
// was read as well as what was decoded.
struct FakeCpu {
  std::map<std::uint32_t, SCpuidRegs> leaves;
  std::uint64_t xcr0 = 0;
  int xgetbvCalls = 0;
  std::set<std::uint32_t> readLeaves;

  std::map<std::pair<std::uint32_t, std::uint32_t>, SCpuidRegs> subleaves;  // (leaf, subleaf), before leaves

  static void Cpuid(void* ctx, std::uint32_t leaf, std::uint32_t subleaf, SCpuidRegs& out) {
    auto* self = static_cast<FakeCpu*>(ctx);
    self->readLeaves.insert(leaf);
    if (auto sub = self->subleaves.find({leaf, subleaf}); sub != self->subleaves.end()) {
      out = sub->second;
      return;
    }
    // A subleaf without its own entry falls back to the plain leaf, so leaves[7] answers whichever
    // subleaf is asked for. A leaf in neither map reads as four zeros; for cache leaves that means
    // type 0, the end of the list.
    auto it = self->leaves.find(leaf);
    out = it == self->leaves.end() ? SCpuidRegs{} : it->second;
  }
  static std::uint64_t Xgetbv(void* ctx, std::uint32_t) {
    auto* self = static_cast<FakeCpu*>(ctx);
    ++self->xgetbvCalls;
    return self->xcr0;
  }
  // The source carries this object's address, so the FakeCpu must stay alive and in place while
  // the source is in use, and a copy needs a Source() of its own.
  SCpuidSource Source() { return {&Cpuid, &Xgetbv, this}; }
};

// Bits({0, 9}) gives 0x201. Positions must lie in 0 to 31, because shifting a 32-bit value further
// is undefined.
std::uint32_t Bits(std::initializer_list<int> bits) {
  std::uint32_t v = 0;
  for (int b : bits) v |= 1u << b;
  return v;
}

// Reads exactly 16 bytes and needs no terminator. It relies on SCpuidRegs beginning with EAX, EBX,
// ECX, EDX side by side, the order in which the brand leaves hold their text.
SCpuidRegs TextRegs(const char* text16) {
  SCpuidRegs r;
  std::memcpy(&r, text16, 16);
  return r;
}

// Vendor text is EBX, EDX, ECX of leaf 0.
SCpuidRegs Leaf0(std::uint32_t maxLeaf, const char* vendor12) {
  // The twelve characters go in as three pieces because the struct keeps ECX before EDX:
  // "AuthenticAMD" becomes "Auth" in EBX, "enti" in EDX and "cAMD" in ECX. One 12-byte copy would
  // swap the last two.
  SCpuidRegs r{maxLeaf, 0, 0, 0};
  std::memcpy(&r.ebx, vendor12, 4);
  std::memcpy(&r.edx, vendor12 + 4, 4);
  std::memcpy(&r.ecx, vendor12 + 8, 4);
  return r;
}

// 48 characters, 16 for each of three leaves, plus the terminator. The inner and trailing runs of
// spaces are compared too, so a probe that trimmed or collapsed them would fail.
const char kBrand[49] = "AMD Ryzen  7   Test Processor                   ";

// Fills every leaf even when it lies above maxBasic or maxExt. A probe that ignored those limits
// would then find feature bits or brand text that the case expects to be absent.
FakeCpu MakeCpu(std::uint32_t maxBasic, std::uint32_t maxExt, std::uint32_t signature, std::uint32_t ecx1,
                std::uint32_t edx1, std::uint32_t ebx7, std::uint32_t ecxExt, std::uint32_t edxExt,
                std::uint64_t xcr0) {
  FakeCpu cpu;
  cpu.leaves[0] = Leaf0(maxBasic, "AuthenticAMD");
  cpu.leaves[1] = {signature, 0, ecx1, edx1};
  cpu.leaves[7] = {0, ebx7, 0, 0};
  cpu.leaves[0x80000000u] = {maxExt, 0, 0, 0};
  cpu.leaves[0x80000001u] = {0, 0, ecxExt, edxExt};
  cpu.leaves[0x80000002u] = TextRegs(kBrand);
  cpu.leaves[0x80000003u] = TextRegs(kBrand + 16);
  cpu.leaves[0x80000004u] = TextRegs(kBrand + 32);
  cpu.xcr0 = xcr0;
  return cpu;
}

// Leaf-1 ECX of a modern processor: SSE3 SSSE3 FMA SSE4.1 SSE4.2 POPCNT AES OSXSAVE AVX F16C RDRAND.
const std::uint32_t kModernEcx = Bits({0, 9, 12, 19, 20, 23, 25, 27, 28, 29, 30});
// Leaf-1 EDX: MMX, SSE and SSE2.
const std::uint32_t kModernEdx = Bits({23, 25, 26});
// Leaf-7 EBX: AVX2.
const std::uint32_t kAvx2Ebx = Bits({5});
// Extended leaf: SSE4A, UAL, XOP, FMA4 in ECX; RDTSCP, 3DNow!+ in EDX.
const std::uint32_t kExtEcxAll = Bits({6, 7, 11, 16});
const std::uint32_t kExtEdxAll = Bits({27, 30});

// One register set with the expected result of both stages. The probe settles AVX itself but
// reports AVX2, FMA, FMA4, XOP and F16C as the raw bits say; the AVX rule then removes those five
// when AVX is missing.
struct ProbeCase {
  const char* why;
  FakeCpu cpu;
  const char* probed;    // what the probe itself reports
  const char* detected;  // after the AVX rule
  bool xgetbvRead;
  bool brandFilled;
};

std::vector<ProbeCase> ProbeCases() {
  // In XCR0 bit 1 stands for the SSE state and bit 2 for the AVX state, and AVX counts only with
  // both: 0x7 passes, 0x3 lacks bit 2 and 0x5 lacks bit 1. The brand needs extended leaves up to
  // 0x80000004, so the last case, which ends exactly there, still has one, while 0x80000001 gives
  // features only. A highest basic leaf of 0 stops the probe after the vendor, whatever the
  // extended leaves hold.
  return {
      {"everything, OS saves AVX state", MakeCpu(0xD, 0x80000008u, 0x00A50F00, kModernEcx, kModernEdx, kAvx2Ebx, kExtEcxAll, kExtEdxAll, 0x7),
       "MMX 3DNow!+ SSE SSE2 SSE3 SSSE3 SSE4A SSE4.1 SSE4.2 AES AVX AVX2 FMA FMA4 XOP F16C POPCNT UAL RDTSCP RDRAND",
       "MMX 3DNow!+ SSE SSE2 SSE3 SSSE3 SSE4A SSE4.1 SSE4.2 AES AVX AVX2 FMA FMA4 XOP F16C POPCNT UAL RDTSCP RDRAND", true, true},
      {"OS does not save the AVX state: AVX2 FMA FMA4 XOP F16C do not count",
       MakeCpu(0xD, 0x80000008u, 0x00A50F00, kModernEcx, kModernEdx, kAvx2Ebx, kExtEcxAll, kExtEdxAll, 0x3),
       "MMX 3DNow!+ SSE SSE2 SSE3 SSSE3 SSE4A SSE4.1 SSE4.2 AES AVX2 FMA FMA4 XOP F16C POPCNT UAL RDTSCP RDRAND",
       "MMX 3DNow!+ SSE SSE2 SSE3 SSSE3 SSE4A SSE4.1 SSE4.2 AES POPCNT UAL RDTSCP RDRAND", true, true},
      {"XCR0 with AVX but not SSE state", MakeCpu(0xD, 0x80000008u, 0, kModernEcx, kModernEdx, kAvx2Ebx, 0, 0, 0x5),
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AES AVX2 FMA F16C POPCNT RDRAND", "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AES POPCNT RDRAND", true, true},
      {"AVX bit without OSXSAVE: XGETBV never executed", MakeCpu(0xD, 0x80000008u, 0, kModernEcx & ~Bits({27}), kModernEdx, kAvx2Ebx, 0, 0, 0x7),
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AES AVX2 FMA F16C POPCNT RDRAND", "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AES POPCNT RDRAND", false, true},
      {"highest basic leaf 6: no AVX2", MakeCpu(6, 0x80000008u, 0, kModernEcx, kModernEdx, kAvx2Ebx, 0, 0, 0x7),
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AES AVX FMA F16C POPCNT RDRAND", "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AES AVX FMA F16C POPCNT RDRAND", true, true},
      {"highest basic leaf 0: vendor only", MakeCpu(0, 0x80000008u, 0x1234, kModernEcx, kModernEdx, kAvx2Ebx, kExtEcxAll, kExtEdxAll, 0x7),
       "", "", false, false},
      {"highest extended leaf 0x80000001: features but no brand", MakeCpu(1, 0x80000001u, 0, 0, kModernEdx, 0, kExtEcxAll, kExtEdxAll, 0),
       "MMX 3DNow!+ SSE SSE2 SSE4A FMA4 XOP UAL RDTSCP", "MMX 3DNow!+ SSE SSE2 SSE4A UAL RDTSCP", false, false},
      {"no extended leaves", MakeCpu(1, 0x80000000u, 0, Bits({0}), kModernEdx, 0, kExtEcxAll, kExtEdxAll, 0),
       "MMX SSE SSE2 SSE3", "MMX SSE SSE2 SSE3", false, false},
      {"SSE2 only", MakeCpu(1, 0x80000004u, 0, 0, Bits({26}), 0, 0, 0, 0), "SSE2", "SSE2", false, true},
  };
}

TEST(CpuProbe, DecodesInjectedRegisters) {
  // Taken by non-const reference because the callbacks write their records into c.cpu, which the
  // checks below read back.
  for (ProbeCase& c : ProbeCases()) {
    SCOPED_TRACE(c.why);
    // The probe writes into these caller-owned buffers. They have no room for a terminator, so the
    // comparisons pass explicit lengths.
    char vendor[12] = {}, brand[48] = {};
    SCpuProbeResult r{};
    r.vendor = vendor;
    r.brand = brand;
    const SCpuidSource src = c.cpu.Source();
    ProbeCpuFeatures(r, src);
    EXPECT_EQ(Names(r.features), c.probed);
    EXPECT_EQ(std::string(vendor, 12), "AuthenticAMD");
    // Executing XGETBV without OSXSAVE faults on real hardware, so the call itself is checked and
    // not just the resulting features.
    EXPECT_EQ(c.cpu.xgetbvCalls > 0, c.xgetbvRead);
    if (c.brandFilled) {
      EXPECT_EQ(std::string(brand, 48), std::string(kBrand, 48));
    } else {
      // With no brand leaves the buffer must keep the zeros it started with.
      EXPECT_EQ(std::string(brand, 48), std::string(48, '\0'));
    }
    // Leaf 7 may be read only if leaf 0 announces it; the fake would answer anyway, so the record
    // of reads is what shows a stray access.
    if (c.cpu.leaves[0].eax < 7) {
      EXPECT_EQ(c.cpu.readLeaves.count(7), 0u);
    }

    SMvCpuState s;
    FakeCpu again = c.cpu;
    BuildCpuState(s, again.Source());
    // The full state keeps the raw probe result beside the detected sets, so the bits that the AVX
    // rule drops remain visible here.
    EXPECT_EQ(Names(s.probedFeatures), c.probed);
    // Both sets start out the same, and each effective set equals its detected set until something
    // narrows it.
    for (int set = 0; set < 2; ++set) {
      EXPECT_EQ(Names(s.detectedFeatures[set]), c.detected) << "detected set " << set;
      EXPECT_EQ(Names(s.effectiveFeatures[set]), c.detected) << "effective set " << set;
    }
  }
}

// The displayed family is the base family plus the extended one when the base is 0xF, and the
// extended model supplies the high digit of the model. 0x00610F31 gives family 0xF + 6 = 0x15,
// model 0x13, stepping 1; 0x000106A5 gives family 6, model 0x1A, stepping 5.
TEST(CpuProbe, SignatureFieldsAndDerivedFlags) {
  struct Case {
    const char* why;
    std::uint32_t signature;
    std::uint32_t ecx1, ebx7, ecxExt;
    std::uint64_t xcr0;
    std::uint32_t family, model, stepping;
    // XOP or FMA4 sets the fourth flag with or without AVX, whereas RDRAND sets it only when AVX
    // is absent. In these cases avoidAvx needs family 0x15, a model below 0x30 and no AVX2.
    bool ssse3OrSse4a, ssse3Only, lacksSse41And4a, xopFma4OrRdrandNoAvx, avoidAvx;
  };
  const std::uint32_t sse4aXopFma4 = Bits({6, 11, 16});
  // SSSE3, FMA, SSE4.1, OSXSAVE and AVX.
  const std::uint32_t avxFma = Bits({9, 12, 19, 27, 28});
  const Case cases[] = {
      {"family 0x15 model 2 with XOP/FMA4, no AVX2", 0x00600F20, avxFma, 0, sse4aXopFma4, 7, 0x15, 0x02, 0, true, false, false, true, true},
      {"family 0x15 model 0x10 to 0x1F", 0x00610F31, avxFma, 0, sse4aXopFma4, 7, 0x15, 0x13, 1, true, false, false, true, true},
      {"family 0x15 model 0x30 is outside", 0x00630F01, avxFma, 0, sse4aXopFma4, 7, 0x15, 0x30, 1, true, false, false, true, false},
      {"with AVX2 nothing is avoided", 0x00600F20, avxFma, kAvx2Ebx, sse4aXopFma4, 7, 0x15, 0x02, 0, true, false, false, true, false},
      {"flags see the raw XOP/FMA4 even without the AVX state", 0x00600F20, avxFma, 0, sse4aXopFma4, 3, 0x15, 0x02, 0, true, false, false, true, true},
      {"SSSE3 only", 0x000106A5, Bits({9}), 0, 0, 0, 6, 0x1A, 5, true, true, true, false, false},
      {"RDRAND without AVX", 0x000306A9, Bits({9, 19, 30}), 0, 0, 0, 6, 0x3A, 9, true, false, false, true, false},
      {"RDRAND with AVX", 0x000306A9, Bits({9, 19, 27, 28, 30}), 0, 0, 7, 6, 0x3A, 9, true, false, false, false, false},
      {"nothing", 0x00000F41, 0, 0, 0, 0, 0xF, 0x04, 1, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeCpu cpu = MakeCpu(0xD, 0x80000008u, c.signature, c.ecx1, kModernEdx, c.ebx7, c.ecxExt, 0, c.xcr0);
    SMvCpuState s;
    BuildCpuState(s, cpu.Source());
    EXPECT_EQ(s.signature, c.signature);
    EXPECT_EQ(s.family, c.family);
    EXPECT_EQ(s.model, c.model);
    EXPECT_EQ(s.stepping, c.stepping);
    EXPECT_EQ(s.hasSsse3OrSse4a, c.ssse3OrSse4a);
    EXPECT_EQ(s.hasSsse3Only, c.ssse3Only);
    EXPECT_EQ(s.lacksSse41AndSse4a, c.lacksSse41And4a);
    EXPECT_EQ(s.xopFma4OrRdrandWithoutAvx, c.xopFma4OrRdrandNoAvx);
    EXPECT_EQ(s.avoidAvxOperations, c.avoidAvx);
    // Unlike the probe's bare buffers, the state's vendor and brand texts are terminated and can
    // be read as C strings.
    EXPECT_STREQ(s.vendorChars, "AuthenticAMD");
    EXPECT_EQ(std::string(s.brandChars), std::string(kBrand));
  }
}

TEST(CpuProbe, RestrictAndDisable) {
  FakeCpu cpu = MakeCpu(0xD, 0x80000008u, 0, kModernEcx, kModernEdx, kAvx2Ebx, 0, 0, 0x7);
  SMvCpuState s;
  BuildCpuState(s, cpu.Source());
  bool keep[kCpuFeatureCount] = {};
  keep[kCpuSSE2] = keep[kCpuAVX] = keep[kCpuXOP] = true;  // XOP was never detected
  // The result is the intersection of keep and the detected set, so asking for XOP cannot switch
  // it on.
  RestrictFeatureSet(s, 0, keep);
  EXPECT_EQ(Names(s.effectiveFeatures[0]), "SSE2 AVX");
  EXPECT_EQ(Names(s.effectiveFeatures[1]), Names(s.detectedFeatures[1])) << "set 1 untouched";

  // Success means the feature was detected, not that this call changed every set: set 0 had
  // already lost SSE4.1, and set 1 loses it now.
  EXPECT_TRUE(DisableCpuFeature(s, kCpuSSE41)) << "detected, though already restricted away in set 0";
  EXPECT_EQ(s.effectiveFeatures[1][kCpuSSE41], 0);
  EXPECT_FALSE(DisableCpuFeature(s, kCpuXOP)) << "never detected";
  // The count is one past the last valid index and must be refused rather than used to index the
  // sets.
  EXPECT_FALSE(DisableCpuFeature(s, kCpuFeatureCount));
  EXPECT_EQ(Names(s.detectedFeatures[0]), Names(s.detectedFeatures[1])) << "detected sets never change";

  RestrictFeatureSet(s, 0, keep);
  EXPECT_EQ(Names(s.effectiveFeatures[0]), "SSE2 AVX") << "restriction starts again from the detected set";
}

// Cache-parameter subleaf: type (1 data, 2 instruction, 3 unified) and level
// in EAX, ways, partitions and line size in EBX, sets in ECX.
SCpuidRegs CacheLeaf(std::uint32_t type, std::uint32_t level, std::uint32_t ways, std::uint32_t sets) {
  // Ways, partitions, line size and sets are stored minus one: 63 is a 64-byte line, and the zero
  // partition field means one. Size is their product, so 12 ways and 64 sets give 12 * 1 * 64 * 64
  // = 49152 bytes, 48 KiB.
  return {type | level << 5, (ways - 1) << 22 | 63u, sets - 1, 0};
}

TEST(CpuProbe, LastLevelCacheSize) {
  struct Case {
    const char* label;
    FakeCpu cpu;
    std::uint64_t bytes;
  };
  // Four processors, each leaving a different leaf as the best answer: leaf 4, leaf 0x8000001D,
  // leaf 0x80000006, or none.
  FakeCpu intel, amd, amdOld, bare;
  intel.leaves[0] = {0x16, 0, 0, 0};
  intel.subleaves[{4, 0}] = CacheLeaf(1, 1, 12, 64);     // 48 KiB data
  intel.subleaves[{4, 1}] = CacheLeaf(2, 1, 8, 64);      // 32 KiB instruction
  intel.subleaves[{4, 2}] = CacheLeaf(3, 2, 10, 2048);   // 1.25 MiB
  intel.subleaves[{4, 3}] = CacheLeaf(3, 3, 12, 40960);  // 30 MiB
  intel.leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
  // The L2 size in KiB sits in the upper half of ECX. The L3 field in EDX is zero, so the expected
  // 30 MiB can come only from leaf 4.
  intel.leaves[0x80000006u] = {0, 0, 1280u << 16, 0};
  amd.leaves[0] = {0x10, 0, 0, 0};                        // leaf 4 reads as empty
  amd.leaves[0x80000000u] = {0x80000020u, 0, 0, 0};
  amd.leaves[0x80000001u] = {0, 0, 1u << 22, 0};          // topology extensions
  amd.subleaves[{0x8000001Du, 0}] = CacheLeaf(1, 1, 8, 64);
  amd.subleaves[{0x8000001Du, 1}] = CacheLeaf(3, 2, 8, 1024);    // 512 KiB
  amd.subleaves[{0x8000001Du, 2}] = CacheLeaf(3, 3, 16, 32768);  // 32 MiB
  // EDX counts L3 in units of 512 KiB from bit 18, so 512 units are 256 MiB. The wrong figure
  // would show if this leaf were preferred to the 32 MiB above.
  amd.leaves[0x80000006u] = {0, 0, 512u << 16, 512u << 18};       // says 256 MiB: not read
  amdOld.leaves[0] = {0x0D, 0, 0, 0};
  // The highest extended leaf is below 0x8000001D, which leaves 0x80000006 as the source: 12 units
  // of 512 KiB make 6 MiB.
  amdOld.leaves[0x80000000u] = {0x8000001Bu, 0, 0, 0};
  amdOld.leaves[0x80000006u] = {0, 0, 512u << 16, 12u << 18};     // 6 MiB L3
  bare.leaves[0] = {1, 0, 0, 0};
  Case cases[] = {{"leaf 4", intel, 30ull << 20}, {"leaf 0x8000001D", amd, 32ull << 20},
                  {"leaf 0x80000006", amdOld, 6ull << 20}, {"nothing said", bare, 0}};
  for (Case& c : cases) EXPECT_EQ(ProbeLastLevelCacheBytes(c.cpu.Source()), c.bytes) << c.label;
  // The probe may answer 0, but the value for the machine running the test must be at least 256
  // KiB.
  EXPECT_GE(LastLevelCacheBytes(), 256u << 10);
}

TEST(CpuProbe, FeatureNames) {
  const char* expected[] = {"MMX", "3DNow!+", "SSE", "SSE2", "SSE3", "SSSE3", "SSE4A", "SSE4.1", "SSE4.2", "AES",
                            "AVX", "AVX2", "FMA", "FMA4", "XOP", "F16C", "POPCNT", "UAL", "RDTSCP", "RDRAND"};
  // Ties each index to its name, so reordering the feature indices without the name table, or the
  // reverse, fails here.
  for (std::uint32_t i = 0; i < kCpuFeatureCount; ++i) EXPECT_STREQ(CpuFeatureName(i), expected[i]);
  EXPECT_EQ(CpuFeatureName(20), nullptr);
}

// The kernel's flag names for our features.
const char* const kLinuxFlag[kCpuFeatureCount] = {"mmx", "3dnowext", "sse", "sse2", "pni", "ssse3", "sse4a",
                                                  "sse4_1", "sse4_2", "aes", "avx", "avx2", "fma", "fma4",
                                                  "xop", "f16c", "popcnt", "misalignsse", "rdtscp", "rdrand"};

TEST(CpuProbe, AgreesWithProcCpuinfo) {
  std::ifstream in("/proc/cpuinfo");
  if (!in) GTEST_SKIP() << "/proc/cpuinfo not readable";
  std::string line;
  std::set<std::string> flags;
  while (std::getline(in, line)) {
    // A match at position 0 means the line starts with "flags". Only the first such line is used,
    // so one processor's entry speaks for the machine.
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      std::string w;
      while (words >> w) flags.insert(w);
      break;
    }
  }
  if (flags.empty()) GTEST_SKIP() << "no flags line in /proc/cpuinfo";
  const SMvCpuState& s = GetCpuState();
  // Compares the detected set rather than the effective one, which narrowing may have changed.
  for (std::uint32_t i = 0; i < kCpuFeatureCount; ++i)
    EXPECT_EQ(s.detectedFeatures[0][i] != 0, flags.count(kLinuxFlag[i]) != 0)
        << CpuFeatureName(i) << " / " << kLinuxFlag[i];
  // A second build straight from the hardware must reproduce both detected sets of the shared
  // state.
  SMvCpuState fresh;
  BuildCpuState(fresh, HardwareCpuidSource());
  EXPECT_EQ(std::memcmp(fresh.detectedFeatures, s.detectedFeatures, sizeof s.detectedFeatures), 0);
  EXPECT_EQ(std::strlen(s.vendorChars), 12u);
}

}  // namespace
