// The portable operation set: every entry pixel by pixel and component by
// component in ordinary float arithmetic. Built without instruction-set
// flags and without contraction, so each product and sum rounds on its own.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "accumulator_slot.h"
#include "tinctor/kernels/shader/shader_context.h"
#include "tinctor/kernels/shader/shader_portable.h"

namespace Tinctor {
namespace {

using U32 = std::uint32_t;

// Copies the bytes because reading a float through an integer pointer would break the aliasing
// rules. Together with U it lets Abs and Neg work on the sign bit alone.
float Bits(U32 u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
U32 U(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The order of the operands matters: with a NaN on either side the comparison is false and b comes
// back. The clamps below rely on this by putting the limit second.
float Max(float a, float b) { return a > b ? a : b; }  // b when either is NaN
float Min(float a, float b) { return a < b ? a : b; }
// Clears the sign bit without arithmetic, so it also works on -0 and NaN.
float Abs(float a) { return Bits(U(a) & 0x7FFFFFFFu); }
// Flips the sign bit, so +0 becomes -0, which 0 - a would not give under the default rounding.
float Neg(float a) { return Bits(U(a) ^ 0x80000000u); }
float Sat(float a) { return Min(Max(a, 0.0f), 1.0f); }
float Mad(float a, float b, float c) { return a * b + c; }
// Here a is the weight of b, and c gets the rest: a = 0.25, b = 8, c = 4 gives 2 + 3 = 5. Both
// products are computed even at the ends, so an infinite b with a = 0 gives NaN, not c.
float Lerp(float a, float b, float c) { return a * b + (1.0f - a) * c; }
// Both -0 and NaN fail the test and select c.
float Sel(float a, float b, float c) { return a < 0.0f ? b : c; }
// A NaN operand gives 0 here and in Slt as well, so the two are not complements of each other for
// NaN.
float Sge(float a, float b) { return a >= b ? 1.0f : 0.0f; }
float Slt(float a, float b) { return a < b ? 1.0f : 0.0f; }
// Exact under any rounding mode (a run may set rounding toward minus
// infinity around the kernels).
float Floor(float v) { return std::floor(v); }
float Trunc(float v) { return std::trunc(v); }
// Zero and negative input give -126 instead of an infinity or NaN. That isn't a lower bound for
// the function, as a tiny denormal input can go below it. The factor is 1 / ln 2, so an input of 8
// gives about 3. NaN fails the test and passes through the logarithm.
float Log2(float a) { return a <= 0.0f ? -126.0f : std::log(a) * 1.442695f; }
// A base that is zero, negative or NaN gives 0 whatever the exponent, so 0 to the power 0 is 0
// here, where std::pow would give 1.
float Pow(float a, float b) { return a > 0.0f ? std::pow(a, b) : 0.0f; }

using Out = float[32];

// The register or component results go to the destination after every
// operand is read, so a destination may be an operand.
void StoreVector(float* d, const Out o) { std::memcpy(d, o, sizeof(Out)); }
// Writes indices 0, 4, up to 28 and nothing else. PerPixel sets just those elements of o, so
// copying the whole array would put indeterminate values into the components that must be kept.
void StoreComponent(float* d, const Out o) {
  for (int k = 0; k < 8; ++k) d[4 * k] = o[4 * k];
}
// Leaves a copy of the result in the accumulator for a following chained entry. Without a slot it
// does nothing, and tShaderAccumulatorValue keeps its earlier value.
void FeedVector(const Out o) {
  if (float* acc = ShaderAccumulatorSlot()) {
    // The size is taken from the type, because o is an array parameter and sizeof o would be the
    // size of a pointer.
    std::memcpy(acc, o, sizeof(Out));
    tShaderAccumulatorValue = acc;
  }
}

// The functor gets the flat index 4 * pixel + component. An expression finds the start of its
// pixel with i & ~3 and the component with i & 3: i = 6 is component 2 of pixel 1, which starts at
// 4.
template <class F>
void PerComponent(Out o, F f) {
  for (int i = 0; i < 32; ++i) o[i] = f(i);
}
// The functor gets the index of the pixel's x, not the pixel number, so a[i + 1] is y of the same
// pixel.
template <class F>
void PerPixel(Out o, F f) {
  for (int k = 0; k < 8; ++k) o[4 * k] = f(4 * k);
}

// Texture addressing, as the vector sets do it.
const char* TexelAt(const SShaderTextureUnit* t, std::int64_t ix, std::int64_t iy, int bytes) {
  return reinterpret_cast<const char*>(t->data) + ix * bytes + iy * std::int64_t{t->rowStride[0]};
}
// Takes coordinates already measured in texels; nothing is scaled by the texture size.
const float* Nearest(const SShaderTextureUnit* t, const float* p, int bytes) {
  // The clamp must come before the integer conversion: it keeps the address inside the limits and
  // turns a NaN into 0, and converting a NaN to an integer is undefined. What is left isn't
  // negative for a limit of zero or more, so the conversion rounds down: 5.9 selects texel 5.
  const float x = Min(Max(p[0], 0.0f), t->maxNearestX[0]);
  const float y = Min(Max(p[1], 0.0f), t->maxNearestY[0]);
  return reinterpret_cast<const float*>(TexelAt(t, std::int32_t(x), std::int32_t(y), bytes));
}
// Finds the start of a run of eight texels from the first pixel's coordinates alone.
const float* RowStart(const SShaderTextureUnit* t, const float* a, int bytes) {
  // The start is held back so that eight texels fit in the row: with a width of 20, a start of 15
  // becomes 12 and the run covers 12 to 19. Below a width of 8 the start is 0, and the callers
  // repeat the last texel.
  const float x = Min(Max(a[0], 0.0f), Max(t->width[0] - 8.0f, 0.0f));
  const float y = Min(Max(a[1], 0.0f), Max(t->maxNearestY[0], 0.0f));
  return reinterpret_cast<const float*>(TexelAt(t, std::int32_t(x), std::int32_t(y), bytes));
}
// Splits a normalized coordinate into the lower texel index i and the weight f of its neighbour.
void Axis(float c, float n, float m, std::int64_t& i, float& f) {
  // The half shifts the coordinate to texel centres: c = 0.5 with n = 4 gives u = 1.5, so i = 1
  // and f = 0.5 if m allows it. At c = 0 the value -0.5 is clamped to 0, which gives the first
  // texel alone. Callers read i + 1 too, so m has to leave room for it.
  const float u = Min(Max(c * n - 0.5f, 0.0f), m);
  i = std::int64_t(Trunc(u));
  f = u - Floor(u);
}
// Unlike Lerp it multiplies once, and the two can round differently. A weight of 0 gives exactly
// t0 for finite texels.
float Ip(float t0, float t1, float f) { return t0 + (t1 - t0) * f; }

// Results gather in o and are stored after the last pixel, so d may be the register holding the
// coordinates. The texel's fourth component is ignored and w is set to 1.
void Tex1D(float* d, const float* a, const SShaderTextureUnit* t) {
  Out o;
  for (int k = 0; k < 8; ++k) {
    std::int64_t i;
    float f;
    Axis(a[4 * k], t->width[0], t->maxLinearX[0], i, f);
    const float* t0 = t->data + 4 * i;
    for (int c = 0; c < 3; ++c) o[4 * k + c] = Ip(t0[c], t0[4 + c], f);
    o[4 * k + 3] = 1.0f;
  }
  StoreVector(d, o);
}
// Interpolates along x only; the row is picked, not blended.
void Tex2D(float* d, const float* a, const SShaderTextureUnit* t) {
  Out o;
  for (int k = 0; k < 8; ++k) {
    std::int64_t i;
    float f;
    Axis(a[4 * k], t->width[0], t->maxLinearX[0], i, f);
    // No half is subtracted here, unlike in Axis: with a height of 4, a coordinate of 0.6 gives
    // 2.4 and selects row 2, provided maxNearestY allows it.
    const float row = Trunc(Min(Max(a[4 * k + 1] * t->height[0], 0.0f), t->maxNearestY[0]));
    const float* t0 = reinterpret_cast<const float*>(reinterpret_cast<const char*>(t->data) + i * 16 +
                                                     std::int64_t(std::uint64_t(row) << (t->rowStride[0] & 63)));
    for (int c = 0; c < 3; ++c) o[4 * k + c] = Ip(t0[c], t0[4 + c], f);
    o[4 * k + 3] = 1.0f;
  }
  StoreVector(d, o);
}
void Tex3D(float* d, const float* a, const SShaderTextureUnit* t) {
  Out o;
  for (int k = 0; k < 8; ++k) {
    std::int64_t iu, iv, iw;
    float fu, fv, fw;
    Axis(a[4 * k], t->width[0], t->maxLinearX[0], iu, fu);
    Axis(a[4 * k + 1], t->height[0], t->maxLinearY[0], iv, fv);
    Axis(a[4 * k + 2], t->depth[0], t->maxLinearZ[0], iw, fw);
    // Index of the lowest corner, in texels: with a width of 4 and an area of 16, iu = 1, iv = 2
    // and iw = 1 give 1 + 8 + 16 = 25, which is 400 bytes into the data.
    const std::int64_t index = iu + iv * std::int64_t(t->width[0]) + iw * std::int64_t(t->areaWH[0]);
    const char* p = reinterpret_cast<const char*>(t->data) + index * 16;
    const std::int64_t row = t->rowStride3D[0], slice = t->sliceStride[0];
    // Offsets are in bytes, so 16 steps to the next texel in x, while row and slice step in y and
    // z.
    auto T = [&](std::int64_t off, int c) { return reinterpret_cast<const float*>(p + off)[c]; };
    for (int c = 0; c < 3; ++c) {
      const float x00 = Ip(T(0, c), T(16, c), fu), x10 = Ip(T(row, c), T(row + 16, c), fu);
      const float x01 = Ip(T(slice, c), T(slice + 16, c), fu);
      const float x11 = Ip(T(row + slice, c), T(row + slice + 16, c), fu);
      // The blend goes along x, then y, then z. Another order would be equal in exact arithmetic
      // but could round differently.
      o[4 * k + c] = Ip(Ip(x00, x10, fv), Ip(x01, x11, fv), fw);
    }
    o[4 * k + 3] = 1.0f;
  }
  StoreVector(d, o);
}
void TexRow(float* d, const float* a, const SShaderTextureUnit* t) {
  Out o;
  const float* p = RowStart(t, a, 16);
  const int last = int(t->width[0]) - 1;
  // In a row narrower than eight texels the remaining pixels repeat the last one: with a width of
  // 5, pixels 5, 6 and 7 read texel 4. From a width of 8 up this limit has no effect.
  PerComponent(o, [&](int i) { return p[4 * (i / 4 < last ? i / 4 : last) + i % 4]; });
  FeedVector(o);
  StoreVector(d, o);
}
void TexNear(float* d, const float* a, const SShaderTextureUnit* t) {
  Out o;
  // Every pixel looks up its own coordinates, where TexRow takes one start for all eight. The 16
  // bytes copied are one texel of four floats.
  for (int k = 0; k < 8; ++k) std::memcpy(o + 4 * k, Nearest(t, a + 4 * k, 16), 16);
  FeedVector(o);
  StoreVector(d, o);
}
// The same run as in TexRow over texels of one float. It sets only x of each pixel and does not
// feed the accumulator.
void TexRow1(float* d, const float* a, const SShaderTextureUnit* t) {
  Out o;
  const float* p = RowStart(t, a, 4);
  const int last = int(t->width[0]) - 1;
  PerPixel(o, [&](int i) { return p[i / 4 < last ? i / 4 : last]; });
  StoreComponent(d, o);
}
void TexNear1(float* d, const float* a, const SShaderTextureUnit* t) {
  Out o;
  PerPixel(o, [&](int i) { return *Nearest(t, a + i, 4); });
  StoreComponent(d, o);
}

// Plain vector entries of the Float kind: the rule of one component.
#define TINCTOR_PORTABLE_VECTOR(Name, expr, feeds)                          \
  void Name(float* d, const float* a, const float* b, const float* c) {    \
    (void)b, (void)c;                                                       \
    Out o;                                                                  \
    PerComponent(o, [&](int i) { return expr; });                           \
    if (feeds) FeedVector(o);                                               \
    StoreVector(d, o);                                                      \
  }
// The last argument says whether the result also goes to the accumulator; here it does for Sub,
// Mul and Xyxy. Those entries, together with TexRow and TexNear, are the ones
// FillPortableShaderOpTable copies into the accumulator range. An expression with i & ~3 reads a
// fixed component of the pixel and so gives all four components the same value, as in Dp3, Rcp and
// Bcast.
TINCTOR_PORTABLE_VECTOR(Move, a[i], false)
TINCTOR_PORTABLE_VECTOR(AbsV, Abs(a[i]), false)
TINCTOR_PORTABLE_VECTOR(SatV, Sat(a[i]), false)
TINCTOR_PORTABLE_VECTOR(NegV, Neg(a[i]), false)
TINCTOR_PORTABLE_VECTOR(Add, a[i] + b[i], false)
TINCTOR_PORTABLE_VECTOR(Sub, a[i] - b[i], true)
TINCTOR_PORTABLE_VECTOR(Mul, a[i] * b[i], true)
TINCTOR_PORTABLE_VECTOR(MaxV, Max(a[i], b[i]), false)
TINCTOR_PORTABLE_VECTOR(MinV, Min(a[i], b[i]), false)
TINCTOR_PORTABLE_VECTOR(FloorV, Floor(a[i]), false)
TINCTOR_PORTABLE_VECTOR(Frc, a[i] - Floor(a[i]), false)
TINCTOR_PORTABLE_VECTOR(MadV, Mad(a[i], b[i], c[i]), false)
TINCTOR_PORTABLE_VECTOR(Lrp, Lerp(a[i], b[i], c[i]), false)
TINCTOR_PORTABLE_VECTOR(Cmp, Sel(a[i], b[i], c[i]), false)
TINCTOR_PORTABLE_VECTOR(SgeV, Sge(a[i], b[i]), false)
TINCTOR_PORTABLE_VECTOR(SltV, Slt(a[i], b[i]), false)
TINCTOR_PORTABLE_VECTOR(Dp3, (a[i & ~3] * b[i & ~3] + a[(i & ~3) + 1] * b[(i & ~3) + 1]) + a[(i & ~3) + 2] * b[(i & ~3) + 2], false)
TINCTOR_PORTABLE_VECTOR(Rcp, 1.0f / a[i & ~3], false)
TINCTOR_PORTABLE_VECTOR(Rsq, 1.0f / std::sqrt(a[i & ~3]), false)
TINCTOR_PORTABLE_VECTOR(Bcast, a[i & ~3], false)
TINCTOR_PORTABLE_VECTOR(Xyxy, a[(i & ~3) + (i & 1)], true)
TINCTOR_PORTABLE_VECTOR(Zwzw, a[(i & ~3) + 2 + (i & 1)], false)
TINCTOR_PORTABLE_VECTOR(Lrps, Lerp(a[i], b[i & ~3], c[i & ~3]), false)
#undef TINCTOR_PORTABLE_VECTOR

void Xpd(float* d, const float* a, const float* b, const float*) {
  Out o;
  for (int k = 0; k < 8; ++k) {
    const float* p = a + 4 * k;
    const float* q = b + 4 * k;
    o[4 * k + 0] = p[1] * q[2] - p[2] * q[1];
    o[4 * k + 1] = p[2] * q[0] - p[0] * q[2];
    o[4 * k + 2] = p[0] * q[1] - p[1] * q[0];
    // The cross product has no w, so the destination's own is carried through the full store.
    o[4 * k + 3] = d[4 * k + 3];
  }
  StoreVector(d, o);
}
void Swz(float* d, const float* a, U32 sx, U32 sy, U32 sz, U32 sw) {
  // A selector holds its component number in bits 2 and 3, the byte offset of a float in a
  // register: 8 selects component 2. Other bits are ignored.
  const U32 s[4] = {sx >> 2 & 3, sy >> 2 & 3, sz >> 2 & 3, sw >> 2 & 3};
  Out o;
  PerComponent(o, [&](int i) { return a[(i & ~3) + s[i & 3]]; });
  StoreVector(d, o);
}
void Wmask(float* d, const float* a, U32 mask) {
  // The mask sits in bits 4 to 7, so 0x50 uses row 5 of the table. Components whose row entry is
  // zero are read back from d and stay unchanged.
  const U32* m = ShaderWriteMaskTable[(mask >> 4) & 15];
  Out o;
  PerComponent(o, [&](int i) { return m[i & 3] ? a[i] : d[i]; });
  StoreVector(d, o);
}

// Plain component entries: d.x of each pixel, its other components kept.
#define TINCTOR_PORTABLE_COMPONENT(Name, expr)                           \
  void Name(float* d, const float* a, const float* b, const float* c) { \
    (void)b, (void)c;                                                    \
    Out o;                                                               \
    PerPixel(o, [&](int i) { return expr; });                            \
    StoreComponent(d, o);                                                \
  }
// Here i is the index of a pixel's x, so the dot products reach y, z and w through i + 1 to i + 3.
// The parentheses fix the order of the sums, which decides the rounding. DphS adds b's w without a
// factor, as if a's w were 1.
TINCTOR_PORTABLE_COMPONENT(MoveS, a[i])
TINCTOR_PORTABLE_COMPONENT(AbsS, Abs(a[i]))
TINCTOR_PORTABLE_COMPONENT(SatS, Sat(a[i]))
TINCTOR_PORTABLE_COMPONENT(NegS, Neg(a[i]))
TINCTOR_PORTABLE_COMPONENT(AddS, a[i] + b[i])
TINCTOR_PORTABLE_COMPONENT(SubS, a[i] - b[i])
TINCTOR_PORTABLE_COMPONENT(MulS, a[i] * b[i])
TINCTOR_PORTABLE_COMPONENT(MaxS, Max(a[i], b[i]))
TINCTOR_PORTABLE_COMPONENT(MinS, Min(a[i], b[i]))
TINCTOR_PORTABLE_COMPONENT(FloorS, Floor(a[i]))
TINCTOR_PORTABLE_COMPONENT(FrcS, a[i] - Floor(a[i]))
TINCTOR_PORTABLE_COMPONENT(MadS, Mad(a[i], b[i], c[i]))
TINCTOR_PORTABLE_COMPONENT(CmpS, Sel(a[i], b[i], c[i]))
TINCTOR_PORTABLE_COMPONENT(SgeS, Sge(a[i], b[i]))
TINCTOR_PORTABLE_COMPONENT(SltS, Slt(a[i], b[i]))
TINCTOR_PORTABLE_COMPONENT(Dp3S, (a[i] * b[i] + a[i + 1] * b[i + 1]) + a[i + 2] * b[i + 2])
TINCTOR_PORTABLE_COMPONENT(Dp4S, ((a[i] * b[i] + a[i + 1] * b[i + 1]) + a[i + 2] * b[i + 2]) + a[i + 3] * b[i + 3])
TINCTOR_PORTABLE_COMPONENT(DphS, ((a[i] * b[i] + a[i + 1] * b[i + 1]) + a[i + 2] * b[i + 2]) + b[i + 3])
TINCTOR_PORTABLE_COMPONENT(RcpS, 1.0f / a[i])
TINCTOR_PORTABLE_COMPONENT(RsqS, 1.0f / std::sqrt(a[i]))
TINCTOR_PORTABLE_COMPONENT(PowS, Pow(a[i], b[i]))
TINCTOR_PORTABLE_COMPONENT(Lg2S, Log2(a[i]))
#undef TINCTOR_PORTABLE_COMPONENT

#define TINCTOR_FN(f) reinterpret_cast<ShaderOpAny>(&f)
const ShaderOpAny kBase[55] = {
    TINCTOR_FN(Tex1D),  TINCTOR_FN(Tex2D),   TINCTOR_FN(Tex3D),  TINCTOR_FN(TexRow), TINCTOR_FN(TexNear),
    TINCTOR_FN(Move),   TINCTOR_FN(AbsV),    TINCTOR_FN(SatV),   TINCTOR_FN(NegV),   TINCTOR_FN(Add),
    TINCTOR_FN(Sub),    TINCTOR_FN(Mul),     TINCTOR_FN(MaxV),   TINCTOR_FN(MinV),   TINCTOR_FN(FloorV),
    TINCTOR_FN(Frc),    TINCTOR_FN(MadV),    TINCTOR_FN(Lrp),    TINCTOR_FN(Cmp),    TINCTOR_FN(SgeV),
    TINCTOR_FN(SltV),   TINCTOR_FN(Dp3),     TINCTOR_FN(Xpd),    TINCTOR_FN(Rcp),    TINCTOR_FN(Rsq),
    TINCTOR_FN(Swz),    TINCTOR_FN(Bcast),   TINCTOR_FN(Xyxy),   TINCTOR_FN(Zwzw),   TINCTOR_FN(Wmask),
    TINCTOR_FN(Lrps),   TINCTOR_FN(TexRow1), TINCTOR_FN(TexNear1), TINCTOR_FN(MoveS), TINCTOR_FN(AbsS),
    TINCTOR_FN(SatS),   TINCTOR_FN(NegS),    TINCTOR_FN(AddS),   TINCTOR_FN(SubS),   TINCTOR_FN(MulS),
    TINCTOR_FN(MaxS),   TINCTOR_FN(MinS),    TINCTOR_FN(FloorS), TINCTOR_FN(FrcS),   TINCTOR_FN(MadS),
    TINCTOR_FN(CmpS),   TINCTOR_FN(SgeS),    TINCTOR_FN(SltS),   TINCTOR_FN(Dp3S),   TINCTOR_FN(Dp4S),
    TINCTOR_FN(DphS),   TINCTOR_FN(RcpS),    TINCTOR_FN(RsqS),   TINCTOR_FN(PowS),   TINCTOR_FN(Lg2S),
};

// Accumulator forms over a base function: the accumulator (or, for a load,
// operand a) stands in for a; the result goes to the accumulator and, for
// the chained-store form, to the destination too.
enum class EForm { Store, Load, Chained };

// Base writes to a local register first, so d is never touched by the load and chained forms. The
// slot must not be null here.
template <ShaderOpFn Base, EForm Form>
void AccVector(float* d, const float* a, const float* b, const float* c) {
  float* acc = ShaderAccumulatorSlot();
  alignas(64) float r[32];
  // The chained forms read through tShaderAccumulatorValue, not from the slot, so some earlier
  // operation must have set that pointer. Some bases, such as Sub, feed the accumulator
  // themselves; the copy below then writes the same values again.
  Base(r, Form == EForm::Load ? a : tShaderAccumulatorValue, b, c);
  std::memcpy(acc, r, sizeof r);
  tShaderAccumulatorValue = acc;
  if (Form == EForm::Store) std::memcpy(d, r, sizeof r);
}
// Component forms: the component view (8 floats) widened to a register's x.
template <ShaderOpFn Base, EForm Form, bool Feeds = true>
void AccComponent(float* d, const float* a, const float* b, const float* c) {
  float* acc = ShaderAccumulatorSlot();
  // Both arrays start at zero because only every fourth element gets filled.
  alignas(64) float in[32] = {}, r[32] = {};
  if (Form == EForm::Load) {
    for (int k = 0; k < 8; ++k) in[4 * k] = a[4 * k];
  } else {
    // The scalar accumulator is packed, one float per pixel, while the base expects x at every
    // fourth float: the value of pixel 3 moves from acc[3] to in[12].
    for (int k = 0; k < 8; ++k) in[4 * k] = acc[k];
  }
  Base(r, in, b, c);
  if (Feeds) {
    // Packs the results again into the first eight floats; the rest of the slot keeps its old
    // contents.
    for (int k = 0; k < 8; ++k) acc[k] = r[4 * k];
    tShaderAccumulatorValue = acc;
  }
  if (Form == EForm::Store)
    for (int k = 0; k < 8; ++k) d[4 * k] = r[4 * k];
}
// The scalar accumulator broadcast to a register.
template <bool Store>
void AccBroadcastScalar(float* d, const float*, const float*, const float*) {
  float* acc = ShaderAccumulatorSlot();
  alignas(64) float r[32];
  // Each scalar fills its pixel's four components, so acc[2] goes to r[8] through r[11]. The local
  // array is needed because expanding in place would overwrite acc[1] before it is read.
  for (int i = 0; i < 32; ++i) r[i] = acc[i >> 2];
  std::memcpy(acc, r, sizeof r);
  tShaderAccumulatorValue = acc;
  if (Store) std::memcpy(d, r, sizeof r);
}
// Copies the current accumulator register out and leaves it as it is, so a chain can go on after
// the store. An earlier operation must have set tShaderAccumulatorValue.
void AccStore(float* d, const float*, const float*, const float*) {
  std::memcpy(d, tShaderAccumulatorValue, 32 * sizeof(float));
}
template <ShaderTexOpFn Base, bool Store>
void AccFetch(float* d, const float* a, const SShaderTextureUnit* t) {
  float* acc = ShaderAccumulatorSlot();
  alignas(64) float r[32];
  Base(r, a, t);
  std::memcpy(acc, r, sizeof r);
  tShaderAccumulatorValue = acc;
  if (Store) std::memcpy(d, r, sizeof r);
}

}  // namespace

// Gives access to the plain entries only; positions from 55 up, the accumulator forms, return
// null.
ShaderOpAny ShaderPortableOp(std::uint32_t position) { return position < 55 ? kBase[position] : nullptr; }

// Writes positions 0 to 118, so the caller's array needs at least 119 entries. Unlike
// FillShaderOpTable it looks at no feature state.
void FillPortableShaderOpTable(ShaderOpAny* t) {
  for (std::uint32_t i = 0; i < 55; ++i) t[i] = kBase[i];
  using E = EForm;
  t[55] = TINCTOR_FN(AccStore);
  t[56] = TINCTOR_FN((AccVector<Add, E::Store>));
  t[57] = TINCTOR_FN((AccVector<Add, E::Load>));
  t[58] = TINCTOR_FN((AccVector<Add, E::Chained>));
  t[59] = TINCTOR_FN((AccVector<Mul, E::Store>));
  t[60] = TINCTOR_FN((AccVector<Mul, E::Load>));
  // The plain Mul already feeds the accumulator, so it can serve at this position unchanged. The
  // same holds for the copies at 65, 77, 90 and 92.
  t[61] = t[11];
  t[62] = TINCTOR_FN((AccVector<Mul, E::Chained>));
  t[63] = TINCTOR_FN((AccVector<Sub, E::Store>));
  t[64] = TINCTOR_FN((AccVector<Sub, E::Load>));
  t[65] = t[10];
  t[66] = TINCTOR_FN((AccVector<Sub, E::Chained>));
  t[67] = TINCTOR_FN((AccVector<MadV, E::Store>));
  t[68] = TINCTOR_FN((AccVector<MadV, E::Load>));
  t[69] = TINCTOR_FN((AccVector<MadV, E::Chained>));
  t[70] = TINCTOR_FN((AccVector<MaxV, E::Store>));
  t[71] = TINCTOR_FN((AccVector<MaxV, E::Load>));
  t[72] = TINCTOR_FN((AccVector<MaxV, E::Chained>));
  t[73] = TINCTOR_FN((AccVector<MinV, E::Store>));
  t[74] = TINCTOR_FN((AccVector<MinV, E::Load>));
  t[75] = TINCTOR_FN((AccVector<MinV, E::Chained>));
  t[76] = TINCTOR_FN((AccVector<Xyxy, E::Load>));
  t[77] = t[27];
  t[78] = TINCTOR_FN((AccVector<Zwzw, E::Load>));
  t[79] = TINCTOR_FN(AccBroadcastScalar<true>);
  t[80] = TINCTOR_FN((AccVector<Bcast, E::Load>));
  t[81] = TINCTOR_FN(AccBroadcastScalar<false>);
  t[82] = TINCTOR_FN((AccVector<AbsV, E::Store>));
  t[83] = TINCTOR_FN((AccVector<AbsV, E::Chained>));
  t[84] = TINCTOR_FN((AccVector<SatV, E::Store>));
  t[85] = TINCTOR_FN((AccVector<SatV, E::Load>));
  t[86] = TINCTOR_FN((AccVector<SatV, E::Chained>));
  t[87] = TINCTOR_FN((AccVector<FloorV, E::Load>));
  t[88] = TINCTOR_FN((AccVector<FloorV, E::Chained>));
  t[89] = TINCTOR_FN((AccFetch<TexRow, false>));
  t[90] = t[3];
  t[91] = TINCTOR_FN((AccFetch<TexNear, false>));
  t[92] = t[4];
  // The rows must stay in this order, with multiply before subtract, to match the positions in the
  // vector tables.
  static const ShaderOpAny kComponentForms[6][3] = {
#define TINCTOR_FORMS(f)                                                                               \
  {TINCTOR_FN((AccComponent<f, E::Store>)), TINCTOR_FN((AccComponent<f, E::Load>)),                  \
   TINCTOR_FN((AccComponent<f, E::Chained>))}
      TINCTOR_FORMS(AddS), TINCTOR_FORMS(MulS), TINCTOR_FORMS(SubS),
      TINCTOR_FORMS(MadS), TINCTOR_FORMS(MaxS), TINCTOR_FORMS(MinS),
#undef TINCTOR_FORMS
  };
  // Covers 93 to 110; row 3, form 1, the load form of MadS, lands at 93 + 9 + 1 = 103.
  for (int f = 0; f < 6; ++f)
    for (int k = 0; k < 3; ++k) t[93 + 3 * f + k] = kComponentForms[f][k];
  // The floor's chained-store form leaves the accumulator as it was.
  t[111] = TINCTOR_FN((AccComponent<FloorS, E::Store, false>));
  t[112] = TINCTOR_FN((AccComponent<AbsS, E::Load>));
  t[113] = TINCTOR_FN((AccComponent<AbsS, E::Chained>));
  t[114] = TINCTOR_FN((AccComponent<SatS, E::Store>));
  t[115] = TINCTOR_FN((AccComponent<SatS, E::Load>));
  t[116] = TINCTOR_FN((AccComponent<SatS, E::Chained>));
  t[117] = TINCTOR_FN((AccComponent<NegS, E::Load>));
  t[118] = TINCTOR_FN((AccComponent<NegS, E::Chained>));
}
#undef TINCTOR_FN

}  // namespace Tinctor
