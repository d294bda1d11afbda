// The op-table choice for synthetic processors, position by position, and
// the context that the constructor builds.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "shader_test_util.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_testing.h"

using namespace shader_test;

namespace {

// Checks which member lands at each op-table position for made-up processors, and what a new
// executor holds. StateOf turns a feature list into a CPU state, FillOpTableForTesting fills the
// table from it, and FindShaderMember maps each stored pointer back to a name. Expected restates
// the selection rules on its own and ExpectedName turns its set names into member names, so the
// two sides meet as strings. The later tests construct executors directly and look at registers,
// pointer tables, alignment, constant setters and the static routines.
struct Cpu {
  const char* label;
  std::vector<CpuFeature> features;
  // These flags are stated by hand in each row and not derived from the feature list, so a row for
  // a slow-dot processor must set slowDot as well as list its features.
  bool ssse3Only = false, slowDot = false, avoidAvx = false;
};

// Value-initialisation leaves unlisted features at 0, and each listed one is set in both the
// detected and the effective array.
SMvCpuState StateOf(const Cpu& c) {
  SMvCpuState s{};
  for (CpuFeature f : c.features) s.effectiveFeatures[0][f] = s.detectedFeatures[0][f] = 1;
  s.hasSsse3Only = c.ssse3Only;
  s.xopFma4OrRdrandWithoutAvx = c.slowDot;
  s.avoidAvxOperations = c.avoidAvx;
  return s;
}

// The expected set of each position, written as the rules read: later rules win.
std::map<std::uint32_t, std::string> Expected(const Cpu& c, bool& roundDown) {
  std::set<CpuFeature> f(c.features.begin(), c.features.end());
  auto has = [&](CpuFeature x) { return f.count(x) != 0; };
  std::map<std::uint32_t, std::string> e;
  // Overwrites earlier entries, so the order of the calls is the priority. On the "SSE4.1" row
  // position 4 goes from SSE2 to SSE3 to SSE41.
  auto put = [&](std::initializer_list<std::uint32_t> ps, const char* set) {
    for (auto p : ps) e[p] = set;
  };
  // avoidAvx sends a processor that has AVX down the SSE ladder, where its FMA and FMA4 bits have
  // no effect.
  if (!has(kCpuAVX) || c.avoidAvx) {
    roundDown = true;
    for (std::uint32_t p = 0; p < kShaderOpCount; ++p) e[p] = "SSE2";
    if (has(kCpuSSE3)) {
      put({4, 31, 32, 91}, "SSE3");
      if (!c.ssse3Only) put({21, 48, 49, 50}, "SSE3");
    }
    if (has(kCpuSSE3) && has(kCpuSSSE3)) put({25}, "SSSE3");
    // SSE4.1 counts only on top of SSE3 and SSSE3. The row with SSE3 and SSE4.1 but no SSSE3
    // therefore keeps its SSE3 choices and still rounds down for floor.
    if (has(kCpuSSE3) && has(kCpuSSSE3) && has(kCpuSSE41)) {
      roundDown = false;
      put({0, 1, 2, 4, 14, 15, 29, 31, 32, 42, 43, 54, 87, 88, 91, 111}, "SSE41");
      // With slowDot set, positions 21, 48, 49 and 50 stay at the SSE3 choice made above.
      if (!c.slowDot) put({21, 48, 49, 50}, "SSE41");
    }
  } else {
    roundDown = false;
    for (std::uint32_t p = 0; p < kShaderOpCount; ++p) e[p] = "AVX";
    if (c.slowDot) put({48, 49}, "AVX128");
    if (has(kCpuFMA)) put({0, 2, 16, 17, 30, 44, 54, 67, 68, 69, 102, 103, 104}, "FMA3");
    if (has(kCpuFMA4)) put({0, 1, 2, 16, 17, 30, 44, 53, 54, 67, 68, 69, 102, 103, 104}, "FMA4");
    // Placed last so that it beats FMA4 at positions 1 and 53. With FMA, FMA4 and AVX2 together,
    // position 0 ends as FMA4 and position 1 as AVX2; without FMA, AVX2 changes nothing.
    if (has(kCpuAVX2) && has(kCpuFMA)) put({1, 53}, "AVX2");
  }
  return e;
}

// A copied position holds what its source position got.
std::string ExpectedName(std::uint32_t p, const std::map<std::uint32_t, std::string>& sets) {
  // Maps copy to source. Position 61 is looked up as 11, so both the set and the operation name
  // come from 11, whatever Expected stored for 61.
  static const std::map<std::uint32_t, std::uint32_t> kCopies = {{61, 11}, {65, 10}, {77, 27}, {90, 3}, {92, 4}};
  const auto it = kCopies.find(p);
  const std::uint32_t src = it == kCopies.end() ? p : it->second;
  const std::string& set = sets.at(src);
  if (src == 113 && set == "SSE2") return "ShaderVectorOp_AccAbs_SSE2";
  return std::string("ShaderVectorOp_") + ShaderOpName(src) + "_" + set;
}

const Cpu kCpus[] = {
    {"SSE2 only", {kCpuSSE, kCpuSSE2}},
    {"SSE3 without SSSE3", {kCpuSSE2, kCpuSSE3}},
    {"SSSE3 only (slow horizontal adds)", {kCpuSSE2, kCpuSSE3, kCpuSSSE3}, true},
    {"SSE3 and SSE4.1 without SSSE3", {kCpuSSE2, kCpuSSE3, kCpuSSE41}},
    {"SSE4.1", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuSSE42}},
    {"SSE4.1 with RDRAND and no AVX", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuRDRAND}, false, true},
    {"AVX", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX}},
    {"AVX2 and FMA", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX, kCpuAVX2, kCpuFMA}},
    {"AVX2 without FMA", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX, kCpuAVX2}},
    {"FMA4, XOP and FMA", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX, kCpuFMA, kCpuFMA4, kCpuXOP}, false, true},
    {"AVX that AMD 15h avoids", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuSSE4A, kCpuAVX, kCpuFMA, kCpuFMA4, kCpuXOP},
     false, true, true},
    {"FMA, FMA4 and AVX2", {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41, kCpuAVX, kCpuAVX2, kCpuFMA, kCpuFMA4}},
};

