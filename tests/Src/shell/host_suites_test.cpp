// HostSuites against the simulated host's suites, in process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "HostSuites.h"
#include "hostsim/Host.h"

using namespace hostapi;

namespace {

// The code is a signed constant, while the HostSuites operations return unsigned values; the cast
// lets them be compared directly.
constexpr uint32_t kUnavailable = uint32_t(kSuiteUnavailable);

// Points HostSuites at a fresh simulated host and, after each test, checks that whatever the test
// acquired was released and that no host string is left. Tests that inject failures are therefore
// checked for leaks on the error paths too.
class HostSuitesTest : public ::testing::Test {
protected:
    void SetUp() override { HostSuites::SetSuitesRecord(host.SuitesRecord()); }
    void TearDown() override {
        const hostsim::Counters c = host.GetCounters();
        for (const auto& [suite, n] : c.acquires) {
            // A suite that was acquired but has no entry among the releases counts as released 0
            // times.
            auto it = c.releases.find(suite);
            EXPECT_EQ(n, it == c.releases.end() ? 0 : it->second) << "unreleased " << suite.name;
        }
        EXPECT_EQ(c.LiveStrings(), 0u);
        HostSuites::SetSuitesRecord(nullptr);
    }
    hostsim::Host host;
};

// One HostSuites operation for the table-driven tests, with the suite and slot where a failure
// must be injected to hit it.
struct Operation {
    const char* name;
    SuiteId suite;
    uint32_t slot;
    bool passesAcquireCode;  // the version and path operations pass the acquire code on
    std::function<uint32_t()> call;
};

// A table of operations that each test can run in the same way. The lambdas provide their own
// arguments and clean up what they obtain, so a call leaves nothing for the next one.
std::vector<Operation> Operations() {
    // Static, because the lambdas use these two after this function has returned.
    static char version[HostSuites::kVersionTextSize];
    static HostRect bounds{0, 0, 16, 8};
    return {
        {"GetHostVersionString", kAppInfoSuite, kAppInfoGet, true,
         [] { return HostSuites::GetHostVersionString(version, sizeof version); }},
        {"CreateMPix", kMPixCreatorSuite, kMPixCreate, false,
         [] {
             FrameHandle f = 0;
             uint32_t r = HostSuites::CreateMPix(&f, 0, kBgrx8, &bounds);
             // The frame is disposed only if it was created; on a failure there is no handle to
             // give back.
             if (r == 0) HostSuites::DisposeMPix(f);
             return r;
         }},
        {"DisposeMPix", kMPixSuite, kMPixDispose, false, [] { return HostSuites::DisposeMPix(12345); }},
        {"GetMPixPixels", kMPixSuite, kMPixPixels, false,
         [] {
             void* p = nullptr;
             return HostSuites::GetMPixPixels(12345, 0, &p);
         }},
        {"GetMPixBounds", kMPixSuite, kMPixBounds, false,
         [] {
             HostRect r{};
             return HostSuites::GetMPixBounds(12345, &r);
         }},
        {"GetMPixRowBytes", kMPixSuite, kMPixRowBytes, false,
         [] {
             int32_t rb = 0;
             return HostSuites::GetMPixRowBytes(12345, &rb);
         }},
        {"GetMPixSize", kMPix2Suite, kMPixSize, false,
         [] {
             uint64_t n = 0;
             return HostSuites::GetMPixSize(12345, &n);
         }},
        {"ConvertPathToNarrow", kStringSuite, kStringFromUTF16, true,
         [] {
             char* narrow = nullptr;
             uint32_t r = HostSuites::ConvertPathToNarrow(u"/clips/a.mxf", &narrow);
             // Runs after a failure too, when narrow is still null.
             HostSuites::Free(narrow);
             return r;
         }},
        {"GetTicksPerSecond", kTimeSuite, kTicksPerSecond, false,
         [] {
             int64_t t = 0;
             return HostSuites::GetTicksPerSecond(&t);
         }},
    };
}

}  // namespace

TEST_F(HostSuitesTest, WithoutABasicSuiteEveryOperationAnswers0x80000000) {
    host.NullBasicSuite();
    for (const Operation& op : Operations()) EXPECT_EQ(op.call(), kUnavailable) << op.name;
}

// The injected code differs from 0x80000000, so the two behaviours can be told apart:
// GetHostVersionString and ConvertPathToNarrow return 0x80000042, the others their own 0x80000000.
TEST_F(HostSuitesTest, AFailedAcquireAnswers0x80000000OrPassesTheCodeOn) {
    const int32_t code = int32_t(0x80000042u);
    for (const Operation& op : Operations()) {
        // Several operations share a suite, so the previous round's failure must not carry over
        // into this one.
        host.ClearFailures();
        host.FailAcquire(op.suite.name, code);
        EXPECT_EQ(op.call(), op.passesAcquireCode ? uint32_t(code) : kUnavailable) << op.name;
    }
}

