// Clamps, mirrors and row swaps, merges, chroma interpolation, minimum and
// maximum, and the half-size Bayer split, against references of their rules.
#include <gtest/gtest.h>

#include "pixel_harness.h"
#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/SampleFormat.h"

using namespace pixel_test;
using fastfb::BitsFloat;
using fastfb::FloatBits;

namespace {

// Turns W pixels into 16-byte units, rounded up to a multiple and at least one multiple. Five
// 4-byte pixels with multiple 4 are 20 bytes, so 2 units, raised to 4; W = 0 gives 4 as well.
u32 Units(u32 W, u32 pixelBytes, u32 multiple) {
  const u32 u = (W * pixelBytes + 15) / 16;
  return std::max<u32>(multiple, (u + multiple - 1) / multiple * multiple);
}

// Clamps.

float MinPs(float a, float b) { return a < b ? a : b; }
// Like MinPs, this returns b when either operand is NaN, so swapping the arguments changes the
// result for NaN.
float MaxPs(float a, float b) { return a > b ? a : b; }

// Computes the expected clamp for floats, halves and integers, with the bounds given per channel
// and looked up by memory lane. Each width runs once into another buffer and once in place.
std::string CheckClamp(u32 depth, u32 order, const float lo[4], const float hi[4], const CMvOpRecipe& r) {
  std::mt19937 rng(29);
  u32 lanes[4];
  fastfb::GetOrderLanes(fastfb::RelativeOrder(order, 1), lanes);
  const u32 S = depth == 1 ? 1 : depth == 2 ? 4 : 2;
  // The order of the two steps shows when lo exceeds hi: taking the minimum first ends at lo,
  // taking the maximum first ends at hi. With 0.8 and 0.2 that is 0.8 against 0.2.
  const bool minFirst = Name(r.kernel) == "ClampF32_AVX";
  // Brings a bound into [0, 1] before it is scaled to an integer, so the cast cannot leave the
  // sample's range; a NaN bound becomes 0.
  auto unit = [](float b) { return b > 0.0f ? (b < 1.0f ? b : 1.0f) : 0.0f; };
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = Units(W, 4 * S, depth == 2 ? 8 : 4);
    const size_t bytes = size_t(count) * 16, n = bytes / S;
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
      CBuffer in(bytes, W * S % 64), out(bytes, W * 3 * S % 64);
      if (depth == 2) {
        FillFloats(in.As<float>(), n, rng, -0.5f, 1.5f);
        // A NaN sample is replaced by the lower bound in both orders of the steps, because the NaN
        // comparison picks the other operand.
        in.As<float>()[1] = std::nanf("");
      } else if (depth == 3) {
        // These bit patterns are halves from 0.125 to just under 2, so samples fall on both sides
        // of the bounds. 0x7E00 below is a NaN.
        for (size_t i = 0; i < n; ++i) Put<u16>(in.Data(), i, u16(0x3000 + rng() % 0x1000));
        Put<u16>(in.Data(), 2, 0x7E00);
      } else {
        FillRandom(in.Data(), bytes, rng);
      }
      std::vector<u8> want(bytes);
      for (size_t i = 0; i < n; ++i) {
        const u32 j = i & 3;
        // Finds the channel stored in lane j. The search ends because a four-channel order uses
        // each lane once; an order with fewer channels would run past the array.
        u32 k = 0;
        while (lanes[k] != j) ++k;
        if (depth == 2) {
          const float x = Get<float>(in.Data(), i);
          Put<float>(want.data(), i, minFirst ? MaxPs(MinPs(hi[k], x), lo[k]) : MinPs(MaxPs(x, lo[k]), hi[k]));
        } else if (depth == 3) {
          const float x = _cvtsh_ss(Get<u16>(in.Data(), i));
          // The clamp is done in float and converted back with rounding to nearest, which is mode
          // 0.
          Put<u16>(want.data(), i, _cvtss_sh(MinPs(MaxPs(x, lo[k]), hi[k]), 0));
        } else if (depth == 1) {
          // The cast truncates: 0.1 * 255 = 25.5 becomes 25 and 0.9 * 255 becomes 229.
          const u8 l = u8(unit(lo[k]) * 255.0f), h = u8(unit(hi[k]) * 255.0f);
          want[i] = std::min(std::max(in.Data()[i], l), h);
        } else {
          // The bounds scale with the depth's own maximum while the samples are full 16-bit
          // values, so samples above that maximum are pulled down to the upper bound.
          const float mx = float(fastfb::MaxSampleValue(depth));
          const u16 l = u16(unit(lo[k]) * mx), h = u16(unit(hi[k]) * mx);
          Put<u16>(want.data(), i, std::min(std::max(Get<u16>(in.Data(), i), l), h));
        }
      }
      u8* target = inPlace ? in.Data() : out.Data();
      r.Apply(target, in.Data(), count);
      const std::string d = Compare(target, want.data(), bytes, "width " + std::to_string(W));
      if (!d.empty()) return d;
      if (!in.GuardsIntact() || !out.GuardsIntact()) return "guard bytes overwritten";
    }
  }
  return {};
}

