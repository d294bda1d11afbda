/*
 * Turns host four-character codes into internal formats by exact match, so letter case decides the
 * channel width.
 */
#include "imaging/MediaBedrock.h"

namespace MBR {

BEPixelFormat SDKToBEPixelFormat(std::uint32_t hostFormat) {
    switch (hostFormat) {
        case 0x78726762: return BGRA_8u;   // 'bgrx'
        case 0x78726742: return BGRA_16u;  // 'Bgrx'
        case 0x78724742: return BGRA_32f;  // 'BGrx'
        default: return Invalid;
    }
}

}  // namespace MBR
