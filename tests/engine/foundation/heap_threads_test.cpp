// The heap and shared buffers used from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvHeapBuffer.h"

TEST(HeapThreads, ConcurrentReallocationsKeepTheStatisticsExact) {
  Tinctor::CMvHeap heap;
  heap.SetBudget(1ull << 40);  // keep blocks cached, so threads trade them
  std::vector<std::thread> threads;
  std::atomic<int> corrupt{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&heap, &corrupt, t] {
      void* p = nullptr;
      for (int i = 0; i < 400; ++i) {
        u64 size = 1000 + static_cast<u64>((i * 7 + t * 13) % 40) * 4096;
        p = heap.Reallocate(p, size, false);
        if (!p) {
          ++corrupt;
          return;
        }
        std::memset(p, t, size);
        for (u64 k = 0; k < size; k += 1024)
          if (static_cast<u8*>(p)[k] != t) ++corrupt;
      }
      heap.Free(p);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(corrupt.load(), 0);
  EXPECT_EQ(heap.GetUsedBytes(), 0u);
  heap.SetBudget(0);
  EXPECT_EQ(heap.GetCachedBytes(), 0u);
}

// Releases out of line, as owners do: inlined next to the allocation, GCC's
// speculative devirtualisation warns of a delete through the second base
// that cannot happen.
[[gnu::noinline]] void Release(Tinctor::CMvSharedObject* object) { object->ReleaseReference(); }

TEST(HeapThreads, SharedBufferReferencesFromManyThreads) {
  Tinctor::CMvSharedBuffer* shared = new Tinctor::CMvSharedBuffer(4096);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    shared->AddReference();
    threads.emplace_back([shared] {
      for (int i = 0; i < 1000; ++i) {
        shared->AddReference();
        Release(shared);
      }
      Release(shared);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared->GetReferenceCount(), 1u);
  Release(shared);
}
