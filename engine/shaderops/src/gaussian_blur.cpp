// Deriche's recursive Gaussian: a causal and an anti-causal second-order
// filter per line, summed; rows first, then columns from lines gathered
// into contiguous scratch so column filtering reads memory in order.
#include "tinctor/shaderops/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "run_memory.h"

namespace Tinctor {
namespace {

// y[i] = n0 x[i] + n1 x[i-1] - d1 y[i-1] - d2 y[i-2]; four zeros precede
// both lines.
void Forward(float* y, const float* x, std::int32_t n, const SMvBlurCoefficients& k) {
  // Must run upwards, since each output feeds the next two. At i = 0 the earlier terms read the
  // zeros in front, leaving y[0] = a0 x[0].
  for (std::int32_t i = 0; i < n; ++i) y[i] = k.a0 * x[i] + k.a1 * x[i - 1] - k.d1 * y[i - 1] - k.d2 * y[i - 2];
}

// y[i] = b1 x[i+1] + b2 x[i+2] - d1 y[i+1] - d2 y[i+2]; four zeros follow
// both lines.
void Backward(float* y, const float* x, std::int32_t n, const SMvBlurCoefficients& k) {
  // Runs downwards for the same reason, and y[n-1] is always 0. The sample x[i] itself is left out
  // because Forward already counts it, and the two results are added.
  for (std::int32_t i = n - 1; i >= 0; --i)
    y[i] = k.b1 * x[i + 1] + k.b2 * x[i + 2] - k.d1 * y[i + 1] - k.d2 * y[i + 2];
}

// Strides are in bytes and the product is 64-bit, so large images do not overflow the offset.
const float* Row(const float* base, std::int32_t stride, std::int32_t y) {
  return reinterpret_cast<const float*>(reinterpret_cast<const char*>(base) + std::int64_t{y} * stride);
}
float* Row(float* base, std::int32_t stride, std::int32_t y) {
  return reinterpret_cast<float*>(reinterpret_cast<char*>(base) + std::int64_t{y} * stride);
}

}  // namespace

SMvBlurCoefficients GaussianBlurCoefficients(double s) {
  const double e1 = std::exp(-1.26 / s), e2 = std::exp(-2.52 / s);
  const double c = std::cos(0.8448 / s), sn = std::sin(0.8448 / s);
  const double D = static_cast<float>(1 - 2 * c * e1 + e2);
  // The factor k scales the sum of both filters to a gain of one, so a constant area keeps its
  // value away from the borders. D is 1 + d1 + d2, the denominator both filters share at zero
  // frequency.
  const double k = 1 / (2 * (0.9629 * (1 - c * e1) / D + 1.942 * sn * e1 / D) - 0.9629);
  const double a0 = 0.9629 * k, a1 = (1.942 * k * sn - a0 * c) * e1;
  const double d1 = -2 * c * e1, d2 = e2;
  SMvBlurCoefficients r;
  r.a0 = static_cast<float>(a0);
  r.a1 = static_cast<float>(a1);
  r.d1 = static_cast<float>(d1);
  r.d2 = static_cast<float>(d2);
  // These make the backward response the mirror of the forward one without its centre: an impulse
  // gives a1 - d1 a0 one sample away on either side.
  r.b1 = static_cast<float>(a1 - d1 * a0);
  r.b2 = static_cast<float>(-d2 * a0);
  return r;
}

// An empty or null image counts as done; false means only that the scratch could not be allocated.
// Source and destination may be the same image, as each line is copied to scratch before its
// result is written.
bool GaussianBlur(const float* source, std::int32_t sourceStride, float* destination, std::int32_t destinationStride,
                  std::int32_t width, std::int32_t height, double sigma, std::int32_t directions) {
  if (!source || !destination || width <= 0 || height <= 0) return true;
  // Written as a negation so that NaN also ends here. Such a sigma means a plain copy, whatever
  // the directions.
  if (!(sigma > 0) || !std::isfinite(sigma)) {
    if (source == destination && sourceStride == destinationStride) return true;
    if (sourceStride == width * 4 && destinationStride == width * 4) {
      std::memmove(destination, source, std::size_t(width) * height * 4);
    } else {
      for (std::int32_t y = 0; y < height; ++y)
        std::memmove(Row(destination, destinationStride, y), Row(source, sourceStride, y), std::size_t(width) * 4);
    }
    return true;
  }
  const SMvBlurCoefficients k = GaussianBlurCoefficients(sigma);
  const std::int32_t n = std::max(width, height);
  // Causal line with 4 zeros before, anti-causal with 4 after, input with 4
  // on both sides.
  float* scratch = static_cast<float*>(ShaderRunAllocate((3 * std::size_t(n) + 16) * sizeof(float)));
  if (!scratch) return false;
  // For n = 100 the causal line takes floats 4 to 103, the anti-causal 104 to 203 with zeros to
  // 207, and the input 212 to 311 with zeros on both sides, ending at 316.
  float* causal = scratch + 4;
  float* anti = scratch + n + 4;
  float* input = scratch + 2 * std::size_t(n) + 8 + 4;
  // The trailing zeros sit at the line's length, not at n, so each pass sets them anew. Within a
  // pass the filters write only inside the line, and once is enough.
  auto zeroEdges = [&](std::int32_t len) {
    std::fill(causal - 4, causal, 0.0f);
    std::fill(anti + len, anti + len + 4, 0.0f);
    std::fill(input - 4, input, 0.0f);
    std::fill(input + len, input + len + 4, 0.0f);
  };
  if (directions & kBlurRows) {
    zeroEdges(width);
    for (std::int32_t y = 0; y < height; ++y) {
      std::memcpy(input, Row(source, sourceStride, y), std::size_t(width) * 4);
      Forward(causal, input, width, k);
      Backward(anti, input, width, k);
      float* out = Row(destination, destinationStride, y);
      for (std::int32_t i = 0; i < width; ++i) out[i] = causal[i] + anti[i];
    }
  }
  if (directions & kBlurColumns) {
    // After a row pass the columns must filter its result; on their own they read the source.
    const bool fromDestination = (directions & kBlurRows) != 0;
    const float* in = fromDestination ? destination : source;
    const std::int32_t inStride = fromDestination ? destinationStride : sourceStride;
    zeroEdges(height);
    for (std::int32_t x = 0; x < width; ++x) {
      for (std::int32_t y = 0; y < height; ++y) input[y] = Row(in, inStride, y)[x];
      Forward(causal, input, height, k);
      Backward(anti, input, height, k);
      for (std::int32_t y = 0; y < height; ++y) Row(destination, destinationStride, y)[x] = causal[y] + anti[y];
    }
  }
  ShaderRunFree(scratch);
  return true;
}

}  // namespace Tinctor
