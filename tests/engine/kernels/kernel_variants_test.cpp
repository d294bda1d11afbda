// Every variant in the registry against its scalar reference, over lengths
// 0..300 and misalignments 0..63, with guard bytes around the buffers.
// Variants this processor cannot run are skipped, never passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tinctor/kernels/cpu_features.h"
#include "pixel_kernel_checks.h"
#include "tinctor/kernels/registry.h"

namespace Tinctor {
// Test names and failure lines show the variant, not its address.
void PrintTo(const SKernelVariant* v, std::ostream* os) { *os << v->name; }
}  // namespace Tinctor

using namespace Tinctor;

namespace {

// A whole multiple of the 64-byte allocation alignment keeps At(0) on a 64-byte boundary, so At(m)
// is misaligned by exactly m. A guard of 40 would shift every offset the checks ask for.
constexpr std::size_t kGuard = 64;
constexpr std::uint32_t kMaxLength = 300;

// A 64-byte-aligned arena: guard, up to 63 bytes of misalignment, payload,
// guard. Both copies (variant and reference) start from the same bytes and
// must end equal everywhere, guards included.
class Arena {
 public:
  // The extra 64 bytes let a full payload start at offset 63 and still end before the rear guard.
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: a payload
  // of 300 gives a size_ of 492 and an allocation of 512.
  explicit Arena(std::size_t payload) : size_(kGuard + 64 + payload + kGuard) {
    base_ = static_cast<std::uint8_t*>(std::aligned_alloc(64, (size_ + 63) / 64 * 64));
  }
  ~Arena() { std::free(base_); }
  // The arena owns base_ and frees it in the destructor, so a member-wise copy would free the same
  // memory twice. CopyFrom copies the contents instead and expects two arenas of equal size.
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Pseudo-random bytes (or finite floats in [-2, 2)) taken from a shared pool
  // at a seed-dependent offset: cheap to refill for every case.
  void Fill(std::uint32_t seed) { std::memcpy(base_, Pool(false) + (seed % 256) * 4, size_); }
  // The pool offset is a multiple of 4, so floats land whole on the arena's 4-byte boundaries and
  // At with a multiple of 4 points at a real float. Seeds 256 apart give the same contents.
  void FillFloats(std::uint32_t seed) { std::memcpy(base_, Pool(true) + (seed % 256) * 4, size_); }
  void CopyFrom(const Arena& o) { std::memcpy(base_, o.base_, size_); }
  std::uint8_t* At(std::size_t misalign) { return base_ + kGuard + misalign; }
  // Scans the guards and the slack as well as the payload. A result of size() means equal; an
  // index of 64 + misalign is the first payload byte.
  std::size_t FirstDifference(const Arena& o) const {
    for (std::size_t i = 0; i < size_; ++i)
      if (base_[i] != o.base_[i]) return i;
    return size_;
  }
  std::size_t size() const { return size_; }

 private:
  static const std::uint8_t* Pool(bool floats) {
    // Both pools are built on first use from fixed starting values and then shared, so a failing
    // case sees the same bytes again on the next run.
    static const std::vector<std::uint8_t> bytes = MakePool(false), numbers = MakePool(true);
    return floats ? numbers.data() : bytes.data();
  }
  static std::vector<std::uint8_t> MakePool(bool floats) {
    std::vector<std::uint8_t> pool(kPoolSize);
    std::uint32_t x = floats ? 12345u : 977u;
    for (std::size_t i = 0; i + 4 <= pool.size(); i += 4) {
      x = x * 1664525u + 1013904223u;
      if (floats) {
        // x >> 8 keeps 24 bits, which a float holds exactly; dividing by 2^24 gives [0, 1) before
        // the scaling. An x >> 8 of 8388608 becomes 0.5 and then 0.0. NaN and infinity cannot
        // arise.
        float f = (static_cast<float>(x >> 8) / 16777216.0f) * 4.0f - 2.0f;
        std::memcpy(&pool[i], &f, 4);
      } else {
        std::memcpy(&pool[i], &x, 4);
      }
    }
    return pool;
  }
  // A fill starts up to 255 * 4 = 1020 bytes into the pool and reads size_ bytes. The largest
  // payload, 300 * 96 = 28800, makes size_ 28992, so the read ends at 30012 of the 30080 bytes
  // here. A check needing more than 96 bytes per length must raise this factor.
  static constexpr std::size_t kPoolSize = 1024 + kGuard * 2 + 64 + kMaxLength * 96 + 64;

