// Host suites and the suite cache called from several threads at once, as the host's
// threads, the workers and the reading threads do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HostSuites.h"
#include "SuiteCache.h"
#include "hostsim/Host.h"

using namespace hostapi;

TEST(SuitesThreads, ConcurrentOperationsAllSucceedAndReleaseEverything) {
    hostsim::Host host;
    host.SetHostVersion(12, 10);
    // This setting is shared by all threads and comes from the local host, so it is made before
    // they start and cleared at the end, before the host is destroyed.
    HostSuites::SetSuitesRecord(host.SuitesRecord());
    constexpr int kThreads = 4, kRounds = 200;
    // One slot per thread, so the counts need no lock; they are read only after the joins.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                char version[HostSuites::kVersionTextSize];
                if (HostSuites::GetHostVersionString(version, sizeof version) != 0 || std::strcmp(version, "12.10") != 0)
                    ++failures[t];
                int64_t ticks = 0;
                if (HostSuites::GetTicksPerSecond(&ticks) != 0 || ticks != hostsim::kDefaultTicksPerSecond) ++failures[t];
                // ConvertPathToNarrow hands out memory that the caller gives back with
                // HostSuites::Free; LiveStrings() being 0 below shows that no string is left.
                char* narrow = nullptr;
                if (HostSuites::ConvertPathToNarrow(u"/clips/A001C001.mxf", &narrow) != 0 ||
                    std::string(narrow) != "/clips/A001C001.mxf")
                    ++failures[t];
                HostSuites::Free(narrow);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    const hostsim::Counters c = host.GetCounters();
    for (SuiteId s : {kAppInfoSuite, kTimeSuite, kStringSuite}) {
        // Each round acquires each of the three suites once: 4 threads times 200 rounds make 800,
        // each matched by a release.
        EXPECT_EQ(c.Acquires(s), uint64_t(kThreads * kRounds)) << s.name;
        EXPECT_EQ(c.Releases(s), c.Acquires(s)) << s.name;
    }
    EXPECT_EQ(c.LiveStrings(), 0u);
    HostSuites::SetSuitesRecord(nullptr);
}

TEST(SuitesThreads, CacheAcquiresEachSuiteOnceUnderContention) {
    hostsim::Host host;
    SuiteCache cache;
    cache.Initialize(host.RealBasicSuite());
    std::vector<std::thread> threads;
    // Sized before the threads start, as each writes its own element and the vector must not move.
    std::vector<const void*> got(8, nullptr);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &cache, &got] {
            for (int i = 0; i < 100; ++i) got[t] = cache.GetSuite(kMPixSuite.name, kMPixSuite.version);
        });
    }
    for (std::thread& th : threads) th.join();
    for (const void* g : got) EXPECT_EQ(g, got[0]);
    EXPECT_NE(got[0], nullptr);
    // 800 calls from 8 threads may lead to a single acquire only, so threads that miss at the same
    // moment must not each ask the host.
    EXPECT_EQ(host.GetCounters().Acquires(kMPixSuite), 1u);
    cache.Shutdown();
    EXPECT_EQ(host.GetCounters().Releases(kMPixSuite), 1u);
}
