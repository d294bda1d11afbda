// Unpacked per-channel audio of the frames of one host audio request, kept
// until every channel of every frame has been delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include <boost/thread/mutex.hpp>

#include "F65EssenceBuffer.h"
#include "ReaderMemory.h"

// One frame's float samples, one buffer per channel in channel order.
struct F65AudioFrameRecord {
    uint64_t frame = 0;
    std::vector<F65EssenceBuffer> channels;
};

// Rows (frames) x columns (channels) of delivered marks, one block per row.
class F65DeliveredMap {
public:
    F65DeliveredMap() = default;
    ~F65DeliveredMap() { Free(); }
    F65DeliveredMap(const F65DeliveredMap&) = delete;
    F65DeliveredMap& operator=(const F65DeliveredMap&) = delete;

    bool Allocate(uint32_t rows, uint32_t columns);
    void Free();
    bool IsAllocated() const { return allocated_ != 0; }
    bool Mark(uint64_t row, uint32_t column);
    bool AllMarked() const;

private:
    uint8_t** rows_ = nullptr;
    uint32_t rowCount_ = 0;
    uint32_t columnCount_ = 0;
    uint8_t allocated_ = 0;
};

struct F65AudioBlock {
    F65DeliveredMap delivered;
    std::map<uint64_t, F65AudioFrameRecord, std::less<uint64_t>,
             HostAllocator<std::pair<const uint64_t, F65AudioFrameRecord>>>
        frames;
    std::list<uint64_t, HostAllocator<uint64_t>> order;
    uint32_t frameLimit = 0;
};

class F65AudioBlockCache {
public:
    // Blocks kept at most, over all clips; creating one more evicts the oldest
    // block, so a host that never asks for every channel cannot grow the cache.
    static constexpr uint32_t kMaxBlocks = 16;

    static F65AudioBlockCache& Instance();

    bool Insert(uint32_t clipId, uint64_t frame, uint64_t startFrame, const F65AudioFrameRecord& record,
                uint32_t frameLimit, uint32_t channelCount);
    bool Lookup(uint32_t clipId, uint64_t frame, uint64_t startFrame, uint32_t channel,
                F65EssenceBuffer& buffer);
    bool HasBlock(uint32_t clipId, uint64_t startFrame);
    void MarkDelivered(uint32_t clipId, uint64_t startFrame, uint64_t frameOffset, uint32_t channel);
    bool IsComplete(uint32_t clipId, uint64_t startFrame);
    void RemoveBlock(uint32_t clipId, uint64_t startFrame);

    // Blocks held now (all clips).
    size_t BlockCount();

private:
    using BlockMap = std::map<uint64_t, F65AudioBlock, std::less<uint64_t>,
                              HostAllocator<std::pair<const uint64_t, F65AudioBlock>>>;
    using ClipMap = std::map<uint32_t, BlockMap, std::less<uint32_t>,
                             HostAllocator<std::pair<const uint32_t, BlockMap>>>;
    using BlockKey = std::pair<uint32_t, uint64_t>;

    F65AudioBlock* Find(uint32_t clipId, uint64_t startFrame);
    void EraseLocked(uint32_t clipId, uint64_t startFrame);

    boost::mutex mutex_;
    ClipMap clips_;
    std::list<BlockKey, HostAllocator<BlockKey>> created_;  // oldest first
};
