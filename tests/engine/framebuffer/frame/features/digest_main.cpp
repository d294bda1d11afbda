// Prints a digest of every accepted conversion of reference images, after
// narrowing the processor features to the list given as arguments.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

// Folds bytes into a running hash by xor and then multiply. Each result feeds the next call, so
// the digest depends on the order of the conversions as well as on their bytes.
u64 Fnv(u64 h, const u8* p, u64 n) {
  for (u64 i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  std::string list;
  for (int i = 1; i < argc; ++i) list += std::string(i > 1 ? " " : "") + argv[i];
  // Without arguments the processor features stay as detected. The narrowing comes before the
  // converter list is first fetched.
  if (!list.empty()) {
    CMvCPUInfo::GetInstance().RestrictFeatures(list.c_str());
    CMvCPUInfo::GetInstance().OverrideFeatures(list.c_str());
  }
  u64 h = 14695981039346656037ull;
  const auto& converters = Tinctor::CMvChannelConverterList::GetInstance();
  for (u32 st : {kFrameTypeIntensity, kFrameTypeRGB, kFrameTypeRGBA})
    for (u32 sp = 0; sp <= 6; ++sp)
      for (u32 dt : {kFrameTypeIntensity, kFrameTypeRGB, kFrameTypeRGBA})
        for (u32 dp = 0; dp <= 6; ++dp)
          for (u32 variant = 0; variant < 4; ++variant) {
            // Bit 0 asks for a big-endian source, bit 1 for the other channel order. Precision 0
            // ignores the first, so its variants 0 and 1 hash the same conversion twice.
            const bool be = variant & 1, swap = variant & 2;
            SFrameBufferFormat s(st, sp, 1, be && sp != 0, true, 0, 0), d(dt, dp, swap ? 0 : 1, false, true, 0, 0);
            if (!converters.FindConverter(s, d)) continue;
            for (u32 w : {5u, 64u, 67u}) {
              std::unique_ptr<CMvComplexFrameBuffer> src(CMvComplexFrameBuffer::Create(w, 3, s));
              u8* bytes = src->GetData();
              // Fixed arithmetic instead of random data keeps runs comparable: byte 0 is 0, byte 1
              // is 187.
              for (u64 i = 0; i < src->GetImageSize64(); ++i) bytes[i] = u8((i * 2654435761u) >> 13);
              if (sp == kPrecision32Float || sp == kPrecision16Float)
                for (u32 y = 0; y < 3; ++y)
                  for (u32 x = 0; x < w; ++x) {
                    // Arbitrary bytes could form NaNs or infinities, so float sources get small
                    // values; the first channel runs from -0.1 to about 1.04, just past both ends
                    // of 0 to 1.
                    float v[4] = {float(x % 9) / 7.0f - 0.1f, float(y) / 2.0f, 0.5f, float(x % 3) / 2.0f};
                    src->SetPixelFloat(x, y, v);
                  }
              // The copy comes first because the in-place conversion further down overwrites src.
              std::unique_ptr<CMvComplexFrameBuffer> out(src->CopyConverted(d));
              if (!out) {
                std::printf("refused\n");
                return 1;
              }
              const u32 bpp = d.GetBytesPerPixel();
              // Only the pixel bytes of a row are hashed, leaving out padding; formats without a
              // whole number of bytes per pixel fall back to the line stride.
              const u64 rowBytes = bpp ? u64(bpp) * w : d.GetLineStride(w);
              for (u32 y = 0; y < 3; ++y) h = Fnv(h, out->GetConstRows()[y], rowBytes);
              // And in place, where the list allows it.
              if (src->ConvertInPlace(d))
                for (u32 y = 0; y < 3; ++y) h = Fnv(h, src->GetConstRows()[y], rowBytes);
            }
          }
  std::printf("%016llx\n", static_cast<unsigned long long>(h));
  return 0;
}
