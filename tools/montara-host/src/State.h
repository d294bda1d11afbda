// Private state of the simulated host, shared by Host and the suite functions.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/Host.h"

namespace hostsim {

inline constexpr size_t kTableSlots = 16;
using Table = std::array<void*, kTableSlots>;

enum TableId : int {
    kTabMemory,
    kTabUtility,
    kTabBasic,
    kTabAppInfo,
    kTabCreator,
    kTabMPix,
    kTabMPix2,
    kTabString,
    kTabTime,
    kTabFileManager,
    kTabAudio,
    kTabMPixCache,
    kTabMemoryManager,
    kTabCount
};

// Name and version of each table, in TableId order.
extern const hostapi::SuiteId kTableIds[kTabCount];

struct FailRule {
    FailWhen when;
    uint64_t k;
    int32_t code;
};

struct FrameData {
    uint32_t format = 0;
    hostapi::HostRect bounds{};
    int32_t rowBytes = 0;
    uint64_t size = 0;
    uint64_t alloc = 0;  // bytes behind mem: pixels, guard, rounded to 64
    uint8_t* mem = nullptr;
};

// Buffers of disposed frames, kept for the next frame of the same allocation size as an
// editor's frame cache does: a fresh 4K buffer costs ~100 MB of page faults every frame.
struct FrameCache {
    struct Entry {
        uint64_t bytes;
        uint8_t* mem;
    };
    std::vector<Entry> free;  // oldest first
    uint64_t bytes = 0;
    size_t maxBuffers = kDefaultFrameCacheBuffers;
    uint64_t maxBytes = kDefaultFrameCacheBytes;
};

struct Host::State {
    mutable std::mutex mu;

    uint32_t major = 9;
    uint32_t minor = 0;
    int64_t ticks = kDefaultTicksPerSecond;
    uint32_t rowPadding = 0;
    bool framePoison = true;
    std::atomic<uint64_t> frameSuiteCpuNs{0};
    bool mainWindow = true;

    Counters counters;
    std::map<SlotKey, FailRule> rules;
    std::map<std::string, int32_t> acquireFailures;

    std::map<uint64_t, FrameData> frames;
    uint64_t nextFrame = 1;
    FrameCache frameCache;
    std::map<uint64_t, std::string> strings;
    uint64_t nextString = 1;
    std::map<void*, uint32_t> blocks;  // live blocks of the memory table
    std::map<uint32_t, void*> settings; // per clip, owned by the host
    std::map<std::string, uint32_t> clipIds;
    std::map<std::string, uint64_t> fileValues;
    uint32_t nextClip = kFirstClipId;
    std::map<uint32_t, int> openRecords;
    std::optional<zelcore::HostError> lastError;
    std::function<void(const std::string&)> trace;

    Table tables[kTabCount];
    PoisonBuffer suitesRecord{hostapi::rec::SuitesRecord::kMinSize};

    // Counts the call; true (with the injected code) when this call must fail.
    bool Enter(TableId table, uint32_t slot, int32_t* code);
    void Fault(std::string text);  // with mu held
};

// The state of the current host; aborts when there is none.
Host::State& CurrentState();
// Builds the tables: traps everywhere, then the offered slots.
void BuildTables(Host::State& s);
// Frees a frame (module or host side); checks its guard bytes and keeps its buffer.
int32_t DisposeFrameData(Host::State& s, uint64_t handle, const char* who);
// With mu held: a cached buffer of exactly `bytes` (the most recently kept), or null.
uint8_t* TakeFrameBuffer(Host::State& s, uint64_t bytes);
// With mu held: keeps the buffer; returns what the bounds push out, to free without mu.
std::vector<FrameCache::Entry> KeepFrameBuffer(Host::State& s, uint8_t* mem, uint64_t bytes);
// With mu held: takes the oldest buffers out until the cache is within its bounds.
std::vector<FrameCache::Entry> TrimFrameCache(FrameCache& cache);
// Frees a frame buffer the cache no longer holds.
void FreeFrameBuffer(const FrameCache::Entry& e);

}  // namespace hostsim
