/*
 * Tests how SuiteCache shares suites among its users, with a fake basic suite in place of the
 * host's. The cache gets the fake as a table of two function pointers, and the fake logs each
 * call, so the tests can tell a cached answer from a new acquire by the length of the log.
 * Initialize and Shutdown count users, and the cached suites are released at the last Shutdown.
 * The log is static, so the fixture clears it before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SuiteCache.h"
#include "hostapi/suites.h"

namespace {

// A basic suite that hands out one table per acquire and records every call.
struct FakeBasic {
    static inline std::vector<std::string> calls;
    static inline int32_t acquireCode = 0;
    static inline int tables[4];

    // The table depends on the version alone, 1 giving tables[1] and 2 giving tables[2], so
    // different names can share a pointer and only the log tells them apart. On an error code the
    // call is logged but suite is left alone.
    static int32_t Acquire(const char* name, int32_t version, const void** suite) {
        calls.push_back("acquire " + std::string(name) + " " + std::to_string(version));
        if (acquireCode != 0) return acquireCode;
        *suite = &tables[version % 4];
        return 0;
    }
    static int32_t Release(const char* name, int32_t version) {
        calls.push_back("release " + std::string(name) + " " + std::to_string(version));
        return 0;
    }
    static inline void* table[2] = {reinterpret_cast<void*>(&Acquire), reinterpret_cast<void*>(&Release)};
};

class SuiteCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeBasic::calls.clear();
        FakeBasic::acquireCode = 0;
    }
    SuiteCache cache;
    const void* basic = FakeBasic::table;
};

}  // namespace

TEST_F(SuiteCacheTest, AcquireBeforeInitializeAnswersItsOwnCodeAndLeavesOutAlone) {
    // The variable's own address serves as a mark that no suite could have, which shows that out
    // was not written.
    const void* out = &out;
    EXPECT_EQ(cache.AcquireSuite("Montara MPix Suite", 1, &out), hostapi::kSuiteCacheNoBasicSuite);
    EXPECT_EQ(out, &out);
    EXPECT_EQ(cache.GetSuite("Montara MPix Suite", 1), nullptr);
    EXPECT_TRUE(FakeBasic::calls.empty());
}

TEST_F(SuiteCacheTest, KeyIsTheNameAddressAndVersion) {
    static const char name[] = "Montara MPix Suite";
    // Two separate arrays have different addresses although the text is equal; two literals might
    // be merged into one.
    static const char sameText[] = "Montara MPix Suite";
    cache.Initialize(basic);
    const void* a = nullptr;
    const void* b = nullptr;
    EXPECT_EQ(cache.AcquireSuite(name, 1, &a), 0);
    EXPECT_EQ(cache.AcquireSuite(name, 1, &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(FakeBasic::calls.size(), 1u) << "a second acquire of the same literal must come from the cache";
    EXPECT_NE(cache.GetSuite(sameText, 1), nullptr);
    EXPECT_NE(cache.GetSuite(name, 2), nullptr);
    EXPECT_EQ(FakeBasic::calls.size(), 3u) << "other address or other version: new entries";
}

TEST_F(SuiteCacheTest, LastShutdownReleasesEveryCachedSuiteOnce) {
    static const char n1[] = "Montara MPix Suite";
    static const char n2[] = "Montara Time Suite";
    cache.Initialize(basic);
    cache.Initialize(nullptr);  // a second user keeps the first basic suite
    EXPECT_EQ(cache.GetBasicSuite(), basic);
    cache.GetSuite(n1, 1);
    cache.GetSuite(n2, 1);
    cache.GetSuite(n1, 1);
    cache.Shutdown();
    EXPECT_EQ(FakeBasic::calls.size(), 2u) << "one user left: nothing released";
    cache.Shutdown();
    // The first two entries are the acquires. The rest is sorted so that the test does not depend
    // on the order of release.
    std::vector<std::string> releases(FakeBasic::calls.begin() + 2, FakeBasic::calls.end());
    std::sort(releases.begin(), releases.end());
    EXPECT_EQ(releases, (std::vector<std::string>{"release Montara MPix Suite 1", "release Montara Time Suite 1"}));
    EXPECT_EQ(cache.GetBasicSuite(), nullptr);
    const void* out = nullptr;
    EXPECT_EQ(cache.AcquireSuite(n1, 1, &out), hostapi::kSuiteCacheNoBasicSuite);
    // If the count went below zero here, the next Initialize would not be seen as the first and
    // the basic suite would stay unset.
    cache.Shutdown();  // more shutdowns than users must not wrap the count
    cache.Initialize(basic);
    EXPECT_EQ(cache.GetBasicSuite(), basic);
}

// A failed acquire is not cached: a later acquire must not turn it into success, and
// shutdown must not release what the host never handed out.
TEST_F(SuiteCacheTest, FailedAcquireIsNeitherCachedNorReleased) {
    static const char name[] = "Montara Time Suite";
    cache.Initialize(basic);
    FakeBasic::acquireCode = hostapi::kHostSuiteNotFound;
    const void* out = nullptr;
    EXPECT_EQ(cache.AcquireSuite(name, 1, &out), hostapi::kHostSuiteNotFound);
    EXPECT_EQ(cache.AcquireSuite(name, 1, &out), hostapi::kHostSuiteNotFound);
    EXPECT_EQ(cache.GetSuite(name, 1), nullptr);
    FakeBasic::acquireCode = 0;
    EXPECT_NE(cache.GetSuite(name, 1), nullptr);
    cache.Shutdown();
    EXPECT_EQ(std::count(FakeBasic::calls.begin(), FakeBasic::calls.end(), "release Montara Time Suite 1"), 1);
}
