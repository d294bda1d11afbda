// Memory kernels: block copy, pixel doubling, fills, float lerp, row mirror.
// Each family has a scalar reference, its instruction-set variants and the
// call-site test that picks a variant from the kernel feature set.
#pragma once

#include <cstdint>

namespace Tinctor {

using CopyBlockFn = void (*)(void* dst, const void* src, std::uint64_t bytes);
using CopyDoubling32Fn = void (*)(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes);
using FillBlockFn = void (*)(std::uint32_t* dst, std::uint32_t value, std::uint64_t count);
using FillPattern48Fn = void (*)(std::uint8_t* dst, const std::uint8_t* pattern, std::uint64_t blocks);
using LerpFloat4Fn = void (*)(float* dst, const float* src, std::uint32_t count, const float* t);
using MirrorRowFn = void (*)(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);

// Forward copy, regions must not overlap, any length and alignment.
void CopyBlock_Reference(void* dst, const void* src, std::uint64_t bytes);
void CopyBlock_SSE2(void* dst, const void* src, std::uint64_t bytes);
void CopyBlock_AVX(void* dst, const void* src, std::uint64_t bytes);

// dst[2i] = dst[2i+1] = src[i]; srcBytes a multiple of 4.
void CopyDoubling32_Reference(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes);
void CopyDoubling32_SSE2(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes);
void CopyDoubling32_AVX(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes);
void CopyDoubling32_AVX2(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes);

// count copies of value; count at least 32.
void FillBlock_Reference(std::uint32_t* dst, std::uint32_t value, std::uint64_t count);
void FillBlock_SSE2(std::uint32_t* dst, std::uint32_t value, std::uint64_t count);
void FillBlock_AVX2(std::uint32_t* dst, std::uint32_t value, std::uint64_t count);

// Each block writes the 16-byte-aligned 48-byte pattern twice; blocks >= 1.
void FillPattern48_Reference(std::uint8_t* dst, const std::uint8_t* pattern, std::uint64_t blocks);
void FillPattern48_SSE2(std::uint8_t* dst, const std::uint8_t* pattern, std::uint64_t blocks);

// dst = (src - dst) * *t + dst, product and sum rounded separately;
// count a positive multiple of 16. The aligned form needs 16-byte rows.
void LerpFloat4InPlace_Reference(float* dst, const float* src, std::uint32_t count, const float* t);
void LerpFloat4InPlace_Aligned(float* dst, const float* src, std::uint32_t count, const float* t);
void LerpFloat4InPlace_Unaligned(float* dst, const float* src, std::uint32_t count, const float* t);

// In-place row reversal. left is the first pixel, right the last block;
// count is the row's pixels, a positive multiple of the block (8, 4, 4 pixels).
void MirrorRow32_Reference(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);
void MirrorRow64_Reference(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);
void MirrorRow128_Reference(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);
void MirrorRow32_Aligned(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);
void MirrorRow32_Unaligned(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);
void MirrorRow64_Aligned(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);
void MirrorRow64_Unaligned(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);
void MirrorRow128_Aligned(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);
void MirrorRow128_Unaligned(std::uint8_t* left, std::uint8_t* right, std::uint32_t count);

// The call-site tests as pure choices over a feature set (20 bytes).
CopyBlockFn SelectCopyBlock(const std::uint8_t* features);
CopyDoubling32Fn SelectCopyDoubling32(const std::uint8_t* features);
FillBlockFn SelectFillBlock(const std::uint8_t* features);

// Call-site tests on the current kernel feature set, read at every call.
// A count of 0 or dst == src copies nothing.
void CopyBlockDispatch(void* dst, const void* src, std::uint64_t bytes);
void CopyDoubling32Dispatch(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t srcBytes);
void FillBlockDispatch(std::uint32_t* dst, std::uint32_t value, std::uint64_t count);

// The callers' routines around the kernels: any count.
void FillU32(std::uint32_t* dst, std::uint32_t value, std::uint64_t count);
void Fill24(std::uint8_t* dst, const std::uint8_t colour[3], std::uint64_t pixels);
void LerpFloatRow(float* dst, const float* src, std::uint32_t count, float t);

}  // namespace Tinctor
