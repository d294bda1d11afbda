// Depth conversions: every pair of depth codes, the table forms and the
// "F16C" forms each against its own rule; 16-bit and half sources also over
// every code.
#include <Imath/half.h>

#include <cmath>
#include <limits>
#include <set>

#include "kernel_harness.h"
#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;
using fastfb::BitsFloat;
using fastfb::FloatBits;

namespace {

bool Is16(u32 d) { return d >= 4 && d <= 11; }
u32 Bits16(u32 d) { return 20 - d; }
u32 MaxOf(u32 d) { return d == 1 ? 255 : 0xFFFFFu >> d; }
u32 Size(u32 d) { return d == 1 ? 1 : d == 2 ? 4 : 2; }
u16 Half(float f) { return Imath::half(f).bits(); }
float FromHalf(u16 h) {
  Imath::half v;
  v.setBits(h);
  return float(v);
}
double Clamp01(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN to 0
u32 LowBits(u32 x, u32 d) { return (x << d) | ((x & 1) ? (1u << d) - 1 : 0); }
u32 Nearest(float y) { return u32(std::nearbyint(y)); }

// One output sample from one input sample x at index i; table tells the
// half pairs' table forms from the "F16C" forms.
u32 Rule(u32 from, u32 to, u32 x, size_t i, bool table, const float* lane) {
  const float f = BitsFloat(x);
  const float lf = lane ? lane[i % 4] : 1.0f;
  if (from == 1 && to == 2) return FloatBits(float(x) * (lf * float(1.0 / 255.0)));
  if (Is16(from) && to == 2) return FloatBits(float(x) * (lf * float(1.0 / MaxOf(from))));
  if (from == 2 && to == 1) {
    if (std::isnan(f)) return 0;
    const float y = std::nearbyint(std::fmin(f, 1.0f) * 255.0f);
    return y < 0 ? 0 : u32(y);
  }
  if (from == 2 && Is16(to)) return std::isnan(f) ? 0 : Nearest(std::fmin(std::fmax(f, 0.0f), 1.0f) * float(MaxOf(to)));
  if (from == 2 && to == 3) return Half(std::isnan(f) ? -65504.0f : std::fmin(std::fmax(f, -65504.0f), 65504.0f));
  if (Is16(from) && to == 1) return std::min(x >> (Bits16(from) - 8), 255u);
  if (from == 1 && Is16(to)) return LowBits(x, Bits16(to) - 8);
  if (Is16(from) && Is16(to))
    return to > from ? x >> (Bits16(from) - Bits16(to)) : LowBits(x, Bits16(to) - Bits16(from));
  if (from == 3) {
    const float h = FromHalf(u16(x));
    if (to == 2) {
      // The hardware quietens a signalling NaN; the table keeps its bits.
      const bool nan = (x & 0x7C00) == 0x7C00 && (x & 0x3FF);
      return FloatBits(h) | (nan && !table ? 0x00400000u : 0);
    }
    const u32 max = MaxOf(to);
    if (table) return u32(Clamp01(h) * max);
    if (to == 1) {
      if (std::isnan(h)) return 0;
      const float y = std::nearbyint(std::fmin(h, 1.0f) * 255.0f);
      return y < 0 ? 0 : u32(y);
    }
    return std::isnan(h) ? 0 : Nearest(std::fmin(std::fmax(h, 0.0f), 1.0f) * float(max));
  }
  if (from == 1 && to == 3) return table ? Half(float(x) * 0.003921569f) : Half(float(x) * float(1.0 / 255.0));
  if (Is16(from) && to == 3) {
    const u16 h = Half(float(x) * float(1.0 / MaxOf(from)));
    return table && (h & 0x7C00) == 0 ? 0 : h;  // the table stores subnormals as +0
  }
  return 0xDEADBEEF;
}

// Floats that reach every edge; random small ones lose the bits within
// 2^-37 of a rounding tie, where the software half conversion may differ.
void FloatSamples(u8* p, size_t n, std::mt19937& rng) {
  static const float special[] = {0.0f, -0.0f, 1.0f, 0.5f, 1.5f, -0.5f, 127.5f / 255, 0.5f / 255,
                                  std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  70000.0f, 65504.0f, 65519.0f, 65520.0f, -70000.0f, 5.9604645e-8f, 2.9802322e-8f,
                                  6.097555e-5f, 6.1035156e-5f, 1e-6f, -1e-6f, 1e-30f, 3.0f / 65535, 0.99999f};
  std::uniform_real_distribution<float> unit(-0.25f, 1.25f);
  for (size_t i = 0; i < n / 4; ++i) {
    u32 b;
    if (rng() % 4 == 0)
      b = FloatBits(special[rng() % std::size(special)]);
    else if (rng() % 3 == 0)
      b = u32(rng());
    else
      b = FloatBits(unit(rng));
    const u32 e = (b >> 23) & 0xFF;
    if (e < 113) b &= ~((1u << std::min(113 - e, 23u)) - 1);
    Put<u32>(p, i, b);
  }
}

// Samples of a 16-bit depth within its range, and a few above it.
Generator WordSamples(u32 depth) {
  return [depth](u8* p, size_t n, std::mt19937& rng) {
    const u32 max = depth == 3 ? 0xFFFF : MaxOf(depth);
    for (size_t i = 0; i < n / 2; ++i) Put<u16>(p, i, u16(rng() % 16 == 0 ? rng() : rng() % (max + 1)));
  };
}

SCase DepthCase(u32 from, u32 to, const float* lane, std::string suffix) {
  SCase c;
  c.family = "Depth";
  c.name = std::to_string(from) + "_to_" + std::to_string(to) + suffix;
  c.build = [from, to, lane] { return fastfb::BuildConvertDepthRecipe(from, to, lane); };
  c.pixelBytes = 4 * Size(from);
  c.inPlace = Size(from) == Size(to);
  if (from == 2) c.generate = FloatSamples;
  if (from == 3 || Is16(from)) c.generate = WordSamples(from);
  // Only the 16-bit sources reach every code: 8-bit rows already do.
  c.sweep16 = from == 3 || Is16(from);
  c.reference = [from, to, lane](const SRows& r) {
    const bool table = r.recipe->unalignedInput != 0;
    const u32 inSize = Size(from), outSize = Size(to);
    const size_t n = size_t(r.count) * 16 / inSize;
    for (size_t i = 0; i < n; ++i) {
      u32 x = 0;
      std::memcpy(&x, r.src[0] + i * inSize, inSize);
      const u32 y = Rule(from, to, x, i, table, lane);
      std::memcpy(r.dst[0] + i * outSize, &y, outSize);
    }
  };
  return c;
}

std::vector<SCase> DepthCases() {
  static const float kAlphaOff[4] = {1, 1, 1, 0};
  static const float kOdd[4] = {0.5f, 2.0f, 1.0f, 3.0f};
  std::vector<SCase> out;
  for (u32 from = 1; from <= 11; ++from)
    for (u32 to = 1; to <= 11; ++to)
      if (from != to) out.push_back(DepthCase(from, to, nullptr, ""));
  for (u32 from : {1u, 4u, 10u}) {
    out.push_back(DepthCase(from, 2, kAlphaOff, "_alpha_off"));
    out.push_back(DepthCase(from, 2, kOdd, "_lane_factors"));
  }
  return out;
}

const CRegister kDepth(DepthCases());

}  // namespace

#include <gtest/gtest.h>

// Float to half over every float whose low 10 mantissa bits are clear (all
// signs, exponents and rounding cases of the 13 dropped bits), each variant
// the builders pick; below 2^-14 only values that are multiples of 2^-37,
// where the software form is exact.
TEST(DepthSweep, FloatToHalfOverEveryExponentAndRoundingCase) {
  std::vector<u32> in;
  in.reserve(1u << 22);
  for (u64 b = 0; b < (1ull << 32); b += 1024) {
    const u32 e = (u32(b) >> 23) & 0xFF;
    if (e < 113 && (u32(b) & ((1u << std::min(113 - e, 23u)) - 1))) continue;
    in.push_back(u32(b));
  }
  in.resize(in.size() / 32 * 32);  // whole 8-unit steps
  std::set<OpKernel> seen;
  for (const auto& p : Profiles()) {
    CInjectedFeatures inject(p);
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildConvertDepthRecipe(2, 3, nullptr));
    if (!Runnable(r->kernel) || !seen.insert(r->kernel).second) continue;
    std::vector<u16> out(in.size());
    r->Apply(out.data(), in.data(), u32(in.size() / 4));
    size_t wrong = 0;
    for (size_t i = 0; i < in.size(); ++i)
      if (out[i] != Rule(2, 3, in[i], i, false, nullptr) && ++wrong <= 3)
        ADD_FAILURE() << KernelName(r->kernel) << " float bits 0x" << std::hex << in[i] << " gave 0x" << out[i]
                      << ", expected 0x" << Rule(2, 3, in[i], i, false, nullptr);
    EXPECT_EQ(wrong, 0u) << KernelName(r->kernel);
  }
  EXPECT_GE(seen.size(), 2u);
}
