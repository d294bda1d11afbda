// Timers, the correctable timer and duration statistics with their report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "os/os_testing.h"
#include "tinctor/foundation/MvTimer.h"

namespace {

// Tests timers first on the real counter, then on one the test sets by hand, so exact readings can
// be expected. The correctable timer is checked for readings that strictly increase, both when its
// offset moves back and when several threads share it. The statistics tests feed in durations as
// seconds, read them back as milliseconds or nanoseconds and compare the written report as text.
TEST(Timer, MonotonicTenMegahertzCounter) {
  CMvTimer timer;
  EXPECT_TRUE(timer.IsHighResolution());
  EXPECT_EQ(CMvTimer::GetCounterKHz(), 10000);
  u64 last = timer.GetTime();
  for (int i = 0; i < 1000; ++i) {
    const u64 now = timer.GetTime();
    ASSERT_GE(now, last);
    EXPECT_EQ(now % 1000, 0u) << "microsecond steps in nanoseconds";
    last = now;
  }
  EXPECT_EQ(GetGlobalClock(), GetGlobalClock());
  EXPECT_NE(GetCorrectableTimer(), nullptr);
}

TEST(Timer, ReadingDoesNotWrapWithinYearsOfUptime) {
  // At a GHz the product c * 1000 would wrap after about seven months.
  const u64 ticksPerYear = 10000000ull * 86400 * 366;
  struct Case {
    u64 ticks;
    u64 ns;
  };
  // A tick is 100 ns, but results are cut to whole microseconds: 12345678 ticks give 1234567 us.
  // In the last row ticks * 1000 is about 1.834e19, just below 2^64 at about 1.845e19.
  const Case cases[] = {
      {0, 0},
      {9, 0},  // below a microsecond
      {10, 1000},
      {12345678, 1234567000},
      {ticksPerYear, ticksPerYear * 100},
      {ticksPerYear * 50, ticksPerYear * 50 * 100},
      {ticksPerYear * 58, ticksPerYear * 58 * 100},
  };
  for (const Case& c : cases) EXPECT_EQ(CMvTimer::CounterToNanoseconds(c.ticks), c.ns) << c.ticks << " ticks";
}

// The counter under every timer, set by the test (10 MHz ticks).
std::atomic<u64> g_ticks{0};

// The hook replaces the counter under plain timers too, so TearDown must remove it or later tests
// would read a clock that stands still. The lambda captures nothing, which is why the ticks are
// global.
class ScriptedClock : public testing::Test {
 protected:
  void SetUp() override {
    g_ticks = 10000;  // 1 ms
    mvos::SetMonotonicCounterHookForTesting([] { return g_ticks.load(); });
  }
  void TearDown() override { mvos::SetMonotonicCounterHookForTesting(nullptr); }
};

TEST_F(ScriptedClock, CorrectableTimerNeverRunsBackwards) {
  CMvCorrectableTimer t;
  EXPECT_EQ(t.GetTime(), 1000000u);
  EXPECT_EQ(t.GetTime(), 1000001u) << "same microsecond: t, then t + 1";
  g_ticks = 20000;
  EXPECT_EQ(t.GetTime(), 2000000u);

  // 2000000 - 1500000 lies below the last reading, so the timer steps on by 1 ns at a time until
  // ResetLast forgets that reading.
  t.SetOffset(-1500000);  // the corrected clock now reads 500000
  EXPECT_FALSE(t.IsAheadOfLast());
  EXPECT_EQ(t.GetTime(), 2000001u);
  EXPECT_EQ(t.GetTime(), 2000002u);
  t.ResetLast();
  EXPECT_TRUE(t.IsAheadOfLast());
  EXPECT_EQ(t.GetTime(), 500000u) << "after ResetLast the true corrected time at once";

  t.SetTime(9000000000ull);
  EXPECT_EQ(t.GetTime(), 9000000000ull);
  g_ticks += 10;
  EXPECT_EQ(t.GetTime(), 9000001000ull) << "one microsecond later";
  // 20010 ticks * 100 ns = 2001000.
  EXPECT_EQ(GetGlobalClock()->GetTime(), 2001000u) << "plain timers read the same counter, uncorrected";
}

TEST(CorrectableTimer, StrictlyIncreasingAcrossThreads) {
  CMvCorrectableTimer t;
  // The outer vector has its full size before the threads start and each thread appends only to
  // its own inner one, so no lock is needed.
  std::vector<std::vector<u64>> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 2000; ++k) seen[i].push_back(t.GetTime());
    });
  for (auto& th : threads) th.join();
  std::vector<u64> all;
  for (auto& s : seen) {
    for (std::size_t k = 1; k < s.size(); ++k) ASSERT_LT(s[k - 1], s[k]);
    all.insert(all.end(), s.begin(), s.end());
  }
  // Sorting brings equal readings from different threads side by side, where adjacent_find can see
  // them.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no reading is handed out twice";
}