// Here the suite is acquired and the function in it fails. The fixture's TearDown then shows that
// the suite was released on this path as well.
TEST_F(HostSuitesTest, ASlotsOwnFailureIsPassedOn) {
    const int32_t code = int32_t(0x80000077u);
    for (const Operation& op : Operations()) {
        host.ClearFailures();
        host.Fail(op.suite, op.slot, hostsim::FailWhen::always, 1, code);
        // The version text turns the slot's failure into the module's own code.
        const uint32_t expected = op.suite.name == kAppInfoSuite.name ? kUnavailable : uint32_t(code);
        EXPECT_EQ(op.call(), expected) << op.name;
    }
}

TEST_F(HostSuitesTest, EveryCallReleasesTheSuiteItAcquired) {
    for (const Operation& op : Operations()) {
        const uint64_t before = host.GetCounters().Acquires(op.suite);
        // The result is ignored, since 12345 is no handle that this test created; what counts is
        // that acquires and releases balance whatever the answer.
        op.call();
        const hostsim::Counters c = host.GetCounters();
        EXPECT_GT(c.Acquires(op.suite), before) << op.name;
        EXPECT_EQ(c.Acquires(op.suite), c.Releases(op.suite)) << op.name;
    }
}

// The parts are written as unsigned decimals without padding. The largest pair takes 10 + 1 + 10 =
// 21 characters and a terminator, so kVersionTextSize must be at least 22.
TEST_F(HostSuitesTest, VersionText) {
    const struct {
        uint32_t major, minor;
        const char* text;
    } cases[] = {{9, 0, "9.0"}, {12, 0, "12.0"}, {12, 10, "12.10"}, {4294967295u, 4294967295u, "4294967295.4294967295"}};
    for (const auto& c : cases) {
        host.SetHostVersion(c.major, c.minor);
        char buffer[HostSuites::kVersionTextSize];
        // A non-zero fill makes a missing terminator visible, which a zeroed buffer would hide.
        std::memset(buffer, 0x5A, sizeof buffer);
        ASSERT_EQ(HostSuites::GetHostVersionString(buffer, sizeof buffer), 0u);
        EXPECT_STREQ(buffer, c.text);
    }
}

// A caller's 5-byte buffer gets a cut text, never an overrun.
TEST_F(HostSuitesTest, VersionTextNeverOverrunsASmallBuffer) {
    host.SetHostVersion(12, 10);
    // The array is larger than the size passed below, so the bytes behind the limit can be
    // inspected. "12.10" needs 6 bytes with its terminator; with 5 there is room for "12.1" and
    // the terminator at index 4, and index 5 must keep its fill.
    char buffer[8];
    std::memset(buffer, 0x5A, sizeof buffer);
    ASSERT_EQ(HostSuites::GetHostVersionString(buffer, 5), 0u);
    EXPECT_STREQ(buffer, "12.1");
    EXPECT_EQ(buffer[5], 0x5A);
}

TEST_F(HostSuitesTest, PathConversionFollowsTheStringSuitesSizeProtocol) {
    const struct {
        std::u16string text;
        std::string narrow;
    } cases[] = {{u"", ""}, {u"/clips/A001.mxf", "/clips/A001.mxf"}, {u"/clips/\u00e9t\u00e9.mxf", "/clips/\xc3\xa9t\xc3\xa9.mxf"}};
    for (const auto& c : cases) {
        char* narrow = nullptr;
        ASSERT_EQ(HostSuites::ConvertPathToNarrow(c.text.c_str(), &narrow), 0u);
        // Holds for the empty path too: success always comes with a buffer, even if it contains
        // just the terminator.
        ASSERT_NE(narrow, nullptr);
        EXPECT_EQ(std::string(narrow), c.narrow);
        HostSuites::Free(narrow);
    }
    const hostsim::Counters counters = host.GetCounters();
    // Three paths with two copy calls each make 6, and one dispose for each host string makes 3.
    EXPECT_EQ(counters.Calls(kStringSuite, kStringCopyToNarrow), 6u) << "one size query and one copy each";
    EXPECT_EQ(counters.Calls(kStringSuite, kStringDispose), 3u);
}

