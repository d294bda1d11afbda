// The general sampling: every destination pixel a normalised sum of cubic
// taps around its source position, through the vector row kernel where
// the rows allow it.
#include <cmath>
#include <memory>
#include <new>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/reframing/MvWarpUtils.h"
#include "warp_internal.h"

using Tinctor::CMvComplexFrameBuffer;

namespace MvWarpDetail {
namespace {

// An empty type used purely as a template argument, so that this file gets its own instantiation
// of the kernel resolver.
struct SWarpKernelTag {};
using Kernel = Tinctor::ResolveResampleScanline<SWarpKernelTag>::ResampleScanline;

// Memory from the aligned operator new[] must go back through the aligned operator delete[] with
// the same 128; the default deleter of unique_ptr would not do that.
struct SFreeAligned {
  void operator()(void* p) const { ::operator delete[](p, std::align_val_t(128)); }
};

bool IsFloatRgba(const SFrameBufferFormat& f) {
  return f.type == kFrameTypeRGBA && f.precision == kPrecision32Float && f.channelOrder == kChannelOrderRGB &&
         !f.bigEndian;
}

// Signed distance from row j to row j + 1, so row 0 plus j steps reaches any row in either storage
// order.
i64 RowStep(const CMvComplexFrameBuffer& fb) {
  const i64 stride = fb.GetLineStride();
  return fb.IsTopToBottom() ? stride : -stride;
}

// The general sampling; `separable` lets an axis-aligned sampling matrix
// take the separable organisation instead of the row loop.
void Sample(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2], CMvFrameBuffer* destination,
            Tinctor::ResampleScanlineFn kernel, bool separable) {
  // These own only what this call creates. src and dst point either at the caller's buffers or
  // into these, so they must outlive the row loop.
  std::unique_ptr<CMvComplexFrameBuffer> srcWrap, dstWrap, srcCopy;
  CMvComplexFrameBuffer* src;
  if (source->IsKindOf(CMvComplexFrameBuffer::ClassTypeId())) {
    src = static_cast<CMvComplexFrameBuffer*>(source);
  } else {
    srcWrap.reset(new (std::nothrow) CMvComplexFrameBuffer(*source));
    if (!srcWrap) return;
    src = srcWrap.get();
  }
  CMvComplexFrameBuffer* dst;
  if (destination->IsKindOf(CMvComplexFrameBuffer::ClassTypeId())) {
    dst = static_cast<CMvComplexFrameBuffer*>(destination);
  } else {
    dstWrap.reset(new (std::nothrow) CMvComplexFrameBuffer(*destination));
    if (!dstWrap) return;
    dst = dstWrap.get();
  }
  const u32 ws = src->GetWidth(), hs = src->GetHeight(), wd = dst->GetWidth(), hd = dst->GetHeight();
  if (wd == 0 || hd == 0) return;

  // Memory is sampled only in the one layout the taps read; any other
  // source is read through a float RGBA copy.
  if (!IsFloatRgba(src->GetFormat()) && ws && hs) {
    srcCopy.reset(CMvComplexFrameBuffer::Create(
        ws, hs, SFrameBufferFormat(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true)));
    if (!srcCopy || !src->ConvertInto(*srcCopy)) return;
    src = srcCopy.get();
  }

  // Rows in place when the destination is float RGBA, else through a buffer
  // of whole 128-byte groups.
  const bool inPlace = dst->GetLineStride() % 16 == 0 && IsFloatRgba(dst->GetFormat());
  u8** dstRows = nullptr;
  i64 dstStep = 0;
  std::unique_ptr<float[], SFreeAligned> rowBuffer;
  if (inPlace) {
    dstRows = dst->GetRows();
    if (!dstRows) return;
    dstStep = RowStep(*dst);
  } else {
    // Rounded up to a multiple of 128: a width of 10 needs 160 bytes and gets 287 / 128 * 128 =
    // 256.
    const u64 bytes = (u64(wd) * 16 + 127) / 128 * 128;
    rowBuffer.reset(static_cast<float*>(::operator new[](bytes, std::align_val_t(128), std::nothrow)));
    if (!rowBuffer) return;
  }

  alignas(32) SFootprint fp;
  CMv3x3Matrix a;
  SamplingMatrix(t, ws, hs, wd, hd, offset, a);
  bool finite = MeasureFootprint(t, fp);
  for (double e : a.m) finite = finite && std::isfinite(e);
  const u8* srcData = (ws && hs && src->GetConstRows()) ? src->GetConstRows()[0] : nullptr;
  const i64 srcStep = RowStep(*src);
  // Through the buffer every row shares the same memory, so finish(j) has to write it out before
  // the next row is filled.
  auto rowStart = [&](u32 j) -> float* {
    return inPlace ? reinterpret_cast<float*>(dstRows[0] + i64(j) * dstStep) : rowBuffer.get();
  };
  auto finish = [&](u32 j) {
    if (!inPlace) dst->WriteSpanFloat(j, 0, wd, rowBuffer.get(), false);
  };
  if (!finite || !srcData) {
    // Nothing to sample from: transparent black.
    for (u32 j = 0; j < hd; ++j) {
      float* row = rowStart(j);
      for (u64 i = 0; i < u64(wd) * 4; ++i) row[i] = 0.0f;
      finish(j);
    }
    return;
  }

  // a0 and a1 move the source position per destination pixel, a3 and a4 per destination row; m[6]
  // and m[7] give the position of the first pixel.
  const float a0 = static_cast<float>(a.m[0]), a1 = static_cast<float>(a.m[1]);
  const float a3 = static_cast<float>(a.m[3]), a4 = static_cast<float>(a.m[4]);
  float rowX = static_cast<float>(a.m[6]), rowY = static_cast<float>(a.m[7]);
  const u32 nx = TapsFor(rowX, fp.rx), ny = TapsFor(rowY, fp.ry);
  // With a1 and a3 zero, x depends on the column alone and y on the row alone. A false return has
  // written nothing, so the row loop below can still do the whole image.
  if (separable && a1 == 0.0f && a3 == 0.0f &&
      SeparableRows(fp, srcData, srcStep, ws, hs, wd, hd, nx, ny, rowX, rowY, a0, a4, rowStart, finish))
    return;

  // An aligned first row and a step divisible by 16 keep every source row aligned. Destination
  // rows are tested one by one in the loop, and a row that fails takes the scalar path.
  const bool vectorRows = kernel && dst->GetLineStride() % 128 == 0 && wd >= 16 && MvWarpUtils::IsAligned16(srcData) &&
                          srcStep % 16 == 0;
  alignas(32) Tinctor::SScanlineResampleParams p{};
  if (vectorRows) {
    // Size, tap counts, origin and scale hold for the whole image; the loop renews only the row's
    // position and step.
    Tinctor::SetScanlineResampleSource(p, ws, hs, static_cast<std::int32_t>(srcStep), nx, ny);
    p.xOrigin = -fp.rx;
    p.yOrigin = -fp.ry;
    p.xScale = fp.kx;
    p.yScale = fp.ky;
  }
  // The position is accumulated in single precision, just as SeparableRows walks its axes, so both
  // organisations visit the same positions.
  for (u32 j = 0; j < hd; ++j, rowX += a3, rowY += a4) {
    float* row = rowStart(j);
    if (vectorRows && MvWarpUtils::IsAligned16(row)) {
      Tinctor::SetScanlineResampleRow(p, rowX, rowY, a0, a1);
      kernel(fp.table, row, row + u64(wd) * 4, &p, srcData);
    } else {
      ScalarRow(fp, srcData, srcStep, ws, hs, nx, ny, rowX, rowY, a0, a1, row, wd);
    }
    finish(j);
  }
}

}  // namespace

Tinctor::ResampleScanlineFn BoundKernel() { return Kernel::Bind(); }

// Passes false for separable, so even an axis-aligned transformation runs through the row loop
// with the kernel given.
void GeneralWarp(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2],
                 CMvFrameBuffer* destination, Tinctor::ResampleScanlineFn kernel) {
  Sample(t, source, offset, destination, kernel, false);
}

void SampleGeneral(const CMv2DTransformation& t, CMvFrameBuffer* source, const i32 offset[2],
                   CMvFrameBuffer* destination) {
  Sample(t, source, offset, destination, BoundKernel(), true);
}

}  // namespace MvWarpDetail
