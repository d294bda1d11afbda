#pragma once

#include <cstdint>

#define MBR_EXPORT __attribute__((visibility("default")))

namespace MBR {

// The host's internal pixel formats.
enum BEPixelFormat : std::int32_t {
    Invalid = 0,
    BGRA_8u = 1,
    BGRA_16u = 2,
    BGRA_32f = 3,
};

// Host pixel format (four-character code, first character in the lowest byte) to internal format.
MBR_EXPORT BEPixelFormat SDKToBEPixelFormat(std::uint32_t hostFormat);

}  // namespace MBR
