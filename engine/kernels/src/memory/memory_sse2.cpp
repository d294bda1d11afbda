// SSE2 variants of the memory kernels (the baseline every x86-64 has).
// Only intrinsics here: no inline library code that another variant could share.
// Every block writes its 16-byte units out one by one: loops over the units
// are re-rolled by the compiler (arrays of them go through the stack), which
// costs half the speed or more on rows in cache.
#include <emmintrin.h>

#include <cstdint>

#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"

namespace Tinctor {
namespace {
// SSE2 kernels that copy, double, fill, blend and mirror memory in 16-byte units. The copy and the
// fill take any length: short runs go through a scalar loop, longer ones get unaligned units at
// both ends around an aligned middle, and very large ones use streaming stores closed by a fence.
// Pixel doubling finishes its tail one pixel at a time, whereas the pattern fill, the blend and
// the mirrors work in whole steps only. For the blend and the mirrors, a template parameter picks
// aligned or unaligned access, so the aligned entry points need 16-byte aligned pointers.
inline bool Aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; }
}  // namespace

// Traced for 100 bytes to an address ending in 5: the first unit covers bytes 0-15, head is 11,
// and 89 bytes remain. One 64-byte block and one 16-byte unit follow, and the final unaligned
// store covers the last 9 bytes.
void CopyBlock_SSE2(void* dst, const void* src, std::uint64_t bytes) {
  auto* d = static_cast<std::uint8_t*>(dst);
  auto* s = static_cast<const std::uint8_t*>(src);
  // From 32 bytes up, both 16-byte end units fit inside the range, and at least 17 bytes are left
  // after the head, which is 15 at most.
  if (bytes < 32) {
    while (bytes--) *d++ = *s++;
    return;
  }
  // Prefetches are only hints and do not fault, so running ahead past the end of the source is
  // allowed here and in the loops below.
  _mm_prefetch(reinterpret_cast<const char*>(s) + 128, _MM_HINT_NTA);
  // Head and tail as whole unaligned units that overlap the aligned middle
  // (the ranges never overlap each other, so rewriting a byte is harmless).
  std::uint8_t* const end = d + bytes;
  // Read before the pointers move and kept in a register until the last line of the function.
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + bytes - 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  // The outer mask turns 16 into 0 for a destination that is already aligned; an address ending in
  // 5 gives 11.
  const std::uint64_t head = (16 - (reinterpret_cast<std::uintptr_t>(d) & 15u)) & 15u;
  // All three move together, so d + bytes still equals end and source and destination stay in
  // step. The skipped bytes were written by the first unaligned store.
  d += head;
  s += head;
  bytes -= head;
  auto* dv = reinterpret_cast<__m128i*>(d);
  auto* sv = reinterpret_cast<const __m128i*>(s);
  std::uint64_t blocks = bytes / 64;
  // Past the last-level cache (source and destination together), stores
  // bypass it: they would only evict the data they are about to overwrite.
  if (bytes >= (1u << 20) && 2 * bytes >= LastLevelCacheBytes()) {
    // If LastLevelCacheBytes() reports 8 MiB, this path starts at 4 MiB, and the 1 MiB floor holds
    // however small the reported cache is. Streaming stores fault on an unaligned address, so they
    // rely on the head adjustment; the source may have any alignment.
    for (; blocks; --blocks, dv += 4, sv += 4) {
      _mm_prefetch(reinterpret_cast<const char*>(sv) + 256, _MM_HINT_NTA);
      __m128i a = _mm_loadu_si128(sv), b = _mm_loadu_si128(sv + 1);
      __m128i c = _mm_loadu_si128(sv + 2), e = _mm_loadu_si128(sv + 3);
      _mm_stream_si128(dv, a);
      _mm_stream_si128(dv + 1, b);
      _mm_stream_si128(dv + 2, c);
      _mm_stream_si128(dv + 3, e);
    }
    // Streaming stores are weakly ordered; without the fence, another thread could see a later
    // "done" flag before the copied data.
    _mm_sfence();
  } else if (Aligned16(s)) {
    for (; blocks; --blocks, dv += 4, sv += 4) {
      _mm_prefetch(reinterpret_cast<const char*>(sv) + 256, _MM_HINT_NTA);
      __m128i a = _mm_load_si128(sv), b = _mm_load_si128(sv + 1);
      __m128i c = _mm_load_si128(sv + 2), e = _mm_load_si128(sv + 3);
      _mm_store_si128(dv, a);
      _mm_store_si128(dv + 1, b);
      _mm_store_si128(dv + 2, c);
      _mm_store_si128(dv + 3, e);
    }
  } else {
    // Only the source can be misaligned here, because the head step aligned the destination; hence
    // unaligned loads with aligned stores.
    for (; blocks; --blocks, dv += 4, sv += 4) {
      _mm_prefetch(reinterpret_cast<const char*>(sv) + 256, _MM_HINT_NTA);
      __m128i a = _mm_loadu_si128(sv), b = _mm_loadu_si128(sv + 1);
      __m128i c = _mm_loadu_si128(sv + 2), e = _mm_loadu_si128(sv + 3);
      _mm_store_si128(dv, a);
      _mm_store_si128(dv + 1, b);
      _mm_store_si128(dv + 2, c);
      _mm_store_si128(dv + 3, e);
    }
  }
  // At most 63 bytes are left, so this runs up to three times and stops before a unit would cross
  // end.
  for (; reinterpret_cast<std::uint8_t*>(dv + 1) <= end; ++dv, ++sv) _mm_store_si128(dv, _mm_loadu_si128(sv));
  // Covers the remaining 0 to 15 bytes by rewriting some that are already done, which avoids a
  // byte loop.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), last);
}

