// Objects of the clip reader live in memory from HostSuites::Allocate; these
// helpers construct and destroy them there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "HostSuites.h"

template <class T, class... Args>
T* HostNew(Args&&... args) {
    static_assert(sizeof(T) <= UINT32_MAX);
    void* memory = HostSuites::Allocate(static_cast<uint32_t>(sizeof(T)));
    if (memory == nullptr) return nullptr;
    try {
        return new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
        HostSuites::Free(memory);
        throw;
    }
}

template <class T>
void HostDelete(T* object) {
    if (object == nullptr) return;
    object->~T();
    HostSuites::Free(object);
}

// Deleter for shared pointers: runs the destructor, then frees.
struct HostDeleter {
    template <class T>
    void operator()(T* object) const {
        HostDelete(object);
    }
};

// Frees a byte block from HostSuites::Allocate.
struct HostBytesDeleter {
    void operator()(uint8_t* bytes) const { HostSuites::Free(bytes); }
};

// Standard-container allocator over HostSuites::Allocate; throws std::bad_alloc on failure.
template <class T>
struct HostAllocator {
    using value_type = T;
    HostAllocator() noexcept = default;
    template <class U>
    HostAllocator(const HostAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > UINT32_MAX / sizeof(T)) throw std::bad_alloc();
        void* memory = HostSuites::Allocate(static_cast<uint32_t>(n * sizeof(T)));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, size_t) noexcept { HostSuites::Free(p); }

    template <class U>
    bool operator==(const HostAllocator<U>&) const noexcept { return true; }
};
