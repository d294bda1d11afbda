// CMvThread: start, wait, stop, restart, binding, names and destruction.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tinctor/foundation/MvThread.h"

namespace {

// Runs until asked to stop or restart; counts its runs.
class LoopThread : public CMvThread {
 public:
  explicit LoopThread(const char* name = "Worker", u32 cpu = 0) : CMvThread(name, cpu) {}
  ~LoopThread() override {
    RequestStop();
    Wait(0xFFFFFFFFu);
  }
  std::atomic<int> runs{0};
  std::atomic<bool> waitInsideResult{false};
  std::atomic<u32> idInside{0};
  std::atomic<int> affinityCount{-1};
  std::atomic<int> affinityFirst{-1};
  char nameInside[16] = {};

 protected:
  void Run() override {
    ++runs;
    idInside = GetCurrentThreadId();
    waitInsideResult = Wait(0);  // from the thread itself: true at once
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) == 0) {
      affinityCount = CPU_COUNT(&set);
      for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) {
          affinityFirst = i;
          break;
        }
    }
    if (runs == 1) pthread_getname_np(pthread_self(), nameInside, sizeof nameInside);
    while (!IsStopRequested() && !IsRestartRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(Thread, StartWaitStop) {
  LoopThread t;
  EXPECT_EQ(t.GetThreadId(), 0xFFFFFFFFu) << "no id before the first start";
  EXPECT_FALSE(t.IsRunning());
  EXPECT_TRUE(t.Wait(0)) << "not running: true at once";
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.IsRunning());
  EXPECT_TRUE(t.Start()) << "already running";
  EXPECT_FALSE(t.Wait(20)) << "still running after the time-out";
  t.RequestStop();
  EXPECT_TRUE(t.Wait(0xFFFFFFFFu));
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.runs, 1) << "the second Start started nothing";
  EXPECT_TRUE(t.waitInsideResult);
  EXPECT_EQ(t.idInside.load(), t.GetThreadId());
  EXPECT_FALSE(t.IsCurrentThread());
  EXPECT_STREQ(t.nameInside, "Worker");

  ASSERT_TRUE(t.Start()) << "an ended thread starts again";
  t.RequestStop();
  EXPECT_TRUE(t.Wait(0xFFFFFFFFu));
  EXPECT_EQ(t.runs, 2);
}

TEST(Thread, RestartRunsAgainAndStopCancelsIt) {
  LoopThread t;
  t.Restart();  // idle: starts it
  while (t.runs < 1) std::this_thread::yield();
  t.Restart();  // running: Run returns and runs once more
  while (t.runs < 2) std::this_thread::yield();
  EXPECT_TRUE(t.IsRunning());
  t.Restart();
  t.RequestStop();  // cancels the pending restart
  EXPECT_TRUE(t.Wait(0xFFFFFFFFu));
  EXPECT_LE(t.runs, 3);
  EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, ProcessorBinding) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  const int allowed = CPU_COUNT(&mine);
  struct Case {
    u32 cpu;
    int expectedProcessor;  // -1: unbound
  };
  for (Case c : {Case{0, -1}, Case{1, 0}, Case{33, 0}, Case{2, 1}}) {
    if (c.expectedProcessor >= 0 && !CPU_ISSET(c.expectedProcessor, &mine)) continue;  // not ours to bind to
    LoopThread t("Bound", c.cpu);
    ASSERT_TRUE(t.Start());
    // The binding follows Start; the thread reads its set on every restart.
    t.Restart();
    while (t.runs < 2) std::this_thread::yield();
    t.RequestStop();
    t.Wait(0xFFFFFFFFu);
    if (c.expectedProcessor < 0) {
      EXPECT_EQ(t.affinityCount.load(), allowed) << "cpu 0 leaves the thread unbound";
    } else {
      EXPECT_EQ(t.affinityCount.load(), 1) << "cpu " << c.cpu;
      EXPECT_EQ(t.affinityFirst.load(), c.expectedProcessor) << "cpu " << c.cpu;
    }
  }
}

std::atomic<bool> g_slowRunFinished{false};
std::atomic<bool> g_slowRunRelease{false};

// Ignores the stop request until released: the destructor must not return
// while its thread still runs.
class SlowThread : public CMvThread {
 public:
  SlowThread() : CMvThread("Slow", 0) {}

 protected:
  void Run() override {
    while (!g_slowRunRelease) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_slowRunFinished = true;
  }
};

TEST(Thread, DestructorOutwaitsASlowRun) {
  auto* t = new SlowThread;
  ASSERT_TRUE(t->Start());
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // past the 500 ms grace
    g_slowRunRelease = true;
  });
  delete t;
  EXPECT_TRUE(g_slowRunFinished) << "the destructor returned while the run was still going";
  releaser.join();
}

}  // namespace
