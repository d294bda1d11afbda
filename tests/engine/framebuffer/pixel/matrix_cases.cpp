// Colour matrices (planar and packed, every channel-order pair that moves
// lanes), hue, lightness and saturation, the four-byte luma-chroma decoding
// and the signed power, each against a same-machine reference of its rules
// (the reciprocal estimate taken from this processor) and, where the
// arithmetic is approximate, a bound against double precision.
#include <gtest/gtest.h>

#include "pixel_harness.h"
#include "tinctor/framebuffer/SampleFormat.h"

using namespace pixel_test;

namespace {

// Three rows of three coefficients and an offset. No entry is zero, so a dropped or misplaced term
// shows in the result.
const double kMatrix[3][4] = {{0.2126, 0.7152, 0.0722, 0.01}, {-0.1146, -0.3854, 0.5, 0.5}, {0.5, -0.4542, -0.0458, 0.5}};

// The fused form rounds once, the plain one rounds the product and then the sum. The last bit can
// differ, so a reference has to follow the kernel's choice.
float Mad(bool fused, float a, float b, float c) { return fused ? std::fma(a, b, c) : a * b + c; }

// Checks the three-plane form, or with three false the two-plane form, by recomputing each output
// sample in the kernel's own order of float operations.
std::string CheckPlanar(bool three, const CMvOpRecipe& r) {
  std::mt19937 rng(5);
  float m[3][4];
  for (u32 i = 0; i < 3; ++i)
    for (u32 k = 0; k < 4; ++k) m[i][k] = float(kMatrix[i][k]);
  const bool fused = Fused(r.kernel);
  for (u32 W = 0; W <= 67; ++W) {
    // Units of four floats, rounded up to an even number and at least 2: W = 9 needs 3 units and
    // gets 4, while W = 0 still runs one pair.
    const u32 count = std::max<u32>(2, ((W + 3) / 4 + 1) / 2 * 2);
    const size_t n = size_t(count) * 4;
    // Held by pointer so that the addresses stored in srcs and dsts do not depend on the vectors,
    // which may reallocate as they grow.
    std::vector<std::unique_ptr<CBuffer>> in, out;
    const u8* srcs[3];
    u8* dsts[3];
    for (u32 p = 0; p < 3; ++p) {
      in.push_back(std::make_unique<CBuffer>(n * 4, (W + p) * 4 % 64));
      FillFloats(in.back()->As<float>(), n, rng, -1.0f, 2.0f);
      srcs[p] = in.back()->Data();
      out.push_back(std::make_unique<CBuffer>(n * 4, (W * 3 + p) * 4 % 64));
      dsts[p] = out.back()->Data();
    }
    r.Apply(dsts, srcs, count);
    for (u32 o = 0; o < (three ? 3u : 2u); ++o) {
      // With two outputs the matrix's first row is skipped: plane 0 gets row 1 and plane 1 gets
      // row 2.
      const float* row = m[three ? o : o + 1];
      std::vector<float> want(n);
      for (size_t i = 0; i < n; ++i) {
        const float x0 = Get<float>(srcs[0], i), x1 = Get<float>(srcs[1], i), x2 = Get<float>(srcs[2], i);
        // Float addition is not associative, so the pairing matters: terms 0 and 2 are summed
        // first, then term 1 with the offset, then the two halves.
        want[i] = fused ? std::fma(x0, row[0], x2 * row[2]) + std::fma(x1, row[1], row[3])
                        : (x0 * row[0] + x2 * row[2]) + (x1 * row[1] + row[3]);
      }
      const std::string d = Compare(dsts[o], want.data(), n * 4, "width " + std::to_string(W) + " plane " + std::to_string(o));
      if (!d.empty()) return d;
    }
    for (auto& b : out)
      if (!b->GuardsIntact()) return "guard bytes overwritten";
    (void)Mad;
  }
  return {};
}

// Builds the matrix in memory-lane order, so that one plain 4 x 4 product per pixel stands for any
// pair of channel orders. Each width runs once into a separate buffer and once in place.
std::string CheckPacked(u32 from, u32 to, const CMvOpRecipe& r) {
  std::mt19937 rng(9);
  u32 src[4], dst[4];
  // src[k] and dst[k] become the memory lanes that hold channel k in the source and target orders.
  fastfb::GetOrderLanes(fastfb::RelativeOrder(from, 1), src);
  fastfb::GetOrderLanes(fastfb::RelativeOrder(to, 1), dst);
  float M[4][4] = {};
  for (u32 i = 0; i < 3; ++i) {
    for (u32 k = 0; k < 3; ++k) M[dst[i]][src[k]] = float(kMatrix[i][k]);
    // The offset sits in the column of the source's fourth channel, whose value is replaced by 1.0
    // in q below, so the product adds the offset unscaled.
    M[dst[i]][src[3]] = float(kMatrix[i][3]);
  }
  // This kernel adds the products as (t0 + t2) + (t1 + t3) and the others as (t0 + t1) + (t2 +
  // t3); the rounding differs, so the reference has to know which one ran.
  const bool pairs02 = Name(r.kernel) == "ApplyMatrixPacked_SSE2";
  for (u32 W = 1; W <= 67; ++W) {
    const u32 count = (W + 3) / 4 * 4;
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
      CBuffer in(size_t(count) * 16, W * 4 % 64), out(size_t(count) * 16, W * 12 % 64);
      FillFloats(in.As<float>(), size_t(count) * 4, rng, -1.0f, 2.0f);
      // The expected row is finished before Apply, because the in-place run overwrites the samples
      // it is computed from.
      std::vector<float> want(size_t(count) * 4);
      for (u32 px = 0; px < count; ++px) {
        float q[4];
        for (u32 l = 0; l < 4; ++l) q[l] = l == src[3] ? 1.0f : in.As<float>()[4 * px + l];
        for (u32 j = 0; j < 4; ++j) {
          const float t0 = M[j][0] * q[0], t1 = M[j][1] * q[1], t2 = M[j][2] * q[2], t3 = M[j][3] * q[3];
          want[4 * px + j] = pairs02 ? (t0 + t2) + (t1 + t3) : (t0 + t1) + (t2 + t3);
        }
        // Row dst[3] of M is all zero, so the product left 0 here; the fourth channel is carried
        // over unchanged, neither scaled nor offset.
        want[4 * px + dst[3]] = in.As<float>()[4 * px + src[3]];
      }
      u8* target = inPlace ? in.Data() : out.Data();
      r.Apply(target, in.Data(), count);
      const std::string d = Compare(target, want.data(), want.size() * 4, "width " + std::to_string(W));
      if (!d.empty()) return d;
      if (!in.GuardsIntact() || !out.GuardsIntact()) return "guard bytes overwritten";
    }
  }
  return {};
}

