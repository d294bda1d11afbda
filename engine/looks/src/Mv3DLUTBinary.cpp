// The LUT reader's entry point and the binary forms: the engine's own
// "MVTX"/"VLX2"/"VLX3" and the packed 10-bit "3LUT".
#include <cstring>

#include "tinctor/kernels/byteorder.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "LUTReaders.h"
#include "tinctor/looks/Mv3DLUTFormats.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvStorageViews.h"

namespace Tinctor {

namespace {

// Built byte by byte, so it works at any alignment and on any host byte order.
u32 ReadLE32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
float ReadLEFloat(const u8* p) {
  const u32 v = ReadLE32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

struct SLUTSwapTag {};
using Swaps = ResolveSwapBytes<SLUTSwapTag>;

bool ReadEngineBinary(CMv3DLUT& lut, const u8* bytes, u32 length, u32 requiredDimension) {
  const bool vlx3 = std::memcmp(bytes, "VLX3", 4) == 0;
  const bool mvtx = std::memcmp(bytes, "MVTX", 4) == 0;
  // The 16 bytes shared by all forms hold tag, size, dimension and cipher flag; the other tags add
  // six floats, the domain's minimum and maximum.
  const u32 header = mvtx ? 16 : 40;
  const u32 n = ReadLE32(bytes + 4);
  const u32 dimension = ReadLE32(bytes + 8);
  const u32 enciphered = ReadLE32(bytes + 12);
  if (enciphered && !vlx3) return false;
  if (n > CMv3DLUT::kMaxTableSize || (dimension > 2 && n > CMv3DLUT::kMaxCubeSize)) return false;
  if (dimension != 1 && dimension != 3) return false;
  // Sizes below 2 cannot be sampled.
  if (n < 2) return false;
  // A required dimension of 2 accepts only cubes and 1 only tables.
  if ((requiredDimension == 2 && dimension != 3) || (requiredDimension == 1 && dimension != 1)) return false;
  if (length < header) return false;
  if (!lut.Allocate(n, dimension == 3)) return false;
  const u64 count = dimension == 3 ? u64(n) * n * n : n;
  // The file stores three floats per entry, 12 bytes, while the LUT keeps four.
  if (u64(length) < header + count * 12) {
    lut.Clear();
    return false;
  }
  if (!enciphered) {
    ExpandRGBToRGBA(lut.data, reinterpret_cast<const float*>(bytes + header), u32(count), 1.0f);
  } else {
    // The cipher works on the tag and the block in the LUT's own memory.
    u8* work = reinterpret_cast<u8*>(lut.data);
    // There is room for the tag: the LUT has 16 bytes per entry, and with at least two entries
    // that covers 12 per entry plus 4.
    std::memcpy(work, "VLX3", 4);
    std::memcpy(work + 4, bytes + header, count * 12);
    u32 body = u32(count * 12 + 4);
    if (!DecipherDataFile(work, body, "VLX3") || body != count * 12) {
      lut.Clear();
      return false;
    }
    // Source and destination are the same memory here, which the backward expansion allows.
    ExpandRGBToRGBA(lut.data, lut.data, u32(count), 1.0f);
  }
  if (mvtx) {
    lut.SetDomain(0.0f, 1.0f);
  } else {
    float mn[4] = {ReadLEFloat(bytes + 16), ReadLEFloat(bytes + 20), ReadLEFloat(bytes + 24), 1.0f};
    float mx[4] = {ReadLEFloat(bytes + 28), ReadLEFloat(bytes + 32), ReadLEFloat(bytes + 36), 1.0f};
    lut.SetDomain(mn, mx);
  }
  return true;
}

bool Read3LUT(CMv3DLUT& lut, const u8* bytes, u32 length, bool upsample, u32 requiredDimension) {
  // The tag's spelling gives the byte order: "3LUT" marks big-endian words, "TUL3" little-endian
  // ones.
  const bool big = std::memcmp(bytes, "3LUT", 4) == 0;
  auto word = [&](u32 offset) {
    const u32 v = ReadLE32(bytes + offset);
    return big ? ByteSwap32(v) : v;
  };
  // All ones reads the same in either byte order, so no swap is needed. Parse has already ensured
  // more than 808 bytes, which covers the fixed offsets read here.
  if (ReadLE32(bytes + 660) != 0xFFFFFFFFu) return false;
  if (requiredDimension == 1) return false;
  u16 bits = u16(bytes[768] | bytes[769] << 8);
  if (big) bits = ByteSwap16(bits);
  // The field holds the exponent of the cell count: 4 gives 16 cells and so 17 nodes per axis.
  const u32 n = (1u << (bits & 31)) + 1;
  if (n > CMv3DLUT::kMaxCubeSize || !lut.Allocate(n, true)) return false;
  const u64 count = u64(n) * n * n;
  const u64 offset = word(4);
  // In 64 bits: a large offset must not wrap past the length.
  if (offset + count * 4 > length) {
    lut.Clear();
    return false;
  }
  const u8* words = bytes + offset;
  float* out = lut.data;
  u64 k = 0;
  for (u32 r = 0; r < n; ++r)
    for (u32 g = 0; g < n; ++g)
      for (u32 b = 0; b < n; ++b, ++k) {
        u32 w = ReadLE32(words + k * 4);
        if (big) w = ByteSwap32(w);
        // The file runs blue fastest, the LUT red fastest. With 17 nodes, the second word is red
        // 0, green 0, blue 1 and goes to entry 289.
        float* e = out + (u64(r) + u64(g) * n + u64(b) * n * n) * 4;
        e[0] = float(w >> 20) / 1023.0f;
        e[1] = float((w >> 10) & 1023) / 1023.0f;
        e[2] = float(w & 1023) / 1023.0f;
        e[3] = 1.0f;
      }
  if (upsample) lut.UpsampleToPowerOfTwo(256);
  lut.SetDomain(0.0f, 1.0f);
  return true;
}

}  // namespace

void ExpandRGBToRGBA(float* dst, const float* src, u32 count, float alpha) {
  // Backwards, so that dst may be the block src lies at the start of.
  for (u32 i = count; i-- > 0;) {
    // The copy is needed because an in-place write can overlap its own source: entry 1 is read
    // from floats 3 to 5 and written to 4 to 7.
    float rgb[3];
    std::memcpy(rgb, src + u64(i) * 3, sizeof rgb);
    dst[u64(i) * 4 + 0] = rgb[0];
    dst[u64(i) * 4 + 1] = rgb[1];
    dst[u64(i) * 4 + 2] = rgb[2];
    dst[u64(i) * 4 + 3] = alpha;
  }
}

void SwapWords32(u32* words, u32 count) {
  u8* p = reinterpret_cast<u8*>(words);
  u32 done = 0;
  // The kernel gets whole groups of 16 words and the loop below the rest: 37 words split into 32
  // and 5.
  if (count > 15) {
    const u32 bulk = count & ~15u;
    const bool avx2 = GetCpuState().effectiveFeatures[1][kCpuAVX2] != 0;
    // The aligned kernel is chosen at 32-byte alignment, or at 16 when AVX2 is not in effect.
    const bool aligned = IsAligned32(p) || (!avx2 && IsAligned16(p));
    (aligned ? Swaps::Get(Swaps::swap32Aligned) : Swaps::Get(Swaps::swap32))(p, p, bulk, kSwapMask32);
    done = bulk;
  }
  for (; done < count; ++done) words[done] = ByteSwap32(words[done]);
}

// Whatever the LUT held is dropped first, and every failure leaves it empty. Once a binary tag is
// matched with enough length, a failed read ends there and the text readers are not tried.
bool CMv3DLUT::Parse(const u8* bytes, u32 length, bool upsample, u32 requiredDimension, bool allowScript) {
  Clear();
  if (!bytes) return false;
  if (CMvStorageValidated* s = CMvGlobalSettings::GetInstance().GetStorage())
    upsample = upsample || s->GetBool("ColorTransforms.AlwaysUpsampleToPoT", false);
  if (length > 16 && (std::memcmp(bytes, "MVTX", 4) == 0 || std::memcmp(bytes, "VLX2", 4) == 0 ||
                      std::memcmp(bytes, "VLX3", 4) == 0)) {
    const bool ok = ReadEngineBinary(*this, bytes, length, requiredDimension);
    if (!ok) Clear();
    return ok;
  }
  if (length > 808 && (std::memcmp(bytes, "3LUT", 4) == 0 || std::memcmp(bytes, "TUL3", 4) == 0)) {
    const bool ok = Read3LUT(*this, bytes, length, upsample, requiredDimension);
    if (!ok) Clear();
    return ok;
  }
  const bool ok = ParseTextForms(*this, bytes, length, upsample, requiredDimension, allowScript);
  if (!ok) Clear();
  return ok;
}

}  // namespace Tinctor
