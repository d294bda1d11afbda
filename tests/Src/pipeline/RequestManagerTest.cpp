// The request manager in process: its lists, matching, registration and worker threads.
// No development instance exists here (the pool was never filled), so every development
// attempt fails at once: that exercises the bounded retries.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ColorSpacePreference.h"
#include "LockTrace.h"
#include "RequestManager.h"

namespace {

using namespace std::chrono_literals;

// Two different values are all that matters here: they give requests for the same clip and frame
// different keys. The tests speak of the first as 8-bit and of the second as float.
constexpr uint32_t kBgrx = 0x78726762, kBGrx = 0x78724742;

// Size and colour space are fixed, so that apart from the serial two requests differ just where
// the arguments do, whatever the global preference is. Without an owner the manager's own address
// stands in, which is why such callers pass &m as the importer.
FrameRequest Request(uint32_t clip, uint32_t frame, uint32_t format, RequestManager& m, const void* owner = nullptr) {
    FrameRequest r;
    r.owner = owner != nullptr ? owner : &m;
    r.clipId = clip;
    r.frame = frame;
    r.width = 256;
    r.height = 135;
    r.pixelFormat = format;
    r.colorSpace = 0;
    r.serial = m.NextSerial();
    return r;
}

// User plus system time of the whole process, worker threads included. Sleeping threads add
// nothing to it, so it tells waiting from spinning.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs fn on a thread and fails the test when it does not end in time.
template <class Fn>
void WithinSeconds(int seconds, Fn fn) {
    // The explicit launch policy forces a real thread; a deferred call would not start before
    // get() and the wait could not time it.
    auto done = std::async(std::launch::async, fn);
    // A fatal assertion returns from the enclosing function, which is why this helper returns
    // void.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(seconds)), std::future_status::ready) << "watchdog";
    // Rethrows in the test's thread whatever fn threw.
    done.get();
}

// Only the addresses are used, as the identities of two importers.
ImporterFormatData gData[2];

}  // namespace

TEST(RequestManager, StopsIdleWorkersAndStartsAgain) {
    RequestManager m;
    WithinSeconds(20, [&] {
        for (int round = 0; round < 20; ++round) {
            m.StartWorkers(2);
            EXPECT_EQ(m.WorkerCount(), 2u);
            // Even rounds give the workers time to fall idle, odd rounds stop them while they may
            // still be starting. Both have to end within the watchdog's time.
            if (round % 2 == 0) std::this_thread::sleep_for(1ms);
            m.StopWorkers();
            EXPECT_EQ(m.WorkerCount(), 0u);
        }
        m.StopWorkers();  // a second stop on an empty vector
    });
}

TEST(RequestManager, IdleWorkersUseNoProcessorTime) {
    RequestManager m;
    m.StartWorkers(2);
    // Lets the cost of starting the threads fall before the first reading.
    std::this_thread::sleep_for(20ms);
    const double before = CpuSeconds();
    std::this_thread::sleep_for(300ms);
    // One worker spinning through the 300 ms would use about 0.3 s of processor time, well over
    // the limit.
    EXPECT_LT(CpuSeconds() - before, 0.05);
    m.StopWorkers();
}

TEST(RequestManager, AFailingRequestIsRetriedABoundedNumberOfTimesThenFailsOnce) {
    RequestManager m;
    m.RegisterImporter(7, &gData[0]);
    m.StartWorkers(2);
    const FrameRequest r = Request(7, 3, kBgrx, m);
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = CpuSeconds();
    // The calls that search or change the lists are made between LockAll and UnlockAll; the counts
    // are read outside.
    m.LockAll();
    m.AddStagedRequest(r);
    ASSERT_TRUE(m.PromoteStagedRequest(r.Key(), &m));
    m.UnlockAll();
    bool failed = false;
    // The lock is released between polls, since the workers need the lists to make progress. The
    // 10 s bound turns a lost request into a failure instead of a hang.
    while (!failed && std::chrono::steady_clock::now() - start < 10s) {
        std::this_thread::sleep_for(1ms);
        m.LockAll();
        failed = m.TakeFailedRequest(r.Key(), &m);
        m.UnlockAll();
    }
    ASSERT_TRUE(failed);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Every pause between the attempts was taken, and taken asleep.
    std::chrono::milliseconds pauses{0};
    // There is one pause fewer than there are attempts. With four attempts the sum would be 5 + 10
    // + 20 = 35 ms.
    for (uint32_t a = 1; a < RequestManager::kMaxAttempts; ++a) pauses += RequestManager::RetryDelay(a);
    EXPECT_GE(elapsed, pauses);
    EXPECT_LT(CpuSeconds() - cpuBefore, 0.1);
    EXPECT_EQ(m.WorkCount(), 0u);
    m.LockAll();
    // The successful take above removed the entry, so the failure is reported a single time.
    EXPECT_FALSE(m.TakeFailedRequest(r.Key(), &m)) << "once";
    m.UnlockAll();
    m.StopWorkers();
    m.UnregisterImporter(7, &gData[0], &m);
}

