// Frame and element number to the file offset and size of the element's KLV
// triplet, for one frame-wrapped container with a constant edit unit size.
// Element 1 is the picture, 2 to n + 1 the sound channels.
#pragma once

#include <cstdint>
#include <memory>

class F65MXFIndexHandler;
class F65MXFStructureHandler;
struct F65PartitionRecord;

class F65EssenceLocator {
public:
    void SetIndexHandler(std::shared_ptr<F65MXFIndexHandler> handler);
    void SetStructureHandler(std::shared_ptr<F65MXFStructureHandler> handler);
    void Clear();

    bool GetElementOffset(uint64_t frame, int32_t element, uint64_t& offset) const;
    bool GetElementSize(uint64_t frame, int32_t element, uint32_t& size) const;
    bool FindPartition(uint64_t streamOffset, uint64_t& index) const;

    // The parts of the two operations above on their own.
    bool CheckPreconditions(int32_t element) const;
    bool GetStreamOffset(uint64_t frame, int32_t element, uint64_t& streamOffset) const;
    bool GetPartitionBase(uint64_t index, uint64_t& base) const;

private:
    std::shared_ptr<F65MXFIndexHandler> indexHandler_;
    std::shared_ptr<F65MXFStructureHandler> structureHandler_;
};
