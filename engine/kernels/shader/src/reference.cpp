// The scalar reference of every shader entry: pixel by pixel, component by
// component, with the member traits that decide last-bit results (floor by
// conversion, fused multiply-adds, summation order). The approximate
// reciprocal is the processor's own, so results compare bit for bit on the
// machine that runs them.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tinctor/kernels/shader/shader_registry.h"

namespace Tinctor {
namespace {

float Bits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
std::uint32_t U(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Floor and truncation on the bits: exact whatever the rounding mode and
// whether or not the compiler inlines the library's (which, called, can
// give -0.0 under rounding toward minus infinity).
float Trunc(float v) {
  // Works on the biased exponent e. For 5.75, e is 129, so the fraction mask 0x007FFFFF moves
  // right by 2 and clearing the bits left under it gives 5.0.
  const std::uint32_t u = U(v);
  const std::uint32_t e = (u >> 23) & 0xFFu;
  if (e == 0xFFu) return (u & 0x007FFFFFu) ? Bits(u | 0x00400000u) : v;  // NaN quietened
  // From 2^23 upwards a float has no fraction bits, so the value is already whole. The test must
  // also come before the last line, where e - 127 would grow into a shift count past the mask.
  if (e >= 127 + 23) return v;
  if (e < 127) return Bits(u & 0x80000000u);  // |v| < 1: zero of v's sign
  return Bits(u & ~(0x007FFFFFu >> (e - 127)));
}
// Steps down by one only for a negative value that lost a fraction: -2.5 truncates to -2 and
// becomes -3, and -0.25 truncates to -0.0 and becomes -1. A whole negative value and -0.0 come
// back unchanged.
float FloorExact(float v) {
  const float t = Trunc(v);
  if (t != t) return t;
  // t - 1 is an integer below 2^23 in magnitude: exact in every mode.
  return (U(v) >> 31) && t != v ? t - 1.0f : t;
}

// Carries the traits into the helpers whose last bits depend on them. It holds a reference, so the
// traits must outlive it.
struct Ctx {
  const SShaderTraits& t;
  // The fused form rounds once, the plain form after the product and again after the sum. The
  // plain form must stay two roundings, or it no longer stands for the members without fusion.
  float Mad(float a, float b, float c) const { return t.fused ? std::fma(a, b, c) : a * b + c; }
  float Floor(float v) const {
    // The conversion path is a true floor only while the mode rounds toward minus infinity. Under
    // rounding to nearest, 1.75 gives 2, and the fraction entries built on it then give -0.25.
    if (!t.floorByConversion) return FloorExact(v);
    // cvtps2dq under the current rounding mode, then back to float
    if (std::isnan(v)) return -2147483648.0f;
    // nearbyint follows the current rounding mode, as the conversion instruction does; std::floor
    // or std::round would ignore it.
    const float r = std::nearbyint(v);
    // The instruction answers NaN and out-of-range input with the integer 0x80000000, which is
    // -2147483648 as a float. Testing first also avoids a C++ cast that would be undefined for
    // such values.
    if (r >= 2147483648.0f || r < -2147483648.0f) return -2147483648.0f;
    // The trip through an integer loses the sign of zero: -0.25 under rounding to nearest becomes
    // +0.0, not -0.0.
    return static_cast<float>(static_cast<std::int32_t>(r));
  }
};

// Max and Min return b when the operands are equal or either is NaN, which is the rule of maxps
// and minps. Operand order therefore matters, and std::max or std::min would not be a drop-in
// replacement.
float Max(float a, float b) { return a > b ? a : b; }
float Min(float a, float b) { return a < b ? a : b; }
float Abs(float a) { return Bits(U(a) & 0x7FFFFFFFu); }
// Flips the sign bit alone, so 0.0 becomes -0.0 and a NaN keeps its payload. Computing 0 - a would
// do neither reliably.
float Neg(float a) { return Bits(U(a) ^ 0x80000000u); }
// NaN saturates to 0, because Max returns its second operand for it. Swapping the arguments of Max
// would let the NaN through.
float Sat(float a) { return Min(Max(a, 0.0f), 1.0f); }
float Rcp(float a) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(a))); }
// A NaN operand fails a < b, so Sge gives 1 and Slt gives 0. The two stay complementary for every
// input.
float Sge(float a, float b) { return a < b ? 0.0f : 1.0f; }
float Slt(float a, float b) { return a < b ? 1.0f : 0.0f; }
// Takes c when a is zero or more, -0.0 included, and b when a is negative or NaN.
float Sel(float a, float b, float c) { return 0.0f <= a ? c : b; }
// The first operand is the weight of b: a = 0.25, b = 8, c = 4 gives 0.75 * 4 + 2 = 5. With fusion
// only t * c is fused; p has already been rounded, and swapping the two products would change last
// bits.
float Lerp(const Ctx& x, float a, float b, float c) {
  const float t = 1.0f - a;
  const float p = a * b;
  return x.t.fused ? std::fma(t, c, p) : p + t * c;
}

