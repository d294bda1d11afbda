// The three bindings: call-site tests, lazy pointers that bind once, and the
// kernel table chosen at construction; plus the callers' routines.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "feature_text.h"
#include "tinctor/kernels/byteorder.h"
#include "tinctor/kernels/kernel_table.h"
#include "tinctor/kernels/memory.h"
#include "tinctor/kernels/registry.h"

using namespace Tinctor;
using kernels_test::Features;
using kernels_test::ScopedEffectiveFeatures;

namespace {

// One row of a preference table: the feature names present and the variant the selector must
// return for them.
template <class Fn>
struct SelectCase {
  const char* features;
  Fn expected;
};

// Selectors only map a feature array to a function pointer. Nothing chosen here is called, so rows
// for instructions this processor lacks can be checked as well. The copy called AVX is picked only
// when AVX2 is present, as the "SSE2 AVX" row shows, and an empty set still yields the SSE2 form.
TEST(Dispatch, PreferenceOrders) {
  const SelectCase<CopyBlockFn> copy[] = {
      {"SSE2 AVX AVX2", &CopyBlock_AVX}, {"SSE2 AVX", &CopyBlock_SSE2}, {"", &CopyBlock_SSE2}};
  for (auto& c : copy) EXPECT_EQ(SelectCopyBlock(Features(c.features).data()), c.expected) << c.features;

  // The AVX2 form is preferred, then AVX; SSSE3 and SSE4.1 make no difference to doubling.
  const SelectCase<CopyDoubling32Fn> doubling[] = {{"AVX AVX2", &CopyDoubling32_AVX2},
                                                   {"AVX", &CopyDoubling32_AVX},
                                                   {"SSE4.1 SSSE3", &CopyDoubling32_SSE2},
                                                   {"", &CopyDoubling32_SSE2}};
  for (auto& c : doubling) EXPECT_EQ(SelectCopyDoubling32(Features(c.features).data()), c.expected) << c.features;

  const SelectCase<FillBlockFn> fill[] = {{"AVX AVX2", &FillBlock_AVX2}, {"AVX", &FillBlock_SSE2}, {"", &FillBlock_SSE2}};
  for (auto& c : fill) EXPECT_EQ(SelectFillBlock(Features(c.features).data()), c.expected) << c.features;

  // Four selections for each feature set: 16-bit and 32-bit units, each for any alignment and for
  // aligned buffers. The shuffle variants serve both widths, since the mask passed to them decides
  // the byte order. Without SSSE3 the 32-bit swap is scalar for any alignment but SSE2 for aligned
  // buffers.
  struct SwapCase {
    const char* features;
    SwapBytesFn s16, s16a, s32, s32a;
  };
  const SwapCase swaps[] = {
      {"SSSE3 AVX AVX2", &SwapBytesShuffle_AVX2_Unaligned, &SwapBytesShuffle_AVX2, &SwapBytesShuffle_AVX2_Unaligned, &SwapBytesShuffle_AVX2},
      {"SSSE3 AVX", &SwapBytesShuffle_SSSE3_Unaligned, &SwapBytesShuffle_SSSE3, &SwapBytesShuffle_SSSE3_Unaligned, &SwapBytesShuffle_SSSE3},
      {"SSE2 SSE3", &SwapBytes16_SSE2_Unaligned, &SwapBytes16_SSE2, &SwapBytes32_Scalar, &SwapBytes32_SSE2},
      {"", &SwapBytes16_SSE2_Unaligned, &SwapBytes16_SSE2, &SwapBytes32_Scalar, &SwapBytes32_SSE2},
  };
  for (auto& c : swaps) {
    // Kept in a variable because the four selectors below read the same array.
    auto f = Features(c.features);
    EXPECT_EQ(SelectSwapBytes16(f.data()), c.s16) << c.features;
    EXPECT_EQ(SelectSwapBytes16Aligned(f.data()), c.s16a) << c.features;
    EXPECT_EQ(SelectSwapBytes32(f.data()), c.s32) << c.features;
    EXPECT_EQ(SelectSwapBytes32Aligned(f.data()), c.s32a) << c.features;
  }
}

TEST(Dispatch, KernelTableKeepsItsConstructionChoice) {
  ScopedEffectiveFeatures guard;
  const SMvCpuState& s = GetCpuState();
  SMvMemoryKernelTable before;
  // Nothing is narrowed yet, so the table's choice must match the detected features. Copies are
  // looked up in set 0 and byte swaps in set 1.
  EXPECT_EQ(before.copyBlock, SelectCopyBlock(s.detectedFeatures[0]));
  EXPECT_EQ(before.swap32, SelectSwapBytes32(s.detectedFeatures[1]));

  guard.Restrict("SSE SSE2");
  // A second table, built after the narrowing, must take its choices from the reduced sets while
  // the first keeps its own pointers.
  SMvMemoryKernelTable narrowed;
  EXPECT_EQ(narrowed.copyBlock, &CopyBlock_SSE2);
  EXPECT_EQ(narrowed.copyDoubling32, &CopyDoubling32_SSE2);
  EXPECT_EQ(narrowed.fillBlock, &FillBlock_SSE2);
  EXPECT_EQ(narrowed.swap16, &SwapBytes16_SSE2_Unaligned);
  EXPECT_EQ(narrowed.swap16Aligned, &SwapBytes16_SSE2);
  EXPECT_EQ(narrowed.swap32, &SwapBytes32_Scalar);
  EXPECT_EQ(narrowed.swap32Aligned, &SwapBytes32_SSE2);
  EXPECT_EQ(before.copyBlock, SelectCopyBlock(s.detectedFeatures[0])) << "an existing table is not rebuilt";
}

// Fresh, unresolved groups for the tests below: each tag is its own copy.
struct TagBoundBeforeNarrowing {};
// A bound pointer stays bound, so each test needs its own tag; sharing one would hand the later
// test pointers that are already resolved.
struct TagBoundAfterNarrowing {};
struct TagRace {};
struct TagSet1Only {};

// 32-byte alignment lets the aligned AVX2 swap run on these buffers.
alignas(32) std::uint8_t gIn[256];
alignas(32) std::uint8_t gOut[256];
alignas(32) std::uint8_t gExpected[256];

void FillInput() {
  // 31 is odd, so the 256 values are all different (7, 38, 69 and so on) and a byte moved to the
  // wrong place cannot go unnoticed.
  for (int i = 0; i < 256; ++i) gIn[i] = static_cast<std::uint8_t>(i * 31 + 7);
}

TEST(Dispatch, LazyPointerBindsOnFirstCallAndKeepsIt) {
  using Before = ResolveSwapBytes<TagBoundBeforeNarrowing>;
  using After = ResolveSwapBytes<TagBoundAfterNarrowing>;
  ScopedEffectiveFeatures guard;
  const SMvCpuState& s = GetCpuState();
  FillInput();
  // The swap kernels count 4-byte groups: 64 groups cover the whole 256-byte buffer, for the
  // 16-bit mask too.
  SwapBytes32_Reference(gExpected, gIn, 64, kSwapMask32);

  // An unresolved pointer holds the resolver itself. The first call through it selects a variant,
  // stores that in the pointer and passes the arguments on, so even that call must deliver swapped
  // data.
  EXPECT_EQ(Before::Get(Before::swap32), &Before::ResolveSwapBytes32) << "unresolved until first called";
  std::memset(gOut, 0, sizeof gOut);
  Before::Get(Before::swap32)(gOut, gIn, 64, kSwapMask32);
  EXPECT_EQ(std::memcmp(gOut, gExpected, 256), 0) << "the first call returns the chosen variant's result";
  EXPECT_EQ(Before::Get(Before::swap32), SelectSwapBytes32(s.detectedFeatures[1]));

  guard.Restrict("SSE SSE2");
  // Cleared so that the result of the earlier call cannot satisfy the comparison.
  std::memset(gOut, 0, sizeof gOut);
  After::Get(After::swap32)(gOut, gIn, 64, kSwapMask32);
  EXPECT_EQ(std::memcmp(gOut, gExpected, 256), 0);
  EXPECT_EQ(After::Get(After::swap32), &SwapBytes32_Scalar) << "bound after narrowing: the narrowed choice";
  // Each pointer in a group binds by itself: swap32 is already resolved, and the aligned one is
  // resolved only by this call.
  After::Get(After::swap32Aligned)(gOut, gIn, 64, kSwapMask32);
  EXPECT_EQ(After::Get(After::swap32Aligned), &SwapBytes32_SSE2);

  // Calls again after the narrowing, because a pointer that looked at the features on each call
  // would change here.
  Before::Get(Before::swap32)(gOut, gIn, 64, kSwapMask32);
  EXPECT_EQ(Before::Get(Before::swap32), SelectSwapBytes32(s.detectedFeatures[1])) << "bound before: kept";
}

TEST(Dispatch, ByteOrderResolversReadTheSecondSet) {
  using G = ResolveSwapBytes<TagSet1Only>;
  ScopedEffectiveFeatures guard;
  SMvCpuState& s = GetCpuState();
  // Narrow only set 0; set 1 keeps the detected features.
  bool keep[kCpuFeatureCount] = {};
  keep[kCpuSSE2] = true;
  // Narrows one set directly, where guard.Restrict reduces both. If the resolver read set 0, it
  // would bind the plain SSE2 swap; with SSSE3 in set 1 it must bind a shuffle variant instead.
  RestrictFeatureSet(s, 0, keep);
  FillInput();
  G::Get(G::swap16)(gOut, gIn, 64, kSwapMask16);
  EXPECT_EQ(G::Get(G::swap16), SelectSwapBytes16(s.detectedFeatures[1]));
  EXPECT_EQ(SMvMemoryKernelTable().copyBlock, &CopyBlock_SSE2) << "other kernels read set 0";
}

// Several threads may enter the resolver before the pointer is stored. Each must still get correct
// output, and the pointer must end up at the one variant the features call for.
TEST(Dispatch, ConcurrentFirstCallsBindTheSameVariant) {
  using G = ResolveSwapBytes<TagRace>;
  FillInput();
  SwapBytes16_Reference(gExpected, gIn, 64, kSwapMask16);
  std::vector<std::thread> threads;
  // Each thread writes to its own vector, and the input is only read. Vector storage has no
  // promised 32-byte alignment, so the threads use the pointer for any alignment.
  std::vector<std::vector<std::uint8_t>> outs(4, std::vector<std::uint8_t>(256));
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] { G::Get(G::swap16)(outs[t].data(), gIn, 64, kSwapMask16); });
  for (auto& th : threads) th.join();
  for (auto& o : outs) EXPECT_EQ(std::memcmp(o.data(), gExpected, 256), 0);
  EXPECT_EQ(G::Get(G::swap16), SelectSwapBytes16(GetCpuState().effectiveFeatures[1]));
}