std::vector<SCase> MatrixCases() {
  std::vector<SCase> out;
  for (bool three : {true, false}) {
    SCase c;
    c.family = "Matrix";
    c.name = three ? "planar3" : "planar2";
    // The last argument asks for the two-plane form, hence the negation of three.
    c.build = [three] { return fastfb::BuildColorMatrixRecipe(kMatrix, 1, 1, true, !three); };
    c.check = [three](const CMvOpRecipe& r) { return CheckPlanar(three, r); };
    out.push_back(std::move(c));
  }
  // Order pairs for the packed form; {1, 1} keeps the lanes in place, the others differ between
  // source and target.
  for (auto [from, to] : std::vector<std::pair<u32, u32>>{{1, 1}, {1, 6}, {6, 1}, {2, 4}, {19, 1}, {1, 24}, {8, 13}}) {
    SCase c;
    c.family = "Matrix";
    c.name = "packed_" + std::to_string(from) + "_" + std::to_string(to);
    c.build = [from, to] { return fastfb::BuildColorMatrixRecipe(kMatrix, from, to, false, false); };
    c.check = [from, to](const CMvOpRecipe& r) { return CheckPacked(from, to, r); };
    out.push_back(std::move(c));
  }
  return out;
}

const CRegister kMatrixCases(MatrixCases());

