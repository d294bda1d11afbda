// Complex buffer: factories, copies with conversion, mirror, swap, views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "tinctor/foundation/MvHeap.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

// Shorthand for a format whose fourth argument is false and whose last two are 0. Precision is a
// bare code here: 0 stores one byte per channel, 3 is the 16-bit integer form and 6 takes four
// bytes per channel.
SFrameBufferFormat F(u32 type, u32 p, u32 order = 1, bool ttb = true) {
  return SFrameBufferFormat(type, p, order, false, ttb, 0, 0);
}

bool EndsWith(const CMvString& s, const char* tail) {
  // The length test must run first: both lengths are unsigned, so l - n would wrap for a text
  // shorter than the tail.
  size_t n = std::strlen(tail), l = s.GetLength();
  return l >= n && std::strcmp(s.GetText() + l - n, tail) == 0;
}

TEST(ComplexBufferMore, CopyConvertedToOwnFormatShares) {
  std::unique_ptr<CMvComplexFrameBuffer> a(CMvComplexFrameBuffer::Create(4, 2, F(kFrameTypeRGB, 0)));
  std::unique_ptr<CMvComplexFrameBuffer> b(a->CopyConverted(F(kFrameTypeRGB, 0)));
  // Asking for the format the buffer already has converts nothing, so both objects hold one block
  // and the history gets the plain copy entry.
  EXPECT_EQ(a->GetMemory(), b->GetMemory());
  EXPECT_TRUE(EndsWith(b->GetHistory().Describe(), "Constructed as a copy (see pipeline above)\n"));
  EXPECT_EQ(b->GetHistory().Describe().Find("Copy conversion"), kMvNotFound);
}

TEST(ComplexBufferMore, ConvertingCopyConstructor) {
  std::unique_ptr<CMvComplexFrameBuffer> a(CMvComplexFrameBuffer::Create(3, 2, F(kFrameTypeRGB, 0)));
  float v[4] = {1, 0, 0, 1};
  // Pixel (2, 1) is the last of the 3 x 2 image, so the check also covers the end of the converted
  // data.
  a->SetPixelFloat(2, 1, v);
  // Through a const reference: the non-const overload is the in-place view.
  const CMvComplexFrameBuffer& ca = *a;
  CMvComplexFrameBuffer same(ca, F(kFrameTypeRGB, 0));
  EXPECT_EQ(same.GetMemory(), a->GetMemory());
  CMvComplexFrameBuffer wide(ca, F(kFrameTypeRGBA, 3));
  ASSERT_NE(wide.GetMemory(), nullptr);
  float o[4];
  wide.GetPixelFloat(2, 1, o);
  EXPECT_EQ(o[0], 1.0f);
  // The RGB source has no alpha, so the widened pixel must read as opaque.
  EXPECT_EQ(o[3], 1.0f);
  EXPECT_NE(wide.GetHistory().Describe().Find("Constructed as a copy (see pipeline above) with format conversion\nFormat: Type = RGBA, Precision = 16 bit int"), kMvNotFound);
  // Conversion from RGB to Intensity is refused. A constructor can't return a failure, so the
  // caller has to test GetMemory() for null.
  CMvComplexFrameBuffer refused(ca, F(kFrameTypeIntensity, 0));
  EXPECT_EQ(refused.GetMemory(), nullptr);
}

TEST(ComplexBufferMore, InPlaceViewSharesAndGrowsOnlyOwnedBlocks) {
  std::unique_ptr<CMvComplexFrameBuffer> a(CMvComplexFrameBuffer::Create(4, 2, F(kFrameTypeRGB, 0)));
  CMvComplexFrameBuffer view(*a, F(kFrameTypeRGBA, 6));
  EXPECT_EQ(view.GetMemory(), a->GetMemory());
  // The RGBA view needs 4 pixels * 16 bytes * 2 rows = 128 bytes, while the RGB pixels take 4 * 3
  // * 2 = 24, so the shared block has to grow.
  EXPECT_GE(view.GetMemory()->GetRoomAfterData(), 4u * 16 * 2);
  // The source's rows follow the grown block.
  EXPECT_EQ(a->GetConstRows()[0], a->GetMemory()->GetData());
  EXPECT_NE(view.GetHistory().Describe().Find("Constructed in-place with resizing (see pipeline above)\nFormat:"), kMvNotFound);
}

TEST(ComplexBufferMore, FactoriesAndFlip) {
  std::unique_ptr<CMvComplexFrameBuffer> a(CMvComplexFrameBuffer::Create(3, 2, F(kFrameTypeRGBA, 0)));
  std::unique_ptr<CMvFrameBuffer> n(a->CreateNew(5, 4, 3, true));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->GetWidth(), 5u);
  EXPECT_EQ(n->GetBytesPerPixel(), 3u);
  EXPECT_EQ(n->GetChannelOrder(), 1u);
  EXPECT_TRUE(n->IsTopToBottom());
  a->GetRows()[0][0] = 9;
  a->FlipVertically();
  // With two rows, the flip moves the marked byte from row 0 to row 1, and the clone below must
  // keep that order.
  EXPECT_EQ(a->GetConstRows()[1][0], 9);
  std::unique_ptr<CMvFrameBuffer> c(a->Clone());
  EXPECT_EQ(c->GetConstRows()[1][0], 9);
  EXPECT_FALSE(a->ReservedQuery());
  EXPECT_FALSE(a->ReservedComplexQuery());
  EXPECT_TRUE(a->LimitToLegalColors());
}

