/*
 * Stores unpacked audio in blocks found by clip id and start frame, and records which frame and
 * channel pairs of each block were delivered. Insert creates a block on demand, evicting old ones,
 * and sizes its delivery table. Lookup then hands out channel buffers, MarkDelivered ticks cells,
 * and IsComplete tells when RemoveBlock may follow. Each public cache method takes mutex_, while
 * Find and EraseLocked rely on the caller holding it. clips_ and created_ must describe the same
 * set of blocks.
 */
#include "F65AudioBlockCache.h"

#include <algorithm>
#include <cstring>
#include <new>

bool F65DeliveredMap::Allocate(uint32_t rows, uint32_t columns) {
    Free();
    // Computed in 64 bits because the host allocator takes a 32-bit size. With 8-byte pointers,
    // 536870912 rows need 4294967296 bytes and are refused rather than wrapping to 0.
    const uint64_t tableBytes = static_cast<uint64_t>(rows) * sizeof(uint8_t*);
    if (tableBytes > UINT32_MAX) return false;
    uint8_t** table = nullptr;
    if (rows != 0) {
        table = static_cast<uint8_t**>(HostSuites::Allocate(static_cast<uint32_t>(tableBytes)));
        if (table == nullptr) return false;
        for (uint32_t r = 0; r < rows; ++r) {
            table[r] = static_cast<uint8_t*>(HostSuites::Allocate(columns));
            // A null row is a failure only when it should hold something. The members are still
            // empty here, so the rows made so far are released by hand.
            if (table[r] == nullptr && columns != 0) {
                for (uint32_t k = 0; k < r; ++k) HostSuites::Free(table[k]);
                HostSuites::Free(table);
                return false;
            }
            if (columns != 0) std::memset(table[r], 0, columns);
        }
    }
    rows_ = table;
    rowCount_ = rows;
    columnCount_ = columns;
    allocated_ = 1;
    return true;
}

void F65DeliveredMap::Free() {
    if (rows_ != nullptr) {
        for (uint32_t r = 0; r < rowCount_; ++r) HostSuites::Free(rows_[r]);
        HostSuites::Free(rows_);
    }
    rows_ = nullptr;
    rowCount_ = columnCount_ = 0;
    allocated_ = 0;
}

bool F65DeliveredMap::Mark(uint64_t row, uint32_t column) {
    if (!allocated_ || row >= rowCount_ || column >= columnCount_) return false;
    rows_[row][column] = 1;
    return true;
}

bool F65DeliveredMap::AllMarked() const {
    for (uint32_t r = 0; r < rowCount_; ++r)
        for (uint32_t c = 0; c < columnCount_; ++c)
            if (rows_[r][c] != 1) return false;
    return true;
}

F65AudioBlock* F65AudioBlockCache::Find(uint32_t clipId, uint64_t startFrame) {
    const auto clip = clips_.find(clipId);
    if (clip == clips_.end()) return nullptr;
    const auto block = clip->second.find(startFrame);
    return block == clip->second.end() ? nullptr : &block->second;
}

void F65AudioBlockCache::EraseLocked(uint32_t clipId, uint64_t startFrame) {
    const auto clip = clips_.find(clipId);
    if (clip == clips_.end()) return;
    const auto block = clip->second.find(startFrame);
    if (block == clip->second.end()) return;
    block->second.delivered.Free();
    clip->second.erase(block);
    // Drops a clip's map with its last block, so finished clips leave no empty entries behind.
    if (clip->second.empty()) clips_.erase(clip);
    created_.remove(BlockKey(clipId, startFrame));
}

bool F65AudioBlockCache::Insert(uint32_t clipId, uint64_t frame, uint64_t startFrame,
                                const F65AudioFrameRecord& record, uint32_t frameLimit,
                                uint32_t channelCount) {
    boost::mutex::scoped_lock lock(mutex_);
    try {
        F65AudioBlock* block = Find(clipId, startFrame);
        if (block == nullptr) {
            // Each pass ends with one key fewer, because EraseLocked removes the evicted block's
            // key from created_.
            while (created_.size() >= kMaxBlocks) {
                const BlockKey oldest = created_.front();
                EraseLocked(oldest.first, oldest.second);
            }
            created_.push_back(BlockKey(clipId, startFrame));
            try {
                block = &clips_[clipId].try_emplace(startFrame).first->second;
            } catch (...) {
                // A key left without its block would stall the eviction loop: EraseLocked returns
                // early for an unknown block and the list would never shrink.
                created_.pop_back();
                throw;
            }
        }
        // A frame that is already cached keeps its first record, and the call counts as a success.
        if (block->frames.count(frame) != 0) return true;
        block->frameLimit = frameLimit;
        // Evicts by insertion order, not by frame number. With a limit of 3 and frames 12, 10, 11
        // queued, adding 13 drops 12. Delivery marks are untouched.
        if (!block->order.empty() && block->order.size() >= frameLimit) {
            block->frames.erase(block->order.front());
            block->order.pop_front();
        }
        block->order.push_back(frame);
        try {
            block->frames[frame] = record;
        } catch (...) {
            block->order.pop_back();
            throw;
        }
        // The table keeps the dimensions of the insert that allocated it; later calls with other
        // limits do not resize it. On failure the record stays cached although the result is
        // false.
        if (!block->delivered.IsAllocated()) return block->delivered.Allocate(frameLimit, channelCount);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool F65AudioBlockCache::Lookup(uint32_t clipId, uint64_t frame, uint64_t startFrame, uint32_t channel,
                                F65EssenceBuffer& buffer) {
    boost::mutex::scoped_lock lock(mutex_);
    F65AudioBlock* block = Find(clipId, startFrame);
    if (block == nullptr) return false;
    const auto it = block->frames.find(frame);
    if (it == block->frames.end() || channel >= it->second.channels.size()) return false;
    // Where AssignFrom can share storage no samples are copied, and the caller's buffer keeps them
    // alive after the block is evicted.
    buffer.AssignFrom(it->second.channels[channel]);
    return true;
}

bool F65AudioBlockCache::HasBlock(uint32_t clipId, uint64_t startFrame) {
    boost::mutex::scoped_lock lock(mutex_);
    F65AudioBlock* block = Find(clipId, startFrame);
    return block != nullptr && block->delivered.IsAllocated();
}

void F65AudioBlockCache::MarkDelivered(uint32_t clipId, uint64_t startFrame, uint64_t frameOffset,
                                       uint32_t channel) {
    boost::mutex::scoped_lock lock(mutex_);
    // frameOffset is the row within the block, not an absolute frame number. An unknown block or
    // an out-of-range cell is silently ignored.
    if (F65AudioBlock* block = Find(clipId, startFrame)) block->delivered.Mark(frameOffset, channel);
}

bool F65AudioBlockCache::IsComplete(uint32_t clipId, uint64_t startFrame) {
    boost::mutex::scoped_lock lock(mutex_);
    F65AudioBlock* block = Find(clipId, startFrame);
    return block != nullptr && block->delivered.AllMarked();
}

void F65AudioBlockCache::RemoveBlock(uint32_t clipId, uint64_t startFrame) {
    boost::mutex::scoped_lock lock(mutex_);
    EraseLocked(clipId, startFrame);
}

size_t F65AudioBlockCache::BlockCount() {
    boost::mutex::scoped_lock lock(mutex_);
    return created_.size();
}
