// Several host threads queue, cancel, collect, flush and close asynchronous importers over
// several clips while another develops frames synchronously; the run ends in imShutdown
// with nothing left behind. A watchdog turns a hang into a failure.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>

#include "PipelineHost.h"
#include "sonyrawdev/SonyRawDevTesting.h"

using namespace pipeline_test;

namespace {

// Aborts the program (CTest reports the failure) when the run is not done in time.
class Watchdog {
public:
    // The thread sleeps on the condition variable until the destructor sets done_ or the limit
    // runs out.
    explicit Watchdog(std::chrono::seconds limit) {
        thread_ = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate is tested before the first wait and after each wake-up, so a done_ set
            // early is not missed and a spurious wake-up does not count as the end. False means
            // the limit passed with done_ still unset.
            if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "watchdog: the stress run did not finish within %lld s\n",
                             static_cast<long long>(limit.count()));
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            // Setting done_ under the mutex keeps the change from falling between the thread's
            // test of it and its wait, where the notification would be lost.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

struct Clip {
    hostsim::OpenFile* video;
    Rate rate;
    // Exclusive upper bound for the frame picks: 6 gives frames 0 to 5.
    uint32_t frames;
};

}  // namespace

TEST(PipelineStress, HostThreadsQueueCancelCollectAndCloseOverSeveralClips) {
    // Declared before the session so that it is destroyed after it: the limit also covers the
    // session's own teardown.
    Watchdog watchdog(std::chrono::seconds(240));
    Session s;
    ASSERT_TRUE(s.Init());
    sonyrawdev::testing::ClearFailures();
    // Some developments fail now and then, so retries run beside everything else.
    sonyrawdev::testing::FailNext(sonyrawdev::testing::Op::process, 3, 4);

    std::vector<Clip> clips;
    for (const char* name : {"f55-2997df", "f5", "fs700-2k"}) {
        hostsim::OpenFile* f = s.Open(Fixture(name));
        ASSERT_NE(f, nullptr) << name;
        clips.push_back(Clip{f, s.VideoRate(*f), 6});
    }
    // The synchronous selector reads through a record of its own.
    hostsim::OpenFile* syncRecord = s.Open(Fixture("f5"));
    // The ASSERTs stand before the first thread starts, because returning with a joinable
    // std::thread in the vector would terminate the program.
    ASSERT_NE(syncRecord, nullptr);

    constexpr int kThreads = 4, kRounds = 6;
    std::atomic<int> delivered{0}, failedAnswers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A fixed seed per thread repeats the same number sequence in each run; only the
            // interleaving of the threads varies.
            std::mt19937 random(1234 + t);
            for (int round = 0; round < kRounds; ++round) {
                // In round 0 threads 0 to 3 take clips 0, 1, 2, 0, so two importers work on one
                // clip at once. Over six rounds a thread visits each of the three clips twice.
                const Clip& clip = clips[(t + round) % clips.size()];
                Async a(s, *clip.video, clip.rate);
                if (a.result != kOk) {
                    ADD_FAILURE() << "imCreateAsyncImporter answered " << a.result;
                    return;
                }
                const Async::Format formats[] = {{128, 67, kBgrx8}, {128, 67, kBgrx32f}, {256, 135, kBgrx8}};
                std::vector<std::pair<uint32_t, Async::Format>> queued;
                for (int i = 0; i < 6; ++i) {
                    const uint32_t frame = random() % clip.frames;
                    const Async::Format& fmt = formats[random() % 3];
                    bool again = false;
                    // A frame already queued in the same format is skipped, so queued holds at
                    // most six distinct requests. Comparing widths is enough, as each width here
                    // has just one height.
                    for (const auto& [f, g] : queued) again |= f == frame && g.width == fmt.width && g.format == fmt.format;
                    if (!again && a.Queue(frame, fmt) == kOk) queued.emplace_back(frame, fmt);
                }
                // 1 leaves the collecting loop early, 2 flushes after it, 0 and 3 simply close.
                const int ending = random() % 4;
                for (size_t i = 0; i < queued.size(); ++i) {
                    const auto& [frame, fmt] = queued[i];
                    const int what = random() % 4;
                    uint64_t h = 0;
                    if (what == 0) {
                        a.Cancel(frame, fmt);
                    } else if (what == 1) {
                        a.GetOnce(frame, fmt, &h);
                        // h stays 0 when the single poll brought no frame, which is no failure
                        // here.
                        if (h != 0) s.Take(h, nullptr), ++delivered;
                    } else {
                        const int32_t r = a.Get(frame, fmt, &h, std::chrono::seconds(30));
                        if (r == kOk) {
                            s.Take(h, nullptr);
                            ++delivered;
                        } else {
                            EXPECT_EQ(r, kFailed) << "a queued frame either arrives or fails";
                            ++failedAnswers;
                        }
                    }
                    // With six requests queued, the loop ends after index 3 and the last two are
                    // never asked for.
                    if (ending == 1 && i == queued.size() / 2) break;  // close with work in flight
                }
                if (ending == 2) a.Flush();
            }  // the importer closes here, whatever is still queued or in development
        });
    }
    threads.emplace_back([&] {
        const Rate rate = s.VideoRate(*syncRecord);
        for (uint32_t frame = 0; frame < 12; ++frame) {
            Pixels p;
            const int32_t r = s.SourceVideo(*syncRecord, frame % 6, rate, 128, 67, kBgrx8, nullptr, &p);
            EXPECT_TRUE(r == kOk || r == kFailed) << r;
        }
    });
    // The threads hold references to this function's locals and use the session, so they must end
    // before the checks and Shutdown.
    for (std::thread& t : threads) t.join();
    // Keeps a run in which no frame arrived at all from passing.
    EXPECT_GT(delivered.load(), 0);

    const hostsim::LeakReport leaks = s.Shutdown();
    EXPECT_TRUE(leaks.Clean()) << leaks.Describe();
    const auto faults = s.host.GetCounters().faults;
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
    sonyrawdev::testing::ClearFailures();
}
