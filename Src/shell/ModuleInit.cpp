/*
 * Drives module start and stop through one shared table of hooks that other code fills beforehand.
 * Init fills the importer record first, then publishes the suites record, reads the preferences
 * and creates the decoder pool before any worker starts. Shutdown runs the other way, so workers
 * are gone before their pool.
 */
#include "ModuleInit.h"

#include "ColorSpacePreference.h"
#include "HostSuites.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"

using namespace hostapi;

uint32_t ColorSpacePreference = 0;

// A function-local static, so another unit's static initializer, such as the one installing
// readPreferences, can fill it whatever the construction order.
LifecycleHooks& ModuleLifecycleHooks() noexcept {
    static LifecycleHooks hooks;
    return hooks;
}

namespace {

void WriteImporterInfo(void* info) {
    namespace r = rec::ImporterInfo;
    Write(info, r::kAt8, 0);
    Write(info, r::kAt24, 0);
    Write(info, r::kAt32, 0);
    Write(info, r::kAt36, 1);
    Write(info, r::kAt48, 0);
    Write(info, r::kAt52, 20);
    const uint8_t zero[r::kAt60.width] = {};
    WriteBytes(info, r::kAt60.offset, zero, sizeof zero);
    Write(info, r::kAt84, 0);
    Write(info, r::kAt92, 1);
}

}  // namespace

int32_t HandleInit(void* stdParams, void* param1, void*) {
    const LifecycleHooks& hooks = ModuleLifecycleHooks();
    WriteImporterInfo(param1);
    const bool cpuMode = hooks.useCPUDecoding != nullptr ? hooks.useCPUDecoding() : true;
    // Set before readPreferences, whose path needs the host version from HostSuites.
    HostSuites::SetSuitesRecord(Read(stdParams, rec::StdParams::kSuites));
    if (hooks.readPreferences != nullptr) hooks.readPreferences();
    if (hooks.createDecoderPool != nullptr && !hooks.createDecoderPool(cpuMode)) return kFailed;
    if (hooks.startWorkers != nullptr) {
        const uint32_t count = hooks.decoderCount != nullptr ? hooks.decoderCount() : 0;
        hooks.startWorkers(count);
    }
    return kInitOk;
}

int32_t HandleShutdown(void*, void*, void*) {
    const LifecycleHooks& hooks = ModuleLifecycleHooks();
    if (hooks.stopWorkers != nullptr) hooks.stopWorkers();
    if (hooks.destroyDecoderPool != nullptr) hooks.destroyDecoderPool();
    return kOk;
}
