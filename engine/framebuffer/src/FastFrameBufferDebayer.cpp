// Debayer of a fast frame buffer holding a mosaic: the passes by pattern and
// by how far the image will be reduced, the white-balance gains, the
// half-size split, all on a private copy that replaces the mosaic only at
// the end, so a failure leaves the mosaic as it was.
//
// The pattern names the colours of the picture as shown: the working copy
// is turned upright (rows and columns moved) before anything reads it, so
// the passes, the gains and the split all see the pixels the pattern
// describes, whatever the row order, the mirroring or the parity of the
// size.
#include <cstring>
#include <memory>
#include <mutex>

#include "os/os_memory.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/framebuffer/RecipeBuilders.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

namespace {

using Tinctor::SMvFastPassRun;
using Tinctor::SMvPassValue;

constexpr u32 kMosaicLayout = 15, kMosaicOrder = 33;

const char* const kPatternNames[5] = {"NONE", "GBRG", "BGGR", "RGGB", "GRBG"};

// Plane blocks of the debayer's working copy and development that their
// frame buffers let go, kept for the next debayer of about their size: a
// fresh 4096x2160 float RGBA plane faults in 141 MB, which took longer than
// the passes writing it. Two blocks and 1 GiB at most; never destroyed, as
// planes may outlive static objects.
class CPlaneBlocks {
 public:
  static CPlaneBlocks& Get() {
    static CPlaneBlocks* blocks = new CPlaneBlocks;
    return *blocks;
  }
  // A block of at least bytes bytes, below the 4/3 a frame buffer attaches;
  // reused says whether it held an earlier picture.
  void* Take(u64 bytes, u64& capacity, bool& reused) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      for (SBlock& b : m_blocks) {
        if (b.p && b.bytes >= bytes && b.bytes < u64(double(bytes) * 1.333)) {
          void* p = b.p;
          capacity = b.bytes;
          b = SBlock{};
          reused = true;
          return p;
        }
      }
    }
    void* p = AlignedAlloc(bytes);
    if (p && bytes >= (4u << 20)) mvos::AdviseLargePages(p, bytes);
    capacity = bytes;
    reused = false;
    return p;
  }
  // The newest blocks stay; the oldest goes when a third comes or the bytes
  // would pass the limit.
  void Give(void* p, u64 bytes) {
    constexpr u64 kLimit = u64{1} << 30;
    void* freed[2] = {nullptr, nullptr};
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (bytes > kLimit) {
        freed[0] = p;
      } else {
        if (m_blocks[0].p) freed[0] = m_blocks[0].p;
        m_blocks[0] = m_blocks[1];
        m_blocks[1] = SBlock{p, bytes};
        if (m_blocks[0].bytes + bytes > kLimit) freed[1] = m_blocks[0].p, m_blocks[0] = SBlock{};
      }
    }
    AlignedFree(freed[0]);
    AlignedFree(freed[1]);
  }

 private:
  struct SBlock {
    void* p = nullptr;
    u64 bytes = 0;
  };
  std::mutex m_lock;
  SBlock m_blocks[2];  // oldest first
};

class CRecycledPlane final : public Tinctor::CMvSharedBuffer {
 public:
  CRecycledPlane(void* p, u64 bytes) : CMvSharedBuffer(p, bytes, bytes) {}
  ~CRecycledPlane() override { CPlaneBlocks::Get().Give(block, capacity); }
};

// Allocates the described single-plane buffer over a recycled block when
// one fits. A reused block gets its row padding cleared, so that nothing of
// an earlier picture stays where the passes do not write.
bool AllocateRecycled(CMvFastFrameBuffer& b) {
  if (b.GetPlaneCount() != 1) return b.Allocate();
  u64 capacity = 0;
  bool reused = false;
  void* p = CPlaneBlocks::Get().Take(b.GetPlaneBytes(), capacity, reused);
  if (!p) return false;
  auto* plane = new (std::nothrow) CRecycledPlane(p, capacity);
  if (!plane) {
    CPlaneBlocks::Get().Give(p, capacity);
    return false;
  }
  const bool ok = b.AttachBuffers(plane, nullptr, nullptr, nullptr);
  plane->ReleaseReference();
  if (!ok) return false;
  const u64 row = u64(b.GetWidth()) * b.GetPixelBytes(), stride = b.GetLineStride();
  if (reused && stride > row)
    for (u32 y = 0; y < b.GetHeight(); ++y) std::memset(b.GetPlaneData(0) + y * stride + row, 0, stride - row);
  return true;
}

