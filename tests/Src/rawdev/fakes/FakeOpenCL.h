// Scripting interface of the fake OpenCL platform library (libFakeOpenCL.so).
#pragma once

#include <cstdint>

struct FakeClPlatform {
    uint32_t gpus = 0;
    uint32_t cpus = 0;
    int32_t deviceError = 0;  // answered by clGetDeviceIDs instead of the devices, when not 0
};

struct FakeClStats {
    uint32_t platformQueries = 0;
    uint32_t contextsCreated = 0;
    uint32_t contextsLive = 0;
};

// Platforms, in order; contextError, when not 0, makes clCreateContext fail with it.
using FakeClScriptFn = void (*)(const FakeClPlatform* platforms, uint32_t count, int32_t contextError);
using FakeClStatsFn = FakeClStats (*)();
