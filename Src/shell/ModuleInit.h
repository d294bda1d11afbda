// imInit and imShutdown start and stop what the selectors need. The objects they drive
// (preferences, decoder pool, request-manager workers) plug in through these hooks;
// a hook left null is skipped.
#pragma once

#include <cstdint>

struct LifecycleHooks {
    // The decoding mode; the module always develops on the processor.
    bool (*useCPUDecoding)() = nullptr;
    // Sets ColorSpacePreference from the preferences file, or writes the file.
    void (*readPreferences)() = nullptr;
    // Fills the pool; false when any instance cannot be allocated.
    bool (*createDecoderPool)(bool cpuMode) = nullptr;
    // The number of instances the pool holds.
    uint32_t (*decoderCount)() = nullptr;
    // One worker per instance.
    void (*startWorkers)(uint32_t count) = nullptr;
    // Clears the running flag, wakes and joins every worker.
    void (*stopWorkers)() = nullptr;
    // Empties the pool.
    void (*destroyDecoderPool)() = nullptr;
};

// The module's hooks; set them before the host's first imInit.
LifecycleHooks& ModuleLifecycleHooks() noexcept;
