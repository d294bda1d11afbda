// CMvMutex, CMvMutexLocker, CMvReadWriteLock and the main-thread record.
// Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "failing_allocator.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvReadWriteLock.h"
#include "tinctor/foundation/MvThread.h"

namespace {

// A one-shot signal between test threads.
class Latch {
 public:
  // Once open, the latch stays open: opening it again changes nothing, and a later WaitOpen
  // returns at once.
  void Open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }
  void WaitOpen() {
    std::unique_lock<std::mutex> l(m_);
    // The condition covers both spurious wake-ups and an Open that came before the wait.
    cv_.wait(l, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// A helper thread that holds m (locked `depth` times) until released, and
// releases what it still holds when destroyed.
class Holder {
 public:
  Holder(CMvMutex& m, int depth) : unlocks_(depth), t_([this, &m, depth] {
      // Lock comes first in the expression, so each level is tried even after a failure. The i ==
      // 0 part discards the initial false, and from then on one failed level keeps the result
      // false.
      for (int i = 0; i < depth; ++i) lockedAll_ = m.Lock() && (i == 0 || lockedAll_);
      // Opened after lockedAll_ is final. The constructor waits for it, so the test can read the
      // result without a lock of its own.
      held_.Open();
      release_.WaitOpen();
      for (int i = 0; i < unlocks_; ++i) m.Unlock();
      done_.Open();
      // Keeps the thread alive after a partial release, so the remaining levels still have a
      // living owner while the test probes the mutex.
      final_.WaitOpen();
      // Levels still held go before the thread ends: a mutex must not be
      // destroyed while owned.
      for (int i = unlocks_; i < depth; ++i) m.Unlock();
    }) {
    held_.WaitOpen();
  }
  ~Holder() {
    release_.Open();  // never released by the test: all levels go now
    final_.Open();
    t_.join();
  }
  // Call it at most once, with n no larger than the depth. The thread passes release_ a single
  // time, and its last loop reads unlocks_ again to find the levels that remain.
  void ReleaseTimes(int n) {
    // Written before the latch opens, because the thread reads it as soon as it gets through.
    unlocks_ = n;
    release_.Open();
    done_.WaitOpen();
  }
  bool lockedAll() const { return lockedAll_; }

 private:
  Latch held_, release_, done_, final_;
  bool lockedAll_ = false;
  // Set to the depth by the constructor, so a Holder destroyed without ReleaseTimes unlocks every
  // level.
  int unlocks_ = 0;
  // Must stay the last member: the thread starts during construction and uses the latches and
  // counters declared above it.
  std::thread t_;
};

TEST(Mutex, TimeoutsAndRecursion) {
  CMvMutex m;
  ASSERT_TRUE(m.Lock(0));
  EXPECT_TRUE(m.Lock(0)) << "the owner locks again at once";
  EXPECT_TRUE(m.Lock(10));
  m.Unlock();
  m.Unlock();
  m.Unlock();

  // The test thread has given back its three levels, so the helper can take the mutex twice.
  Holder other(m, 2);
  EXPECT_TRUE(other.lockedAll());
  EXPECT_FALSE(m.Lock(0)) << "owned by another thread";
  EXPECT_FALSE(m.Lock(30)) << "finite wait ends in a time-out";
  other.ReleaseTimes(1);
  EXPECT_FALSE(m.Lock(0)) << "one of two levels released: still owned";
}

TEST(Mutex, ReleasedByOwnerBecomesFree) {
  CMvMutex m;
  {
    Holder other(m, 2);
    other.ReleaseTimes(2);
    EXPECT_TRUE(m.Lock(0));
    m.Unlock();
  }
  std::atomic<bool> waiterGot{false};
  ASSERT_TRUE(m.Lock());
  std::thread waiter([&] {
    waiterGot = m.Lock(0xFFFFFFFFu);
    if (waiterGot) m.Unlock();
  });
  // Gives the waiter time to block first. If it is late it finds the mutex free, so the result
  // does not depend on the timing.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  m.Unlock();
  waiter.join();
  EXPECT_TRUE(waiterGot);
}

TEST(Mutex, AbandonedCountsAsAcquired) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not model a mutex abandoned by its dead owner";
#else
  CMvMutex m;
  std::thread([&] { ASSERT_TRUE(m.Lock()); }).join();  // ends while owning it
  EXPECT_TRUE(m.Lock(0));
  EXPECT_TRUE(m.Lock(0)) << "and it is an ordinary recursive mutex again";
  m.Unlock();
  m.Unlock();
  std::atomic<bool> got{false};
  // Tried from another thread, since the same thread could lock again even if a level had been
  // left behind.
  std::thread([&] {
    got = m.Lock(0);
    if (got) m.Unlock();
  }).join();
  EXPECT_TRUE(got) << "released properly after the abandonment";
#endif
}

TEST(Mutex, LockerForms) {
  CMvMutex m;
  {
    // Without a mutex the locker never counts as locked, and Relock fails instead of waiting.
    CMvMutexLocker none(nullptr);
    EXPECT_FALSE(none.locked);
    EXPECT_FALSE(none.Relock(0));
  }
  {
    CMvMutexLocker deferred(&m, CMvMutexLocker::Deferred{});
    EXPECT_FALSE(deferred.locked);
    EXPECT_TRUE(deferred.Relock(0));
    std::atomic<bool> other{true};
    // The mutex is recursive, so only a different thread can show that it is held.
    std::thread([&] { other = m.Lock(0); }).join();
    EXPECT_FALSE(other);
    deferred.Unlock();
    EXPECT_FALSE(deferred.locked);
  }
  {
    CMvMutexLocker held(&m);
    EXPECT_TRUE(held.locked);
  }
  std::atomic<bool> free{false};
  std::thread([&] {
    free = m.Lock(0);
    if (free) m.Unlock();
  }).join();
  EXPECT_TRUE(free) << "the locker's destructor unlocked";
}

TEST(Mutex, ExcludesAcrossThreads) {
  CMvMutex m;
  long counter = 0;  // plain: only the mutex protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        // Both lockers unlock at the end of each pass, the inner one first. A lost level would
        // block the other threads, and a lost update would leave the sum below 4 * 5000 = 20000.
        CMvMutexLocker lock(&m);
        CMvMutexLocker again(&m);  // recursion inside the guarded region
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 20000);
}

TEST(ReadWriteLock, SharedCountsPerThread) {
  CMvReadWriteLock lock;
  ASSERT_TRUE(lock.LockShared());
  // A second shared lock by the same thread raises its count to 2, so it needs two unlocks.
  ASSERT_TRUE(lock.LockShared(100));
  EXPECT_EQ(lock.GetSharedCount(), 2u);
  lock.UnlockShared();
  EXPECT_EQ(lock.GetSharedCount(), 1u);
  lock.UnlockShared();
  EXPECT_EQ(lock.GetSharedCount(), 0u);
  lock.UnlockShared();  // no pair: nothing changes
  EXPECT_EQ(lock.GetSharedCount(), 0u);
  EXPECT_TRUE(lock.LockExclusive(0)) << "no readers left: a zero timeout takes the free lock";
  std::atomic<bool> otherShared{true}, otherExclusive{true};
  // Uses another thread because the writer itself may lock again in either way.
  std::thread([&] {
    otherShared = lock.LockShared(0);
    otherExclusive = lock.LockExclusive(0);
  }).join();
  EXPECT_FALSE(otherShared) << "the writer holds the gate";
  EXPECT_FALSE(otherExclusive);
  lock.UnlockExclusive();
  EXPECT_TRUE(lock.LockShared(0));
  lock.UnlockShared();
}

TEST(ReadWriteLock, UpgradeAndReentry) {
  CMvReadWriteLock lock;
  ASSERT_TRUE(lock.LockShared());
  // The thread's own shared lock does not count as a reader to wait for.
  EXPECT_TRUE(lock.LockExclusive(100)) << "the only reader may upgrade";
  EXPECT_TRUE(lock.LockShared(100)) << "the writer may read";
  EXPECT_TRUE(lock.LockExclusive(100)) << "and lock again";
  // The unlocks mirror the locks in reverse order, ending with the shared lock held before the
  // upgrade.
  lock.UnlockExclusive();
  lock.UnlockShared();
  lock.UnlockExclusive();
  lock.UnlockShared();
  EXPECT_EQ(lock.GetSharedCount(), 0u);
}

TEST(ReadWriteLock, WriterWaitsForReadersAndKeepsNewOnesOut) {
  CMvReadWriteLock lock;
  Latch readerIn, writerTried, releaseReader;
  std::atomic<bool> readerInside{false}, writerSawReader{false};
  std::thread reader([&] {
    ASSERT_TRUE(lock.LockShared());
    readerInside = true;
    readerIn.Open();
    releaseReader.WaitOpen();
    // Cleared before the unlock, so a writer that sees it true got in while the reader still held
    // the lock.
    readerInside = false;
    lock.UnlockShared();
  });
  readerIn.WaitOpen();

  // Another reader's presence: a finite exclusive wait fails and releases the gate.
  ASSERT_TRUE(lock.LockShared());
  // The test thread's own shared lock would allow an upgrade; it is the parked reader that makes
  // this time out.
  EXPECT_FALSE(lock.LockExclusive(30));
  lock.UnlockShared();
  std::atomic<bool> secondReader{false};
  std::thread([&] {
    secondReader = lock.LockShared(100);
    if (secondReader) lock.UnlockShared();
  }).join();
  EXPECT_TRUE(secondReader) << "the failed writer left the gate open";

  std::atomic<bool> writerIn{false};
  std::thread writer([&] {
    // Opened just before the attempt, as the thread cannot signal once it is blocked. The short
    // sleep in the test then gives it time to reach the lock.
    writerTried.Open();
    ASSERT_TRUE(lock.LockExclusive());
    writerSawReader = readerInside.load();
    writerIn = true;
    // While the writer holds the lock, new readers time out.
    std::atomic<bool> late{true};
    std::thread([&] { late = lock.LockShared(50); }).join();
    EXPECT_FALSE(late);
    lock.UnlockExclusive();
  });
  writerTried.WaitOpen();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(writerIn) << "the writer entered beside a reader";
  releaseReader.Open();
  reader.join();
  writer.join();
  EXPECT_TRUE(writerIn);
  EXPECT_FALSE(writerSawReader);
}

// Readers park holding a shared lock so the count table fills with distinct threads.
class ParkedReaders {
 public:
  ParkedReaders(CMvReadWriteLock& lock, int n) : results_(n) {
    for (int i = 0; i < n; ++i)
      threads_.emplace_back([this, &lock, i] {
        const bool ok = lock.LockShared();
        {
          // vector<bool> packs its elements into shared words, so even writes to different indices
          // need the mutex.
          std::lock_guard<std::mutex> l(m_);
          results_[i] = ok;
          ++in_;
        }
        cv_.notify_all();
        release_.WaitOpen();
        if (ok) lock.UnlockShared();
      });
    std::unique_lock<std::mutex> l(m_);
    // Returns once all n threads have tried to lock, whether or not they succeeded; Succeeded
    // tells how many did.
    cv_.wait(l, [&] { return in_ == n; });
  }
  ~ParkedReaders() {
    // Opened before the joins, since the threads wait on it while holding their locks. Joining
    // here also keeps the other members alive until the last thread is done.
    release_.Open();
    for (auto& t : threads_) t.join();
  }
  int Succeeded() {
    std::lock_guard<std::mutex> l(m_);
    int n = 0;
    for (bool r : results_) n += r;
    return n;
  }

