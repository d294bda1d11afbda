// The executor context: construction, the constant setters and texture
// binding.
#include <atomic>
#include <cstring>

#include "tinctor/kernels/memory.h"
#include "tinctor/shaderops/shader_executor.h"

namespace Tinctor {
namespace {
// Entry i is loaded into register 96 + i, and the kernels read these constants by register number,
// so the order is fixed: 1.0 must land in 97, -1.0 in 107, 0.5 in 108 and 0.25 in 110.
constexpr float kBuiltIn[16] = {0.0f,         1.0f,  2.0f,          3.0f,        4.0f,  -2.0f,
                                1.0f / 6.0f,  -3.0f, 2.0f / 3.0f,   1.0f / 9.0f, -0.5f, -1.0f,
                                0.5f,         1.0f / 3.0f, 0.25f, 0.0625f};

// A register holds eight pixels of four floats. The first pixel is written and its 16 bytes are
// copied to the other seven, so a constant reads the same in every pixel's lane.
void Replicate(float* reg, float x, float y, float z, float w) {
  reg[0] = x, reg[1] = y, reg[2] = z, reg[3] = w;
  for (int k = 1; k < 8; ++k) std::memcpy(reg + 4 * k, reg, 16);
}

void Set4(std::int32_t* f, std::int32_t v) { f[0] = f[1] = f[2] = f[3] = v; }
void Set4(float* f, float v) { f[0] = f[1] = f[2] = f[3] = v; }

}  // namespace

// Selects the ops for the processor the code is running on and keeps the table's floor flag beside
// it; the two come from one call and have to stay in step.
void CMvCPUShaderExecutor::FillOpTable(CMvCPUShaderExecutor& e) {
  e.roundDownFloor = FillShaderOpTable(e.opTable, GetCpuState()) ? 1 : 0;
}

CMvCPUShaderExecutor::CMvCPUShaderExecutor() { Build(); }

// The registers are zeroed before the built-in constants go in, because the fill covers the whole
// array and would wipe them. The op table does not depend on the registers.
void CMvCPUShaderExecutor::Build() {
  roundDownFloor = 0;
  FillOpTable(*this);
  Fill32(reinterpret_cast<std::uint32_t*>(registers), 0, sizeof registers / 4);
  for (std::uint32_t i = 0; i < kShaderRegisterCount; ++i) {
    registerPtr[i] = registers[i];
    // The pointers lead into this object's own registers, so they hold only while it stays at its
    // address. The index is flat: componentPtr[4 * 108] is x of register 108, which reads 0.5 once
    // the constants are loaded.
    for (std::uint32_t c = 0; c < 4; ++c) componentPtr[4 * i + c] = registers[i] + c;
  }
  for (int i = 0; i < 16; ++i) {
    const float v = kBuiltIn[i];
    Replicate(registers[96 + i], v, v, v, v);
  }
  Replicate(registers[126], 8.0f, 8.0f, 8.0f, 8.0f);
  Replicate(registers[127], 1.0f, 1.0f, 1.0f, 1.0f);
  std::memset(static_cast<void*>(textureUnits), 0, sizeof textureUnits);
  std::memset(vectorSaveArea, 0, sizeof vectorSaveArea);
  std::memset(accumulator, 0, sizeof accumulator);
  for (int i = 0; i < 8; ++i) texturePtr[i] = &textureUnits[i];
}

// The register number wraps at 128, so 130 writes register 2. The built-in registers are in reach
// too: setting 108 replaces the 0.5 that the debayer kernels read.
void CMvCPUShaderExecutor::SetConstantScalar(std::uint32_t reg, double s) {
  const float v = static_cast<float>(s);
  Replicate(registers[reg & 127], v, v, v, v);
}
// Components not given become z = 0 and w = 1, as for a point or an opaque colour.
void CMvCPUShaderExecutor::SetConstant2(std::uint32_t reg, double x, double y) {
  Replicate(registers[reg & 127], static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f);
}
void CMvCPUShaderExecutor::SetConstant3(std::uint32_t reg, double x, double y, double z) {
  Replicate(registers[reg & 127], static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1.0f);
}
void CMvCPUShaderExecutor::SetConstant4(std::uint32_t reg, double x, double y, double z, double w) {
  Replicate(registers[reg & 127], static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
            static_cast<float>(w));
}

// Every check runs before the unit is touched, so a false return leaves the earlier binding in
// place. The texels are not copied: data must outlive the binding.
bool CMvCPUShaderExecutor::BindTexture(std::uint32_t unit, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t depth, std::uint32_t target, std::uint32_t channels,
                                       const float* data, bool flip) {
  if (channels != 1 && channels != 4) return false;
  if (unit > 7) return false;
  if (unit == 0 && target != kShaderTextureRectangle) return false;
  if (target != kShaderTexture1D && target != kShaderTexture2D && target != kShaderTexture3D &&
      target != kShaderTextureRectangle)
    return false;
  // Every fetch addresses at least one texel; the row stride must fit the
  // 32-bit field the operations read (offsets themselves are 64-bit).
  const bool is1D = target == kShaderTexture1D;
  if (!data || width == 0 || (!is1D && height == 0) || (target == kShaderTexture3D && depth == 0)) return false;
  // Computed in 64 bits so that a large width cannot wrap before the limit is tested. With 4
  // channels a texel is 16 bytes, which caps the width at 134217727.
  const std::uint64_t stride = std::uint64_t{width} * channels * 4;
  if (stride > 0x7FFFFFFFu) return false;
  if (target == kShaderTexture3D) {
    const std::uint64_t texels = std::uint64_t{width} * height * depth;
    if (texels > 0x1000000u) return false;
  }
  // The 1-D, 2-D and 3-D targets are read only by the filtered samples, which
  // take 16-byte texels and texel i + 1 of every filtered axis: a 1-channel
  // texture or an axis of one texel would be read past its end.
  if (target != kShaderTextureRectangle) {
    if (channels != 4 || width < 2) return false;
    if (target == kShaderTexture3D && (height < 2 || depth < 2)) return false;
  }

  SShaderTextureUnit& u = textureUnits[unit];
  std::memset(static_cast<void*>(&u), 0, sizeof u);
  u.data = data;
  u.dataStart = data;
  u.target = target;
  const float w = static_cast<float>(width);
  Set4(u.width, w);
  // Upper limits for coordinates that are then truncated. At width 640 the nearest limit is
  // 639.499, giving texel 639, the last one. The linear limit is 638.99, giving texel 638, so that
  // its right neighbour 639 still exists.
  Set4(u.maxNearestX, w - 0.501f);
  Set4(u.maxLinearX, w - 1.01f);
  // The y and z fields of a 1-D texture keep the zeros of the memset above.
  if (is1D) return true;

  const float h = static_cast<float>(height);
  Set4(u.rowStride, static_cast<std::int32_t>(stride));
  Set4(u.height, h);
  Set4(u.maxLinearY, h - 1.01f);
  Set4(u.maxNearestY, h - 0.501f);
  if (target == kShaderTextureRectangle) {
    if (flip) {
      // Row 0 becomes the last row in memory and the stride turns negative. With 4 rows of 64
      // bytes the base moves by 192 and the stride is -64, so row 3 is back at the original data.
      u.data = reinterpret_cast<const float*>(reinterpret_cast<const char*>(data) + (height - 1) * stride);
      u.dataStart = u.data;
      Set4(u.rowStride, -static_cast<std::int32_t>(stride));
    }
    return true;
  }
  if (target == kShaderTexture3D) {
    const float dd = static_cast<float>(depth);
    Set4(u.areaWH, w * h);
    u.texelRowBytes = width * 16u;
    Set4(u.rowStride3D, static_cast<std::int32_t>(stride));
    Set4(u.sliceStride, static_cast<std::int32_t>(stride * height));
    Set4(u.depth, dd);
    Set4(u.maxNearestZ, dd - 0.501f);
    Set4(u.maxLinearZ, dd - 1.01f);
    u.sliceBytes = static_cast<std::uint32_t>(std::uint64_t{width} * 16u * height);
    return true;
  }
  // For this target the first lane is a shift count instead of a byte stride, and the other lanes
  // lose the stride set earlier. At width 256, k is 10 and the 4 channels add 2, giving 12: 1 <<
  // 12 is the 4096 bytes of a row.
  if (target == kShaderTexture2D) {
    std::int32_t k = 0;
    while ((std::uint64_t{1} << k) < std::uint64_t{4} * width) ++k;
    u.rowStride[0] = static_cast<std::int32_t>(channels >> 1) + k;
    u.rowStride[1] = 0;
    u.rowStride[2] = u.rowStride[3] = 0;
  }
  return true;
}

// Makes none of BindTexture's checks: the caller guarantees a non-null image, non-zero sizes and a
// stride that fits in 32 bits. The stride is given rather than derived from the width, so rows may
// be padded. The unit number wraps at 8 instead of being refused.
void CMvCPUShaderExecutor::BindRectangle(std::uint32_t unit, std::uint32_t width, std::uint32_t height,
                                         std::int64_t strideBytes, std::uint32_t channels, const float* data,
                                         bool flip) {
  SShaderTextureUnit& u = textureUnits[unit & 7];
  std::memset(static_cast<void*>(&u), 0, sizeof u);
  const std::int32_t stride = static_cast<std::int32_t>(strideBytes);
  u.data = data;
  if (flip) u.data = reinterpret_cast<const float*>(reinterpret_cast<const char*>(data) + (height - 1) * strideBytes);
  u.dataStart = u.data;
  u.target = kShaderTextureRectangle;
  (void)channels;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  Set4(u.rowStride, flip ? -stride : stride);
  Set4(u.width, w);
  Set4(u.maxNearestX, w - 0.501f);
  Set4(u.maxLinearX, w - 1.01f);
  Set4(u.height, h);
  Set4(u.maxNearestY, h - 0.501f);
  Set4(u.maxLinearY, h - 1.01f);
}

// Returns the unit to the all-zero state Build gives it; texturePtr goes on pointing at it.
void CMvCPUShaderExecutor::UnbindTexture(std::uint32_t unit) {
  std::memset(static_cast<void*>(&textureUnits[unit & 7]), 0, sizeof textureUnits[0]);
}

// The count is in 32-bit words, not bytes. Runs below 32 words are written by the plain loop, and
// a count of zero writes nothing.
void CMvCPUShaderExecutor::Fill32(std::uint32_t* dst, std::uint32_t value, std::uint64_t count) {
  if (count >= 32) {
    FillBlockDispatch(dst, value, count);
  } else {
    for (std::uint64_t i = 0; i < count; ++i) dst[i] = value;
  }
}

void CMvCPUShaderExecutor::SwapPointers(void** a, void** b) {
  void* t = *a;
  *a = *b;
  *b = t;
}

std::int32_t CMvCPUShaderExecutor::AtomicDecrement(std::int32_t* count) {
  // fetch_sub returns the value before the subtraction, so one more is taken off to return the new
  // count. The caller that takes it from 1 gets 0.
  return std::atomic_ref<std::int32_t>(*count).fetch_sub(1) - 1;
}

}  // namespace Tinctor