// Splits v into exponent e and mantissa m, approximates the logarithm of m with a rational
// function and adds e. For v = 8, e is 3 and m is 1, so s is 0 and the result is 3.
float Log2(const Ctx& x, float v) {
  // Raises zero, negative, denormal and NaN input to the smallest normal float, so they all give
  // -126. It also guarantees a clear sign bit, which the exponent shift on the next line relies
  // on.
  v = Max(v, Bits(0x00800000u));
  const float e = static_cast<float>(static_cast<std::int32_t>(U(v) >> 23) - 127);
  const float m = Bits((U(v) & 0x807FFFFFu) | U(1.0f));
  // With t = (m - 1) / (m + 1), the natural logarithm of m is 2t plus higher odd powers of t. The
  // quotient uses the approximate reciprocal, so a real division here would change the bits.
  const float t = (m - 1.0f) * Rcp(m + 1.0f);
  const float s = t + t;
  const float z = s * s;
  const float p = x.Mad(x.Mad(-0.789580286f, z, 16.3866653f), z, -64.1409988f);
  const float q = x.Mad(x.Mad(-35.6722794f, z, 312.093781f), z, -769.691956f);
  // This is the higher-order part, s * z * p / q. The grouping of the products fixes the rounding,
  // and the two multiply-adds after it scale both parts to base 2 before e joins.
  const float r = ((z * p) * Rcp(q)) * s;
  return x.Mad(r, 1.44269502f, x.Mad(s, 1.44269502f, e));
}

// Computes 2^(b * log2(a)) by splitting the exponent y into an integer i and a rest f of at most
// about one half. For y = 3.2, t is 3.7, i is 3 and f is 0.2.
float Pow(const Ctx& x, float a, float b) {
  float y = b * Log2(x, a);
  // The clamp keeps i + 127 inside the exponent field: the top gives i = 127 and field 254, the
  // bottom gives i = -127 and field 0, so scale is 0. A NaN y ends at the upper bound, since Min
  // returns its second operand.
  y = Min(y, 127.499992f);
  y = Max(y, -127.499992f);
  const float t = y + 0.5f;
  std::int32_t i = static_cast<std::int32_t>(t);
  // The cast truncates toward zero, so values of t at or below zero need one more step down. For y
  // = -1.2, t is -0.7 and the cast gives 0; i becomes -1 and f about -0.2. At t = 0, i is -1 and f
  // is 0.5, which is still a valid split.
  if (t <= 0.0f) i -= 1;
  const float f = y - static_cast<float>(i);
  const float z = f * f;
  const float p = f * x.Mad(x.Mad(0.0230933484f, z, 20.2020664f), z, 1513.90686f);
  const float q = x.Mad(233.184204f, z, 4368.21143f);
  // Builds 2^i directly in the exponent bits. A base that is zero, negative or NaN gets scale 0
  // and so the result 0, even when b is 0.
  const float scale = a > 0.0f ? Bits(static_cast<std::uint32_t>(i + 127) << 23) : 0.0f;
  // Here 2^f is 1 + 2p / (q - p), and g is the part after the 1. The fused form adds the 1 as g *
  // scale + scale with one rounding, the other rounds 1 + g first.
  const float g = (p * Rcp(q - p)) * 2.0f;
  if (x.t.fused) return std::fma(g, scale, scale);
  return (1.0f + g) * scale;
}

