// The portable row kernels: plain arithmetic with the recipe kernel
// signature, a library that no builder selects. Counts are as each kernel
// states them, in elements derived from count; every kernel handles nothing
// when count is 0.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/PortableRowKernels.h"

namespace fastfb {
namespace {

// Reads element i, counted in units of T. Going through memcpy means p needs no alignment.
template <class T>
T Ld(const void* p, size_t i) {
  T v;
  std::memcpy(&v, static_cast<const u8*>(p) + i * sizeof(T), sizeof(T));
  return v;
}
template <class T>
void St(void* p, size_t i, T v) {
  std::memcpy(static_cast<u8*>(p) + i * sizeof(T), &v, sizeof(T));
}
// The lane is counted in units of T too: lane 3 is byte 3 for u8 but bytes 12-15 for u32.
template <class T>
T Slot(const SOpParameterBlock* p, u32 slot, u32 lane) {
  return Ld<T>(p->slot[slot], lane);
}
// For kernels with several inputs, src is an array of row pointers and not sample data. Plane
// reads dst the same way for several outputs.
const void* RowA(const void* src) { return static_cast<const void* const*>(src)[0]; }
const void* RowB(const void* src) { return static_cast<const void* const*>(src)[1]; }
const void* Row(const void* src, u32 k) { return static_cast<const void* const*>(src)[k]; }
void* Plane(void* dst, u32 k) { return static_cast<void* const*>(dst)[k]; }
// Rounds up, so CeilDiv(16, 3) is 6. It gives 0 for a = 0, which keeps the rule that count 0 does
// nothing.
size_t CeilDiv(size_t a, size_t b) { return (a + b - 1) / b; }

// Weights the rows 1:3 in favour of row B and rounds to nearest: 10 and 21 give (10 + 63 + 2) >> 2
// = 18. The u32 arithmetic keeps 16-bit samples from overflowing.
template <class T>
void Blend13(void* d, const void* s, size_t n) {
  for (size_t i = 0; i < n; ++i) St<T>(d, i, T((u32(Ld<T>(RowA(s), i)) + 3 * u32(Ld<T>(RowB(s), i)) + 2) >> 2));
}
// Rounds halves up: 10 and 13 give 12.
template <class T>
void Average(void* d, const void* s, size_t n) {
  for (size_t i = 0; i < n; ++i) St<T>(d, i, T((u32(Ld<T>(RowA(s), i)) + u32(Ld<T>(RowB(s), i)) + 1) >> 1));
}

// The write position 3 * i + k is never ahead of the read position 4 * i + k, so d may be the same
// buffer as s.
template <class T>
void DropFourth(void* d, const void* s, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i)
    for (u32 k = 0; k < 3; ++k) St<T>(d, 3 * i + k, Ld<T>(s, 4 * i + k));
}
// The output outgrows the input, so d must not be s: the first alpha would overwrite the first
// sample of the second pixel.
template <class T>
void AddAlpha(void* d, const void* s, size_t pixels, T alpha) {
  for (size_t i = 0; i < pixels; ++i) {
    for (u32 k = 0; k < 3; ++k) St<T>(d, 4 * i + k, Ld<T>(s, 3 * i + k));
    St<T>(d, 4 * i + 3, alpha);
  }
}
template <class T>
void Reorder(void* d, const void* s, size_t pixels, const SOpParameterBlock* p) {
  u32 o[4];
  // Slots 0-3 hold byte offsets inside the source pixel, one per output lane; dividing gives
  // sample indices. Offset 8 means lane 2 for u32 samples, and offset 4 means lane 2 for u16.
  for (u32 k = 0; k < 4; ++k) o[k] = Slot<u32>(p, k, 0) / sizeof(T);
  // Samples are stored while the same pixel is still being read, so a reordering needs separate
  // buffers.
  for (size_t i = 0; i < pixels; ++i)
    for (u32 k = 0; k < 4; ++k) St<T>(d, 4 * i + k, Ld<T>(s, 4 * i + o[k]));
}
template <class T>
void SplitChannels(void* d, const void* s, size_t pixels, u32 planes) {
  for (size_t i = 0; i < pixels; ++i)
    for (u32 k = 0; k < planes; ++k) St<T>(Plane(d, k), i, Ld<T>(s, 4 * i + k));
}
// Reduces each 2x2 block of the two rows to one sample in each of three planes. The two samples on
// the diagonal, row B's first and row A's second, are averaged with halves rounded up.
template <class T>
void SplitPairs(void* d, const void* s, size_t pairs) {
  for (size_t i = 0; i < pairs; ++i) {
    St<T>(Plane(d, 0), i, Ld<T>(RowA(s), 2 * i));
    St<T>(Plane(d, 1), i, T((u32(Ld<T>(RowB(s), 2 * i)) + Ld<T>(RowA(s), 2 * i + 1) + 1) >> 1));
    St<T>(Plane(d, 2), i, Ld<T>(RowB(s), 2 * i + 1));
  }
}
template <class T>
void Interleave(void* d, const void* s, size_t pairs) {
  for (size_t i = 0; i < pairs; ++i) {
    St<T>(d, 2 * i, Ld<T>(RowA(s), i));
    St<T>(d, 2 * i + 1, Ld<T>(RowB(s), i));
  }
}

// Odd pixels of (even, odd) pairs take the mean of their neighbours' chroma.
template <class T>
void OddChroma(void* d, size_t pixels) {
  // Works in place: odd pixels are written and even ones read, so no result feeds a later one.
  // Lanes 0 and 3 are left alone.
  for (size_t i = 1; i < pixels; i += 2)
    for (u32 l = 1; l < 3; ++l) {
      const T a = Ld<T>(d, 4 * (i - 1) + l);
      T v = a;
      // A last odd pixel has no right neighbour and copies the left one's chroma.
      if (i + 1 < pixels) {
        const T b = Ld<T>(d, 4 * (i + 1) + l);
        if constexpr (std::is_same_v<T, float>)
          v = (a + b) * 0.5f;
        else
          v = T((u32(a) + b + 1) >> 1);
      }
      St<T>(d, 4 * i + l, v);
    }
}

// Weights a three to one over b, the nearer sample first. Integers round to nearest with halves
// up: 10 and 20 give (30 + 20 + 2) >> 2 = 13.
template <class T>
T Up(T a, T b) {
  if constexpr (std::is_same_v<T, float>)
    return (3 * a + b) * 0.25f;
  else
    return T((3 * u32(a) + u32(b) + 2) >> 2);
}
// n elements of N samples each.
template <class T, u32 N>
void Upsample(void* d, const void* s, size_t n, const SOpParameterBlock* p) {
  if (n == 0) return;  // no first element to copy
  auto e = [&](size_t i, u32 c) { return Ld<T>(s, i * N + c); };
  for (u32 c = 0; c < N; ++c) {
    // The first output is a plain copy, as nothing lies to its left. A single element is copied to
    // both outputs.
    St<T>(d, c, e(0, c));
    St<T>(d, N + c, n > 1 ? Up<T>(e(0, c), e(1, c)) : e(0, c));
    // Each inner element gives two outputs, the even one leaning to its left neighbour and the odd
    // one to its right.
    for (size_t i = 1; i + 1 < n; ++i) {
      St<T>(d, 2 * i * N + c, Up<T>(e(i, c), e(i - 1, c)));
      St<T>(d, (2 * i + 1) * N + c, Up<T>(e(i, c), e(i + 1, c)));
    }
    if (n > 1) St<T>(d, (2 * n - 2) * N + c, Up<T>(e(n - 1, c), e(n - 2, c)));
  }
  // Slot 0 names the element whose odd output is a plain copy, which ends the row there. For n > 1
  // output 2 * n - 1 is written just when this index is n - 1; an index of n or more writes
  // nothing. With n = 4 and index 3, output 7 copies element 3.
  const u32 k = Slot<u32>(p, 0, 0);
  if (k < n)
    for (u32 c = 0; c < N; ++c) St<T>(d, (2 * size_t(k) + 1) * N + c, e(k, c));
}
// values counts input samples. The division drops an incomplete pair at the end, and integer means
// round halves up.
template <class T, u32 N>
void Downsample(void* d, const void* s, size_t values) {
  for (size_t j = 0; j < values / (2 * N); ++j)
    for (u32 c = 0; c < N; ++c) {
      const T a = Ld<T>(s, 2 * j * N + c), b = Ld<T>(s, (2 * j + 1) * N + c);
      if constexpr (std::is_same_v<T, float>)
        St<T>(d, j * N + c, (a + b) * 0.5f);
      else
        St<T>(d, j * N + c, T((u32(a) + b + 1) >> 1));
    }
}

// The right-hand element never lies past the one the limit names.
template <u32 N>
void LinearFloat(void* d, const void* s, size_t n, const SOpParameterBlock* p) {
  // Slots 0, 1 and 2 hold the step, the limit and the start position, in source elements. Position
  // 0.5 is the centre of element 0.
  const float step = Slot<float>(p, 0, 0), l = Slot<float>(p, 1, 0);
  float sum = Slot<float>(p, 2, 0), pos = std::min(sum, l);
  const size_t last = l > 0 ? size_t(l) : 0;
  for (size_t k = 0; k < n; ++k) {
    // Half an element is taken off to get from centres to indices, and positions before the first
    // centre stick to element 0. Position 1.25 gives x = 0.75: a quarter of element 0 plus three
    // quarters of element 1.
    const float x = std::max(pos, 0.5f) - 0.5f;
    const size_t i = size_t(x), j = std::min(i + 1, last);
    const float f = x - std::floor(x);
    for (u32 c = 0; c < N; ++c) St<float>(d, k * N + c, Ld<float>(s, i * N + c) * (1 - f) + Ld<float>(s, j * N + c) * f);
    // The sum runs on without the limit; the clamp applies to the position derived from it.
    sum += step;
    pos = std::min(sum, l);
  }
}
// The same walk in fixed point with 12 fraction bits, so 4096 is one element and 2048 half of one.
template <class T, u32 N>
void LinearInt(void* d, const void* s, size_t n, const SOpParameterBlock* p) {
  const u32 step = Slot<u32>(p, 0, 0), l = Slot<u32>(p, 1, 0);
  u32 sum = Slot<u32>(p, 2, 0), pos = std::min(sum, l);
  const u32 last = l >> 12;
  for (size_t k = 0; k < n; ++k) {
    // The weight runs from 1 to 4096, so the right-hand element always has a share. Position 6144
    // gives q = 4096, i = 1, w = 1: the result is (4095 * s[1] + s[2]) >> 12.
    const u32 q = std::max(pos, 2048u) - 2048u, w = (q & 0xFFF) + 1, i = q >> 12, j = std::min(i + 1, last);
    for (u32 c = 0; c < N; ++c)
      St<T>(d, k * N + c, T((u32(Ld<T>(s, size_t(i) * N + c)) * (4096 - w) + u32(Ld<T>(s, size_t(j) * N + c)) * w) >> 12));
    sum += step;
    pos = std::min(sum, l);
  }
}
// Copies whole elements of E bytes, so the sample type does not matter. Slots 0-2 hold step, limit
// and start in the 12-bit fixed point of LinearInt.
void Nearest(void* d, const void* s, size_t n, size_t E, const SOpParameterBlock* p) {
  const u32 step = Slot<u32>(p, 0, 0), l = Slot<u32>(p, 1, 0);
  u32 pos = Slot<u32>(p, 2, 0);
  for (size_t k = 0; k < n; ++k) {
    const u32 q = std::min(pos, l);
    std::memcpy(static_cast<u8*>(d) + k * E, static_cast<const u8*>(s) + size_t(q >> 12) * E, E);
    // The step is added to the clamped position, unlike in the linear kernels, so the walk stays
    // at the limit once it gets there.
    pos = q + step;
  }
}

u16 FloatToHalfClamped(float f) {
  const u32 x = FloatBits(f), sign = (x >> 16) & 0x8000u;
  const float a = std::fabs(f);
  // NaN becomes 0xFBFF, the lowest finite half, whatever its sign bit.
  if (f != f) return 0xFBFF;
  // Infinities and values too large end at the greatest finite half with their sign kept, so no
  // infinity is produced.
  if (a >= 65504.0f) return u16(sign | 0x7BFF);
  // Below 2^-14 the half is subnormal. Its unit is 2^-24, so scaling by 2^37 leaves 13 extra bits
  // for rounding.
  if (a < 6.103515625e-05f) {
    const u32 m = u32(a * 137438953472.0f);  // 2^37
    return u16(sign | ((m + 4095 + ((m >> 13) & 1)) >> 13));
  }
  // Moves the exponent from bias 127 to bias 15, then rounds 13 bits away with ties to even: 4095
  // plus the lowest kept bit carries on a tie just when that bit is set. 1.0f is 0x3F800000,
  // becomes 0x07800000 here and ends as 0x3C00.
  const u32 r = (x & 0x7FFFFFFFu) - (112u << 23);
  return u16(sign | ((r + 4095 + ((r >> 13) & 1)) >> 13));
}

// Clamped to [0, 1], scaled by slot 0, rounded half up.
template <class T>
void FloatToInt(void* d, const void* s, size_t n, const SOpParameterBlock* p) {
  const float scale = Slot<float>(p, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    // NaN fails x > 0 and becomes 0. The scale must not exceed the largest T; a scale of 255 turns
    // 0.5 into floor(128.0) = 128.
    const float x = Ld<float>(s, i), c = x > 0 ? (x < 1 ? x : 1.0f) : 0.0f;
    St<T>(d, i, T(std::floor(c * scale + 0.5f)));
  }
}
// To 16 bits: shifted by slot 1, the low bits filled by slot 3 as the
// sample is even or odd.
template <class S>
void ExpandBits(void* d, const void* s, size_t n, const SOpParameterBlock* p) {
  const u32 shift = Slot<u32>(p, 1, 0) & 31;
  // With shift 6 and fills 0 and 63, 1023 becomes 65472 | 63 = 65535 while 0 stays 0.
  const u16 fill[2] = {Slot<u16>(p, 3, 0), Slot<u16>(p, 3, 1)};
  for (size_t i = 0; i < n; ++i) {
    const u32 x = Ld<S>(s, i);
    St<u16>(d, i, u16((x << shift) | fill[x & 1]));
  }
}
// Through the table whose address is slot 0.
template <class S, class D>
void Lookup(void* d, const void* s, size_t n, const SOpParameterBlock* p) {
  // The table is used in place, so it must stay alive during the call and have an entry for each
  // value of S: 256 for u8, 65536 for u16.
  const D* t = reinterpret_cast<const D*>(Slot<u64>(p, 0, 0));
  for (size_t i = 0; i < n; ++i) St<D>(d, i, t[Ld<S>(s, i)]);
}

// Slot 0 holds the four lower bounds and slot 1 the four upper ones. The upper bound is applied
// last, so it wins if the two cross.
template <class T>
void ClampLanes(void* d, const void* s, size_t pixels, const SOpParameterBlock* p) {
  for (size_t i = 0; i < 4 * pixels; ++i) {
    const u32 k = i & 3;
    St<T>(d, i, std::min(std::max(Ld<T>(s, i), Slot<T>(p, 0, k)), Slot<T>(p, 1, k)));
  }
}

// Reverses the units in place by swapping from both ends; with an odd number the middle one stays.
template <class T>
void Mirror(void* d, size_t bytes) {
  const size_t n = bytes / sizeof(T);
  for (size_t i = 0; i < n / 2; ++i) {
    T a, b;
    std::memcpy(&a, static_cast<u8*>(d) + i * sizeof(T), sizeof(T));
    std::memcpy(&b, static_cast<u8*>(d) + (n - 1 - i) * sizeof(T), sizeof(T));
    std::memcpy(static_cast<u8*>(d) + i * sizeof(T), &b, sizeof(T));
    std::memcpy(static_cast<u8*>(d) + (n - 1 - i) * sizeof(T), &a, sizeof(T));
  }
}
// A 16-byte unit for Mirror, which just needs a type of that size to copy.
struct S128 {
  u8 b[16];
};

template <u32 W>
void SwapBytes(void* d, const void* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // The element is copied out first, so d may be the same buffer as s.
    u8 e[W];
    std::memcpy(e, static_cast<const u8*>(s) + i * W, W);
    for (u32 b = 0; b < W; ++b) static_cast<u8*>(d)[i * W + b] = e[W - 1 - b];
  }
}