TEST(ComplexBufferMore, MirrorAndSwap) {
  std::unique_ptr<CMvComplexFrameBuffer> a(CMvComplexFrameBuffer::Create(3, 1, F(kFrameTypeRGB, 3)));
  for (u32 x = 0; x < 3; ++x) {
    // Red runs 0, 0.5, 1 across the row, so after mirroring the first pixel must hold 1.
    float v[4] = {x / 2.0f, 0, 0, 1};
    a->SetPixelFloat(x, 0, v);
  }
  EXPECT_TRUE(a->MirrorHorizontally());
  float o[4];
  a->GetPixelFloat(0, 0, o);
  EXPECT_EQ(o[0], 1.0f);
  EXPECT_TRUE(EndsWith(a->GetHistory().Describe(), "Mirrored horizontally\n"));
  std::unique_ptr<CMvComplexFrameBuffer> p(CMvComplexFrameBuffer::Create(3, 1, F(kFrameTypeRGBA, 1)));
  // Precision 1 is a packed 10-bit layout, which mirroring refuses by returning false.
  EXPECT_FALSE(p->MirrorHorizontally());
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(7, 5, F(kFrameTypeIntensity, 0)));
  b->GetProperties().SetValue(new CMvValue("Only.B", "1"));
  b->GetHistory().AddText("b's step");
  // Swap exchanges size, properties and history between the objects, while each unique_ptr keeps
  // the object it had.
  a->Swap(*b);
  EXPECT_EQ(a->GetWidth(), 7u);
  EXPECT_EQ(b->GetWidth(), 3u);
  EXPECT_NE(a->GetProperties().FindValue("Only.B"), nullptr);
  EXPECT_EQ(b->GetProperties().FindValue("Only.B"), nullptr);
  EXPECT_TRUE(EndsWith(a->GetHistory().Describe(), "b's step\n"));
  a->Release();
  EXPECT_EQ(a->GetMemory(), nullptr);
  EXPECT_EQ(a->GetWidth(), 0u);
}

// Allocations above a limit fail, through the foundation's allocator hooks.
u64 g_limit = ~0ull;
// A request for 0 bytes is raised to 1, because malloc(0) may return null and that would look like
// a refused allocation.
void* LimitedAlloc(u64 n) { return n > g_limit ? nullptr : std::malloc(n ? n : 1); }
void LimitedFree(void* p) { std::free(p); }

// Keeps the limit in force for one scope. The destructor removes the hooks and lifts the limit, so
// later tests allocate normally even when an assertion leaves the test early.
struct LimitedHeap {
  explicit LimitedHeap(u64 limit) {
    g_limit = limit;
    SetAllocatorHooks(&LimitedAlloc, &LimitedFree);
  }
  ~LimitedHeap() {
    SetAllocatorHooks(nullptr, nullptr);
    g_limit = ~0ull;
  }
};

TEST(ComplexBufferMore, FailuresLeaveTheBufferAsItWas) {
  std::unique_ptr<CMvComplexFrameBuffer> a(CMvComplexFrameBuffer::Create(64, 64, F(kFrameTypeRGB, 0)));
  std::unique_ptr<CMvComplexFrameBuffer> n(CMvComplexFrameBuffer::Create(3, 4, F(kFrameTypeRGBA, 0)));
  // The second owner gives MakeUnique below a reason to copy.
  CMvComplexFrameBuffer shared(*a);
  // Must come after the buffers above, which need more than the limit: a alone holds 64 * 64 * 3 =
  // 12288 bytes. Small requests of up to 1024 bytes still succeed.
  LimitedHeap heap(1024);
  CMvComplexFrameBuffer big;
  EXPECT_FALSE(big.Allocate(1000, 1000, F(kFrameTypeRGBA, 6)));
  EXPECT_EQ(big.GetWidth(), 0u);
  EXPECT_EQ(big.GetHeight(), 0u);
  const u8* before = a->GetConstData();
  const CMvString history = a->GetHistory().Describe();
  // Adding alpha needs 64 * 64 * 4 = 16384 bytes. On failure the type, the data pointer and the
  // history must all stay as they were.
  EXPECT_FALSE(a->AddAlpha(1.0f));
  EXPECT_EQ(a->GetFormat().type, kFrameTypeRGB);
  EXPECT_EQ(a->GetConstData(), before);
  a->MakeUnique();  // shared, but no block to copy into
  EXPECT_EQ(a->GetConstData(), before);
  EXPECT_STREQ(a->GetHistory().Describe().GetText(), history.GetText());
  EXPECT_EQ(a->CopyConverted(F(kFrameTypeRGBA, 3)), nullptr);
  EXPECT_FALSE(a->ConvertInPlace(F(kFrameTypeRGBA, 3)));
  EXPECT_EQ(a->GetFormat().precision, 0u);
  EXPECT_EQ(a->GetConstData(), before);
}

}  // namespace
