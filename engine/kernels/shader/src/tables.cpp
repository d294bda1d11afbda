// Constant tables of the shader operations, and the entry names.
#include "tinctor/kernels/shader/shader_ops.h"

namespace Tinctor {

namespace {
constexpr std::uint32_t kOn = 0xFFFFFFFFu;

}  // namespace

// Rows are ordered by the number of lanes switched on, not by bit pattern: row 3 is z alone and
// row 5 is x and y. The reference indexes it with bits 4 to 7 of the immediate. Full-width ones
// let an entry serve as a bitwise select mask.
alignas(16) const std::uint32_t ShaderWriteMaskTable[16][4] = {
    {0, 0, 0, 0},       {kOn, 0, 0, 0},     {0, kOn, 0, 0},     {0, 0, kOn, 0},
    {0, 0, 0, kOn},     {kOn, kOn, 0, 0},   {kOn, 0, kOn, 0},   {kOn, 0, 0, kOn},
    {0, kOn, kOn, 0},   {0, kOn, 0, kOn},   {0, 0, kOn, kOn},   {kOn, kOn, kOn, 0},
    {kOn, kOn, 0, kOn}, {kOn, 0, kOn, kOn}, {0, kOn, kOn, kOn}, {kOn, kOn, kOn, kOn},
};

// The first lane comes from the top two bits of r, the reverse of a shufps immediate. Row 0x1B, or
// 00 01 10 11 in binary, is therefore the identity 0, 1, 2, 3.
#define ROW4(r) {static_cast<std::int32_t>((r) >> 6 & 3), static_cast<std::int32_t>((r) >> 4 & 3), \
                 static_cast<std::int32_t>((r) >> 2 & 3), static_cast<std::int32_t>((r) & 3)}
#define ROW16(r) ROW4(r), ROW4(r + 1), ROW4(r + 2), ROW4(r + 3)
#define ROW64(r) ROW16(r), ROW16(r + 4), ROW16(r + 8), ROW16(r + 12)
alignas(16) const std::int32_t ShaderSwizzleIndexTable[256][4] = {
    ROW64(0), ROW64(16), ROW64(32), ROW64(48), ROW64(64), ROW64(80), ROW64(96), ROW64(112),
    ROW64(128), ROW64(144), ROW64(160), ROW64(176), ROW64(192), ROW64(208), ROW64(224), ROW64(240),
};
#undef ROW64
#undef ROW16
#undef ROW4

// Expands a lane number into its four byte offsets: lane 2 becomes 8, 9, 10, 11.
#define B4(s) static_cast<std::uint8_t>(4 * (s)), static_cast<std::uint8_t>(4 * (s) + 1), \
                static_cast<std::uint8_t>(4 * (s) + 2), static_cast<std::uint8_t>(4 * (s) + 3)
#define ROW4(r) {B4((r) >> 6 & 3), B4((r) >> 4 & 3), B4((r) >> 2 & 3), B4((r) & 3)}
#define ROW16(r) ROW4(r), ROW4(r + 1), ROW4(r + 2), ROW4(r + 3)
#define ROW64(r) ROW16(r), ROW16(r + 4), ROW16(r + 8), ROW16(r + 12)
// Uses the same row numbers as the index table but holds byte positions, the form a byte shuffle
// takes. Row 0x1B counts 0 to 15.
alignas(16) const std::uint8_t ShaderSwizzleMaskTable[256][16] = {
    ROW64(0), ROW64(16), ROW64(32), ROW64(48), ROW64(64), ROW64(80), ROW64(96), ROW64(112),
    ROW64(128), ROW64(144), ROW64(160), ROW64(176), ROW64(192), ROW64(208), ROW64(224), ROW64(240),
};
#undef ROW64
#undef ROW16
#undef ROW4
#undef B4

// The pos argument of the list is ignored, so its entries must stand in position order without
// gaps. A position past the end gives null.
const char* ShaderOpName(std::uint32_t position) {
  static const char* const kNames[] = {
#define TINCTOR_SHADER_NAME(pos, name, kind) #name,
      TINCTOR_SHADER_ENTRIES(TINCTOR_SHADER_NAME)
#undef TINCTOR_SHADER_NAME
  };
  return position < kShaderOpCount ? kNames[position] : nullptr;
}

EShaderOpKind ShaderOpKind(std::uint32_t position) {
  static const EShaderOpKind kKinds[] = {
#define TINCTOR_SHADER_KIND(pos, name, kind) EShaderOpKind::kind,
      TINCTOR_SHADER_ENTRIES(TINCTOR_SHADER_KIND)
#undef TINCTOR_SHADER_KIND
  };
  // Float is also a valid kind, so this fallback alone doesn't reveal a position that is out of
  // range.
  return position < kShaderOpCount ? kKinds[position] : EShaderOpKind::Float;
}

}  // namespace Tinctor
