// The processor warp of frame buffers through a CMv2DTransformation: an
// inverse-mapping resampler with the cubic filter (its support widened when
// the image is reduced), the plain copy with an integer offset, the
// separable path for pure translations, the centring wrappers, and the
// family of resampling filters.
#pragma once

#include "tinctor/foundation/MvTypes.h"

class CMvFrameBuffer;
class CMv2DTransformation;

// f32 of the distance in source pixels; even, 0 outside the support.
using MvResampleFilterFn = float (*)(float x);

float ResampleFilterBox(float x);
float ResampleFilterTriangle(float x);
float ResampleFilterGaussian(float x);
float ResampleFilterBlackman(float x);
float ResampleFilterHermite(float x);
float ResampleFilterHermite092(float x);
float ResampleFilterCubic(float x);
float ResampleFilterCatmullRom(float x);
float ResampleFilterMitchell(float x);
float ResampleFilterLanczos3(float x);

// Index 0..9 as listed above; any other index gives the box. Stores the radius.
MvResampleFilterFn GetResampleFilter(u32 index, double* support);

// Destination pixel (c, r) is source pixel (c + ox, r + oy), transparent
// black where that pixel does not exist. False when a row buffer cannot be had.
bool CopyFrameBufferWithOffset(CMvFrameBuffer* source, const i32 offset[2], CMvFrameBuffer* destination);
bool CopyFrameBufferCentered(CMvFrameBuffer* source, CMvFrameBuffer* destination);

// Fills the whole destination: destination pixel (i, j) samples the source
// at the transformation's inverse of (i - Wd/2, j - Hd/2), moved by
// (ox + Wd/2, oy + Hd/2). Taps outside the source count as transparent black.
void WarpFrameBuffer(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2],
                     CMvFrameBuffer* destination);
// With offset ((Ws - Wd) / 2, (Hs - Hd) / 2), truncated toward zero.
void WarpFrameBufferCentered(const CMv2DTransformation& t, CMvFrameBuffer* source, CMvFrameBuffer* destination);
// The separable evaluation of the same cubic for a pure translation.
void TranslateFrameBufferBicubic(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2],
                                 CMvFrameBuffer* destination);

// Taps per axis are capped at this many: a reduction below 4 / kMaxWarpTaps
// (1/256) filters with a truncated support instead of running without end.
inline constexpr u32 kMaxWarpTaps = 1024;
