// The profiling manager: the interval file's bytes, thread names, code
// locations, and the bound without a writer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../foundation/test_folder.h"
#include "tinctor/settings/MvProfilingManager.h"

namespace {

// Builds a record of 28 bytes plus 12 per entry, filled with a pattern that depends on the seed so
// that misplaced bytes show up. Byte 1 is set last, over the pattern, because AddRecord gets only
// a pointer and has to find the length from the entry count.
std::vector<u8> Record(u8 entries, u8 seed) {
  std::vector<u8> r(28 + 12 * size_t(entries));
  for (size_t i = 0; i < r.size(); ++i) r[i] = u8(seed + i * 7);
  r[1] = entries;
  return r;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Profiling, TheFileHoldsTheRecordsBackToBack) {
  TestFolder dir;
  std::string expected;
  {
    // Start is never called here. The records are written by the time the manager's scope ends, so
    // the file is read only after it.
    CMvProfilingManager m;
    m.SetBasePath(dir.Path("run").c_str());
    EXPECT_TRUE(m.IsAvailable());
    // 255 entries fill 3,088 bytes; 25 of them leave too little room in a
    // block for the next, which starts a new one.
    for (int i = 0; i < 30; ++i) {
      // Every third record has the full 255 entries; the others have i entries, so 1 gives 40
      // bytes. The mix makes records meet the end of a block at different fill levels.
      const std::vector<u8> r = Record(i % 3 == 0 ? 255 : u8(i), u8(i));
      m.AddRecord(r.data(), false);
      expected.append(r.begin(), r.end());
    }
  }
  EXPECT_EQ(ReadText(dir.Path("run.intervals")), expected);
}

TEST(Profiling, NothingQueuedMeansNoFile) {
  TestFolder dir;
  { CMvProfilingManager m; m.SetBasePath(dir.Path("none").c_str()); }
  std::ifstream in(dir.Path("none.intervals"));
  EXPECT_FALSE(in.good());
}

TEST(Profiling, WithoutAWriterRecordsBeyondTheBoundAreDropped) {
  TestFolder dir;
  CMvProfilingManager m;
  m.SetBasePath(dir.Path("full").c_str());
  const std::vector<u8> r = Record(255, 1);
  // The largest number of 3,088-byte records whose sum stays below the mark. The 50 added beyond
  // it must all be dropped, and the pending bytes stay under the mark.
  const u32 fit = (CMvProfilingManager::kHighWater - 1) / u32(r.size());
  for (u32 i = 0; i < fit + 50; ++i) m.AddRecord(r.data(), false);  // returns: no hang
  EXPECT_EQ(m.GetDroppedRecords(), 50u);
  EXPECT_LT(m.GetPending(), CMvProfilingManager::kHighWater);
}

TEST(Profiling, TheWriterDrainsPastTheMarkAndAtStop) {
  TestFolder dir;
  size_t total = 0;
  {
    CMvProfilingManager m;
    m.SetBasePath(dir.Path("w").c_str());
    ASSERT_TRUE(m.Start());
    const std::vector<u8> r = Record(255, 3);
    // 4,000 records of 3,088 bytes are 12,352,000 bytes. With the writer running, a recorder must
    // not lose any of them.
    for (u32 i = 0; i < 4000; ++i) {  // 12 MB
      m.AddRecord(r.data(), false);
      total += r.size();
    }
    EXPECT_EQ(m.GetDroppedRecords(), 0u);
    // Stop has to return only when the queue is empty, since the pending count is read straight
    // after it.
    m.Stop();
    EXPECT_EQ(m.GetPending(), 0u);
  }
  EXPECT_EQ(ReadText(dir.Path("w.intervals")).size(), total);
}

TEST(Profiling, ThreadsGetIndexesAndNumberedNames) {
  CMvProfilingManager m;
  // A thread that never registered reads index 0 and an empty name. The first registered thread
  // also gets index 0, so the index alone doesn't tell them apart.
  EXPECT_EQ(m.GetThreadIndex(), 0u);
  EXPECT_STREQ(m.GetThreadName(), "");
  struct Seen {
    u32 index;
    std::string name;
  } seen[3];
  const char* names[3] = {"N", "N", "M"};
  for (int i = 0; i < 3; ++i) {
    std::thread t([&, i] {
      m.RegisterThread(names[i]);
      seen[i] = {m.GetThreadIndex(), m.GetThreadName()};
    });
    // Joining inside the loop runs the threads one after another, which makes the order of indexes
    // and names certain.
    t.join();
  }
  EXPECT_EQ(seen[0].index, 0u);
  EXPECT_EQ(seen[1].index, 1u);
  EXPECT_EQ(seen[2].index, 2u);
  // Indexes count all threads, while the number in brackets counts per name: the second "N" is "N
  // (2)" and the first "M" starts again at 1.
  EXPECT_EQ(seen[0].name, "N (1)");
  EXPECT_EQ(seen[1].name, "N (2)");
  EXPECT_EQ(seen[2].name, "M (1)");
}

TEST(Profiling, CodeLocationsAreNumberedInOrder) {
  CMvProfilingManager m;
  CMvCodeLocation* a = m.RegisterCodeLocation(1, 2, 3);
  CMvCodeLocation* b = m.RegisterCodeLocation(4, 5, 6);
  // Only the step between the two is checked, not the number the count starts from.
  EXPECT_EQ(b->number, a->number + 1);
  EXPECT_EQ(b->a, 4u);
  EXPECT_EQ(b->c, 6u);
}

TEST(Profiling, RecordersFromSeveralThreads) {
  TestFolder dir;
  {
    CMvProfilingManager m;
    m.SetBasePath(dir.Path("mt").c_str());
    ASSERT_TRUE(m.Start());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&m, t] {
        m.RegisterThread("Worker");
        // The threads use records of 40, 52, 64 and 76 bytes.
        const std::vector<u8> r = Record(u8(t + 1), u8(t));
        for (int i = 0; i < 2000; ++i) m.AddRecord(r.data(), false);
      });
    for (auto& th : threads) th.join();
  }
  size_t expected = 0;
  for (int t = 0; t < 4; ++t) expected += 2000 * (28 + 12 * size_t(t + 1));
  // The order in which the threads' records interleave is open, so only the size is compared:
  // 2,000 times 232 bytes, or 464,000.
  EXPECT_EQ(ReadText(dir.Path("mt.intervals")).size(), expected);
}

// Any recorder may ask for the beep at exit while others record.
TEST(Profiling, BeepRequestsFromSeveralThreads) {
  TestFolder dir;
  CMvProfilingManager m;
  m.SetBasePath(dir.Path("beep").c_str());
  ASSERT_TRUE(m.Start());
  EXPECT_FALSE(m.GetBeepAtExit());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&m, t] {
      const std::vector<u8> r = Record(1, u8(t));
      for (int i = 0; i < 500; ++i) {
        // The threads ask at different turns: thread 0 at i = 0, thread 1 at i = 2, thread 2 at i
        // = 1. Calls that pass false come after and must not clear the request.
        m.AddRecord(r.data(), (i + t) % 3 == 0);
        // Reads the flag while other threads may be setting it, so both sides of the access run at
        // the same time.
        if (m.GetBeepAtExit() && i > 400) break;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_TRUE(m.GetBeepAtExit());
}

}  // namespace