TEST(RequestManager, MatchingKeepsPixelFormatsAndImportersApart) {
    RequestManager m;
    // Owners are compared by address; the values are not read.
    int first, second;
    // Against a, each of the others changes one thing: b the pixel format, other the clip, twin
    // the importer.
    const FrameRequest a = Request(7, 3, kBgrx, m, &first), b = Request(7, 3, kBGrx, m, &first),
                       other = Request(8, 3, kBgrx, m, &first), twin = Request(7, 3, kBgrx, m, &second);
    m.LockAll();
    m.AddStagedRequest(a);
    m.AddStagedRequest(b);
    m.AddStagedRequest(other);
    m.AddStagedRequest(twin);
    // Promoting the float request moves it, not the 8-bit one before it.
    ASSERT_TRUE(m.PromoteStagedRequest(b.Key(), &first));
    EXPECT_TRUE(m.IsInWorkList(b.Key(), &first));
    EXPECT_FALSE(m.IsInWorkList(a.Key(), &first));
    EXPECT_FALSE(m.IsInWorkList(b.Key(), &second)) << "another importer's request of the same key";
    m.CancelRequest(b.Key(), &first);
    EXPECT_FALSE(m.IsInWorkList(b.Key(), &first));
    EXPECT_TRUE(m.PromoteStagedRequest(a.Key(), &first)) << "the 8-bit request survived the cancel";
    // Of the two requests left under clip 7, a belongs to first and goes, while twin belongs to
    // second and stays.
    m.FlushImporter(7, &first);
    EXPECT_FALSE(m.IsInWorkList(a.Key(), &first));
    EXPECT_TRUE(m.PromoteStagedRequest(other.Key(), &first)) << "another clip's request survived the flush";
    EXPECT_TRUE(m.PromoteStagedRequest(twin.Key(), &second)) << "the other importer's request survived the flush";
    m.UnlockAll();
    EXPECT_EQ(m.StagedCount(), 0u);
    // What remains is other and twin. No workers were started, so nothing else can drain the work
    // list.
    EXPECT_EQ(m.WorkCount(), 2u);
}

TEST(RequestManager, AClipStaysRegisteredUntilItsLastImporterLeaves) {
    RequestManager m;
    // Registering a null importer must not make the clip known.
    m.RegisterImporter(7, nullptr);
    EXPECT_FALSE(m.IsRegistered(7));
    m.RegisterImporter(7, &gData[0]);
    // The repeated registration counts once: below, a single unregister per importer is enough to
    // free the clip.
    m.RegisterImporter(7, &gData[0]);
    m.RegisterImporter(7, &gData[1]);
    const FrameRequest mine = Request(7, 1, kBgrx, m, &gData[0]), theirs = Request(7, 1, kBgrx, m, &gData[1]);
    m.LockAll();
    m.AddStagedRequest(mine);
    m.AddStagedRequest(theirs);
    // Only the key is used here, and it does not include the owner, which is passed separately.
    m.AddFailedRequest(Request(7, 2, kBgrx, m).Key(), &gData[0]);
    m.UnlockAll();

    m.UnregisterImporter(7, &gData[0], &gData[0]);
    EXPECT_TRUE(m.IsRegistered(7));
    EXPECT_EQ(m.StagedCount(), 1u) << "the leaving importer's requests go, the other's stay";
    EXPECT_EQ(m.FailedCount(), 0u);
    // Unregistering an unknown clip must leave the other registrations as they are.
    m.UnregisterImporter(9, &gData[0], &gData[0]);  // never registered
    m.UnregisterImporter(7, &gData[1], &gData[1]);
    EXPECT_FALSE(m.IsRegistered(7));
    EXPECT_EQ(m.StagedCount(), 0u);
}

TEST(RequestManager, RetryDelaysGrowAndStayShort) {
    EXPECT_EQ(RequestManager::RetryDelay(1), 5ms);
    EXPECT_EQ(RequestManager::RetryDelay(2), 10ms);
    EXPECT_EQ(RequestManager::RetryDelay(3), 20ms);
    // Doubling 5 ms ninety-nine times would overflow, so a high attempt number shows that the
    // growth is capped.
    EXPECT_LE(RequestManager::RetryDelay(100), 80ms);
}

TEST(RequestManager, ARequestDefaultsToTheColourSpacePreference) {
    // The preference is a global shared with the other tests, so it is put back at the end.
    const uint32_t saved = ColorSpacePreference;
    for (uint32_t preference : {0u, 1u, 2u}) {
        ColorSpacePreference = preference;
        const FrameRequest r;
        // The preference is read when the request is constructed, not when it is queued.
        EXPECT_EQ(r.colorSpace, preference);
        EXPECT_EQ(r.frame, 0xFFFFFFFFu);
        EXPECT_EQ(r.clipId, 0xFFFFFFFFu);
        EXPECT_EQ(r.pixelFormat, kBgrx);
        EXPECT_EQ(r.inProgress, 0u);
    }
    ColorSpacePreference = saved;
}