void MatrixPlanes(void* d, const void* s, size_t n, u32 outputs, const SOpParameterBlock* p) {
  for (size_t i = 0; i < n; ++i) {
    // All three inputs are read before a plane is written, so the output planes may be the input
    // rows.
    const float x0 = Ld<float>(Row(s, 0), i), x1 = Ld<float>(Row(s, 1), i), x2 = Ld<float>(Row(s, 2), i);
    // Output r takes its coefficients from slots 4 * r to 4 * r + 2 and its additive term from the
    // next, so the rows lie in output order. BuildColorMatrixRecipe lays its planar slots out
    // differently, with row 1 first.
    for (u32 r = 0; r < outputs; ++r)
      St<float>(Plane(d, r), i,
                Slot<float>(p, 4 * r, 0) * x0 + Slot<float>(p, 4 * r + 1, 0) * x1 + Slot<float>(p, 4 * r + 2, 0) * x2 +
                    Slot<float>(p, 4 * r + 3, 0));
  }
}

void Hsl(void* d, const void* s, size_t n, bool light) {
  for (size_t i = 0; i < n; ++i) {
    const float r0 = Ld<float>(Row(s, 0), i), g0 = Ld<float>(Row(s, 1), i), b0 = Ld<float>(Row(s, 2), i);
    // Clamping the extremes and the channels alike keeps the exact comparison mx == r below valid.
    const float mx = std::clamp(std::max({r0, g0, b0}), 0.0f, 1.0f), mn = std::clamp(std::min({r0, g0, b0}), 0.0f, 1.0f);
    const float r = std::clamp(r0, 0.0f, 1.0f), g = std::clamp(g0, 0.0f, 1.0f), b = std::clamp(b0, 0.0f, 1.0f);
    const float sum = mx + mn, diff = mx - mn;
    // The constant just above 2 keeps the divisor from reaching zero for white, where sum is 2.
    // The threshold on diff does the same for black.
    const float S = sum > 1 ? diff / (2.000001f - sum) : diff > 1e-10f ? diff / sum : 0.0f;
    float H = 0;
    // S > 0 implies diff > 0, so the hue divisions are defined; greys keep hue 0.
    if (S > 0) {
      // Hue is a fraction of the full circle, with red winning ties, then green. The floor wraps
      // negative values: r = 1, g = 0, b = 0.5 gives -0.083 and then 0.917.
      H = mx == r ? (g - b) / (6 * diff) : mx == g ? (b - r) / (6 * diff) + 1.0f / 3 : (r - g) / (6 * diff) + 2.0f / 3;
      H -= std::floor(H);
    }
    St<float>(Plane(d, 0), i, H);
    if (light) {
      St<float>(Plane(d, 1), i, sum * 0.5f);
      St<float>(Plane(d, 2), i, S);
    } else {
      // Without lightness there are two outputs, so dst needs no third plane pointer.
      St<float>(Plane(d, 1), i, S);
    }
  }
}

}  // namespace

