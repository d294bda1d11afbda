// Recursive (second-order IIR) Gaussian blur of one-channel float images:
// the cost per pixel does not depend on sigma.
#pragma once

#include <cstdint>

namespace Tinctor {

inline constexpr std::int32_t kBlurRows = 1;     // along each row
inline constexpr std::int32_t kBlurColumns = 2;  // along each column

// Strides in bytes; source and destination may be the same memory. A sigma
// that is not a positive finite number copies the image. False, with the
// destination unchanged, when the scratch lines cannot be had.
bool GaussianBlur(const float* source, std::int32_t sourceStride, float* destination, std::int32_t destinationStride,
                  std::int32_t width, std::int32_t height, double sigma, std::int32_t directions);

// The filter's single-precision coefficients for sigma > 0.
struct SMvBlurCoefficients {
  float a0, a1, b1, b2, d1, d2;
};
SMvBlurCoefficients GaussianBlurCoefficients(double sigma);

}  // namespace Tinctor