// A file that can't be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// Expects at least three line ends in the report.
std::string ReportBody(const std::string& report) {
  // Skip the name, date and time lines: they depend on the clock.
  std::size_t p = 0;
  for (int i = 0; i < 3; ++i) p = report.find('\n', p) + 1;
  return report.substr(p);
}

TEST(TimeStatistics, RingAndReport) {
  CMvTimeStatistics stats("Render", 3);
  // Five samples go into three slots: 4 ms and 5 ms overwrite the two oldest, so the indexes
  // follow the slots (4, 5, 3.5) and not age.
  for (double s : {0.001, 0.002, 0.0035, 0.004, 0.005}) stats.AddSample(s);
  EXPECT_EQ(stats.GetCount(), 3u);
  EXPECT_DOUBLE_EQ(stats.GetSampleMs(0), 4.0);
  EXPECT_DOUBLE_EQ(stats.GetSampleMs(1), 5.0);
  EXPECT_DOUBLE_EQ(stats.GetSampleMs(2), 3.5);
  EXPECT_EQ(stats.GetSampleMs(3), 0.0) << "index equal to count";
  EXPECT_EQ(stats.GetMin(), 3500000u);
  EXPECT_EQ(stats.GetMax(), 5000000u);
  // 12500000 / 3, with the fraction cut off.
  EXPECT_EQ(stats.GetAverage(), 4166666u) << "unsigned integer division";
  EXPECT_DOUBLE_EQ(stats.GetMaxSeconds(), 0.005);

  // The process id keeps test runs at the same time from sharing a file.
  const std::string path = testing::TempDir() + "timer_report_" + std::to_string(getpid()) + ".txt";
  ASSERT_TRUE(stats.WriteReport(path.c_str()));
  const std::string report = ReadFile(path);
  // Removed before the checks, so a failed one leaves no file behind.
  std::remove(path.c_str());
  EXPECT_EQ(report.substr(0, 7), "Render\n");
  EXPECT_EQ(ReportBody(report),
            "\nAll values in milliseconds\n"
            "Min:     3.5\n"
            "Ave:     4.166666\n"
            "Max:     5\n"
            "Samples: 3\n"
            "\n<---BEGIN SAMPLES--->\n"
            "4ms\n5ms\n3.5ms\n"
            "<---END SAMPLES--->\n");
  EXPECT_FALSE(stats.WriteReport("/nonexistent-folder/x/report.txt"));
}

TEST(TimeStatistics, EmptyAndDegenerate) {
  CMvTimeStatistics empty("Empty", 4);
  EXPECT_EQ(empty.GetMin(), 0u);
  EXPECT_EQ(empty.GetMax(), 0u);
  EXPECT_EQ(empty.GetAverage(), 0u);
  EXPECT_EQ(ReportBody(empty.BuildReport().GetText()),
            "\nAll values in milliseconds\nMin:     0\nAve:     0\nMax:     0\nSamples: 0\n"
            "\n<---BEGIN SAMPLES--->\n<---END SAMPLES--->\n");

  CMvTimeStatistics none("None", 0);
  none.AddSample(1.0);  // nowhere to store it
  EXPECT_EQ(none.GetCount(), 0u);

  struct Case {
    double seconds;
    u64 ns;
  };
  // Negative durations become 0 and those too large for 64 bits saturate at the maximum.
  for (Case c : {Case{1.5, 1500000000u}, Case{-1.0, 0}, Case{0.0, 0}, Case{0.25, 250000000u}, Case{1e30, ~u64{0}}})
    EXPECT_EQ(CMvTimeStatistics::SecondsToNanoseconds(c.seconds), c.ns) << c.seconds;
}

}  // namespace