// The conversion has three steps that can fail. Whichever one does, its code is returned, the
// output pointer is null, the host string is disposed and no further copy call is made.
TEST_F(HostSuitesTest, PathConversionFailuresLeaveNoBufferAndNoHostString) {
    const int32_t code = int32_t(0x80000055u);
    const struct {
        const char* what;
        uint32_t slot;
        uint64_t k;  // the failing call of that slot
        uint32_t expected;
    } cases[] = {
        {"making the host string", kStringFromUTF16, 1, uint32_t(code)},
        {"the size query", kStringCopyToNarrow, 1, uint32_t(code)},
        {"the copy", kStringCopyToNarrow, 2, uint32_t(code)},
    };
    // The k-th call counts from the host's start, so each case counts from the calls so far.
    auto failNext = [&](uint32_t slot, uint64_t k, int32_t with) {
        host.ClearFailures();
        // For the third case one copy call has already been made, by the second, so k = 1 + 2 = 3:
        // call 2 is the size query and call 3, the copy, fails.
        host.Fail(kStringSuite, slot, hostsim::FailWhen::kth, host.GetCounters().Calls(kStringSuite, slot) + k, with);
    };
    for (const auto& c : cases) {
        failNext(c.slot, c.k, code);
        const uint64_t copies = host.GetCounters().Calls(kStringSuite, kStringCopyToNarrow);
        // Starts as a non-null dummy that is never dereferenced, so the null expected below must
        // have been written by the conversion.
        char* narrow = reinterpret_cast<char*>(1);
        EXPECT_EQ(HostSuites::ConvertPathToNarrow(u"/clips/a.mxf", &narrow), c.expected) << c.what;
        EXPECT_EQ(narrow, nullptr) << c.what;
        EXPECT_EQ(host.GetCounters().LiveStrings(), 0u) << c.what;
        // The failing call was the last one made.
        EXPECT_EQ(host.GetCounters().Calls(kStringSuite, kStringCopyToNarrow) - copies,
                  c.slot == kStringCopyToNarrow ? c.k : 0) << c.what;
    }
    // A size query that answers 0 without a length never gives success without a buffer.
    failNext(kStringCopyToNarrow, 1, 0);
    char* none = reinterpret_cast<char*>(1);
    EXPECT_EQ(HostSuites::ConvertPathToNarrow(u"/clips/a.mxf", &none), uint32_t(kStringBufferTooSmall));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(host.GetCounters().LiveStrings(), 0u);
    failNext(kStringCopyToNarrow, 1, 0);
    // The same silent size query is harmless for an empty path, where a length of 0 fits the text,
    // so the call succeeds with an empty string.
    ASSERT_EQ(HostSuites::ConvertPathToNarrow(u"", &none), 0u);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none, "");
    HostSuites::Free(none);

    host.ClearFailures();
    // 0xD800 is the first half of a surrogate pair and 'x' cannot be the second, so the text is
    // not valid UTF-16. The array needs its own 0 at the end.
    const char16_t unpaired[] = {u'/', char16_t(0xD800), u'x', 0};
    char* narrow = nullptr;
    EXPECT_EQ(HostSuites::ConvertPathToNarrow(unpaired, &narrow), uint32_t(kStringInvalidUTF16));
    EXPECT_EQ(narrow, nullptr);
}

// The suites no selector calls: acquire-only access, always given back.
TEST_F(HostSuitesTest, AcquireOnlySuitesAreReleasedAgain) {
    for (const SuiteId& id : {kAudioSuite, kMPixCacheSuite, kMemoryManagerSuite}) {
        const void* table = nullptr;
        ASSERT_EQ(HostSuites::AcquireSuite(id, &table), 0u) << id.name;
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(HostSuites::ReleaseSuite(id), 0u);
    }
    const void* slot = nullptr;
    // CallAudioSuite acquires the suite, hands the address of the requested slot to the callback,
    // returns the callback's result and releases the suite.
    EXPECT_EQ(HostSuites::CallAudioSuite(5, [&](void* address) {
                  slot = address;  // the slot itself traps; only its address is taken
                  return 0u;
              }),
              0u);
    EXPECT_NE(slot, nullptr);
    EXPECT_EQ(host.GetCounters().Acquires(kAudioSuite), host.GetCounters().Releases(kAudioSuite));

    host.FailAcquire(kAudioSuite.name);
    // A recognisable address, to show that a failed acquire leaves the caller's pointer as it was.
    const void* untouched = &slot;
    EXPECT_EQ(HostSuites::AcquireSuite(kAudioSuite, &untouched), kUnavailable);
    EXPECT_EQ(untouched, &slot);
    bool called = false;
    EXPECT_EQ(HostSuites::CallAudioSuite(4, [&](void*) {
                  called = true;
                  return 0u;
              }),
              kUnavailable);
    // Without the suite there is no slot address to pass on, so the callback must not run at all.
    EXPECT_FALSE(called);
}
