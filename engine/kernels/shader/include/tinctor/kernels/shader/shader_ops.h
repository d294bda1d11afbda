// The CPU shader executor's vector operations: 8 pixels of float RGBA per
// register, 119 op-table positions, two operation sets (128-bit and 256-bit).
#pragma once

#include <cstdint>

namespace Tinctor {

// Two macro lists generate this interface: the entry list gives each operation its op-table
// position, and the member list declares one function for each pairing of an entry with an
// instruction set. An entry's kind fixes its parameters, so a pointer taken from the table as
// ShaderOpAny has to be cast back to the function type of that kind before the call. Accumulator
// entries take part of their input or output through per-thread pointers instead of parameters, so
// SetShaderAccumulatorSlot has to run on the same thread first. The constant tables at the end
// serve the write-mask and swizzle operations.
struct SShaderTextureUnit;

// Operand signatures. An operation ignores the operands its entry does not
// name; the caller may pass anything (null included) there.
using ShaderOpFn = void (*)(float* dst, const float* a, const float* b, const float* c);
using ShaderTexOpFn = void (*)(float* dst, const float* a, const SShaderTextureUnit* unit);
using ShaderSwizzleOpFn = void (*)(float* dst, const float* a, std::uint32_t sx, std::uint32_t sy,
                                   std::uint32_t sz, std::uint32_t sw);
using ShaderMaskOpFn = void (*)(float* dst, const float* a, std::uint32_t mask);
using ShaderOpAny = void (*)();

// Float goes with ShaderOpFn, Texture with ShaderTexOpFn, Swizzle with ShaderSwizzleOpFn and Mask
// with ShaderMaskOpFn; calling through another type is undefined behaviour. The lists write these
// same words as bare tokens, and the declaration macro pastes them onto TINCTOR_SHADER_SIG_, so a
// new or renamed kind needs a signature macro with exactly that ending, besides its enumerator.
enum class EShaderOpKind : std::uint8_t { Float, Texture, Swizzle, Mask };

// X(position, entry, kind)
#define TINCTOR_SHADER_ENTRIES(X)                                                                  \
  X(0, SampleLinear1D, Texture) X(1, SampleRowLinear2D, Texture) X(2, SampleTrilinear3D, Texture) \
  X(3, FetchTexelRow4, Texture) X(4, FetchTexelClamped4, Texture) X(5, Move, Float)               \
  X(6, Abs, Float) X(7, Saturate, Float) X(8, Negate, Float) X(9, Add, Float) X(10, Sub, Float)   \
  X(11, Mul, Float) X(12, Max, Float) X(13, Min, Float) X(14, Floor, Float)                        \
  X(15, Fraction, Float) X(16, Mad, Float) X(17, Lerp, Float) X(18, SelectNonNegative, Float)     \
  X(19, StepGreaterEqual, Float) X(20, StepLess, Float) X(21, Dot3, Float) X(22, Cross, Float)    \
  X(23, RcpBroadcast, Float) X(24, RsqBroadcast, Float) X(25, Swizzle, Swizzle)                   \
  X(26, BroadcastComponent, Float) X(27, SwizzleXYXY, Float) X(28, SwizzleZWZW, Float)            \
  X(29, WriteMasked, Mask) X(30, MixComponents, Float) X(31, FetchTexelRow1, Texture)             \
  X(32, FetchTexelClamped1, Texture) X(33, MoveComponent, Float) X(34, AbsComponent, Float)       \
  X(35, SaturateComponent, Float) X(36, NegateComponent, Float) X(37, AddComponent, Float)        \
  X(38, SubComponent, Float) X(39, MulComponent, Float) X(40, MaxComponent, Float)                \
  X(41, MinComponent, Float) X(42, FloorComponent, Float) X(43, FractionComponent, Float)         \
  X(44, MadComponent, Float) X(45, SelectNonNegativeComponent, Float)                             \
  X(46, StepGreaterEqualComponent, Float) X(47, StepLessComponent, Float)                         \
  X(48, Dot3Component, Float) X(49, Dot4Component, Float) X(50, DotHComponent, Float)             \
  X(51, RcpComponent, Float) X(52, RsqComponent, Float) X(53, PowComponent, Float)                \
  X(54, Log2Component, Float) X(55, AccStore, Float) X(56, AccAddStore, Float)                    \
  X(57, AccLoadAdd, Float) X(58, AccAdd, Float) X(59, AccMulStore, Float) X(60, AccLoadMul, Float) \
  X(61, AccLoadMulStore, Float) X(62, AccMul, Float) X(63, AccSubStore, Float)                    \
  X(64, AccLoadSub, Float) X(65, AccLoadSubStore, Float) X(66, AccSub, Float)                     \
  X(67, AccMadStore, Float) X(68, AccLoadMad, Float) X(69, AccMad, Float) X(70, AccMaxStore, Float) \
  X(71, AccLoadMax, Float) X(72, AccMax, Float) X(73, AccMinStore, Float) X(74, AccLoadMin, Float) \
  X(75, AccMin, Float) X(76, AccLoadSwizzleXYXY, Float) X(77, AccLoadSwizzleXYXYStore, Float)     \
  X(78, AccLoadSwizzleZWZW, Float) X(79, AccBroadcastComponentStore, Float)                       \
  X(80, AccLoadBroadcastComponent, Float) X(81, AccBroadcastComponent, Float)                     \
  X(82, AccAbsStore, Float) X(83, AccAbs, Float) X(84, AccSaturateStore, Float)                   \
  X(85, AccLoadSaturate, Float) X(86, AccSaturate, Float) X(87, AccLoadFloor, Float)              \
  X(88, AccFloor, Float) X(89, AccFetchTexelRow4, Texture) X(90, AccFetchTexelRow4Store, Texture) \
  X(91, AccFetchTexelClamped4, Texture) X(92, AccFetchTexelClamped4Store, Texture)                \
  X(93, AccAddComponentStore, Float) X(94, AccLoadAddComponent, Float)                            \
  X(95, AccAddComponent, Float) X(96, AccMulComponentStore, Float)                                \
  X(97, AccLoadMulComponent, Float) X(98, AccMulComponent, Float)                                 \
  X(99, AccSubComponentStore, Float) X(100, AccLoadSubComponent, Float)                           \
  X(101, AccSubComponent, Float) X(102, AccMadComponentStore, Float)                              \
  X(103, AccLoadMadComponent, Float) X(104, AccMadComponent, Float)                               \
  X(105, AccMaxComponentStore, Float) X(106, AccLoadMaxComponent, Float)                          \
  X(107, AccMaxComponent, Float) X(108, AccMinComponentStore, Float)                              \
  X(109, AccLoadMinComponent, Float) X(110, AccMinComponent, Float)                               \
  X(111, AccFloorComponentStore, Float) X(112, AccLoadAbsComponent, Float)                        \
  X(113, AccAbsComponent, Float) X(114, AccSaturateComponentStore, Float)                         \
  X(115, AccLoadSaturateComponent, Float) X(116, AccSaturateComponent, Float)                     \
  X(117, AccLoadNegateComponent, Float) X(118, AccNegateComponent, Float)

// An unscoped enum, so a constant converts to std::uint32_t by itself and can index opTable or be
// handed to Op<Fn>() without a cast. The values come from the first column of the entry list, not
// from the order of its lines: X(16, Mad, Float) yields kShaderOpMad = 16 wherever it stands.
// Moving an entry to another number therefore also moves the table slot that callers using the
// constant will read.
enum EShaderOp : std::uint32_t {
// The kind is accepted only because the list passes three arguments; it leaves no trace in the
// enum. Each expansion ends in a comma, which lets the list go without separators, and C++ allows
// the one left after the last enumerator.
#define TINCTOR_SHADER_ENUM(pos, name, kind) kShaderOp##name = pos,
  // A repeated name stops the build, but a repeated number does not, since two enumerators may
  // share a value; both operations would then claim one table slot. A skipped number goes
  // unnoticed too. When the list is edited, the positions have to be checked by hand to be
  // distinct and to run from 0 without gaps.
  TINCTOR_SHADER_ENTRIES(TINCTOR_SHADER_ENUM)
#undef TINCTOR_SHADER_ENUM
};

// One more than the highest position, AccNegateComponent at 118. It is a literal and not computed
// from the list, yet it is the length of the executor's opTable, so it has to grow together with
// the list: an entry added at 119 with the count left alone would index one past the end of that
// array.
inline constexpr std::uint32_t kShaderOpCount = 119;

// Positions are those of the entry list, 0 .. kShaderOpCount - 1, so an EShaderOp constant can be
// passed as it is.
const char* ShaderOpName(std::uint32_t position);
// Useful before Op<Fn>() on a position known only at run time, because the stored pointer has lost
// its parameter types. In the entry list Swizzle belongs to position 25 alone and Mask to 29
// alone; Texture covers 0 .. 4, 31, 32 and 89 .. 92, and the rest are Float. The name is no guide
// here: SwizzleXYXY at 27 has a fixed pattern, takes no selectors and is Float.
EShaderOpKind ShaderOpKind(std::uint32_t position);

// Every member: X(entry, set, kind). The sets: SSE2, SSE3, SSSE3, SSE41, AVX,
// AVX128, FMA3, FMA4, AVX2.
#define TINCTOR_SHADER_MEMBERS(X)                                                                  \
  X(SampleLinear1D, SSE2, Texture) X(SampleLinear1D, SSE41, Texture)                              \
  X(SampleLinear1D, AVX, Texture) X(SampleLinear1D, FMA3, Texture) X(SampleLinear1D, FMA4, Texture) \
  X(SampleRowLinear2D, SSE2, Texture) X(SampleRowLinear2D, SSE41, Texture)                        \
  X(SampleRowLinear2D, AVX, Texture) X(SampleRowLinear2D, FMA4, Texture)                          \
  X(SampleRowLinear2D, AVX2, Texture) X(SampleTrilinear3D, SSE2, Texture)                         \
  X(SampleTrilinear3D, SSE41, Texture) X(SampleTrilinear3D, AVX, Texture)                         \
  X(SampleTrilinear3D, FMA3, Texture) X(SampleTrilinear3D, FMA4, Texture)                         \
  X(FetchTexelRow4, SSE2, Texture) X(FetchTexelRow4, AVX, Texture)                                \
  X(FetchTexelClamped4, SSE2, Texture) X(FetchTexelClamped4, SSE3, Texture)                       \
  X(FetchTexelClamped4, SSE41, Texture) X(FetchTexelClamped4, AVX, Texture)                       \
  X(FetchTexelRow1, SSE2, Texture) X(FetchTexelRow1, SSE3, Texture)                               \
  X(FetchTexelRow1, SSE41, Texture) X(FetchTexelRow1, AVX, Texture)                               \
  X(FetchTexelClamped1, SSE2, Texture) X(FetchTexelClamped1, SSE3, Texture)                       \
  X(FetchTexelClamped1, SSE41, Texture) X(FetchTexelClamped1, AVX, Texture)                       \
  X(AccFetchTexelRow4, SSE2, Texture) X(AccFetchTexelRow4, AVX, Texture)                          \
  X(AccFetchTexelClamped4, SSE2, Texture) X(AccFetchTexelClamped4, SSE3, Texture)                 \
  X(AccFetchTexelClamped4, SSE41, Texture) X(AccFetchTexelClamped4, AVX, Texture)                 \
  X(Move, SSE2, Float) X(Move, AVX, Float) X(Abs, SSE2, Float) X(Abs, AVX, Float)                 \
  X(Saturate, SSE2, Float) X(Saturate, AVX, Float) X(Negate, SSE2, Float) X(Negate, AVX, Float)   \
  X(Swizzle, SSE2, Swizzle) X(Swizzle, SSSE3, Swizzle) X(Swizzle, AVX, Swizzle)                   \
  X(BroadcastComponent, SSE2, Float) X(BroadcastComponent, AVX, Float)                            \
  X(SwizzleXYXY, SSE2, Float) X(SwizzleXYXY, AVX, Float) X(SwizzleZWZW, SSE2, Float)              \
  X(SwizzleZWZW, AVX, Float) X(WriteMasked, SSE2, Mask) X(WriteMasked, SSE41, Mask)               \
  X(WriteMasked, AVX, Mask) X(SaturateComponent, SSE2, Float) X(SaturateComponent, AVX, Float)    \
  X(Add, SSE2, Float) X(Add, AVX, Float) X(Sub, SSE2, Float) X(Sub, AVX, Float)                   \
  X(Mul, SSE2, Float) X(Mul, AVX, Float) X(Max, SSE2, Float) X(Max, AVX, Float)                   \
  X(Min, SSE2, Float) X(Min, AVX, Float) X(Floor, SSE2, Float) X(Floor, SSE41, Float)             \
  X(Floor, AVX, Float) X(Fraction, SSE2, Float) X(Fraction, SSE41, Float) X(Fraction, AVX, Float) \
  X(Mad, SSE2, Float) X(Mad, AVX, Float) X(Mad, FMA3, Float) X(Mad, FMA4, Float)                  \
  X(Lerp, SSE2, Float) X(Lerp, AVX, Float) X(Lerp, FMA3, Float) X(Lerp, FMA4, Float)              \
  X(SelectNonNegative, SSE2, Float) X(SelectNonNegative, AVX, Float)                              \
  X(StepGreaterEqual, SSE2, Float) X(StepGreaterEqual, AVX, Float) X(StepLess, SSE2, Float)       \
  X(StepLess, AVX, Float) X(AddComponent, SSE2, Float) X(AddComponent, AVX, Float)                \
  X(SubComponent, SSE2, Float) X(SubComponent, AVX, Float) X(MulComponent, SSE2, Float)           \
  X(MulComponent, AVX, Float) X(MaxComponent, SSE2, Float) X(MaxComponent, AVX, Float)            \
  X(MinComponent, SSE2, Float) X(MinComponent, AVX, Float) X(MadComponent, SSE2, Float)           \
  X(MadComponent, AVX, Float) X(MadComponent, FMA3, Float) X(MadComponent, FMA4, Float)           \
  X(SelectNonNegativeComponent, SSE2, Float) X(SelectNonNegativeComponent, AVX, Float)            \
  X(Dot3, SSE2, Float) X(Dot3, SSE3, Float) X(Dot3, SSE41, Float) X(Dot3, AVX, Float)             \
  X(Cross, SSE2, Float) X(Cross, AVX, Float) X(RcpBroadcast, SSE2, Float)                         \
  X(RcpBroadcast, AVX, Float) X(RsqBroadcast, SSE2, Float) X(RsqBroadcast, AVX, Float)            \
  X(MoveComponent, SSE2, Float) X(MoveComponent, AVX, Float) X(AbsComponent, SSE2, Float)         \
  X(AbsComponent, AVX, Float) X(NegateComponent, SSE2, Float) X(NegateComponent, AVX, Float)      \
  X(FloorComponent, SSE2, Float) X(FloorComponent, SSE41, Float) X(FloorComponent, AVX, Float)    \
  X(FractionComponent, SSE2, Float) X(FractionComponent, SSE41, Float)                            \
  X(FractionComponent, AVX, Float) X(StepGreaterEqualComponent, SSE2, Float)                      \
  X(StepGreaterEqualComponent, AVX, Float) X(StepLessComponent, SSE2, Float)                      \
  X(StepLessComponent, AVX, Float) X(RcpComponent, SSE2, Float) X(RcpComponent, AVX, Float)       \
  X(RsqComponent, SSE2, Float) X(RsqComponent, AVX, Float) X(MixComponents, SSE2, Float)          \
  X(MixComponents, AVX, Float) X(MixComponents, FMA3, Float) X(MixComponents, FMA4, Float)        \
  X(Dot3Component, SSE2, Float) X(Dot3Component, SSE3, Float) X(Dot3Component, SSE41, Float)      \
  X(Dot3Component, AVX, Float) X(Dot3Component, AVX128, Float) X(Dot4Component, SSE2, Float)      \
  X(Dot4Component, SSE3, Float) X(Dot4Component, SSE41, Float) X(Dot4Component, AVX, Float)       \
  X(Dot4Component, AVX128, Float) X(DotHComponent, SSE2, Float) X(DotHComponent, SSE3, Float)     \
  X(DotHComponent, SSE41, Float) X(DotHComponent, AVX, Float) X(Log2Component, SSE2, Float)       \
  X(Log2Component, SSE41, Float) X(Log2Component, AVX, Float) X(Log2Component, FMA3, Float)       \
  X(Log2Component, FMA4, Float) X(PowComponent, SSE2, Float) X(PowComponent, AVX, Float)          \
  X(PowComponent, FMA4, Float) X(PowComponent, AVX2, Float) X(AccStore, SSE2, Float)              \
  X(AccStore, AVX, Float) X(AccAddStore, SSE2, Float) X(AccAddStore, AVX, Float)                  \
  X(AccLoadAdd, SSE2, Float) X(AccLoadAdd, AVX, Float) X(AccAdd, SSE2, Float) X(AccAdd, AVX, Float) \
  X(AccMulStore, SSE2, Float) X(AccMulStore, AVX, Float) X(AccLoadMul, SSE2, Float)               \
  X(AccLoadMul, AVX, Float) X(AccMul, SSE2, Float) X(AccMul, AVX, Float)                          \
  X(AccSubStore, SSE2, Float) X(AccSubStore, AVX, Float) X(AccLoadSub, SSE2, Float)               \
  X(AccLoadSub, AVX, Float) X(AccSub, SSE2, Float) X(AccSub, AVX, Float)                          \
  X(AccMadStore, SSE2, Float) X(AccMadStore, AVX, Float) X(AccMadStore, FMA3, Float)              \
  X(AccMadStore, FMA4, Float) X(AccLoadMad, SSE2, Float) X(AccLoadMad, AVX, Float)                \
  X(AccLoadMad, FMA3, Float) X(AccLoadMad, FMA4, Float) X(AccMad, SSE2, Float)                    \
  X(AccMad, AVX, Float) X(AccMad, FMA3, Float) X(AccMad, FMA4, Float)                             \
  X(AccMaxStore, SSE2, Float) X(AccMaxStore, AVX, Float) X(AccLoadMax, SSE2, Float)               \
  X(AccLoadMax, AVX, Float) X(AccMax, SSE2, Float) X(AccMax, AVX, Float)                          \
  X(AccMinStore, SSE2, Float) X(AccMinStore, AVX, Float) X(AccLoadMin, SSE2, Float)               \
  X(AccLoadMin, AVX, Float) X(AccMin, SSE2, Float) X(AccMin, AVX, Float)                          \
  X(AccLoadSwizzleXYXY, SSE2, Float) X(AccLoadSwizzleXYXY, AVX, Float)                            \
  X(AccLoadSwizzleZWZW, SSE2, Float) X(AccLoadSwizzleZWZW, AVX, Float)                            \
  X(AccBroadcastComponentStore, SSE2, Float) X(AccBroadcastComponentStore, AVX, Float)            \
  X(AccLoadBroadcastComponent, SSE2, Float) X(AccLoadBroadcastComponent, AVX, Float)              \
  X(AccBroadcastComponent, SSE2, Float) X(AccBroadcastComponent, AVX, Float)                      \
  X(AccAbsStore, SSE2, Float) X(AccAbsStore, AVX, Float) X(AccAbs, SSE2, Float)                   \
  X(AccAbs, AVX, Float) X(AccSaturateStore, SSE2, Float) X(AccSaturateStore, AVX, Float)          \
  X(AccLoadSaturate, SSE2, Float) X(AccLoadSaturate, AVX, Float) X(AccSaturate, SSE2, Float)      \
  X(AccSaturate, AVX, Float) X(AccLoadFloor, SSE2, Float) X(AccLoadFloor, SSE41, Float)           \
  X(AccLoadFloor, AVX, Float) X(AccFloor, SSE2, Float) X(AccFloor, SSE41, Float)                  \
  X(AccFloor, AVX, Float) X(AccAddComponentStore, SSE2, Float) X(AccAddComponentStore, AVX, Float) \
  X(AccLoadAddComponent, SSE2, Float) X(AccLoadAddComponent, AVX, Float)                          \
  X(AccAddComponent, SSE2, Float) X(AccAddComponent, AVX, Float)                                  \
  X(AccMulComponentStore, SSE2, Float) X(AccMulComponentStore, AVX, Float)                        \
  X(AccLoadMulComponent, SSE2, Float) X(AccLoadMulComponent, AVX, Float)                          \
  X(AccMulComponent, SSE2, Float) X(AccMulComponent, AVX, Float)                                  \
  X(AccSubComponentStore, SSE2, Float) X(AccSubComponentStore, AVX, Float)                        \
  X(AccLoadSubComponent, SSE2, Float) X(AccLoadSubComponent, AVX, Float)                          \
  X(AccSubComponent, SSE2, Float) X(AccSubComponent, AVX, Float)                                  \
  X(AccMadComponentStore, SSE2, Float) X(AccMadComponentStore, AVX, Float)                        \
  X(AccMadComponentStore, FMA3, Float) X(AccMadComponentStore, FMA4, Float)                       \
  X(AccLoadMadComponent, SSE2, Float) X(AccLoadMadComponent, AVX, Float)                          \
  X(AccLoadMadComponent, FMA3, Float) X(AccLoadMadComponent, FMA4, Float)                         \
  X(AccMadComponent, SSE2, Float) X(AccMadComponent, AVX, Float) X(AccMadComponent, FMA3, Float)  \
  X(AccMadComponent, FMA4, Float) X(AccMaxComponentStore, SSE2, Float)                            \
  X(AccMaxComponentStore, AVX, Float) X(AccLoadMaxComponent, SSE2, Float)                         \
  X(AccLoadMaxComponent, AVX, Float) X(AccMaxComponent, SSE2, Float)                              \
  X(AccMaxComponent, AVX, Float) X(AccMinComponentStore, SSE2, Float)                             \
  X(AccMinComponentStore, AVX, Float) X(AccLoadMinComponent, SSE2, Float)                         \
  X(AccLoadMinComponent, AVX, Float) X(AccMinComponent, SSE2, Float)                              \
  X(AccMinComponent, AVX, Float) X(AccFloorComponentStore, SSE2, Float)                           \
  X(AccFloorComponentStore, SSE41, Float) X(AccFloorComponentStore, AVX, Float)                   \
  X(AccLoadAbsComponent, SSE2, Float) X(AccLoadAbsComponent, AVX, Float)                          \
  X(AccAbsComponent, AVX, Float) X(AccSaturateComponentStore, SSE2, Float)                        \
  X(AccSaturateComponentStore, AVX, Float) X(AccLoadSaturateComponent, SSE2, Float)               \
  X(AccLoadSaturateComponent, AVX, Float) X(AccSaturateComponent, SSE2, Float)                    \
  X(AccSaturateComponent, AVX, Float) X(AccLoadNegateComponent, SSE2, Float)                      \
  X(AccLoadNegateComponent, AVX, Float) X(AccNegateComponent, SSE2, Float)                        \
  X(AccNegateComponent, AVX, Float)

// The parameter list has to stay identical to ShaderOpFn, because the table drops the type and the
// compiler can no longer compare the two at the call. Operations with fewer inputs still take all
// four pointers, which lets one call form serve every Float entry. The semicolon belongs to the
// macro, since the member list puts nothing between its items.
#define TINCTOR_SHADER_SIG_Float(n) void n(float* dst, const float* a, const float* b, const float* c);
// Has to match ShaderTexOpFn. The unit is passed by pointer, so the forward declaration above is
// enough and this header need not include the executor's header, which itself includes this one.
// Here a holds the operand register, while the texel address, strides and size limits come from
// the unit.
#define TINCTOR_SHADER_SIG_Texture(n) void n(float* dst, const float* a, const SShaderTextureUnit* unit);
// Has to match ShaderSwizzleOpFn. Each selector names a source component, 0 .. 3 for x .. w, and
// is an ordinary run-time argument, so one function serves all 256 patterns. The identity swizzle
// 0, 1, 2, 3 corresponds to table row 0 + 16 + 8 + 3 = 27, and the reversal 3, 2, 1, 0 to row 192
// + 32 + 4 + 0 = 228.
#define TINCTOR_SHADER_SIG_Swizzle(n)                                                      \
  void n(float* dst, const float* a, std::uint32_t sx, std::uint32_t sy, std::uint32_t sz, \
         std::uint32_t sw);
// Has to match ShaderMaskOpFn. Four components can be written or kept in 16 combinations, which is
// the number of rows in ShaderWriteMaskTable; a mask used as a row number there must therefore
// stay within 0 .. 15.
#define TINCTOR_SHADER_SIG_Mask(n) void n(float* dst, const float* a, std::uint32_t mask);
// The kind token selects one of the four signature macros, and the entry and set are pasted into
// the function name: X(Mad, FMA3, Float) becomes void ShaderVectorOp_Mad_FMA3 with the four
// pointers of a Float operation. Operands of ## are not macro-expanded first, so the set has to be
// spelled in the list exactly as in the function's name; AVX and AVX128 give two separate
// functions.
#define TINCTOR_SHADER_DECLARE(entry, set, kind) TINCTOR_SHADER_SIG_##kind(ShaderVectorOp_##entry##_##set)
// Declares one function per row, so a row whose function is never defined shows up only at link
// time, and only if something refers to it. The two lists do not cover each other:
// AccLoadSwizzleXYXYStore, AccFetchTexelRow4Store and AccFetchTexelClamped4Store have positions
// but no member, and AccAbsComponent is listed for AVX alone. Code that pastes an entry and a set
// into a name must therefore start from a member row, not from the entry list. The signature
// macros stay defined after this point.
TINCTOR_SHADER_MEMBERS(TINCTOR_SHADER_DECLARE)
#undef TINCTOR_SHADER_DECLARE

// The accumulator slot of the running executor on this thread (8 pixels of
// float RGBA, 64-byte aligned), or null outside a run. Accumulator entries
// work on it; the plain entries that also feed the vector accumulator leave
// its value in their destination instead (see ShaderAccumulatorValue).
float* ShaderAccumulatorSlot();
// Where the vector accumulator's 32 floats lie now: the slot, or the
// register a plain feeding entry just wrote (it is not copied into the slot).
// Setting the slot points this at it too.
const float* ShaderAccumulatorValue();
// Affects the calling thread only. Both pointers move together, so after the call
// ShaderAccumulatorValue() returns the slot, whatever register it pointed to before; the previous
// value pointer is not kept. Passing null makes both getters return null, the state outside a run.
// The slot is borrowed and has to outlive its use, which CMvShaderAccumulatorScope arranges by
// installing the executor's own array and putting the earlier slot back in its destructor.
void SetShaderAccumulatorSlot(float* slot);

// Write-mask rows: 16 rows of 4 words, all ones = component written.
alignas(16) extern const std::uint32_t ShaderWriteMaskTable[16][4];
// Byte-shuffle rows for the SSSE3 swizzle and word indices for the AVX one,
// row 64 sx + 16 sy + 4 sz + sw.
alignas(16) extern const std::uint8_t ShaderSwizzleMaskTable[256][16];
// A row is four 32-bit indices, 16 bytes, and the alignment of the table makes every row start on
// a 16-byte boundary. Selectors have to be 0 .. 3, giving rows 0 .. 255. A larger one does not
// fail visibly: 0, 0, 0, 4 lands on row 4, which belongs to 0, 0, 1, 0, while sx = 4 gives row
// 256, past the end.
alignas(16) extern const std::int32_t ShaderSwizzleIndexTable[256][4];

}  // namespace Tinctor
