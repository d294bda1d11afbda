// imInit and imShutdown in process, with the hooks that the pool and the workers fill.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostSuites.h"
#include "ImportDispatch.h"
#include "ModuleInit.h"
#include "hostapi/importer.h"
#include "zelcore/HostError.h"
#include "zelcore/config.h"
#include "zelcore/host.h"

using namespace hostapi;

namespace {

// The hooks append to this list in the order they are called, so comparing it with an expected
// list checks which steps ran, their order and their arguments at once.
std::vector<std::string> gCalls;
bool gPoolOk = true;

// A full set of hooks that log instead of working. The number after a name is the argument, except
// for readPreferences, where 1 means that the suites record was already set at that moment.
LifecycleHooks RecordingHooks() {
    LifecycleHooks h;
    h.useCPUDecoding = [] { gCalls.push_back("useCPUDecoding"); return true; };
    h.readPreferences = [] { gCalls.push_back("readPreferences:" + std::to_string(HostSuites::GetSuitesRecord() != nullptr)); };
    h.createDecoderPool = [](bool cpu) { gCalls.push_back("createDecoderPool:" + std::to_string(cpu)); return gPoolOk; };
    // The 2 returned here must come back as the argument of startWorkers, so the log shows
    // "startWorkers:2".
    h.decoderCount = [] { gCalls.push_back("decoderCount"); return 2u; };
    h.startWorkers = [](uint32_t n) { gCalls.push_back("startWorkers:" + std::to_string(n)); };
    h.stopWorkers = [] { gCalls.push_back("stopWorkers"); };
    h.destroyDecoderPool = [] { gCalls.push_back("destroyDecoderPool"); };
    return h;
}

// Calls the dispatcher directly with raw byte records. The hooks are process-wide, so the fixture
// swaps in the recording set and puts the previous ones back afterwards.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gPoolOk = true;
        saved = ModuleLifecycleHooks();
        ModuleLifecycleHooks() = RecordingHooks();
        // The parameter record is a plain byte array, so the pointer is copied in bytewise,
        // without relying on alignment.
        std::memcpy(stdParams.data() + rec::StdParams::kSuites.offset, &suitesPtr, 8);
    }
    void TearDown() override { ModuleLifecycleHooks() = saved; }

    LifecycleHooks saved;
    std::array<uint8_t, 36> suitesRecord{};
    const void* suitesPtr = suitesRecord.data();
    std::array<uint8_t, 20> stdParams{};
    std::array<uint8_t, 96> info{};
};

}  // namespace

// The preferences need the host's suites and the worker count needs the pool, which fixes the
// order at start. At shutdown the workers must stop first, since they would otherwise outlive the
// decoders they use.
TEST_F(LifecycleTest, InitRunsItsStepsInOrderAndShutdownStopsWorkersBeforeThePool) {
    EXPECT_EQ(DispatchImport(imInit, stdParams.data(), info.data(), nullptr), kInitOk);
    EXPECT_EQ(HostSuites::GetSuitesRecord(), suitesRecord.data());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"useCPUDecoding", "readPreferences:1", "createDecoderPool:1",
                                                 "decoderCount", "startWorkers:2"}));
    gCalls.clear();
    EXPECT_EQ(DispatchImport(imShutdown, stdParams.data(), nullptr, nullptr), kOk);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"stopWorkers", "destroyDecoderPool"}));
    EXPECT_EQ(HostSuites::GetSuitesRecord(), suitesRecord.data()) << "shutdown keeps the suites record";
}

// The log ends at createDecoderPool: after a failed pool neither the decoder count is asked for
// nor a worker started.
TEST_F(LifecycleTest, PoolFailureAnswers2AndStartsNoWorker) {
    gPoolOk = false;
    EXPECT_EQ(DispatchImport(imInit, stdParams.data(), info.data(), nullptr), kFailed);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"useCPUDecoding", "readPreferences:1", "createDecoderPool:1"}));
    EXPECT_EQ(HostSuites::GetSuitesRecord(), suitesRecord.data());
    EXPECT_EQ(Read(info.data(), rec::ImporterInfo::kAt52), 20u) << "the record stays written";
}

// All hooks are empty here, so each one must be checked before it is called, at start and at
// shutdown.
TEST_F(LifecycleTest, WithoutHooksInitSucceeds) {
    ModuleLifecycleHooks() = LifecycleHooks{};
    EXPECT_EQ(DispatchImport(imInit, stdParams.data(), info.data(), nullptr), kInitOk);
    EXPECT_EQ(DispatchImport(imShutdown, stdParams.data(), nullptr, nullptr), kOk);
    EXPECT_TRUE(gCalls.empty());
}

// Nothing escapes the entry points: a host error stays in the thread's pending slot for
// the host, and the call answers 2.
TEST_F(LifecycleTest, ExceptionsFromHandlersAnswer2) {
    // Replaces a hook in the middle of the start sequence, so the exception passes through the
    // import handler on its way to GuardedImport.
    ModuleLifecycleHooks().readPreferences = [] {
        zelcore::config::ThrowError(u"$$$/test/Error=Broken preferences.", 1, 105, 7);
    };
    // Empties the thread's slot first, so the error found after the call must come from it.
    zelcore::host::TakePendingError();
    EXPECT_EQ(GuardedImport(imInit, stdParams.data(), info.data(), nullptr), kFailed);
    const std::optional<zelcore::HostError> pending = zelcore::host::TakePendingError();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->key(), u"$$$/test/Error=Broken preferences.");
    // The last argument of ThrowError, 7, arrives as code2, which shows that the error was kept
    // with its details.
    EXPECT_EQ(pending->code2(), 7);

    // Standard exceptions are answered with the same code, both at start and at shutdown.
    ModuleLifecycleHooks().readPreferences = [] { throw std::bad_alloc(); };
    EXPECT_EQ(GuardedImport(imInit, stdParams.data(), info.data(), nullptr), kFailed);
    ModuleLifecycleHooks().stopWorkers = [] { throw std::runtime_error("stop"); };
    EXPECT_EQ(GuardedImport(imShutdown, stdParams.data(), nullptr, nullptr), kFailed);
    // Unlike the host error above, the two standard exceptions leave nothing in the pending slot.
    EXPECT_FALSE(zelcore::host::TakePendingError().has_value());
}
