// The one list of shader operation members.
#include "tinctor/kernels/shader/shader_registry.h"

namespace Tinctor {
namespace {

// Puts feature f at bit f, the layout that CanRunShaderMember shifts back out.
constexpr std::uint32_t Bit(CpuFeature f) { return 1u << f; }

// The SSE levels list the lower extensions from SSE3 up, while the AVX sets list only AVX and what
// lies above it. AVX2 also asks for FMA, since ShaderSetTraits counts that set as fused.
constexpr std::uint32_t Needs(EShaderSet s) {
  switch (s) {
    case EShaderSet::SSE2: return Bit(kCpuSSE2);
    case EShaderSet::SSE3: return Bit(kCpuSSE3);
    case EShaderSet::SSSE3: return Bit(kCpuSSE3) | Bit(kCpuSSSE3);
    case EShaderSet::SSE41: return Bit(kCpuSSE3) | Bit(kCpuSSSE3) | Bit(kCpuSSE41);
    case EShaderSet::AVX:
    case EShaderSet::AVX128: return Bit(kCpuAVX);
    case EShaderSet::FMA3: return Bit(kCpuAVX) | Bit(kCpuFMA);
    case EShaderSet::FMA4: return Bit(kCpuAVX) | Bit(kCpuFMA4);
    case EShaderSet::AVX2: return Bit(kCpuAVX) | Bit(kCpuAVX2) | Bit(kCpuFMA);
  }
  return 0;
}

// Erases the signature so that members of different kinds fit one table. A pointer must be cast
// back to its real function type before it is called.
template <class F>
ShaderOpAny E(F f) {
  return reinterpret_cast<ShaderOpAny>(f);
}

const SShaderOpMember* Table(std::size_t& count) {
  // Static storage keeps the rows at fixed addresses, so spans and member pointers handed out stay
  // valid.
  static const SShaderOpMember kMembers[] = {
#define TINCTOR_SHADER_MEMBER_ROW(entry, set, kind)                                             \
  {"ShaderVectorOp_" #entry "_" #set, kShaderOp##entry, EShaderSet::set, EShaderOpKind::kind, \
   Needs(EShaderSet::set), E(&ShaderVectorOp_##entry##_##set)},
      TINCTOR_SHADER_MEMBERS(TINCTOR_SHADER_MEMBER_ROW)
#undef TINCTOR_SHADER_MEMBER_ROW
  };
  count = sizeof kMembers / sizeof kMembers[0];
  return kMembers;
}

}  // namespace

std::span<const SShaderOpMember> ShaderOpMembers() {
  std::size_t count = 0;
  const SShaderOpMember* t = Table(count);
  return {t, count};
}

// The names follow the enum's order, and s is used as an index without a range check.
const char* ShaderSetName(EShaderSet s) {
  static const char* const kNames[] = {"SSE2", "SSE3", "SSSE3", "SSE41", "AVX", "AVX128", "FMA3", "FMA4", "AVX2"};
  return kNames[static_cast<int>(s)];
}

SShaderTraits ShaderSetTraits(EShaderSet s) {
  SShaderTraits t{};
  // These sets come before SSE4.1, which introduced the rounding instructions, so their floor goes
  // through an integer.
  t.floorByConversion = s == EShaderSet::SSE2 || s == EShaderSet::SSE3 || s == EShaderSet::SSSE3;
  t.fused = s == EShaderSet::FMA3 || s == EShaderSet::FMA4 || s == EShaderSet::AVX2;
  t.dotOrder = (s == EShaderSet::SSE2 || s == EShaderSet::AVX128) ? EShaderDotOrder::Shuffle
               : s == EShaderSet::SSE3                            ? EShaderDotOrder::HorizontalAdd
                                                                  : EShaderDotOrder::Instruction;
  return t;
}

bool CanRunShaderMember(const SShaderOpMember& m, const std::uint8_t* features) {
  // features holds one byte per feature, indexed like the bits, and has to cover kCpuFeatureCount
  // entries. Only features the member asks for can reject it.
  for (std::uint32_t i = 0; i < kCpuFeatureCount; ++i)
    if ((m.requiredFeatures >> i & 1u) && !features[i]) return false;
  return true;
}

// Compares addresses in list order, so the first row with this function wins. The result points
// into the static table and must not be freed.
const SShaderOpMember* FindShaderMember(ShaderOpAny fn) {
  for (const SShaderOpMember& m : ShaderOpMembers())
    if (m.fn == fn) return &m;
  return nullptr;
}

}  // namespace Tinctor