std::vector<SCase> ClampCases() {
  std::vector<SCase> out;
  // Static, so the stored lambdas can use the arrays without capturing them after this function
  // has returned. The last pair has its lower bound above the upper one, which makes the order of
  // the steps visible.
  static const float lo[4] = {0.1f, 0.0f, 0.5f, 0.8f}, hi[4] = {0.9f, 1.0f, 0.6f, 0.2f};
  for (u32 depth : {1u, 2u, 3u, 4u, 10u})
    for (u32 order : {1u, 19u}) {
      SCase c;
      c.family = "Clamp";
      c.name = "depth" + std::to_string(depth) + "_order" + std::to_string(order);
      c.build = [depth, order] {
        return fastfb::BuildClampRecipe(depth, order, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], lo[3], hi[3]);
      };
      c.check = [depth, order](const CMvOpRecipe& r) { return CheckClamp(depth, order, lo, hi, r); };
      out.push_back(std::move(c));
    }
  return out;
}

const CRegister kClampCases(ClampCases());

TEST(Clamp, TheStatedBounds) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildClampRecipe(1, 1, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f));
  alignas(16) u8 b[64] = {10, 240, 25, 229};
  r->Apply(b, b, 4);
  EXPECT_EQ(b[0], 25);
  EXPECT_EQ(b[1], 229);
  // Full-range bounds still limit a depth 10 sample: 2000 becomes 1023.
  r.reset(fastfb::BuildClampRecipe(10, 1, 0, 1, 0, 1, 0, 1, 0, 1));
  alignas(16) u16 w[32] = {1023, 2000, 5};
  r->Apply(w, w, 4);
  EXPECT_EQ(w[0], 1023);
  EXPECT_EQ(w[1], 1023);
  EXPECT_EQ(w[2], 5);
  r.reset(fastfb::BuildClampRecipe(4, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1));
  alignas(16) u16 v[32] = {40000, 100};
  r->Apply(v, v, 4);
  EXPECT_EQ(v[0], 40000);
  // 0.5 * 65535 = 32767.5 is truncated to 32767, which becomes the lower bound.
  EXPECT_EQ(v[1], 32767);
}

// Mirrors and swaps.

