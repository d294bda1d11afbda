// Colour-space passes: "ColorSpace" (a 3x4 matrix) and "MORVEK.ColorSpace"
// (input LUT, camera log or gamma decoding, exposure and black level,
// matrix, output LUT, each optional).
#include "pass_blocks.h"
#include "pass_compiled.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {

// The compiled kernels, one file a level.
ShaderPassFn ColorSpaceCompiledSse41();
ShaderPassFn ColorSpaceCompiledAvx2();
ShaderPassFn MorvekColorSpaceCompiledSse41(std::uint32_t kind, bool exposure, bool matrix);
ShaderPassFn MorvekColorSpaceCompiledAvx2(std::uint32_t kind, bool exposure, bool matrix);

namespace {

using passes::Blocks;
using passes::kCoord;
using passes::kResult;

// The matrix of rows r[row0 .. row0 + 2] (x, y, z multiply r, g, b; w is
// the row's offset) as four columns from r[col0]: column k holds component k
// of the three rows, column 3 their offsets; every w is 0.
void SetColumns(CMvCPUShaderExecutor& e, std::uint32_t row0, std::uint32_t col0) {
  const float* r[3] = {e.registers[row0], e.registers[row0 + 1], e.registers[row0 + 2]};
  for (std::uint32_t k = 0; k < 4; ++k) e.SetConstant4(col0 + k, r[0][k], r[1][k], r[2][k], 0.0);
}

// d.rgb = the matrix times v.rgb plus the offsets, d.w = 0, through scratch
// t (d, t and v distinct): r x column 0 + offsets, then + g x column 1 and
// + b x column 2.
void Matrix(const Blocks& o, std::uint32_t d, std::uint32_t t, std::uint32_t v, std::uint32_t col0) {
  o.Broadcast(t, v, 0);
  o.Mad(d, t, col0, col0 + 3);
  o.Broadcast(t, v, 1);
  o.Mad(d, t, col0 + 1, d);
  o.Broadcast(t, v, 2);
  o.Mad(d, t, col0 + 2, d);
}

// Flags of "MORVEK.ColorSpace".
enum : std::uint32_t {
  kOutputLut = 0,
  kMatrix = 1,
  kOutput3D = 2,
  kOutputPreLut = 3,
  kInputLut = 4,
  kInput3D = 5,
  kInputPreLut = 6,
  kExposure = 7,
};

bool Flag(const CMvCPUShaderExecutor& e, std::uint32_t k) { return e.passFlags && e.passFlags[k]; }

// The kind's constants after the base 10 in r32.
struct Curve {
  std::uint32_t count;
  double c[8];
};
constexpr Curve kCurves[9] = {
    {0, {}},
    {2, {3.41, -2.283333333333333}},
    {8,
     {4.0454776414541715, -1.581809267056543, 0.19758246872708593, 0.12307694519940461, 0.20196704683223102,
      0.11414264595906015, 0.131292, -0.140659344}},
    {7, {4.0454776414541715, -1.5596813134533167, 1.0350064004795805, -0.04378604, 0.1496582, 0.18, -0.00937677}},
    {4, {2.69097816644789, -1.6631777765388724, 0.9, -0.0338256}},
    {4, {3.41, -2.283333333333333, 1.0109156157307528, -0.0109156157307529}},
    {3, {2.0058823529411764, 2.2229302449168147, -0.04874942991681485}},
    {4, {3.41, -2.2668866666666667, 1.0089187265738195, -0.008918726573819558}},
    {1, {2.2}},
};

std::uint32_t Kind(const CMvCPUShaderExecutor& e) {
  // Kinds past the list decode as gamma 2.2, the last one.
  return e.passMode <= 0 ? 0u : std::min<std::uint32_t>(static_cast<std::uint32_t>(e.passMode), 8u);
}

// A LUT stage on (unit1D, unit3D): d = v scale + offset, then per-channel
// 1-D lookups, those as 3-D coordinates, or one 3-D lookup (d may be v).
void Lut(const Blocks& o, std::uint32_t d, std::uint32_t v, std::uint32_t scale, std::uint32_t offset, bool is3D,
         bool preLut, std::uint32_t unit1D, std::uint32_t unit3D) {
  o.Mad(d, v, scale, offset);
  const auto tex = [&](std::uint32_t pos, std::uint32_t t, const float* a, std::uint32_t unit) {
    o.e.Op<ShaderTexOpFn>(pos)(o.R(t), a, o.e.texturePtr[unit]);
  };
  if (!is3D || preLut) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      tex(kShaderOpSampleLinear1D, 22, o.R(d) + k, unit1D);
      o.WriteMasked(d, 22, k + 1);
    }
  }
  if (is3D) {
    tex(kShaderOpSampleTrilinear3D, 22, o.R(d), preLut ? unit3D : unit1D);
    o.Move(d, 22);
  }
}

}  // namespace

