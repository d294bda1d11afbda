/*
 * Binds the OpenCL entry points at run time and uses them to pick a device by number and hold one
 * context for it. The methods get their function table from Api(), which opens the chosen library
 * under the lock of a single shared Loader and remembers the outcome. Selection runs from
 * SelectGPUDevice or SelectCPUDevice through SelectDevice to FindDevice and then CreateContext.
 * CreateContext reports failure as true, unlike the Select methods, so SelectDevice inverts its
 * result.
 */
#include "OpenCLDevice.h"

#include "ModuleSeams.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

// The few OpenCL types the search needs, as the C interface defines them.
using cl_int = int32_t;
using cl_uint = uint32_t;
using cl_platform_id = void*;
using cl_device_id = void*;
using cl_context = void*;
using cl_context_properties = intptr_t;

constexpr cl_int kClSuccess = 0;
constexpr cl_int kClDeviceNotFound = -1;
constexpr cl_uint kClPlatformName = 0x0902;
constexpr cl_uint kClDeviceName = 0x102B;

// The signatures must match the C interface, since dlsym gives untyped addresses that the compiler
// cannot check.
struct OpenCLApi {
    cl_int (*getPlatformIDs)(cl_uint, cl_platform_id*, cl_uint*) = nullptr;
    cl_int (*getDeviceIDs)(cl_platform_id, uint64_t, cl_uint, cl_device_id*, cl_uint*) = nullptr;
    cl_int (*getPlatformInfo)(cl_platform_id, cl_uint, size_t, void*, size_t*) = nullptr;
    cl_int (*getDeviceInfo)(cl_device_id, cl_uint, size_t, void*, size_t*) = nullptr;
    cl_context (*createContext)(const cl_context_properties*, cl_uint, const cl_device_id*,
                                void (*)(const char*, const void*, size_t, void*), void*, cl_int*) = nullptr;
    cl_int (*releaseContext)(cl_context) = nullptr;
};

struct Loader {
    std::mutex mutex;
    std::string name = "libOpenCL.so.1";
    uint32_t choice = 0;  // the library choice last followed
    void* handle = nullptr;
    bool tried = false;
    OpenCLApi api;
};

Loader& TheLoader() {
    static Loader loader;
    return loader;
}

template <class Fn>
bool Bind(void* handle, const char* symbol, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, symbol));
    return fn != nullptr;
}

// A newly chosen library takes effect at the next search. The old one stays open:
// contexts made through it may still be alive.
void FollowChoice(Loader& l) {
    std::string name;
    const uint32_t choice = rawdev::seam::OpenCLLibraryChoice(name);
    if (choice == l.choice) return;
    l.choice = choice;
    l.name = name.empty() ? "libOpenCL.so.1" : name;
    // Emptying the table keeps the old library's functions out of use when the new library cannot
    // be opened or bound.
    l.api = OpenCLApi{};
    l.tried = false;
}

// The library's functions, opened on first use; null when it or a function is missing.
const OpenCLApi* Api() {
    Loader& l = TheLoader();
    std::lock_guard<std::mutex> lock(l.mutex);
    FollowChoice(l);
    if (!l.tried) {
        // Set before the open, so a failed library is not tried again until the choice changes.
        l.tried = true;
        // RTLD_NOW resolves the library's undefined functions here, so a broken one fails at this
        // call and not later in use; RTLD_LOCAL keeps its symbols out of other libraries' lookups.
        l.handle = dlopen(l.name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (l.handle != nullptr) {
            // Bound into a local table and copied only when all six are found, so one non-null
            // pointer in l.api vouches for the rest.
            OpenCLApi a;
            if (Bind(l.handle, "clGetPlatformIDs", a.getPlatformIDs) && Bind(l.handle, "clGetDeviceIDs", a.getDeviceIDs) &&
                Bind(l.handle, "clGetPlatformInfo", a.getPlatformInfo) &&
                Bind(l.handle, "clGetDeviceInfo", a.getDeviceInfo) && Bind(l.handle, "clCreateContext", a.createContext) &&
                Bind(l.handle, "clReleaseContext", a.releaseContext))
                l.api = a;
        }
    }
    return l.api.getPlatformIDs != nullptr ? &l.api : nullptr;
}

// Stops at the first zero byte, or after 256 bytes when there is none, so an unterminated name is
// not read past the buffer.
std::string Text(const char (&buffer)[256]) { return std::string(buffer, strnlen(buffer, sizeof buffer)); }

}  // namespace

