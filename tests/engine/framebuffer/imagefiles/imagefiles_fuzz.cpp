// The bitmap and TGA readers over arbitrary bytes. Whatever a reader accepts
// must be a whole image: every pixel of every row is read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/imagefiles/MvImageFileIO.h"

namespace {

volatile u8 g_sink;

void Touch(const SMvDecodedImage& img) {
  u8 sum = 0;
  for (u32 y = 0; y < img.height; ++y) {
    const u8* row = img.Row(y);
    for (u64 i = 0; i < u64(img.width) * img.bytesPerPixel; ++i) sum ^= row[i];
  }
  g_sink = sum;
}

void Touch(const CMvFrameBuffer* fb) {
  const auto* c = dynamic_cast<const Tinctor::CMvComplexFrameBuffer*>(fb);
  if (!c) return;
  float sum = 0, v[4];
  for (u32 y = 0; y < c->GetHeight(); ++y)
    for (u32 x = 0; x < c->GetWidth(); ++x) {
      c->GetPixelFloat(x, y, v);
      sum += v[0] + v[3];
    }
  g_sink = sum > 0.5f ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SMvDecodedImage img;
  CMvBMPFileIO io;
  if (io.Decode(data, size, img)) Touch(img);
  if (CMvBMPFileIO::DecodeTGA(data, size, img)) Touch(img);
  // Into frame buffers: from borrowed bytes, and from a shared block whose
  // memory a 32-bit file may become.
  Tinctor::CMvHeapBuffer borrowed(const_cast<uint8_t*>(data), size, size);
  std::unique_ptr<CMvFrameBuffer> a(io.Read(borrowed, nullptr, nullptr, size & 1));
  Touch(a.get());
  auto* shared = new Tinctor::CMvSharedBuffer(size);
  if (size && shared->GetData()) {
    std::memcpy(shared->GetData(), data, size);
    shared->SetUsed(size);
    std::unique_ptr<CMvFrameBuffer> b(io.Read(*shared, nullptr, nullptr, true));
    Touch(b.get());
  }
  shared->ReleaseReference();
  return 0;
}
