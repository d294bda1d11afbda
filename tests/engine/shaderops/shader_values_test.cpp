// The documented values of the operations, in every runnable member, under
// the rounding mode an executor runs that member in.
#include <gtest/gtest.h>

#include <functional>

#include "shader_test_util.h"
#include "tinctor/shaderops/shader_executor.h"

using namespace shader_test;

namespace {

// Each operation is exercised through the members that the table lists for it and the current pass
// selects, and the results are compared with literal values or with the double-precision library.
// ForEach is the driver: it filters the table, sets the rounding mode and hands each member and
// its traits to a lambda. The lambda fills Reg operands, casts the untyped function pointer to the
// signature the operation needs and reads back one pixel. Where members may legitimately differ,
// the expected value is chosen from the traits. The rounding mode is state shared by the member
// and the test's own arithmetic, so some checks switch back to nearest first.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ShaderValues : public MemberPass {};

// One operand of eight pixels with four components each, pixel k starting at f[4 * k]. The default
// fill of -777 makes a component that a member failed to write show up as a wrong value.
struct alignas(64) Reg {
  float f[32];
  Reg() { std::fill(f, f + 32, -777.0f); }
  explicit Reg(std::array<float, 4> v) {
    // All eight pixels get the same four values, so a test may check whichever pixel it likes and
    // expect the same answer.
    for (int k = 0; k < 8; ++k) std::copy(v.begin(), v.end(), f + 4 * k);
  }
  std::array<float, 4> Pixel(int k) const { return {f[4 * k], f[4 * k + 1], f[4 * k + 2], f[4 * k + 3]}; }
};

// Calls fn for every member of the entry in this pass, in the rounding mode
// of the table that would hold it.
void ForEach(std::uint32_t entry, const std::function<void(const SShaderOpMember&, const SShaderTraits&)>& fn) {
  int n = 0;
  for (const SShaderOpMember& m : ShaderOpMembers()) {
    // Asking for kShaderOpAccAbsComponent also accepts the SSE2 member listed under
    // kShaderOpAccAbs; other entries match only themselves.
    if (m.entry != entry && !(entry == kShaderOpAccAbsComponent && m.entry == kShaderOpAccAbs && m.set == EShaderSet::SSE2))
      continue;
    if (!InPass(m)) continue;
    const SShaderTraits t = ShaderSetTraits(m.set);
    SCOPED_TRACE(m.name);
    // The scope lasts for one iteration, so fn and the checks inside it run in the member's mode,
    // and the next member starts by setting its own.
    RoundingScope mode(t.floorByConversion);
    fn(m, t);
    ++n;
  }
  // Without this count, an entry with no selected member would pass without testing anything. Only
  // the Fma4 pass may find none.
  if (!Fma4Pass()) {
    EXPECT_GT(n, 0) << ShaderOpName(entry);
  }
}

// Operands come by value and the destination goes first in the member's argument list, although d
// is the last parameter here. Pixel 5 is f[20] to f[23], so a member that handles only the first
// pixels leaves -777 there and fails.
std::array<float, 4> Call(const SShaderOpMember& m, Reg a, Reg b = Reg(), Reg c = Reg(), Reg d = Reg()) {
  reinterpret_cast<ShaderOpFn>(m.fn)(d.f, a.f, b.f, c.f);
  return d.Pixel(5);
}

// An expected NaN can match only through Same, because == is false for NaN. Tests that care about
// the sign of a zero must compare ToBits instead.
void ExpectPixel(std::array<float, 4> got, std::array<float, 4> want) {
  // Zeros compare by value: members run under round-down give -0 for x - x.
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Same(got[i], want[i]) || got[i] == want[i]) << "component " << i << ": " << got[i] << " want " << want[i];
}