namespace {

// Global because the sink is a plain function pointer and cannot carry a captured vector.
std::vector<std::string> gTraceLines;
void CollectTrace(const char* line) { gTraceLines.push_back(line); }

}  // namespace

TEST(LockTrace, LinesNameTheOperationTheLockTheThreadAndTheFunction) {
    char line[500];
    struct Case {
        LockOperation operation;
        bool done;
        const char* name;
        const char* function;
        const char* expected;
    };
    const Case cases[] = {
        {LockOperation::lock, false, "finished", "LockAll",
         "------------------------------------------------locking   finished    - thread ID = {Not-any-thread}, LockAll().\n"},
        {LockOperation::unlock, true, "work", "UnlockWork",
         "------------------------------------------------unlocked  work        - thread ID = {Not-any-thread}, UnlockWork().\n"},
        {LockOperation::unlock, false, "staging", "UnlockAll",
         "------------------------------------------------unlocking staging     - thread ID = {Not-any-thread}, UnlockAll().\n"},
        {LockOperation::wait, true, "workAvail", "WorkerThread",
         "------------------------------------------------waited    workAvail   - thread ID = {Not-any-thread}, WorkerThread().\n"},
        {LockOperation::notify, false, "workAvail", "WakeWorker",
         "------------------------------------------------notifying workAvail   - thread ID = {Not-any-thread}, WakeWorker().\n"},
    };
    for (const Case& c : cases) {
        // The operation is padded to 10 columns and the lock name to 12, and done chooses between
        // "locking" and "locked". The result is the length without the terminator. A
        // default-constructed thread id prints as {Not-any-thread}.
        const int n = FormatLockTrace(line, sizeof line, c.operation, c.done, c.name, boost::thread::id(), c.function);
        EXPECT_STREQ(line, c.expected);
        EXPECT_EQ(n, int(std::strlen(c.expected)));
    }
    // A thread's id in hexadecimal, padded to 12 columns.
    std::ostringstream hex;
    hex << boost::this_thread::get_id();
    FormatLockTrace(line, sizeof line, LockOperation::lock, true, "work", boost::this_thread::get_id(), "LockWork");
    std::string id = hex.str();
    if (id.size() < 12) id.resize(12, ' ');
    EXPECT_EQ(std::string(line), "------------------------------------------------locked    work        - thread ID = " + id +
                                     ", LockWork().\n");
    // The first character must be a hexadecimal digit, which the text for no thread would fail.
    EXPECT_NE(hex.str().find_first_not_of("0123456789abcdef"), 0u);
    // A long function name is cut at the buffer, never written past it.
    const std::string longName(600, 'f');
    char small[64];
    std::memset(small, 'x', sizeof small);
    // The size passed is 40 although the buffer has 64 bytes: 39 characters and the terminator
    // fit, and byte 40 must still hold its 'x'.
    FormatLockTrace(small, 40, LockOperation::lock, false, "work", boost::thread::id(), longName.c_str());
    EXPECT_EQ(std::strlen(small), 39u);
    EXPECT_EQ(small[40], 'x');
}

TEST(LockTrace, OffByDefaultAndEveryLockOfTheListsWhenOn) {
    RequestManager m;
    EXPECT_EQ(GetLockTraceSink(), nullptr) << "the trace is off unless asked for";
    gTraceLines.clear();
    SetLockTraceSink(&CollectTrace);
    m.LockAll();
    m.UnlockAll();
    // The second pair of calls runs without a sink and must add no lines to the count checked
    // below.
    SetLockTraceSink(nullptr);
    m.LockAll();
    m.UnlockAll();
    // Three locks, two lines each, for LockAll and then UnlockAll make twelve lines. The locks are
    // taken as finished, work, staging and released in reverse; a fixed order keeps two threads
    // from each holding a lock the other waits for.
    const char* expected[][2] = {
        {"locking   finished", "LockAll"},  {"locked    finished", "LockAll"},  {"locking   work", "LockAll"},
        {"locked    work", "LockAll"},      {"locking   staging", "LockAll"},   {"locked    staging", "LockAll"},
        {"unlocking staging", "UnlockAll"}, {"unlocked  staging", "UnlockAll"}, {"unlocking work", "UnlockAll"},
        {"unlocked  work", "UnlockAll"},    {"unlocking finished", "UnlockAll"}, {"unlocked  finished", "UnlockAll"},
    };
    ASSERT_EQ(gTraceLines.size(), std::size(expected));
    for (size_t i = 0; i < gTraceLines.size(); ++i) {
        // Position 0 means the line begins with this text, and the trailing space makes sure the
        // lock name ends there.
        EXPECT_EQ(gTraceLines[i].find(std::string(48, '-') + expected[i][0] + " "), 0u) << gTraceLines[i];
        EXPECT_NE(gTraceLines[i].find(std::string(", ") + expected[i][1] + "().\n"), std::string::npos) << gTraceLines[i];
    }
}