// The program is linked with --wrap for the variants that call-site tests
// choose between (CMakeLists.txt), so each call into one of them passes
// through a recorder here first.
std::atomic<const char*> gLastVariant{nullptr};

// With --wrap, the linker sends references to a symbol to __wrap_ plus its name, and __real_ plus
// its name reaches the original. Each wrapper notes the variant and forwards the call, so the work
// is still done. extern "C" keeps the compiler from mangling these names a second time.
#define RECORDING_WRAPPER(mangled, name, params, args) \
  extern "C" void __real_##mangled params;              \
  extern "C" void __wrap_##mangled params {             \
    gLastVariant = name;                                \
    __real_##mangled args;                              \
  }
// The first argument must be the exact mangled symbol, which encodes namespace, name and
// parameters: this one reads Tinctor::CopyBlock_SSE2(void*, const void*, unsigned long). Changing
// a kernel's signature means changing its entry here and in the link options.
RECORDING_WRAPPER(_ZN7Tinctor14CopyBlock_SSE2EPvPKvm, "CopyBlock_SSE2", (void* d, const void* s, std::uint64_t n), (d, s, n))
RECORDING_WRAPPER(_ZN7Tinctor13CopyBlock_AVXEPvPKvm, "CopyBlock_AVX", (void* d, const void* s, std::uint64_t n), (d, s, n))
RECORDING_WRAPPER(_ZN7Tinctor19CopyDoubling32_SSE2EPjPKjm, "CopyDoubling32_SSE2",
                  (std::uint32_t * d, const std::uint32_t* s, std::uint64_t n), (d, s, n))
