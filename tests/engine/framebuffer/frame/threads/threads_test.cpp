// Threads: shared blocks copied on write from many threads, and the default
// converter's table cache filled by racing first uses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"

using Tinctor::CMvComplexFrameBuffer;

// Each thread writes only through its second copy, so a block that was not detached first would
// put a thread number into base or copy.
TEST(FrameThreads, CopiesOnWriteFromManyThreads) {
  std::unique_ptr<CMvComplexFrameBuffer> base(
      CMvComplexFrameBuffer::Create(64, 16, SFrameBufferFormat(kFrameTypeRGBA, kPrecision8, 1, false, true)));
  // Byte i holds i modulo 256, which makes byte 0 equal 0 and byte 5 equal 5, the two values
  // checked below.
  for (u32 i = 0; i < base->GetImageSize(); ++i) base->GetData()[i] = u8(i);
  std::vector<std::thread> threads;
  // One int per thread gives each its own memory location; the packed bits of vector<bool> would
  // make these writes race.
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        CMvComplexFrameBuffer copy(*base);
        CMvComplexFrameBuffer second(copy);
        second.GetData()[0] = u8(t);
        // An early return leaves ok[t] at 0, and the main thread reports it after the join.
        if (second.GetConstData()[0] != u8(t) || copy.GetConstData()[5] != 5) return;
      }
      ok[t] = 1;
    });
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
  // The copies die at the end of each round, so after the joins base must hold the only reference.
  EXPECT_EQ(base->GetMemory()->GetReferenceCount(), 1u);
  EXPECT_EQ(base->GetConstData()[0], 0);
}

TEST(FrameThreads, TableCacheRacesAgree) {
  const u32 pairs[][2] = {{0, 3}, {0, 4}, {1, 3}, {3, 4}, {4, 6}, {4, 0}, {2, 5}, {0, 6}};
  std::vector<std::thread> threads;
  std::vector<std::vector<const void*>> seen(8);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (const auto& p : pairs) {
        const void* slots[4] = {};
        if (GetConversionTables(p[0], p[1], slots)) seen[t].push_back(slots[0]);
        else seen[t].push_back(nullptr);
      }
    });
  for (auto& th : threads) th.join();
  // Pointers are compared, not contents: threads racing on a first use must all end up with the
  // same table.
  for (int t = 1; t < 8; ++t) EXPECT_EQ(seen[t], seen[0]);
  for (const void* p : seen[0]) EXPECT_NE(p, nullptr);
  // Conversions on distinct buffers at once give the same pixels.
  std::unique_ptr<CMvComplexFrameBuffer> src(
      CMvComplexFrameBuffer::Create(33, 7, SFrameBufferFormat(kFrameTypeRGB, kPrecision16Float, 1, false, true)));
  for (u32 y = 0; y < 7; ++y)
    for (u32 x = 0; x < 33; ++x) {
      float v[4] = {x / 33.0f, y / 7.0f, 0.5f, 1};
      src->SetPixelFloat(x, y, v);
    }
  std::vector<std::unique_ptr<CMvComplexFrameBuffer>> out(8);
  threads.clear();
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      out[t].reset(src->CopyConverted(SFrameBufferFormat(kFrameTypeRGBA, kPrecision16Int, 0, t % 2, true)));
    });
  for (auto& th : threads) th.join();
  // The fourth format argument is t % 2, so threads 0 and 1 give the reference pixels for the even
  // and odd threads.
  for (int t = 2; t < 8; ++t) {
    ASSERT_TRUE(out[t]);
    EXPECT_EQ(std::memcmp(out[t]->GetConstData(), out[t % 2]->GetConstData(), out[t]->GetImageSize()), 0);
  }
}