std::string CheckMirror(u32 element, const CMvOpRecipe& r) {
  std::mt19937 rng(31);
  // Row lengths are multiples of 64 bytes, or of 128 for 16-byte elements, so no length with a
  // partial block is tried.
  const u32 align = element == 16 ? 128 : 64;
  for (u32 L = align; L <= 8 * align; L += align) {
    CBuffer row(L, (L / align) * 16 % 64);
    FillRandom(row.Data(), L, rng);
    std::vector<u8> want(L);
    const u32 n = L / element;
    // Has to be taken before Apply, which mirrors the row in place.
    for (u32 i = 0; i < n; ++i) std::memcpy(&want[size_t(i) * element], row.Data() + size_t(n - 1 - i) * element, element);
    // The source argument is not an address here: it carries the row length in bytes, cast to a
    // pointer.
    r.Apply(row.Data(), reinterpret_cast<const void*>(size_t(L)), L / 16);
    const std::string d = Compare(row.Data(), want.data(), L, "length " + std::to_string(L));
    if (!d.empty()) return d;
    if (!row.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

// Both arguments of a swap are written, so the expected rows are crosswise copies taken before the
// call.
std::string CheckSwap(const CMvOpRecipe& r) {
  std::mt19937 rng(37);
  for (u32 count = 4; count <= 68; count += 4) {
    CBuffer a(size_t(count) * 16, count % 64), b(size_t(count) * 16, 3 * count % 64);
    FillRandom(a.Data(), size_t(count) * 16, rng);
    FillRandom(b.Data(), size_t(count) * 16, rng);
    std::vector<u8> wa(b.Data(), b.Data() + size_t(count) * 16), wb(a.Data(), a.Data() + size_t(count) * 16);
    r.Apply(a.Data(), b.Data(), count);
    std::string d = Compare(a.Data(), wa.data(), wa.size(), "row A");
    if (d.empty()) d = Compare(b.Data(), wb.data(), wb.size(), "row B");
    if (!d.empty()) return d;
    // When both arguments are the same row the swap has to leave it unchanged; at this point a
    // already holds what b held at first.
    r.Apply(a.Data(), a.Data(), count);
    d = Compare(a.Data(), wa.data(), wa.size(), "a row with itself");
    if (!d.empty()) return d;
    if (!a.GuardsIntact() || !b.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

std::vector<SCase> MirrorCases() {
  std::vector<SCase> out;
  const std::pair<u32, bool> shapes[] = {{1, true}, {1, false}, {4, true}, {4, false}, {2, true}, {2, false}};
  // Packed bytes and planar floats both have 4-byte elements; the suffix in the case name keeps
  // them apart.
  for (auto [depth, planar] : shapes) {
    const u32 element = (depth == 1 ? 1 : depth == 2 ? 4 : 2) * (planar ? 1 : 4);
    SCase c;
    c.family = "Mirror";
    c.name = "element" + std::to_string(element) + (planar ? "_planar" : "_packed");
    c.build = [depth, planar] { return fastfb::BuildMirrorRecipe(depth, planar, false); };
    c.check = [element](const CMvOpRecipe& r) { return CheckMirror(element, r); };
    out.push_back(std::move(c));
  }
  SCase s;
  s.family = "Mirror";
  s.name = "swap";
  // The third argument selects the exchange of two rows instead of the mirror.
  s.build = [] { return fastfb::BuildMirrorRecipe(1, true, true); };
  s.check = CheckSwap;
  out.push_back(std::move(s));
  return out;
}

const CRegister kMirrorCases(MirrorCases());

TEST(Mirror, TwiceRestoresTheRow) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildMirrorRecipe(1, true, false));
  alignas(16) u8 row[64];
  for (u32 i = 0; i < 64; ++i) row[i] = u8(i);
  r->Apply(row, reinterpret_cast<const void*>(size_t(64)), 4);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(row[i], 63 - i);
  r->Apply(row, reinterpret_cast<const void*>(size_t(64)), 4);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(row[i], i);
}

// Merges.

std::string CheckMerge(u32 depth, const CMvOpRecipe& r) {
  std::mt19937 rng(41);
  const u32 S = depth == 1 ? 1 : depth == 2 ? 4 : 2;
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = Units(W, S, 8);
    const size_t bytes = size_t(count) * 16;
    CBuffer a(bytes, W * S % 64), b(bytes, 2 * W * S % 64), d(bytes, 3 * W * S % 64);
    FillRandom(a.Data(), bytes, rng);
    FillRandom(b.Data(), bytes, rng);
    std::vector<u8> want(bytes);
    // Copies bytes rather than values, since random float bits can be NaNs and a merge has to pass
    // them on unchanged.
    for (size_t i = 0; i < bytes / S; ++i) std::memcpy(&want[i * S], (i & 1 ? b.Data() : a.Data()) + i * S, S);
    const u8* rows[2] = {a.Data(), b.Data()};
    r.Apply(d.Data(), rows, count);
    const std::string diff = Compare(d.Data(), want.data(), bytes, "width " + std::to_string(W));
    if (!diff.empty()) return diff;
    if (!d.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

std::vector<SCase> MergeCases() {
  std::vector<SCase> out;
  for (u32 depth : {1u, 2u, 4u, 9u}) {
    SCase c;
    c.family = "Merge";
    c.name = "depth" + std::to_string(depth);
    c.build = [depth] { return fastfb::BuildMergeAlternateRecipe(depth); };
    c.check = [depth](const CMvOpRecipe& r) { return CheckMerge(depth, r); };
    out.push_back(std::move(c));
  }
  return out;
}

const CRegister kMergeCases(MergeCases());

// Chroma interpolation.

std::string CheckChroma422U16(const CMvOpRecipe& r) {
  std::mt19937 rng(43);
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = Units(W, 8, 4);
    // A 16-byte unit holds two pixels, so px is even and the last pixel is an odd one without a
    // right neighbour; it takes the left one's chroma.
    const size_t px = size_t(count) * 2;
    CBuffer in(px * 8, W * 2 % 64), out(px * 8, W * 6 % 64);
    FillRandom(in.Data(), px * 8, rng);
    std::vector<u16> want(px * 4);
    std::memcpy(want.data(), in.Data(), px * 8);
    for (size_t i = 1; i < px; i += 2)
      for (u32 l = 1; l < 3; ++l)
        want[4 * i + l] = i + 1 < px ? u16((Get<u16>(in.Data(), 4 * (i - 1) + l) + Get<u16>(in.Data(), 4 * (i + 1) + l) + 1) >> 1)
                                     : Get<u16>(in.Data(), 4 * (i - 1) + l);
    r.Apply(out.Data(), in.Data(), count);
    const std::string d = Compare(out.Data(), want.data(), px * 8, "width " + std::to_string(W));
    if (!d.empty()) return d;
    if (!out.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

// Odd pixels have zero chroma, as the expansion leaves them.
std::string CheckChroma422F32(const CMvOpRecipe& r) {
  std::mt19937 rng(47);
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = Units(W, 16, 8);
    CBuffer row(size_t(count) * 16, W * 4 % 64);
    float* p = row.As<float>();
    FillFloats(p, size_t(count) * 4, rng, -1.0f, 1.0f);
    // The reference ORs the mean into these lanes, and an OR with the bits of 0.0 yields the mean
    // itself. Any other value here would mix the two bit patterns.
    for (u32 i = 1; i < count; i += 2) p[4 * i + 1] = p[4 * i + 2] = 0.0f;
    std::vector<float> want(p, p + size_t(count) * 4);
    for (u32 i = 1; i < count; i += 2)
      for (u32 l = 1; l < 3; ++l)
        want[4 * i + l] = i + 1 < count ? BitsFloat(FloatBits(p[4 * i + l]) | FloatBits((p[4 * (i - 1) + l] + p[4 * (i + 1) + l]) * 0.5f))
                                        : p[4 * (i - 1) + l];
    // This form works in place and takes no source row.
    r.Apply(row.Data(), nullptr, count);
    const std::string d = Compare(row.Data(), want.data(), want.size() * 4, "width " + std::to_string(W));
    if (!d.empty()) return d;
    if (!row.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

// Lanes 0 and 3 stay the current row's own even when above + below is
// negative there.
std::string CheckChroma420(const CMvOpRecipe& r) {
  std::mt19937 rng(53);
  const bool fused = Fused(r.kernel);
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = Units(W, 16, 8);
    const size_t n = size_t(count) * 4;
    CBuffer a(n * 4, W * 4 % 64), b(n * 4, W * 8 % 64), c(n * 4, W * 12 % 64), d(n * 4, 0);
    FillFloats(a.As<float>(), n, rng, -1.0f, 1.0f);
    FillFloats(b.As<float>(), n, rng, -1.0f, 1.0f);
    FillFloats(c.As<float>(), n, rng, 0.0f, 1.0f);
    // Clearing lanes 1 and 2 of the current row lets the OR below produce the plain mean of the
    // rows above and below.
    for (size_t i = 0; i < n / 4; ++i) c.As<float>()[4 * i + 1] = c.As<float>()[4 * i + 2] = 0.0f;
    std::vector<float> want(n);
    for (size_t k = 0; k < n; ++k) {
      const float cur = c.As<float>()[k];
      if ((k & 3) == 0 || (k & 3) == 3) {
        want[k] = cur;
        continue;
      }
      const float x = a.As<float>()[k], y = b.As<float>()[k];
      const float mean = fused ? std::fma(0.5f, x, 0.5f * y) : (x + y) * 0.5f;
      want[k] = BitsFloat(FloatBits(cur) | FloatBits(mean));
    }
    // The rows are passed as above, below, current; the mean comes from the first two and lanes 0
    // and 3 from the third.
    const u8* rows[3] = {a.Data(), b.Data(), c.Data()};
    r.Apply(d.Data(), rows, count);
    const std::string diff = Compare(d.Data(), want.data(), n * 4, "width " + std::to_string(W));
    if (!diff.empty()) return diff;
    if (!d.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

std::vector<SCase> ChromaCases() {
  std::vector<SCase> out;
  // The first argument is the depth, the second is true for interpolation along a row and false
  // for interpolation between rows.
  SCase h16{"Chroma", "u16_horizontal", [] { return fastfb::BuildChromaInterpolationRecipe(5, true); }, CheckChroma422U16};
  SCase hf{"Chroma", "float_horizontal", [] { return fastfb::BuildChromaInterpolationRecipe(2, true); }, CheckChroma422F32};
  SCase vf{"Chroma", "float_vertical", [] { return fastfb::BuildChromaInterpolationRecipe(2, false); }, CheckChroma420};
  out.push_back(h16);
  out.push_back(hf);
  out.push_back(vf);
  return out;
}

const CRegister kChromaCases(ChromaCases());

TEST(Chroma, TheStatedCasesAndRefusals) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildChromaInterpolationRecipe(4, true));
  alignas(16) u16 in[32] = {1, 100, 200, 9, 1, 0, 0, 9, 1, 103, 201, 9, 1, 0, 0, 9};
  alignas(16) u16 out[32];
  r->Apply(out, in, 4);
  // Pixel 1 lies between 100 and 103 and rounds up: (100 + 103 + 1) >> 1 = 102. Lane 2 gives (200
  // + 201 + 1) >> 1 = 201.
  EXPECT_EQ(out[5], 102);
  EXPECT_EQ(out[6], 201);
  // The last pixel of the row copies its left neighbour: a row whose last
  // even pixel has chroma shows it.
  alignas(16) u16 wide[32] = {1, 100, 200, 9, 1, 0, 0, 9, 1, 104, 204, 9, 1, 0, 0, 9,
                              1, 108, 208, 9, 1, 0, 0, 9, 1, 112, 220, 9, 1, 0, 0, 9};
  r->Apply(out, wide, 4);
  // Pixel 5 averages pixels 4 and 6, 108 with 112 and 208 with 220; pixel 7 is the last and
  // repeats pixel 6.
  EXPECT_EQ(out[21], 110);
  EXPECT_EQ(out[22], 214);
  EXPECT_EQ(out[29], 112);
  EXPECT_EQ(out[30], 220);
  r.reset(fastfb::BuildChromaInterpolationRecipe(2, false));
  alignas(16) float above[32] = {5, 0.2f, 0.4f, -7}, below[32] = {-9, 0.4f, 0.8f, -7}, cur[32] = {0.25f, 0, 0, 0.75f};
  alignas(16) float dst[32];
  const float* rows[3] = {above, below, cur};
  r->Apply(dst, rows, 8);
  EXPECT_FLOAT_EQ(dst[1], 0.3f);
  EXPECT_FLOAT_EQ(dst[2], 0.6f);
  EXPECT_EQ(dst[0], 0.25f);  // above + below negative: the sign stays clear
  EXPECT_EQ(dst[3], 0.75f);
  EXPECT_EQ(fastfb::BuildChromaInterpolationRecipe(3, true), nullptr);
  EXPECT_EQ(fastfb::BuildChromaInterpolationRecipe(1, true), nullptr);
  EXPECT_EQ(fastfb::BuildChromaInterpolationRecipe(4, false), nullptr);
}

// Minimum and maximum.

std::string CheckMinMax(bool half, const CMvOpRecipe& r) {
  std::mt19937 rng(59);
  for (u32 pixels = 8; pixels <= 72; pixels += 8) {
    // Two half pixels fit in a 16-byte unit but a single float pixel fills one, so the unit count
    // is halved for halves.
    const u32 count = half ? pixels / 2 : pixels;
    CBuffer row(size_t(pixels) * (half ? 8 : 16), pixels * 4 % 64);
    std::vector<float> px(size_t(pixels) * 4);
    FillFloats(px.data(), px.size(), rng, -3.0f, 3.0f);
    // MinPs and MaxPs return the running value when the sample is NaN, so this sample leaves the
    // statistics untouched.
    px[5] = std::nanf("");
    for (size_t i = 0; i < px.size(); ++i) {
      if (half) {
        const u16 h = _cvtss_sh(px[i], 0);
        Put<u16>(row.Data(), i, h);
        // The reference uses the value after the trip through half precision, the same number that
        // the kernel reads.
        px[i] = _cvtsh_ss(h);
      } else {
        Put<float>(row.Data(), i, px[i]);
      }
    }
    CBuffer stats(320, 0);
    fastfb::InitMinMaxRow(stats.As<float>());
    std::vector<float> want(80);
    fastfb::InitMinMaxRow(want.data());
    const u32 body = pixels - 8;
    for (u32 j = 0; j < pixels; ++j) {
      // Pixels before the last eight alternate between units 0 and 1; the last eight have a unit
      // each, 2 to 9. With 16 pixels, pixel 7 goes to unit 1 and pixel 8 to unit 2.
      const u32 unit = j < body ? j % 2 : 2 + (j - body);
      for (u32 l = 0; l < 4; ++l) {
        const float x = px[4 * j + l];
        float& lo = want[4 * unit + l];
        float& hi = want[4 * (unit + 10) + l];
        lo = MinPs(x, lo);
        hi = MaxPs(x, hi);
      }
    }
    r.Apply(stats.Data(), row.Data(), count);
    const std::string d = Compare(stats.Data(), want.data(), 320, std::to_string(pixels) + " pixels");
    if (!d.empty()) return d;
    if (!stats.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

std::vector<SCase> MinMaxCases() {
  std::vector<SCase> out;
  out.push_back({"MinMax", "float", [] { return fastfb::BuildMinMaxRecipe(2); },
                 [](const CMvOpRecipe& r) { return CheckMinMax(false, r); }});
  out.push_back({"MinMax", "half", [] { return fastfb::BuildMinMaxRecipe(3); },
                 [](const CMvOpRecipe& r) { return CheckMinMax(true, r); }});
  return out;
}

const CRegister kMinMaxCases(MinMaxCases());

TEST(MinMax, EightPixelsTouchOnlyThePositionalUnits) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildMinMaxRecipe(2));
  float stats[80], init[80];
  fastfb::InitMinMaxRow(stats);
  fastfb::InitMinMaxRow(init);
  alignas(16) float px[32];
  for (u32 i = 0; i < 32; ++i) px[i] = float(i);
  r->Apply(stats, px, 8);
  // With eight pixels there is no body, so units 0 and 1 of the minima and 10 and 11 of the maxima
  // keep their initial values.
  for (u32 i : {0u, 1u, 10u, 11u})
    for (u32 l = 0; l < 4; ++l) EXPECT_EQ(stats[4 * i + l], init[4 * i + l]);
  EXPECT_EQ(stats[8], 0.0f);
  // Unit 12 holds the maximum that belongs to unit 2, the first of the last eight pixels; its lane
  // 3 is the sample with value 3.
  EXPECT_EQ(stats[4 * 12 + 3], 3.0f);
  EXPECT_EQ(fastfb::BuildMinMaxRecipe(1), nullptr);
}

// Bayer split.

std::string CheckBayer(u32 depth, const CMvOpRecipe& r) {
  std::mt19937 rng(61);
  const u32 S = depth == 1 ? 1 : 2;
  const u32 mask = depth == 1 ? 0xFF : fastfb::MaxSampleValue(depth);
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = Units(2 * W, S, 4);
    // A cell takes two samples from either row, so a plane needs half a row's samples.
    const size_t bytes = size_t(count) * 16, cells = bytes / S / 2;
    CBuffer up(bytes, W * S % 64), lo(bytes, 3 * W * S % 64);
    std::vector<std::unique_ptr<CBuffer>> planes;
    u8* dst[3];
    for (u32 p = 0; p < 3; ++p) {
      planes.push_back(std::make_unique<CBuffer>(cells * S, (W + p) * S % 64));
      dst[p] = planes.back()->Data();
    }
    for (size_t i = 0; i < bytes / S; ++i) {
      if (S == 1) {
        up.Data()[i] = u8(rng());
        lo.Data()[i] = u8(rng());
      } else {
        // Random samples are limited to the depth's range before they reach the kernel.
        Put<u16>(up.Data(), i, u16(rng() & mask));
        Put<u16>(lo.Data(), i, u16(rng() & mask));
      }
    }
    const u8* rows[2] = {up.Data(), lo.Data()};
    r.Apply(dst, rows, count);
    auto at = [S](const u8* p, size_t i) { return S == 1 ? u32(p[i]) : u32(Get<u16>(p, i)); };
    for (size_t x = 0; x < cells; ++x) {
      // The samples are widened to u32, so the sum of two 16-bit values and the rounding 1 cannot
      // overflow.
      const u32 want[3] = {at(up.Data(), 2 * x), (at(up.Data(), 2 * x + 1) + at(lo.Data(), 2 * x) + 1) >> 1,
                           at(lo.Data(), 2 * x + 1)};
      for (u32 p = 0; p < 3; ++p)
        if (at(dst[p], x) != want[p])
          return "width " + std::to_string(W) + " cell " + std::to_string(x) + " plane " + std::to_string(p);
    }
    for (auto& b : planes)
      if (!b->GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

std::vector<SCase> BayerCases() {
  std::vector<SCase> out;
  for (u32 depth : {1u, 5u, 8u}) {
    SCase c;
    c.family = "Bayer";
    c.name = "depth" + std::to_string(depth);
    c.build = [depth] { return fastfb::BuildBayerHalfSplitRecipe(depth); };
    c.check = [depth](const CMvOpRecipe& r) { return CheckBayer(depth, r); };
    out.push_back(std::move(c));
  }
  return out;
}

const CRegister kBayerCases(BayerCases());

TEST(Bayer, TheStatedCells) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildBayerHalfSplitRecipe(1));
  alignas(16) u8 up[64] = {10, 20}, lo[64] = {31, 40};
  alignas(16) u8 p0[32], p1[32], p2[32];
  const u8* rows[2] = {up, lo};
  u8* planes[3] = {p0, p1, p2};
  r->Apply(planes, rows, 4);
  EXPECT_EQ(p0[0], 10);
  // The mean of 20 and 31 rounds up: (20 + 31 + 1) >> 1 = 26.
  EXPECT_EQ(p1[0], 26);
  EXPECT_EQ(p2[0], 40);
  r.reset(fastfb::BuildBayerHalfSplitRecipe(8));
  alignas(16) u16 u16up[32] = {4095, 0, 4095, 4095}, u16lo[32] = {0, 4095, 4094, 0};
  alignas(16) u16 q0[16], q1[16], q2[16];
  const u16* rows16[2] = {u16up, u16lo};
  u16* planes16[3] = {q0, q1, q2};
  r->Apply(planes16, rows16, 4);
  EXPECT_EQ(q0[0], 4095);
  EXPECT_EQ(q1[0], 0);
  EXPECT_EQ(q2[0], 4095);
  EXPECT_EQ(q0[1], 4095);
  // The second cell averages 4095 and 4094, and (4095 + 4094 + 1) >> 1 is 4095, so rounding up
  // stays within the range.
  EXPECT_EQ(q1[1], 4095);
  EXPECT_EQ(q2[1], 0);
  EXPECT_EQ(fastfb::BuildBayerHalfSplitRecipe(4), nullptr);
  EXPECT_EQ(fastfb::BuildBayerHalfSplitRecipe(2), nullptr);
}

}  // namespace
