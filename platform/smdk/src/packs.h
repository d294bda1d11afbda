#pragma once
// Partition packs, primer packs and index table segments.

#include <map>

#include "klv.h"
#include "smdk/handlers.h"

namespace smdk::detail {

PartitionPack DecodePartitionPack(const Bytes& value, uint64_t offset);

// Local tag -> UL.
using Primer = std::map<uint16_t, UL>;
Primer DecodePrimer(const Bytes& value, uint64_t offset);

IndexTableSegment DecodeIndexSegment(const Bytes& value, uint64_t offset);

}  // namespace smdk::detail
