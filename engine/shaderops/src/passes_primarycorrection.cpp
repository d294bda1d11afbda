// Primary correction passes: "MORVEK.Primary" (one setting or three
// luminance zones weighted by a lookup texture), "MORVEK.SimplePrimary",
// and the one-line "MORVEK.GainOffset", "Offset", "SaturationGain" and
// "Linearize". Parameters are bound, and read, only under their flags.
#include "pass_blocks_panel.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

using passes::kCoord;
using passes::kResult;
using passes::PanelBlocks;
using passes::SetParameters;

// A null flag array reads as all flags off. The index is not checked, so the array must reach
// index 9 for "MORVEK.Primary" with zones on.
bool Flag(const CMvCPUShaderExecutor& e, std::uint32_t k) { return e.passFlags && e.passFlags[k]; }

// v = s x (v - Y) + Y with Y the luma of v (weights luma), s broadcast
// from component comp of sat, or per component when comp is 4.
void Saturate(const PanelBlocks& o, std::uint32_t v, std::uint32_t luma, std::uint32_t sat, std::uint32_t comp) {
  // Works in place and overwrites r12 to r14. A factor of 0 gives grey, 1 leaves the colour
  // unchanged, and 1.5 moves 0.8 with luma 0.5 to 0.95. Alpha is not protected, so callers restore
  // it afterwards.
  o.Dot3(12, v, luma);
  o.Sub(13, v, 12);
  if (comp < 4) {
    o.Broadcast(14, sat, comp);
    o.Mad(v, 14, 13, 12);
  } else {
    o.Mad(v, sat, 13, 12);
  }
}

// Reports unit 2 only when zones are on, because the weight texture is sampled in that branch
// alone.
std::uint8_t PrimaryUnits(const CMvCPUShaderExecutor& e) { return Flag(e, 0) ? 1u << 2 : 0u; }

}  // namespace

void CpuShaderSetup_MORVEK_Primary(CMvCPUShaderExecutor& e) {
  // Flag 0 selects the zones and takes precedence over flag 4, the single setting. The single
  // setting borrows the low zone's registers, so c66, c69, c72 and c75 serve both.
  const bool zones = Flag(e, 0), single = Flag(e, 4);
  e.SetConstantFromVariable(64, "luminance");
  if (zones || single) e.SetConstantFromVariable(65, "saturationLMH");
  if (zones) {
    e.SetConstantFromVariable(66, "gainLow"), e.SetConstantFromVariable(67, "gainMid");
    e.SetConstantFromVariable(68, "gainHigh"), e.SetConstantFromVariable(69, "offsetLow");
    e.SetConstantFromVariable(70, "offsetMid"), e.SetConstantFromVariable(71, "offsetHigh");
  } else if (single) {
    e.SetConstantFromVariable(66, "gainLow"), e.SetConstantFromVariable(69, "offsetLow");
  }
  // The optional stages have separate flags in the two modes: gamma uses 1 to 3 with zones and 5
  // without, post-saturation 7 to 9 with zones and 6 without. The kernel tests the same flags, and
  // both sides must change together or it would read constants that were not bound.
  if ((zones && Flag(e, 1)) || (single && Flag(e, 5))) e.SetConstantFromVariable(72, "gammaLow");
  if (zones && Flag(e, 2)) e.SetConstantFromVariable(73, "gammaMid");
  if (zones && Flag(e, 3)) e.SetConstantFromVariable(74, "gammaHigh");
  if ((zones && (Flag(e, 7) || Flag(e, 8) || Flag(e, 9))) || (single && Flag(e, 6)))
    e.SetConstantFromVariable(75, "postSaturationLMH");
  e.SetConstant4(32, 0.999755859375, 0.00048828125, 0, 1);
  e.SetConstant4(33, -1, -1, -1, 1);
}

void CpuShaderKernel_MORVEK_Primary(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  const bool zones = o.Flag(0);
  // With neither mode on, the pixel passes through before any parameter is read.
  if (!zones && !o.Flag(4)) {
    o.Move(kResult, 0);
    return;
  }
  o.Dot3(1, 0, 64);  // Y
  o.Sub(2, 0, 1);    // d
  if (zones) {
    // Spreads the scale and offset over whole registers, since the multiply-add works component by
    // component.
    o.Broadcast(112, 32, 0);
    o.Broadcast(113, 32, 1);
    o.Mad(3, 1, 112, 113);
    o.Move(4, PanelBlocks::kSixteenth);
    o.WriteMasked(4, 3, 1);
    o.Tex2D(5, 4, 2);  // zone weights
    // Each zone runs the full chain on the original pixel: saturation from component k, gain and
    // offset, optional gamma, optional post-saturation. The results are then summed by weight. The
    // weights are not normalised here, so their sum scales the output.
    for (std::uint32_t k = 0; k < 3; ++k) {
      o.Broadcast(6, 65, k);
      o.Mad(6, 6, 2, 1);
      o.Mad(6, 6, 66 + k, 69 + k);
      if (o.Flag(1 + k)) o.SignPow(6, 6, 72 + k);
      if (o.Flag(7 + k)) Saturate(o, 6, 64, 75, k);
      o.Broadcast(7, 5, k);
      if (k == 0) {
        // The first zone initialises the sum, so r8 needs no clearing.
        o.Mul(8, 7, 6);
      } else {
        o.Mad(8, 7, 6, 8);
      }
    }
  } else {
    // The same chain with component 0 and the low registers, without a weight lookup.
    o.Broadcast(8, 65, 0);
    o.Mad(8, 8, 2, 1);
    o.Mad(8, 8, 66, 69);
    if (o.Flag(5)) o.SignPow(8, 8, 72);
    if (o.Flag(6)) Saturate(o, 8, 64, 75, 0);
  }
  // The steps above also changed w, so the source alpha is written back last.
  o.WriteMasked(8, 0, 4);
  o.Move(kResult, 8);
}