  std::size_t size_;
  std::uint8_t* base_;
};

// Two buffers run by the variant (a) and by the reference (b).
struct Pair {
  Arena dstA, dstB, srcA, srcB;
  explicit Pair(std::size_t payload) : dstA(payload), dstB(payload), srcA(payload), srcB(payload) {}
  // Has to run again before each comparison, because the kernels overwrite the destinations. The
  // source seed is 1000 further on, and 1000 % 256 = 232: for seed 0 the destination starts at
  // pool byte 0 and the source at byte 928, so bytes a copy leaves out stand out.
  void Prepare(std::uint32_t seed, bool floats = false) {
    if (floats) {
      dstA.FillFloats(seed);
      srcA.FillFloats(seed + 1000);
    } else {
      dstA.Fill(seed);
      srcA.Fill(seed + 1000);
    }
    dstB.CopyFrom(dstA);
    srcB.CopyFrom(srcA);
  }
  bool Same(std::string& where) const {
    std::size_t d = dstA.FirstDifference(dstB);
    if (d != dstA.size()) {
      where = "destination arena byte " + std::to_string(d);
      return false;
    }
    std::size_t s = srcA.FirstDifference(srcB);
    if (s != srcA.size()) {
      where = "source arena byte " + std::to_string(s) + " (source written)";
      return false;
    }
    return true;
  }
};

// The misalignment pairs (dst, src) a variant gets: every dst offset its
// alignment allows, once with the source at the same offset and once at another.
std::vector<std::pair<std::size_t, std::size_t>> Offsets(std::uint32_t alignment, std::uint32_t elementSize,
                                                        bool hasSource = true) {
  // The larger of the two values keeps both the variant's alignment and whole elements. With a
  // step of 16 the pairs are (0, 0), (0, 48), (16, 16), (16, 0) and so on; with a step of 64 only
  // offset 0 is left and both pairs are (0, 0).
  const std::uint32_t step = alignment > elementSize ? alignment : elementSize;
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t m = 0; m < 64; m += step) {
    out.push_back({m, m});
    if (!hasSource) continue;
    std::size_t other = (m * 5 + 3 * step) % 64 / step * step;
    out.push_back({m, other});
  }
  return out;
}

// Expects a variant named v in scope and returns from the enclosing void function, so a check
// stops at its first mismatch instead of reporting thousands. The what argument is pasted
// unparenthesised, which lets callers pass a whole chain of << operands.
#define CHECK_SAME(pair, what)                                                   \
  do {                                                                           \
    std::string where;                                                           \
    if (!(pair).Same(where)) {                                                   \
      ADD_FAILURE() << v.name << ": " << what << ": differs at " << where;       \
      return;                                                                    \
    }                                                                            \
  } while (0)

void CheckCopyBlock(const SKernelVariant& v) {
  Pair p(kMaxLength);
  auto fn = v.AsCopyBlock();
  auto ref = reinterpret_cast<CopyBlockFn>(v.reference);
  for (std::uint32_t len = 0; len <= kMaxLength; ++len)
    for (auto [md, ms] : Offsets(v.alignment, 1)) {
      p.Prepare(len * 64 + md);
      fn(p.dstA.At(md), p.srcA.At(ms), len);
      ref(p.dstB.At(md), p.srcB.At(ms), len);
      CHECK_SAME(p, "bytes " << len << " dst+" << md << " src+" << ms);
    }
}

// The room is 8 destination bytes for each 4-byte source pixel. The kernel's last argument is the
// source size in bytes, hence px * 4, not the pixel count.
void CheckCopyDoubling(const SKernelVariant& v) {
  Pair p(kMaxLength * 8);
  auto fn = v.AsCopyDoubling32();
  auto ref = reinterpret_cast<CopyDoubling32Fn>(v.reference);
  for (std::uint32_t px = 0; px <= kMaxLength; ++px)
    for (auto [md, ms] : Offsets(v.alignment, 4)) {
      p.Prepare(px * 64 + md);
      fn(reinterpret_cast<std::uint32_t*>(p.dstA.At(md)), reinterpret_cast<const std::uint32_t*>(p.srcA.At(ms)), px * 4);
      ref(reinterpret_cast<std::uint32_t*>(p.dstB.At(md)), reinterpret_cast<const std::uint32_t*>(p.srcB.At(ms)), px * 4);
      CHECK_SAME(p, "pixels " << px << " dst+" << md << " src+" << ms);
    }
}

