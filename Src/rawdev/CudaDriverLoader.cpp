/*
 * Opens a CUDA driver library with dlopen and collects the addresses of its entry points in a map
 * keyed by exported name. One process-wide loader holds the handle, the map and the library
 * choice, and each public function locks its mutex for the whole call. A load initialises the
 * driver, asks its version, then binds the names which that version and the caller's interface
 * version call for. Lookups read only the map, so a load has to come first.
 */
#include "CudaDriverLoader.h"

#include "ModuleSeams.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The mutex guards every other member. The helpers below take the loader by reference and expect
// the caller to hold the lock already, since std::mutex cannot be locked twice by one thread.
struct CudaLoader {
    std::mutex mutex;
    std::string name = "libcuda.so.1";
    uint32_t choice = 0;  // the library choice last followed
    void* handle = nullptr;
    // Keyed by the exact exported name, suffix included: after a load with interface version 4000,
    // "cuCtxDestroy_v2" is found and "cuCtxDestroy" is not.
    std::map<std::string, void*> bound;
};

// A function-local static is built on first use, and its construction is thread-safe.
CudaLoader& TheLoader() {
    static CudaLoader loader;
    return loader;
}

// Required whatever the versions are: one missing name fails the load.
const std::vector<const char*> kAlways = {
    "cuDeviceGet", "cuDeviceGetCount", "cuDeviceGetName", "cuDeviceComputeCapability", "cuDeviceGetProperties",
    "cuDeviceGetAttribute", "cuCtxDestroy", "cuCtxAttach", "cuCtxDetach", "cuCtxPushCurrent", "cuCtxPopCurrent",
    "cuCtxGetDevice", "cuCtxSynchronize", "cuCtxSetLimit", "cuCtxGetCacheConfig", "cuCtxSetCacheConfig",
    "cuCtxGetApiVersion", "cuModuleLoad", "cuModuleLoadData", "cuModuleUnload", "cuModuleGetFunction",
    "cuModuleGetTexRef", "cuMemFreeHost", "cuMemHostAlloc", "cuFuncSetBlockShape", "cuFuncSetSharedSize",
    "cuFuncGetAttribute", "cuArrayDestroy", "cuTexRefCreate", "cuTexRefDestroy", "cuTexRefSetArray",
    "cuTexRefSetFormat", "cuTexRefSetAddressMode", "cuTexRefSetFilterMode", "cuTexRefSetFlags", "cuTexRefGetArray",
    "cuTexRefGetAddressMode", "cuTexRefGetFilterMode", "cuTexRefGetFormat", "cuTexRefGetFlags", "cuParamSetSize",
    "cuParamSeti", "cuParamSetf", "cuParamSetv", "cuParamSetTexRef", "cuLaunch", "cuLaunchGrid", "cuLaunchGridAsync",
    "cuEventCreate", "cuEventRecord", "cuEventQuery", "cuEventSynchronize", "cuEventDestroy", "cuEventElapsedTime",
    "cuStreamCreate", "cuStreamWaitEvent", "cuStreamAddCallback", "cuStreamQuery", "cuStreamSynchronize",
    "cuStreamDestroy"};
// Bound as name + "_v2" from interface version 4000.
const std::vector<std::string> kV2From4000 = {"cuCtxDestroy", "cuCtxPopCurrent", "cuCtxPushCurrent", "cuStreamDestroy",
                                              "cuEventDestroy"};
const std::vector<const char*> kDriver5000 = {"cuMipmappedArrayCreate", "cuMipmappedArrayDestroy",
                                              "cuMipmappedArrayGetLevel"};
const std::vector<const char*> kDriver4020 = {"cuFuncSetSharedMemConfig", "cuCtxGetSharedMemConfig",
                                              "cuCtxSetSharedMemConfig"};
const std::vector<const char*> kApi4010 = {"cuDeviceGetByPCIBusId", "cuDeviceGetPCIBusId", "cuIpcGetEventHandle",
                                           "cuIpcOpenEventHandle", "cuIpcGetMemHandle", "cuIpcOpenMemHandle",
                                           "cuIpcCloseMemHandle"};