// Declares a kernel with the common signature and the Portable prefix. Bodies rely on the names
// dst, src, count and params.
#define K(name) void Portable##name(void* dst, const void* src, u32 count, const SOpParameterBlock* params)
#define UNUSED_PARAMS (void)params
#define UNUSED_SRC (void)src

// count is in 16-byte units in most kernels, which gives 8 u16 or 16 u8 samples each. The
// multiplication is done in size_t so that it cannot wrap in 32 bits.
K(BlendRows13_U16) { UNUSED_PARAMS; Blend13<u16>(dst, src, 8 * size_t(count)); }
K(BlendRows13_U8) { UNUSED_PARAMS; Blend13<u8>(dst, src, 16 * size_t(count)); }
K(AverageRows_F32) {
  UNUSED_PARAMS;
  for (size_t i = 0; i < 4 * size_t(count); ++i) St<float>(dst, i, (Ld<float>(RowA(src), i) + Ld<float>(RowB(src), i)) * 0.5f);
}
K(AverageRows_U16) { UNUSED_PARAMS; Average<u16>(dst, src, 8 * size_t(count)); }
K(AverageRows_U8) { UNUSED_PARAMS; Average<u8>(dst, src, 16 * size_t(count)); }
// Slot 0 is the weight of row B; row A gets the rest.
K(WeightRows_F32) {
  const float t = Slot<float>(params, 0, 0);
  for (size_t i = 0; i < 4 * size_t(count); ++i) St<float>(dst, i, Ld<float>(RowA(src), i) * (1 - t) + Ld<float>(RowB(src), i) * t);
}
// The weight runs from 0 to 65535. Adding 65535 makes both ends exact, so weight 0 returns row A
// and 65535 returns row B. The largest sum is 65535 * 65536, which still fits u32.
K(WeightRows_U16) {
  const u32 w = Slot<u32>(params, 0, 0);
  for (size_t i = 0; i < 8 * size_t(count); ++i)
    St<u16>(dst, i, u16((u32(Ld<u16>(RowA(src), i)) * (65535 - w) + 65535 + u32(Ld<u16>(RowB(src), i)) * w) >> 16));
}
// The same with weights 0 to 255, read as a u16. Weight 0 on a sample of 10 gives (10 * 255 + 255)
// >> 8 = 10.
K(WeightRows_U8) {
  const u32 w = Slot<u16>(params, 0, 0);
  for (size_t i = 0; i < 16 * size_t(count); ++i)
    St<u8>(dst, i, u8((u32(Ld<u8>(RowA(src), i)) * (255 - w) + 255 + u32(Ld<u8>(RowB(src), i)) * w) >> 8));
}