void CheckFillBlock(const SKernelVariant& v) {
  Pair p(kMaxLength * 4);
  auto fn = v.AsFillBlock();
  auto ref = reinterpret_cast<FillBlockFn>(v.reference);
  for (std::uint32_t n = 32; n <= kMaxLength; ++n)  // the contract starts at 32
    for (auto [md, ms] : Offsets(v.alignment, 4, false)) {
      (void)ms;
      p.Prepare(n * 64 + md);
      // The value changes with the count (32 gives 0xA5000020), so every length writes its own
      // word.
      const std::uint32_t value = 0xA5000000u | n;
      fn(reinterpret_cast<std::uint32_t*>(p.dstA.At(md)), value, n);
      ref(reinterpret_cast<std::uint32_t*>(p.dstB.At(md)), value, n);
      CHECK_SAME(p, "count " << n << " dst+" << md);
    }
}

void CheckFillPattern(const SKernelVariant& v) {
  Pair p(kMaxLength * 96);
  auto fn = v.AsFillPattern48();
  auto ref = reinterpret_cast<FillPattern48Fn>(v.reference);
  alignas(16) std::uint8_t pattern[48];
  // 37 is odd, so the 48 bytes are all different (11, 48, 85, ...) and a pattern applied at the
  // wrong phase shows up.
  for (int i = 0; i < 48; ++i) pattern[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // Counts go up by 1 as far as 40 and then by 13, which ends exactly on 300: small counts cover
  // the tails, large ones the main loop at less cost.
  for (std::uint32_t blocks = 1; blocks <= kMaxLength; blocks += (blocks < 40 ? 1 : 13))
    for (auto [md, ms] : Offsets(v.alignment, 1, false)) {
      (void)ms;
      p.Prepare(blocks * 64 + md);
      fn(p.dstA.At(md), pattern, blocks);
      ref(p.dstB.At(md), pattern, blocks);
      CHECK_SAME(p, "blocks " << blocks << " dst+" << md);
    }
}

void CheckLerp(const SKernelVariant& v) {
  Pair p(kMaxLength * 4);
  auto fn = v.AsLerpFloat4();
  auto ref = reinterpret_cast<LerpFloat4Fn>(v.reference);
  // Two of the factors lie outside [0, 1], so extrapolation is covered too. The results are
  // compared as bytes, so a variant has to round exactly as the reference does.
  const float ts[] = {0.3f, -0.75f, 1.0f / 3.0f, 2.5f};
  for (std::uint32_t n = 16; n <= kMaxLength; n += 16)
    for (float t : ts)
      for (auto [md, ms] : Offsets(v.alignment, 4)) {
        p.Prepare(n * 64 + md, true);
        fn(reinterpret_cast<float*>(p.dstA.At(md)), reinterpret_cast<const float*>(p.srcA.At(ms)), n, &t);
        ref(reinterpret_cast<float*>(p.dstB.At(md)), reinterpret_cast<const float*>(p.srcB.At(ms)), n, &t);
        CHECK_SAME(p, "count " << n << " t " << t << " dst+" << md << " src+" << ms);
      }
}

void CheckMirror(const SKernelVariant& v, std::uint32_t pixelBytes, std::uint32_t blockPixels) {
  Pair p(kMaxLength * 16);
  auto fn = v.AsMirrorRow();
  auto ref = reinterpret_cast<MirrorRowFn>(v.reference);
  const std::uint32_t blockBytes = pixelBytes * blockPixels;
  for (std::uint32_t n = blockPixels; n <= kMaxLength; n += blockPixels)
    for (auto [md, ms] : Offsets(v.alignment, 1, false)) {
      (void)ms;
      p.Prepare(n * 64 + md);
      std::uint8_t* a = p.dstA.At(md);
      std::uint8_t* b = p.dstB.At(md);
      // The kernel gets the first and the last block of one row and works in place between them.
      // With 4-byte pixels in blocks of 8, a block is 32 bytes: for n = 8 both pointers are equal,
      // for n = 16 the second is a + 32.
      fn(a, a + n * pixelBytes - blockBytes, n);
      ref(b, b + n * pixelBytes - blockBytes, n);
      CHECK_SAME(p, "pixels " << n << " row+" << md);
    }
}

void CheckSwap(const SKernelVariant& v) {
  Pair p(kMaxLength * 4);
  auto fn = v.AsSwapBytes();
  auto ref = reinterpret_cast<SwapBytesFn>(v.reference);
  alignas(16) std::uint8_t masks[4][16];
  std::memcpy(masks[0], kSwapMask16, 16);
  std::memcpy(masks[1], kSwapMask32, 16);
  for (int i = 0; i < 16; ++i) masks[2][i] = static_cast<std::uint8_t>((i * 7 + 3) & 15);                     // a permutation
  for (int i = 0; i < 16; ++i) masks[3][i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0x80 | i : 15 - i);      // zeroing bytes
  // SwapShuffle runs with all four masks; the other two families get masks[0] alone, passed alike
  // to variant and reference.
  const int maskCount = v.family == KernelFamily::SwapShuffle ? 4 : 1;
  for (std::uint32_t n = 16; n <= kMaxLength; n += 16)
    for (int mi = 0; mi < maskCount; ++mi)
      for (auto [md, ms] : Offsets(v.alignment, 1)) {
        p.Prepare(n * 64 + md + mi);
        fn(p.dstA.At(md), p.srcA.At(ms), n, masks[mi]);
        ref(p.dstB.At(md), p.srcB.At(ms), n, masks[mi]);
        CHECK_SAME(p, "units " << n << " mask " << mi << " dst+" << md << " src+" << ms);
        // In place gives the same bytes as into a separate buffer.
        p.Prepare(n * 64 + md + mi);
        // The previous run overwrote the destinations, so they were refilled from the same seed.
        // Source and destination are now the same pointer, which catches a variant that reads
        // bytes it has already replaced.
        fn(p.dstA.At(md), p.dstA.At(md), n, masks[mi]);
        ref(p.dstB.At(md), p.dstB.At(md), n, masks[mi]);
        CHECK_SAME(p, "in place, units " << n << " mask " << mi << " at+" << md);
      }
}

class KernelVariant : public testing::TestWithParam<const SKernelVariant*> {};

TEST_P(KernelVariant, MatchesScalarReference) {
  const SKernelVariant& v = *GetParam();
  // The detected set: what the processor and the operating system allow,
  // whatever the effective sets were narrowed to.
  if (!CanRun(v, GetCpuState().detectedFeatures[0]))
    GTEST_SKIP() << v.name << " needs instruction sets this processor or operating system lacks";
  // There is no default: a family missing from this list would run no check and still pass, so a
  // new enumerator needs a case here. Those sent to CheckPixelKernel need one there as well, where
  // an unlisted family fails.
  switch (v.family) {
    case KernelFamily::CopyBlock: CheckCopyBlock(v); break;
    case KernelFamily::CopyDoubling32: CheckCopyDoubling(v); break;
    case KernelFamily::FillBlock: CheckFillBlock(v); break;
    case KernelFamily::FillPattern48: CheckFillPattern(v); break;
    case KernelFamily::LerpFloat4: CheckLerp(v); break;
    case KernelFamily::MirrorRow32: CheckMirror(v, 4, 8); break;
    case KernelFamily::MirrorRow64: CheckMirror(v, 8, 4); break;
    case KernelFamily::MirrorRow128: CheckMirror(v, 16, 4); break;
    case KernelFamily::SwapShuffle:
    case KernelFamily::SwapBytes16:
    case KernelFamily::SwapBytes32: CheckSwap(v); break;
    case KernelFamily::DrawCoverageMask:
    case KernelFamily::PremultiplyAlpha:
    case KernelFamily::OverPremultiplied:
    case KernelFamily::OverPremultipliedDoubled:
    case KernelFamily::OverConstantColor:
    case KernelFamily::OverWithOpacity:
    case KernelFamily::OverWithOpacityDoubled:
    case KernelFamily::MaskedDifference:
    case KernelFamily::ResampleScanline:
    case KernelFamily::MaskedBlendRow:
    case KernelFamily::MaskedBlendRowMasked:
    case KernelFamily::SetAlphaOne8:
    case KernelFamily::SwapRgb24:
    case KernelFamily::SwapRgb24Padded:
    case KernelFamily::Convert10BitPacked:
    case KernelFamily::Narrow16Rgb16To8Rgba:
    case KernelFamily::Narrow16To8:
    case KernelFamily::Narrow16To8Mono:
    case KernelFamily::SwapRbFloat4:
    case KernelFamily::ConvertFloatToRgba8:
    case KernelFamily::ConvertFloatToRgb8:
    case KernelFamily::ConvertFloatToRgbWord10:
    case KernelFamily::ConvertFloatToRgbaStream10:
    case KernelFamily::ShadeAlphaColumn:
      kernels_test::CheckPixelKernel(v);
      break;
  }
}

std::vector<const SKernelVariant*> AllVariants() {
  std::vector<const SKernelVariant*> out;
  // The test parameters keep these addresses until the last test has run, so the registry's
  // elements must stay in place that long.
  for (const SKernelVariant& v : KernelVariants()) out.push_back(&v);
  return out;
}

// Blocks past the last-level cache take the streaming stores: at odd sizes
// and offsets they still write exactly their bytes.
TEST(BlockKernels, CopyAndFillPastTheLastLevelCache) {
  const std::uint64_t llc = LastLevelCacheBytes();
  if (llc > (256u << 20)) GTEST_SKIP() << "last-level cache of " << (llc >> 20) << " MiB: too large to fill here";
  const std::size_t bytes = llc + 100;
  std::vector<std::uint8_t> src(bytes + 64), a(bytes + 64), b(bytes + 64);
  // 131 is odd, so any 256 neighbouring bytes within a 4096-byte stretch differ, and i >> 12
  // shifts the sequence by one from stretch to stretch: byte 0 is 0 and byte 4096 is 1. A block
  // copied from the wrong page is therefore visible.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
  int ran = 0;
  for (const SKernelVariant& v : KernelVariants()) {
    if (!CanRun(v, GetCpuState().detectedFeatures[0])) continue;
    for (std::size_t md : {0u, 4u, 13u}) {
      // Changes the loop's own copy of the offset: 13 becomes 12, while 0 and 4 stay.
      if (v.family == KernelFamily::FillBlock && md % 4) md -= md % 4;  // 32-bit values stay aligned
      std::memset(a.data(), 0x5A, a.size());
      std::memset(b.data(), 0x5A, b.size());
      if (v.family == KernelFamily::CopyBlock) {
        // Half the cache each way streams too (the copy reads as much as it writes).
        for (std::size_t n : {bytes, bytes / 2 + 36}) {
          v.AsCopyBlock()(a.data() + md, src.data() + 8, n);
          v.Reference<CopyBlockFn>()(b.data() + md, src.data() + 8, n);
          ASSERT_TRUE(a == b) << v.name << " bytes " << n << " dst+" << md;
        }
      } else if (v.family == KernelFamily::FillBlock) {
        v.AsFillBlock()(reinterpret_cast<std::uint32_t*>(a.data() + md), 0xA5C3E1F7u, bytes / 4);
        v.Reference<FillBlockFn>()(reinterpret_cast<std::uint32_t*>(b.data() + md), 0xA5C3E1F7u, bytes / 4);
        ASSERT_TRUE(a == b) << v.name << " count " << bytes / 4 << " dst+" << md;
      } else {
        continue;
      }
      // Counts variant and offset combinations. Other families have left through continue, so the
      // final expectation fails if no copy or fill variant ran at all.
      ++ran;
    }
  }
  EXPECT_GT(ran, 0);
}

INSTANTIATE_TEST_SUITE_P(Registry, KernelVariant, testing::ValuesIn(AllVariants()),
                         [](const testing::TestParamInfo<const SKernelVariant*>& info) {
                           // googletest requires these names to be unique and made of letters,
                           // digits and underscores, which binds the names in the registry too.
                           return std::string(info.param->name);
                         });

}  // namespace
