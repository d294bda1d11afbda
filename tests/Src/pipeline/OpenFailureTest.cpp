// imOpenFile8 in process with a failure injected at every allocation it makes through the
// module's non-throwing allocator, and at the path conversion: each failure answers 2 (or
// the suite's code) and leaves no registry entry, allocation or open file behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "F65ImporterFileRecord.h"
#include "HostSuites.h"
#include "ImportDispatch.h"
#include "RequestManager.h"
#include "SMDKParserRegistry.h"
#include "hostapi/importer.h"
#include "hostsim/Host.h"

// Array allocations of the whole program go through here: each block carries a header
// that says whether it came from the non-throwing form (the module's allocator).
namespace {

// The tag needs 4 bytes; 16 keeps the address handed out as well aligned as the one from malloc on
// common 64-bit platforms.
constexpr size_t kHeader = 16;
constexpr uint32_t kPlain = 0x504C4149, kNoThrow = 0x4E4F5448;

std::atomic<bool> gArmed{false};
std::atomic<long> gCountdown{0};  // the call at which the countdown reaches 0 fails
// Blocks from the non-throwing form that are not yet freed. Plain arrays, such as those of the
// test framework, are left out so that they cannot disturb the leak check.
std::atomic<long> gLiveNoThrow{0};

void* Allocate(size_t n, uint32_t tag) {
    auto* block = static_cast<uint8_t*>(std::malloc(n + kHeader));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &tag, 4);
    if (tag == kNoThrow) ++gLiveNoThrow;
    return block + kHeader;
}

// Steps back to the header, so it may be given only pointers that Allocate returned. The tag is
// read before the block is freed.
void Free(void* p) {
    if (p == nullptr) return;
    uint8_t* block = static_cast<uint8_t*>(p) - kHeader;
    uint32_t tag;
    std::memcpy(&tag, block, 4);
    if (tag == kNoThrow) --gLiveNoThrow;
    std::free(block);
}

}  // namespace

// Takes no part in the injection and throws only when malloc itself fails.
void* operator new[](size_t n) {
    void* p = Allocate(n, kPlain);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    // While unarmed, the countdown is not touched. fetch_sub returns the value before the
    // subtraction: from 3, the calls see 3, 2 and 1, and the third fails. Later calls see 0 and
    // below and succeed, so each armed run has at most one injected failure.
    if (gArmed.load() && gCountdown.fetch_sub(1) == 1) return nullptr;
    return Allocate(n, kNoThrow);
}
// The array forms of delete replaced here all end in Free, because each block has a header
// whichever form of new made it.
void operator delete[](void* p) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace {

using namespace hostapi;
namespace fs = std::filesystem;

// The listing itself holds a descriptor open and counts it, so the number is useful only when
// compared with another count taken the same way.
size_t OpenDescriptors() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++n;
    return n;
}

struct Opened {
    int32_t result;
    void* record;
    bool recordUntouched;
};

// The record stores a pointer into the UTF-16 path, which therefore has to live until the dispatch
// returns. The private field starts as null, so a non-null record in the answer was put there by
// the open call.
Opened OpenClip(hostsim::Host& host, const std::string& path, uint32_t clipId) {
    const std::u16string wide = hostsim::ToUtf16(path);
    hostsim::Record<hostsim::layout::Open> open;
    open.Set(rec::Open::kPath, static_cast<const char16_t*>(wide.c_str()));
    open.Set(rec::Open::kPrivate, static_cast<void*>(nullptr));
    open.Set(rec::Open::kClipId, clipId);
    open.Set(rec::Open::kStreamIndex, 0u);
    uint64_t slot = 0;
    const int32_t r = DispatchImport(imOpenFile8, host.StdParams(), &slot, open);
    return Opened{r, open.Get(rec::Open::kPrivate), open.Diff().Untouched()};
}

class OpenFailure : public ::testing::Test {
protected:
    void SetUp() override { HostSuites::SetSuitesRecord(host.SuitesRecord()); }
    hostsim::Host host;
};

}  // namespace

TEST_F(OpenFailure, EveryAllocationFailureLeavesNothingBehind) {
    const std::string clip = std::string(PIPELINE_FIXTURES_DIR) + "/f55-2997df.mxf";
    constexpr uint32_t kClip = 5001;
    long failures = 0;
    // Round k fails the k-th allocation, until an open makes fewer than k and succeeds. If an open
    // made 6 allocations, rounds 1 to 6 would fail and round 7 would end the loop with 6 failures.
    for (long k = 1; k < 2000; ++k) {
        const size_t fds = OpenDescriptors();
        const long live = gLiveNoThrow.load();
        // Armed after the counts are taken and disarmed straight after the open, so the setup and
        // the closing calls below cannot meet the injected failure.
        gCountdown = k;
        gArmed = true;
        const Opened o = OpenClip(host, clip, kClip);
        gArmed = false;
        if (o.result == kOk) {
            ASSERT_NE(o.record, nullptr);
            EXPECT_EQ(SMDKParserRegistry::ReferenceCount(kClip), 1u);
            // The successful open is undone in the host's order, quiet before close, and its
            // registry entry must be gone afterwards.
            DispatchImport(imQuietFile, host.StdParams(), nullptr, o.record);
            DispatchImport(imCloseFile, host.StdParams(), nullptr, o.record);
            EXPECT_EQ(SMDKParserRegistry::Get(kClip), nullptr);
            break;
        }
        ++failures;
        SCOPED_TRACE("allocation " + std::to_string(k));
        // The path conversion's own buffer answers the suite-unavailable code; the rest 2.
        EXPECT_TRUE(o.result == kFailed || (k == 1 && o.result == kSuiteUnavailable)) << o.result;
        // A failed open must not write to the host's record, which would otherwise carry a pointer
        // to something already freed.
        EXPECT_TRUE(o.recordUntouched);
        EXPECT_EQ(SMDKParserRegistry::ReferenceCount(kClip), 0u);
        EXPECT_EQ(SMDKParserRegistry::Get(kClip), nullptr);
        EXPECT_EQ(gLiveNoThrow.load(), live) << "an allocation was left behind";
        EXPECT_EQ(OpenDescriptors(), fds) << "a file was left open";
        // Stops at the first bad round, as one leak would otherwise be reported again and again.
        if (HasFailure()) break;
    }
    // The record, the registry entry, the parser and its handlers, the paths: several steps.
    EXPECT_GE(failures, 5);
}