RECORDING_WRAPPER(_ZN7Tinctor18CopyDoubling32_AVXEPjPKjm, "CopyDoubling32_AVX",
                  (std::uint32_t * d, const std::uint32_t* s, std::uint64_t n), (d, s, n))
RECORDING_WRAPPER(_ZN7Tinctor19CopyDoubling32_AVX2EPjPKjm, "CopyDoubling32_AVX2",
                  (std::uint32_t * d, const std::uint32_t* s, std::uint64_t n), (d, s, n))
RECORDING_WRAPPER(_ZN7Tinctor14FillBlock_SSE2EPjjm, "FillBlock_SSE2", (std::uint32_t * d, std::uint32_t v, std::uint64_t n), (d, v, n))
RECORDING_WRAPPER(_ZN7Tinctor14FillBlock_AVX2EPjjm, "FillBlock_AVX2", (std::uint32_t * d, std::uint32_t v, std::uint64_t n), (d, v, n))
#undef RECORDING_WRAPPER

std::string Taken() {
  // Reading also clears the record, so each check sees only what was called since the previous
  // one. The stored pointers are string literals and stay valid.
  const char* name = gLastVariant.exchange(nullptr);
  return name ? name : "(none)";
}

TEST(Dispatch, CallSiteTestReadsTheCurrentSetAtEveryCall) {
  ScopedEffectiveFeatures guard;
  if (!GetCpuState().detectedFeatures[0][kCpuAVX2]) GTEST_SKIP() << "needs a processor with AVX2 to narrow away";
  // The copy writes dst[3] to dst[999], leaving dst[2] and dst[1000] as guard bytes. Source and
  // destination start at different odd offsets.
  std::vector<std::uint8_t> src(1000), dst(1010, 0xEE);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 13);
  std::vector<std::uint32_t> words(600);
  struct Step {
    const char* features;
    const char *copy, *doubling, *fill;
  };
  // Back and forth, so a choice kept from an earlier call shows either way.
  const Step steps[] = {
      {"SSE SSE2 AVX AVX2", "CopyBlock_AVX", "CopyDoubling32_AVX2", "FillBlock_AVX2"},
      {"SSE SSE2", "CopyBlock_SSE2", "CopyDoubling32_SSE2", "FillBlock_SSE2"},
      {"SSE SSE2 AVX", "CopyBlock_SSE2", "CopyDoubling32_AVX", "FillBlock_SSE2"},
      {"SSE SSE2 AVX AVX2", "CopyBlock_AVX", "CopyDoubling32_AVX2", "FillBlock_AVX2"},
  };
  for (const Step& step : steps) {
    guard.Restrict(step.features);
    // The second call repeats the check with the features unchanged, so a choice that held only
    // for the first call after narrowing would show.
    for (int call = 0; call < 2; ++call) {
      std::fill(dst.begin(), dst.end(), 0xEE);
      CopyBlockDispatch(dst.data() + 3, src.data() + 1, 997);
      EXPECT_EQ(Taken(), step.copy) << step.features;
      EXPECT_EQ(std::memcmp(dst.data() + 3, src.data() + 1, 997), 0) << step.features;
      EXPECT_EQ(dst[2], 0xEE);
      EXPECT_EQ(dst[1000], 0xEE);

      // The length is in source bytes: 256 bytes are 64 pixels, which fill 128 of the 600 words.
      CopyDoubling32Dispatch(words.data(), reinterpret_cast<const std::uint32_t*>(src.data()), 256);
      EXPECT_EQ(Taken(), step.doubling) << step.features;
      FillBlockDispatch(words.data(), 7, 100);
      EXPECT_EQ(Taken(), step.fill) << step.features;
    }
  }
  CopyBlockDispatch(dst.data(), dst.data(), 100);  // same address: nothing to do
  CopyBlockDispatch(dst.data(), nullptr, 0);       // zero bytes: source never read
  // One check covers both calls above; the last Taken() in the loop has already cleared the
  // record.
  EXPECT_EQ(Taken(), "(none)");
}

