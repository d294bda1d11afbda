#include "ForeignV210.h"

#include <algorithm>
#include <cstring>

#include "tinctor/framebuffer/RecipeBuilders.h"

namespace {
// Planes from here up are written with streaming stores: they outgrow the
// cache, and bypassing it spares reading each line before it is written.
constexpr u64 kStreamingPlaneBytes = 16u << 20;
}  // namespace

bool fastfb::V210DirectAvailable() { return ChooseV210PixelKernel(false) != nullptr; }

bool fastfb::ImportV210Direct(const CMvFastFrameBuffer::SForeignImage& image, u8* plane, u32 lineStride,
                              u32 rowBytes, u64 planeBytes, u32 lastRow, u64 sourceBytes) {
  const V210PixelsFn plain = ChooseV210PixelKernel(false);
  const bool aligned = (reinterpret_cast<std::uintptr_t>(plane) & 31) == 0 && lineStride % 32 == 0;
  const V210PixelsFn rows = planeBytes >= kStreamingPlaneBytes && aligned ? ChooseV210PixelKernel(true) : plain;
  if (!plain || !rows) return false;
  // Whole groups of six pixels read from the caller's row and written to the
  // plane's; the rest (at most one group) goes through a zero-padded copy.
  const u32 direct = u32(std::min<u64>(sourceBytes / 16, rowBytes / 48));
  const u32 tailIn = u32(sourceBytes - u64(direct) * 16), tailOut = rowBytes - direct * 48;
  alignas(16) u8 in[16], out[48];
  for (u32 y = image.firstRow; y <= lastRow; ++y) {
    const u8* from = image.rowTable ? image.rowTable[y] : image.rows + u64(y) * image.stride;
    if (!from) return false;
    u8* to = plane + u64(y) * lineStride;
    rows(to, from, direct);
    if (tailOut) {
      std::memset(in, 0, sizeof in);
      std::memcpy(in, from + u64(direct) * 16, tailIn);
      plain(out, in, 1);
      std::memcpy(to + u64(direct) * 48, out, tailOut);
    }
  }
  return true;
}