// The fields start at bits 22, 12 and 2, and the lowest two bits stay zero. Samples are not
// masked, so they must be at most 1023 or they run into the next field; 1023, 0, 1 gives
// 0xFFC00004. The fourth sample is ignored.
K(Pack10_Rgba16) {
  UNUSED_PARAMS;
  for (size_t i = 0; i < 2 * size_t(count); ++i)
    St<u32>(dst, i, u32(Ld<u16>(src, 4 * i)) << 22 | u32(Ld<u16>(src, 4 * i + 1)) << 12 | u32(Ld<u16>(src, 4 * i + 2)) << 2);
}
K(Pack10_Rgb16) {
  UNUSED_PARAMS;
  // Pixels come in groups of four, rounded up: count 1 gives 4 pixels and count 4 gives 12.
  for (size_t i = 0; i < 4 * CeilDiv(9 * size_t(count), 12); ++i)
    St<u32>(dst, i, u32(Ld<u16>(src, 3 * i)) << 22 | u32(Ld<u16>(src, 3 * i + 1)) << 12 | u32(Ld<u16>(src, 3 * i + 2)) << 2);
}
// The reverse of Pack10_Rgba16, with the fourth sample set to the 10-bit maximum.
K(Unpack10Word_Rgba16) {
  UNUSED_PARAMS;
  for (size_t i = 0; i < 4 * size_t(count); ++i) {
    const u32 x = Ld<u32>(src, i);
    St<u16>(dst, 4 * i, u16(x >> 22));
    St<u16>(dst, 4 * i + 1, u16((x >> 12) & 1023));
    St<u16>(dst, 4 * i + 2, u16((x >> 2) & 1023));
    St<u16>(dst, 4 * i + 3, 1023);
  }
}
namespace {
// Splits each word into three 10-bit samples, in the order of the shifts given. The output is 6
// bytes for each 4 read.
void Triplets(void* dst, const void* src, u32 count, u32 s0, u32 s1, u32 s2) {
  for (size_t i = 0; i < 4 * size_t(count); ++i) {
    const u32 x = Ld<u32>(src, i);
    St<u16>(dst, 3 * i, u16((x >> s0) & 1023));
    St<u16>(dst, 3 * i + 1, u16((x >> s1) & 1023));
    St<u16>(dst, 3 * i + 2, u16((x >> s2) & 1023));
  }
}
}  // namespace
K(Unpack10Triplets_Low) { UNUSED_PARAMS; Triplets(dst, src, count, 2, 12, 22); }
K(Unpack10Triplets_High) { UNUSED_PARAMS; Triplets(dst, src, count, 22, 12, 2); }
K(Unpack10Triplets_Bit0) { UNUSED_PARAMS; Triplets(dst, src, count, 0, 10, 20); }
// Five units, or 80 bytes, hold 16 groups of four 10-bit samples. Units beyond a multiple of five
// are skipped, so count 7 does the work of count 5.
K(Unpack10Bit5BytesBE) {
  UNUSED_PARAMS;
  const u8* s = static_cast<const u8*>(src);
  for (size_t g = 0; g < 16 * size_t(count / 5); ++g, s += 5) {
    const u32 x = u32(s[0]) << 24 | u32(s[1]) << 16 | u32(s[2]) << 8 | s[3];
    // The fourth sample straddles the word: its top two bits end x and its low eight are the fifth
    // byte.
    const u16 v[4] = {u16(x >> 22), u16((x >> 12) & 1023), u16((x >> 2) & 1023), u16((x & 3) << 8 | s[4])};
    for (u32 k = 0; k < 4; ++k) St<u16>(dst, 4 * g + k, v[k]);
  }
}
// The same grouping with the first sample in the lowest bits; the fifth byte gives the upper eight
// bits of the fourth sample.
K(Unpack10Bit5BytesLE) {
  UNUSED_PARAMS;
  const u8* s = static_cast<const u8*>(src);
  for (size_t g = 0; g < 16 * size_t(count / 5); ++g, s += 5) {
    const u32 x = u32(s[3]) << 24 | u32(s[2]) << 16 | u32(s[1]) << 8 | s[0];
    const u16 v[4] = {u16(x & 1023), u16((x >> 10) & 1023), u16((x >> 20) & 1023), u16((x >> 30) | u32(s[4]) << 2)};
    for (u32 k = 0; k < 4; ++k) St<u16>(dst, 4 * g + k, v[k]);
  }
}
// Seven bytes hold four 14-bit samples, and units beyond a multiple of seven are skipped.
K(Unpack14Bit7BytesBE) {
  UNUSED_PARAMS;
  const u8* s = static_cast<const u8*>(src);
  for (size_t g = 0; g < 16 * size_t(count / 7); ++g, s += 7) {
    const u32 x = u32(s[0]) << 24 | u32(s[1]) << 16 | u32(s[2]) << 8 | s[3];
    // Both words contain byte 3, because its upper half ends the second sample and its lower half
    // begins the third.
    const u32 y = u32(s[3]) << 24 | u32(s[4]) << 16 | u32(s[5]) << 8 | s[6];
    const u16 v[4] = {u16(x >> 18), u16((x >> 4) & 0x3FFF), u16((y >> 14) & 0x3FFF), u16(y & 0x3FFF)};
    for (u32 k = 0; k < 4; ++k) St<u16>(dst, 4 * g + k, v[k]);
  }
}
// Bytes AB CD EF give 0xABC and 0xDEF. The group count is rounded up, so count 1 handles 6 groups:
// it reads 18 bytes and writes 12 samples, and both buffers need that room.
K(Unpack12BitBE) {
  UNUSED_PARAMS;
  const u8* s = static_cast<const u8*>(src);
  for (size_t g = 0; g < CeilDiv(16 * size_t(count), 3); ++g, s += 3) {
    St<u16>(dst, 2 * g, u16(s[0] << 4 | s[1] >> 4));
    St<u16>(dst, 2 * g + 1, u16((s[1] & 15) << 8 | s[2]));
  }
}
// The low-bits-first form: bytes AB CD EF give 0xDAB and 0xEFC. Its group count rounds up the same
// way.
K(Unpack12BitLE) {
  UNUSED_PARAMS;
  const u8* s = static_cast<const u8*>(src);
  for (size_t g = 0; g < CeilDiv(16 * size_t(count), 3); ++g, s += 3) {
    const u32 w = s[0] | u32(s[1]) << 8;
    St<u16>(dst, 2 * g, u16(w & 0xFFF));
    St<u16>(dst, 2 * g + 1, u16(u32(s[2]) << 4 | w >> 12));
  }
}
// Each 16-byte block gives nine 12-bit samples, each put together from two bit fields that may lie
// in different words. The first has bits 10-18 of w0 as its upper nine bits and bits 6-8 as its
// lower three.
K(Unpack12BitFields) {
  UNUSED_PARAMS;
  for (size_t g = 0; g < count; ++g) {
    const u32 w0 = Ld<u32>(src, 4 * g), w1 = Ld<u32>(src, 4 * g + 1), w2 = Ld<u32>(src, 4 * g + 2), w3 = Ld<u32>(src, 4 * g + 3);
    const u32 v[9] = {
        ((w0 >> 7) & 0xFF8) | ((w0 >> 6) & 7),    ((w0 & 63) << 6) | ((w1 >> 3) & 63),
        ((w0 >> 20) & 0x1FF) | ((w1 & 7) << 9),   ((w1 >> 17) & 0xFF8) | ((w1 >> 16) & 7),
        ((w1 >> 4) & 0xFC0) | ((w2 >> 13) & 63),  ((w2 >> 1) & 0xE00) | (w2 & 0x1FF),
        ((w3 & 0x1FF) << 3) | ((w2 >> 26) & 7),   ((w2 >> 14) & 0xFC0) | ((w3 >> 23) & 63),
        ((w3 >> 11) & 0xE00) | ((w3 >> 10) & 0x1FF)};
    for (u32 k = 0; k < 9; ++k) St<u16>(dst, 9 * g + k, u16(v[k]));
  }
}
// The low 9 bits are a mantissa and the upper 7 select a shift; codes up to 511 are linear. An
// offset of 256 then comes off, stopping at zero. Code 1536 has e = 2, so (512 << 2) + 1 = 2049
// becomes 1793.
K(DecodeCompanded16) {
  UNUSED_PARAMS;
  for (size_t i = 0; i < 8 * size_t(count); ++i) {
    const u32 x = Ld<u16>(src, i), m = x & 0x1FF;
    u16 v = u16(m);
    if (x > 511) {
      // v is kept to 16 bits: from e = 16 on the first term has no bits
      // left there and the second is all ones below bit e - 1, so larger
      // exponents are taken at 17 (no shift reaches 32).
      const u32 e = std::min<u32>((x >> 9) - 1, 17);
      v = u16(((512 + m) << e) + (((1u << e) - 1) >> 1));
    }
    St<u16>(dst, i, u16(std::max<u16>(v, 256) - 256));
  }
}

