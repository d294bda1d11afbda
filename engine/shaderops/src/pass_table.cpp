// The pass table: the keys of every pass, and a sorted lookup over the
// families built so far.
#include <algorithm>
#include <array>
#include <vector>

#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace Tinctor {
namespace {

// Two independent sources describe the passes: this list of names and keys, handed out as it
// stands, and a table of pass records gathered from the family functions. A search by name hashes
// the name and goes on as a search by key, and a search by key reads only the table. An entry here
// therefore does not make a pass findable; a family has to supply a record with that key. The
// table is built on the first search and stays unchanged afterwards. Entries with key 0 are
// identified by their name, while the others carry their key as a literal.
constexpr SMvShaderPassKey kKeys[] = {
    // Spelled out by the engine itself.
    {"SolidFill", 0}, {"ASC-Combined", 0}, {"AlexaLogC.RGB", 0}, {"AlexaLogC.RGBA", 0},
    {"ArtifactRemoverPass1", 0}, {"ArtifactRemoverPass2", 0}, {"bleachBypass", 0}, {"ColorMatch", 0},
    {"ColorSpace", 0}, {"Contrast", 0}, {"DeBayerNONE", 0}, {"FloatingWindow", 0}, {"Gain", 0}, {"Gamma", 0},
    {"GaussianBlur(Range)", 0}, {"Grading", 0}, {"HLS", 0}, {"HQDeBayerBR", 0}, {"HQDeBayerCG", 0},
    {"HQDeBayerGC", 0}, {"HQDeBayerRB", 0}, {"HueSatCurve", 0}, {"MORVEK.AutoColorMatch", 0},
    {"MORVEK.BadTexture", 0}, {"MORVEK.ColorSpace", 0}, {"MORVEK.LUT.1D3D", 0}, {"MORVEK.LUT.1D", 0},
    {"MORVEK.LUT.3D", 0}, {"MORVEK.Primary", 0}, {"MORVEK.SimplePrimary", 0}, {"MORVEK.StereoColorMatch", 0},
    {"Linearize", 0}, {"Offset", 0}, {"MnColor.BasicCorrection2", 0}, {"MnColor.BasicCorrection", 0},
    {"MnColor.LookAdjustments", 0}, {"MnColor.SecondaryKey", 0}, {"MnColor.SecondaryLayer", 0},
    {"MnColor.ToneCurves", 0}, {"MnColor.Wheels", 0}, {"PrimaryRGBCurves", 0}, {"RAWGain", 0},
    {"SecondaryPass1", 0}, {"Wheels", 0}, {"fxTechnicolor(3strip)", 0},
    // Further named passes.
    {"TestShader", 0}, {"ColorMatch2", 0}, {"ColorToAlpha", 0}, {"Contrast(Range)", 0}, {"Gain(Range)", 0},
    {"Grading2", 0}, {"Grading3", 0}, {"HDRLayer", 0}, {"HLS(Range)", 0}, {"MORVEK.GainOffset", 0},
    {"Offset(Range)", 0}, {"SaturationGain", 0}, {"SaturationGain(Range)", 0}, {"SecondaryPass2", 0},
    {"SecondaryPass3", 0}, {"SimpleGrading", 0}, {"fxBloomH", 0}, {"fxBloomV", 0}, {"fxDegrainPass1", 0},
    {"fxDegrainPass2", 0}, {"fxEmboss", 0}, {"fxGlowH", 0}, {"fxGlowV", 0}, {"fxInversion", 0}, {"fxNight", 0},
    {"fxOutline", 0}, {"fxSepiaTone", 0}, {"Contrast(LMH)", 0}, {"Convolve", 0}, {"ConvolveH", 0},
    {"ConvolveV", 0}, {"Gain(LMH)", 0}, {"HLS(LMH)", 0}, {"LQDeBayerBGGR", 0}, {"LQDeBayerGBRG", 0},
    {"LQDeBayerGRBG", 0}, {"LQDeBayerRGGB", 0}, {"Offset(LMH)", 0}, {"Rec709ToPQ", 0}, {"SQDeBayerBGGR", 0},
    {"SQDeBayerGBRG", 0}, {"SQDeBayerGRBG", 0}, {"SQDeBayerRGGB", 0}, {"SaturationGain(LMH)", 0},
    {"SecondaryPass4", 0}, {"fxKeyer", 0}, {"fxLegalizeNTSC", 0}, {"fxLegalizePAL", 0},
    {"fxTechnicolor(2strip)", 0},
    // Known by key alone (the name is descriptive).
    {"RedToGray", 0x0E8D0B34u}, {"RGBToLAlphaBeta", 0x830B5D7Cu}, {"fxLineRepairV", 0x57D84D90u},
    {"fxLineRepairH", 0xADD770F3u}, {"fxLineDetectH", 0xD90C3588u}, {"fxLineDetectV", 0x230308EBu},
    {"fxBayerMosaic", 0xA7DDC4A2u}, {"fxEmbossLit", 0xC7665B5Eu}, {"fxSketch", 0x50C176EDu},
    {"fxDayForNightH", 0x0693C4A8u}, {"fxDayForNightV", 0xFC9CF9CBu}, {"fxPosterizeDither", 0x8965858Cu},
    {"fxKuwahara5", 0xC42BE267u}, {"fxKuwahara7", 0x5C14486Eu}, {"fxMedian3H", 0x3E3061EFu},
    {"fxMedian3V", 0xC43F5C8Cu}, {"fxMedian5H", 0xB5FDE8FDu}, {"fxMedian5V", 0x4FF2D59Eu},
    {"fxMedian7H", 0xCCB96FF3u}, {"fxMedian7V", 0x36B65290u}, {"fxPosterize", 0xAEA58F11u},
    {"fxEdgeMagnitude", 0x986E8D7Fu}, {"fxColorBlend", 0x97D59185u},
};

std::vector<SMvShaderPass> BuildTable() {
  std::vector<SMvShaderPass> table;
  // The braced list needs one common return type from all these functions. Their order here has no
  // effect on lookups, since the sort below reorders everything by key.
  for (auto family : {ShaderPasses_CameraLog(), ShaderPasses_ColorMatch(), ShaderPasses_ColorSpace(), ShaderPasses_Convolution(), ShaderPasses_Debayer(), ShaderPasses_Primary(), ShaderPasses_Simple(), ShaderPasses_ThreeZone(),
                      ShaderPasses_Utility(),
                      // The effect passes.
                      ShaderPasses_SimpleGrading(), ShaderPasses_Wheels(), ShaderPasses_Bloom(),
                      ShaderPasses_Degrain(), ShaderPasses_Emboss(), ShaderPasses_Edges(), ShaderPasses_Looks(),
                      ShaderPasses_DayForNight(), ShaderPasses_Keyer(), ShaderPasses_Legalizer(),
                      ShaderPasses_Posterize(), ShaderPasses_Median(), ShaderPasses_Kuwahara(),
                      ShaderPasses_LineRepair(), ShaderPasses_SecondaryFinal(),
                      // Primary corrections, colour panel, keys, LUTs, zones, raw, stereo and PQ.
                      ShaderPasses_PrimaryCorrection(), ShaderPasses_ColorPanelBasic(), ShaderPasses_ColorPanelLook(),
                      ShaderPasses_SecondaryKey(), ShaderPasses_Lut(), ShaderPasses_ZoneRange(),
                      ShaderPasses_BayerRaw(), ShaderPasses_StereoPQ()})
    table.insert(table.end(), family.begin(), family.end());
  // The binary search relies on this ascending order, so both comparisons must use the same key.
  // Keys should be unique across families: std::sort does not keep equal elements in order, so
  // which of two records with one key is found would be unspecified.
  std::sort(table.begin(), table.end(), [](const SMvShaderPass& a, const SMvShaderPass& b) { return a.key < b.key; });
  return table;
}

const std::vector<SMvShaderPass>& Table() {
  // A function-local static is initialised once, on the first call, even when several threads
  // arrive together. As the vector is const and never grows, pointers to its elements stay valid
  // until static destruction.
  static const std::vector<SMvShaderPass> table = BuildTable();
  return table;
}

}  // namespace

// The span views static storage, so it does not dangle. Zero keys are passed on unresolved.
std::span<const SMvShaderPassKey> ShaderPassKeys() { return kKeys; }

const SMvShaderPass* FindShaderPass(std::uint32_t key) {
  const auto& t = Table();
  // Finds the first record whose key is not below the wanted one. With keys 10, 20 and 30, a
  // search for 20 lands on 20, 25 lands on 30, and 35 gives the end.
  auto it = std::lower_bound(t.begin(), t.end(), key, [](const SMvShaderPass& p, std::uint32_t k) { return p.key < k; });
  // The end test must come first because the end iterator cannot be dereferenced. The equality
  // test then rejects a near miss, such as 30 for 25, and null reports that no record has the key.
  return it != t.end() && it->key == key ? &*it : nullptr;
}

// Matches only if the family's record holds the same hash of the name, made with the same
// argument.
const SMvShaderPass* FindShaderPass(const CMvString& name) { return FindShaderPass(name.GetHash(true)); }

}  // namespace Tinctor
