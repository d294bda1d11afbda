// The module's two exported entry points, over the guarded dispatchers of brindle_core.

#include <cstdint>

#include "ImportDispatch.h"

#define BRINDLE_EXPORT extern "C" __attribute__((visibility("default")))

BRINDLE_EXPORT int32_t xImportEntry(uint32_t selector, void* stdParams, void* param1, void* param2) noexcept {
    return GuardedImport(selector, stdParams, param1, param2);
}

BRINDLE_EXPORT int32_t xAsyncImportEntry(uint32_t selector, void* record) noexcept {
    return GuardedAsyncImport(selector, record);
}