TEST_P(ShaderValues, SignMasksSaturationAndSwizzles) {
  const float negNaN = FromBits(0xFFC01234u);
  ForEach(kShaderOpAbs, [&](auto& m, auto&) {
    // Only the sign bit may change: 0xFFC01234 has to become 0x7FC01234 with its payload intact,
    // and -0.0 has to become the all-zero pattern.
    const auto r = Call(m, Reg({-0.0f, negNaN, -2.0f, 3.0f}));
    EXPECT_EQ(ToBits(r[0]), 0u);
    EXPECT_EQ(ToBits(r[1]), 0x7FC01234u);
    EXPECT_EQ(r[2], 2.0f);
  });
  ForEach(kShaderOpNegate, [&](auto& m, auto&) { EXPECT_EQ(ToBits(Call(m, Reg({0.0f, 0, 0, 0}))[0]), 0x80000000u); });
  ForEach(kShaderOpSaturate, [&](auto& m, auto&) {
    // NaN has to saturate to 0, so the order of operands in the clamp matters; a clamp that lets
    // NaN through fails here.
    ExpectPixel(Call(m, Reg({kNaN, -0.0f, 2.5f, 0.25f})), {0.0f, 0.0f, 1.0f, 0.25f});
    ExpectPixel(Call(m, Reg({kInf, -kInf, 1.0f, 0.0f})), {1.0f, 0.0f, 1.0f, 0.0f});
  });
  ForEach(kShaderOpSwizzle, [&](auto& m, auto&) {
    Reg a({1, 2, 3, 4}), d;
    auto f = reinterpret_cast<ShaderSwizzleOpFn>(m.fn);
    // Each selector is four times the index of the source component, so 12, 8, 4, 0 picks the
    // fourth, third, second and first: {1, 2, 3, 4} becomes {4, 3, 2, 1}.
    f(d.f, a.f, 12, 8, 4, 0);
    ExpectPixel(d.Pixel(3), {4, 3, 2, 1});
    f(d.f, a.f, 0, 0, 12, 12);
    ExpectPixel(d.Pixel(7), {1, 1, 4, 4});
    f(d.f, a.f, 8, 4, 8, 4);
    ExpectPixel(d.Pixel(0), {3, 2, 3, 2});
  });
  ForEach(kShaderOpWriteMasked, [&](auto& m, auto&) {
    Reg a({1, 2, 3, 4}), d({9, 9, 9, 9});
    reinterpret_cast<ShaderMaskOpFn>(m.fn)(d.f, a.f, 176);
    ExpectPixel(d.Pixel(2), {1, 2, 3, 9});
    // The destination is reused, so this call starts from {1, 2, 3, 9} and must leave that pixel
    // as it is.
    reinterpret_cast<ShaderMaskOpFn>(m.fn)(d.f, a.f, 0);
    ExpectPixel(d.Pixel(2), {1, 2, 3, 9});
  });
  ForEach(kShaderOpSwizzleZWZW, [&](auto& m, auto&) { ExpectPixel(Call(m, Reg({1, 2, 3, 4})), {3, 4, 3, 4}); });
  ForEach(kShaderOpSaturateComponent, [&](auto& m, auto&) {
    Reg a({0, 5, 0, 0}), d({7, 8, 9, 10});
    // Component members take pointers already moved to the component and step a whole pixel at a
    // time. With + 1 the second component of pixel 4 is f[17]: 5 saturates to 1 while 7, 9 and 10
    // around it must survive. Such pointers are not aligned to a pixel.
    reinterpret_cast<ShaderOpFn>(m.fn)(d.f + 1, a.f + 1, nullptr, nullptr);
    ExpectPixel(d.Pixel(4), {7, 1, 9, 10});
  });
}

// The reference floor is exact in either rounding mode and build type: the
// rounding members give +0.0 for 0 <= a < 1 and keep -0.0 (an out-of-line
// library floor gives -0.0 under rounding toward minus infinity).
TEST(ShaderReference, FloorKeepsTheSignOfZeroInEveryMode) {
  const SShaderTraits rounding{false, false, EShaderDotOrder::Shuffle};
  // 8388607.5 is 2^23 - 0.5, the largest float that still has a fraction; from 2^23 upwards floats
  // are whole numbers.
  const float in[8] = {0.3f, 0.999f, -0.0f, 0.0f, 1e-30f, -0.25f, -1.5f, 8388607.5f};
  const float want[8] = {0.0f, 0.0f, -0.0f, 0.0f, 0.0f, -1.0f, -2.0f, 8388607.0f};
  for (bool down : {false, true}) {
    RoundingScope mode(down);
    alignas(64) float a[32] = {}, d[32] = {}, acc[32] = {};
    // Each input sits in the first component of its own pixel, so one call covers all eight cases.
    for (int k = 0; k < 8; ++k) a[4 * k] = in[k];
    SShaderCall call{};
    call.dst = d, call.a = a;
    ShaderOpReference(kShaderOpFloor, rounding, call, acc);
    for (int k = 0; k < 8; ++k)
      EXPECT_TRUE(Same(d[4 * k], want[k])) << in[k] << (down ? " down: " : ": ") << d[4 * k];
  }
}

