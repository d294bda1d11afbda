// Host records are plain byte arrays: every access goes through an offset and memcpy,
// never through a packed struct, so neither side depends on a compiler's layout rules.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace hostapi {

static_assert(std::endian::native == std::endian::little, "host records are little-endian");
static_assert(sizeof(void*) == 8, "host records carry 8-byte pointers");

// A scalar or pointer at a fixed byte offset of a record.
template <class T>
struct Field {
    static_assert(std::is_trivially_copyable_v<T>);
    uint32_t offset;
    static constexpr uint32_t width = sizeof(T);
};

// A run of bytes (texts, reserved areas) at a fixed offset.
struct Bytes {
    uint32_t offset;
    uint32_t width;
};

template <class T>
inline T Read(const void* rec, Field<T> f) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(rec) + f.offset, sizeof(T));
    return v;
}

template <class T>
inline void Write(void* rec, Field<T> f, std::type_identity_t<T> v) {
    std::memcpy(static_cast<uint8_t*>(rec) + f.offset, &v, sizeof(T));
}

inline void WriteBytes(void* rec, uint32_t offset, const void* src, size_t n) {
    if (n != 0) std::memcpy(static_cast<uint8_t*>(rec) + offset, src, n);
}

inline void ReadBytes(const void* rec, uint32_t offset, void* dst, size_t n) {
    if (n != 0) std::memcpy(dst, static_cast<const uint8_t*>(rec) + offset, n);
}

// in: the host sets it and the module reads it; out: the module writes it; inout: both.
enum class Dir : uint8_t { in, out, inout };

struct FieldSpec {
    const char* name;
    uint32_t offset, width;
    Dir dir;
};

template <class T>
constexpr FieldSpec Spec(const char* name, Field<T> f, Dir dir) {
    return FieldSpec{name, f.offset, static_cast<uint32_t>(sizeof(T)), dir};
}

constexpr FieldSpec Spec(const char* name, Bytes b, Dir dir) {
    return FieldSpec{name, b.offset, b.width, dir};
}

// Four-character code with its first character in the lowest byte ('bgrx' -> 0x78726762).
constexpr uint32_t FourCCLow(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Four-character code as a plain number read left to right ('SRAW' -> 0x53524157).
constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

}  // namespace hostapi