// The counts lie on and around multiples of 16 and 32, so whole blocks, leftovers and the empty
// case are each reached. The largest case ends at 47 + 399 * 4 = 1643, inside the 1664-byte input.
TEST(Routines, SwapByteOrderAnyCountAndAlignment) {
  std::vector<std::uint8_t> in(4 * 400 + 64), out(4 * 400 + 128), expect(4 * 400 + 128);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 29 + 1);
  for (int width : {16, 32})
    for (std::uint64_t units : {0ull, 1ull, 15ull, 16ull, 17ull, 31ull, 32ull, 33ull, 64ull, 95ull, 200ull, 399ull})
      for (std::size_t mis : {0u, 1u, 3u, 16u, 32u, 47u}) {
        std::fill(out.begin(), out.end(), 0x5A);
        // The expectation starts as a copy of the filler, so comparing whole vectors also catches
        // writes before or after the swapped range.
        expect = out;
        const std::size_t bytes = units * (width / 8);
        for (std::size_t i = 0; i < bytes; ++i) {
          // Start of the unit that holds byte i. For 32-bit units and i = 6 the unit starts at 4,
          // and the expected byte comes from 4 + (3 - 2) = 5.
          const std::size_t unit = i / (width / 8) * (width / 8);
          expect[mis + i] = in[mis + unit + (width / 8 - 1 - (i - unit))];
        }
        if (width == 16) SwapByteOrder16(out.data() + mis, in.data() + mis, units);
        else SwapByteOrder32(out.data() + mis, in.data() + mis, units);
        EXPECT_EQ(out, expect) << width << "-bit, units " << units << ", offset " << mis;
        // In place.
        std::vector<std::uint8_t> inplace(in.begin(), in.end());
        // Source and destination are the same memory here, so a unit must be read before it is
        // overwritten.
        if (width == 16) SwapByteOrder16(inplace.data() + mis, inplace.data() + mis, units);
        else SwapByteOrder32(inplace.data() + mis, inplace.data() + mis, units);
        EXPECT_EQ(std::memcmp(inplace.data() + mis, expect.data() + mis, bytes), 0) << "in place " << width << " " << units;
      }
}

