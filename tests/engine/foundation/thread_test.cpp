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

// Polls until pred holds; false after the deadline, so a fault fails the test
// instead of hanging it.
template <class Pred>
bool Eventually(Pred pred, int timeoutMs = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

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
  ASSERT_TRUE(Eventually([&] { return t.runs >= 1; }));
  t.Restart();  // running: Run returns and runs once more
  ASSERT_TRUE(Eventually([&] { return t.runs >= 2; }));
  EXPECT_EQ(t.runs, 2) << "one Restart on an idle thread starts one run";
  EXPECT_TRUE(t.IsRunning());
  t.Restart();
  t.RequestStop();  // cancels the pending restart
  EXPECT_TRUE(t.Wait(0xFFFFFFFFu));
  EXPECT_LE(t.runs, 3);
  EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, RestartRightAfterStartIsKept) {
  // The restart may come before the new thread has entered its first run.
  LoopThread t;
  for (int i = 0; i < 200; ++i) {
    const int before = t.runs;
    ASSERT_TRUE(t.Start());
    t.Restart();
    ASSERT_TRUE(Eventually([&] { return t.runs == before + 2; })) << "restart lost in round " << i;
    t.RequestStop();
    ASSERT_TRUE(t.Wait(0xFFFFFFFFu));
  }
}

// Each run ends on its own at once.
class OnceThread : public CMvThread {
 public:
  OnceThread() : CMvThread("Once", 0) {}
  ~OnceThread() override { Wait(0xFFFFFFFFu); }
  std::atomic<int> runs{0};

 protected:
  void Run() override { ++runs; }
};

TEST(Thread, RestartWhileTheRunEndsIsKept) {
  // Whether the restart meets the run still going or already over, another
  // run follows it.
  OnceThread t;
  for (int i = 0; i < 300; ++i) {
    const int before = t.runs;
    t.Restart();
    ASSERT_TRUE(Eventually([&] { return t.runs > before; })) << "restart lost in round " << i;
  }
  EXPECT_TRUE(t.Wait(0xFFFFFFFFu));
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
    ASSERT_TRUE(Eventually([&] { return t.affinityCount >= 0; }));
    t.RequestStop();
    ASSERT_TRUE(t.Wait(0xFFFFFFFFu));
    if (c.expectedProcessor < 0) {
      EXPECT_EQ(t.affinityCount.load(), allowed) << "cpu 0 leaves the thread unbound";
    } else {
      EXPECT_EQ(t.affinityCount.load(), 1) << "cpu " << c.cpu << ": bound before its first run";
      EXPECT_EQ(t.affinityFirst.load(), c.expectedProcessor) << "cpu " << c.cpu;
    }
  }
}

std::atomic<bool> g_slowRunStarted{false};
std::atomic<bool> g_slowRunFinished{false};
std::atomic<bool> g_slowRunRelease{false};

// Ignores the stop request until released: the destructor must not return
// while its thread still runs. It has no destructor of its own, so only the
// base's waiting protects the run.
class SlowThread : public CMvThread {
 public:
  SlowThread() : CMvThread("Slow", 0) {}

 protected:
  void Run() override {
    g_slowRunStarted = true;
    while (!g_slowRunRelease) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_slowRunFinished = true;
  }
};

TEST(Thread, DestructorOutwaitsASlowRun) {
  g_slowRunStarted = g_slowRunFinished = g_slowRunRelease = false;
  auto* t = new SlowThread;
  ASSERT_TRUE(t->Start());
  // Destroying the derived part before Run was entered would leave the base's
  // pure Run to be called: wait until the run is under way.
  ASSERT_TRUE(Eventually([] { return g_slowRunStarted.load(); }));
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // past the 500 ms grace
    g_slowRunRelease = true;
  });
  delete t;
  EXPECT_TRUE(g_slowRunFinished) << "the destructor returned while the run was still going";
  releaser.join();
}

}  // namespace
