/*
 * Runs a recipe kernel and its scalar reference on identical rows and reports the first byte where
 * the results part. CRegister objects fill the list behind Cases(); CInjectedFeatures swaps the
 * process-wide feature bytes, while Runnable() reads the detected bytes, which the swap leaves
 * alone. Check() takes a finished recipe, lays out poisoned CRow buffers, runs Apply on one set
 * and the reference on the other, then compares guards as well as payload.
 */
#include "kernel_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace kernel_test {

using namespace Tinctor;

const std::vector<SProfile>& Profiles() {
  static const std::vector<SProfile> profiles = [] {
    const std::vector<CpuFeature> sse2 = {kCpuMMX, kCpuSSE, kCpuSSE2};
    // Takes the base by value, so a profile can be extended several ways without changing the set
    // it grew from.
    auto with = [](std::vector<CpuFeature> base, std::initializer_list<CpuFeature> more) {
      base.insert(base.end(), more);
      return base;
    };
    const auto sse3 = with(sse2, {kCpuSSE3});
    const auto ssse3 = with(sse3, {kCpuSSSE3});
    const auto sse41 = with(ssse3, {kCpuSSE41, kCpuSSE42});
    const auto avx = with(sse41, {kCpuAVX});
    return std::vector<SProfile>{
        {"SSE2", sse2},
        {"SSE3", sse3},
        {"SSSE3", ssse3},
        {"SSE41", sse41},
        {"AVX", avx},
        {"AVX_F16C", with(avx, {kCpuF16C})},
        {"AVX_FMA", with(avx, {kCpuFMA})},
        {"AVX2", with(avx, {kCpuAVX2})},
        {"AVX2_F16C_FMA", with(avx, {kCpuAVX2, kCpuF16C, kCpuFMA})},
        {"AVX_FMA4", with(avx, {kCpuFMA4})},
        {"XOP_FMA4_F16C", with(avx, {kCpuSSE4A, kCpuXOP, kCpuFMA4, kCpuF16C})},
        {"XOP_AVX2", with(avx, {kCpuSSE4A, kCpuXOP, kCpuFMA4, kCpuAVX2, kCpuFMA, kCpuF16C})},
    };
  }();
  return profiles;
}

u32 FeatureMask(const SProfile& profile) {
  u32 mask = 0;
  for (CpuFeature f : profile.features) mask |= u32(1) << f;
  return mask;
}

// Writes to a singleton, so the change is visible process-wide. Features the profile doesn't list
// become 0, and nested objects must end in reverse order for the right bytes to come back.
CInjectedFeatures::CInjectedFeatures(const SProfile& profile) {
  u8* set = CMvCPUInfo::GetInstance().effectiveFeatures[0];
  std::memcpy(m_saved, set, 20);
  std::memset(set, 0, 20);
  for (CpuFeature f : profile.features) set[f] = 1;
}

CInjectedFeatures::~CInjectedFeatures() { std::memcpy(CMvCPUInfo::GetInstance().effectiveFeatures[0], m_saved, 20); }

bool Runnable(OpKernel kernel) {
  const auto* info = fastfb::FindRecipeKernel(kernel);
  // A kernel without a registry entry has no known requirements and counts as runnable.
  if (!info) return true;
  const u8* detected = CMvCPUInfo::GetInstance().detectedFeatures[0];
  for (u32 i = 0; i < 20; ++i)
    if ((info->requiredFeatures >> i & 1) && !detected[i]) return false;
  return true;
}

std::string KernelName(OpKernel kernel) {
  const auto* info = fastfb::FindRecipeKernel(kernel);
  return info ? info->name : "unlisted";
}

std::vector<SCase>& Cases() {
  // A function static, so registrations from other translation units find a constructed list
  // whatever the order of static initialisation.
  static std::vector<SCase> cases;
  return cases;
}

CRegister::CRegister(std::vector<SCase> cases) {
  for (auto& c : cases) Cases().push_back(std::move(c));
}

namespace {

constexpr size_t kGuard = 64;
constexpr u8 kPoison = 0xA5;

// One row with guard bytes on both sides, 64-byte aligned before the offset.
class CRow {
 public:
  CRow(size_t bytes, size_t offset) : m_bytes(bytes), m_offset(offset) {
    // The extra 64 bytes absorb the offset: for offsets up to 63 at least 65 poisoned bytes still
    // follow the payload. The allocation is rounded up because aligned_alloc wants a multiple of
    // the alignment; Size() leaves that rounding out, as it is never poisoned.
    m_size = kGuard + 64 + bytes + kGuard;
    m_base = static_cast<u8*>(std::aligned_alloc(64, (m_size + 63) / 64 * 64));
    std::memset(m_base, kPoison, m_size);
  }
  ~CRow() { std::free(m_base); }
  CRow(const CRow&) = delete;
  CRow& operator=(const CRow&) = delete;
  u8* Data() { return m_base + kGuard + m_offset; }
  const u8* All() const { return m_base; }
  size_t Size() const { return m_size; }
  // Copies guards and offset gap too, so both rows must have the same size. In-place cases
  // therefore need equal input and output units.
  void CopyFrom(const CRow& o) { std::memcpy(m_base, o.m_base, m_size); }

 private:
  size_t m_bytes, m_offset, m_size;
  u8* m_base;
};

// Reads the alignment from the end of the kernel's name. The underscore is part of the match, so
// _F16CAVX2 needs its own entry beside _AVX2. An unlisted kernel gets 16.
u32 AlignmentOf(OpKernel k) {
  const std::string name = KernelName(k);
  for (const char* wide : {"_AVX", "_AVX2", "_F16C", "_F16CAVX2", "_FMA3", "_FMA4", "_XOP"})
    if (name.size() > std::strlen(wide) && name.compare(name.size() - std::strlen(wide), std::string::npos, wide) == 0)
      return 32;
  return 16;
}

}  // namespace

