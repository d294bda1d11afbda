// Filtered sampling of 4-channel float textures with normalised
// coordinates: 1-D linear, 2-D linear along the row with a nearest row, and
// 3-D trilinear. Offsets are 64-bit and every index is limited to the texture.
#pragma once

#include "impl_common.h"

namespace Tinctor {
namespace {

// u = c * n - 0.5 limited to [0, n - 1.01] (NaN gives 0); i = trunc(u), f = u - i.
template <class B>
inline void AxisSetup(typename B::V c, const float* n, const float* m, float* fi, float* ff) {
  using V = typename B::V;
  V u;
  // Fused sets round once, the others after the product and again after the subtraction, so the
  // last bits may differ between members.
  if constexpr (B::kFused) u = B::Mad(c, B::Set1(n[0]), B::Set1(-0.5f));
  else u = B::Sub(B::Mul(c, B::Set1(n[0])), B::Set1(0.5f));
  // Zero must stay the second operand: the SSE and AVX maximum returns that one when either is
  // NaN. The upper limit keeps i + 1 inside the axis: for n = 8 and c = 1, u = 7.5 becomes 6.99,
  // so i = 6, f = 0.99 and texel 7 is the last one read.
  u = B::Min(B::Max(u, B::Zero()), B::Set1(m[0]));
  const V t = B::Trunc(u);
  B::St(fi, t);
  B::St(ff, B::Sub(u, t));
}

template <class B>
inline typename B::V Interp(typename B::V t0, typename B::V t1, typename B::V f) {
  // f stays below 1, since it is what truncation left over; 0 selects t0.
  return B::Mad(B::Sub(t1, t0), f, t0);
}

// The two-texel blends for pixels k (and k + 1 in the 256-bit set).
template <class B>
inline typename B::V Texels(const char* const* p, int k, std::int64_t off) {
  // Pixel k goes in the low lane and k + 1 in the high one, the same order as in Weights. Both use
  // the same byte offset from their own base texel.
  if constexpr (B::W == 8)
    return B::Pair(reinterpret_cast<const float*>(p[k] + off), reinterpret_cast<const float*>(p[k + 1] + off));
  else
    return B::LdU(reinterpret_cast<const float*>(p[k] + off));
}
template <class B>
inline typename B::V Weights(const float* f, int k) {
  if constexpr (B::W == 8) return B::PairBroadcast(f[k], f[k + 1]);
  else return B::Set1(f[k]);
}
constexpr int PixelsPerVector(int w) { return w / 4; }

SHADER_OPT(OpSampleLinear1D) {
  // Indices and fractions of all eight pixels are stored before any result, so dst may share a
  // register with a.
  alignas(32) float fi[8], ff[8];
  for (int i = 0; i < 8 / B::W; ++i)
    AxisSetup<B>(B::GatherC(a + 4 * i * B::W), u->width, u->maxLinearX, fi + i * B::W, ff + i * B::W);
  const char* p[8];
  const char* base = reinterpret_cast<const char*>(u->data);
  // A texel is 16 bytes. The index is already whole, so the cast drops nothing, and widening comes
  // before the multiplication.
  for (int k = 0; k < 8; ++k) p[k] = base + static_cast<std::int64_t>(fi[k]) * 16;
  constexpr int P = PixelsPerVector(B::W);
  for (int k = 0; k < 8; k += P)
    B::St(d + 4 * k, Interp<B>(Texels<B>(p, k, 0), Texels<B>(p, k, 16), Weights<B>(ff, k)));
}

SHADER_OPT(OpSampleRowLinear2D) {
  alignas(32) float fi[8], ff[8], fr[8];
  for (int i = 0; i < 8 / B::W; ++i) {
    const float* q = a + 4 * i * B::W;
    AxisSetup<B>(B::GatherC(q), u->width, u->maxLinearX, fi + i * B::W, ff + i * B::W);
    // The row: t * height truncated, kept inside the texture.
    const auto r = B::Min(B::Max(B::Mul(B::GatherC(q + 1), B::Set1(u->height[0])), B::Zero()),
                          B::Set1(u->maxNearestY[0]));
    // No half-texel shift here, as the row is nearest and not blended: height 4 and t = 0.6 give
    // 2.4, row 2; t = 1 gives 4, limited to 3.499, row 3.
    B::St(fr + i * B::W, B::Trunc(r));
  }
  const unsigned shift = static_cast<unsigned>(u->rowStride[0]) & 63u;
  const char* p[8];
  const char* base = reinterpret_cast<const char*>(u->data);
  for (int k = 0; k < 8; ++k)
    p[k] = base + static_cast<std::int64_t>(fi[k]) * 16 + static_cast<std::int64_t>(static_cast<std::uint64_t>(fr[k]) << shift);
  constexpr int P = PixelsPerVector(B::W);
  for (int k = 0; k < 8; k += P)
    B::St(d + 4 * k, Interp<B>(Texels<B>(p, k, 0), Texels<B>(p, k, 16), Weights<B>(ff, k)));
}

SHADER_OPT(OpSampleTrilinear3D) {
  alignas(32) float iu[8], fu[8], iv[8], fv[8], iw[8], fw[8], rest[8];
  for (int i = 0; i < 8 / B::W; ++i) {
    const float* q = a + 4 * i * B::W;
    const int o = i * B::W;
    AxisSetup<B>(B::GatherC(q), u->width, u->maxLinearX, iu + o, fu + o);
    AxisSetup<B>(B::GatherC(q + 1), u->height, u->maxLinearY, iv + o, fv + o);
    // Each axis is limited to its own size less 1.01, so the neighbour one step along any of the
    // three stays in the texture.
    AxisSetup<B>(B::GatherC(q + 2), u->depth, u->maxLinearZ, iw + o, fw + o);
    // Exact in float below 2^24 texels, which the binder guarantees.
    B::St(rest + o, B::Trunc(B::Add(B::Mul(B::Ld(iv + o), B::Set1(u->width[0])),
                                    B::Mul(B::Ld(iw + o), B::Set1(u->areaWH[0])))));
  }
  // Both are byte distances, added to the address unscaled, unlike the texel counts in rest.
  const std::int64_t row = u->rowStride3D[0], slice = u->sliceStride[0];
  const char* p[8];
  const char* base = reinterpret_cast<const char*>(u->data);
  // Column plus the texels before its row: with width 8, areaWH 32, column 5, row 2 and slice 3,
  // rest is 16 + 96 = 112 and the texel is 117, at byte 1872.
  for (int k = 0; k < 8; ++k)
    p[k] = base + (static_cast<std::int64_t>(iu[k]) + static_cast<std::int64_t>(rest[k])) * 16;
  constexpr int P = PixelsPerVector(B::W);
  for (int k = 0; k < 8; k += P) {
    const auto x = Weights<B>(fu, k), y = Weights<B>(fv, k), z = Weights<B>(fw, k);
    const auto x00 = Interp<B>(Texels<B>(p, k, 0), Texels<B>(p, k, 16), x);
    // In these names the first digit is the row step and the second the slice step, so x01 lies
    // one slice on and x10 one row on.
    const auto x01 = Interp<B>(Texels<B>(p, k, slice), Texels<B>(p, k, slice + 16), x);
    const auto x10 = Interp<B>(Texels<B>(p, k, row), Texels<B>(p, k, row + 16), x);
    const auto x11 = Interp<B>(Texels<B>(p, k, row + slice), Texels<B>(p, k, row + slice + 16), x);
    // Rows are blended within each slice first, then the two slices by z. Another order would
    // round differently.
    const auto y0 = Interp<B>(x00, x10, y);
    const auto y1 = Interp<B>(x01, x11, y);
    B::St(d + 4 * k, Interp<B>(y0, y1, z));
  }
}

}  // namespace
}  // namespace Tinctor
