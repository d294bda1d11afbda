// Every shader operation member with the features it needs and the traits
// that decide its exact results, so one test (and one benchmark) can walk
// them against the scalar reference.
#pragma once

#include <cstdint>
#include <span>

#include "tinctor/kernels/shader/shader_context.h"
#include "tinctor/kernels/shader/shader_ops.h"

namespace Tinctor {

enum class EShaderSet : std::uint8_t { SSE2, SSE3, SSSE3, SSE41, AVX, AVX128, FMA3, FMA4, AVX2 };

// How a dot product adds its products: shuffles and scalar adds, horizontal
// adds, or the dot-product instruction.
enum class EShaderDotOrder : std::uint8_t { Shuffle, HorizontalAdd, Instruction };

struct SShaderTraits {
  bool floorByConversion;  // integer conversion under the current rounding mode
  bool fused;              // multiply-adds rounded once
  EShaderDotOrder dotOrder;
};

struct SShaderOpMember {
  const char* name;
  std::uint32_t entry;  // its own position (copies at 61, 65, 77, 90, 92 are not listed)
  EShaderSet set;
  EShaderOpKind kind;
  std::uint32_t requiredFeatures;  // bit i: CpuFeature i
  ShaderOpAny fn;
};

std::span<const SShaderOpMember> ShaderOpMembers();
const char* ShaderSetName(EShaderSet set);
SShaderTraits ShaderSetTraits(EShaderSet set);
// Whether a feature set (20 bytes) runs the member.
bool CanRunShaderMember(const SShaderOpMember& member, const std::uint8_t* features);
// The member stored at a position of a table, or null.
const SShaderOpMember* FindShaderMember(ShaderOpAny fn);

// The scalar reference: one call of the entry at `position` with the given
// traits. `acc` is the accumulator slot (32 floats; the component view is
// its first 8). Operands as the entry's kind takes them; imm holds the
// swizzle selectors or the write mask.
struct SShaderCall {
  float* dst;
  const float* a;
  const float* b;
  const float* c;
  const SShaderTextureUnit* unit;
  std::uint32_t imm[4];
};
void ShaderOpReference(std::uint32_t position, const SShaderTraits& traits, const SShaderCall& call, float* acc);

}  // namespace Tinctor