// Plain below interface version 3020, else with "_v2".
const std::vector<const char*> kVersioned = {
    "cuDeviceTotalMem", "cuCtxCreate", "cuModuleGetGlobal", "cuMemGetInfo", "cuMemAlloc", "cuMemAllocPitch",
    "cuMemFree", "cuMemGetAddressRange", "cuMemAllocHost", "cuMemHostGetDevicePointer", "cuMemcpyHtoD",
    "cuMemcpyDtoH", "cuMemcpyDtoD", "cuMemcpyDtoA", "cuMemcpyAtoD", "cuMemcpyHtoA", "cuMemcpyAtoH", "cuMemcpyAtoA",
    "cuMemcpy2D", "cuMemcpy2DUnaligned", "cuMemcpy3D", "cuMemcpyHtoDAsync", "cuMemcpyDtoHAsync",
    "cuMemcpyHtoAAsync", "cuMemcpyAtoHAsync", "cuMemcpy2DAsync", "cuMemcpy3DAsync", "cuMemsetD8", "cuMemsetD16",
    "cuMemsetD32", "cuMemsetD2D8", "cuMemsetD2D16", "cuMemsetD2D32", "cuArrayCreate", "cuArrayGetDescriptor",
    "cuArray3DCreate", "cuArray3DGetDescriptor", "cuTexRefSetAddress"};
const std::vector<const char*> kDriver4000 = {"cuCtxSetCurrent", "cuCtxGetCurrent", "cuMemHostRegister",
                                              "cuMemHostUnregister", "cuMemcpy", "cuMemcpyPeer", "cuLaunchKernel"};
const std::vector<const char*> kDriver3010 = {"cuModuleGetSurfRef", "cuSurfRefSetArray", "cuSurfRefGetArray",
                                              "cuCtxSetLimit", "cuCtxGetLimit"};

// Binds one name; false when the library lacks it.
bool Bind(CudaLoader& l, const std::string& name) {
    // Needs an open handle, because dlsym treats a null one as a request for the default search
    // order.
    void* fn = dlsym(l.handle, name.c_str());
    if (fn == nullptr) return false;
    l.bound[name] = fn;
    return true;
}

// Stops at the first missing name; those bound before it stay in the map.
bool BindAll(CudaLoader& l, const std::vector<const char*>& names) {
    for (const char* n : names)
        if (!Bind(l, n)) return false;
    return true;
}

// The driver version decides which groups must exist, the interface version mostly which variant
// of a name is taken. With driver 4020 and interface 3010, the 4020, 4000, 3010, 3000, 2030 and
// 2010 driver groups are bound, but memory calls keep their plain names, such as "cuMemAlloc".
bool BindEntryPoints(CudaLoader& l, int32_t driver, int32_t api) {
    for (const char* n : kAlways) {
        std::string name = n;
        for (const std::string& v : kV2From4000)
            if (api >= 4000 && name == v) name += "_v2";
        if (!Bind(l, name)) return false;
    }
    if (driver >= 5000 && !BindAll(l, kDriver5000)) return false;
    if (driver >= 4020 && !BindAll(l, kDriver4020)) return false;
    if (api >= 4010 && !BindAll(l, kApi4010)) return false;
    for (const char* n : kVersioned) {
        const std::string name = api < 3020 ? std::string(n) : std::string(n) + "_v2";
        // Only the plain "cuDeviceTotalMem" may be absent; the load then goes on without an entry
        // for it.
        if (!Bind(l, name) && !(api < 3020 && name == "cuDeviceTotalMem")) return false;
    }
    if (api < 3020) {
        if (!Bind(l, "cuTexRefSetAddress2D") || !Bind(l, "cuTexRefGetAddress")) return false;
    } else {
        if (!Bind(l, "cuTexRefGetAddress_v2")) return false;
        // Three variants in all: plain below 3020, "_v2" from 3020 to 4009, "_v3" from 4010.
        if (!Bind(l, api >= 4010 ? "cuTexRefSetAddress2D_v3" : "cuTexRefSetAddress2D_v2")) return false;
    }
    if (driver >= 4000 && !BindAll(l, kDriver4000)) return false;
    if (driver >= 3010 && !BindAll(l, kDriver3010)) return false;
    if (driver >= 3000) {
        const std::vector<const char*> names = {
            "cuMemcpyDtoDAsync", "cuFuncSetCacheConfig", "cuGraphicsUnregisterResource",
            "cuGraphicsSubResourceGetMappedArray",
            api >= 3020 ? "cuGraphicsResourceGetMappedPointer_v2" : "cuGraphicsResourceGetMappedPointer",
            "cuGraphicsResourceSetMapFlags", "cuGraphicsMapResources", "cuGraphicsUnmapResources", "cuGetExportTable"};
        if (!BindAll(l, names)) return false;
    }
    if (driver >= 2030 && !BindAll(l, {"cuMemHostGetFlags", "cuGraphicsGLRegisterBuffer", "cuGraphicsGLRegisterImage"}))
        return false;
    // Two names here are also in the 2030 group. Binding them again just rewrites the same map
    // entry.
    if (driver >= 2010 && !BindAll(l, {"cuModuleLoadDataEx", "cuModuleLoadFatBinary",
                                       api >= 3020 ? "cuGLCtxCreate_v2" : "cuGLCtxCreate",
                                       "cuGraphicsGLRegisterBuffer", "cuGraphicsGLRegisterImage"}))
        return false;
    return true;
}

