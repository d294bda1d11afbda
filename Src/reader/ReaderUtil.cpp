/*
 * Provides string copying, bounded memory copying, text formatting and a greatest common divisor,
 * reporting failure by return value.
 */
#include "ReaderUtil.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ReaderMemory.h"

bool CopyStringToHostMemory(const char* src, char*& dst) {
    if (src == nullptr) return false;
    const size_t length = std::strlen(src);
    // Keeps length + 1 within the allocator's 32-bit size. On failure dst is not written; on
    // success the caller owns the copy and returns it to HostSuites::Free.
    if (length >= UINT32_MAX) return false;
    char* copy = static_cast<char*>(HostSuites::Allocate(static_cast<uint32_t>(length + 1)));
    if (copy == nullptr) return false;
    std::memcpy(copy, src, length + 1);
    dst = copy;
    return true;
}

bool SafeMemCopy(void* dst, size_t dstSize, const void* src, size_t length) {
    if (length == 0) return dst != nullptr;
    if (dst == nullptr || src == nullptr || length > dstSize) return false;
    // memmove, so the two ranges may overlap.
    std::memmove(dst, src, length);
    return true;
}

int FormatText(char* buffer, size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0 || format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[0] = '\0';  // as a failed vsprintf_s leaves it
        return -1;
    }
    return n;
}

// Euclid's algorithm: 12 and 18 go through (18, 12) and (12, 6) to 6. The result can be negative,
// as 4 and -2 give -2, and is 0 when both are 0.
int32_t GcdInt32(int32_t a, int32_t b) {
    // INT32_MIN % -1 traps on x86; its remainder is 0.
    while (b != 0) {
        const int32_t r = (b == -1) ? 0 : a % b;
        a = b;
        b = r;
    }
    return a;
}