// Dot products of one pixel in the member's order.
float Dot3Broadcast(const Ctx& x, const float* a, const float* b) {
  const float px = a[0] * b[0], py = a[1] * b[1], pz = a[2] * b[2];
  // The orders give different results. With products px = 1e8, py = 1 and pz = -1e8, Shuffle gives
  // 1, while the other two lose the 1 against 1e8 and give 0. The added 0.0f terms matter too:
  // they can turn a sum of negative zeros into +0.0.
  switch (x.t.dotOrder) {
    case EShaderDotOrder::Shuffle: return (px + pz) + py;
    case EShaderDotOrder::HorizontalAdd: return (0.0f + px) + (py + pz);
    default: return (px + py) + (pz + 0.0f);
  }
}
// Kind 4 is the full four-component product and has one order for all traits. Kind 3 leaves out w,
// and the remaining kind adds b[3] as if a[3] were 1.
float DotComponent(const Ctx& x, int kind, const float* a, const float* b) {
  const float px = a[0] * b[0], py = a[1] * b[1], pz = a[2] * b[2], pw = a[3] * b[3];
  const EShaderDotOrder o = x.t.dotOrder;
  if (kind == 4) return (px + py) + (pz + pw);
  if (kind == 3) {
    // Adds in another sequence than Dot3Broadcast does for the same trait, so the two functions
    // can differ in the last bit and can't share code.
    if (o == EShaderDotOrder::Shuffle) return py + (pz + px);
    if (o == EShaderDotOrder::HorizontalAdd) return px + (py + pz);
    return (px + py) + (pz + 0.0f);
  }
  if (o == EShaderDotOrder::Shuffle) return (py + (pz + px)) + b[3];
  if (o == EShaderDotOrder::HorizontalAdd) return (b[3] + px) + (py + pz);
  return (px + py) + (pz + 1.0f * b[3]);
}

// Takes rowStride[0] as a byte count; the row-linear case below reads the same field as a shift
// count. The 64-bit arithmetic keeps large offsets from overflowing an int.
const char* TexelAt(const SShaderTextureUnit* u, std::int64_t ix, std::int64_t iy, int bytes) {
  return reinterpret_cast<const char*>(u->data) + ix * bytes + iy * std::int64_t{u->rowStride[0]};
}
// Finds the start of a run of eight texels from the first pixel's coordinates alone. With width 20
// and x = 15 the start moves back to 12, so texels 12 to 19 stay within the row. Widths below 8
// start at 0, and the callers then limit the index themselves.
const float* RowStart(const SShaderTextureUnit* u, const float* a, int bytes) {
  const float x = Min(Max(a[0], 0.0f), Max(u->width[0] - 8.0f, 0.0f));
  const float y = Min(Max(a[1], 0.0f), Max(u->maxNearestY[0], 0.0f));
  return reinterpret_cast<const float*>(TexelAt(u, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), bytes));
}
// Coordinates are in texels, not scaled by the texture size, and the cast drops their fraction. A
// NaN coordinate becomes 0 through Max.
const float* Nearest(const SShaderTextureUnit* u, const float* p, int bytes) {
  const float x = Min(Max(p[0], 0.0f), u->maxNearestX[0]);
  const float y = Min(Max(p[1], 0.0f), u->maxNearestY[0]);
  return reinterpret_cast<const float*>(TexelAt(u, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), bytes));
}
// Turns a normalized coordinate into the lower texel i and the weight f of the next one. Texel
// centres lie at half positions, hence the -0.5: c = 0.5 with n = 4 gives u = 1.5, i = 1 and f =
// 0.5. The samplers read texel i + 1 even when f is 0, so m has to keep that texel readable.
void Axis(const Ctx& x, float c, float n, float m, std::int64_t& i, float& f) {
  float u = x.t.fused ? std::fma(c, n, -0.5f) : c * n - 0.5f;
  u = Min(Max(u, 0.0f), m);
  const float tr = Trunc(u);
  i = static_cast<std::int64_t>(tr);
  f = u - tr;
}
float Ip(const Ctx& x, float t0, float t1, float f) { return x.Mad(t1 - t0, f, t0); }

}  // namespace

