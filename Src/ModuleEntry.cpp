// The module's two exported entry points. The host interface is a C interface: no
// exception may cross it. A host error raised through zelcore's error function is
// already in the calling thread's pending slot, where the host takes it unchanged.

#include <cstdint>

#include "ImportDispatch.h"
#include "zelcore/HostError.h"

#define BRINDLE_EXPORT extern "C" __attribute__((visibility("default")))

BRINDLE_EXPORT int32_t xImportEntry(uint32_t selector, void* stdParams, void* param1, void* param2) noexcept {
    try {
        return DispatchImport(selector, stdParams, param1, param2);
    } catch (const zelcore::HostError&) {
        return 2;
    } catch (...) {
        return 2;
    }
}

BRINDLE_EXPORT int32_t xAsyncImportEntry(uint32_t selector, void* record) noexcept {
    try {
        return DispatchAsyncImport(selector, record);
    } catch (const zelcore::HostError&) {
        return 2;
    } catch (...) {
        return 2;
    }
}
