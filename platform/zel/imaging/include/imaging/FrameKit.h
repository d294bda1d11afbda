/*
 * Declares the image library's pixel format codes and the mapping to them; PXR_Convert takes only
 * codes 10 and 12.
 */
#pragma once

#include <cstdint>

#include "imaging/MediaBedrock.h"

#define FKT_EXPORT __attribute__((visibility("default")))

namespace FKT {

// The image library's pixel formats.
enum PXRPixelFormat : std::int32_t {
    Invalid = 0,
    B8G8R8X8 = 10,
    B16G16R16X16 = 11,
    B32G32R32X32F = 12,
};

FKT_EXPORT PXRPixelFormat BEPixelFormatToPXRPixelFormat(MBR::BEPixelFormat format);

}  // namespace FKT