namespace {
// Turns pixels A B C D into A A B B and C C D D: the low unpack doubles the first two, the high
// unpack the last two.
inline void DoubleFour(std::uint32_t* dst, const std::uint32_t* src) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi32(v, v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4), _mm_unpackhi_epi32(v, v));
}
}  // namespace

// Each round reads 16 pixels and writes 32. For srcBytes = 72 that is one round plus two single
// pixels. Neither pointer needs alignment.
void CopyDoubling32_SSE2(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes) {
  for (std::uint64_t blocks = srcBytes / 64; blocks; --blocks, src += 16, dst += 32) {
    DoubleFour(dst, src);
    DoubleFour(dst + 8, src + 4);
    DoubleFour(dst + 16, src + 8);
    DoubleFour(dst + 24, src + 12);
  }
  // Up to 15 pixels remain; the division drops a tail shorter than one pixel, as the reference
  // does.
  for (std::uint64_t rest = (srcBytes % 64) / 4; rest; --rest, ++src, dst += 2) dst[0] = dst[1] = *src;
}

// count is in 32-bit values, not bytes, so the scalar path handles fills below 128 bytes.
void FillBlock_SSE2(std::uint32_t* dst, std::uint32_t value, std::uint64_t count) {
  if (count < 32) {
    while (count--) *dst++ = value;
    return;
  }
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  auto* d = reinterpret_cast<std::uint8_t*>(dst);
  std::uint8_t* const end = d + count * 4;
  // The first and last 16 bytes as unaligned units around an aligned middle;
  // a destination off 4-byte alignment stays unaligned throughout.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
  // end lies a whole number of values after the start, so this unit starts on a value boundary and
  // repeats the value in phase.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), v);
  // Rounding such an address up to 16 would skip part of a value: an address ending in 1 is 15
  // bytes from the boundary, and the aligned stores would then write the value's bytes rotated.
  if (reinterpret_cast<std::uintptr_t>(d) & 3u) {
    for (; d + 128 <= end; d += 128) {
      auto* p = reinterpret_cast<__m128i*>(d);
      _mm_storeu_si128(p, v); _mm_storeu_si128(p + 1, v); _mm_storeu_si128(p + 2, v); _mm_storeu_si128(p + 3, v);
      _mm_storeu_si128(p + 4, v); _mm_storeu_si128(p + 5, v); _mm_storeu_si128(p + 6, v); _mm_storeu_si128(p + 7, v);
    }
    // Fewer than 16 bytes can remain after this, and the store at end - 16 has already filled
    // them.
    for (; d + 16 <= end; d += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    return;
  }
  // The address is a multiple of 4 here, so the skip is 0, 4, 8 or 12 bytes, which is whole
  // values. An address ending in 4 skips 12 bytes, or three values, already written by the first
  // store.
  d += (16 - (reinterpret_cast<std::uintptr_t>(d) & 15u)) & 15u;
  auto* p = reinterpret_cast<__m128i*>(d);
  std::uint64_t blocks = static_cast<std::uint64_t>(end - d) / 128;
  // Past the last-level cache, stores bypass it.
  if (count * 4 >= (1u << 20) && count * 4 >= LastLevelCacheBytes()) {
    // The size test uses the fill alone, without the doubling in CopyBlock_SSE2, because there is
    // no source competing for the cache.
    for (; blocks; --blocks, p += 8) {
      _mm_stream_si128(p, v); _mm_stream_si128(p + 1, v); _mm_stream_si128(p + 2, v); _mm_stream_si128(p + 3, v);
      _mm_stream_si128(p + 4, v); _mm_stream_si128(p + 5, v); _mm_stream_si128(p + 6, v); _mm_stream_si128(p + 7, v);
    }
    // Orders the streamed data before any store that follows the call.
    _mm_sfence();
  } else {
    for (; blocks; --blocks, p += 8) {
      _mm_store_si128(p, v); _mm_store_si128(p + 1, v); _mm_store_si128(p + 2, v); _mm_store_si128(p + 3, v);
      _mm_store_si128(p + 4, v); _mm_store_si128(p + 5, v); _mm_store_si128(p + 6, v); _mm_store_si128(p + 7, v);
    }
  }
  // Up to seven units remain after the 128-byte blocks; the last partial unit was written before
  // the loops.
  for (; reinterpret_cast<std::uint8_t*>(p + 1) <= end; ++p) _mm_store_si128(p, v);
}

// Each block is 96 bytes, the pattern laid down twice. Bytes are written exactly, with no tail
// handling, so dst must hold 96 * blocks bytes.
void FillPattern48_SSE2(std::uint8_t* dst, const std::uint8_t* pattern, std::uint64_t blocks) {
  const auto* pv = reinterpret_cast<const __m128i*>(pattern);
  // Aligned loads: pattern must be 16-byte aligned, or this faults, whatever the alignment of dst.
  const __m128i a = _mm_load_si128(pv), b = _mm_load_si128(pv + 1), c = _mm_load_si128(pv + 2);
  auto* p = reinterpret_cast<__m128i*>(dst);
  // One test is enough for the whole run, since each step of 96 bytes is a multiple of 16 and
  // keeps the alignment.
  if (Aligned16(p)) {
    for (; blocks; --blocks, p += 6) {
      _mm_store_si128(p, a); _mm_store_si128(p + 1, b); _mm_store_si128(p + 2, c);
      _mm_store_si128(p + 3, a); _mm_store_si128(p + 4, b); _mm_store_si128(p + 5, c);
    }
  } else {
    for (; blocks; --blocks, p += 6) {
      _mm_storeu_si128(p, a); _mm_storeu_si128(p + 1, b); _mm_storeu_si128(p + 2, c);
      _mm_storeu_si128(p + 3, a); _mm_storeu_si128(p + 4, b); _mm_storeu_si128(p + 5, c);
    }
  }
}

namespace {
// Blends four floats as (s - d) * t + d. kAligned is a compile-time constant, so each instance
// keeps one kind of access; the aligned one faults if either pointer is off 16 bytes.
template <bool kAligned>
inline void LerpFour(float* dst, const float* src, __m128 t) {
  const __m128 d = kAligned ? _mm_load_ps(dst) : _mm_loadu_ps(dst);
  const __m128 s = kAligned ? _mm_load_ps(src) : _mm_loadu_ps(src);
  // Multiply and add stay separate instructions with a rounding each, which is what the scalar
  // reference reproduces.
  const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(s, d), t), d);
  if (kAligned) _mm_store_ps(dst, r);
  else _mm_storeu_ps(dst, r);
}