TEST(ShaderOpTable, EveryPositionHoldsTheMemberItsProcessorSelects) {
  for (const Cpu& c : kCpus) {
    SCOPED_TRACE(c.label);
    bool roundDown = false;
    const auto expected = Expected(c, roundDown);
    CMvCPUShaderExecutor ex;
    FillOpTableForTesting(ex, StateOf(c));
    EXPECT_EQ(ex.roundDownFloor, roundDown ? 1 : 0);
    for (std::uint32_t p = 0; p < kShaderOpCount; ++p) {
      // A null result means the table holds a pointer that the registry does not know; the
      // assertion stops before the name is read through it.
      const SShaderOpMember* m = FindShaderMember(ex.opTable[p]);
      ASSERT_NE(m, nullptr) << "position " << p;
      EXPECT_EQ(m->name, ExpectedName(p, expected)) << "position " << p;
    }
    for (auto [copy, src] : {std::pair{61, 11}, {65, 10}, {77, 27}, {90, 3}, {92, 4}})
      EXPECT_EQ(ex.opTable[copy], ex.opTable[src]);
  }
}

TEST(ShaderOpTable, ANarrowingAfterConstructionLeavesTheExecutorAlone) {
  SMvCpuState& cpu = GetCpuState();
  // The state is shared through a reference, so a full copy is kept to undo the narrowing for the
  // tests that follow.
  const SMvCpuState saved = cpu;
  CMvCPUShaderExecutor before;
  ShaderOpAny table[kShaderOpCount];
  std::memcpy(table, before.opTable, sizeof table);
  const std::uint8_t floorBefore = before.roundDownFloor;
  // Relies on the enumerator order: everything from kCpuSSE3 up is switched off, which leaves the
  // SSE2 choices for the second executor.
  for (std::uint32_t f = kCpuSSE3; f < kCpuFeatureCount; ++f) DisableCpuFeature(cpu, f);
  CMvCPUShaderExecutor after;
  // Restored ahead of the expectations, so a failing one cannot leave the processor narrowed.
  cpu = saved;
  EXPECT_EQ(std::memcmp(table, before.opTable, sizeof table), 0);
  EXPECT_EQ(before.roundDownFloor, floorBefore);
  EXPECT_EQ(after.roundDownFloor, 1);
  EXPECT_STREQ(FindShaderMember(after.opTable[kShaderOpFloor])->name, "ShaderVectorOp_Floor_SSE2");
}

