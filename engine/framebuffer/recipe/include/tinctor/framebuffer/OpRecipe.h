// The contract between the fast frame buffer and its row kernels: the
// parameter block, the kernel signature and the recipe that binds a kernel
// variant to its constants.
#pragma once

#include "tinctor/foundation/MvTypes.h"

// Sixteen 16-byte slots; what a slot holds is the kernel's business.
struct alignas(64) SOpParameterBlock {
  alignas(16) u8 slot[16][16];
};
static_assert(sizeof(SOpParameterBlock) == 256);

// count: 16-byte units of the source row (of the destination for kernels
// without a source). With planeArrays, dst and src are arrays of four row
// pointers.
using OpKernel = void (*)(void* dst, const void* src, u32 count, const SOpParameterBlock* params);

class CMvOpRecipe {
 public:
  static constexpr u32 kStorageBytes = 320;

  // The parameter storage is allocated here; when that fails `parameters`
  // is null and the recipe is unusable (IsUsable false). Builders refuse
  // such recipes.
  CMvOpRecipe();
  ~CMvOpRecipe();
  CMvOpRecipe(const CMvOpRecipe&) = delete;
  CMvOpRecipe& operator=(const CMvOpRecipe&) = delete;

  // A new recipe with every field and the 256-byte block copied; null when
  // memory runs out.
  static CMvOpRecipe* Copy(const CMvOpRecipe& other);

  bool IsUsable() const { return parameters != nullptr; }

  // Slot indices are taken modulo 16.
  void SetBytes16(u32 slot, const u8 bytes[16]);
  void SetBytes32(u32 slot, const u8 bytes[32]);  // into slot and slot + 1 (modulo 16)
  void BroadcastU16(u32 slot, u16 value);
  void BroadcastU32(u32 slot, u32 value);
  void BroadcastF32(u32 slot, float value);
  void BroadcastU64(u32 slot, u64 value);
  void SetFirstU32(u32 slot, u32 value);
  void SetFirstU64(u32 slot, u64 value);
  // The index-th 8-byte word of the block, index modulo 16.
  void SetQword(u32 index, u64 value);

  void SetUnits(u32 in, u32 out) {
    inputUnits = in;
    outputUnits = out;
  }
  void SetCountMode(u32 mode) { countMode = mode; }
  // One byte into one flag each, in the flags' order.
  void SetIsCopy(u8 on) { isCopy = on; }
  void SetInPlace(u8 on) { inPlace = on; }
  void SetTakesRowLength(u8 on) { takesRowLength = on; }
  void SetPlaneArrays(u8 on) { planeArrays = on; }
  void SetUnalignedInput(u8 on) { unalignedInput = on; }
  void SetUnalignedOutput(u8 on) { unalignedOutput = on; }
  void SetKernel(OpKernel k) { kernel = k; }

  // Both in double precision, truncated.
  u32 InputToOutputUnits(u32 n) const;
  u32 OutputToInputUnits(u32 n) const;

  bool HasPlaneArrays() const { return planeArrays != 0; }
  bool HasUnalignedInput() const { return unalignedInput != 0; }
  bool HasUnalignedOutput() const { return unalignedOutput != 0; }

  void Apply(void* dst, const void* src, u32 count) const { kernel(dst, src, count, parameters); }

  OpKernel kernel;
  void* parameterStorage;
  SOpParameterBlock* parameters;
  u32 inputUnits;
  u32 outputUnits;
  u8 isCopy;
  u8 inPlace;
  u8 takesRowLength;
  u8 planeArrays;
  u8 unalignedInput;
  u8 unalignedOutput;
  u32 countMode;
};