void CpuShaderSetup_MORVEK_SimplePrimary(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"pregain", "preoffset", "postgain", "postoffset"});
  // The luma weights serve both saturation stages, so either flag binds them.
  if (Flag(e, 1) || Flag(e, 2)) e.SetConstantFromVariable(68, "luminance");
  if (Flag(e, 1)) e.SetConstantFromVariable(69, "presaturation");
  if (Flag(e, 2)) e.SetConstantFromVariable(70, "postsaturation");
  if (Flag(e, 0)) e.SetConstantFromVariable(71, "gamma");
  e.SetConstant4(32, -1, -1, -1, 1);
}

void CpuShaderKernel_MORVEK_SimplePrimary(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  std::uint32_t v = 0;
  if (o.Flag(1)) {
    // Saturation works in place, and r0 has to stay intact because its alpha is needed at the end.
    o.Move(1, 0);
    Saturate(o, 1, 68, 69, 4);
    v = 1;
  }
  // The order is pre-saturation, pre gain and offset, gamma, post gain and offset,
  // post-saturation. The power step is not linear, so the two gain stages cannot be merged while
  // gamma is on.
  o.Mad(kResult, v, 64, 65);
  if (o.Flag(0)) o.SignPow(kResult, kResult, 71);
  o.Mad(kResult, kResult, 66, 67);
  if (o.Flag(2)) Saturate(o, kResult, 68, 70, 4);
  o.WriteMasked(kResult, 0, 4);
}

void CpuShaderSetup_MORVEK_GainOffset(CMvCPUShaderExecutor& e) { SetParameters(e, {"gain", "offset"}); }
void CpuShaderKernel_MORVEK_GainOffset(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Mad(1, 0, 64, 65);
  o.WriteMasked(1, 0, 4);
  o.Move(kResult, 1);
}

void CpuShaderSetup_Offset(CMvCPUShaderExecutor& e) { SetParameters(e, {"offset"}); }
void CpuShaderKernel_Offset(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  // Unlike "MORVEK.GainOffset", this also adds the offset's w to alpha, so w must be 0 to keep
  // alpha unchanged.
  o.Add(kResult, 0, 64);
}

void CpuShaderSetup_SaturationGain(CMvCPUShaderExecutor& e) {
  SetParameters(e, {"saturation", "gain", "luminance"});
}
void CpuShaderKernel_SaturationGain(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.Dot3(1, 0, 66);
  o.Sub(2, 0, 1);
  // Saturation about the luma comes before the gain. For 0.8 with luma 0.5, saturation 0.5 and
  // gain 2, the result is (0.5 x 0.3 + 0.5) x 2 = 1.3, with no clamp.
  o.Mad(2, 64, 2, 1);
  o.Mul(2, 2, 65);
  o.WriteMasked(2, 0, 4);
  o.Move(kResult, 2);
}

void CpuShaderSetup_Linearize(CMvCPUShaderExecutor& e) { SetParameters(e, {"Gamma"}); }
void CpuShaderKernel_Linearize(CMvCPUShaderExecutor& e) {
  const PanelBlocks o{e};
  o.Fetch(0, kCoord, 0);
  o.SignPow(1, 0, 64, true);
  // Alpha stays linear: the power result in w is replaced by the source value.
  o.WriteMasked(1, 0, 4);
  o.Move(kResult, 1);
}

std::span<const SMvShaderPass> ShaderPasses_PrimaryCorrection() {
  // "MORVEK.Primary" alone adds a callback for its units, because its need for unit 2 depends on
  // the flags; the other entries have a fixed mask.
  static const SMvShaderPass passes[] = {
      {CMvString("MORVEK.Primary").GetHash(true), &CpuShaderSetup_MORVEK_Primary, &CpuShaderKernel_MORVEK_Primary,
       kPassUnit0, &PrimaryUnits},
      {CMvString("MORVEK.SimplePrimary").GetHash(true), &CpuShaderSetup_MORVEK_SimplePrimary,
       &CpuShaderKernel_MORVEK_SimplePrimary, kPassUnit0},
      {CMvString("MORVEK.GainOffset").GetHash(true), &CpuShaderSetup_MORVEK_GainOffset,
       &CpuShaderKernel_MORVEK_GainOffset, kPassUnit0},
      {CMvString("Offset").GetHash(true), &CpuShaderSetup_Offset, &CpuShaderKernel_Offset, kPassUnit0},
      {CMvString("SaturationGain").GetHash(true), &CpuShaderSetup_SaturationGain, &CpuShaderKernel_SaturationGain,
       kPassUnit0},
      {CMvString("Linearize").GetHash(true), &CpuShaderSetup_Linearize, &CpuShaderKernel_Linearize, kPassUnit0},
  };
  return passes;
}

}  // namespace Tinctor