// count is in pixels here and in the U32 form, while the U16 form takes two pixels per count.
K(DropFourth_U8) { UNUSED_PARAMS; DropFourth<u8>(dst, src, count); }
K(DropFourth_U16) { UNUSED_PARAMS; DropFourth<u16>(dst, src, 2 * size_t(count)); }
K(DropFourth_U32) { UNUSED_PARAMS; DropFourth<u32>(dst, src, count); }
// count measures the three-sample input, and a part pixel at the end counts as whole: count 1
// gives 6 pixels, reading 18 bytes and writing 24. The alpha is lane 3 of slot 0.
K(AddAlpha_U8) { AddAlpha<u8>(dst, src, CeilDiv(16 * size_t(count), 3), Slot<u8>(params, 0, 3)); }
K(AddAlpha_U16) { AddAlpha<u16>(dst, src, CeilDiv(8 * size_t(count), 3), Slot<u16>(params, 0, 3)); }
K(AddAlpha_U32) { AddAlpha<u32>(dst, src, CeilDiv(4 * size_t(count), 3), Slot<u32>(params, 0, 3)); }
// Each 4 bytes become two pixels: the first takes both chroma bytes, the second gets zeros in
// lanes 1 and 2. Those are the lanes that the InterpolateOddChroma kernels fill in odd pixels.
K(ExpandPairs_U8) {
  UNUSED_PARAMS;
  for (size_t g = 0; g < 4 * size_t(count); ++g) {
    const u8* s = static_cast<const u8*>(src) + 4 * g;
    const u8 v[8] = {s[0], s[1], s[3], 255, s[2], 0, 0, 255};
    std::memcpy(static_cast<u8*>(dst) + 8 * g, v, 8);
  }
}
K(ExpandPairs_U16) {
  const u16 a = Slot<u16>(params, 0, 0);
  for (size_t g = 0; g < 2 * size_t(count); ++g) {
    const u16 v[8] = {Ld<u16>(src, 4 * g), Ld<u16>(src, 4 * g + 1), Ld<u16>(src, 4 * g + 3), a, Ld<u16>(src, 4 * g + 2), 0, 0, a};
    for (u32 k = 0; k < 8; ++k) St<u16>(dst, 8 * g + k, v[k]);
  }
}
// A fixed permutation of each 8 words; inputs 3 and 7 are dropped and outputs 5 and 6 are zero.
K(Shuffle8x16) {
  UNUSED_PARAMS;
  for (size_t g = 0; g < count; ++g) {
    u16 in[8];
    for (u32 k = 0; k < 8; ++k) in[k] = Ld<u16>(src, 8 * g + k);
    const u16 v[8] = {in[1], in[0], in[4], in[2], in[5], 0, 0, in[6]};
    for (u32 k = 0; k < 8; ++k) St<u16>(dst, 8 * g + k, v[k]);
  }
}
// The slot value is ORed into the fourth lane of both pixels: all ones forces it to the maximum,
// zero keeps the source value.
K(SwizzleAlpha16) {
  const u16 s = Slot<u16>(params, 0, 3);
  for (size_t g = 0; g < count; ++g) {
    u16 in[8];
    for (u32 k = 0; k < 8; ++k) in[k] = Ld<u16>(src, 8 * g + k);
    const u16 v[8] = {in[3], in[0], in[1], u16(in[4] | s), in[7], in[2], in[5], u16(in[6] | s)};
    for (u32 k = 0; k < 8; ++k) St<u16>(dst, 8 * g + k, v[k]);
  }
}
K(ReorderChannels_U32) { Reorder<u32>(dst, src, count, params); }
K(ReorderChannels_U16) { Reorder<u16>(dst, src, 2 * size_t(count), params); }
// Slot 0 is the index of the first sample, so 0 to 3 picks a channel of four-channel pixels.
K(GatherEvery4th_U32) {
  const u32 s = Slot<u32>(params, 0, 0);
  for (size_t i = 0; i < count; ++i) St<u32>(dst, i, Ld<u32>(src, s + 4 * i));
}
K(GatherEvery4th_U16) {
  const u32 s = Slot<u32>(params, 0, 0);
  for (size_t i = 0; i < 2 * size_t(count); ++i) St<u16>(dst, i, Ld<u16>(src, s + 4 * i));
}
// Slot 0 is a byte offset here, not a sample index; one u64 is taken from each 16 bytes.
K(GatherStrided_U64) {
  const u32 s = Slot<u32>(params, 0, 0);
  for (size_t i = 0; i < count; ++i) {
    u64 v;
    std::memcpy(&v, static_cast<const u8*>(src) + s + 16 * i, 8);
    St<u64>(dst, i, v);
  }
}
K(RemapBitFields_U32) {
  for (size_t i = 0; i < 4 * size_t(count); ++i) {
    const u32 x = Ld<u32>(src, i);
    u32 out = 0;
    // Field k is masked by slot k, shifted left by slot 4 + k and then right by slot 8 + k. A
    // field moving in one direction leaves the other shift at zero; shift counts are taken modulo
    // 32.
    for (u32 k = 0; k < 4; ++k)
      out |= ((x & Slot<u32>(params, k, 0)) << (Slot<u32>(params, 4 + k, 0) & 31)) >> (Slot<u32>(params, 8 + k, 0) & 31);
    St<u32>(dst, i, out);
  }
}

