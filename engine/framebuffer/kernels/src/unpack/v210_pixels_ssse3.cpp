/*
 * Returns the streaming or the plain V210 row function, as asked.
 */
#include "v210_pixels_body.inc"

namespace fastfb {
V210PixelsFn V210PixelKernel_SSSE3(bool streaming) { return streaming ? V210PixelsStream : V210PixelsPlain; }
}  // namespace fastfb