 private:
  std::vector<std::thread> threads_;
  std::vector<bool> results_;
  std::mutex m_;
  std::condition_variable cv_;
  int in_ = 0;
  Latch release_;
};

TEST(ReadWriteLock, FailedTableGrowthRefusesTheReader) {
  CMvReadWriteLock lock;
  ParkedReaders full(lock, 128);  // exactly the first table
  ASSERT_EQ(full.Succeeded(), 128);
  std::atomic<bool> extra{true};
  std::thread([&] {
    // Created inside the new thread, after std::thread has made its own allocations, so the
    // refusal meets the lock and not the start of the thread.
    foundation_test::ScopedAllocationFailure refuse;
    extra = lock.LockShared();
  }).join();
  EXPECT_FALSE(extra) << "an uncounted reader must not be let in";
  EXPECT_FALSE(lock.LockExclusive(20)) << "the readers that are counted still keep the writer out";
  std::atomic<bool> grown{false};
  // The 128 parked readers still hold their locks, so this one also needs a larger table.
  std::thread([&] {
    grown = lock.LockShared();
    if (grown) lock.UnlockShared();
  }).join();
  EXPECT_TRUE(grown) << "once memory is there, the table grows";
}

TEST(ReadWriteLock, ManyReadersOneWriterConsistent) {
  CMvReadWriteLock lock;
  long a = 0, b = 0;  // the writer keeps a == b; plain, guarded by the lock only
  std::atomic<bool> broken{false};
  std::vector<std::thread> threads;
  for (int r = 0; r < 3; ++r)
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        CMvReadWriteLocker read(&lock, false);
        ASSERT_TRUE(read.locked);
        // A reader let in between the two increments would see a one ahead of b.
        if (a != b) broken = true;
      }
    });
  threads.emplace_back([&] {
    for (int i = 0; i < 100; ++i) {
      CMvReadWriteLocker write(&lock, true);
      ASSERT_TRUE(write.locked);
      ++a;
      ++b;
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(broken);
  EXPECT_EQ(a, 100);
}

TEST(MainThread, RecordedOnce) {
  // The first call fixes the record for the whole process, so it must come from this thread before
  // any other thread makes it.
  SetMainThread();
  EXPECT_TRUE(IsMainThread());
  std::atomic<bool> otherIsMain{true};
  std::thread([&] {
    SetMainThread();  // already recorded: changes nothing
    otherIsMain = IsMainThread();
  }).join();
  EXPECT_FALSE(otherIsMain);
  EXPECT_TRUE(IsMainThread());
}

}  // namespace