K(SplitBytes3) {
  UNUSED_PARAMS;
  for (size_t i = 0; i < 4 * size_t(count); ++i)
    for (u32 k = 0; k < 3; ++k) St<u8>(Plane(dst, k), i, Ld<u8>(src, 4 * i + k));
}
K(SplitBytes4) {
  UNUSED_PARAMS;
  for (size_t i = 0; i < 4 * size_t(count); ++i)
    for (u32 k = 0; k < 4; ++k) St<u8>(Plane(dst, k), i, Ld<u8>(src, 4 * i + k));
}
K(SplitChannels3_U32) { UNUSED_PARAMS; SplitChannels<u32>(dst, src, count, 3); }
K(SplitChannels4_U32) { UNUSED_PARAMS; SplitChannels<u32>(dst, src, count, 4); }
K(SplitChannels3_U16) { UNUSED_PARAMS; SplitChannels<u16>(dst, src, 2 * size_t(count), 3); }
K(SplitChannels4_U16) { UNUSED_PARAMS; SplitChannels<u16>(dst, src, 2 * size_t(count), 4); }
// Slot 0 is the byte stride of the fourth plane per 16 pixels: 16 advances one sample per pixel,
// while 0 repeats the first, giving constant alpha from a single value.
K(MergePlanes4_U8) {
  const u32 adv = Slot<u32>(params, 0, 0) >> 4;
  size_t j = 0;
  for (size_t i = 0; i < 16 * size_t(count); ++i, j += adv)
    St<u32>(dst, i, u32(Ld<u8>(Row(src, 0), i)) | u32(Ld<u8>(Row(src, 1), i)) << 8 | u32(Ld<u8>(Row(src, 2), i)) << 16 |
                        u32(Ld<u8>(Row(src, 3), j)) << 24);
}
K(MergePlanes4_U32) {
  const u32 adv = Slot<u32>(params, 0, 0) >> 4;
  size_t j = 0;
  for (size_t i = 0; i < 4 * size_t(count); ++i, j += adv) {
    for (u32 k = 0; k < 3; ++k) St<u32>(dst, 4 * i + k, Ld<u32>(Row(src, k), i));
    St<u32>(dst, 4 * i + 3, Ld<u32>(Row(src, 3), j));
  }
}
K(MergePlanes4_U16) {
  const u32 adv = Slot<u32>(params, 0, 0) >> 4;
  size_t j = 0;
  for (size_t i = 0; i < 8 * size_t(count); ++i, j += adv) {
    St<u32>(dst, 2 * i, u32(Ld<u16>(Row(src, 0), i)) | u32(Ld<u16>(Row(src, 1), i)) << 16);
    St<u32>(dst, 2 * i + 1, u32(Ld<u16>(Row(src, 2), i)) | u32(Ld<u16>(Row(src, 3), j)) << 16);
  }
}
K(SplitPairs_U16) { UNUSED_PARAMS; SplitPairs<u16>(dst, src, 4 * size_t(count)); }
K(SplitPairs_U8) { UNUSED_PARAMS; SplitPairs<u8>(dst, src, 8 * size_t(count)); }
K(Interleave2_U8) { UNUSED_PARAMS; Interleave<u8>(dst, src, 8 * size_t(count)); }
K(Interleave2_U16) { UNUSED_PARAMS; Interleave<u16>(dst, src, 4 * size_t(count)); }
K(Interleave2_U32) { UNUSED_PARAMS; Interleave<u32>(dst, src, 2 * size_t(count)); }

// Works on dst alone. The row must be whole, since its last pixel is treated as having no right
// neighbour.
K(InterpolateOddChroma_F32) { UNUSED_PARAMS; UNUSED_SRC; OddChroma<float>(dst, count); }
K(InterpolateOddChroma_U16) { UNUSED_PARAMS; UNUSED_SRC; OddChroma<u16>(dst, 2 * size_t(count)); }
K(AverageChromaRows_F32) {
  UNUSED_PARAMS;
  const void* third = Row(src, 2);
  for (size_t i = 0; i < count; ++i) {
    for (u32 l = 1; l < 3; ++l)
      St<float>(dst, 4 * i + l, (Ld<float>(Row(src, 0), 4 * i + l) + Ld<float>(Row(src, 1), 4 * i + l)) * 0.5f);
    // Lanes 0 and 3 come from the third row, and are already in place when dst is that row.
    if (dst != third)
      for (u32 l : {0u, 3u}) St<float>(dst, 4 * i + l, Ld<float>(third, 4 * i + l));
  }
}
// count measures the input of the upsampling kernels, and the output is twice as long.
K(Upsample2x_Rgba_F32) { Upsample<float, 4>(dst, src, count, params); }
K(Upsample2x_Rgba_U16) { Upsample<u16, 4>(dst, src, 2 * size_t(count), params); }
K(Upsample2x_Rgba_U8) { Upsample<u8, 4>(dst, src, 4 * size_t(count), params); }
K(Upsample2x_F32) { Upsample<float, 1>(dst, src, 4 * size_t(count), params); }
K(Upsample2x_U16) { Upsample<u16, 1>(dst, src, 8 * size_t(count), params); }
K(Upsample2x_U8) { Upsample<u8, 1>(dst, src, 16 * size_t(count), params); }
// count measures the input here too. With count 3 the last pixel has no partner and gives no
// output.
K(Downsample2x_Rgba_F32) { UNUSED_PARAMS; Downsample<float, 4>(dst, src, 4 * size_t(count)); }
K(Downsample2x_Rgba_U16) { UNUSED_PARAMS; Downsample<u16, 4>(dst, src, 8 * size_t(count)); }
K(Downsample2x_Rgba_U8) { UNUSED_PARAMS; Downsample<u8, 4>(dst, src, 16 * size_t(count)); }
K(Downsample2x_F32) { UNUSED_PARAMS; Downsample<float, 1>(dst, src, 4 * size_t(count)); }
K(Downsample2x_U16) { UNUSED_PARAMS; Downsample<u16, 1>(dst, src, 8 * size_t(count)); }
K(Downsample2x_U8) { UNUSED_PARAMS; Downsample<u8, 1>(dst, src, 16 * size_t(count)); }