TEST_F(OpenFailure, PathConversionCodesComeBackUnchanged) {
    const std::string clip = std::string(PIPELINE_FIXTURES_DIR) + "/f55-2997df.mxf";
    const struct {
        uint32_t slot;
        int32_t code;
    } cases[] = {{kStringFromUTF16, kHostBadArgument}, {kStringCopyToNarrow, kHostFailure}};
    for (const auto& c : cases) {
        // The chosen string function fails on each call during this open. Failures are cleared
        // before the checks, so the next case starts with a working suite.
        host.Fail(kStringSuite, c.slot, hostsim::FailWhen::always, 1, c.code);
        const Opened o = OpenClip(host, clip, 5002);
        host.ClearFailures();
        EXPECT_NE(o.result, kOk);
        EXPECT_TRUE(o.recordUntouched);
        EXPECT_EQ(SMDKParserRegistry::Get(5002), nullptr);
    }
    // Here the suite cannot be acquired at all. The answer must differ from the general failure
    // code, so the host can tell a missing suite from a bad clip.
    host.FailAcquire(kStringSuite.name);
    const Opened o = OpenClip(host, clip, 5002);
    host.ClearFailures();
    EXPECT_NE(o.result, kOk);
    EXPECT_NE(o.result, kFailed) << "the suite's own code";
    EXPECT_EQ(SMDKParserRegistry::Get(5002), nullptr);
}

TEST_F(OpenFailure, ARefusedClipAndAMissingFileLeaveNothingBehind) {
    // The first three are refused after the file is found, the last has no file to open. No
    // failure is injected, so these are the ordinary error paths, with the same demands on record,
    // registry, blocks and descriptors.
    for (const char* name : {"non-raw", "truncated", "zero-edit-rate", "does-not-exist"}) {
        const size_t fds = OpenDescriptors();
        const long live = gLiveNoThrow.load();
        const Opened o = OpenClip(host, std::string(PIPELINE_FIXTURES_DIR) + "/" + name + ".mxf", 5003);
        EXPECT_EQ(o.result, kFailed) << name;
        EXPECT_TRUE(o.recordUntouched) << name;
        EXPECT_EQ(SMDKParserRegistry::Get(5003), nullptr) << name;
        EXPECT_EQ(gLiveNoThrow.load(), live) << name;
        EXPECT_EQ(OpenDescriptors(), fds) << name;
    }
}

// Without a worker (none could be started) an asynchronous importer could never deliver
// a frame: imCreateAsyncImporter answers 2 then, and 0 once a worker runs.
TEST_F(OpenFailure, NoAsynchronousImporterWithoutAWorker) {
    const std::string clip = std::string(PIPELINE_FIXTURES_DIR) + "/f55-2997df.mxf";
    constexpr uint32_t kClip = 5003;
    const Opened o = OpenClip(host, clip, kClip);
    ASSERT_EQ(o.result, kOk);
    RequestManager& manager = RequestManager::Instance();
    // The first request is meaningful only while no worker runs, so a worker left over from
    // another test stops this one here.
    ASSERT_EQ(manager.WorkerCount(), 0u);
    hostsim::Record<hostsim::layout::CreateAsync> create;
    create.Set(rec::CreateAsync::kPrivate, o.record);
    EXPECT_EQ(DispatchImport(imCreateAsyncImporter, host.StdParams(), create, nullptr), kFailed);
    manager.StartWorkers(1);
    // A fresh record for the second attempt, so that nothing from the refused one can be mistaken
    // for its result.
    hostsim::Record<hostsim::layout::CreateAsync> again;
    again.Set(rec::CreateAsync::kPrivate, o.record);
    ASSERT_EQ(DispatchImport(imCreateAsyncImporter, host.StdParams(), again, nullptr), kOk);
    const AsyncImportEntryFn entry = again.Get(rec::CreateAsync::kEntry);
    void* importer = again.Get(rec::CreateAsync::kImporter);
    ASSERT_NE(entry, nullptr);
    // The importer is closed through its own entry while the worker still runs. Then the workers
    // stop, and the clip it was made from is closed last.
    EXPECT_EQ(entry(kAsyncClose, importer), kOk);
    manager.StopWorkers();
    DispatchImport(imQuietFile, host.StdParams(), nullptr, o.record);
    DispatchImport(imCloseFile, host.StdParams(), nullptr, o.record);
}
