/*
 * Holds a kernel together with the 256 bytes of constants it reads, and the unit ratio between its
 * source and destination rows. The constructor allocates the block, the setters fill it slot by
 * slot, and Apply hands it to the kernel. Without a block the setters do nothing.
 */
#include "tinctor/framebuffer/OpRecipe.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "tinctor/foundation/MvHeap.h"

// Starts with a 1:1 unit ratio and no kernel; SetKernel must run before Apply. The block is not
// cleared, so unset slots hold arbitrary bytes.
CMvOpRecipe::CMvOpRecipe()
    : kernel(nullptr),
      parameterStorage(AlignedAlloc(kStorageBytes)),
      parameters(nullptr),
      inputUnits(4),
      outputUnits(4),
      isCopy(0),
      inPlace(0),
      takesRowLength(0),
      planeArrays(0),
      unalignedInput(0),
      unalignedOutput(0),
      countMode(0) {
  if (parameterStorage) {
    // Rounding up to 64 costs at most 63 bytes, and 63 + 256 = 319 fits the 320 allocated.
    auto at = (reinterpret_cast<std::uintptr_t>(parameterStorage) + 63) & ~std::uintptr_t{63};
    parameters = reinterpret_cast<SOpParameterBlock*>(at);
  }
}

CMvOpRecipe::~CMvOpRecipe() { AlignedFree(parameterStorage); }

CMvOpRecipe* CMvOpRecipe::Copy(const CMvOpRecipe& other) {
  auto* copy = new (std::nothrow) CMvOpRecipe;
  if (!copy) return nullptr;
  if (!copy->IsUsable()) {
    delete copy;
    return nullptr;
  }
  copy->kernel = other.kernel;
  // Copies the bytes and not the pointer, since each recipe frees its own storage. A new field
  // must be added to the list here.
  if (other.parameters) std::memcpy(copy->parameters, other.parameters, sizeof(SOpParameterBlock));
  copy->inputUnits = other.inputUnits;
  copy->outputUnits = other.outputUnits;
  copy->isCopy = other.isCopy;
  copy->inPlace = other.inPlace;
  copy->takesRowLength = other.takesRowLength;
  copy->planeArrays = other.planeArrays;
  copy->unalignedInput = other.unalignedInput;
  copy->unalignedOutput = other.unalignedOutput;
  copy->countMode = other.countMode;
  return copy;
}

namespace {
template <class T>
void Broadcast(SOpParameterBlock* block, u32 slot, T value) {
  if (!block) return;
  // Repeats the value across the 16 bytes, eight times for a u16. Slot 17 wraps to slot 1.
  for (u32 i = 0; i < 16 / sizeof(T); ++i) std::memcpy(block->slot[slot & 15] + i * sizeof(T), &value, sizeof(T));
}
}  // namespace

void CMvOpRecipe::SetBytes16(u32 slot, const u8 bytes[16]) {
  if (parameters) std::memcpy(parameters->slot[slot & 15], bytes, 16);
}

void CMvOpRecipe::SetBytes32(u32 slot, const u8 bytes[32]) {
  SetBytes16(slot, bytes);
  // With slot 15 the second half wraps to slot 0.
  SetBytes16(slot + 1, bytes + 16);
}

void CMvOpRecipe::BroadcastU16(u32 slot, u16 value) { Broadcast(parameters, slot, value); }
void CMvOpRecipe::BroadcastU32(u32 slot, u32 value) { Broadcast(parameters, slot, value); }
void CMvOpRecipe::BroadcastF32(u32 slot, float value) { Broadcast(parameters, slot, value); }
void CMvOpRecipe::BroadcastU64(u32 slot, u64 value) { Broadcast(parameters, slot, value); }

// Writes the first 4 bytes and leaves the other 12 of the slot as they were.
void CMvOpRecipe::SetFirstU32(u32 slot, u32 value) {
  if (parameters) std::memcpy(parameters->slot[slot & 15], &value, 4);
}

void CMvOpRecipe::SetFirstU64(u32 slot, u64 value) {
  if (parameters) std::memcpy(parameters->slot[slot & 15], &value, 8);
}

void CMvOpRecipe::SetQword(u32 index, u64 value) {
  // Reaches slots 0..7 only; index 3 is the upper half of slot 1.
  if (parameters) std::memcpy(reinterpret_cast<u8*>(parameters) + (index & 15) * 8, &value, 8);
}

u32 CMvOpRecipe::InputToOutputUnits(u32 n) const {
  if (inputUnits == 0) return 0;
  // With 3 units in and 4 out, n = 10 gives 13.33 and returns 13. Turning 13 back gives 9, so the
  // two conversions need not round-trip.
  return static_cast<u32>(double(n) * double(outputUnits) / double(inputUnits));
}

u32 CMvOpRecipe::OutputToInputUnits(u32 n) const {
  if (outputUnits == 0) return 0;
  return static_cast<u32>(double(n) * double(inputUnits) / double(outputUnits));
}