TEST(Routines, SwapByteOrderAfterNarrowingKeepsAlignmentSafe) {
  // The routines' aligned pointers may have bound the 32-byte AVX2 form
  // before "AVX2" was narrowed away; a buffer only 16-byte aligned must then
  // take the pointer for any alignment.
  ScopedEffectiveFeatures guard;
  // The arrays are 64-byte aligned, which makes the address 16 bytes in a multiple of 16 but not
  // of 32.
  alignas(64) std::uint8_t in[64 + 256], out[64 + 256], expect[64 + 256];
  for (std::size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<std::uint8_t>(i * 7 + 5);
  SwapByteOrder32(out, in, 64);   // bind on 32-byte aligned buffers
  SwapByteOrder16(out, in, 128);
  guard.Restrict("SSE SSE2 SSSE3");
  for (int width : {16, 32}) {
    std::memset(out, 0, sizeof out);
    std::memset(expect, 0, sizeof expect);
    if (width == 16) {
      // The reference counts 4-byte groups and the routine counts 16-bit units, so 64 and 128 both
      // mean 256 bytes.
      SwapBytes16_Reference(expect + 16, in + 16, 64, kSwapMask16);
      SwapByteOrder16(out + 16, in + 16, 128);
    } else {
      SwapBytes32_Reference(expect + 16, in + 16, 64, kSwapMask32);
      SwapByteOrder32(out + 16, in + 16, 64);
    }
    // Compares the full arrays, including the 16 bytes before the range and the 48 after it, which
    // must stay zero.
    EXPECT_EQ(std::memcmp(out, expect, sizeof out), 0) << width << "-bit";
  }
}

TEST(Routines, FillsAndLerp) {
  std::vector<std::uint32_t> words(140);
  for (std::uint64_t n : {0ull, 1ull, 31ull, 32ull, 33ull, 100ull, 130ull}) {
    std::fill(words.begin(), words.end(), 0u);
    // Starts at word 1, leaving word 0 and the words after n as guards.
    FillU32(words.data() + 1, 0xDEADBEEF, n);
    for (std::size_t i = 0; i < words.size(); ++i)
      EXPECT_EQ(words[i], (i >= 1 && i <= n) ? 0xDEADBEEFu : 0u) << "count " << n << " index " << i;
  }
  const std::uint8_t colour[3] = {0x11, 0x22, 0x33};
  std::vector<std::uint8_t> rgb(3 * 200 + 8);
  for (std::uint64_t n : {0ull, 1ull, 31ull, 32ull, 33ull, 64ull, 95ull, 199ull}) {
    std::fill(rgb.begin(), rgb.end(), 0);
    // The count is in pixels of three bytes and the start is one byte in: for n = 1, bytes 1 to 3
    // become 0x11, 0x22, 0x33 and the rest stay zero.
    Fill24(rgb.data() + 1, colour, n);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      const std::uint8_t want = (i >= 1 && i < 1 + 3 * n) ? colour[(i - 1) % 3] : 0;
      // Stops at the first wrong byte, since one shifted pixel would otherwise report hundreds of
      // failures.
      ASSERT_EQ(rgb[i], want) << "pixels " << n << " byte " << i;
    }
  }
  for (float t : {0.0f, 1.0f, 0.25f})
    for (std::uint32_t n : {0u, 5u, 16u, 37u, 64u}) {
      std::vector<float> dst(70), src(70), ref(70);
      // dst and ref begin equal because the lerp works in place on its first argument.
      for (int i = 0; i < 70; ++i) dst[i] = ref[i] = i * 0.5f, src[i] = 100.0f - i;
      LerpFloatRow(dst.data() + 1, src.data() + 1, n, t);
      LerpFloat4InPlace_Reference(ref.data() + 1, src.data() + 1, n, &t);
      // Bitwise equality, with no tolerance: the routine must round exactly as the reference does,
      // and the floats outside the row must stay untouched.
      EXPECT_EQ(std::memcmp(dst.data(), ref.data(), 70 * 4), 0) << "t " << t << " count " << n;
    }
}

