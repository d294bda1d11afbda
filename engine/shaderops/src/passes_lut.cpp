// LUT and curve passes: "MORVEK.LUT.3D", "MORVEK.LUT.1D" and
// "MORVEK.LUT.1D3D" look up the [0, 1] part of each channel and carry the
// rest across with the unit-range extension; "PrimaryRGBCurves" applies a
// luminance curve as a gain, then per-channel curves.
#include "pass_blocks_panel.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::PanelBlocks;
using passes::SetParameters;

// The kind also decides the texture units: k3D and k1D read their table from unit 1, while k1D3D
// reads the 1-D table from unit 1 and the 3-D one from unit 2.
enum class Lut { k3D, k1D, k1D3D };

void Tex(const PanelBlocks& o, std::uint32_t op, std::uint32_t d, const float* coord, std::uint32_t unit) {
  o.e.Op<ShaderTexOpFn>(op)(o.R(d), coord, o.e.texturePtr[unit]);
}

// d.rgb = component c of the 1-D lookup of unit 1 at t.c; d.w that of the
// lookup at t.r.
void Lookup1D(const PanelBlocks& o, std::uint32_t d, std::uint32_t t) {
  // Each channel needs its own lookup because the sampler is given one coordinate register. The
  // first round fills the whole of d, w included, and later rounds replace one component each. r6
  // and r7 are overwritten, and d must differ from t, which is still read in later rounds.
  for (std::uint32_t c = 0; c < 3; ++c) {
    o.Broadcast(6, t, c);
    Tex(o, kShaderOpSampleLinear1D, 7, o.R(6), 1);
    if (c == 0) {
      o.Move(d, 7);
    } else {
      o.F(kShaderOpMoveComponent, o.C(d, c), o.C(7, c));
    }
  }
}

void LutKernel(CMvCPUShaderExecutor& e, Lut kind) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Sat(1, 0);
  // Alpha is put back unclamped so that the difference below has 0 in w.
  o.WriteMasked(1, 0, 4);  // p
  o.Sub(2, 0, 1);          // o
  o.Mad(3, 1, 64, 65);     // t
  switch (kind) {
    case Lut::k3D:
      Tex(o, kShaderOpSampleTrilinear3D, 4, o.R(3), 1);
      break;
    case Lut::k1D:
      Lookup1D(o, 4, 3);
      break;
    case Lut::k1D3D:
      Lookup1D(o, 5, 3);
      // The 1-D result is used directly as the 3-D coordinate; scale and offset act on the first
      // lookup alone.
      Tex(o, kShaderOpSampleTrilinear3D, 4, o.R(5), 2);
      break;
  }
  o.WriteMasked(1, 4, 11);
  o.Sub(5, PanelBlocks::kOne, 1);
  // With L the looked-up value and o the part outside [0, 1], this is L + (1 - L) x o, meant for
  // inputs above the range. An input of 1.5 with L = 0.9 gives 0.9 + 0.1 x 0.5 = 0.95.
  o.Mad(5, 5, 2, 1);
  o.Add(6, PanelBlocks::kOne, 2);
  // The counterpart for negative inputs, L x (1 + o): an input of -0.25 with L = 0.1 gives 0.075.
  // Inside the range o is 0, both forms equal L, and the sign test makes no difference.
  o.Mul(6, 1, 6);
  o.Select(5, 0, 5, 6);
  o.WriteMasked(5, 0, 4);
  o.Move(kResult, 5);
}

}  // namespace

// List order fixes the registers, scale in c64 and offset in c65. The three LUT setups must agree
// on it because they share one kernel.
void CpuShaderSetup_MORVEK_LUT_3D(CMvCPUShaderExecutor& e) { SetParameters(e, {"__scale1", "__offset1"}); }
void CpuShaderKernel_MORVEK_LUT_3D(CMvCPUShaderExecutor& e) { LutKernel(e, Lut::k3D); }
void CpuShaderSetup_MORVEK_LUT_1D(CMvCPUShaderExecutor& e) { SetParameters(e, {"__scale1", "__offset1"}); }
void CpuShaderKernel_MORVEK_LUT_1D(CMvCPUShaderExecutor& e) { LutKernel(e, Lut::k1D); }
void CpuShaderSetup_MORVEK_LUT_1D3D(CMvCPUShaderExecutor& e) { SetParameters(e, {"__scale1", "__offset1"}); }
void CpuShaderKernel_MORVEK_LUT_1D3D(CMvCPUShaderExecutor& e) { LutKernel(e, Lut::k1D3D); }

void CpuShaderSetup_PrimaryRGBCurves(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"luminance"});
  e.SetConstantScalar(32, 1e-8);
  e.SetConstantScalar(33, 0.999755859375);
  e.SetConstantScalar(34, 0.00048828125);
}

void CpuShaderKernel_PrimaryRGBCurves(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Sat(1, 0);  // p
  o.Dot3(2, 1, 64);
  o.Mad(2, 2, 33, 34);  // u
  // Builds the coordinate (u, 1/16), and the luminance curve is read from the w channel at that
  // point.
  o.Move(3, PanelBlocks::kSixteenth);
  o.WriteMasked(3, 2, 1);
  o.Tex2D(6, 3, 2);
  o.Broadcast(3, 6, 3);  // Lw
  // The divisor is the lookup coordinate u rather than the plain luma; the 1e-8 floor keeps the
  // reciprocal finite. With u = 0.25 and Lw = 0.5 the gain is 2, so (0.2, 0.3, 0.6) becomes (0.4,
  // 0.6, 1) after saturation.
  o.Max(4, 2, 32);
  o.Rcp(4, 4);
  o.Mul(3, 3, 4);  // g
  o.Mul(3, 3, 1);
  o.Sat(3, 3);  // q
  // The result takes its alpha from r1, the saturated pixel, and not from the source as the LUT
  // kernel does.
  o.Move(5, 1);
  for (std::uint32_t c = 0; c < 3; ++c) {
    // The channel curves come from the same unit 2 and are given the same scale, offset and row
    // constants as the luminance lookup.
    o.Curve(4, 2, {3, c}, {33, 0}, {34, 0}, {PanelBlocks::kSixteenth, 0});
    o.F(kShaderOpMoveComponent, o.C(5, c), o.C(4, c));
  }
  o.Move(kResult, 5);
}

std::span<const SMvShaderPass> ShaderPasses_Lut() {
  static const SMvShaderPass passes[] = {
      {CMvString("MORVEK.LUT.3D").GetHash(true), &CpuShaderSetup_MORVEK_LUT_3D, &CpuShaderKernel_MORVEK_LUT_3D,
       kPassUnit0 | kPassUnit1},
      {CMvString("MORVEK.LUT.1D").GetHash(true), &CpuShaderSetup_MORVEK_LUT_1D, &CpuShaderKernel_MORVEK_LUT_1D,
       kPassUnit0 | kPassUnit1},
      {CMvString("MORVEK.LUT.1D3D").GetHash(true), &CpuShaderSetup_MORVEK_LUT_1D3D,
       &CpuShaderKernel_MORVEK_LUT_1D3D, kPassUnit0 | kPassUnit1 | 1u << 2},
      {CMvString("PrimaryRGBCurves").GetHash(true), &CpuShaderSetup_PrimaryRGBCurves,
       &CpuShaderKernel_PrimaryRGBCurves, kPassUnit0 | 1u << 2},
  };
  return passes;
}

}  // namespace Tinctor