TEST(ShaderContext, ANewContextHoldsZerosAndTheBuiltInConstants) {
  CMvCPUShaderExecutor ex;
  const float builtIn[16] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, -2.0f, 1.0f / 6, -3.0f,
                             2.0f / 3, 1.0f / 9, -0.5f, -1.0f, 0.5f, 1.0f / 3, 0.25f, 0.0625f};
  for (std::uint32_t r = 0; r < 128; ++r) {
    float want = 0.0f;
    bool known = true;
    if (r >= 96 && r <= 111) want = builtIn[r - 96];
    else if (r == 126) want = 8.0f;
    else if (r == 127) want = 1.0f;
    else known = r < 96;
    // Registers 112 to 125 have no stated content here and are skipped; those below 96 must be
    // zero, with the sign bit clear, since Same compares bits.
    if (!known) continue;
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(Same(ex.registers[r][i], want)) << "r" << r << "[" << i << "]";
  }
  for (std::uint32_t r = 0; r < 128; ++r) {
    EXPECT_EQ(ex.registerPtr[r], ex.registers[r]);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(ex.componentPtr[4 * r + c], ex.registers[r] + c);
  }
  auto aligned64 = [](const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 63) == 0; };
  EXPECT_TRUE(aligned64(ex.registers));
  EXPECT_TRUE(aligned64(ex.textureUnits));
  EXPECT_TRUE(aligned64(ex.vectorSaveArea));
  EXPECT_TRUE(aligned64(ex.accumulator));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ex.texturePtr[i], &ex.textureUnits[i]);
  // The accumulator slot comes after every item of the context.
  EXPECT_GT(reinterpret_cast<const char*>(ex.accumulator), reinterpret_cast<const char*>(ex.opTable + kShaderOpCount - 1));
}

// Two-value constants get z = 0 and w = 1, three-value ones get w = 1, and a scalar fills all four
// components. Each pattern must repeat for all eight pixels of the register.
TEST(ShaderContext, SettersReplicateIntoEveryPixel) {
  CMvCPUShaderExecutor ex;
  ex.SetConstant2(40, 0.5, 2);
  ex.SetConstant3(41, 1, 2, 3);
  ex.SetConstant4(42, 1, 2, 3, 4);
  ex.SetConstantScalar(43, 0.1);
  const float want[4][4] = {{0.5f, 2, 0, 1}, {1, 2, 3, 1}, {1, 2, 3, 4}, {0.1f, 0.1f, 0.1f, 0.1f}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 8; ++k)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(ex.registers[40 + r][4 * k + c], want[r][c]) << r << " " << k;
}

TEST(ShaderContext, SmallRoutines) {
  alignas(32) std::uint32_t words[40];
  // Fills 40 words, then rewrites the first 3. Word 3 must keep its 7, which shows that a short
  // count does not spill into the rest of a vector.
  CMvCPUShaderExecutor::Fill32(words, 7, 40);
  CMvCPUShaderExecutor::Fill32(words, 9, 3);
  EXPECT_EQ(words[2], 9u);
  EXPECT_EQ(words[3], 7u);
  EXPECT_EQ(words[39], 7u);
  int x = 1, y = 2;
  void* px = &x;
  void* py = &y;
  CMvCPUShaderExecutor::SwapPointers(&px, &py);
  EXPECT_EQ(px, &y);
  EXPECT_TRUE(CMvCPUShaderExecutor::IsAligned32(words));
  EXPECT_FALSE(CMvCPUShaderExecutor::IsAligned32(words + 1));
  std::int32_t count = 2;
  EXPECT_EQ(CMvCPUShaderExecutor::AtomicDecrement(&count), 1);
  EXPECT_EQ(count, 1);
}

}  // namespace