void CpuShaderSetup_ColorSpace(CMvCPUShaderExecutor& e) {
  e.SetConstantFromVariable(64, "RCoeffs");
  e.SetConstantFromVariable(65, "GCoeffs");
  e.SetConstantFromVariable(66, "BCoeffs");
  SetColumns(e, 64, 32);
}

void CpuShaderKernel_ColorSpace(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  o.Fetch(0, kCoord, 0);
  Matrix(o, kResult, 1, 0, 32);
  o.WriteMasked(kResult, 0, 4);
}

void CpuShaderSetup_MORVEK_ColorSpace(CMvCPUShaderExecutor& e) {
  if (Flag(e, kOutputLut)) e.SetConstantFromVariable(64, "__scale3"), e.SetConstantFromVariable(65, "__offset3");
  if (Flag(e, kExposure)) e.SetConstantFromVariable(66, "Exposure"), e.SetConstantFromVariable(67, "BlackLevel");
  if (Flag(e, kMatrix)) {
    e.SetConstantFromVariable(68, "matrixR");
    e.SetConstantFromVariable(69, "matrixG");
    e.SetConstantFromVariable(70, "matrixB");
    SetColumns(e, 68, 44);
  }
  if (Flag(e, kInputLut)) e.SetConstantFromVariable(71, "__scale6"), e.SetConstantFromVariable(72, "__offset6");
  const std::uint32_t kind = Kind(e);
  if (kind == 0) return;
  e.SetConstantScalar(32, 10.0);
  for (std::uint32_t i = 0; i < kCurves[kind].count; ++i) e.SetConstantScalar(33 + i, kCurves[kind].c[i]);
}

void CpuShaderKernel_MORVEK_ColorSpace(CMvCPUShaderExecutor& e) {
  const Blocks o{e};
  // v: the register holding the value so far; r0 keeps the source, whose
  // alpha ends the pass. A step writes r1 while v is still r0.
  std::uint32_t v = 0;
  const auto into = [&] { return v == 0 ? 1u : v; };
  o.Fetch(0, kCoord, 0);
  if (Flag(e, kInputLut)) {
    Lut(o, into(), v, 71, 72, Flag(e, kInput3D), Flag(e, kInputPreLut), 6, 7);
    v = into();
  }
  const std::uint32_t kind = Kind(e);
  // 10^t per channel of register t.
  const auto exp10 = [&](std::uint32_t t) {
    for (std::uint32_t c = 0; c < 3; ++c) o.F(kShaderOpPowComponent, o.C(t, c), o.C(32, c), o.C(t, c));
  };
  switch (kind) {
    case 0: break;
    case 1:
      o.Mad(into(), v, 33, 34);
      v = into();
      exp10(v);
      break;
    case 2:
    case 3: {
      o.Mad(2, v, 33, 34);
      exp10(2);  // 10^(a v + b)
      if (kind == 2) {
        o.Mad(2, 2, 35, 36);  // l
        o.Mad(3, v, 37, 38);  // s
        o.Sub(4, v, 39);
        o.Select(2, 4, 3, 2);
        o.Add(into(), 2, 40);
      } else {
        o.Mad(3, v, 35, 36);  // s
        o.Sub(4, v, 37);
        o.Select(2, 4, 3, 2);
        o.Mad(into(), 2, 38, 39);
      }
      v = into();
      break;
    }
    case 4:
    case 5:
    case 7:
      o.Mad(2, v, 33, 34);
      exp10(2);
      o.Mad(into(), 2, 35, 36);
      v = into();
      break;
    case 6:
      o.Sub(2, v, Blocks::kOne);
      o.Mul(2, 2, 33);
      exp10(2);
      o.Mad(into(), 2, 34, 35);
      v = into();
      break;
    default:
      if (v == 0) o.Move(1, 0), v = 1;
      for (std::uint32_t c = 0; c < 3; ++c) o.F(kShaderOpPowComponent, o.C(v, c), o.C(v, c), o.C(33, c));
      break;
  }
  if (Flag(e, kExposure)) {
    o.Mad(into(), v, 66, 67);
    v = into();
  }
  if (Flag(e, kMatrix)) {
    // v is r0 or r1 here; the source's alpha replaces w at the end.
    Matrix(o, 2, 3, v, 44);
    v = 2;
  }
  if (Flag(e, kOutputLut)) {
    Lut(o, into(), v, 64, 65, Flag(e, kOutput3D), Flag(e, kOutputPreLut), 3, 4);
    v = into();
  }
  if (v == 0) {
    o.Move(kResult, 0);
    return;
  }
  o.WriteMasked(v, 0, 4);
  o.Move(kResult, v);
}

