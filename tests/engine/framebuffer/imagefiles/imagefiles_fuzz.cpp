// The bitmap and TGA readers over arbitrary bytes. Whatever a reader accepts
// must be a whole image: every pixel of every row is read back.
#include <cstddef>
#include <cstdint>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SMvDecodedImage img;
  CMvBMPFileIO io;
  if (io.Decode(data, size, img)) Touch(img);
  if (CMvBMPFileIO::DecodeTGA(data, size, img)) Touch(img);
  return 0;
}
