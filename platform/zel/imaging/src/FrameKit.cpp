/*
 * Maps each internal BGRA format to the library format of equal channel width; anything else gives
 * Invalid.
 */
#include "imaging/FrameKit.h"

namespace FKT {

PXRPixelFormat BEPixelFormatToPXRPixelFormat(MBR::BEPixelFormat format) {
    switch (format) {
        case MBR::BGRA_8u: return B8G8R8X8;
        case MBR::BGRA_16u: return B16G16R16X16;
        case MBR::BGRA_32f: return B32G32R32X32F;
        default: return Invalid;
    }
}

}  // namespace FKT
