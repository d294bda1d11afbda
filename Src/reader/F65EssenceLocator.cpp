/*
 * Turns a frame and element number into a file offset and a size by arithmetic on one index table
 * segment and the partition list. An offset takes three steps: the position in the essence stream,
 * the partition that holds it, and the base that maps stream positions of that partition to file
 * positions. Both handlers are shared with whoever set them, and without the ones it needs a
 * lookup returns false. Output arguments are written only on success.
 */
#include "F65EssenceLocator.h"

#include "F65MXFIndexHandler.h"
#include "F65MXFStructureHandler.h"

void F65EssenceLocator::SetIndexHandler(std::shared_ptr<F65MXFIndexHandler> handler) {
    indexHandler_ = std::move(handler);
}

void F65EssenceLocator::SetStructureHandler(std::shared_ptr<F65MXFStructureHandler> handler) {
    structureHandler_ = std::move(handler);
}

void F65EssenceLocator::Clear() {
    structureHandler_.reset();
    indexHandler_.reset();
}

bool F65EssenceLocator::CheckPreconditions(int32_t element) const {
    // Exactly one segment is accepted, because the arithmetic applies a single edit unit size and
    // delta list to every frame.
    if (!indexHandler_ || indexHandler_->Segments().size() != 1) return false;
    const smdk::IndexTableSegment& segment = indexHandler_->Segments().front();
    // In an MXF index a byte count of 0 marks edit units of varying size, and GetStreamOffset
    // divides by this value.
    if (segment.EditUnitByteCount == 0) return false;
    return element >= 0 && static_cast<size_t>(element) < segment.DeltaEntries.size();
}

bool F65EssenceLocator::GetStreamOffset(uint64_t frame, int32_t element, uint64_t& streamOffset) const {
    if (!CheckPreconditions(element)) return false;
    const smdk::IndexTableSegment& segment = indexHandler_->Segments().front();
    const uint64_t unit = segment.EditUnitByteCount;
    // A frame number this far out cannot be in any file; refuse it rather than wrap.
    if (frame > (UINT64_MAX - UINT32_MAX) / unit) return false;
    // With a unit of 1000 bytes and a delta of 200, frame 3 lies at 200 + 3000 = 3200. The limit
    // above keeps UINT32_MAX in reserve so that adding the delta cannot wrap.
    streamOffset = segment.DeltaEntries[static_cast<size_t>(element)].ElementDelta + unit * frame;
    return true;
}

bool F65EssenceLocator::FindPartition(uint64_t streamOffset, uint64_t& index) const {
    if (!structureHandler_) return false;
    const auto& partitions = structureHandler_->Partitions();
    bool found = false;
    for (size_t i = 0; i < partitions.size(); ++i) {
        // A bodySID of 0 means no essence. The loop keeps the last match, so body offsets 0, 500
        // and 900 give index 1 for position 600; this relies on the list being in ascending stream
        // order.
        if (partitions[i].bodySID != 0 && partitions[i].bodyOffset <= streamOffset) {
            index = i;
            found = true;
        }
    }
    return found;
}

bool F65EssenceLocator::GetPartitionBase(uint64_t index, uint64_t& base) const {
    if (!structureHandler_ || index >= structureHandler_->Partitions().size()) return false;
    const F65PartitionRecord& p = structureHandler_->Partitions()[index];
    // Subtracting bodyOffset lets the caller simply add a stream position: 10000 + 200 + 0 + 300 -
    // 4000 = 6500, so position 4100 lands at 10600, 100 bytes into this partition's essence. If
    // the subtraction wraps, the later unsigned addition wraps it back.
    base = p.thisPartition + p.packLength + p.headerByteCount + p.indexByteCount - p.bodyOffset;
    return true;
}

bool F65EssenceLocator::GetElementOffset(uint64_t frame, int32_t element, uint64_t& offset) const {
    uint64_t s = 0, index = 0, base = 0;
    if (!GetStreamOffset(frame, element, s) || !FindPartition(s, index) || !GetPartitionBase(index, base))
        return false;
    offset = base + s;
    return true;
}

bool F65EssenceLocator::GetElementSize(uint64_t /*frame*/, int32_t element, uint32_t& size) const {
    if (!CheckPreconditions(element)) return false;
    const smdk::IndexTableSegment& segment = indexHandler_->Segments().front();
    const auto& deltas = segment.DeltaEntries;
    const size_t e = static_cast<size_t>(element);
    const uint32_t here = deltas[e].ElementDelta;
    // The last element runs to the end of the edit unit: deltas 0, 100 and 900 in a unit of 1000
    // give sizes 100, 800 and 100.
    const uint32_t next = e + 1 < deltas.size() ? deltas[e + 1].ElementDelta : segment.EditUnitByteCount;
    // Deltas out of order would wrap into a size near 4 GiB.
    if (next < here) return false;
    size = next - here;
    return true;
}
