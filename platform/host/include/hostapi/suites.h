// The host's suites: the suites record, the basic suite through which suites are
// acquired by name and version, and the slots of every suite the module calls.
#pragma once

#include <cstdint>

#include "hostapi/record.h"

namespace hostapi {

// Function tables are arrays of 8-byte function addresses; a slot is an index.
using FunctionTable = void* const*;

template <class Fn>
inline Fn SlotOf(const void* table, uint32_t slot) {
    void* p;
    std::memcpy(&p, static_cast<const uint8_t*>(table) + 8u * slot, sizeof p);
    return reinterpret_cast<Fn>(p);
}

// A host frame and a host string are opaque non-zero handles, never addresses.
using FrameHandle = uint64_t;
using StringHandle = uint64_t;

struct HostRect {
    int32_t left, top, right, bottom;
};

namespace rec::SuitesRecord {
inline constexpr Field<const void*> kMemory{4};    // memory-function table
inline constexpr Field<const void*> kUtility{28};  // utility-function table
inline constexpr FieldSpec kFields[] = {
    Spec("memory", kMemory, Dir::in),
    Spec("utility", kUtility, Dir::in),
};
inline constexpr uint32_t kMinSize = 36;
}  // namespace rec::SuitesRecord

extern "C" {
// Memory table.
inline constexpr uint32_t kMemoryAllocate = 0;
inline constexpr uint32_t kMemoryDispose = 1;
using MemoryAllocateFn = void* (*)(uint32_t bytes);
using MemoryDisposeFn = void (*)(void* block);

// Utility table: slot 7 (byte offset 56).
inline constexpr uint32_t kUtilityGetBasicSuite = 7;
using GetBasicSuiteFn = const void* (*)();

// Basic suite.
inline constexpr uint32_t kBasicAcquire = 0;
inline constexpr uint32_t kBasicRelease = 1;
using AcquireSuiteFn = int32_t (*)(const char* name, int32_t version, const void** suite);
using ReleaseSuiteFn = int32_t (*)(const char* name, int32_t version);

// "Corvana App Info Suite" 3
using AppInfoGetFn = int32_t (*)(uint32_t item, uint32_t* out2);
// "Montara MPix Creator Suite" 1
using MPixCreateFn = int32_t (*)(FrameHandle* frame, uint32_t accessMode, uint32_t format, const HostRect* bounds);
// "Montara MPix Suite" 1
using MPixDisposeFn = int32_t (*)(FrameHandle frame);
using MPixPixelsFn = int32_t (*)(FrameHandle frame, uint32_t accessMode, void** pixels);
using MPixBoundsFn = int32_t (*)(FrameHandle frame, HostRect* bounds);
using MPixRowBytesFn = int32_t (*)(FrameHandle frame, int32_t* rowBytes);
// "Montara MPix 2 Suite" 3
using MPixSizeFn = int32_t (*)(FrameHandle frame, uint64_t* bytes);
// "Corvana StringSuite" 1
using StringDisposeFn = int32_t (*)(const StringHandle* str);
using StringCopyToNarrowFn = int32_t (*)(const StringHandle* str, char* buffer, uint32_t* length);
using StringFromUTF16Fn = int32_t (*)(const char16_t* text, StringHandle* str);
// "Montara Time Suite" 1
using TicksPerSecondFn = int32_t (*)(int64_t* ticks);
// "Importer File Manager Suite" 4
using RefreshFileFn = int32_t (*)(uint64_t fileValue);
}

struct SuiteId {
    const char* name;
    int32_t version;
};

inline constexpr SuiteId kAppInfoSuite{"Corvana App Info Suite", 3};
inline constexpr SuiteId kMPixCreatorSuite{"Montara MPix Creator Suite", 1};
inline constexpr SuiteId kMPixSuite{"Montara MPix Suite", 1};
inline constexpr SuiteId kMPix2Suite{"Montara MPix 2 Suite", 3};
inline constexpr SuiteId kStringSuite{"Corvana StringSuite", 1};
inline constexpr SuiteId kTimeSuite{"Montara Time Suite", 1};
inline constexpr SuiteId kFileManagerSuite{"Importer File Manager Suite", 4};
// Named but not called on any selector path.
inline constexpr SuiteId kAudioSuite{"Montara Audio Suite", 1};
inline constexpr SuiteId kMPixCacheSuite{"Montara MPix Cache Suite", 6};
inline constexpr SuiteId kMemoryManagerSuite{"Montara Memory Manager Suite", 4};

// Slots.
inline constexpr uint32_t kAppInfoGet = 0;
inline constexpr uint32_t kAppInfoItemVersion = 1;
inline constexpr uint32_t kMPixCreate = 0;
inline constexpr uint32_t kMPixDispose = 0;
inline constexpr uint32_t kMPixPixels = 1;
inline constexpr uint32_t kMPixBounds = 2;
inline constexpr uint32_t kMPixRowBytes = 3;
inline constexpr uint32_t kMPixSize = 0;
inline constexpr uint32_t kStringDispose = 0;
inline constexpr uint32_t kStringCopyToNarrow = 2;
inline constexpr uint32_t kStringFromUTF16 = 3;
inline constexpr uint32_t kTicksPerSecond = 0;
inline constexpr uint32_t kRefreshFile = 1;
inline constexpr uint32_t kAudioSlots[] = {4, 5, 6};
inline constexpr uint32_t kMPixCacheSlots[] = {0, 1};

// Codes. The simulator's host answers with these; kSuiteUnavailable is never a host
// code but the module's own answer when a suite cannot be had.
inline constexpr int32_t kSuiteOk = 0;
inline constexpr int32_t kSuiteUnavailable = int32_t(0x80000000u);
inline constexpr int32_t kHostFailure = int32_t(0x80000001u);        // default injected code
inline constexpr int32_t kHostSuiteNotFound = int32_t(0x80000002u);  // unknown name or version
inline constexpr int32_t kHostBadArgument = int32_t(0x80000003u);
inline constexpr int32_t kHostOutOfMemory = int32_t(0x80000004u);
inline constexpr int32_t kStringBufferTooSmall = int32_t(0x800A0001u);
inline constexpr int32_t kStringInvalidUTF16 = int32_t(0x800A0002u);
// The suite cache's answer before it was initialised.
inline constexpr int32_t kSuiteCacheNoBasicSuite = 0x21416371;

// Host frames.
inline constexpr uint32_t kMaxFrameSide = 16384;
inline constexpr uint8_t kPoisonByte = 0xA5;

}  // namespace hostapi
