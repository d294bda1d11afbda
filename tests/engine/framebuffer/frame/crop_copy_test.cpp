// Copies of cropped buffers: a crop keeps its parent's pitch, so every copy
// must go row by row and stop at the last row's last pixel (run under ASan
// these also catch reads past the shared block).
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

u8 Sample(u32 x, u32 y, u32 k) { return u8(x * 7 + y * 31 + k * 59 + 1); }

void FillSimple(CMvSimpleFrameBuffer& s) {
  for (u32 y = 0; y < s.GetHeight(); ++y)
    for (u32 x = 0; x < s.GetWidth(); ++x)
      for (u32 k = 0; k < s.GetBytesPerPixel(); ++k) s.GetRows()[y][x * s.GetBytesPerPixel() + k] = Sample(x, y, k);
}

TEST(CropThenCopy, SimpleBufferCopiesKeepTheCroppedPixels) {
  struct Case { u32 bpp; i32 rect[4]; };
  const Case cases[] = {{4, {0, 0, 50, 10}}, {4, {7, 2, 57, 9}}, {3, {0, 0, 50, 10}}, {3, {13, 1, 99, 10}}};
  for (const Case& c : cases)
    for (bool ttb : {true, false}) {
      CMvSimpleFrameBuffer s;
      ASSERT_TRUE(s.Allocate(100, 10, c.bpp, ttb, 0));
      FillSimple(s);
      s.Crop(c.rect);
      const u32 w = s.GetWidth(), h = s.GetHeight();
      std::unique_ptr<CMvFrameBuffer> clone(s.Clone());
      ASSERT_TRUE(clone);
      CMvSimpleFrameBuffer rgba, rgb;
      s.CopyToRgba(rgba, 200);
      s.CopyToRgb(rgb);
      ASSERT_EQ(rgba.GetWidth(), w);
      ASSERT_EQ(rgb.GetHeight(), h);
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
          for (u32 k = 0; k < 4; ++k) {
            const u8 want = k < c.bpp ? Sample(x + u32(c.rect[0]), y + u32(c.rect[1]), k) : 200;
            if (k < c.bpp) {
              ASSERT_EQ(clone->GetConstRows()[y][x * c.bpp + k], want) << c.bpp << " " << x << "," << y;
            }
            ASSERT_EQ(rgba.GetConstRows()[y][x * 4 + k], want) << c.bpp << " " << x << "," << y;
            if (k < 3) {
              ASSERT_EQ(rgb.GetConstRows()[y][x * 3 + k], want) << c.bpp << " " << x << "," << y;
            }
          }
    }
}

std::vector<SFrameBufferFormat> Formats() {
  std::vector<SFrameBufferFormat> out;
  for (u32 type : {kFrameTypeIntensity, kFrameTypeRGB, kFrameTypeRGBA})
    for (u32 p = 0; p <= 6; ++p)
      for (int be = 0; be < 2; ++be) {
        if (p == 0 && be) continue;
        out.emplace_back(type, p, kChannelOrderRGB, be != 0, true);
      }
  return out;
}

// Out of line: the compiler cannot follow the delete through the secondary base.
__attribute__((noinline)) void DropBlock(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

float Value(u32 x, u32 y, u32 k) { return float((x * 5 + y * 3 + k * 7) % 16) / 15.0f; }

std::unique_ptr<CMvComplexFrameBuffer> Filled(const SFrameBufferFormat& f, u32 w, u32 h) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, f));
  if (!b) return b;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      float v[4] = {Value(x, y, 0), Value(x, y, 1), Value(x, y, 2), Value(x, y, 3)};
      if (f.GetChannelCount() == 1) v[1] = v[2] = v[0];
      b->SetPixelFloat(x, y, v);
    }
  return b;
}

void ExpectSamePixels(const CMvComplexFrameBuffer& got, const CMvComplexFrameBuffer& full, u32 left, double tol,
                      const char* what) {
  for (u32 y = 0; y < got.GetHeight(); ++y)
    for (u32 x = 0; x < got.GetWidth(); ++x) {
      float a[4], b[4];
      got.GetPixelFloat(x, y, a);
      full.GetPixelFloat(x + left, y, b);
      for (int k = 0; k < 4; ++k)
        ASSERT_NEAR(a[k], b[k], tol) << what << " " << got.GetFormat().ToText().GetText() << " at " << x << "," << y;
    }
}

// A left crop, then a second owner of the block writes: the copy it makes
// holds the cropped rows only.
TEST(CropThenCopy, ComplexBufferMadeUniqueAfterALeftCrop) {
  for (const SFrameBufferFormat& f : Formats()) {
    auto full = Filled(f, 13, 5);
    ASSERT_TRUE(full);
    auto crop = Filled(f, 13, 5);
    const i32 r[4] = {3, 0, 13, 5};
    crop->Crop(r);
    const u32 left = f.GetBytesPerPixel() ? 3 : 0;  // the packed stream is not cut inside a row
    CMvComplexFrameBuffer other(*crop);
    ASSERT_EQ(other.GetMemory(), crop->GetMemory());
    ASSERT_TRUE(other.GetData());
    ASSERT_NE(other.GetMemory(), crop->GetMemory());
    ExpectSamePixels(other, *full, left, 0.0, "unique");
  }
}

