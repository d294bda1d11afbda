// Every table's first use raced by eight threads: each must see one table,
// fully built.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tinctor/framebuffer/SampleTables.h"

using namespace fastfb;

TEST(TableRace, EightThreadsBuildEachTableOnce) {
  constexpr int kThreads = 8;
  struct SSeen {
    // Slots 0 to 2 are the single tables, 3 and 4 the depth 4 pair, and 5 to 20 a pair for each
    // depth from 4 to 11.
    const void* tables[5 + 2 * 8];
    u32 sums[5 + 2 * 8];
  };
  std::vector<SSeen> seen(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      // Spinning here holds back the early threads until the last has started, so the first uses
      // fall close together.
      while (ready.load() < kThreads) {
      }
      // Each thread writes only its own element and the vector is not resized meanwhile, so no
      // lock is needed.
      SSeen& s = seen[t];
      int k = 0;
      // Each thread starts at a different table so first uses collide.
      for (int step = 0; step < 5 + 16; ++step) {
        const int which = (step + t) % 21;
        const void* table = nullptr;
        u32 sum = 0;
        if (which == 0) {
          auto* p = HalfTo8Table();
          for (u32 i = 0; i < 65536; i += 97) sum += p[i];
          table = p;
        } else if (which == 1) {
          auto* p = HalfToFloatTable();
          // A NaN differs from itself, so this counts the sampled entries that are not NaN and
          // keeps the sum an integer.
          for (u32 i = 0; i < 65536; i += 97) sum += u32(p[i] == p[i]);
          table = p;
        } else if (which == 2) {
          auto* p = Byte8ToHalfTable();
          for (u32 i = 0; i < 256; ++i) sum += p[i];
          table = p;
        } else if (which < 5) {
          table = which == 3 ? static_cast<const void*>(HalfToIntTable(4)) : IntToHalfTable(4);
          auto* p = static_cast<const u16*>(table);
          for (u32 i = 0; i < 65536; i += 97) sum += p[i];
        } else {
          // Slots 5 and 6 ask again for the depth 4 tables of slots 3 and 4.
          const u32 depth = 4 + (which - 5) / 2;
          auto* p = (which - 5) % 2 ? IntToHalfTable(depth) : HalfToIntTable(depth);
          for (u32 i = 0; i < 65536; i += 97) sum += p[i];
          table = p;
        }
        s.tables[which] = table;
        s.sums[which] = sum;
        ++k;
      }
    });
  for (auto& th : threads) th.join();
  for (int which = 0; which < 21; ++which) {
    ASSERT_NE(seen[0].tables[which], nullptr) << which;
    // Equal pointers show one table; equal sums show that the threads read the same contents.
    for (int t = 1; t < kThreads; ++t) {
      EXPECT_EQ(seen[t].tables[which], seen[0].tables[which]) << which;
      EXPECT_EQ(seen[t].sums[which], seen[0].sums[which]) << which;
    }
  }
}