// A newly chosen library closes the one opened before.
void FollowChoice(CudaLoader& l) {
    std::string name;
    const uint32_t choice = rawdev::seam::CudaDriverLibraryChoice(name);
    // Only the number is compared, so a different name under an unchanged choice is not picked up.
    if (choice == l.choice) return;
    l.choice = choice;
    // Addresses from the old library must not outlive its handle, so the map is emptied before the
    // close. Addresses handed out earlier are no longer valid after this either.
    l.bound.clear();
    if (l.handle != nullptr) dlclose(l.handle);
    l.handle = nullptr;
    l.name = name.empty() ? "libcuda.so.1" : name;
}

int32_t OpenLocked(CudaLoader& l) {
    FollowChoice(l);
    // An open library is reused. After a failed open the handle stays null, so the next call tries
    // again.
    if (l.handle == nullptr) l.handle = dlopen(l.name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return l.handle != nullptr ? 0 : kCudaLoaderMissing;
}

}  // namespace

int32_t LoadCudaDriverLibrary(void** module) {
    CudaLoader& l = TheLoader();
    std::lock_guard<std::mutex> lock(l.mutex);
    const int32_t rc = OpenLocked(l);
    // Null when the open failed. The loader keeps the handle and closes it itself when the choice
    // changes, so the caller must not close it.
    if (module != nullptr) *module = l.handle;
    return rc;
}

int32_t LoadCudaDriverEntryPoints(uint32_t initFlags, int32_t apiVersion) {
    CudaLoader& l = TheLoader();
    std::lock_guard<std::mutex> lock(l.mutex);
    // Each load starts from an empty map. A load that fails midway leaves the names bound so far,
    // so a successful lookup does not prove that the load succeeded.
    l.bound.clear();
    if (OpenLocked(l) != 0) return kCudaLoaderMissing;
    if (!Bind(l, "cuInit")) return kCudaLoaderMissing;
    using InitFn = int32_t (*)(uint32_t);
    // A nonzero driver result is returned unchanged and ends the load before anything else is
    // bound.
    if (const int32_t rc = reinterpret_cast<InitFn>(l.bound["cuInit"])(initFlags)) return rc;
    // Stands when the library has no "cuDriverGetVersion": it is below every driver threshold, so
    // only the fixed and interface-dependent names are required.
    int32_t driver = 1000;
    if (Bind(l, "cuDriverGetVersion")) {
        using VersionFn = int32_t (*)(int32_t*);
        if (const int32_t rc = reinterpret_cast<VersionFn>(l.bound["cuDriverGetVersion"])(&driver)) return rc;
    }
    return BindEntryPoints(l, driver, apiVersion) ? 0 : kCudaLoaderMissing;
}

void* CudaDriverEntryPoint(const char* name) {
    CudaLoader& l = TheLoader();
    std::lock_guard<std::mutex> lock(l.mutex);
    // A changed choice empties the map here too, so lookups return null until the next load.
    FollowChoice(l);
    // A null name is replaced because a std::string cannot be built from a null pointer.
    auto it = l.bound.find(name != nullptr ? name : "");
    return it != l.bound.end() ? it->second : nullptr;
}