TEST_P(ShaderValues, ArithmeticFloorAndComparisons) {
  ForEach(kShaderOpMax, [&](auto& m, auto&) {
    // When a comparison with NaN fails, the second operand is the result: NaN against 2 gives 2,
    // but 2 against NaN gives NaN. Swapping the operands inside a member would break this.
    ExpectPixel(Call(m, Reg({kNaN, 2.0f, 0.0f, 1}), Reg({2.0f, kNaN, -0.0f, 3})), {2.0f, kNaN, -0.0f, 3});
  });
  ForEach(kShaderOpMin, [&](auto& m, auto&) {
    ExpectPixel(Call(m, Reg({kNaN, 2.0f, -0.0f, 1}), Reg({2.0f, kNaN, 0.0f, 3})), {2.0f, kNaN, 0.0f, 1});
  });
  // A floor by conversion goes through a 32-bit integer, which has no negative zero and no room
  // for 3e9 or NaN; those two come out as -2147483648. It also relies on the round-down mode to
  // turn -1.5 into -2.
  ForEach(kShaderOpFloor, [&](auto& m, const SShaderTraits& t) {
    const auto r = Call(m, Reg({-1.5f, 2.0f, 3.0e9f, -0.0f}));
    EXPECT_EQ(r[0], -2.0f);
    EXPECT_EQ(r[1], 2.0f);
    EXPECT_EQ(r[2], t.floorByConversion ? -2147483648.0f : 3.0e9f);
    EXPECT_EQ(ToBits(r[3]), t.floorByConversion ? 0u : 0x80000000u);
    const float nan = Call(m, Reg({kNaN, 0, 0, 0}))[0];
    if (t.floorByConversion) EXPECT_EQ(nan, -2147483648.0f);
    else EXPECT_TRUE(std::isnan(nan));
  });
  ForEach(kShaderOpFraction, [&](auto& m, const SShaderTraits& t) {
    // -1e-10 + 1 rounds to 1 to nearest, to the float below 1 downwards.
    const auto r = Call(m, Reg({-0.25f, -1e-10f, 3.0f, 2.75f}));
    ExpectPixel(r, {0.75f, t.floorByConversion ? 0.99999994f : 1.0f, 0.0f, 0.75f});
  });
  ForEach(kShaderOpSelectNonNegative, [&](auto& m, auto&) {
    // The first operand selects: -0.0 counts as non-negative and takes the third operand, while
    // NaN fails the test and takes the second.
    ExpectPixel(Call(m, Reg({-0.0f, kNaN, -1.0f, 2.0f}), Reg({1, 1, 1, 1}), Reg({2, 2, 2, 2})), {2, 1, 1, 2});
  });
  ForEach(kShaderOpStepGreaterEqual, [&](auto& m, auto&) {
    // NaN gives 1 here and 0 in the step below, so the two operations stay exact complements:
    // greater-or-equal behaves as "not less".
    ExpectPixel(Call(m, Reg({1, kNaN, 1, 3}), Reg({1, 0, kNaN, 4})), {1, 1, 1, 0});
  });
  ForEach(kShaderOpStepLess, [&](auto& m, auto&) {
    ExpectPixel(Call(m, Reg({1, kNaN, 1, 3}), Reg({1, 0, kNaN, 4})), {0, 0, 0, 1});
  });
  ForEach(kShaderOpLerp, [&](auto& m, auto&) {
    // The first operand is the weight of the second: 8 + 0.25 * (4 - 8) = 7. Weight 1 returns the
    // second operand and weight 0 the third.
    ExpectPixel(Call(m, Reg({0.25f, 1, 0, 0.5f}), Reg({4, 4, 4, 4}), Reg({8, 8, 8, 8})), {7, 4, 8, 6});
  });
  ForEach(kShaderOpMad, [&](auto& m, const SShaderTraits& t) {
    // 1 + 2^-23 squared minus 1: the fused form keeps the 2^-46 term.
    const float a = 1.0f + std::ldexp(1.0f, -23);
    const auto r = Call(m, Reg({a, 2, 0, 0}), Reg({a, 3, 0, 0}), Reg({-1.0f, 1, 0, 0}));
    EXPECT_EQ(r[0], t.fused ? std::ldexp(1.0f, -22) + std::ldexp(1.0f, -46) : std::ldexp(1.0f, -22));
    // 2 * 3 + 1 = 7 fixes the operand order as first times second plus third.
    EXPECT_EQ(r[1], 7.0f);
  });
  ForEach(kShaderOpMulComponent, [&](auto& m, auto&) {
    Reg a({0, 0, 0, 3}), b({0, 0, 0, 4}), d({1, 2, 3, 4});
    reinterpret_cast<ShaderOpFn>(m.fn)(d.f + 3, a.f + 3, b.f + 3, nullptr);
    ExpectPixel(d.Pixel(6), {1, 2, 3, 12});
  });
}