TEST(ColorMatrix, IdentityAndOrderSwap) {
  const double id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // Going from order 1 to order 6 exchanges lanes 0 and 2. Products with 1 and sums with 0 are
  // exact, so the floats can be compared for equality.
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildColorMatrixRecipe(id, 1, 6, false, false));
  alignas(16) float px[16] = {0.1f, 0.2f, 0.3f, 0.5f};
  r->Apply(px, px, 4);
  EXPECT_EQ(px[0], 0.3f);
  EXPECT_EQ(px[1], 0.2f);
  EXPECT_EQ(px[2], 0.1f);
  EXPECT_EQ(px[3], 0.5f);
  const double offset[3][4] = {{1, 0, 0, 0.5}, {0, 1, 0, 0.5}, {0, 0, 1, 0.5}};
  r.reset(fastfb::BuildColorMatrixRecipe(offset, 1, 1, false, false));
  // 3.0 becomes 3.5, so nothing is clamped to 1, and the fourth sample stays 0 because the offsets
  // apply to the first three channels.
  alignas(16) float q[16] = {0.0f, 0.25f, 3.0f, 0.0f};
  r->Apply(q, q, 4);
  EXPECT_EQ(q[0], 0.5f);
  EXPECT_EQ(q[1], 0.75f);
  EXPECT_EQ(q[2], 3.5f);
  EXPECT_EQ(q[3], 0.0f);
}

// Hue model.

float RefinedRcp(bool fused, float d) {
  // One Newton step, 2 * x0 - d * x0 * x0, which roughly squares the relative error: for d = 4 an
  // estimate of 0.24 becomes 0.48 - 0.2304 = 0.2496. Both forms compute d * x0 first, as the bits
  // depend on it.
  const float x0 = Rcp(d);
  return fused ? std::fma(-(d * x0), x0, x0 + x0) : (x0 + x0) - (d * x0) * x0;
}

// Follows the kernel's arithmetic step by step to get hue in turns, lightness and saturation.
// CheckHue compares the results bit for bit, so reordering an expression here can break the match.
void HueReference(bool fused, float r, float g, float b, float out[3]) {
  // With a NaN operand the comparison is false and the second argument is returned, so the order
  // of arguments decides what a NaN turns into.
  auto mn_ = [](float a, float c) { return a < c ? a : c; };
  auto mx_ = [](float a, float c) { return a > c ? a : c; };
  // The clamp to [0, 1] touches the extremes alone; the hue below still compares and subtracts the
  // raw channels. A red of 1.1 gives mx = 1, which is not equal to r.
  const float mx = mn_(mx_(mx_(mx_(r, g), b), 0.0f), 1.0f);
  const float mn = mn_(mx_(mn_(mn_(r, g), b), 0.0f), 1.0f);
  const float sum = mx + mn, diff = mx - mn;
  float two;
  // The bits are those of 2.0f plus four steps of its last place, about 2.00000095. For white, sum
  // is 2 and two - sum stays above zero, so s is 0 times a finite number and not a NaN.
  const u32 twoBits = 0x40000004u;
  std::memcpy(&two, &twoBits, 4);
  const float s = sum > 1.0f ? diff * RefinedRcp(fused, two - sum) : diff > 1e-10f ? diff * RefinedRcp(fused, sum) : 0.0f;
  // For a grey diff is 0 and this reciprocal is of no use; s is 0 then, and the last step for h
  // replaces the hue by 0.
  const float k = RefinedRcp(fused, 6.0f * diff);
  float h = mx == r ? (g - b) * k : mx == g ? Mad(fused, b - r, k, 1.0f / 3.0f) : Mad(fused, r - g, k, 2.0f / 3.0f);
  // Subtracting the floor wraps a negative hue into [0, 1): magenta gives -1/6 and becomes 5/6.
  // The s != s test lets a NaN saturation keep the computed hue instead of forcing 0.
  h = (s > 0.0f || s != s) ? h - std::floor(h) : 0.0f;
  out[0] = h;
  out[1] = sum * 0.5f;
  out[2] = s;
}

// Independent double-precision HSL of samples in [0, 1].
void HslDouble(double r, double g, double b, double out[3]) {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), sum = mx + mn, diff = mx - mn;
  out[1] = sum / 2;
  out[2] = diff <= 1e-10 ? 0 : sum > 1 ? diff / (2 - sum) : diff / sum;
  double h = 0;
  if (out[2] > 0) {
    if (mx == r)
      h = (g - b) / (6 * diff);
    else if (mx == g)
      h = (b - r) / (6 * diff) + 1.0 / 3;
    else
      h = (r - g) / (6 * diff) + 2.0 / 3;
    h -= std::floor(h);
  }
  out[0] = h;
}

