// Fields of byte-packed records at any alignment, in the processor's byte order (the
// records are little-endian, as the host and the development library lay them out).
#pragma once

#include <cstdint>
#include <cstring>

namespace record_bytes {

template <class T>
T Get(const uint8_t* bytes, uint32_t offset) {
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

template <class T>
void Put(uint8_t* bytes, uint32_t offset, T v) {
    std::memcpy(bytes + offset, &v, sizeof v);
}

}  // namespace record_bytes
