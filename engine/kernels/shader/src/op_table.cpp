// The op table's choice for a feature state: which member of each entry a
// processor runs.
#include "tinctor/kernels/shader/shader_context.h"

#include <initializer_list>

namespace Tinctor {
namespace {


// The cast wipes out the signature, so texture, swizzle, masked-write and arithmetic members can
// share one array. Calling through the erased type is undefined, so a caller has to cast an entry
// back to the type it was declared with. The compiler therefore can't notice a member put at the
// wrong position: the index is the only link between an entry and its signature.
template <class F>
ShaderOpAny E(F f) {
  return reinterpret_cast<ShaderOpAny>(f);
}

// Writes the SSE2 baseline of the table. It leaves positions 61, 65, 77, 90 and 92 untouched,
// because FillShaderOpTable copies those from other positions once its upgrades are done. Called
// on its own, it gives an incomplete table. A position here must mean the same operation as in
// Fill256 and in FillPortableShaderOpTable, since the three are interchangeable to whoever indexes
// the table.
void Fill128(ShaderOpAny* t) {
  t[0] = E(&ShaderVectorOp_SampleLinear1D_SSE2);
  t[1] = E(&ShaderVectorOp_SampleRowLinear2D_SSE2);
  t[2] = E(&ShaderVectorOp_SampleTrilinear3D_SSE2);
  t[3] = E(&ShaderVectorOp_FetchTexelRow4_SSE2);
  t[4] = E(&ShaderVectorOp_FetchTexelClamped4_SSE2);
  t[5] = E(&ShaderVectorOp_Move_SSE2);
  t[6] = E(&ShaderVectorOp_Abs_SSE2);
  t[7] = E(&ShaderVectorOp_Saturate_SSE2);
  t[8] = E(&ShaderVectorOp_Negate_SSE2);
  t[9] = E(&ShaderVectorOp_Add_SSE2);
  t[10] = E(&ShaderVectorOp_Sub_SSE2);
  t[11] = E(&ShaderVectorOp_Mul_SSE2);
  t[12] = E(&ShaderVectorOp_Max_SSE2);
  t[13] = E(&ShaderVectorOp_Min_SSE2);
  t[14] = E(&ShaderVectorOp_Floor_SSE2);
  t[15] = E(&ShaderVectorOp_Fraction_SSE2);
  t[16] = E(&ShaderVectorOp_Mad_SSE2);
  t[17] = E(&ShaderVectorOp_Lerp_SSE2);
  t[18] = E(&ShaderVectorOp_SelectNonNegative_SSE2);
  t[19] = E(&ShaderVectorOp_StepGreaterEqual_SSE2);
  t[20] = E(&ShaderVectorOp_StepLess_SSE2);
  t[21] = E(&ShaderVectorOp_Dot3_SSE2);
  t[22] = E(&ShaderVectorOp_Cross_SSE2);
  t[23] = E(&ShaderVectorOp_RcpBroadcast_SSE2);
  t[24] = E(&ShaderVectorOp_RsqBroadcast_SSE2);
  t[25] = E(&ShaderVectorOp_Swizzle_SSE2);
  t[26] = E(&ShaderVectorOp_BroadcastComponent_SSE2);
  t[27] = E(&ShaderVectorOp_SwizzleXYXY_SSE2);
  t[28] = E(&ShaderVectorOp_SwizzleZWZW_SSE2);
  t[29] = E(&ShaderVectorOp_WriteMasked_SSE2);
  t[30] = E(&ShaderVectorOp_MixComponents_SSE2);
  t[31] = E(&ShaderVectorOp_FetchTexelRow1_SSE2);
  t[32] = E(&ShaderVectorOp_FetchTexelClamped1_SSE2);
  t[33] = E(&ShaderVectorOp_MoveComponent_SSE2);
  t[34] = E(&ShaderVectorOp_AbsComponent_SSE2);
  t[35] = E(&ShaderVectorOp_SaturateComponent_SSE2);
  t[36] = E(&ShaderVectorOp_NegateComponent_SSE2);
  t[37] = E(&ShaderVectorOp_AddComponent_SSE2);
  t[38] = E(&ShaderVectorOp_SubComponent_SSE2);
  t[39] = E(&ShaderVectorOp_MulComponent_SSE2);
  t[40] = E(&ShaderVectorOp_MaxComponent_SSE2);
  t[41] = E(&ShaderVectorOp_MinComponent_SSE2);
  t[42] = E(&ShaderVectorOp_FloorComponent_SSE2);
  t[43] = E(&ShaderVectorOp_FractionComponent_SSE2);
  t[44] = E(&ShaderVectorOp_MadComponent_SSE2);
  t[45] = E(&ShaderVectorOp_SelectNonNegativeComponent_SSE2);
  t[46] = E(&ShaderVectorOp_StepGreaterEqualComponent_SSE2);
  t[47] = E(&ShaderVectorOp_StepLessComponent_SSE2);
  t[48] = E(&ShaderVectorOp_Dot3Component_SSE2);
  t[49] = E(&ShaderVectorOp_Dot4Component_SSE2);
  t[50] = E(&ShaderVectorOp_DotHComponent_SSE2);
  t[51] = E(&ShaderVectorOp_RcpComponent_SSE2);
  t[52] = E(&ShaderVectorOp_RsqComponent_SSE2);
  t[53] = E(&ShaderVectorOp_PowComponent_SSE2);
  t[54] = E(&ShaderVectorOp_Log2Component_SSE2);
  // From here on the entries work on the accumulator. Where an operation has three forms they
  // follow each other as chained store, load, then plain chained: 56, 57 and 58 for the addition.
  t[55] = E(&ShaderVectorOp_AccStore_SSE2);
  t[56] = E(&ShaderVectorOp_AccAddStore_SSE2);
  t[57] = E(&ShaderVectorOp_AccLoadAdd_SSE2);
  t[58] = E(&ShaderVectorOp_AccAdd_SSE2);
  t[59] = E(&ShaderVectorOp_AccMulStore_SSE2);
  t[60] = E(&ShaderVectorOp_AccLoadMul_SSE2);
  // Position 61 is passed over on purpose; it becomes a copy of the plain multiply at 11, just as
  // 65 becomes a copy of the subtraction at 10.
  t[62] = E(&ShaderVectorOp_AccMul_SSE2);
  t[63] = E(&ShaderVectorOp_AccSubStore_SSE2);
  t[64] = E(&ShaderVectorOp_AccLoadSub_SSE2);
  t[66] = E(&ShaderVectorOp_AccSub_SSE2);
  t[67] = E(&ShaderVectorOp_AccMadStore_SSE2);
  t[68] = E(&ShaderVectorOp_AccLoadMad_SSE2);
  t[69] = E(&ShaderVectorOp_AccMad_SSE2);
  t[70] = E(&ShaderVectorOp_AccMaxStore_SSE2);
  t[71] = E(&ShaderVectorOp_AccLoadMax_SSE2);
  t[72] = E(&ShaderVectorOp_AccMax_SSE2);
  t[73] = E(&ShaderVectorOp_AccMinStore_SSE2);
  t[74] = E(&ShaderVectorOp_AccLoadMin_SSE2);
  t[75] = E(&ShaderVectorOp_AccMin_SSE2);
  t[76] = E(&ShaderVectorOp_AccLoadSwizzleXYXY_SSE2);
  t[78] = E(&ShaderVectorOp_AccLoadSwizzleZWZW_SSE2);
  t[79] = E(&ShaderVectorOp_AccBroadcastComponentStore_SSE2);
  t[80] = E(&ShaderVectorOp_AccLoadBroadcastComponent_SSE2);
  t[81] = E(&ShaderVectorOp_AccBroadcastComponent_SSE2);
  t[82] = E(&ShaderVectorOp_AccAbsStore_SSE2);
  t[83] = E(&ShaderVectorOp_AccAbs_SSE2);
  t[84] = E(&ShaderVectorOp_AccSaturateStore_SSE2);
  t[85] = E(&ShaderVectorOp_AccLoadSaturate_SSE2);
  t[86] = E(&ShaderVectorOp_AccSaturate_SSE2);
  t[87] = E(&ShaderVectorOp_AccLoadFloor_SSE2);
  t[88] = E(&ShaderVectorOp_AccFloor_SSE2);
  t[89] = E(&ShaderVectorOp_AccFetchTexelRow4_SSE2);
  t[91] = E(&ShaderVectorOp_AccFetchTexelClamped4_SSE2);
  // Positions 93 to 110 hold six component operations with three forms each, so a form sits at 93
  // + 3 * operation + form. The operations run add, multiply, subtract, mad, max, min, which isn't
  // the order of the plain entries at 37 to 41. For example, the load form of mad is 93 + 3 * 3 +
  // 1 = 103.
  t[93] = E(&ShaderVectorOp_AccAddComponentStore_SSE2);
  t[94] = E(&ShaderVectorOp_AccLoadAddComponent_SSE2);
  t[95] = E(&ShaderVectorOp_AccAddComponent_SSE2);
  t[96] = E(&ShaderVectorOp_AccMulComponentStore_SSE2);
  t[97] = E(&ShaderVectorOp_AccLoadMulComponent_SSE2);
  t[98] = E(&ShaderVectorOp_AccMulComponent_SSE2);
  t[99] = E(&ShaderVectorOp_AccSubComponentStore_SSE2);
  t[100] = E(&ShaderVectorOp_AccLoadSubComponent_SSE2);
  t[101] = E(&ShaderVectorOp_AccSubComponent_SSE2);
  t[102] = E(&ShaderVectorOp_AccMadComponentStore_SSE2);
  t[103] = E(&ShaderVectorOp_AccLoadMadComponent_SSE2);
  t[104] = E(&ShaderVectorOp_AccMadComponent_SSE2);
  t[105] = E(&ShaderVectorOp_AccMaxComponentStore_SSE2);
  t[106] = E(&ShaderVectorOp_AccLoadMaxComponent_SSE2);
  t[107] = E(&ShaderVectorOp_AccMaxComponent_SSE2);
  t[108] = E(&ShaderVectorOp_AccMinComponentStore_SSE2);
  t[109] = E(&ShaderVectorOp_AccLoadMinComponent_SSE2);
  t[110] = E(&ShaderVectorOp_AccMinComponent_SSE2);
  // The regular groups of three end at 110. The floor has just this one component form in the
  // accumulator range, so 93 + 3 * operation + form no longer applies from here.
  t[111] = E(&ShaderVectorOp_AccFloorComponentStore_SSE2);
  t[112] = E(&ShaderVectorOp_AccLoadAbsComponent_SSE2);
  t[114] = E(&ShaderVectorOp_AccSaturateComponentStore_SSE2);
  t[115] = E(&ShaderVectorOp_AccLoadSaturateComponent_SSE2);
  t[116] = E(&ShaderVectorOp_AccSaturateComponent_SSE2);
  t[117] = E(&ShaderVectorOp_AccLoadNegateComponent_SSE2);
  t[118] = E(&ShaderVectorOp_AccNegateComponent_SSE2);
  t[113] = E(&ShaderVectorOp_AccAbs_SSE2);  // clears every lane, the component value included
}

// The AVX baseline, covering the same positions as Fill128 and leaving the same five to be copied
// later. It replaces Fill128 instead of adding to it: FillShaderOpTable runs one or the other, so
// a position dropped here would not fall back to an SSE2 member but keep whatever the caller's
// array held.
void Fill256(ShaderOpAny* t) {
  t[0] = E(&ShaderVectorOp_SampleLinear1D_AVX);
  t[1] = E(&ShaderVectorOp_SampleRowLinear2D_AVX);
  t[2] = E(&ShaderVectorOp_SampleTrilinear3D_AVX);
  t[3] = E(&ShaderVectorOp_FetchTexelRow4_AVX);
  t[4] = E(&ShaderVectorOp_FetchTexelClamped4_AVX);
  t[5] = E(&ShaderVectorOp_Move_AVX);
  t[6] = E(&ShaderVectorOp_Abs_AVX);
  t[7] = E(&ShaderVectorOp_Saturate_AVX);
  t[8] = E(&ShaderVectorOp_Negate_AVX);
  t[9] = E(&ShaderVectorOp_Add_AVX);
  t[10] = E(&ShaderVectorOp_Sub_AVX);
  t[11] = E(&ShaderVectorOp_Mul_AVX);
  t[12] = E(&ShaderVectorOp_Max_AVX);
  t[13] = E(&ShaderVectorOp_Min_AVX);
  t[14] = E(&ShaderVectorOp_Floor_AVX);
  t[15] = E(&ShaderVectorOp_Fraction_AVX);
  t[16] = E(&ShaderVectorOp_Mad_AVX);
  t[17] = E(&ShaderVectorOp_Lerp_AVX);
  t[18] = E(&ShaderVectorOp_SelectNonNegative_AVX);
  t[19] = E(&ShaderVectorOp_StepGreaterEqual_AVX);
  t[20] = E(&ShaderVectorOp_StepLess_AVX);
  t[21] = E(&ShaderVectorOp_Dot3_AVX);
  t[22] = E(&ShaderVectorOp_Cross_AVX);
  t[23] = E(&ShaderVectorOp_RcpBroadcast_AVX);
  t[24] = E(&ShaderVectorOp_RsqBroadcast_AVX);
  t[25] = E(&ShaderVectorOp_Swizzle_AVX);
  t[26] = E(&ShaderVectorOp_BroadcastComponent_AVX);
  t[27] = E(&ShaderVectorOp_SwizzleXYXY_AVX);
  t[28] = E(&ShaderVectorOp_SwizzleZWZW_AVX);
  t[29] = E(&ShaderVectorOp_WriteMasked_AVX);
  t[30] = E(&ShaderVectorOp_MixComponents_AVX);
  t[31] = E(&ShaderVectorOp_FetchTexelRow1_AVX);
  t[32] = E(&ShaderVectorOp_FetchTexelClamped1_AVX);
  t[33] = E(&ShaderVectorOp_MoveComponent_AVX);
  t[34] = E(&ShaderVectorOp_AbsComponent_AVX);
  t[35] = E(&ShaderVectorOp_SaturateComponent_AVX);
  t[36] = E(&ShaderVectorOp_NegateComponent_AVX);
  t[37] = E(&ShaderVectorOp_AddComponent_AVX);
  t[38] = E(&ShaderVectorOp_SubComponent_AVX);
  t[39] = E(&ShaderVectorOp_MulComponent_AVX);
  t[40] = E(&ShaderVectorOp_MaxComponent_AVX);
  t[41] = E(&ShaderVectorOp_MinComponent_AVX);
  t[42] = E(&ShaderVectorOp_FloorComponent_AVX);
  t[43] = E(&ShaderVectorOp_FractionComponent_AVX);
  t[44] = E(&ShaderVectorOp_MadComponent_AVX);
  t[45] = E(&ShaderVectorOp_SelectNonNegativeComponent_AVX);
  t[46] = E(&ShaderVectorOp_StepGreaterEqualComponent_AVX);
  t[47] = E(&ShaderVectorOp_StepLessComponent_AVX);
  t[48] = E(&ShaderVectorOp_Dot3Component_AVX);
  t[49] = E(&ShaderVectorOp_Dot4Component_AVX);
  t[50] = E(&ShaderVectorOp_DotHComponent_AVX);
  t[51] = E(&ShaderVectorOp_RcpComponent_AVX);
  t[52] = E(&ShaderVectorOp_RsqComponent_AVX);
  t[53] = E(&ShaderVectorOp_PowComponent_AVX);
  t[54] = E(&ShaderVectorOp_Log2Component_AVX);
  t[55] = E(&ShaderVectorOp_AccStore_AVX);
  t[56] = E(&ShaderVectorOp_AccAddStore_AVX);
  t[57] = E(&ShaderVectorOp_AccLoadAdd_AVX);
  t[58] = E(&ShaderVectorOp_AccAdd_AVX);
  t[59] = E(&ShaderVectorOp_AccMulStore_AVX);
  t[60] = E(&ShaderVectorOp_AccLoadMul_AVX);
  t[62] = E(&ShaderVectorOp_AccMul_AVX);
  t[63] = E(&ShaderVectorOp_AccSubStore_AVX);
  t[64] = E(&ShaderVectorOp_AccLoadSub_AVX);
  t[66] = E(&ShaderVectorOp_AccSub_AVX);
  t[67] = E(&ShaderVectorOp_AccMadStore_AVX);
  t[68] = E(&ShaderVectorOp_AccLoadMad_AVX);
  t[69] = E(&ShaderVectorOp_AccMad_AVX);
  t[70] = E(&ShaderVectorOp_AccMaxStore_AVX);
  t[71] = E(&ShaderVectorOp_AccLoadMax_AVX);
  t[72] = E(&ShaderVectorOp_AccMax_AVX);
  t[73] = E(&ShaderVectorOp_AccMinStore_AVX);
  t[74] = E(&ShaderVectorOp_AccLoadMin_AVX);
  t[75] = E(&ShaderVectorOp_AccMin_AVX);
  t[76] = E(&ShaderVectorOp_AccLoadSwizzleXYXY_AVX);
  t[78] = E(&ShaderVectorOp_AccLoadSwizzleZWZW_AVX);
  t[79] = E(&ShaderVectorOp_AccBroadcastComponentStore_AVX);
  t[80] = E(&ShaderVectorOp_AccLoadBroadcastComponent_AVX);
  t[81] = E(&ShaderVectorOp_AccBroadcastComponent_AVX);
  t[82] = E(&ShaderVectorOp_AccAbsStore_AVX);
  t[83] = E(&ShaderVectorOp_AccAbs_AVX);
  t[84] = E(&ShaderVectorOp_AccSaturateStore_AVX);
  t[85] = E(&ShaderVectorOp_AccLoadSaturate_AVX);
  t[86] = E(&ShaderVectorOp_AccSaturate_AVX);
  t[87] = E(&ShaderVectorOp_AccLoadFloor_AVX);
  t[88] = E(&ShaderVectorOp_AccFloor_AVX);
  t[89] = E(&ShaderVectorOp_AccFetchTexelRow4_AVX);
  t[91] = E(&ShaderVectorOp_AccFetchTexelClamped4_AVX);
  t[93] = E(&ShaderVectorOp_AccAddComponentStore_AVX);
  t[94] = E(&ShaderVectorOp_AccLoadAddComponent_AVX);
  t[95] = E(&ShaderVectorOp_AccAddComponent_AVX);
  t[96] = E(&ShaderVectorOp_AccMulComponentStore_AVX);
  t[97] = E(&ShaderVectorOp_AccLoadMulComponent_AVX);
  t[98] = E(&ShaderVectorOp_AccMulComponent_AVX);
  t[99] = E(&ShaderVectorOp_AccSubComponentStore_AVX);
  t[100] = E(&ShaderVectorOp_AccLoadSubComponent_AVX);
  t[101] = E(&ShaderVectorOp_AccSubComponent_AVX);
  t[102] = E(&ShaderVectorOp_AccMadComponentStore_AVX);
  t[103] = E(&ShaderVectorOp_AccLoadMadComponent_AVX);
  t[104] = E(&ShaderVectorOp_AccMadComponent_AVX);
  t[105] = E(&ShaderVectorOp_AccMaxComponentStore_AVX);
  t[106] = E(&ShaderVectorOp_AccLoadMaxComponent_AVX);
  t[107] = E(&ShaderVectorOp_AccMaxComponent_AVX);
  t[108] = E(&ShaderVectorOp_AccMinComponentStore_AVX);
  t[109] = E(&ShaderVectorOp_AccLoadMinComponent_AVX);
  t[110] = E(&ShaderVectorOp_AccMinComponent_AVX);
  t[111] = E(&ShaderVectorOp_AccFloorComponentStore_AVX);
  t[112] = E(&ShaderVectorOp_AccLoadAbsComponent_AVX);
  t[113] = E(&ShaderVectorOp_AccAbsComponent_AVX);
  t[114] = E(&ShaderVectorOp_AccSaturateComponentStore_AVX);
  t[115] = E(&ShaderVectorOp_AccLoadSaturateComponent_AVX);
  t[116] = E(&ShaderVectorOp_AccSaturateComponent_AVX);
  t[117] = E(&ShaderVectorOp_AccLoadNegateComponent_AVX);
  t[118] = E(&ShaderVectorOp_AccNegateComponent_AVX);
}

}  // namespace

// Fills the caller's array in three stages: a baseline for the vector width, then upgrades for
// each feature the state reports, then the copied positions. Later stages overwrite earlier ones,
// so the order of the blocks is the order of preference. The result is true exactly when the floor
// and fraction positions still hold SSE2 members, which happens on the 128-bit path without the
// full SSE3, SSSE3 and SSE4.1 chain.
bool FillShaderOpTable(ShaderOpAny* t, const SMvCpuState& cpu) {
  // The choice rests on row 0 of the effective features alone; other rows have no influence.
  const std::uint8_t* f = cpu.effectiveFeatures[0];
  bool roundDownFloor = false;
  // AVX can be reported and still be turned down: avoidAvxOperations sends the state down the
  // 128-bit path, where the FMA and AVX2 upgrades can't be reached either.
  if (!f[kCpuAVX] || cpu.avoidAvxOperations) {
    roundDownFloor = true;
    Fill128(t);
    if (f[kCpuSSE3]) {
      t[4] = E(&ShaderVectorOp_FetchTexelClamped4_SSE3);
      t[31] = E(&ShaderVectorOp_FetchTexelRow1_SSE3);
      t[32] = E(&ShaderVectorOp_FetchTexelClamped1_SSE3);
      t[91] = E(&ShaderVectorOp_AccFetchTexelClamped4_SSE3);
      // With hasSsse3Only set, the four dot products stay on their SSE2 members although SSE3 is
      // present. The SSE4.1 block below can still replace them.
      if (!cpu.hasSsse3Only) {
        t[21] = E(&ShaderVectorOp_Dot3_SSE3);
        t[48] = E(&ShaderVectorOp_Dot3Component_SSE3);
        t[49] = E(&ShaderVectorOp_Dot4Component_SSE3);
        t[50] = E(&ShaderVectorOp_DotHComponent_SSE3);
      }
    }
    // Each level asks for the ones below it as well. A state that reports SSSE3 or SSE4.1 without
    // SSE3 gets none of these upgrades, so a gap in the chain falls back to the last complete
    // level.
    if (f[kCpuSSE3] && f[kCpuSSSE3]) t[25] = E(&ShaderVectorOp_Swizzle_SSSE3);
    if (f[kCpuSSE3] && f[kCpuSSSE3] && f[kCpuSSE41]) {
      // The flag is cleared together with the replacement of positions 14, 15, 42, 43, 87, 88 and
      // 111, the floor and fraction entries. If one of them were left on its SSE2 member, the
      // returned value would no longer describe the table.
      roundDownFloor = false;
      t[0] = E(&ShaderVectorOp_SampleLinear1D_SSE41);
      t[1] = E(&ShaderVectorOp_SampleRowLinear2D_SSE41);
      t[2] = E(&ShaderVectorOp_SampleTrilinear3D_SSE41);
      // Positions 4, 31, 32 and 91 were already raised to SSE3 above, so this block has to come
      // after that one to win.
      t[4] = E(&ShaderVectorOp_FetchTexelClamped4_SSE41);
      t[14] = E(&ShaderVectorOp_Floor_SSE41);
      t[15] = E(&ShaderVectorOp_Fraction_SSE41);
      t[29] = E(&ShaderVectorOp_WriteMasked_SSE41);
      t[31] = E(&ShaderVectorOp_FetchTexelRow1_SSE41);
      t[32] = E(&ShaderVectorOp_FetchTexelClamped1_SSE41);
      t[42] = E(&ShaderVectorOp_FloorComponent_SSE41);
      t[43] = E(&ShaderVectorOp_FractionComponent_SSE41);
      t[54] = E(&ShaderVectorOp_Log2Component_SSE41);
      t[87] = E(&ShaderVectorOp_AccLoadFloor_SSE41);
      t[88] = E(&ShaderVectorOp_AccFloor_SSE41);
      t[91] = E(&ShaderVectorOp_AccFetchTexelClamped4_SSE41);
      t[111] = E(&ShaderVectorOp_AccFloorComponentStore_SSE41);
      // When this flag is set, the dot products keep what the earlier steps chose: the SSE3
      // members, or the SSE2 ones if hasSsse3Only is set too.
      if (!cpu.xopFma4OrRdrandWithoutAvx) {
        t[21] = E(&ShaderVectorOp_Dot3_SSE41);
        t[48] = E(&ShaderVectorOp_Dot3Component_SSE41);
        t[49] = E(&ShaderVectorOp_Dot4Component_SSE41);
        t[50] = E(&ShaderVectorOp_DotHComponent_SSE41);
      }
    }
  } else {
    roundDownFloor = false;
    Fill256(t);
    // Just the Dot3 and Dot4 component entries move to the AVX128 members here. The vector Dot3 at
    // 21 and DotH at 50 stay on the AVX baseline.
    if (cpu.xopFma4OrRdrandWithoutAvx) {
      t[48] = E(&ShaderVectorOp_Dot3Component_AVX128);
      t[49] = E(&ShaderVectorOp_Dot4Component_AVX128);
    }
    // FMA3 replaces the mad family and a few entries around it, but not positions 1 and 53. Those
    // two wait for the AVX2 block below, so a state with FMA and neither FMA4 nor AVX2 keeps their
    // AVX members.
    if (f[kCpuFMA]) {
      t[0] = E(&ShaderVectorOp_SampleLinear1D_FMA3);
      t[2] = E(&ShaderVectorOp_SampleTrilinear3D_FMA3);
      t[16] = E(&ShaderVectorOp_Mad_FMA3);
      t[17] = E(&ShaderVectorOp_Lerp_FMA3);
      t[30] = E(&ShaderVectorOp_MixComponents_FMA3);
      t[44] = E(&ShaderVectorOp_MadComponent_FMA3);
      t[54] = E(&ShaderVectorOp_Log2Component_FMA3);
      t[67] = E(&ShaderVectorOp_AccMadStore_FMA3);
      t[68] = E(&ShaderVectorOp_AccLoadMad_FMA3);
      t[69] = E(&ShaderVectorOp_AccMad_FMA3);
      t[102] = E(&ShaderVectorOp_AccMadComponentStore_FMA3);
      t[103] = E(&ShaderVectorOp_AccLoadMadComponent_FMA3);
      t[104] = E(&ShaderVectorOp_AccMadComponent_FMA3);
    }
    // This runs after the FMA3 block, so a state that reports both ends up with the FMA4 members
    // at every position the two blocks share.
    if (f[kCpuFMA4]) {
      t[0] = E(&ShaderVectorOp_SampleLinear1D_FMA4);
      t[1] = E(&ShaderVectorOp_SampleRowLinear2D_FMA4);
      t[2] = E(&ShaderVectorOp_SampleTrilinear3D_FMA4);
      t[16] = E(&ShaderVectorOp_Mad_FMA4);
      t[17] = E(&ShaderVectorOp_Lerp_FMA4);
      t[30] = E(&ShaderVectorOp_MixComponents_FMA4);
      t[44] = E(&ShaderVectorOp_MadComponent_FMA4);
      t[53] = E(&ShaderVectorOp_PowComponent_FMA4);
      t[54] = E(&ShaderVectorOp_Log2Component_FMA4);
      t[67] = E(&ShaderVectorOp_AccMadStore_FMA4);
      t[68] = E(&ShaderVectorOp_AccLoadMad_FMA4);
      t[69] = E(&ShaderVectorOp_AccMad_FMA4);
      t[102] = E(&ShaderVectorOp_AccMadComponentStore_FMA4);
      t[103] = E(&ShaderVectorOp_AccLoadMadComponent_FMA4);
      t[104] = E(&ShaderVectorOp_AccMadComponent_FMA4);
    }
    // Last in line, so it also overrides FMA4 at positions 1 and 53. A state with FMA, FMA4 and
    // AVX2 therefore gets a mixed table: FMA4 at 0 and 2, AVX2 at 1.
    if (f[kCpuAVX2] && f[kCpuFMA]) {
      t[1] = E(&ShaderVectorOp_SampleRowLinear2D_AVX2);
      t[53] = E(&ShaderVectorOp_PowComponent_AVX2);
    }
  }
  // These five positions share the function of a plain entry. The copies must come after all
  // upgrades, or they would keep the baseline member: on the SSE4.1 path t[4] goes from SSE2
  // through SSE3 to SSE41, and t[92] has to follow the final one. FillPortableShaderOpTable makes
  // the same five copies.
  t[90] = t[3];
  t[92] = t[4];
  t[65] = t[10];
  t[61] = t[11];
  t[77] = t[27];
  return roundDownFloor;
}

namespace {

// A reference table for MatchShaderOpLevel, built by running FillShaderOpTable on a made-up
// feature state. Because it goes through the same selection code, a changed upgrade rule changes
// the reference along with the real tables.
struct SLevelTable {
  ShaderOpAny t[kShaderOpCount];
  explicit SLevelTable(bool wide) {
    // Value initialization leaves the features not listed below at zero, so FMA4 stays off and the
    // wide table gets FMA3 members.
    SMvCpuState cpu{};
    for (CpuFeature f : {kCpuSSE2, kCpuSSE3, kCpuSSSE3, kCpuSSE41}) cpu.effectiveFeatures[0][f] = 1;
    if (wide)
      for (CpuFeature f : {kCpuAVX, kCpuAVX2, kCpuFMA}) cpu.effectiveFeatures[0][f] = 1;
    // The returned floor flag is dropped, since only the entries are compared.
    FillShaderOpTable(t, cpu);
  }
  // Compares function addresses, and a single difference is enough to fail. The table passed in
  // must hold kShaderOpCount entries.
  bool Equals(const ShaderOpAny* table) const {
    for (std::uint32_t i = 0; i < kShaderOpCount; ++i)
      if (t[i] != table[i]) return false;
    return true;
  }
};

}  // namespace

// Recognizes a table by its contents, not by the processor it was made for. A state with AVX and
// FMA but no AVX2 gives None, because position 1 differs from the wide reference. A state with the
// full SSE4.1 chain that avoids AVX can still give Sse41.
EShaderOpLevel MatchShaderOpLevel(const ShaderOpAny* table) {
  // Function-local statics: both references are built once, on the first call, and that
  // initialization is thread-safe in C++11 and later.
  static const SLevelTable narrow(false), wide(true);
  if (wide.Equals(table)) return EShaderOpLevel::Avx2;
  if (narrow.Equals(table)) return EShaderOpLevel::Sse41;
  return EShaderOpLevel::None;
}

}  // namespace Tinctor
