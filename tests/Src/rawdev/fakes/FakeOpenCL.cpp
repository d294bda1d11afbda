// A fake OpenCL platform library: the six functions the module calls, over platforms and
// devices that the test scripts. Device i of type T on platform p is named "P<p> GPU <i>"
// or "P<p> CPU <i>"; platform p is "Fake platform <p>".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "FakeOpenCL.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Guards the script and the counters below. Exported functions that touch either take this lock
// first; the two info functions work from the handle alone and do without it.
std::mutex gMutex;
std::vector<FakeClPlatform> gPlatforms;
int32_t gContextError = 0;
FakeClStats gStats;

// Handles encode platform, type and index; 0 is never a handle.
uintptr_t PlatformHandle(uint32_t p) { return uintptr_t(p + 1) << 24; }
// Example: GPU 1 (type 4) on platform 0 is 0x01000000 | 0x040000 | 2 = 0x01040002. The type has to
// fit 8 bits and the index plus one 16 bits, or the fields run into each other when
// clGetDeviceInfo takes them apart.
uintptr_t DeviceHandle(uint32_t p, uint64_t type, uint32_t i) { return PlatformHandle(p) | uintptr_t(type) << 16 | (i + 1); }

// Serves the usual two calls: with a null value it reports only the size, terminator included, so
// "P0 GPU 1" reports 9. A buffer of 8 is then refused, and the needed size has been reported even
// so.
int32_t CopyText(const std::string& text, size_t size, void* value, size_t* returned) {
    if (returned != nullptr) *returned = text.size() + 1;
    if (value == nullptr) return 0;
    if (size < text.size() + 1) return -30;  // CL_INVALID_VALUE
    std::memcpy(value, text.c_str(), text.size() + 1);
    return 0;
}

}  // namespace

// Replaces the whole script and zeroes the counters. Contexts must be released before a new
// script: contextsLive is unsigned, and a release after the reset would wrap it below 0.
FAKE_EXPORT void FakeClScript(const FakeClPlatform* platforms, uint32_t count, int32_t contextError) {
    std::lock_guard<std::mutex> lock(gMutex);
    gPlatforms.assign(platforms, platforms + count);
    gContextError = contextError;
    gStats = FakeClStats{};
}

FAKE_EXPORT FakeClStats FakeClGetStats() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gStats;
}

FAKE_EXPORT int32_t clGetPlatformIDs(uint32_t entries, void** platforms, uint32_t* count) {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gStats.platformQueries;
    // Written before the empty check, so a caller that gets the error also reads a count of 0.
    if (count != nullptr) *count = uint32_t(gPlatforms.size());
    if (gPlatforms.empty()) return -1001;  // CL_PLATFORM_NOT_FOUND_KHR
    for (uint32_t p = 0; platforms != nullptr && p < entries && p < gPlatforms.size(); ++p)
        platforms[p] = reinterpret_cast<void*>(PlatformHandle(p));
    return 0;
}

FAKE_EXPORT int32_t clGetDeviceIDs(void* platform, uint64_t type, uint32_t entries, void** devices, uint32_t* count) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Undoes PlatformHandle. A null platform gives 0 - 1 = 0xFFFFFFFF, which the range check below
    // refuses.
    const uint32_t p = uint32_t((reinterpret_cast<uintptr_t>(platform) >> 24) - 1);
    if (p >= gPlatforms.size()) return -32;  // CL_INVALID_PLATFORM
    const FakeClPlatform& pl = gPlatforms[p];
    if (pl.deviceError != 0) return pl.deviceError;
    // The type is compared as a whole value, not as a bit mask, so a request that combines GPU and
    // CPU finds no device.
    const uint32_t n = type == 4 ? pl.gpus : type == 2 ? pl.cpus : 0;
    if (n == 0) return -1;  // CL_DEVICE_NOT_FOUND
    if (count != nullptr) *count = n;
    for (uint32_t i = 0; devices != nullptr && i < entries && i < n; ++i)
        devices[i] = reinterpret_cast<void*>(DeviceHandle(p, type, i));
    return 0;
}

FAKE_EXPORT int32_t clGetPlatformInfo(void* platform, uint32_t name, size_t size, void* value, size_t* returned) {
    if (name != 0x0902) return -30;
    const uint32_t p = uint32_t((reinterpret_cast<uintptr_t>(platform) >> 24) - 1);
    return CopyText("Fake platform " + std::to_string(p), size, value, returned);
}

FAKE_EXPORT int32_t clGetDeviceInfo(void* device, uint32_t name, size_t size, void* value, size_t* returned) {
    if (name != 0x102B) return -30;
    const uintptr_t h = reinterpret_cast<uintptr_t>(device);
    // The inverse of DeviceHandle: 0x01040002 gives platform 0, type 4 and index 1.
    const uint32_t p = uint32_t((h >> 24) - 1), type = uint32_t((h >> 16) & 0xFF), i = uint32_t((h & 0xFFFF) - 1);
    return CopyText("P" + std::to_string(p) + (type == 4 ? " GPU " : " CPU ") + std::to_string(i), size, value,
                    returned);
}

FAKE_EXPORT void* clCreateContext(const intptr_t*, uint32_t devices, void* const* list, void*, void*, int32_t* error) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gContextError != 0 || devices != 1 || list == nullptr) {
        // A scripted error wins over the argument error, so a test sees its own code whatever the
        // arguments are.
        if (error != nullptr) *error = gContextError != 0 ? gContextError : -30;
        return nullptr;
    }
    if (error != nullptr) *error = 0;
    ++gStats.contextsCreated;
    ++gStats.contextsLive;
    // The allocation gives the context a non-null address of its own; clReleaseContext deletes it
    // through the same type.
    return new int(1);
}

FAKE_EXPORT int32_t clReleaseContext(void* context) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (context == nullptr) return -34;  // CL_INVALID_CONTEXT
    delete static_cast<int*>(context);
    --gStats.contextsLive;
    return 0;
}