// Operands hold eight pixels of four floats. The switch builds the result in out and sets flags,
// and only the code after it writes acc and dst. That order lets dst share memory with an operand
// and lets rules read the old accumulator while out fills.
void ShaderOpReference(std::uint32_t pos, const SShaderTraits& traits, const SShaderCall& call, float* acc) {
  const Ctx x{traits};
  const float* a = call.a;
  const float* b = call.b;
  const float* c = call.c;
  const SShaderTextureUnit* u = call.unit;
  float out[32];
  // kReg copies all 32 floats to dst; kComp writes only the first component of each pixel and
  // leaves the other three as they were.
  enum { kReg, kComp, kNone } dstKind = kReg;
  bool toAcc = false, toAccComp = false, toDst = true;

  auto perComponent = [&](auto f) {
    for (int i = 0; i < 32; ++i) out[i] = f(i);
  };
  // Fills only out[4 * k]. The other lanes of out stay unset, so this lambda also switches dstKind
  // to keep them from being copied.
  auto perPixel = [&](auto f) {
    for (int k = 0; k < 8; ++k) out[4 * k] = f(k);
    dstKind = kComp;
  };
  const float* accIn = acc;  // vector view
  // Component entries pack one value per pixel, so pixel k is at acc[k] here but at index 4 * k in
  // operands and out.
  float accC[8];             // component view, read before anything is written
  std::memcpy(accC, acc, sizeof accC);

  switch (pos) {
    case kShaderOpSampleLinear1D:
    case kShaderOpSampleRowLinear2D:
    case kShaderOpSampleTrilinear3D: {
      for (int k = 0; k < 8; ++k) {
        const char* base = reinterpret_cast<const char*>(u->data);
        std::int64_t iu, iv = 0, iw = 0;
        float fu, fv = 0, fw = 0;
        if (pos == kShaderOpSampleLinear1D) {
          Axis(x, a[4 * k], u->width[0], u->maxLinearX[0], iu, fu);
          const float* t0 = reinterpret_cast<const float*>(base + iu * 16);
          for (int ch = 0; ch < 4; ++ch) out[4 * k + ch] = Ip(x, t0[ch], t0[4 + ch], fu);
        } else if (pos == kShaderOpSampleRowLinear2D) {
          Axis(x, a[4 * k], u->width[0], u->maxLinearX[0], iu, fu);
          // The row is picked without filtering and without the half-texel shift used along x: the
          // scaled coordinate is clamped and its fraction dropped.
          const float r = Trunc(Min(Max(a[4 * k + 1] * u->height[0], 0.0f), u->maxNearestY[0]));
          // rowStride[0] is a shift count here: with a value of 6, row 3 starts 3 << 6 = 192 bytes
          // in. The mask keeps the count within the 64-bit range.
          const float* t0 = reinterpret_cast<const float*>(
              base + iu * 16 + static_cast<std::int64_t>(static_cast<std::uint64_t>(r) << (u->rowStride[0] & 63)));
          for (int ch = 0; ch < 4; ++ch) out[4 * k + ch] = Ip(x, t0[ch], t0[4 + ch], fu);
        } else {
          Axis(x, a[4 * k], u->width[0], u->maxLinearX[0], iu, fu);
          Axis(x, a[4 * k + 1], u->height[0], u->maxLinearY[0], iv, fv);
          Axis(x, a[4 * k + 2], u->depth[0], u->maxLinearZ[0], iw, fw);
          // Row and slice offsets are summed as floats and counted in texels. With width 4, areaWH
          // 16, iv = 2 and iw = 1 this gives 8 + 16 = 24 texels, so p moves 384 bytes beyond
          // column iu.
          const float rest = Trunc(static_cast<float>(iv) * u->width[0] + static_cast<float>(iw) * u->areaWH[0]);
          const char* p = base + (iu + static_cast<std::int64_t>(rest)) * 16;
          const std::int64_t row = u->rowStride3D[0], slice = u->sliceStride[0];
          auto T = [&](std::int64_t off, int ch) { return reinterpret_cast<const float*>(p + off)[ch]; };
          for (int ch = 0; ch < 4; ++ch) {
            // Filters along x, then y, then z; another axis order would round differently. In the
            // names the first digit is the row step and the second the slice step.
            const float x00 = Ip(x, T(0, ch), T(16, ch), fu);
            const float x01 = Ip(x, T(slice, ch), T(slice + 16, ch), fu);
            const float x10 = Ip(x, T(row, ch), T(row + 16, ch), fu);
            const float x11 = Ip(x, T(row + slice, ch), T(row + slice + 16, ch), fu);
            out[4 * k + ch] = Ip(x, Ip(x, x00, x10, fv), Ip(x, x01, x11, fv), fw);
          }
        }
      }
      break;
    }
    case kShaderOpFetchTexelRow4:
    case kShaderOpAccFetchTexelRow4: {
      const float* p = RowStart(u, a, 16);
      const int last = static_cast<int>(u->width[0]) - 1;
      // The limit matters only for textures narrower than eight texels: at width 5, pixels 5 to 7
      // repeat texel 4.
      perComponent([&](int i) { return p[4 * std::min(i / 4, last) + i % 4]; });
      toAcc = true;
      // Both variants leave the texels in the accumulator; the Acc variant writes nothing to dst.
      toDst = pos == kShaderOpFetchTexelRow4;
      break;
    }
    case kShaderOpFetchTexelRow1: {
      const float* p = RowStart(u, a, 4);
      const int last = static_cast<int>(u->width[0]) - 1;
      perPixel([&](int k) { return p[std::min(k, last)]; });
      break;
    }
    case kShaderOpFetchTexelClamped4:
    case kShaderOpAccFetchTexelClamped4:
      for (int k = 0; k < 8; ++k) {
        const float* p = Nearest(u, a + 4 * k, 16);
        for (int ch = 0; ch < 4; ++ch) out[4 * k + ch] = p[ch];
      }
      toAcc = true;
      toDst = pos == kShaderOpFetchTexelClamped4;
      break;
    case kShaderOpFetchTexelClamped1: perPixel([&](int k) { return *Nearest(u, a + 4 * k, 4); }); break;

    case kShaderOpMove: perComponent([&](int i) { return a[i]; }); break;
    case kShaderOpAbs: perComponent([&](int i) { return Abs(a[i]); }); break;
    case kShaderOpSaturate: perComponent([&](int i) { return Sat(a[i]); }); break;
    case kShaderOpNegate: perComponent([&](int i) { return Neg(a[i]); }); break;
    case kShaderOpAdd: perComponent([&](int i) { return a[i] + b[i]; }); break;
    // Sub, like Mul and SwizzleXYXY below, leaves its result in the accumulator as well as in dst,
    // while Add writes dst alone. Later accumulator entries can see the difference.
    case kShaderOpSub: perComponent([&](int i) { return a[i] - b[i]; }), toAcc = true; break;
    case kShaderOpMul: perComponent([&](int i) { return a[i] * b[i]; }), toAcc = true; break;
    case kShaderOpMax: perComponent([&](int i) { return Max(a[i], b[i]); }); break;
    case kShaderOpMin: perComponent([&](int i) { return Min(a[i], b[i]); }); break;
    case kShaderOpFloor: perComponent([&](int i) { return x.Floor(a[i]); }); break;
    case kShaderOpFraction: perComponent([&](int i) { return a[i] - x.Floor(a[i]); }); break;
    case kShaderOpMad: perComponent([&](int i) { return x.Mad(a[i], b[i], c[i]); }); break;
    case kShaderOpLerp: perComponent([&](int i) { return Lerp(x, a[i], b[i], c[i]); }); break;
    case kShaderOpSelectNonNegative: perComponent([&](int i) { return Sel(a[i], b[i], c[i]); }); break;
    case kShaderOpStepGreaterEqual: perComponent([&](int i) { return Sge(a[i], b[i]); }); break;
    case kShaderOpStepLess: perComponent([&](int i) { return Slt(a[i], b[i]); }); break;
    case kShaderOpDot3:
      for (int k = 0; k < 8; ++k) {
        const float s = Dot3Broadcast(x, a + 4 * k, b + 4 * k);
        for (int ch = 0; ch < 4; ++ch) out[4 * k + ch] = s;
      }
      break;
    case kShaderOpCross:
      for (int k = 0; k < 8; ++k) {
        const float* p = a + 4 * k;
        const float* q = b + 4 * k;
        out[4 * k + 0] = p[1] * q[2] - p[2] * q[1];
        out[4 * k + 1] = p[2] * q[0] - p[0] * q[2];
        out[4 * k + 2] = p[0] * q[1] - p[1] * q[0];
        // Not a constant zero: if p[0] * q[0] is infinite or NaN, the fourth lane becomes NaN.
        out[4 * k + 3] = p[0] * q[0] - p[0] * q[0];
      }
      break;
    // i & ~3 is the first component of the pixel that holds lane i, so lane 6 reads a[4]. These
    // entries divide exactly and don't use Rcp; a zero gives an infinity.
    case kShaderOpRcpBroadcast: perComponent([&](int i) { return 1.0f / a[i & ~3]; }); break;
    case kShaderOpRsqBroadcast: perComponent([&](int i) { return 1.0f / std::sqrt(a[i & ~3]); }); break;
    case kShaderOpSwizzle:
      // Selectors are stored times four, so a stored 8 picks component 2.
      perComponent([&](int i) { return a[(i & ~3) + (call.imm[i & 3] >> 2)]; });
      break;
    case kShaderOpBroadcastComponent: perComponent([&](int i) { return a[i & ~3]; }); break;
    case kShaderOpSwizzleXYXY: perComponent([&](int i) { return a[(i & ~3) + (i & 1)]; }), toAcc = true; break;
    case kShaderOpSwizzleZWZW: perComponent([&](int i) { return a[(i & ~3) + 2 + (i & 1)]; }); break;
    case kShaderOpWriteMasked:
      // Bits 4 to 7 of imm[0] choose a table row, not a set of lane bits: 0x50 selects row 5,
      // which writes x and y. Masked-out lanes take the old dst value, so dst is an input here.
      perComponent([&](int i) { return ShaderWriteMaskTable[(call.imm[0] >> 4) & 15][i & 3] ? a[i] : call.dst[i]; });
      break;
    case kShaderOpMixComponents:
      // The weight is per component, while b and c each contribute only their pixel's first
      // component.
      perComponent([&](int i) { return Lerp(x, a[i], b[i & ~3], c[i & ~3]); });
      break;
    case kShaderOpMoveComponent: perPixel([&](int k) { return a[4 * k]; }); break;
    case kShaderOpAbsComponent: perPixel([&](int k) { return Abs(a[4 * k]); }); break;
    case kShaderOpSaturateComponent: perPixel([&](int k) { return Sat(a[4 * k]); }); break;
    case kShaderOpNegateComponent: perPixel([&](int k) { return Neg(a[4 * k]); }); break;
    case kShaderOpAddComponent: perPixel([&](int k) { return a[4 * k] + b[4 * k]; }); break;
    case kShaderOpSubComponent: perPixel([&](int k) { return a[4 * k] - b[4 * k]; }); break;
    case kShaderOpMulComponent: perPixel([&](int k) { return a[4 * k] * b[4 * k]; }); break;
    case kShaderOpMaxComponent: perPixel([&](int k) { return Max(a[4 * k], b[4 * k]); }); break;
    case kShaderOpMinComponent: perPixel([&](int k) { return Min(a[4 * k], b[4 * k]); }); break;
    case kShaderOpFloorComponent: perPixel([&](int k) { return x.Floor(a[4 * k]); }); break;
    case kShaderOpFractionComponent: perPixel([&](int k) { return a[4 * k] - x.Floor(a[4 * k]); }); break;
    case kShaderOpMadComponent: perPixel([&](int k) { return x.Mad(a[4 * k], b[4 * k], c[4 * k]); }); break;
    case kShaderOpSelectNonNegativeComponent: perPixel([&](int k) { return Sel(a[4 * k], b[4 * k], c[4 * k]); }); break;
    case kShaderOpStepGreaterEqualComponent: perPixel([&](int k) { return Sge(a[4 * k], b[4 * k]); }); break;
    case kShaderOpStepLessComponent: perPixel([&](int k) { return Slt(a[4 * k], b[4 * k]); }); break;
    case kShaderOpDot3Component: perPixel([&](int k) { return DotComponent(x, 3, a + 4 * k, b + 4 * k); }); break;
    case kShaderOpDot4Component: perPixel([&](int k) { return DotComponent(x, 4, a + 4 * k, b + 4 * k); }); break;
    case kShaderOpDotHComponent: perPixel([&](int k) { return DotComponent(x, 5, a + 4 * k, b + 4 * k); }); break;
    case kShaderOpRcpComponent: perPixel([&](int k) { return 1.0f / a[4 * k]; }); break;
    case kShaderOpRsqComponent: perPixel([&](int k) { return 1.0f / std::sqrt(a[4 * k]); }); break;
    case kShaderOpPowComponent: perPixel([&](int k) { return Pow(x, a[4 * k], b[4 * k]); }); break;
    case kShaderOpLog2Component: perPixel([&](int k) { return Log2(x, a[4 * k]); }); break;

    default: {
      // The accumulator entries: first operand, rule, and where the result goes.
      const bool vec = pos >= 55 && pos <= 92;
      // Positions 55 to 92 work on the full 32 floats, 93 to 118 on one value per pixel.
      if (vec) {
        // load takes the first operand from a instead of the accumulator; store also writes the
        // result to dst. With neither, the accumulator is both input and output. So 56 puts acc +
        // b in both places, 57 puts a + b in the accumulator, and 58 adds b to it.
        bool store = false, load = false;
        float (*rule)(const Ctx&, float, float, float) = nullptr;
        switch (pos) {
          case kShaderOpAccStore: store = true, rule = [](const Ctx&, float v, float, float) { return v; }; break;
          case 56: case 57: case 58:
            store = pos == 56, load = pos == 57, rule = [](const Ctx&, float v, float w, float) { return v + w; }; break;
          case 59: case 60: case 62:
            store = pos == 59, load = pos == 60, rule = [](const Ctx&, float v, float w, float) { return v * w; }; break;
          case 63: case 64: case 66:
            // The accumulator is the left operand: the result is acc - b, or a - b for the load
            // form.
            store = pos == 63, load = pos == 64, rule = [](const Ctx&, float v, float w, float) { return v - w; }; break;
          case 67: case 68: case 69:
            store = pos == 67, load = pos == 68, rule = [](const Ctx& q, float v, float w, float z) { return q.Mad(v, w, z); }; break;
          case 70: case 71: case 72:
            store = pos == 70, load = pos == 71, rule = [](const Ctx&, float v, float w, float) { return Max(v, w); }; break;
          case 73: case 74: case 75:
            store = pos == 73, load = pos == 74, rule = [](const Ctx&, float v, float w, float) { return Min(v, w); }; break;
          case 82: case 83: store = pos == 82, rule = [](const Ctx&, float v, float, float) { return Abs(v); }; break;
          case 84: case 85: case 86:
            store = pos == 84, load = pos == 85, rule = [](const Ctx&, float v, float, float) { return Sat(v); }; break;
          case 87: case 88: load = pos == 87, rule = [](const Ctx& q, float v, float, float) { return q.Floor(v); }; break;
          default: break;
        }
        if (rule) {
          const bool ternary = pos >= 67 && pos <= 69;
          // b and c are read only when the rule needs them, so the unary entries never touch those
          // pointers.
          const bool binary = (pos >= 56 && pos <= 75) && !ternary;
          const float* first = load ? a : accIn;
          perComponent([&](int i) {
            return rule(x, first[i], binary || ternary ? b[i] : 0.0f, ternary ? c[i] : 0.0f);
          });
          toAcc = true;
          toDst = store;
        } else if (pos == 76 || pos == 78) {
          // Repeats a pair of components across the pixel, x y x y at offset 0 or z w z w at
          // offset 2.
          const int off = pos == 76 ? 0 : 2;
          perComponent([&](int i) { return a[(i & ~3) + off + (i & 1)]; });
          toAcc = true, toDst = false;
        } else if (pos == 79 || pos == 81) {
          // Spreads the packed component view over full pixels: lanes 4 to 7 all receive accC[1].
          perComponent([&](int i) { return accC[i >> 2]; });
          toAcc = true, toDst = pos == 79;
        } else if (pos == 80) {
          perComponent([&](int i) { return a[i & ~3]; });
          toAcc = true, toDst = false;
        }
      } else if (pos >= 93 && pos <= 118) {
        dstKind = kComp;
        bool store = false, load = false;
        float (*rule)(const Ctx&, float, float, float) = nullptr;
        // Positions 93 to 110 are six rules with three forms each. Position 103 gives base 3 and
        // form 1: a multiply-add whose first operand is loaded from a.
        const int base = pos <= 110 ? (pos - 93) / 3 : -1;
        const int form = pos <= 110 ? (pos - 93) % 3 : -1;  // 0 store, 1 load, 2 plain
        if (base >= 0) {
          store = form == 0, load = form == 1;
          // The order must follow the positions, because base indexes this table directly and base
          // 3 is treated as the ternary rule below.
          static float (*const kRules[6])(const Ctx&, float, float, float) = {
              [](const Ctx&, float v, float w, float) { return v + w; },
              [](const Ctx&, float v, float w, float) { return v * w; },
              [](const Ctx&, float v, float w, float) { return v - w; },
              [](const Ctx& q, float v, float w, float z) { return q.Mad(v, w, z); },
              [](const Ctx&, float v, float w, float) { return Max(v, w); },
              [](const Ctx&, float v, float w, float) { return Min(v, w); }};
          rule = kRules[base];
        } else {
          switch (pos) {
            case 111: store = true, rule = [](const Ctx& q, float v, float, float) { return q.Floor(v); }; break;
            case 112: case 113: load = pos == 112, rule = [](const Ctx&, float v, float, float) { return Abs(v); }; break;
            case 114: case 115: case 116:
              store = pos == 114, load = pos == 115, rule = [](const Ctx&, float v, float, float) { return Sat(v); }; break;
            case 117: case 118: load = pos == 117, rule = [](const Ctx&, float v, float, float) { return Neg(v); }; break;
            default: break;
          }
        }
        const bool ternary = base == 3;
        const bool binary = base >= 0 && !ternary;
        for (int k = 0; k < 8; ++k) {
          const float first = load ? a[4 * k] : accC[k];
          out[4 * k] = rule(x, first, binary || ternary ? b[4 * k] : 0.0f, ternary ? c[4 * k] : 0.0f);
        }
        toDst = store;
        // Position 111 writes its floor to dst only and leaves the accumulator as it was.
        toAccComp = pos != 111;
      }
      break;
    }
  }

  if (toAcc) std::memcpy(acc, out, sizeof out);
  // Replaces only the first eight floats of the slot; the other 24 keep their old contents.
  if (toAccComp)
    for (int k = 0; k < 8; ++k) acc[k] = out[4 * k];
  if (!toDst) return;
  if (dstKind == kReg) {
    std::memcpy(call.dst, out, sizeof out);
  } else if (dstKind == kComp) {
    for (int k = 0; k < 8; ++k) call.dst[4 * k] = out[4 * k];
  }
}

}  // namespace Tinctor
