// The module's one way to the host's suites: the suites record kept at imInit, the
// operations that acquire a suite, call one slot and release it again, and the
// module's non-throwing allocation pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/suites.h"

class HostSuites {
public:
    // Big enough for any "major.minor" pair of u32 values and the terminator.
    static constexpr size_t kVersionTextSize = 24;

    // imInit keeps the host's suites record here; it is never cleared.
    static void SetSuitesRecord(const void* record) noexcept;
    static const void* GetSuitesRecord() noexcept;

    // Non-throwing array allocation; null on exhaustion. Every record the module hands
    // to the host or keeps for itself comes from here.
    static void* Allocate(uint32_t bytes) noexcept;
    static void Free(void* block) noexcept;

    // The host's own memory function (suites record, memory table slot 0); null when
    // there is no record or the host has no memory.
    static void* HostAllocate(uint32_t bytes) noexcept;

    // "major.minor" of the host's version into buffer (size bytes, terminator included).
    // The text is cut to fit a smaller buffer, never overrun.
    static uint32_t GetHostVersionString(char* buffer, size_t size) noexcept;

    static uint32_t CreateMPix(hostapi::FrameHandle* frame, uint32_t accessMode, uint32_t format,
                               const hostapi::HostRect* bounds) noexcept;
    static uint32_t DisposeMPix(hostapi::FrameHandle frame) noexcept;
    static uint32_t GetMPixPixels(hostapi::FrameHandle frame, uint32_t accessMode, void** pixels) noexcept;
    static uint32_t GetMPixBounds(hostapi::FrameHandle frame, hostapi::HostRect* bounds) noexcept;
    static uint32_t GetMPixRowBytes(hostapi::FrameHandle frame, int32_t* rowBytes) noexcept;
    static uint32_t GetMPixSize(hostapi::FrameHandle frame, uint64_t* bytes) noexcept;

    // A new 8-bit (UTF-8) copy of text in memory from Allocate, owned by the caller.
    // On failure *narrow is null.
    static uint32_t ConvertPathToNarrow(const char16_t* text, char** narrow) noexcept;

    static uint32_t GetTicksPerSecond(int64_t* ticks) noexcept;

    // "Importer File Manager Suite": ask the host to refresh a file after its settings changed.
    static uint32_t RefreshFile(uint64_t fileValue) noexcept;

    // Acquire-only access for the suites that no selector calls. Each successful
    // AcquireSuite must be matched by one ReleaseSuite.
    static uint32_t AcquireSuite(const hostapi::SuiteId& suite, const void** table) noexcept;
    static uint32_t ReleaseSuite(const hostapi::SuiteId& suite) noexcept;

    // Calls fn(slot address) on a freshly acquired "Montara Audio Suite" (slots 4, 5, 6)
    // and releases the suite again; answers kSuiteUnavailable when it cannot be had.
    template <class Fn>
    static uint32_t CallAudioSuite(uint32_t slot, Fn&& fn) {
        const void* table = nullptr;
        if (AcquireSuite(hostapi::kAudioSuite, &table) != 0) return uint32_t(hostapi::kSuiteUnavailable);
        struct Releaser {
            ~Releaser() { ReleaseSuite(hostapi::kAudioSuite); }
        } releaser;
        return fn(hostapi::SlotOf<void*>(table, slot));
    }
};