TEST_P(ShaderValues, DotAndCrossProducts) {
  ForEach(kShaderOpDot3, [&](auto& m, auto&) {
    // 1 * 4 + 2 * 5 + 3 * 6 = 32 in all four components. The 100s would add 10000 if the fourth
    // component leaked into the sum.
    ExpectPixel(Call(m, Reg({1, 2, 3, 100}), Reg({4, 5, 6, 100})), {32, 32, 32, 32});
  });
  ForEach(kShaderOpCross, [&](auto& m, auto&) {
    ExpectPixel(Call(m, Reg({1, 0, 0, 7}), Reg({0, 1, 0, 9})), {0, 0, 1, 0});
    // The fourth component is computed rather than cleared: it is 0 for the finite input above but
    // NaN once the first operand's x is infinite.
    EXPECT_TRUE(std::isnan(Call(m, Reg({kInf, 0, 0, 0}), Reg({1, 1, 1, 1}))[3]));
  });
  // Sources are passed at the start of the pixel, since a dot product reads several components,
  // while the result goes to the third component only. The negative presets reveal a write to a
  // neighbour.
  auto comp = [](const SShaderOpMember& m, Reg a, Reg b) {
    Reg d({-1, -2, -3, -4});
    reinterpret_cast<ShaderOpFn>(m.fn)(d.f + 2, a.f, b.f, nullptr);
    return d.Pixel(1);
  };
  ForEach(kShaderOpDot3Component, [&](auto& m, const SShaderTraits& t) {
    ExpectPixel(comp(m, Reg({1, 2, 3, 100}), Reg({4, 5, 6, 100})), {-1, -2, 32, -4});
    // px = 1e8, py = 1, pz = -1e8 to nearest: py + (pz + px) = 1, while
    // (px + py) + pz and px + (py + pz) lose the 1.
    RoundingScope nearest(false);
    const float want = t.dotOrder == EShaderDotOrder::Shuffle ? 1.0f : 0.0f;
    EXPECT_EQ(comp(m, Reg({1e8f, 1, -1e8f, 0}), Reg({1, 1, 1, 0}))[2], want);
  });
  ForEach(kShaderOpDot4Component, [&](auto& m, auto&) {
    EXPECT_EQ(comp(m, Reg({1, 2, 3, 100}), Reg({4, 5, 6, 100}))[2], 10032.0f);
  });
  ForEach(kShaderOpDotHComponent, [&](auto& m, auto&) {
    // The fourth component of the second operand is added unmultiplied: 32 + 0.5 = 32.5, whatever
    // the first operand holds there.
    EXPECT_EQ(comp(m, Reg({1, 2, 3, 100}), Reg({4, 5, 6, 0.5f}))[2], 32.5f);
  });
  ForEach(kShaderOpMixComponents, [&](auto& m, auto&) {
    // The four weights share the first components of the other operands as end points: 4 + 0.5 *
    // (8 - 4) = 6 in the third component.
    ExpectPixel(Call(m, Reg({0, 1, 0.5f, 0.25f}), Reg({8, 0, 0, 0}), Reg({4, 0, 0, 0})), {4, 8, 6, 5});
  });
}

