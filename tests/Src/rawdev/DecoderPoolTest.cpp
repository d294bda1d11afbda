// The pool of development instances: filling, borrowing and returning from several
// threads, a borrower that waits for a return, and an empty pool that fails at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "DecoderPool.h"
#include "ImportDispatch.h"
#include "ModuleInit.h"
#include "RawdevSupport.h"
#include "hostapi/importer.h"
#include "sonyrawdev/SonyRawDevTesting.h"

namespace t = sonyrawdev::testing;

namespace {

// Injected failures and call counters belong to the test library and not to one pool. They are
// reset before each test so that the counts start at zero, and failures are cleared again
// afterwards so that none reaches a later test.
class Pool : public ::testing::Test {
protected:
    void SetUp() override {
        t::ClearFailures();
        t::ResetCounters();
    }
    void TearDown() override { t::ClearFailures(); }
    DecoderPool pool;
};

TEST_F(Pool, ProcessorModeHoldsTwoInstancesWithoutDevices) {
    ASSERT_TRUE(pool.Create(true));
    EXPECT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(t::Calls(t::Op::create), 3u) << "a probe and two instances";
    EXPECT_EQ(t::Calls(t::Op::destroy), 1u) << "the probe is gone";
    F65DecoderPtr a = pool.Acquire();
    F65DecoderPtr b = pool.Acquire();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // The indices are 0 and 1, but the order of lending is not promised, so the test checks their
    // sum.
    EXPECT_EQ(a->GetIndex() + b->GetIndex(), 1u);
    for (const F65DecoderPtr& d : {a, b}) {
        EXPECT_FALSE(d->GetGPUFlag());
        EXPECT_EQ(rawdev_test::Get<uint64_t>(d->GetSettings(), 48), 0u);
        EXPECT_EQ(d->GetOwnerId(), F65Decoder::kNoOwner);
    }
    // GetCount tells how many instances are idle in the pool; with both lent out it is 0, although
    // the pool still owns two.
    EXPECT_EQ(pool.GetCount(), 0u);
    pool.Release(std::move(a));
    pool.Release(std::move(b));
    EXPECT_EQ(pool.GetCount(), 2u);
    EXPECT_FALSE(IsOpenCLLibraryLoaded()) << "processor mode never opens the OpenCL library";
    EXPECT_TRUE(pool.Destroy());
    EXPECT_EQ(t::Calls(t::Op::destroy), 3u);
}

TEST_F(Pool, CreateFailsWhenAnInstanceCannotBeMadeAndKeepsTheEarlierOnes) {
    // Creations: the probe, instance 0, instance 1. The last one fails.
    t::FailCreate(1, 2);
    EXPECT_FALSE(pool.Create(true));
    EXPECT_EQ(pool.GetCount(), 1u);
    // The failed Create does not undo its work: instance 0 stays owned and can still be borrowed.
    EXPECT_EQ(pool.GetOwnedCount(), 1u);
    EXPECT_TRUE(pool.Acquire());

    DecoderPool none;
    // One creation later than the probe fails, so the pool ends up owning no instance.
    t::FailCreate(1, 1);
    EXPECT_FALSE(none.Create(true));
    EXPECT_EQ(none.GetCount(), 0u);
    // Acquire waits just while the pool owns an instance that might come back; here it owns none,
    // so waiting would never end.
    EXPECT_FALSE(none.Acquire()) << "nothing to wait for";
}

TEST_F(Pool, AThirdBorrowerWaitsForAReturn) {
    ASSERT_TRUE(pool.Create(true));
    F65DecoderPtr a = pool.Acquire();
    F65DecoderPtr b = pool.Acquire();
    // The promise carries the borrowed pointer out of the thread, and its future can be polled
    // with a timeout to show that the thread is still blocked.
    std::promise<F65Decoder*> got;
    std::future<F65Decoder*> result = got.get_future();
    std::atomic<bool> started{false};
    std::thread third([&] {
        started = true;
        F65DecoderPtr c = pool.Acquire();
        got.set_value(c.get());
        pool.Release(c);
    });
    while (!started) std::this_thread::yield();
    // The loop above has seen the thread running, so this timeout is not merely a thread that was
    // slow to start. Both instances are lent, so no result can arrive yet.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    F65Decoder* returned = b.get();
    // Instance a is still lent, so the waiter can get no other instance than the one returned
    // here.
    pool.Release(b);
    EXPECT_EQ(result.get(), returned);
    // The thread returns its instance after it has set the promise, so it must be joined before
    // the idle count is checked.
    third.join();
    pool.Release(a);
    EXPECT_EQ(pool.GetCount(), 2u);
}

TEST_F(Pool, EmptyPoolFailsAtOnceAndShutdownWakesWaiters) {
    EXPECT_FALSE(pool.Acquire()) << "never filled";
    ASSERT_TRUE(pool.Create(true));
    F65DecoderPtr a = pool.Acquire();
    F65DecoderPtr b = pool.Acquire();
    // The async policy is needed: a deferred task would not start by itself, and wait_for would
    // answer deferred instead of timeout.
    std::future<bool> waiter = std::async(std::launch::async, [&] { return bool(pool.Acquire()); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // Both instances are still lent at this point. Destroy does not wait for them; it wakes the
    // blocked borrower, which gets null.
    pool.Destroy();
    EXPECT_FALSE(waiter.get()) << "the waiter returns empty-handed";
    EXPECT_FALSE(pool.Acquire());
    // Instances lent before the pool was emptied go with their last borrower.
    const uint32_t destroyed = t::Calls(t::Op::destroy);
    pool.Release(a);
    // Releasing into an emptied pool does not store the instance, so the count stays 0 and this
    // pointer is the last owner; dropping it destroys the instance. Instance b is dropped without
    // any Release and ends the same way.
    a.reset();
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_EQ(t::Calls(t::Op::destroy), destroyed + 1);
    b.reset();
    EXPECT_EQ(t::Calls(t::Op::destroy), destroyed + 2);
    // Filled again after an empty spell.
    ASSERT_TRUE(pool.Create(true));
    EXPECT_EQ(pool.GetCount(), 2u);
}

TEST_F(Pool, ManyBorrowersShareTwoInstances) {
    ASSERT_TRUE(pool.Create(true));
    // inUse counts the borrowers holding an instance at this moment, and most keeps the highest
    // value any thread has seen.
    std::atomic<int> inUse{0}, most{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k) {
                F65DecoderPtr d = pool.Acquire();
                ASSERT_TRUE(d);
                const int now = ++inUse;
                int seen = most.load();
                // A failed exchange reloads seen, so the loop ends once this thread has stored its
                // value or another has stored one at least as high. With now at 2 and seen at 1 it
                // tries to store 2.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                d->SetOwnerId(uint32_t(k));
                // The count goes down before the instance goes back. In the other order the next
                // borrower could count itself while this one was still counted, and the maximum
                // would reach 3 with two instances.
                --inUse;
                pool.Release(std::move(d));
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(pool.GetCount(), 2u);
}

// imInit fills the module's pool through the lifecycle hooks; imShutdown empties it and
// later borrowers fail at once.
TEST(ModulePool, InitFillsThePoolAndShutdownEmptiesIt) {
    rawdev_test::HostFixture fx;
    // This is a copy, while hooks below refers to the live table that the test edits. The copy is
    // written back at the end, since the table is shared by the whole program.
    const LifecycleHooks saved = ModuleLifecycleHooks();
    LifecycleHooks& hooks = ModuleLifecycleHooks();
    ASSERT_NE(hooks.createDecoderPool, nullptr);
    ASSERT_NE(hooks.decoderCount, nullptr);
    ASSERT_NE(hooks.destroyDecoderPool, nullptr);
    ASSERT_NE(hooks.useCPUDecoding, nullptr);
    EXPECT_TRUE(hooks.useCPUDecoding());
    // Only the pool's own hooks take part here.
    hooks.readPreferences = nullptr;
    hooks.startWorkers = nullptr;
    hooks.stopWorkers = nullptr;

    std::array<uint8_t, 64> stdParams{};
    const void* suites = fx.host.SuitesRecord();
    // The parameter block is a plain byte array, so the suites pointer is copied to its offset
    // bytewise; the rest of the block stays zero.
    std::memcpy(stdParams.data() + hostapi::rec::StdParams::kSuites.offset, &suites, sizeof suites);
    std::array<uint8_t, 128> info{};
    EXPECT_FALSE(TheDecoderPool().Acquire());
    ASSERT_EQ(DispatchImport(hostapi::imInit, stdParams.data(), info.data(), nullptr), hostapi::kInitOk);
    EXPECT_EQ(TheDecoderPool().GetCount(), 2u);
    EXPECT_EQ(hooks.decoderCount(), 2u);
    F65DecoderPtr d = TheDecoderPool().Acquire();
    EXPECT_TRUE(d);
    TheDecoderPool().Release(d);
    EXPECT_EQ(DispatchImport(hostapi::imShutdown, stdParams.data(), nullptr, nullptr), hostapi::kOk);
    EXPECT_EQ(TheDecoderPool().GetCount(), 0u);
    EXPECT_FALSE(TheDecoderPool().Acquire());

    // The probe and instance 0 succeed and instance 1 fails, so the second imInit reports failure.
    // It leaves instance 0 in the pool, which is why the test calls Destroy itself.
    t::FailCreate(1, 2);
    EXPECT_EQ(DispatchImport(hostapi::imInit, stdParams.data(), info.data(), nullptr), hostapi::kFailed);
    EXPECT_EQ(TheDecoderPool().GetCount(), 1u) << "the instance made before the failure stays";
    TheDecoderPool().Destroy();
    ModuleLifecycleHooks() = saved;
}

}  // namespace
