// Look files, ASC CDL import, the colour workspace's default grading and
// parameter lists in script form.
#pragma once

#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvString.h"

namespace Tinctor {

class CMvGradingParamStorage;
class CMvMetaDataStorage;
class CMvShaderParamStorage;
class CMvShadingMask;
class CMv3DLUT;

// Bakes a grading (then the LUT lutName, when given) over an identity
// lattice: size^3 (3D) or size RGB f32 triples, red fastest for axis order 0.
// Without data the block is made with new[] and the caller frees it with
// delete[]. Null on failure.
using MvGradingBakeFn = float* (*)(const CMvGradingParamStorage& grading, bool is3D, u32 size, float* data,
                                   i32 axisOrder, const CMvString& lutName, const CMvList<CMv3DLUT>* luts);

// Installed by the compositing engine during start-up; null until then, and
// then a look is written without its LUT, as for a failed bake.
void SetGradingBakeHook(MvGradingBakeFn fn);
MvGradingBakeFn GetGradingBakeHook();

// Replaces out with the look file. A non-empty mask goes to the selected
// layer (or its chain's anchor), which is why the grading is not const.
bool WriteLook(CMvGradingParamStorage& grading, CMvString& out, CMvShadingMask* mask, u32 lutSize);

// One "ASC-Combined" layer from the first ColorCorrection of a ".cc" or
// ".cdl" file, or of the text itself. Null when there is none.
CMvShaderParamStorage* ImportCDL(const CMvString& source);

// The colour workspace's 27 layers; version 2 and above use "BasicCorrection2".
CMvGradingParamStorage* BuildDefaultColorGrading(u32 version);

// A copy of the leading colour group, or null when the grading has none.
CMvGradingParamStorage* ExtractColorGroup(const CMvGradingParamStorage& grading);

// The reading side of GetScriptText; null when no assignment is found.
CMvMetaDataStorage* ParseParameterList(CMvString text);

}  // namespace Tinctor
