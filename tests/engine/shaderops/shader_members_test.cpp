// Every member the processor runs against the scalar reference with the same
// traits, over special values (signed zeros, denormals, infinities, NaNs,
// large and tiny), random component operands, under each rounding mode in
// which an executor would run it, with and without the destination aliasing
// its first operand.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "shader_test_util.h"
#include "tinctor/shaderops/shader_executor.h"

using namespace shader_test;

namespace {

// Calls each shader op member directly on random registers and compares the outcome, bit patterns
// included in the report, with a scalar reference run on identical copies. ShapeOf says which
// operands an entry takes, the fixture binds the textures, and UnitFor picks one for each trial.
// CheckMembers draws the inputs, runs member and reference in the same rounding mode, then
// compares all sixteen registers and the accumulator. The two tests split the members into FMA4
// and the rest. A new entry needs its operand shape here, and a place in UsesFloor or IsSampler
// where those apply.
enum Shape { kR, kC, kN };  // register, component, unused
struct Operands {
  Shape dst, a, b, c;
};

// The tests run from top to bottom and the first match wins, so the exceptions must stay above the
// wider ranges that contain them. Entry 68 takes three source registers because the 67 to 69 line
// comes before p <= 75; entry 80 would otherwise be caught by p <= 92.
Operands ShapeOf(std::uint32_t p) {
  if (p <= 2) return {kR, p == 0 ? kC : kR, kN, kN};
  if (p <= 4) return {kR, kR, kN, kN};
  if (p <= 8) return {kR, kR, kN, kN};
  if (p <= 13) return {kR, kR, kR, kN};
  if (p <= 15) return {kR, kR, kN, kN};
  if (p <= 18) return {kR, kR, kR, kR};
  if (p <= 22) return {kR, kR, kR, kN};
  if (p <= 24) return {kR, kC, kN, kN};
  if (p == 25) return {kR, kR, kN, kN};
  if (p == 26) return {kR, kC, kN, kN};
  if (p <= 29) return {kR, kR, kN, kN};
  if (p == 30) return {kR, kR, kC, kC};
  if (p <= 32) return {kC, kR, kN, kN};
  if (p <= 36) return {kC, kC, kN, kN};
  if (p <= 41) return {kC, kC, kC, kN};
  if (p <= 43) return {kC, kC, kN, kN};
  if (p <= 45) return {kC, kC, kC, kC};
  if (p <= 47) return {kC, kC, kC, kN};
  if (p <= 50) return {kC, kR, kR, kN};
  if (p <= 52) return {kC, kC, kN, kN};
  if (p == 53) return {kC, kC, kC, kN};
  if (p == 54) return {kC, kC, kN, kN};
  if (p == 80) return {kR, kC, kN, kN};
  if (p >= 67 && p <= 69) return {kR, kR, kR, kR};
  if (p <= 75) return {kR, kR, kR, kN};
  if (p <= 92) return {kR, kR, kN, kN};
  if (p >= 102 && p <= 104) return {kC, kC, kC, kC};
  if (p <= 110) return {kC, kC, kC, kN};
  return {kC, kC, kN, kN};
}

bool UsesFloor(std::uint32_t p) {
  return p == 14 || p == 15 || p == 42 || p == 43 || p == 87 || p == 88 || p == 111;
}

// These entries get coordinates around 0 to 1, the other texture entries get them in texels.
bool IsSampler(std::uint32_t p) { return p <= 2; }

// Memory from the aligned operator new[] has to go back through the aligned operator delete[] with
// the same alignment; the default deleter of unique_ptr would not match it.
template <class T>
struct AlignedDelete {
  void operator()(T* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using Texels = std::unique_ptr<float[], AlignedDelete<float>>;
Texels MakeTexels(std::size_t n, std::mt19937& g) {
  Texels t(static_cast<float*>(::operator new[](n * sizeof(float), std::align_val_t(64))));
  for (std::size_t i = 0; i < n; ++i) t[i] = std::uniform_real_distribution<float>(-2.0f, 2.0f)(g);
  return t;
}

class Members : public ::testing::Test {
 protected:
  void CheckMembers(bool fma4);

 protected:
  void SetUp() override {
    // The fixed seed gives the same texels on every run with the same standard library, so a
    // reported trial can be repeated.
    std::mt19937 g(7);
    cube = MakeTexels(5 * 4 * 3 * 4, g);
    // A row of 7 texels with 4 components is 28 floats, or 112 bytes; padded to 128 bytes it takes
    // 32 floats, hence 5 * 32 for five rows.
    row2d = MakeTexels(5 * 32, g);  // 7 wide: rows at a 128-byte pitch
    rect = MakeTexels(20 * 6 * 4, g);
    rect1 = MakeTexels(20 * 6, g);
    line = MakeTexels(9 * 4, g);
    narrow = MakeTexels(5 * 3 * 4, g);
    narrow1 = MakeTexels(5 * 3, g);
    ASSERT_TRUE(ex.BindTexture(1, 5, 4, 3, kShaderTexture3D, 4, cube.get(), false));
    ASSERT_TRUE(ex.BindTexture(2, 7, 5, 1, kShaderTexture2D, 4, row2d.get(), false));
    ASSERT_TRUE(ex.BindTexture(3, 20, 6, 1, kShaderTextureRectangle, 4, rect.get(), false));
    ASSERT_TRUE(ex.BindTexture(4, 20, 6, 1, kShaderTextureRectangle, 4, rect.get(), true));
    ASSERT_TRUE(ex.BindTexture(5, 20, 6, 1, kShaderTextureRectangle, 1, rect1.get(), true));
    ASSERT_TRUE(ex.BindTexture(6, 9, 1, 1, kShaderTexture1D, 4, line.get(), false));
    ASSERT_TRUE(ex.BindTexture(7, 5, 3, 1, kShaderTextureRectangle, 4, narrow.get(), false));
    ASSERT_TRUE(ex.BindTexture(0, 5, 3, 1, kShaderTextureRectangle, 1, narrow1.get(), false));
    ASSERT_EQ(ex.textureUnits[2].rowStride[0], 7);
  }
  const SShaderTextureUnit* UnitFor(std::uint32_t p, int trial) const {
    if (p == 0) return &ex.textureUnits[6];
    if (p == 1) return &ex.textureUnits[2];
    if (p == 2) return &ex.textureUnits[1];
    const bool rowFetch = p == 3 || p == 31 || p == 89;
    // Every third trial of a row fetch uses a texture 5 texels wide, fewer than the 8 pixels of a
    // register. For entry 3, trial 5 takes unit 7, while trial 4 goes on to unit 3.
    if (rowFetch && trial % 3 == 2) return &ex.textureUnits[p == 31 ? 0 : 7];  // narrower than the run
    if (p == 31 || p == 32) return &ex.textureUnits[5];
    // Units 3 and 4 are bound to the same texels and differ only in the last BindTexture argument,
    // so even and odd trials cover both settings.
    return &ex.textureUnits[3 + (trial & 1)];
  }
  // Declared before the executor, so they are destroyed after it and the texels outlive the units
  // bound to them.
  Texels cube, row2d, rect, rect1, line, narrow, narrow1;
  CMvCPUShaderExecutor ex;
};

// About one value in ten comes from Random; the others deliberately spill past both edges, for
// example -3 to 26 on a texture 20 wide and 6 high.
void FillCoordinates(float* r, bool normalised, std::mt19937& g) {
  for (int i = 0; i < 32; ++i) {
    const int k = std::uniform_int_distribution<int>(0, 9)(g);
    if (k == 0) r[i] = Random(g);
    else if (normalised) r[i] = std::uniform_real_distribution<float>(-0.2f, 1.2f)(g);
    else r[i] = std::uniform_real_distribution<float>(-3.0f, 26.0f)(g);
  }
}

// The FMA4 members, or all the others: each must run here and match.
void Members::CheckMembers(bool fma4) {
  std::mt19937 g(2026);
  int checked = 0;
  for (const SShaderOpMember& m : ShaderOpMembers()) {
    if ((m.set == EShaderSet::FMA4) != fma4) continue;
    if (!HostRuns(m)) {
      ADD_FAILURE() << m.name << " cannot run on this processor";
      continue;
    }
    const SShaderTraits traits = ShaderSetTraits(m.set);
    const Operands shape = ShapeOf(m.entry);
    std::vector<bool> modes;
    // A floor made by conversion follows the current rounding mode: -2.5 becomes -3 when rounding
    // down but -2 when rounding to nearest. Such members are therefore compared only in the
    // round-down mode.
    if (!(traits.floorByConversion && UsesFloor(m.entry))) modes.push_back(false);
    if (!traits.fused) modes.push_back(true);  // round toward minus infinity
    for (bool down : modes) {
      for (int trial = 0; trial < 120; ++trial) {
        Bank in;
        for (auto& reg : in.r)
          for (float& f : reg) f = Random(g);
        const bool tex = m.kind == EShaderOpKind::Texture;
        if (tex) FillCoordinates(in.r[1], IsSampler(m.entry), g);
        alignas(64) float slot[32];
        for (float& f : slot) f = Random(g);
        std::uint32_t imm[4] = {};
        if (m.kind == EShaderOpKind::Swizzle)
          for (auto& s : imm) s = 4u * std::uniform_int_distribution<unsigned>(0, 3)(g);
        if (m.kind == EShaderOpKind::Mask) imm[0] = 16u * std::uniform_int_distribution<unsigned>(0, 15)(g);
        // Drawn once per trial and used for both calls, so member and reference address the same
        // components.
        const int comp[4] = {std::uniform_int_distribution<int>(0, 3)(g), std::uniform_int_distribution<int>(0, 3)(g),
                             std::uniform_int_distribution<int>(0, 3)(g), std::uniform_int_distribution<int>(0, 3)(g)};
        // Trials 3, 7, 11 and so on, 30 of the 120 in each mode.
        const bool alias = trial % 4 == 3;

        Bank bm = in, br = in;
        alignas(64) float sm[32], sr[32];
        std::memcpy(sm, slot, sizeof slot);
        std::memcpy(sr, slot, sizeof slot);
        auto ptr = [&](Bank& bank, int reg, Shape s, int c) -> float* {
          return s == kN ? nullptr : bank.r[reg] + (s == kC ? c : 0);
        };
        auto call = [&](Bank& bank) {
          SShaderCall c{};
          // Aliasing: the destination is the first operand's register.
          c.dst = ptr(bank, alias && shape.a != kN ? 1 : 0, shape.dst, comp[0]);
          // For component operands, aliasing shares the register only: comp[0] and comp[1] are
          // drawn separately, so the destination may be a different component from the source.
          c.a = ptr(bank, 1, shape.a, comp[1]);
          c.b = ptr(bank, 2, shape.b, comp[2]);
          c.c = ptr(bank, 3, shape.c, comp[3]);
          c.unit = tex ? UnitFor(m.entry, trial) : nullptr;
          std::memcpy(c.imm, imm, sizeof imm);
          return c;
        };
        {
          // The block keeps the changed rounding mode to the two calls; comparing, reporting and
          // drawing the next inputs happen after it has ended.
          RoundingScope mode(down);
          SetShaderAccumulatorSlot(sm);
          CallMember(m.fn, m.kind, call(bm));
          // The accumulator is where the member left it: the slot, or the
          // register a plain feeding member wrote.
          if (const float* v = ShaderAccumulatorValue(); v != sm) std::memcpy(sm, v, sizeof sm);
          // sm lives for one trial only, so the slot must not go on pointing at it. The reference
          // needs no slot, as it gets its accumulator as an argument.
          SetShaderAccumulatorSlot(nullptr);
          ShaderOpReference(m.entry, traits, call(br), sr);
        }
        // Compares every register, not just the destination, so a stray write or a damaged source
        // shows up as well.
        for (int reg = 0; reg < 16; ++reg)
          for (int i = 0; i < 32; ++i)
            if (!Same(bm.r[reg][i], br.r[reg][i])) {
              ADD_FAILURE() << m.name << (down ? " (round down)" : "") << " trial " << trial << " r" << reg << "[" << i
                            << "] = " << bm.r[reg][i] << " (0x" << std::hex << ToBits(bm.r[reg][i]) << "), reference "
                            << br.r[reg][i] << " (0x" << ToBits(br.r[reg][i]) << std::dec << ")";
              // Leaves all the loops for this member, so it reports one mismatch instead of
              // thousands. The skipped trials draw no numbers, so later members then see other
              // inputs than in a passing run.
              goto next_member;
            }
        for (int i = 0; i < 32; ++i)
          if (!Same(sm[i], sr[i])) {
            ADD_FAILURE() << m.name << (down ? " (round down)" : "") << " trial " << trial << " accumulator[" << i
                          << "] = " << sm[i] << ", reference " << sr[i];
            goto next_member;
          }
        ++checked;
      }
    }
  next_member:;
  }
  // Without this, an empty selection of members would pass without comparing anything.
  EXPECT_GT(checked, 0);
}

TEST_F(Members, EveryRunnableMemberMatchesTheReference) { CheckMembers(false); }

TEST_F(Members, Fma4MembersMatchTheReference) {
  // Without the skip, CheckMembers would report each FMA4 member as a failure on a processor that
  // cannot run it.
  if (!GetCpuState().effectiveFeatures[0][kCpuFMA4]) GTEST_SKIP() << "no FMA4 on this processor: its members are not run";
  CheckMembers(true);
}

}  // namespace
