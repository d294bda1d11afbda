// Each pixel kernel variant against its reference over the counts, strides
// and alignments its contract allows, with guard bytes around every buffer:
// both runs start from the same bytes and must end equal everywhere.
#include "pixel_kernel_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tinctor/kernels/blend_bgra8.h"
#include "tinctor/kernels/convert.h"
#include "tinctor/kernels/masked_blend.h"
#include "tinctor/kernels/resample.h"

using namespace Tinctor;

namespace kernels_test {
namespace {

constexpr std::size_t kGuard = 64;

// One generator state feeds all blocks in the process, so the data a check sees depends on the
// draws made before it: a variant run alone gets other bytes than in a full run. Next drops the
// low 8 bits, which repeat quickly in a generator of this kind.
std::uint32_t gSeed = 12345;
std::uint32_t Next() {
  gSeed = gSeed * 1664525u + 1013904223u;
  return gSeed >> 8;
}

// 64-byte-aligned memory with guards on both sides.
class Block {
 public:
  // Every byte, guards included, starts pseudo-random, so a stray write almost surely changes
  // something. The 64 bytes after the payload leave room for an offset of up to 63 before the rear
  // guard begins.
  explicit Block(std::size_t payload) : size_(kGuard + payload + 64 + kGuard) {
    base_ = static_cast<std::uint8_t*>(std::aligned_alloc(64, (size_ + 63) / 64 * 64));
    for (std::size_t i = 0; i < size_; ++i) base_[i] = static_cast<std::uint8_t>(Next());
  }
  // Gives the reference run its own memory with the same starting bytes, without drawing from
  // Next. The copy has to be taken after Floats or Unit and before the first kernel call, or the
  // two runs start from different data.
  Block(const Block& o) : size_(o.size_) {
    base_ = static_cast<std::uint8_t*>(std::aligned_alloc(64, (size_ + 63) / 64 * 64));
    std::memcpy(base_, o.base_, size_);
  }
  Block& operator=(const Block&) = delete;
  ~Block() { std::free(base_); }
  std::uint8_t* At(std::size_t offset) { return base_ + kGuard + offset; }
  // The offset is in bytes, not floats: F(16) is the fifth float.
  float* F(std::size_t offset) { return reinterpret_cast<float*>(At(offset)); }
  // Floats: mostly in [-0.25, 1.25], some exactly at the edges and ties.
  void Floats(bool specials) {
    // Starts at base_, so the guards hold floats too. Any offset that is a multiple of 4 then
    // points at a whole float, since kGuard is one as well.
    for (std::size_t i = 0; i + 4 <= size_; i += 4) {
      const std::uint32_t r = Next();
      float f = static_cast<float>(r % 100000) / 66666.0f - 0.25f;
      if (specials) {
        // Ten of the 23 remainders replace the ordinary value. Case 7 gives exact steps of 1/1023
        // and case 8 the midpoints between two steps, such as 0.5/1023, where a different rounding
        // rule would show. 1e30 is far beyond the range of a 32-bit integer.
        switch (r % 23) {
          case 0: f = std::numeric_limits<float>::quiet_NaN(); break;
          case 1: f = std::numeric_limits<float>::infinity(); break;
          case 2: f = -std::numeric_limits<float>::infinity(); break;
          case 3: f = 0.5f; break;
          case 4: f = 1.0f; break;
          case 5: f = 0.0f; break;
          case 6: f = -0.0f; break;
          case 7: f = static_cast<float>(r % 1024) / 1023.0f; break;
          case 8: f = (static_cast<float>(r % 1023) + 0.5f) / 1023.0f; break;
          case 9: f = 1e30f; break;
          default: break;
        }
      }
      std::memcpy(base_ + i, &f, 4);
    }
  }
  // Floats in [0, 1] (alphas and masks).
  void Unit() {
    for (std::size_t i = 0; i + 4 <= size_; i += 4) {
      // The modulus 4097 makes both ends reachable: 0 gives 0.0 and 4096 gives exactly 1.0.
      // Division by a power of two adds no rounding.
      float f = static_cast<float>(Next() % 4097) / 4096.0f;
      std::memcpy(base_ + i, &f, 4);
    }
  }
  // The other block must have the same size. The reported position counts from At(0), not from the
  // offset a kernel was given, so a negative number lies in the front guard: index 60 is reported
  // as byte -4.
  bool Same(const Block& o, std::string& where) const {
    for (std::size_t i = 0; i < size_; ++i)
      if (base_[i] != o.base_[i]) {
        where = "byte " + std::to_string(static_cast<long>(i) - static_cast<long>(kGuard));
        return false;
      }
    return true;
  }

