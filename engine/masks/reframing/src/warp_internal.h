// Inside the warp module: the general sampling with its row kernel as an
// argument (the warp passes the bound variant; a null kernel runs the
// scalar loop everywhere), and the pieces the paths share.
#pragma once

#include <cmath>
#include <functional>

#include "tinctor/foundation/MvTypes.h"
#include "tinctor/geometry/MvMatrix.h"
#include "tinctor/kernels/resample.h"

class CMvFrameBuffer;
class CMv2DTransformation;

namespace MvWarpDetail {

struct alignas(32) SFootprint {
  float table[1024];
  float rx, ry, kx, ky;
};

// translation(-Wd/2, -Hd/2) ; inverse ; translation(ox + Wd/2, oy + Hd/2).
void SamplingMatrix(const CMv2DTransformation& t, u32 ws, u32 hs, u32 wd, u32 hd, const i32 offset[2],
                    CMv3x3Matrix& a);
// False for a zero or non-finite scale or a non-finite inverse.
bool MeasureFootprint(const CMv2DTransformation& t, SFootprint& fp);
u32 TapsFor(float start, float radius);
void ScalarRow(const SFootprint& fp, const u8* src, i64 srcStep, u32 ws, u32 hs, u32 nx, u32 ny, float x, float y,
               float dx, float dy, float* out, u32 count);

void GeneralWarp(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2],
                 CMvFrameBuffer* destination, Tinctor::ResampleScanlineFn kernel);

// Floor to an int that stays far from the i32 ends (and 0 for NaN), so that
// window tests of a position far outside the source cannot overflow.
inline i32 FloorToInt(float v) {
  const float f = std::floor(v);
  if (!(f == f)) return 0;
  if (f < -1073741824.0f) return -1073741824;
  if (f > 1073741824.0f) return 1073741824;
  return static_cast<i32>(f);
}

inline float TableEntry(const float* table, float u) {
  const float a = std::fabs(u);
  return table[static_cast<u32>(a < 1023.0f ? a : 1023.0f)];
}

// The general sampling as the warp runs it: an axis-aligned transformation
// (no shear or turn in the sampling matrix) filters rows and columns
// separably with the scalar rule's taps and weights; any other takes the
// bound row kernel.
void SampleGeneral(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2],
                   CMvFrameBuffer* destination);

// The separable organisation of the general sampling for a sampling
// matrix with A1 = A3 = 0: the same taps and weights as ScalarRow, summed
// per axis. rowAt(j) gives destination row j to fill, done(j) is called
// after it. False (nothing written) when its tables cannot be had.
bool SeparableRows(const SFootprint& fp, const u8* src, i64 srcStep, u32 ws, u32 hs, u32 wd, u32 hd, u32 nx,
                   u32 ny, float x0, float y0, float dx, float dy, const std::function<float*(u32)>& rowAt,
                   const std::function<void(u32)>& done);

// The variant the warp binds to on first use.
Tinctor::ResampleScanlineFn BoundKernel();

}  // namespace MvWarpDetail