// count measures the output of the resampling kernels; how far the source is read depends on the
// limit slot.
K(ResampleLinear_Rgba_F32) { LinearFloat<4>(dst, src, count, params); }
K(ResampleLinear_F32) { LinearFloat<1>(dst, src, 4 * size_t(count), params); }
K(ResampleLinear_Rgba_U16) { LinearInt<u16, 4>(dst, src, 2 * size_t(count), params); }
K(ResampleLinear_Rgba_U8) { LinearInt<u8, 4>(dst, src, 4 * size_t(count), params); }
K(ResampleLinear_U16) { LinearInt<u16, 1>(dst, src, 8 * size_t(count), params); }
K(ResampleLinear_U8) { LinearInt<u8, 1>(dst, src, 16 * size_t(count), params); }
// The fourth argument is the element size in bytes, and each count yields 16 bytes of output.
K(ResampleNearest_U8) { Nearest(dst, src, 16 * size_t(count), 1, params); }
K(ResampleNearest_U16) { Nearest(dst, src, 8 * size_t(count), 2, params); }
K(ResampleNearest_U32) { Nearest(dst, src, 4 * size_t(count), 4, params); }
K(ResampleNearest_U64) { Nearest(dst, src, 2 * size_t(count), 8, params); }
K(ResampleNearest_128) { Nearest(dst, src, count, 16, params); }

K(FloatToHalf) {
  UNUSED_PARAMS;
  for (size_t i = 0; i < 4 * size_t(count); ++i) St<u16>(dst, i, FloatToHalfClamped(Ld<float>(src, i)));
}
K(FloatToU16) { FloatToInt<u16>(dst, src, 4 * size_t(count), params); }
K(FloatToU8) { FloatToInt<u8>(dst, src, 4 * size_t(count), params); }
// Slot 0 holds one scale per channel, picked by i & 3. Planar rows therefore need the same scale
// in all four lanes.
K(U16ToFloat) {
  for (size_t i = 0; i < 8 * size_t(count); ++i) St<float>(dst, i, float(Ld<u16>(src, i)) * Slot<float>(params, 0, i & 3));
}
K(U8ToFloat) {
  for (size_t i = 0; i < 16 * size_t(count); ++i) St<float>(dst, i, float(Ld<u8>(src, i)) * Slot<float>(params, 0, i & 3));
}
// Shifts of 16 to 31 give zero; a shift of 32 wraps round to none.
K(ShiftRight_U16) {
  const u32 s = Slot<u32>(params, 0, 0) % 32;
  for (size_t i = 0; i < 8 * size_t(count); ++i) St<u16>(dst, i, u16(u32(Ld<u16>(src, i)) >> s));
}
// The result is cut to its low byte, not saturated: with shift 2, 1023 gives 255 but 1024 gives 0.
K(ShiftRightToU8_U16) {
  const u32 s = Slot<u32>(params, 0, 0) % 32;
  for (size_t i = 0; i < 8 * size_t(count); ++i) St<u8>(dst, i, u8(u32(Ld<u16>(src, i)) >> s));
}
K(ShiftToU8_U32) {
  const u32 s = Slot<u32>(params, 0, 0) & 31;
  for (size_t i = 0; i < 4 * size_t(count); ++i) St<u8>(dst, i, u8((Ld<u32>(src, i) >> s) & 255));
}
K(ExpandBits_U16) { ExpandBits<u16>(dst, src, 8 * size_t(count), params); }
K(ExpandBits_U8ToU16) { ExpandBits<u8>(dst, src, 16 * size_t(count), params); }
K(Widen_U8ToU16) {
  UNUSED_PARAMS;
  for (size_t i = 0; i < 16 * size_t(count); ++i) St<u16>(dst, i, Ld<u8>(src, i));
}
K(Lookup_U8ToU16) { Lookup<u8, u16>(dst, src, 16 * size_t(count), params); }
K(Lookup_U16ToU8) { Lookup<u16, u8>(dst, src, 8 * size_t(count), params); }
K(Lookup_U16ToU32) { Lookup<u16, u32>(dst, src, 8 * size_t(count), params); }
K(Lookup_U16ToU16) { Lookup<u16, u16>(dst, src, 8 * size_t(count), params); }

K(Clamp_F32) { ClampLanes<float>(dst, src, count, params); }
K(Clamp_U16) { ClampLanes<u16>(dst, src, 2 * size_t(count), params); }
K(Clamp_U8) {
  // Bytes of slot 0 and 1: the four lanes of a pixel repeated.
  for (size_t i = 0; i < 16 * size_t(count); ++i)
    St<u8>(dst, i, std::min(std::max(Ld<u8>(src, i), Slot<u8>(params, 0, i & 3)), Slot<u8>(params, 1, i & 3)));
}
// The power is taken of the magnitude and the sign put back, because std::pow gives NaN for a
// negative base with a fractional exponent.
K(SignedPower_F32) {
  for (size_t i = 0; i < 4 * size_t(count); ++i) {
    const float x = Ld<float>(src, i), g = Slot<float>(params, 0, i & 3);
    St<float>(dst, i, x < 0 ? -std::pow(-x, g) : std::pow(x, g));
  }
}
K(InvertSelected_F32) {
  for (size_t i = 0; i < 4 * size_t(count); ++i) {
    const float x = Ld<float>(src, i);
    // The masks choose per lane between x, under slot 1, and 1 - x, under slot 0. With all ones in
    // slot 0 and zero in slot 1, 0.25 becomes 0.75. Overlapping masks would mix the bits of both
    // values.
    St<float>(dst, i, BitsFloat((FloatBits(x) & Slot<u32>(params, 1, i & 3)) | (FloatBits(1 - x) & Slot<u32>(params, 0, i & 3))));
  }
}
// Taking the larger value first stops the subtraction at zero instead of wrapping.
K(SubtractFloor_U16) {
  for (size_t i = 0; i < 8 * size_t(count); ++i) {
    const u16 o = Slot<u16>(params, 0, i & 3);
    St<u16>(dst, i, u16(std::max(Ld<u16>(src, i), o) - o));
  }
}
K(Xor64) {
  const u64 k = Slot<u64>(params, 0, 0);
  for (size_t i = 0; i < 2 * size_t(count); ++i) St<u64>(dst, i, Ld<u64>(src, i) ^ k);
}
// Slot 1 is the AND mask and slot 0 the bits ORed in afterwards, so slot 0 wins where both apply.
K(AndOr128) {
  for (size_t i = 0; i < 2 * size_t(count); ++i)
    St<u64>(dst, i, (Ld<u64>(src, i) & Slot<u64>(params, 1, i & 1)) | Slot<u64>(params, 0, i & 1));
}
K(MinMaxStats_F32) {
  // Statistics block: floats 0-2 the running minimum of the three channels,
  // 3-5 the running maximum, 6-37 a copy of the row's last 8 pixels.
  const u32 ch[3] = {Slot<u16>(params, 0, 0) & 3u, Slot<u16>(params, 0, 2) & 3u, Slot<u16>(params, 0, 4) & 3u};
  // The last 8 pixels are copied and not folded, so a row of 8 or fewer leaves the running values
  // untouched. The reader of the block must fold the copies in.
  const size_t pixels = count, body = pixels > 8 ? pixels - 8 : 0;
  float* st = static_cast<float*>(dst);
  for (size_t j = 0; j < body; ++j)
    for (u32 k = 0; k < 3; ++k) {
      const float x = Ld<float>(src, 4 * j + ch[k]);
      // The block must be seeded before the first row. A NaN sample fails the comparison, so the
      // running value stays.
      st[k] = std::min(st[k], x);
      st[3 + k] = std::max(st[3 + k], x);
    }
  // A row of fewer than 8 pixels fills just the front of the copy area and leaves the rest as it
  // was.
  std::memcpy(st + 6, static_cast<const u8*>(src) + body * 16, (pixels - body) * 16);
}