namespace {

// The LUT units the flags name.
std::uint8_t ColorSpaceUnits(const CMvCPUShaderExecutor& e) {
  std::uint8_t u = 0;
  if (Flag(e, kInputLut)) u |= 1u << 6 | (Flag(e, kInput3D) && Flag(e, kInputPreLut) ? 1u << 7 : 0u);
  if (Flag(e, kOutputLut)) u |= 1u << 3 | (Flag(e, kOutput3D) && Flag(e, kOutputPreLut) ? 1u << 4 : 0u);
  return u;
}

ShaderPassFn ColorSpaceCompiled(const CMvCPUShaderExecutor&, EShaderOpLevel level) {
  if (level == EShaderOpLevel::Avx2) return ColorSpaceCompiledAvx2();
  return level == EShaderOpLevel::Sse41 ? ColorSpaceCompiledSse41() : nullptr;
}

// Every curve with or without exposure and matrix; the LUT stages run
// through the op table inside the compiled kernel.
ShaderPassFn MorvekColorSpaceCompiled(const CMvCPUShaderExecutor& e, EShaderOpLevel level) {
  const std::uint32_t kind = Kind(e);
  const bool exposure = Flag(e, kExposure), matrix = Flag(e, kMatrix);
  if (level == EShaderOpLevel::Avx2) return MorvekColorSpaceCompiledAvx2(kind, exposure, matrix);
  return level == EShaderOpLevel::Sse41 ? MorvekColorSpaceCompiledSse41(kind, exposure, matrix) : nullptr;
}

}  // namespace

namespace colorspace_compiled {
void MorvekColorSpaceLut(CMvCPUShaderExecutor& e, bool input, std::uint32_t reg) {
  const Blocks o{e};
  if (input) {
    Lut(o, reg, reg, 71, 72, Flag(e, kInput3D), Flag(e, kInputPreLut), 6, 7);
  } else {
    Lut(o, reg, reg, 64, 65, Flag(e, kOutput3D), Flag(e, kOutputPreLut), 3, 4);
  }
}
}  // namespace colorspace_compiled

bool CompiledKernelStoresThroughResultPointer(const SMvShaderPass& pass) {
  return pass.compiled == &ColorSpaceCompiled || pass.compiled == &MorvekColorSpaceCompiled;
}

std::span<const SMvShaderPass> ShaderPasses_ColorSpace() {
  static const SMvShaderPass passes[] = {
      {CMvString("ColorSpace").GetHash(true), &CpuShaderSetup_ColorSpace, &CpuShaderKernel_ColorSpace, kPassUnit0,
       nullptr, &ColorSpaceCompiled},
      {CMvString("MORVEK.ColorSpace").GetHash(true), &CpuShaderSetup_MORVEK_ColorSpace,
       &CpuShaderKernel_MORVEK_ColorSpace, kPassUnit0, &ColorSpaceUnits, &MorvekColorSpaceCompiled},
  };
  return passes;
}

}  // namespace Tinctor