// Checks twice: the bits against HueReference for each sample, then the accuracy against
// HslDouble. The inputs reach from -0.2 to 1.2 so that the clamping is exercised as well.
std::string CheckHue(bool light, const CMvOpRecipe& r) {
  std::mt19937 rng(11);
  const bool fused = Fused(r.kernel);
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = std::max<u32>(2, ((W + 3) / 4 + 1) / 2 * 2);
    const size_t n = size_t(count) * 4;
    std::vector<std::unique_ptr<CBuffer>> in, out;
    const u8* srcs[3];
    u8* dsts[3];
    for (u32 p = 0; p < 3; ++p) {
      in.push_back(std::make_unique<CBuffer>(n * 4, (W + 2 * p) * 4 % 64));
      FillFloats(in.back()->As<float>(), n, rng, -0.2f, 1.2f);
      srcs[p] = in.back()->Data();
      out.push_back(std::make_unique<CBuffer>(n * 4, (W * 5 + p) * 4 % 64));
      dsts[p] = out.back()->Data();
    }
    // Greys, equal channels and the exact corners too.
    if (n >= 8)
      for (u32 p = 0; p < 3; ++p) {
        // Across the three planes these four samples are a mid grey, pure red, magenta, and a blue
        // whose red and green are both 0.25.
        Put<float>(in[p]->Data(), 0, 0.5f);
        Put<float>(in[p]->Data(), 1, p == 0 ? 1.0f : 0.0f);
        Put<float>(in[p]->Data(), 2, p == 1 ? 0.0f : 1.0f);
        Put<float>(in[p]->Data(), 3, p == 2 ? 1.0f : 0.25f);
      }
    r.Apply(dsts, srcs, count);
    for (size_t i = 0; i < n; ++i) {
      float want[3];
      const float R = Get<float>(srcs[0], i), G = Get<float>(srcs[1], i), B = Get<float>(srcs[2], i);
      HueReference(fused, R, G, B, want);
      // Without light the kernel writes two planes, hue and saturation, so saturation is read from
      // plane 1 and the missing lightness is filled in from the reference.
      const float got[3] = {Get<float>(dsts[0], i), light ? Get<float>(dsts[1], i) : want[1], Get<float>(dsts[light ? 2 : 1], i)};
      for (u32 k = 0; k < 3; ++k)
        if (std::memcmp(&got[k], &want[k], 4) != 0) {
          std::ostringstream os;
          os << "width " << W << " sample " << i << " channel " << k << ": " << got[k] << ", expected " << want[k];
          return os.str();
        }
      // The accuracy of the refined reciprocal against double precision,
      // for samples inside [0, 1] away from the hue's wrap.
      if (R >= 0 && R <= 1 && G >= 0 && G <= 1 && B >= 0 && B <= 1) {
        double exact[3];
        HslDouble(R, G, B, exact);
        for (u32 k = 0; k < 3; ++k) {
          double e = std::fabs(double(got[k]) - exact[k]);
          // Hue is cyclic: 0.99999 and 0.00001 are 0.00002 apart, not 0.99998.
          if (k == 0) e = std::min(e, 1.0 - e);
          if (e > 2e-5) {
            std::ostringstream os;
            os << "(" << R << ", " << G << ", " << B << ") channel " << k << ": " << got[k] << " against " << exact[k];
            return os.str();
          }
        }
      }
    }
    for (auto& b : out)
      if (!b->GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

// The first and last bytes work as inverted luma and a common scale, with 128 as zero chroma. 255
// * 255 * 1.53787e-05 is about 1, so {0, 128, 128, 255} gives 1.0 in three channels. Nothing is
// clamped: {0, 128, 0, 255} gives about 1.70 in d[0].
void YccReference(const u8* s, float* d) {
  const float y = float(255 - s[0]), cb = float(s[1] - 128), cr = float(s[2] - 128), w = float(s[3]) * 1.53787e-05f;
  d[0] = w * (y - 1.402f * cr);
  d[1] = w * ((y + 0.34414f * cb) + 0.71414f * cr);
  d[2] = w * (y - 1.772f * cb);
  d[3] = 1.0f;
}

std::string CheckYcc(const CMvOpRecipe& r) {
  std::mt19937 rng(13);
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = std::max<u32>(2, ((W + 3) / 4 + 1) / 2 * 2);
    // Each input unit holds four 4-byte pixels and expands to sixteen floats, so the output is
    // four times as large.
    CBuffer in(size_t(count) * 16, W * 4 % 64), out(size_t(count) * 64, W * 16 % 64);
    FillRandom(in.Data(), size_t(count) * 16, rng);
    r.Apply(out.Data(), in.Data(), count);
    std::vector<float> want(size_t(count) * 16);
    for (size_t px = 0; px < size_t(count) * 4; ++px) YccReference(in.Data() + 4 * px, &want[4 * px]);
    const std::string d = Compare(out.Data(), want.data(), want.size() * 4, "width " + std::to_string(W));
    if (!d.empty()) return d;
    if (!out.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

std::vector<SCase> HueCases() {
  std::vector<SCase> out;
  // Code 7 writes hue, lightness and saturation; code 11 leaves out lightness. Code 1, added after
  // the loop, takes packed bytes and has its own check.
  for (u32 code : {7u, 11u}) {
    SCase c;
    c.family = "Hue";
    c.name = "code" + std::to_string(code);
    c.build = [code] { return fastfb::BuildHueModelRecipe(code); };
    c.check = [code](const CMvOpRecipe& r) { return CheckHue(code == 7, r); };
    out.push_back(std::move(c));
  }
  SCase y;
  y.family = "Hue";
  y.name = "code1";
  y.build = [] { return fastfb::BuildHueModelRecipe(1); };
  y.check = CheckYcc;
  out.push_back(std::move(y));
  return out;
}

const CRegister kHueCases(HueCases());

TEST(HueModel, TheStatedColours) {
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildHueModelRecipe(7));
  // The samples are red, a pale red, mid grey, black, blue and magenta, followed by two
  // zero-filled ones that complete the second unit.
  alignas(16) float R[8] = {1, 1, 0.5f, 0, 0, 1}, G[8] = {0, 0.5f, 0.5f, 0, 0, 0}, B[8] = {0, 0.5f, 0.5f, 0, 1, 1};
  alignas(16) float H[8], L[8], S[8];
  const void* src[3] = {R, G, B};
  void* dst[3] = {H, L, S};
  r->Apply(dst, src, 2);
  EXPECT_NEAR(H[0], 0.0f, 1e-6);
  EXPECT_NEAR(L[0], 0.5f, 1e-6);
  EXPECT_NEAR(S[0], 1.0f, 1e-5);
  // The pale red has sum 1.5 and diff 0.5, and the divisor is the slightly enlarged 2 minus 1.5,
  // hence 0.500001.
  EXPECT_NEAR(S[1], 0.5 / 0.500001, 1e-5);
  EXPECT_EQ(S[2], 0.0f);
  EXPECT_EQ(H[2], 0.0f);
  EXPECT_EQ(L[2], 0.5f);
  EXPECT_EQ(S[3], 0.0f);
  EXPECT_EQ(H[3], 0.0f);
  EXPECT_NEAR(H[4], 2.0 / 3, 1e-6);
  EXPECT_NEAR(H[5], 5.0 / 6, 1e-5);
  EXPECT_EQ(fastfb::BuildHueModelRecipe(2), nullptr);
  r.reset(fastfb::BuildHueModelRecipe(1));
  // The first pixel has a last byte of 0, which scales its colour to 0 whatever the other bytes
  // are; the fourth output is still 1.
  alignas(16) u8 px[32] = {9, 9, 9, 0, 255, 128, 128, 255, 0, 128, 128, 255};
  alignas(16) float out[32];
  r->Apply(out, px, 2);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[3], 1.0f);
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_NEAR(out[8], 1.0f, 1e-4);
  EXPECT_NEAR(out[9], 1.0f, 1e-4);
  EXPECT_NEAR(out[10], 1.0f, 1e-4);
}

// Signed power.

float PowerReference(bool fused, float x, float p) {
  auto madd = [fused](float a, float b, float c) { return fused ? std::fma(a, b, c) : a * b + c; };
  u32 xb;
  std::memcpy(&xb, &x, 4);
  const u32 s = xb & 0x80000000u;
  float ax;
  const u32 absBits = xb & 0x7FFFFFFFu;
  std::memcpy(&ax, &absBits, 4);
  // Zero, subnormals and NaN are raised to the smallest normal float, which keeps the exponent and
  // mantissa split below valid. Zero therefore counts as 2^-126.
  const float a = ax > 1.17549435e-38f ? ax : 1.17549435e-38f;
  u32 ab;
  std::memcpy(&ab, &a, 4);
  const float e = float(int(ab >> 23) - 127);
  // Keeps the mantissa and sets the exponent field to 127, so m is in [1, 2) and a equals m * 2^e.
  const u32 mb = (ab & 0x807FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &mb, 4);
  // u = 2 * (m - 1) / (m + 1) is the leading term of ln(m); P / Q supplies the rest and the factor
  // 1.44269502 turns it into log2.
  const float t = m - 1.0f, u = (t + t) * Rcp(m + 1.0f), v = u * u;
  const float P = madd(madd(-0.789580286f, v, 16.3866653f), v, -64.1409988f);
  const float Q = madd(madd(-35.6722794f, v, 312.093781f), v, -769.691956f);
  const float L = e + 1.44269502f * (u + ((u * v) * P) * Rcp(Q));
  float y = L * p;
  // This saturation keeps n in -127..127, so n + 127 fits the eight exponent bits. At the lower
  // end the field is 0 and the result becomes a signed zero.
  y = y < 127.499992f ? y : 127.499992f;
  y = y > -127.499992f ? y : -127.499992f;
  const float yh = y + 0.5f;
  // Rounds y to a nearby integer: the cast truncates towards zero, so 1 is taken off when yh is
  // not positive. y = 2.7 gives 3 and f = -0.3; y = -0.7 gives -1 and f = 0.3.
  const int n = int(yh) - (yh <= 0.0f ? 1 : 0);
  const float f = y - float(n), w = f * f;
  const float R = f * madd(madd(0.0230933484f, w, 20.2020664f), w, 1513.90686f);
  // 2^f as 1 + 2R / (Q - R), with f within half a unit of zero.
  const float E = 1.0f + (R + R) * Rcp(madd(233.184204f, w, 4368.21143f) - R);
  // The exponent field and the sign of x are joined in one factor, so the multiplication applies
  // both.
  const u32 scaleBits = (u32(n + 127) << 23) | s;
  float scale;
  std::memcpy(&scale, &scaleBits, 4);
  return E * scale;
}

// exps is indexed by memory lane, not by channel; the caller does the reordering.
std::string CheckPower(const float exps[4], const CMvOpRecipe& r) {
  std::mt19937 rng(17);
  const bool fused = Fused(r.kernel);
  for (u32 W = 0; W <= 67; ++W) {
    const u32 count = std::max<u32>(2, (W + 1) / 2 * 2);
    CBuffer in(size_t(count) * 16, W * 4 % 64), out(size_t(count) * 16, W * 8 % 64);
    FillFloats(in.As<float>(), size_t(count) * 4, rng, -4.0f, 4.0f);
    if (count >= 2) {
      // Both zeros, a large value and a tiny negative one reach the floor, the sign handling and,
      // with a large enough exponent, the saturation: log2(1e30) is about 99.7, so a power of 2.2
      // exceeds 127.5.
      in.As<float>()[0] = 0.0f;
      in.As<float>()[1] = -0.0f;
      in.As<float>()[2] = 1e30f;
      in.As<float>()[3] = -1e-30f;
    }
    r.Apply(out.Data(), in.Data(), count);
    for (size_t i = 0; i < size_t(count) * 4; ++i) {
      const float x = in.As<float>()[i], want = PowerReference(fused, x, exps[i & 3]), got = out.As<float>()[i];
      if (std::memcmp(&got, &want, 4) != 0) {
        std::ostringstream os;
        os << "width " << W << " sample " << i << " (" << x << "^" << exps[i & 3] << "): " << got << ", expected " << want;
        return os.str();
      }
    }
    if (!out.GuardsIntact()) return "guard bytes overwritten";
  }
  return {};
}

std::vector<SCase> PowerCases() {
  std::vector<SCase> out;
  for (u32 order : {1u, 6u, 19u}) {
    SCase c;
    c.family = "Power";
    c.name = "order" + std::to_string(order);
    const float p[4] = {2.2f, 0.45f, 1.0f, 3.0f};
    // The capture copies the array p, so the lambdas stay usable after this function returns. The
    // fourth exponent is passed as its bit pattern.
    c.build = [order, p] {
      u32 bits;
      std::memcpy(&bits, &p[3], 4);
      return fastfb::BuildPowerRecipe(order, p[0], p[1], p[2], bits);
    };
    c.check = [order, p](const CMvOpRecipe& r) {
      u32 lanes[4];
      fastfb::GetOrderLanes(fastfb::RelativeOrder(order, 1), lanes);
      float byLane[4];
      // Moves the exponents from channel order to memory order, which is how CheckPower looks them
      // up.
      for (u32 k = 0; k < 4; ++k) byLane[lanes[k]] = p[k];
      return CheckPower(byLane, r);
    };
    out.push_back(std::move(c));
  }
  return out;
}

const CRegister kPowerCases(PowerCases());

// The approximation against std::pow: relative error within 1e-3 x max(1, |p|)
// for |x| in [1e-6, 1e6] and p in [-3, 3], the outputs within the saturation.
TEST(Power, ApproximatesThePowerWithinTheStatedBound) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> lx(-13.8f, 13.8f), pe(-3.0f, 3.0f);
  double worst = 0;
  for (int t = 0; t < 4000; ++t) {
    const float p = pe(rng), x = std::exp(lx(rng)) * (t & 1 ? -1.0f : 1.0f);
    // The exponents are fixed at build time, so each sample needs a new recipe. The fourth one is
    // 0, but only lane 0 is read back.
    std::unique_ptr<CMvOpRecipe> r(fastfb::BuildPowerRecipe(1, p, p, p, 0));
    alignas(16) float v[8] = {x, x, x, x, x, x, x, x};
    r->Apply(v, v, 2);
    const double exact = std::copysign(std::pow(std::fabs(double(x)), double(p)), double(x));
    if (std::fabs(exact) > 1e38 || std::fabs(exact) < 1e-37) continue;
    // The logarithm is multiplied by p, and so is its error; dividing by |p| when it exceeds 1
    // allows for that.
    const double rel = std::fabs(v[0] / exact - 1) / std::max(1.0, double(std::fabs(p)));
    worst = std::max(worst, rel);
  }
  EXPECT_LT(worst, 1e-3);
  // A failed EXPECT does not leave the test, so the worst error is recorded in that case too.
  RecordProperty("worstRelativeError", std::to_string(worst));
}

TEST(Power, TheStatedValues) {
  // The exponents are 1, 0, 2 and, given as bits, 1.0. The sign of the base is kept, so -5 to the
  // power 0 is -1 and -3 squared is -9, while 0 comes out as the smallest normal float.
  std::unique_ptr<CMvOpRecipe> r(fastfb::BuildPowerRecipe(1, 1.0f, 0.0f, 2.0f, 0x3F800000u));
  alignas(16) float v[8] = {0.75f, -5.0f, -3.0f, 0.0f};
  r->Apply(v, v, 2);
  EXPECT_NEAR(v[0], 0.75f, 1e-3);
  EXPECT_NEAR(v[1], -1.0f, 1e-3);
  EXPECT_NEAR(v[2], -9.0f, 9e-3);
  EXPECT_NEAR(v[3], 1.18e-38f, 1e-40);
  EXPECT_GT(v[3], 0.0f);
  // Canonical channel 3 first in memory: its exponent (from its bits) meets
  // the first float of each pixel.
  u32 lanes[4];
  // Searches the orders for one that stores channel 3 in lane 0; 0 means none was found, which the
  // assertion below turns into a failure.
  u32 alphaFirst = 0;
  for (u32 order = 1; order <= 24 && !alphaFirst; ++order)
    if (fastfb::GetOrderLanes(fastfb::RelativeOrder(order, 1), lanes) == 4 && lanes[3] == 0) alphaFirst = order;
  ASSERT_NE(alphaFirst, 0u);
  const float two = 2.0f;
  u32 bits;
  std::memcpy(&bits, &two, 4);
  r.reset(fastfb::BuildPowerRecipe(alphaFirst, 1.0f, 1.0f, 1.0f, bits));
  alignas(16) float w[8] = {3.0f, 3.0f, 3.0f, 3.0f};
  r->Apply(w, w, 2);
  EXPECT_NEAR(w[0], 9.0f, 1e-2);
  EXPECT_NEAR(w[1], 3.0f, 1e-2);
}

}  // namespace