TEST_P(ShaderValues, ComponentOperationsAndReciprocals) {
  auto unary = [](const SShaderOpMember& m, float v) {
    Reg a({v, v, v, v}), d({5, 5, 5, 5});
    reinterpret_cast<ShaderOpFn>(m.fn)(d.f, a.f, nullptr, nullptr);
    // The second component must keep its preset, which shows that the member wrote only the
    // component it was given.
    EXPECT_EQ(d.f[1], 5.0f);
    return d.f[0];
  };
  ForEach(kShaderOpRcpComponent, [&](auto& m, auto&) {
    // The float nearest to 1/3 lies above 1/3, so a member dividing under round-down would give
    // the float below it and miss the exact comparison.
    RoundingScope nearest(false);
    EXPECT_EQ(unary(m, 0.0f), kInf);
    EXPECT_EQ(unary(m, -0.0f), -kInf);
    EXPECT_EQ(unary(m, 3.0f), 1.0f / 3.0f);  // exact, not the approximation
  });
  ForEach(kShaderOpRsqComponent, [&](auto& m, auto&) {
    EXPECT_EQ(unary(m, 0.0f), kInf);
    EXPECT_TRUE(std::isnan(unary(m, -1.0f)));
  });
  ForEach(kShaderOpFractionComponent, [&](auto& m, auto&) {
    EXPECT_EQ(unary(m, -0.25f), 0.75f);
    EXPECT_EQ(unary(m, 3.0f), 0.0f);
  });
  ForEach(kShaderOpFloorComponent, [&](auto& m, const SShaderTraits& t) {
    EXPECT_EQ(ToBits(unary(m, -0.0f)), t.floorByConversion ? 0u : 0x80000000u);
  });
  ForEach(kShaderOpRcpBroadcast, [&](auto& m, auto&) { ExpectPixel(Call(m, Reg({4, 0, 0, 0})), {0.25f, 0.25f, 0.25f, 0.25f}); });
  ForEach(kShaderOpMoveComponent, [&](auto& m, auto&) {
    Reg a({1, 2, 3, 4}), d({5, 6, 7, 8});
    // Source and destination may point at different components: the fourth of a lands in the first
    // of d.
    reinterpret_cast<ShaderOpFn>(m.fn)(d.f, a.f + 3, nullptr, nullptr);
    ExpectPixel(d.Pixel(7), {4, 6, 7, 8});
  });
}