// The float mosaic of a working copy that shares the mosaic's plane, into a
// recycled block: the conversion ConvertDepth makes, row by row, reading the
// shared plane only.
bool ConvertToFloat(CMvFastFrameBuffer& work) {
  std::unique_ptr<CMvOpRecipe> recipe(fastfb::BuildConvertDepthRecipe(work.GetDepth(), fastfb::kDepthFloat, nullptr));
  if (!recipe) return false;
  std::unique_ptr<CMvFastFrameBuffer> previous(work.Redescribe(work.GetWidth(), work.GetHeight(), true,
                                                               fastfb::kDepthFloat, kMosaicLayout, kMosaicOrder,
                                                               work.IsBottomUp(), work.IsMirrored(), false));
  if (!previous || !AllocateRecycled(work)) return false;
  const u64 oldBytes = previous->GetBytesPerSample(), newBytes = work.GetBytesPerSample();
  const u64 oldUnits = previous->GetLineStride() / 16, newUnits = work.GetLineStride() / 16;
  const u32 count = newUnits * oldBytes < oldUnits * newBytes ? u32(newUnits * oldBytes / newBytes) : u32(oldUnits);
  for (u32 y = 0; y < work.GetHeight(); ++y)
    recipe->Apply(work.GetPlaneData(0) + u64(y) * work.GetLineStride(),
                  previous->GetPlaneData(0) + u64(y) * previous->GetLineStride(), count);
  return true;
}

// The two high-quality passes by pattern.
const char* const kHighQuality[5][2] = {{nullptr, nullptr},
                                        {"HQDeBayerGC", "HQDeBayerBR"},
                                        {"HQDeBayerCG", "HQDeBayerBR"},
                                        {"HQDeBayerCG", "HQDeBayerRB"},
                                        {"HQDeBayerGC", "HQDeBayerRB"}};

double Gain(const CMvPropertyList& wb, const CMvString& name) {
  const CMvValue* v = wb.FindValue(name);
  return v ? v->GetDouble(1.0) : 1.0;
}

// The gains of the top-left, top-right, bottom-left and bottom-right site of
// the 2 x 2 cell; false when all are one.
bool CellGains(const CMvPropertyList& wb, u32 pattern, double cell[4]) {
  const CMvValue* useClip = wb.FindValue("Internal.UseClipBayerWB");
  const CMvString prefix(useClip && useClip->GetBool(false) ? "Internal.Clip.BayerWB." : "Internal.Format.BayerWB.");
  const double r = Gain(wb, prefix + "Red"), g1 = Gain(wb, prefix + "Green1");
  const double g2 = Gain(wb, prefix + "Green2"), b = Gain(wb, prefix + "Blue");
  auto unit = [](double g) { return g >= 1.0 - 1e-9 && g <= 1.0 + 1e-9; };
  if (unit(r) && unit(g1) && unit(g2) && unit(b)) return false;
  const double sites[5][4] = {{1, 1, 1, 1}, {g1, b, r, g2}, {b, g1, g2, r}, {r, g1, g2, b}, {g1, r, b, g2}};
  for (u32 i = 0; i < 4; ++i) cell[i] = sites[pattern][i];
  return true;
}

bool Run(CMvFastFrameBuffer* destination, CMvFastFrameBuffer* source, const CMvString* passes, u32 count,
         const SMvPassValue* values = nullptr, size_t valueCount = 0) {
  SMvFastPassRun run;
  run.destination = destination;
  run.source = source;
  run.passes = passes;
  run.passCount = count;
  run.values = values;
  run.valueCount = valueCount;
  return Tinctor::RunFastPasses(run);
}

// Both target dimensions times factor (truncated) below the buffer's.
bool Below(float factor, u32 w, u32 h, u32 width, u32 height) {
  return u32(factor * float(w)) < width && u32(factor * float(h)) < height;
}

}  // namespace

