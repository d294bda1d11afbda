#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "zelcore/Export.h"

namespace zelcore {

namespace detail {
// Out of line so that every user of the allocator shares one live-block count.
ZEL_EXPORT void* AllocateSmallBlock(std::size_t bytes);
ZEL_EXPORT void FreeSmallBlock(void* block, std::size_t bytes) noexcept;
}  // namespace detail

// The host's string allocator: operator new underneath, with a count of live blocks.
template <class T>
struct SmallBlockAllocator {
    using value_type = T;

    SmallBlockAllocator() noexcept = default;
    template <class U>
    SmallBlockAllocator(const SmallBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(detail::AllocateSmallBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { detail::FreeSmallBlock(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const SmallBlockAllocator<U>&) const noexcept { return true; }
};

using UTF16String = std::basic_string<char16_t, std::char_traits<char16_t>, SmallBlockAllocator<char16_t>>;

namespace host {
// Blocks handed out by SmallBlockAllocator and not yet returned, process-wide.
ZEL_EXPORT std::int64_t LiveSmallBlocks() noexcept;
}  // namespace host

}  // namespace zelcore
