// Inside the warp module: the general sampling with its row kernel as an
// argument (the warp passes the bound variant; a null kernel runs the
// scalar loop everywhere), and the pieces the paths share.
#pragma once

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

// The variant the warp binds to on first use.
Tinctor::ResampleScanlineFn BoundKernel();

}  // namespace MvWarpDetail