bool CMvFastFrameBuffer::Debayer(const SScaleParameters* scale, const CMvPropertyList* whiteBalance,
                                 bool planarOutput, bool halfSizeOutput, bool skipArtifactRemoval) {
  if (m_state != kAllocated || (m_layout != 13 && m_layout != kMosaicLayout)) return false;
  if (m_bayerPattern == 0) return ConvertFormat(fastfb::kDepthFloat, 1, 1, false);
  const u32 pattern = m_bayerPattern;
  if (pattern > 4) return false;

  CMvString quality("HQ");
  bool artifacts = true;
  const bool half = scale && !scale->width.IsSet() && !scale->height.IsSet();
  if (scale && !half) {
    u32 w = 0, h = 0;
    scale->ComputeSize(m_width, m_height, &w, &h);
    if (Below(2.5f, w, h, m_width, m_height))
      quality = "LQ";
    else if (Below(1.5f, w, h, m_width, m_height))
      quality = "SQ";
    artifacts = quality == "HQ" && !Below(1.1f, w, h, m_width, m_height);
  }

  // The working copy: the mosaic plane alone, upright. A mosaic the passes
  // read as float is converted from its own plane into a new one, without a
  // copy of the samples first (the mosaic's plane is only read).
  const bool direct = m_layout == kMosaicLayout && !m_deferred && !half && m_depth != fastfb::kDepthFloat;
  std::unique_ptr<CMvFastFrameBuffer> work(Clone(direct ? 2 : 1));
  if (!work || !work->IsAllocated()) return false;
  if (direct && !ConvertToFloat(*work)) return false;
  if (m_layout != kMosaicLayout && !work->ConvertFormat(m_depth, kMosaicLayout, kMosaicOrder, true)) return false;
  if (work->GetBayerPattern() != pattern && !work->SetBayerPattern(pattern)) return false;
  if ((m_bottomUp || m_mirrored) && !work->Flip(m_bottomUp ? 3 : 0, m_mirrored ? 3 : 0)) return false;
  // The passes read float; converted here, once, rather than by each run.
  if (!half && work->GetDepth() != fastfb::kDepthFloat &&
      !work->ConvertFormat(fastfb::kDepthFloat, kMosaicLayout, kMosaicOrder, true))
    return false;

  double cell[4];
  if (whiteBalance && CellGains(*whiteBalance, pattern, cell)) {
    const SMvPassValue values[4] = {{"gain4.x", cell[0]}, {"gain4.y", cell[1]}, {"gain4.z", cell[2]},
                                    {"gain4.w", cell[3]}};
    const CMvString gain("RAWGain");
    if (!Run(work.get(), work.get(), &gain, 1, values, 4)) return false;
  }

  std::unique_ptr<CMvFastFrameBuffer> result(new (std::nothrow) CMvFastFrameBuffer());
  if (!result) return false;
  if (!half) {
    CMvString passes[2];
    u32 count = 1;
    if (quality == "HQ") {
      passes[0] = kHighQuality[pattern][0];
      passes[1] = kHighQuality[pattern][1];
      count = 2;
    } else {
      passes[0] = quality + "DeBayer" + kPatternNames[pattern];
    }
    if (Tinctor::CMvGlobalSettings::GetInstance().GetStorage()->GetU32("Application.OpenGLBlitter.DeBayerAlgorithm",
                                                                        3) == 0) {
      passes[0] = "DeBayerNONE";
      count = 1;
    }
    // Described as packed float RGBA, the runner develops into colour.
    if (!result->Describe(m_width, m_height, false, fastfb::kDepthFloat, 1, 1, false, false) ||
        !AllocateRecycled(*result))
      return false;
    if (!Run(result.get(), work.get(), passes, count)) return false;
    work.reset();
    if (artifacts && !skipArtifactRemoval) {
      const CMvString removal[2] = {"ArtifactRemoverPass1", "ArtifactRemoverPass2"};
      if (!Run(result.get(), result.get(), removal, 2)) return false;
    }
    if (halfSizeOutput && !result->Resize(m_width / 2, m_height / 2, 2, 2, true)) return false;
  } else {
    const u32 depth = work->GetDepth();
    if ((depth == fastfb::kDepthFloat || depth == fastfb::kDepthHalf || depth == 4) && !work->ConvertDepth(1))
      return false;
    std::unique_ptr<CMvOpRecipe> split(fastfb::BuildBayerHalfSplitRecipe(work->GetDepth()));
    const u32 hw = m_width / 2, hh = m_height / 2;
    if (!split || !result->Describe(hw, hh, true, work->GetDepth(), 6, 25, false, false) || !result->Allocate())
      return false;
    // Rows of a green-first pattern are taken lower first, which puts red or
    // blue at the top left of every cell; the other of the two at the
    // bottom right.
    const bool greenFirst = pattern == 1 || pattern == 4;
    const bool redFirst = pattern == 3 || pattern == 1;
    u8* planes[3] = {result->GetPlaneData(redFirst ? 0 : 2), result->GetPlaneData(1),
                     result->GetPlaneData(redFirst ? 2 : 0)};
    const u8* mosaic = work->GetPlaneData(0);
    const u32 stride = work->GetLineStride(), outStride = result->GetLineStride();
    for (u32 y = 0; y < hh; ++y) {
      const u8* upper = mosaic + u64(2 * y) * stride;
      const u8* lower = upper + stride;
      const u8* rows[2] = {greenFirst ? lower : upper, greenFirst ? upper : lower};
      u8* out[3] = {planes[0] + u64(y) * outStride, planes[1] + u64(y) * outStride, planes[2] + u64(y) * outStride};
      split->Apply(out, rows, stride / 16);
    }
    work.reset();
    if (!halfSizeOutput && !result->Resize(m_width, m_height, 2, 2, false)) return false;
  }
  if (!result->SetPlanar(planarOutput)) return false;
  Swap(*result);
  return true;
}
