// Preference order of ResolveResampleScanline.
#include "tinctor/kernels/resample.h"

namespace Tinctor {

ResampleScanlineFn SelectResampleScanline(const std::uint8_t* f) {
  // The AVX2 variant fuses its taps: it needs "FMA" besides "AVX2".
  if (f[kCpuAVX2] && f[kCpuFMA]) return &ResampleScanline_AVX2_FMA3;
  if (f[kCpuFMA4]) return &ResampleScanline_AVX_FMA4;
  if (f[kCpuAVX]) return &ResampleScanline_AVX;
  if (f[kCpuSSE41]) return &ResampleScanline_SSE41;
  return &ResampleScanline_SSE2;
}

}  // namespace Tinctor