// A buffer over caller memory is copied, not shared: after a left crop the
// copy holds the cropped rows and reads nothing past the caller's block.
TEST(CropThenCopy, ComplexBufferOverCallerMemoryCopiedAfterALeftCrop) {
  for (const SFrameBufferFormat& f : Formats()) {
    auto full = Filled(f, 13, 5);
    ASSERT_TRUE(full);
    const u64 bytes = f.GetImageSize64(13, 5);
    std::unique_ptr<u8[]> memory(new u8[bytes]);  // exactly the image: a read past it is caught
    std::memcpy(memory.get(), full->GetConstData(), bytes);
    auto* block = new Tinctor::CMvSharedBuffer(memory.get(), bytes, bytes);
    {
      CMvComplexFrameBuffer over(block, 13, 5, f, 0);
      ASSERT_EQ(over.GetWidth(), 13u);
      const i32 r[4] = {3, 0, 13, 5};
      over.Crop(r);
      CMvComplexFrameBuffer copy(over);
      ASSERT_NE(copy.GetMemory(), block);
      ExpectSamePixels(copy, *full, f.GetBytesPerPixel() ? 3 : 0, 0.0, "copy");
    }
    DropBlock(block);
  }
}

// Every accepted conversion of a cropped buffer reads inside its block and
// gives the pixels of the uncropped buffer's conversion.
TEST(CropThenCopy, ComplexBufferConvertedAfterACrop) {
  const std::vector<SFrameBufferFormat> formats = Formats();
  for (const SFrameBufferFormat& s : formats) {
    for (u32 order : {kChannelOrderRGB, kChannelOrderBGR})
      for (SFrameBufferFormat d : formats) {
        d.channelOrder = d.GetChannelCount() == 1 ? kChannelOrderRGB : order;
        auto full = Filled(s, 12, 4);
        ASSERT_TRUE(full);
        std::unique_ptr<CMvComplexFrameBuffer> want(full->CopyConverted(d));
        if (!want) continue;
        const i32 r[4] = {3, 0, 12, 4};
        full->Crop(r);
        const u32 left = s.GetBytesPerPixel() ? 3 : 0;
        std::unique_ptr<CMvComplexFrameBuffer> got(full->CopyConverted(d));
        ASSERT_TRUE(got) << s.ToText().GetText() << " -> " << d.ToText().GetText();
        ExpectSamePixels(*got, *want, left, 1.01 / 255.0, s.ToText().GetText());
      }
  }
}

// The worked case: float RGBA 12 x 4 less its three left columns, into 10-bit
// RGBA of the other channel order.
TEST(CropThenCopy, FloatRgbaToTenBitStreamOfTheOtherOrder) {
  const SFrameBufferFormat s(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true);
  const SFrameBufferFormat d(kFrameTypeRGBA, kPrecision10, kChannelOrderBGR, false, true);
  auto full = Filled(s, 12, 4);
  auto crop = Filled(s, 12, 4);
  const i32 r[4] = {3, 0, 12, 4};
  crop->Crop(r);
  std::unique_ptr<CMvComplexFrameBuffer> got(crop->CopyConverted(d));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->GetWidth(), 9u);
  ExpectSamePixels(*got, *full, 3, 0.51 / 1023.0, "stream");
}

}  // namespace

namespace {

// Sizes asked of the aligned allocator; blocks past 1 GiB are refused, so a
// copy of a frame past 4 GiB is asked for but never made.
u64 g_largestRequest = 0;
// Out of line: the compiler cannot follow the delete through the secondary base.
__attribute__((noinline)) void Drop(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }
void* RefusingLargeBlocks(u64 size) {
  if (size > g_largestRequest) g_largestRequest = size;
  return size > (u64(1) << 30) ? nullptr : std::malloc(size);
}
void FreeBlock(void* p) { std::free(p); }

// A frame of 2^32 + 2^18 bytes over reserved, unreadable memory: making it
// unique asks for the whole size (a 32-bit size would ask for 2^18 bytes and
// then copy from memory no one may read).
TEST(CropThenCopy, MakeUniqueAsksForTheWholeSizePastFourGigabytes) {
  const u64 bytes = (u64(1) << 32) + (u64(1) << 18);
  void* reserved = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  auto* block = new Tinctor::CMvSharedBuffer(reserved, bytes, bytes);
  const SFrameBufferFormat f(kFrameTypeRGBA, kPrecision8, kChannelOrderRGB, false, true);
  {
    // Two views of one block (a copy of a foreign block would copy at once).
    CMvComplexFrameBuffer a(block, 65536, 16385, f, 0), b(block, 65536, 16385, f, 0);
    ASSERT_EQ(a.GetHeight(), 16385u);
    ASSERT_EQ(b.GetMemory(), block);
    SetAllocatorHooks(&RefusingLargeBlocks, &FreeBlock);
    b.MakeUnique();
    SetAllocatorHooks(nullptr, nullptr);
    EXPECT_GE(g_largestRequest, bytes);  // the size and the aligned block's few bytes of room
    EXPECT_LT(g_largestRequest, bytes + 4096);
    EXPECT_EQ(b.GetMemory(), block);  // refused: still shared, nothing copied
  }
  Drop(block);
  munmap(reserved, bytes);
}

}  // namespace