TEST_P(ShaderValues, LogarithmAndPower) {
  auto log2 = [](const SShaderOpMember& m, float v) {
    Reg a({v, v, v, v}), d;
    reinterpret_cast<ShaderOpFn>(m.fn)(d.f, a.f, nullptr, nullptr);
    // f[12] is the first component of pixel 3. The power helper below writes from f[1], so there
    // the same pixel is f[13].
    return d.f[12];
  };
  auto pow = [](const SShaderOpMember& m, float x, float y) {
    Reg a({x, x, x, x}), b({y, y, y, y}), d;
    reinterpret_cast<ShaderOpFn>(m.fn)(d.f + 1, a.f, b.f, nullptr);
    return d.f[13];
  };
  ForEach(kShaderOpLog2Component, [&](auto& m, auto&) {
    EXPECT_EQ(log2(m, 1.0f), 0.0f);
    EXPECT_EQ(log2(m, 8.0f), 3.0f);
    EXPECT_EQ(log2(m, 0.5f), -1.0f);
    // Zero, negative, NaN and denormal inputs all yield -126, the logarithm of the smallest normal
    // float, so a later multiplication never meets an infinity or NaN from here.
    for (float v : {0.0f, -3.0f, kNaN, 1e-40f}) EXPECT_EQ(log2(m, v), -126.0f) << v;
    EXPECT_EQ(log2(m, kInf), 128.0f);
  });
  ForEach(kShaderOpPowComponent, [&](auto& m, auto&) {
    EXPECT_EQ(pow(m, 2.0f, 3.0f), 8.0f);
    // A base that is not above zero gives 0, even for an exponent of 0 or 1, which differs from
    // std::pow.
    EXPECT_EQ(pow(m, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(pow(m, -8.0f, 1.0f), 0.0f);
    EXPECT_EQ(pow(m, kNaN, 1.0f), 0.0f);
    // 4^1000 would be 2^2000; the exponent is held near 127.5 so that the result stays finite.
    const float big = pow(m, 4.0f, 1000.0f);
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_NEAR(std::log2(big), 127.5, 1e-3);
    EXPECT_EQ(pow(m, 0.5f, 1000.0f), 0.0f);
  });
}

// The approximations against the library within their documented accuracy.
TEST_P(ShaderValues, LogarithmAndPowerStayCloseToTheLibrary) {
  std::mt19937 g(5);
  ForEach(kShaderOpLog2Component, [&](auto& m, auto&) {
    double worst = 0;
    for (int i = 0; i < 4000; ++i) {
      Reg a;
      // Exponents from -120 to 120 keep the inputs normal, away from the clamped cases tested
      // above.
      for (int k = 0; k < 8; ++k) a.f[4 * k] = std::ldexp(std::uniform_real_distribution<float>(1, 2)(g), std::uniform_int_distribution<int>(-120, 120)(g));
      Reg d;
      reinterpret_cast<ShaderOpFn>(m.fn)(d.f, a.f, nullptr, nullptr);
      for (int k = 0; k < 8; ++k) worst = std::max(worst, std::abs(double(d.f[4 * k]) - std::log2(double(a.f[4 * k]))));
    }
    // The reciprocal approximation (relative error 1.5 * 2^-12) bounds it.
    EXPECT_LT(worst, 5e-4) << "worst absolute error " << worst;
  });
  ForEach(kShaderOpPowComponent, [&](auto& m, auto&) {
    double worst = 0;
    for (int i = 0; i < 4000; ++i) {
      Reg a, b;
      for (int k = 0; k < 8; ++k) {
        a.f[4 * k] = std::uniform_real_distribution<float>(0.01f, 4.0f)(g);
        b.f[4 * k] = std::uniform_real_distribution<float>(-3.0f, 3.0f)(g);
      }
      Reg d;
      reinterpret_cast<ShaderOpFn>(m.fn)(d.f, a.f, b.f, nullptr);
      for (int k = 0; k < 8; ++k) {
        const double want = std::pow(double(a.f[4 * k]), double(b.f[4 * k]));
        // An error in the logarithm is multiplied by the exponent, so the relative error grows
        // with y. Dividing by 1 + y makes one limit fit all: at y = 6 an error just below 7e-3
        // passes.
        const double y = std::abs(b.f[4 * k] * std::log2(double(a.f[4 * k])));
        worst = std::max(worst, std::abs(d.f[4 * k] - want) / want / (1.0 + y));
      }
    }
    EXPECT_LT(worst, 1e-3) << "worst relative error " << worst;
  });
}

// POW.s keeps the logarithm of the base it saw last: every call must give
// the bits of a call whose base was new to it, whatever came before (another
// base, a base differing in one pixel, another rounding mode).
TEST_P(ShaderValues, PowerOfARepeatedBaseEqualsAFreshOne) {
  struct Step {
    float base, odd;  // odd: pixel 6's base
    bool down;
  };
  // The order matters: it covers a repeat, a change and return, one differing pixel, and a mode
  // change on the same base. -0.0 and 0 compare equal though their bits differ, and NaN never
  // equals itself, so both are awkward for a remembered base.
  const Step steps[] = {{10, 10, false}, {10, 10, false}, {2, 2, false},  {10, 10, false}, {10, 3, false},
                        {10, 10, false}, {10, 10, true},  {10, 10, false}, {-0.0f, 0, false}, {0, 0, false},
                        {kNaN, kNaN, false}, {kNaN, kNaN, false}, {0.7f, 0.7f, true}, {0.7f, 0.7f, false}};
  ForEach(kShaderOpPowComponent, [&](auto& m, auto&) {
    const auto fn = reinterpret_cast<ShaderOpFn>(m.fn);
    Reg b;
    // Exponents run from -2.3 to 1.97, different in each pixel, so results mixed up between pixels
    // are noticed.
    for (int k = 0; k < 8; ++k) b.f[4 * k + 2] = -2.3f + 0.61f * float(k);
    auto call = [&](const Step& s) {
      RoundingScope mode(s.down);
      Reg a({s.base, s.base, s.base, s.base}), d;
      a.f[4 * 6 + 1] = s.odd;
      // The operands start at different components: base and result at the second, exponent at the
      // third. The odd base at f[25] is therefore pixel 6 as seen from a.f + 1.
      fn(d.f + 1, a.f + 1, b.f + 2, nullptr);
      return d;
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      const Reg got = call(steps[i]);
      // The result is dropped; the call only displaces the remembered base, in the same rounding
      // mode, so that the next call has to compute its logarithm anew.
      call({5.25f, 5.25f, steps[i].down});  // a base no step uses
      const Reg fresh = call(steps[i]);
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(ToBits(got.f[4 * k + 1]), ToBits(fresh.f[4 * k + 1])) << "step " << i << " pixel " << k;
        // And the value itself, should every call reuse one logarithm.
        const double x = k == 6 ? steps[i].odd : steps[i].base, y = b.f[4 * k + 2];
        // Written as a negation so that NaN takes this branch together with both zeros.
        if (!(x > 0)) {
          EXPECT_EQ(got.f[4 * k + 1], 0.0f) << "step " << i;
          continue;
        }
        const double want = std::pow(x, y);
        EXPECT_NEAR(got.f[4 * k + 1], want, 1e-3 * want * (1 + std::abs(y * std::log2(x)))) << "step " << i;
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Members, ShaderValues, ::testing::Bool(), PassName);

}  // namespace
