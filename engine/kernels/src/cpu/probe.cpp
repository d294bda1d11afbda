// Decoding of the identification leaves into the 20 feature bytes.
#include <cstring>

#include "cpu/cpuid_source.h"

namespace Tinctor {
namespace {

// Identification leaves are read through the source's function pointers and decoded into feature
// bytes, signature, vendor and brand text; a second path derives the largest cache size. Both ask
// for the highest supported leaf before reading optional ones, so the same decoding works on the
// processor's registers or a substitute's. Feature bytes are set but not cleared, so the caller
// must pass in a zeroed result. The names below are looked up by feature index, and their order
// must follow it.
constexpr const char* kNames[kCpuFeatureCount] = {
    "MMX", "3DNow!+", "SSE", "SSE2", "SSE3", "SSSE3", "SSE4A", "SSE4.1", "SSE4.2", "AES",
    "AVX", "AVX2", "FMA", "FMA4", "XOP", "F16C", "POPCNT", "UAL", "RDTSCP", "RDRAND"};

inline bool Bit(std::uint32_t reg, int bit) { return ((reg >> bit) & 1u) != 0; }

inline void SetIf(SCpuProbeResult& r, CpuFeature f, bool on) {
  if (on) r.features[f] = 1;
}

void StoreRegs(char* dst, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::memcpy(dst, &a, 4);
  std::memcpy(dst + 4, &b, 4);
  std::memcpy(dst + 8, &c, 4);
  std::memcpy(dst + 12, &d, 4);
}

}  // namespace

const char* CpuFeatureName(std::uint32_t index) {
  // An index past the table gives null, so callers can't print the result unchecked.
  return index < kCpuFeatureCount ? kNames[index] : nullptr;
}

void ProbeCpuFeatures(SCpuProbeResult& r, const SCpuidSource& src) {
  SCpuidRegs regs{};
  src.cpuid(src.context, 0, 0, regs);
  const std::uint32_t maxBasic = regs.eax;
  if (r.vendor) {
    // The vendor text is spread over EBX, EDX and ECX, in that order. Twelve bytes are written
    // without a terminator, so the buffer needs a zero after them.
    std::memcpy(r.vendor, &regs.ebx, 4);
    std::memcpy(r.vendor + 4, &regs.edx, 4);
    std::memcpy(r.vendor + 8, &regs.ecx, 4);
  }
  // This return skips the extended leaves too, leaving the signature and features as the caller
  // set them.
  if (maxBasic < 1) return;

  src.cpuid(src.context, 1, 0, regs);
  r.signature = regs.eax;
  // Copies are kept because later queries overwrite regs.
  const std::uint32_t ecx1 = regs.ecx, edx1 = regs.edx;
  SetIf(r, kCpuMMX, Bit(edx1, 23));
  SetIf(r, kCpuSSE, Bit(edx1, 25));
  SetIf(r, kCpuSSE2, Bit(edx1, 26));
  SetIf(r, kCpuSSE3, Bit(ecx1, 0));
  SetIf(r, kCpuSSSE3, Bit(ecx1, 9));
  SetIf(r, kCpuFMA, Bit(ecx1, 12));
  SetIf(r, kCpuSSE41, Bit(ecx1, 19));
  SetIf(r, kCpuSSE42, Bit(ecx1, 20));
  SetIf(r, kCpuPOPCNT, Bit(ecx1, 23));
  SetIf(r, kCpuAES, Bit(ecx1, 25));
  SetIf(r, kCpuF16C, Bit(ecx1, 29));
  SetIf(r, kCpuRDRAND, Bit(ecx1, 30));

  // AVX needs OSXSAVE and an operating system that saves SSE and AVX state.
  if (Bit(ecx1, 27) && Bit(ecx1, 28)) {
    // Bits 1 and 2 of XCR0 stand for SSE and AVX state, and both must be set: 7 passes, 3 does
    // not. The OSXSAVE test, bit 27, has to come first because XGETBV faults without it.
    if ((src.xgetbv(src.context, 0) & 6u) == 6u) r.features[kCpuAVX] = 1;
  }

  // A leaf above the maximum can return another leaf's data, so leaf 7 is read only when reported.
  if (maxBasic >= 7) {
    src.cpuid(src.context, 7, 0, regs);
    SetIf(r, kCpuAVX2, Bit(regs.ebx, 5));
  }

  src.cpuid(src.context, 0x80000000u, 0, regs);
  const std::uint32_t maxExt = regs.eax;
  if (maxExt < 0x80000001u) return;
  src.cpuid(src.context, 0x80000001u, 0, regs);
  SetIf(r, kCpu3DNowPlus, Bit(regs.edx, 30));
  SetIf(r, kCpuRDTSCP, Bit(regs.edx, 27));
  SetIf(r, kCpuSSE4A, Bit(regs.ecx, 6));
  SetIf(r, kCpuUAL, Bit(regs.ecx, 7));
  SetIf(r, kCpuXOP, Bit(regs.ecx, 11));
  SetIf(r, kCpuFMA4, Bit(regs.ecx, 16));

  // The brand needs all three leaves; each gives 16 bytes, written at offsets 0, 16 and 32.
  if (maxExt >= 0x80000004u && r.brand) {
    for (std::uint32_t i = 0; i < 3; ++i) {
      src.cpuid(src.context, 0x80000002u + i, 0, regs);
      StoreRegs(r.brand + 16 * i, regs.eax, regs.ebx, regs.ecx, regs.edx);
    }
  }
}

namespace {

// Deterministic cache parameters: type in EAX 4:0, ways, partitions, line
// size in EBX, sets in ECX.
std::uint64_t LargestCacheOfLeaf(const SCpuidSource& src, std::uint32_t leaf) {
  std::uint64_t largest = 0;
  // The limit ends the loop even if a source never reports type 0.
  for (std::uint32_t sub = 0; sub < 16; ++sub) {
    SCpuidRegs r{};
    src.cpuid(src.context, leaf, sub, r);
    const std::uint32_t type = r.eax & 31u;
    if (type == 0) break;
    // Every field is stored minus one. Sixteen ways, one partition, 64-byte lines and 8192 sets
    // give 8 MiB, computed in 64 bits.
    const std::uint64_t bytes = std::uint64_t{((r.ebx >> 22) & 0x3FFu) + 1} * (((r.ebx >> 12) & 0x3FFu) + 1) *
                                ((r.ebx & 0xFFFu) + 1) * (std::uint64_t{r.ecx} + 1);
    if (type != 2 && bytes > largest) largest = bytes;  // data or unified, not instruction
  }
  return largest;
}

}  // namespace

std::uint64_t ProbeLastLevelCacheBytes(const SCpuidSource& src) {
  SCpuidRegs r{};
  src.cpuid(src.context, 0, 0, r);
  const std::uint32_t maxBasic = r.eax;
  src.cpuid(src.context, 0x80000000u, 0, r);
  const std::uint32_t maxExt = r.eax;
  std::uint64_t bytes = 0;
  if (maxBasic >= 4) bytes = LargestCacheOfLeaf(src, 4);
  // Later sources are consulted only while the size is still 0, so leaf 4 takes precedence.
  if (bytes == 0 && maxExt >= 0x8000001Du) {
    src.cpuid(src.context, 0x80000001u, 0, r);
    if ((r.ecx >> 22) & 1u) bytes = LargestCacheOfLeaf(src, 0x8000001Du);  // topology extensions
  }
  if (bytes == 0 && maxExt >= 0x80000006u) {
    src.cpuid(src.context, 0x80000006u, 0, r);
    // A field of 64 means 32 MiB. L2 counts only when no L3 is reported.
    bytes = std::uint64_t{r.edx >> 18} * 512 * 1024;                   // L3 in 512 KiB units
    if (bytes == 0) bytes = std::uint64_t{r.ecx >> 16} * 1024;          // L2 in KiB
  }
  return bytes;
}

}  // namespace Tinctor