K(ColorMatrix3To2_F32) { MatrixPlanes(dst, src, 4 * size_t(count), 2, params); }
K(ColorMatrix3To3_F32) { MatrixPlanes(dst, src, 4 * size_t(count), 3, params); }
K(ColorMatrixPacked_F32) {
  // Matrix rows in slots 0-11 as the planar forms; slot 12 dwords 0-2 the
  // input lanes and 3 the copied lane, slot 13 the same for the output.
  u32 in[4], out[4];
  // The four output lanes must all differ, or a lane of y would be stored without having been set.
  for (u32 k = 0; k < 4; ++k) {
    in[k] = Slot<u32>(params, 12, k) & 3;
    out[k] = Slot<u32>(params, 13, k) & 3;
  }
  for (size_t i = 0; i < count; ++i) {
    float x[4], y[4];
    std::memcpy(x, static_cast<const u8*>(src) + 16 * i, 16);
    for (u32 r = 0; r < 3; ++r)
      y[out[r]] = Slot<float>(params, 4 * r, 0) * x[in[0]] + Slot<float>(params, 4 * r + 1, 0) * x[in[1]] +
                  Slot<float>(params, 4 * r + 2, 0) * x[in[2]] + Slot<float>(params, 4 * r + 3, 0);
    y[out[3]] = x[in[3]];
    std::memcpy(static_cast<u8*>(dst) + 16 * i, y, 16);
  }
}
K(RgbToHsl_F32) { UNUSED_PARAMS; Hsl(dst, src, 4 * size_t(count), true); }
K(RgbToHs_F32) { UNUSED_PARAMS; Hsl(dst, src, 4 * size_t(count), false); }
// Bytes are inverted luma, two chroma values centred on 128, and a black factor folded into k.
// Input 0, 128, 128, 255 gives y = 255 and k of about 0.00392, so each colour is about 1.0.
// Results are not clamped.
K(InvertedYcckToRgba_F32) {
  UNUSED_PARAMS;
  const u8* s = static_cast<const u8*>(src);
  for (size_t i = 0; i < 16 * size_t(count); ++i, s += 4) {
    const float y = float(255 - s[0]), cb = float(s[1] - 128), cr = float(s[2] - 128), k = float(s[3]) * 1.53787e-5f;
    const float v[4] = {(y - 1.402f * cr) * k, (y + 0.34414f * cb + 0.71414f * cr) * k, (y - 1.772f * cb) * k, 1.0f};
    std::memcpy(static_cast<u8*>(dst) + 16 * i, v, 16);
  }
}

// memmove allows the two rows to overlap.
K(Copy) { UNUSED_PARAMS; std::memmove(dst, src, 16 * size_t(count)); }
K(CopyWithTail) {
  // The tail belongs to a row: no row, no tail.
  if (count != 0) std::memmove(dst, src, 16 * size_t(count) + Slot<u32>(params, 0, 0));
}
// The second copy reads src again, so the first destination must not alter it by overlapping it in
// part.
K(CopyTwice) {
  UNUSED_PARAMS;
  std::memmove(Plane(dst, 0), src, 16 * size_t(count));
  std::memmove(Plane(dst, 1), src, 16 * size_t(count));
}
// Both rows are written, so src must point to writable memory despite its const type.
K(SwapRows) {
  UNUSED_PARAMS;
  u8* a = static_cast<u8*>(dst);
  u8* b = static_cast<u8*>(const_cast<void*>(src));
  for (size_t i = 0; i < 16 * size_t(count); ++i) std::swap(a[i], b[i]);
}
K(Fill16) {
  UNUSED_SRC;
  for (size_t i = 0; i < count; ++i) std::memcpy(static_cast<u8*>(dst) + 16 * i, params->slot[0], 16);
}
K(SwapBytes16) { UNUSED_PARAMS; SwapBytes<2>(dst, src, 8 * size_t(count)); }
K(SwapBytes32) { UNUSED_PARAMS; SwapBytes<4>(dst, src, 4 * size_t(count)); }
K(SwapBytes64) { UNUSED_PARAMS; SwapBytes<8>(dst, src, 2 * size_t(count)); }
// The mirror kernels reverse dst in place and ignore src. The length is a whole number of 16-byte
// units, so any padding at the end of a row would move to its front.
K(Mirror_U8) { UNUSED_PARAMS; UNUSED_SRC; Mirror<u8>(dst, 16 * size_t(count)); }
K(Mirror_U16) { UNUSED_PARAMS; UNUSED_SRC; Mirror<u16>(dst, 16 * size_t(count)); }
K(Mirror_U32) { UNUSED_PARAMS; UNUSED_SRC; Mirror<u32>(dst, 16 * size_t(count)); }
K(Mirror_U64) { UNUSED_PARAMS; UNUSED_SRC; Mirror<u64>(dst, 16 * size_t(count)); }
K(Mirror_128) { UNUSED_PARAMS; UNUSED_SRC; Mirror<S128>(dst, 16 * size_t(count)); }

#undef K

// Each entry pairs a kernel's name with its function. The array is static, so the returned span
// stays valid after the call.
std::span<const SPortableRowKernel> PortableRowKernelList() {
#define FASTFB_PORTABLE_ENTRY(name) {#name, name},
  static const SPortableRowKernel kList[] = {FASTFB_PORTABLE_ROW_KERNELS(FASTFB_PORTABLE_ENTRY)};
#undef FASTFB_PORTABLE_ENTRY
  return kList;
}

}  // namespace fastfb
