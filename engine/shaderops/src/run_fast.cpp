// RunOnFastFrameBuffers: Run over the fast frame buffers' planes, through
// complex buffers that share them.
#include <memory>

#include "tinctor/foundation/MvString.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/shaderops/shader_executor.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

constexpr u32 kFloat = fastfb::kDepthFloat;
constexpr u32 kMosaicLayout = 15, kMosaicOrder = 33;
constexpr u32 kPackedLayout = 1, kRGBA = 1, kBGRA = 6;

bool IsMosaic(const CMvFastFrameBuffer& b) { return b.GetLayout() == kMosaicLayout && b.GetBayerPattern() != 0; }

// The working form of a buffer's kind: a float mosaic plane, or packed float RGBA.
bool ConvertToWorkingForm(CMvFastFrameBuffer& b, bool mosaic) {
  if (b.IsMirrored() && !b.Flip(0, 3)) return false;
  return mosaic ? b.ConvertFormat(kFloat, kMosaicLayout, kMosaicOrder, true)
                : b.ConvertFormat(kFloat, kPackedLayout, kRGBA, false);
}

struct FlagReset {
  std::uint8_t& flag;
  ~FlagReset() { flag = 0; }
};

}  // namespace

bool CMvCPUShaderExecutor::RunOnFastFrameBuffers(CMvFastFrameBuffer* destination, CMvFastFrameBuffer* source,
                                                 const CMvString* names, std::uint32_t count,
                                                 CMvShaderVariableScope* scope, bool noBlendIn, float opacityIn,
                                                 float* maskIn, std::int32_t alphaModeIn, std::int32_t maskModeIn,
                                                 std::uint8_t* passFlagsIn, std::int32_t passModeIn) {
  if (!destination || !source || !source->IsAllocated()) return false;
  // What Run would refuse before touching anything is refused here before
  // either buffer is converted or described.
  if (count > 5 || (count && !names)) return false;
  for (std::uint32_t i = 0; i < count; ++i)
    if (!FindShaderPass(names[i])) return false;
  if (count == 0) return true;

  const bool same = destination == source;
  const bool mosaic = IsMosaic(*source);
  std::unique_ptr<CMvComplexFrameBuffer> src;
  if (source->GetDepth() == kFloat && !source->IsMirrored() &&
      (mosaic || (!source->IsPlanar() && source->GetLayout() == kPackedLayout && source->GetChannelOrder() != kBGRA)))
    src.reset(source->ToComplexFrameBuffer(false));
  if (!src) {
    if (same) {
      if (!ConvertToWorkingForm(*source, mosaic)) return false;
      src.reset(source->ToComplexFrameBuffer(false));
    } else {
      // The wrapper keeps the converted planes after the clone is gone. A
      // clone that only converts shares the source's planes: the conversion
      // reads them and writes new ones (a mosaic here is not float, or it
      // would be read as it is); a mirrored one is turned in place, so copied.
      const bool share = !source->IsMirrored() &&
                         (mosaic || (source->GetLayout() == kPackedLayout && source->GetChannelOrder() == kRGBA &&
                                     !source->IsPlanar()));
      std::unique_ptr<CMvFastFrameBuffer> clone(source->Clone(share ? 2 : 1));
      if (!clone || !clone->IsAllocated() || !ConvertToWorkingForm(*clone, mosaic)) return false;
      src.reset(clone->ToComplexFrameBuffer(false));
    }
    if (!src) return false;
  }

  std::unique_ptr<CMvComplexFrameBuffer> dstWrap;
  CMvComplexFrameBuffer* dst = src.get();
  bool turned = false;
  if (!same) {
    const u32 w = source->GetWidth(), h = source->GetHeight();
    const u32 layout = mosaic ? kMosaicLayout : kPackedLayout, order = mosaic ? kMosaicOrder : kRGBA;
    // A mosaic develops into colour: a destination already described as
    // packed float RGBA of the same size keeps that description.
    const bool packedRGBA = !destination->IsPlanar() && destination->GetLayout() == kPackedLayout &&
                            destination->GetChannelOrder() == kRGBA;
    const bool kept = destination->IsPlanar() == mosaic && destination->GetLayout() == layout &&
                      destination->GetChannelOrder() == order;
    if (destination->GetState() == CMvFastFrameBuffer::kUnset || destination->GetWidth() != w ||
        destination->GetHeight() != h || destination->GetDepth() != kFloat || !(kept || (mosaic && packedRGBA)) ||
        destination->IsMirrored()) {
      if (!destination->Describe(w, h, mosaic, kFloat, layout, order, false, false)) return false;
    }
    if (mosaic && destination->GetLayout() == kMosaicLayout &&
        destination->GetBayerPattern() != source->GetBayerPattern() &&
        !destination->SetBayerPattern(source->GetBayerPattern()))
      return false;
    if (!destination->IsAllocated() && !destination->Allocate()) return false;
    // Run turns a bottom-up destination upright by its row order alone; the
    // buffer's own flag follows here, so the shared planes are never copied.
    if (destination->IsBottomUp()) {
      if (!destination->Flip(1, 0)) return false;
      turned = true;
    }
    dstWrap.reset(destination->ToComplexFrameBuffer(false));
    if (!dstWrap) {
      if (turned) destination->Flip(1, 0);
      return false;
    }
    dst = dstWrap.get();
  }

  fromFastFrameBuffers = 1;
  FlagReset reset{fromFastFrameBuffers};
  const bool ok = Run(dst, src.get(), names, count, scope, noBlendIn, opacityIn, maskIn, alphaModeIn, maskModeIn,
                      passFlagsIn, passModeIn);
  if (!ok && turned) destination->Flip(1, 0);
  return ok;
}

}  // namespace Tinctor
