#pragma once
// Test helpers: what an edit-unit read would deliver, with positions.

#include <cstdint>
#include <vector>

#include "smdk/reader.h"

namespace smdk::inspect {

struct ElementInfo {
  UL key;
  uint64_t keyOffset;    // file offset of the element's key
  uint64_t valueLength;
};

std::vector<ElementInfo> ListEditUnitElements(SMDKRandomReader& reader, int64_t position,
                                              uint32_t bodySID);

}  // namespace smdk::inspect