std::string Check(const SCase& c, const CMvOpRecipe& recipe) {
  std::mt19937 rng(12345);
  const u32 in = recipe.inputUnits, out = recipe.outputUnits;
  const u32 align = AlignmentOf(recipe.kernel);
  std::vector<u32> srcOffsets, dstOffsets;
  for (u32 o = 0; o < 64; o += recipe.unalignedOutput ? 7 : align) dstOffsets.push_back(o);
  if (recipe.unalignedInput)
    for (u32 o = 0; o < 64; o += 5) srcOffsets.push_back(o);
  else
    for (u32 o = 0; o < 64; o += align) srcOffsets.push_back(o);
  for (u32 width = 0; width <= 67; ++width) {
    const u32 units = (width * c.pixelBytes + 15) / 16;
    // Rounds up to whole input groups, with one group as the minimum, so width 0 still runs. Width
    // 5 at 4 bytes a pixel is 2 units; with in = 4 the count becomes 4.
    const u32 count = std::max<u32>(1, (units + in - 1) / in) * in;
    const size_t srcBytes = size_t(count) * 16, dstBytes = size_t(count) * out / in * 16;
    // The destination offset moves at half the pace of the source offset, so the pairs vary. With
    // two offsets each, widths 0..3 give all four combinations.
    const u32 so = srcOffsets[width % srcOffsets.size()], dof = dstOffsets[(width / 2) % dstOffsets.size()];
    for (int inPlace = 0; inPlace <= (c.inPlace ? 1 : 0); ++inPlace) {
      std::vector<std::unique_ptr<CRow>> src, dstA, dstB;
      for (u32 i = 0; i < c.srcRows; ++i) {
        src.push_back(std::make_unique<CRow>(srcBytes, so));
        if (c.generate)
          c.generate(src.back()->Data(), srcBytes, rng);
        else
          for (size_t b = 0; b < srcBytes; ++b) src.back()->Data()[b] = u8(rng());
      }
      for (u32 i = 0; i < c.dstRows; ++i) {
        dstA.push_back(std::make_unique<CRow>(dstBytes, inPlace ? so : dof));
        dstB.push_back(std::make_unique<CRow>(dstBytes, inPlace ? so : dof));
        if (inPlace) {
          dstA.back()->CopyFrom(*src[i]);
          dstB.back()->CopyFrom(*src[i]);
        }
      }
      SRows a{}, b{};
      a.count = b.count = count;
      a.recipe = b.recipe = &recipe;
      for (u32 i = 0; i < c.srcRows; ++i) a.src[i] = b.src[i] = inPlace ? nullptr : src[i]->Data();
      for (u32 i = 0; i < c.dstRows; ++i) {
        a.dst[i] = dstA[i]->Data();
        b.dst[i] = dstB[i]->Data();
      }
      if (inPlace) {
        a.src[0] = a.dst[0];
        b.src[0] = b.dst[0];
      }
      // The reference reads a copy when it runs in place.
      std::vector<u8> copy;
      if (inPlace) {
        // b.dst[0] already holds the source bytes here. Without the copy, a reference that writes
        // a sample before reading a later one would consume its own output.
        copy.assign(b.dst[0], b.dst[0] + srcBytes);
        b.src[0] = copy.data();
      }
      const void* srcArg = c.srcArray ? static_cast<const void*>(a.src) : a.src[0];
      void* dstArg = c.dstArray ? static_cast<void*>(a.dst) : a.dst[0];
      recipe.Apply(dstArg, srcArg, count);
      c.reference(b);
      for (u32 i = 0; i < c.dstRows; ++i) {
        const u8* x = dstA[i]->All();
        const u8* y = dstB[i]->All();
        for (size_t k = 0; k < dstA[i]->Size(); ++k)
          if (x[k] != y[k]) {
            std::ostringstream os;
            // Position relative to the payload: negative means a write before the row, dstBytes or
            // more a write past it.
            const long at = long(k) - long(kGuard) - long(inPlace ? so : dof);
            os << KernelName(recipe.kernel) << " width " << width << " count " << count << (inPlace ? " in place" : "")
               << " row " << i << ": byte " << at << " (of " << dstBytes << ") is 0x" << std::hex << int(x[k])
               << ", expected 0x" << int(y[k]);
            return os.str();
          }
      }
    }
  }
  if (c.sweep16) {
    // 65536 codes of 2 bytes fill 8192 units of 16. With in = 3 the count rounds up to 8193 and
    // the surplus input stays zero. Row pointers are passed directly, so this pass suits kernels
    // without row arrays.
    const u32 count = (8192 + in - 1) / in * in;
    std::vector<u8> src(size_t(count) * 16), a(size_t(count) * out / in * 16 + 64, kPoison), b(a);
    for (u32 i = 0; i < 65536; ++i) Put<u16>(src.data(), i, u16(i));
    SRows rb{};
    rb.count = count;
    rb.recipe = &recipe;
    rb.src[0] = src.data();
    rb.dst[0] = b.data();
    recipe.Apply(a.data(), src.data(), count);
    c.reference(rb);
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k] != b[k]) {
        std::ostringstream os;
        os << KernelName(recipe.kernel) << " sweep: byte " << k << " is 0x" << std::hex << int(a[k]) << ", expected 0x"
           << int(b[k]);
        return os.str();
      }
  }
  return {};
}

}  // namespace kernel_test
