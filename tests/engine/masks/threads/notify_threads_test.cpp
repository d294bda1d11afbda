#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tinctor/masks/MvTypedNotify.h"

namespace {

class CObj : public CMvRunTimeTypeInfo {};

// Runs body on its own thread; a hang ends the program with a message
// instead of stalling the test run.
void WithWatchdog(const std::function<void()>& body, int seconds = 30) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread t([&] {
    body();
    std::lock_guard<std::mutex> l(m);
    done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> l(m);
  if (!cv.wait_for(l, std::chrono::seconds(seconds), [&] { return done; })) {
    std::fprintf(stderr, "watchdog: the threads hang\n");
    std::fflush(stderr);
    std::_Exit(3);
  }
  l.unlock();
  t.join();
}

struct CCounter : CMvTypedNotify {
  void Notify(CMvRunTimeTypeInfo*) override { calls.fetch_add(1); }
  void NotifyThird(CMvRunTimeTypeInfo*) override { thirds.fetch_add(1); }
  std::atomic<int> calls{0};
  std::atomic<int> thirds{0};
};

TEST(NotifyThreads, ConcurrentNotificationsReachEveryListener) {
  WithWatchdog([] {
    CMvTypedNotifyDistributor d;
    CCounter a, b;
    d.AddListener(&a);
    d.AddListener(&b);
    std::vector<std::thread> ts;
    for (int i = 0; i < 6; ++i)
      ts.emplace_back([&] {
        CObj o;
        for (int k = 0; k < 2000; ++k) (k & 1) ? d.NotifyThird(&o) : d.Notify(&o);
      });
    for (auto& t : ts) t.join();
    EXPECT_EQ(a.calls.load(), 6000);
    EXPECT_EQ(b.thirds.load(), 6000);
  });
}

// Two threads inside a notification at once, each handler then changing the
// same distributor: neither may wait for the other.
TEST(NotifyThreads, HandlersOnTwoThreadsChangingTheDistributorDoNotHang) {
  WithWatchdog([] {
    CMvTypedNotifyDistributor d;
    CCounter extra;
    struct CMeeting : CMvTypedNotify {
      void Notify(CMvRunTimeTypeInfo*) override {
        inside.fetch_add(1);
        while (inside.load() < 2) std::this_thread::yield();
        d->AddListener(extra);
        d->RemoveListener(extra);
      }
      std::atomic<int> inside{0};
      CMvTypedNotifyDistributor* d;
      CMvTypedNotify* extra;
    } meet;
    meet.d = &d;
    meet.extra = &extra;
    d.AddListener(&meet);
    CObj o;
    std::thread t1([&] { d.Notify(&o); });
    std::thread t2([&] { d.Notify(&o); });
    t1.join();
    t2.join();
    EXPECT_EQ(d.GetListenerCount(), 1u);
    EXPECT_EQ(extra.calls.load(), 0);
  });
}

// A handler of one thread removes itself (the upgrade) while another thread
// is inside a notification.
TEST(NotifyThreads, SelfRemovalWhileAnotherThreadNotifies) {
  WithWatchdog([] {
    CMvTypedNotifyDistributor d;
    std::atomic<bool> release{false};
    std::atomic<bool> blockerIn{false};
    struct CBlocker : CMvTypedNotify {
      void NotifySecond(CMvRunTimeTypeInfo*) override {
        in->store(true);
        while (!rel->load()) std::this_thread::yield();
      }
      std::atomic<bool>* in;
      std::atomic<bool>* rel;
    } blocker;
    blocker.in = &blockerIn;
    blocker.rel = &release;
    struct CLeaver : CMvTypedNotify {
      void Notify(CMvRunTimeTypeInfo*) override {
        ++calls;
        d->RemoveListener(this);
      }
      int calls = 0;
      CMvTypedNotifyDistributor* d;
    } leaver;
    leaver.d = &d;
    d.AddListener(&blocker);
    d.AddListener(&leaver);
    CObj o;
    std::thread t1([&] { d.NotifySecond(&o); });
    while (!blockerIn.load()) std::this_thread::yield();
    d.Notify(&o);  // returns although t1 is still inside
    d.Notify(&o);
    EXPECT_EQ(leaver.calls, 1);
    release.store(true);
    t1.join();
  });
}

// AddListener and RemoveListener from outside wait for running notifications.
TEST(NotifyThreads, RegistrationWaitsForRunningNotifications) {
  WithWatchdog([] {
    CMvTypedNotifyDistributor d;
    std::atomic<bool> in{false}, release{false}, leaving{false};
    struct CSlow : CMvTypedNotify {
      void Notify(CMvRunTimeTypeInfo*) override {
        in->store(true);
        while (!rel->load()) std::this_thread::yield();
        leaving->store(true);
      }
      std::atomic<bool>*in, *rel, *leaving;
    } slow;
    slow.in = &in;
    slow.rel = &release;
    slow.leaving = &leaving;
    d.AddListener(&slow);
    CObj o;
    std::thread n([&] { d.Notify(&o); });
    while (!in.load()) std::this_thread::yield();
    CCounter late;
    std::atomic<bool> added{false};
    std::thread a([&] {
      d.AddListener(&late);
      EXPECT_TRUE(leaving.load());
      added.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(added.load());
    release.store(true);
    a.join();
    n.join();
    EXPECT_TRUE(added.load());
    EXPECT_EQ(late.calls.load(), 0);
  });
}

// Listeners that register on one thread and remove themselves in their
// destructor on another, while notifications run: none is called after it
// is gone (ASan and TSan see a call into freed memory).
TEST(NotifyThreads, DestroyedListenersAreNeverCalled) {
  WithWatchdog([] {
    CMvTypedNotifyDistributor d;
    struct CSelfRemoving final : CMvTypedNotify {
      explicit CSelfRemoving(CMvTypedNotifyDistributor* dd) : d(dd) { d->AddListener(this); }
      ~CSelfRemoving() {
        d->RemoveListener(this);
        alive.store(false);
      }
      void Notify(CMvRunTimeTypeInfo*) override {
        if (!alive.load()) std::abort();
        hits.fetch_add(1);
      }
      CMvTypedNotifyDistributor* d;
      std::atomic<bool> alive{true};
      std::atomic<int> hits{0};
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> ts;
    for (int i = 0; i < 3; ++i)
      ts.emplace_back([&] {
        CObj o;
        while (!stop.load()) d.Notify(&o);
      });
    for (int k = 0; k < 300; ++k) {
      auto* l = new CSelfRemoving(&d);
      std::this_thread::yield();
      delete l;
    }
    stop.store(true);
    for (auto& t : ts) t.join();
    EXPECT_EQ(d.GetListenerCount(), 0u);
  });
}

// Handlers removing and re-adding neighbours on several threads, with one
// handler that throws now and then: the list stays whole.
TEST(NotifyThreads, RemovalsInHandlersAndThrowingHandlers) {
  WithWatchdog([] {
    CMvTypedNotifyDistributor d;
    CCounter a, b, c;
    struct CShuffler : CMvTypedNotify {
      void Notify(CMvRunTimeTypeInfo*) override {
        int k = n.fetch_add(1);
        CMvTypedNotify* t = targets[k % 3];
        {
          // Remove and re-add as one step, so the registration count holds.
          std::lock_guard<std::mutex> l(locks[k % 3]);
          d->RemoveListener(t);
          d->AddListener(t);
        }
        if (k % 7 == 0) throw k;
      }
      std::atomic<int> n{0};
      CMvTypedNotifyDistributor* d;
      CMvTypedNotify* targets[3];
      std::mutex locks[3];
    } sh;
    sh.d = &d;
    sh.targets[0] = &a;
    sh.targets[1] = &b;
    sh.targets[2] = &c;
    d.AddListener(&a);
    d.AddListener(&sh);
    d.AddListener(&b);
    d.AddListener(&c);
    std::atomic<int> thrown{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
      ts.emplace_back([&] {
        CObj o;
        for (int k = 0; k < 1000; ++k) {
          try {
            d.Notify(&o);
          } catch (int) {
            thrown.fetch_add(1);
          }
        }
      });
    for (auto& t : ts) t.join();
    EXPECT_EQ(d.GetListenerCount(), 4u);
    EXPECT_GT(thrown.load(), 0);
    // Outside any walk now: registration must not wait.
    d.RemoveListener(&sh);
    EXPECT_EQ(d.GetListenerCount(), 3u);
  });
}

}  // namespace
