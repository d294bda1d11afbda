// Several threads making the first call of the curve manager together get one manager.
// Each round runs in a fresh child process, where no call was made yet.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tinctor/script/MvColorCurveManager.h"

namespace {

int RaceOnce() {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<CMvColorCurveManager*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      seen[i] = &CMvColorCurveManager::GetInstance();
    });
  }
  while (ready.load() != kThreads) {
  }
  go.store(true, std::memory_order_release);
  for (auto& t : threads) t.join();
  for (auto* m : seen) {
    if (m != seen[0] || m->GetCount() != 9) return 1;
  }
  return 0;
}

TEST(ColorCurveFirstUse, ThreadsShareOneManager) {
  for (int round = 0; round < 60; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(RaceOnce());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
    ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
  }
}

}  // namespace