TEST(Examples, MirrorRowsAndDoubling) {
  // 24 pixels: the outer blocks swap, the middle one reverses in place.
  for (auto fn : {&MirrorRow32_Unaligned, &MirrorRow32_Aligned}) {
    // With 8 pixels the left and right pointers name the same block, so the row is reversed within
    // a single block.
    for (std::uint32_t n : {8u, 24u}) {
      alignas(16) std::uint32_t row[24];
      for (std::uint32_t i = 0; i < n; ++i) row[i] = i;
      // The second pointer is the start of the last 8-pixel block, not the end of the row: row +
      // 16 for 24 pixels.
      fn(reinterpret_cast<std::uint8_t*>(row), reinterpret_cast<std::uint8_t*>(row + n - 8), n);
      for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(row[i], n - 1 - i) << "count " << n;
    }
  }
  // 4 source bytes: one pixel twice; 68: one block and one more pixel.
  for (auto& v : KernelVariants()) {
    // Runs each doubling variant directly, skipping those this processor cannot execute.
    if (v.family != KernelFamily::CopyDoubling32 || !CanRun(v, GetCpuState().detectedFeatures[0])) continue;
    for (std::uint64_t bytes : {4ull, 68ull}) {
      std::uint32_t src[17], dst[36];
      for (int i = 0; i < 17; ++i) src[i] = 100 + i;
      std::fill(std::begin(dst), std::end(dst), 0u);
      v.AsCopyDoubling32()(dst, src, bytes);
      const std::uint32_t px = static_cast<std::uint32_t>(bytes / 4);
      // Source pixel k lands in words 2k and 2k + 1, so word 5 holds 100 + 2. With 68 bytes, 17
      // pixels fill 34 words, and the last two must remain zero.
      for (std::uint32_t i = 0; i < 36; ++i) EXPECT_EQ(dst[i], i < 2 * px ? 100 + i / 2 : 0u) << v.name << " " << bytes;
    }
  }
}

}  // namespace
