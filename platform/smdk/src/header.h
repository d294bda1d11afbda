#pragma once
// Header metadata: local sets into an object graph.

#include <memory>

#include "klv.h"
#include "packs.h"

namespace smdk::detail {

// Parses the sets in [begin, end) (the primer already read) and returns the
// root: the Preface or, without one, the first set nothing references.
std::shared_ptr<MetadataRoot> ParseHeaderSets(const Bytes& region, uint64_t regionOffset,
                                              uint64_t setsBegin, const Primer& primer);

}  // namespace smdk::detail
