// Processor count.
#pragma once

#include <cstdint>

namespace mvos {

// Online processors, at least 1.
std::uint32_t ProcessorCount();

}  // namespace mvos
