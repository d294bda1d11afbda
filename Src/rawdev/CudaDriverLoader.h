// Binds the CUDA driver's entry points by name. Nothing in the module calls it; there is
// no driver on this platform, so it answers 999 there.
#pragma once

#include <cstdint>

inline constexpr int32_t kCudaLoaderMissing = 999;

// Opens the driver library into *module; 0, or 999 when it cannot be opened.
int32_t LoadCudaDriverLibrary(void** module);
// 0 when every needed entry point was bound, 999 for a missing library or entry point,
// else the error of cuInit or cuDriverGetVersion.
int32_t LoadCudaDriverEntryPoints(uint32_t initFlags, int32_t apiVersion);

// The address bound for an entry point at the last load, or null.
void* CudaDriverEntryPoint(const char* name);
