// The two dispatchers behind the exported entry points. They hold no lock and keep no
// state.
#pragma once

#include <cstdint>

int32_t DispatchImport(uint32_t selector, void* stdParams, void* param1, void* param2);
int32_t DispatchAsyncImport(uint32_t selector, void* record);

// The same, as the entry points call them: the host interface is a C interface, so no
// exception may cross it. A host error raised through zelcore's error function is
// already in the calling thread's pending slot, where the host takes it unchanged;
// the call answers 2. Any other exception answers 2 as well.
int32_t GuardedImport(uint32_t selector, void* stdParams, void* param1, void* param2) noexcept;
int32_t GuardedAsyncImport(uint32_t selector, void* record) noexcept;