 private:
  std::size_t size_;
  std::uint8_t* base_;
};

// Despite its name it returns from the enclosing function at the first difference, and it needs a
// variant named v in scope. Only the two destinations are compared; both runs read the same source
// block.
#define EXPECT_SAME(a, b, what)                                        \
  do {                                                                 \
    std::string where;                                                 \
    if (!(a).Same((b), where)) {                                       \
      ADD_FAILURE() << v.name << ": " << what << ": differs at " << where; \
      return;                                                          \
    }                                                                  \
  } while (0)

// Offsets a variant's alignment allows, in bytes, within 64.
std::vector<std::size_t> Offsets(std::uint32_t alignment, std::uint32_t unit) {
  std::vector<std::size_t> out;
  // An alignment of 16 with a unit of 4 gives 0, 16, 32 and 48. A unit above the alignment wins,
  // so elements are not split.
  const std::uint32_t step = alignment > unit ? alignment : unit;
  for (std::size_t m = 0; m < 64; m += step) out.push_back(m);
  return out;
}

void CheckCoverage(const SKernelVariant& v) {
  auto fn = v.As<DrawCoverageMaskFn>();
  auto ref = v.Reference<DrawCoverageMaskFn>();
  const std::uint32_t colors[] = {0xFF2080F0u, 0x80402010u, 0xC0C0C0C0u, 0x10101010u, 0x00000000u, 0xFFFFFFFFu};
  for (std::uint32_t width = 1; width <= 67; ++width)
    for (std::uint32_t rows : {1u, 3u})
      for (int sign : {1, -1}) {
        const std::uint32_t color = colors[(width + rows) % 6];
        // The row strides are not all multiples of 4, so later rows can start at other alignments
        // than the first. Width 1 gives 9 bytes, which still fits the 4 * width + 8 bytes
        // allocated per row.
        const std::int32_t stride = sign * static_cast<std::int32_t>(4 * width + 4 + (width % 3));
        const std::uint32_t maskStride = width + 5;
        Block a(rows * (4 * width + 8)), mask(rows * maskStride);
        // Coverage 0 and 255 often, anything else otherwise.
        for (std::uint32_t i = 0; i < rows * maskStride; ++i) {
          // Half of the mask bytes are forced to 0 or 255, and the rest keep the random value from
          // the constructor. The line after the next clears columns 5 to 12 of each row, so wide
          // variants also meet a group with no coverage.
          const std::uint32_t r = Next() % 4;
          if (r < 2) mask.At(0)[i] = r ? 255 : 0;
          if (i % maskStride >= 5 && i % maskStride < 13) mask.At(0)[i] = 0;  // a run without coverage
        }
        Block b(a);
        // With a negative stride the kernel walks upwards, so it starts on the last row: 3 rows at
        // stride -9 start at 1 + 18 = 19 and end on the row at 1. The extra 1 keeps the first
        // pixel off a 4-byte boundary.
        const std::size_t first = sign > 0 ? 1 : 1 + static_cast<std::size_t>(-stride) * (rows - 1);
        SCoverageDrawParams p{rows, color, stride, maskStride};
        fn(a.At(first), mask.At(0), width, &p);
        ref(b.At(first), mask.At(0), width, &p);
        EXPECT_SAME(a, b, "width " << width << " rows " << rows << " stride " << stride);
      }
}

// Shared loop for row kernels whose signatures differ: call adapts (function, destination, source,
// count) to the kernel's own arguments and is used for both runs, so they receive equal inputs.
// Counts are whole multiples of block. A srcBytes of 0 suits kernels without a source, whose
// adapter ignores that pointer.
template <class Fn, class Call>
void CheckRow(const SKernelVariant& v, std::uint32_t block, std::uint32_t maxCount, std::uint32_t dstBytes,
              std::uint32_t srcBytes, Call call) {
  auto fn = v.As<Fn>();
  auto ref = v.Reference<Fn>();
  for (std::uint32_t n = block; n <= maxCount; n += block)
    for (std::size_t md : Offsets(v.alignment, 1))
      for (std::size_t ms : {md, (md + 5) % 64}) {
        Block a(n * dstBytes), src(n * srcBytes + 64);
        Block b(a);
        call(fn, a.At(md), src.At(ms), n);
        call(ref, b.At(md), src.At(ms), n);
        EXPECT_SAME(a, b, "count " << n << " dst+" << md << " src+" << ms);
      }
}

void CheckMaskedDifference(const SKernelVariant& v) {
  auto fn = v.As<MaskedDifferenceFn>();
  auto ref = v.Reference<MaskedDifferenceFn>();
  // The last scale differs per component, so a variant that applies one factor to all four is
  // caught. Each row is 16 bytes, so the array's alignment holds for every row.
  alignas(16) const float scales[][4] = {
      {1.0f, 1.0f, 1.0f, 1.0f}, {0.37f, 0.37f, 0.37f, 0.37f}, {-0.8f, -0.8f, -0.8f, -0.8f},
      {3.3f, 3.3f, 3.3f, 3.3f}, {0.25f, 2.0f, -1.5f, 0.9f}};
  for (std::uint32_t n = 8; n <= 64; n += 8)
    for (const auto& s : scales)
      for (std::size_t md : {0u, 3u, 17u}) {
        Block a(n * 4), src(n * 4 + 64), mask(n + 64);
        Block b(a);
        fn(a.At(md), mask.At(md / 2), n, s, src.At(md + 1));
        // Mask and source offsets follow from md but differ from it: for 17 the mask is at 8 and
        // the source at 18, so the three pointers do not share one alignment.
        ref(b.At(md), mask.At(md / 2), n, s, src.At(md + 1));
        EXPECT_SAME(a, b, "count " << n << " scale " << s[0] << " dst+" << md);
      }
}

void CheckResample(const SKernelVariant& v) {
  auto fn = v.As<ResampleScanlineFn>();
  auto ref = v.Reference<ResampleScanlineFn>();
  // A smooth table with a negative lobe, and a source of 13 x 9 pixels.
  alignas(32) static float table[1024];
  // Starts at 0.9, turns negative from entry 368 on, falls to about -1.04 at entry 699 and is zero
  // after that.
  for (int i = 0; i < 1024; ++i) table[i] = i < 700 ? std::cos(i * 0.004f) - 0.1f : 0.0f;
  const std::uint32_t W = 13, H = 9;
  struct Case {
    float x0, y0, dx, dy, scale;
    std::uint32_t taps, groups;
    std::int32_t strideSign;
  };
  // The starts include positions left of and above the 13 x 9 source and one close to its far
  // corner, so taps reaching outside the image are covered along with backward steps and negative
  // strides.
  const Case cases[] = {
      {0.3f, 0.2f, 0.7f, 0.1f, 300.0f, 2, 2, 1},   {-3.5f, -2.0f, 1.3f, 0.9f, 200.0f, 3, 3, 1},
      {-40.0f, 3.0f, 0.5f, 0.0f, 256.0f, 2, 1, 1}, {5.25f, 4.75f, -0.6f, -0.3f, 150.0f, 4, 2, -1},
      {0.0f, 0.0f, 1.0f, 1.0f, 512.0f, 1, 2, 1},   {12.9f, 8.9f, 0.01f, 0.02f, 100.0f, 3, 1, -1},
  };
  for (const Case& c : cases) {
    const std::int32_t stride = static_cast<std::int32_t>(16 * W + 32);
    Block image(stride * H + 64);
    image.Floats(false);
    // With a negative stride the origin is the start of the last row in memory: 240 bytes per row
    // times 8 puts it at offset 1920.
    const std::uint8_t* origin =
        c.strideSign > 0 ? image.At(0) : image.At(static_cast<std::size_t>(stride) * (H - 1));
    alignas(32) SScanlineResampleParams pa{}, pb{};
    SetScanlineResampleSource(pa, W, H, c.strideSign * stride, c.taps, c.taps);
    pa.xOrigin = pa.yOrigin = -0.5f * static_cast<float>(c.taps);
    pa.xScale = pa.yScale = c.scale;
    SetScanlineResampleRow(pa, c.x0, c.y0, c.dx, c.dy);
    // The kernel writes its positions back into the parameters, so each run needs its own copy,
    // taken once the setup is complete. With a shared one, the reference would start where the
    // variant stopped.
    pb = pa;
    Block a(32 * 4 * c.groups), b(a);
    // The output is given as a begin and an end pointer, 32 floats per group; two groups make 64
    // floats, or 256 bytes.
    fn(table, a.F(0), a.F(0) + 32 * c.groups, &pa, origin);
    ref(table, b.F(0), b.F(0) + 32 * c.groups, &pb, origin);
    EXPECT_SAME(a, b, "start " << c.x0 << "," << c.y0 << " taps " << c.taps);
    EXPECT_EQ(std::memcmp(pa.x, pb.x, sizeof pa.x), 0) << v.name << ": positions written back";
  }
}

void CheckMaskedBlend(const SKernelVariant& v, bool masked) {
  // The variant's alignment also sets the pixels per step, as a mask value takes 4 bytes: 16 gives
  // 4 pixels, 32 gives 8. The alignment must be at least 4, because a step of 0 would keep the
  // loop from advancing.
  const std::uint32_t step = v.alignment / 4;
  const float opacities[] = {1.0f, 0.0f, 0.3f, 0.77f};
  for (std::uint32_t n = step; n <= 64; n += step)
    for (float op : opacities)
      for (std::size_t off : Offsets(v.alignment, 16)) {
        Block a(n * 16), other(n * 16 + 64), mask(n * 4 + 64);
        a.Floats(false);
        other.Unit();
        mask.Unit();
        Block b(a);
        if (masked) {
          v.As<MaskedBlendRowMaskFn>()(a.F(off), other.F(off), mask.F(off), n, &op);
          v.Reference<MaskedBlendRowMaskFn>()(b.F(off), other.F(off), mask.F(off), n, &op);
        } else {
          v.As<MaskedBlendRowFn>()(a.F(off), other.F(off), n, &op);
          v.Reference<MaskedBlendRowFn>()(b.F(off), other.F(off), n, &op);
        }
        EXPECT_SAME(a, b, "count " << n << " opacity " << op << " +" << off);
      }
  // A count of 1 still blends one whole step of pixels.
  for (std::size_t off : Offsets(v.alignment, 16)) {
    const float op = 0.3f;
    Block a(step * 16 + 64), other(step * 16 + 64), mask(step * 4 + 64);
    a.Floats(false);
    other.Unit();
    mask.Unit();
    Block b(a);
    if (masked) {
      v.As<MaskedBlendRowMaskFn>()(a.F(off), other.F(off), mask.F(off), 1, &op);
      // The reference is given the full step while the variant is given 1. With a step of 4 both
      // must therefore change the same 64 bytes.
      v.Reference<MaskedBlendRowMaskFn>()(b.F(off), other.F(off), mask.F(off), step, &op);
    } else {
      v.As<MaskedBlendRowFn>()(a.F(off), other.F(off), 1, &op);
      v.Reference<MaskedBlendRowFn>()(b.F(off), other.F(off), step, &op);
    }
    EXPECT_SAME(a, b, "count 1, a step of " << step << " +" << off);
  }
}

void CheckSwapRgb24(const SKernelVariant& v) {
  auto fn = v.As<ConvertRowFn>();
  auto ref = v.Reference<ConvertRowFn>();
  for (std::uint32_t n = 30; n <= 120; n += 30)
    for (std::size_t md : {0u, 1u, 3u, 16u})
      for (bool inPlace : {false, true}) {
        Block a(3 * n + 3), src(3 * n + 64);
        Block b(a);
        fn(a.At(md), inPlace ? a.At(md) : src.At(md + 2), n);
        // In place, the reference has to read from b: the variant has already overwritten a.
        ref(b.At(md), inPlace ? b.At(md) : src.At(md + 2), n);
        EXPECT_SAME(a, b, "count " << n << " dst+" << md << (inPlace ? " in place" : ""));
      }
}

void CheckFloatConversion(const SKernelVariant& v, std::uint32_t block, std::uint32_t outBytesPerBlock) {
  auto fn = v.As<ConvertFloatRowFn>();
  auto ref = v.Reference<ConvertFloatRowFn>();
  for (std::uint32_t n = block; n <= 16 * block; n += block)
    for (std::size_t md : Offsets(v.alignment, 4)) {
      Block a(n / block * outBytesPerBlock), src(n * 16 + 64);
      src.Floats(true);
      Block b(a);
      // The source moves by whole 16-byte pixels, so it stays 16-byte aligned: counts 4, 8 and 12
      // use offsets 16, 32 and 0. With a block of 3 it stays at 0. The values include NaN and
      // infinities, and there too the output must equal the reference's.
      fn(a.At(md), src.F(16 * (n % 3)), n);
      ref(b.At(md), src.F(16 * (n % 3)), n);
      EXPECT_SAME(a, b, "count " << n << " dst+" << md);
    }
}

void CheckShade(const SKernelVariant& v) {
  auto fn = v.As<ShadeAlphaColumnFn>();
  auto ref = v.Reference<ShadeAlphaColumnFn>();
  const std::uint32_t colours[] = {0x80404040u, 0xFF102030u, 0x00000000u, 0x20201008u};
  for (std::uint32_t n = 4; n <= 32; n += 4)
    for (std::int32_t stride : {4, 8, 20, -12})
      for (std::uint32_t colour : colours) {
        const std::size_t span = static_cast<std::size_t>(std::abs(stride)) * n;
        Block a(span + 4);
        Block b(a);
        // A negative stride starts at the highest row: 4 rows at -12 span 48 bytes, start at 36
        // and end at 0.
        const std::size_t first = stride > 0 ? 0 : span - static_cast<std::size_t>(-stride);
        fn(reinterpret_cast<std::uint32_t*>(a.At(first)), colour, n, stride);
        ref(reinterpret_cast<std::uint32_t*>(b.At(first)), colour, n, stride);
        EXPECT_SAME(a, b, "rows " << n << " stride " << stride << " colour " << std::hex << colour);
      }
}

}  // namespace

void CheckPixelKernel(const SKernelVariant& v) {
  using u8 = std::uint8_t;
  using u16 = std::uint16_t;
  switch (v.family) {
    case KernelFamily::DrawCoverageMask: return CheckCoverage(v);
    case KernelFamily::PremultiplyAlpha:
      return CheckRow<PremultiplyAlphaFn>(v, 4, 64, 4, 0, [](auto f, u8* d, u8*, std::uint32_t n) { f(d, n); });
    case KernelFamily::OverPremultiplied:
      return CheckRow<OverPremultipliedFn>(v, 4, 64, 4, 4, [](auto f, u8* d, u8* s, std::uint32_t n) { f(d, s, n); });
    case KernelFamily::OverPremultipliedDoubled:
      return CheckRow<OverPremultipliedFn>(v, 4, 64, 8, 4, [](auto f, u8* d, u8* s, std::uint32_t n) { f(d, s, n); });
    case KernelFamily::OverConstantColor:
      return CheckRow<OverConstantColorFn>(v, 8, 64, 4, 4, [](auto f, u8* d, u8* s, std::uint32_t n) {
        std::uint32_t c;
        // The constant comes from the first source bytes, so it varies from case to case yet is
        // the same for both runs. memcpy is needed because s may be unaligned.
        std::memcpy(&c, s, 4);
        f(d, c, n);
      });
    case KernelFamily::OverWithOpacity:
    case KernelFamily::OverWithOpacityDoubled: {
      const std::uint32_t dstBytes = v.family == KernelFamily::OverWithOpacity ? 4 : 8;
      // The range ends at 256, one more than a byte holds, hence the 16-bit type. A mismatch
      // leaves CheckRow but not this loop, so the remaining opacities still run.
      for (u16 o : {0, 1, 128, 255, 256})
        CheckRow<OverWithOpacityFn>(v, 4, 64, dstBytes, 4, [o](auto f, u8* d, u8* s, std::uint32_t n) { f(d, s, n, o); });
      return;
    }
    case KernelFamily::MaskedDifference: return CheckMaskedDifference(v);
    case KernelFamily::ResampleScanline: return CheckResample(v);
    case KernelFamily::MaskedBlendRow: return CheckMaskedBlend(v, false);
    case KernelFamily::MaskedBlendRowMasked: return CheckMaskedBlend(v, true);
    case KernelFamily::SetAlphaOne8:
      return CheckRow<SetAlphaOne8Fn>(v, 8, 64, 16, 0, [](auto f, u8* d, u8*, std::uint32_t n) {
        f(reinterpret_cast<float*>(d), n);
      });
    case KernelFamily::SwapRgb24: return CheckSwapRgb24(v);
    case KernelFamily::SwapRgb24Padded:
      return CheckRow<ConvertRowFn>(v, 16, 128, 4, 4, [](auto f, u8* d, u8* s, std::uint32_t n) {
        // Rounds the source down to a 16-byte boundary, whatever offset CheckRow chose: offset 5
        // becomes 0 and 21 becomes 16. At(0) is 64-byte aligned, so the result does not fall into
        // the front guard.
        f(d + 3, reinterpret_cast<u8*>(reinterpret_cast<std::uintptr_t>(s) & ~std::uintptr_t{15}), n);
      });
    case KernelFamily::Convert10BitPacked:
      return CheckRow<ConvertRowFn>(v, 8, 64, 4, 4, [](auto f, u8* d, u8* s, std::uint32_t n) {
        f(d, reinterpret_cast<u8*>(reinterpret_cast<std::uintptr_t>(s) & ~std::uintptr_t{15}), n);
      });
    case KernelFamily::Narrow16Rgb16To8Rgba:
      for (std::uint32_t offset : {0u, 32u})
        CheckRow<Narrow16Rgb16Fn>(v, 8, 64, 4, 6, [offset](auto f, u8* d, u8* s, std::uint32_t n) {
          // Clearing the lowest address bit gives the source the 2-byte alignment a 16-bit pointer
          // needs, so offset 5 becomes 4. The destination keeps the offset it was given.
          f(d, reinterpret_cast<u16*>(reinterpret_cast<std::uintptr_t>(s) & ~std::uintptr_t{1}), n, offset);
        });
      return;
    case KernelFamily::Narrow16To8:
      return CheckRow<Narrow16Fn>(v, 16, 64, 4, 8, [](auto f, u8* d, u8* s, std::uint32_t n) {
        f(d, reinterpret_cast<u16*>(reinterpret_cast<std::uintptr_t>(s) & ~std::uintptr_t{1}), n);
      });
    case KernelFamily::Narrow16To8Mono:
      return CheckRow<Narrow16Fn>(v, 32, 160, 1, 2, [](auto f, u8* d, u8* s, std::uint32_t n) {
        f(d, reinterpret_cast<u16*>(reinterpret_cast<std::uintptr_t>(s) & ~std::uintptr_t{1}), n);
      });
    case KernelFamily::SwapRbFloat4:
      return CheckRow<SwapRbFloat4Fn>(v, 4, 64, 16, 16, [](auto f, u8* d, u8* s, std::uint32_t n) {
        f(reinterpret_cast<float*>(d), reinterpret_cast<float*>(reinterpret_cast<std::uintptr_t>(s) & ~std::uintptr_t{15}), n);
      });
    case KernelFamily::ConvertFloatToRgba8: return CheckFloatConversion(v, 4, 16);
    case KernelFamily::ConvertFloatToRgb8: return CheckFloatConversion(v, 4, 12);
    case KernelFamily::ConvertFloatToRgbWord10: return CheckFloatConversion(v, 4, 16);
    case KernelFamily::ConvertFloatToRgbaStream10: return CheckFloatConversion(v, 3, 16);
    case KernelFamily::ShadeAlphaColumn: return CheckShade(v);
    // A family sent here without a case fails its test instead of passing unchecked.
    default: ADD_FAILURE() << v.name << ": no check for this family";
  }
}

}  // namespace kernels_test