bool IsOpenCLLibraryLoaded() {
    Loader& l = TheLoader();
    std::lock_guard<std::mutex> lock(l.mutex);
    // The handle is set even when a function is missing, so true here does not mean that Api()
    // gives a table.
    return l.handle != nullptr;
}

OpenCLDevice::~OpenCLDevice() {
    if (context_ != nullptr) {
        if (const OpenCLApi* api = Api()) api->releaseContext(context_);
    }
}

// With 2 matching devices on the first platform and 4 on the second, n = 3 is past the first,
// becomes 1 and picks devices[1] of the second.
void* OpenCLDevice::FindDevice(uint32_t n, uint32_t deviceType) {
    const OpenCLApi* api = Api();
    if (api == nullptr) return nullptr;
    cl_platform_id platforms[kMaxPlatforms] = {};
    cl_uint platformCount = 0;
    if (api->getPlatformIDs(kMaxPlatforms, platforms, &platformCount) != kClSuccess || platformCount == 0)
        return nullptr;
    const cl_uint searched = platformCount < kMaxPlatforms ? platformCount : kMaxPlatforms;
    for (cl_uint p = 0; p < searched; ++p) {
        cl_device_id devices[kMaxDevices] = {};
        cl_uint deviceCount = 0;
        const cl_int rc = api->getDeviceIDs(platforms[p], deviceType, kMaxDevices, devices, &deviceCount);
        // A platform without a device of the type does not end the search.
        if (rc == kClDeviceNotFound) continue;
        if (rc != kClSuccess) return nullptr;
        if (n >= deviceCount) {
            n -= deviceCount;
            continue;
        }
        // deviceCount is the number present and may exceed the 20 entries filled, so an n below it
        // can still lie outside the array.
        if (n >= kMaxDevices) return nullptr;
        char platformName[256] = {};
        char deviceName[256] = {};
        if (api->getPlatformInfo(platforms[p], kClPlatformName, sizeof platformName, platformName, nullptr) !=
                kClSuccess ||
            api->getDeviceInfo(devices[n], kClDeviceName, sizeof deviceName, deviceName, nullptr) != kClSuccess)
            return nullptr;
        platformName_ = Text(platformName);
        deviceName_ = Text(deviceName);
        return devices[n];
    }
    return nullptr;
}

bool OpenCLDevice::SelectDevice(uint32_t index) {
    // When nothing is found, the earlier device, context and names stay as they were.
    void* device = FindDevice(index, deviceType_);
    if (device == nullptr) return false;
    deviceId_ = device;
    deviceIndex_ = index;
    return !CreateContext();
}

bool OpenCLDevice::SelectGPUDevice(uint32_t index) {
    deviceType_ = kDeviceTypeGPU;
    return SelectDevice(index);
}

bool OpenCLDevice::SelectCPUDevice(uint32_t index) {
    deviceType_ = kDeviceTypeCPU;
    return SelectDevice(index);
}

bool OpenCLDevice::CreateContext() {
    const OpenCLApi* api = Api();
    if (deviceId_ == nullptr || api == nullptr) return true;
    if (context_ != nullptr) {
        // The old context goes first; if creation then fails, the object holds neither context nor
        // device, and the index becomes 0xFFFFFFFF.
        api->releaseContext(context_);
        context_ = nullptr;
    }
    cl_int error = kClSuccess;
    cl_device_id device = deviceId_;
    cl_context context = api->createContext(nullptr, 1, &device, nullptr, nullptr, &error);
    if (error != kClSuccess || context == nullptr) {
        if (context != nullptr) api->releaseContext(context);
        deviceId_ = nullptr;
        deviceIndex_ = 0xFFFFFFFF;
        return true;
    }
    context_ = context;
    return false;
}