// count is in floats and is rounded down to a multiple of 16: count = 40 blends 32 floats and
// leaves the last 8 untouched. Callers need a multiple of 16 to get the same result as the
// reference.
template <bool kAligned>
void Lerp(float* dst, const float* src, std::uint32_t count, const float* t) {
  // The factor is read once, before any store, so writes to dst cannot change it midway.
  const __m128 tv = _mm_set1_ps(*t);
  for (std::uint32_t steps = count / 16; steps; --steps, dst += 16, src += 16) {
    LerpFour<kAligned>(dst, src, tv);
    LerpFour<kAligned>(dst + 4, src + 4, tv);
    LerpFour<kAligned>(dst + 8, src + 8, tv);
    LerpFour<kAligned>(dst + 12, src + 12, tv);
  }
}
}  // namespace

// Both dst and src must be 16-byte aligned; the factor t may sit anywhere.
void LerpFloat4InPlace_Aligned(float* dst, const float* src, std::uint32_t count, const float* t) {
  Lerp<true>(dst, src, count, t);
}

void LerpFloat4InPlace_Unaligned(float* dst, const float* src, std::uint32_t count, const float* t) {
  Lerp<false>(dst, src, count, t);
}

namespace {

// Access policies for the mirror templates: the choice is made at compile time, so the loops carry
// no alignment branch. With this one, both row pointers must be 16-byte aligned, and the 32- or
// 64-byte steps then keep them so.
struct AlignedIo {
  static __m128i Load(const std::uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
};
struct UnalignedIo {
  static __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

// Blocks of 32 bytes: lane reversal within each half, then the halves swap.
// All loads of a step precede its stores, so the middle block of an odd row
// reverses in place.
template <class Io, int kShuffle>
void Mirror32ByteBlocks(std::uint8_t* left, std::uint8_t* right, std::int64_t count, std::int64_t pixelsPerStep) {
  // right must start at the row's last 32-byte block. For 40 pixels of 4 bytes (160 bytes), the
  // pairs of offsets are 0/128, 32/96 and 64/64, while count runs 40, 24, 8 and then -8. count is
  // signed so that this last partial step ends the loop instead of wrapping.
  for (; count > 0; count -= pixelsPerStep, left += 32, right -= 32) {
    __m128i l0 = Io::Load(left), l1 = Io::Load(left + 16);
    __m128i r0 = Io::Load(right), r1 = Io::Load(right + 16);
    // The outermost unit goes to the opposite outer edge: r1 lands first on the left, l0 last on
    // the right. When left and right are the same block, both pairs of stores write the same
    // values.
    Io::Store(left, _mm_shuffle_epi32(r1, kShuffle));
    Io::Store(left + 16, _mm_shuffle_epi32(r0, kShuffle));
    Io::Store(right, _mm_shuffle_epi32(l1, kShuffle));
    Io::Store(right + 16, _mm_shuffle_epi32(l0, kShuffle));
  }
}

template <class Io>
void Mirror128(std::uint8_t* left, std::uint8_t* right, std::int64_t count) {
  // A step swaps 64 bytes from each side, eight pixels in all, so right must start at the last
  // 64-byte block. With 12 pixels (192 bytes) the offsets are 0/128 and then 64/64, the middle
  // block.
  for (; count > 0; count -= 8, left += 64, right -= 64) {
    const __m128i l0 = Io::Load(left), l1 = Io::Load(left + 16), l2 = Io::Load(left + 32), l3 = Io::Load(left + 48);
    const __m128i r0 = Io::Load(right), r1 = Io::Load(right + 16), r2 = Io::Load(right + 32), r3 = Io::Load(right + 48);
    // Each register holds one whole 16-byte pixel, so reversing the order of the registers is
    // enough and no shuffle is needed. As above, all eight loads come first so the shared middle
    // block works.
    Io::Store(left, r3);
    Io::Store(left + 16, r2);
    Io::Store(left + 32, r1);
    Io::Store(left + 48, r0);
    Io::Store(right, l3);
    Io::Store(right + 16, l2);
    Io::Store(right + 32, l1);
    Io::Store(right + 48, l0);
  }
}

}  // namespace

// 0x1B selects lanes 3, 2, 1, 0, so A B C D becomes D C B A. A step covers 64 bytes, or 16 pixels
// of 4 bytes.
void MirrorRow32_Aligned(std::uint8_t* l, std::uint8_t* r, std::uint32_t n) { Mirror32ByteBlocks<AlignedIo, 0x1B>(l, r, n, 16); }
void MirrorRow32_Unaligned(std::uint8_t* l, std::uint8_t* r, std::uint32_t n) { Mirror32ByteBlocks<UnalignedIo, 0x1B>(l, r, n, 16); }
// 0x4E selects lanes 2, 3, 0, 1: the two 8-byte pixels trade places while the halves of each keep
// their order. A step is 8 pixels.
void MirrorRow64_Aligned(std::uint8_t* l, std::uint8_t* r, std::uint32_t n) { Mirror32ByteBlocks<AlignedIo, 0x4E>(l, r, n, 8); }
void MirrorRow64_Unaligned(std::uint8_t* l, std::uint8_t* r, std::uint32_t n) { Mirror32ByteBlocks<UnalignedIo, 0x4E>(l, r, n, 8); }
void MirrorRow128_Aligned(std::uint8_t* l, std::uint8_t* r, std::uint32_t n) { Mirror128<AlignedIo>(l, r, n); }
void MirrorRow128_Unaligned(std::uint8_t* l, std::uint8_t* r, std::uint32_t n) { Mirror128<UnalignedIo>(l, r, n); }

}  // namespace Tinctor
