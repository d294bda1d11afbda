// For tests only (tinctor_composition_testing): replaces the CUDA driver entry
// points the device textures call. Each fake gets the arguments of the call.
#pragma once

#include <cstddef>

#include "tinctor/foundation/MvTypes.h"

struct SMvFakeCudaArrayDescriptor {
  size_t width;
  size_t height;
  u32 format;
  u32 channels;
};

struct SMvFakeCudaDriver {
  i32 (*moduleGetTexRef)(void** textureReference, void* module, const char* name);
  i32 (*texRefSetArray)(void* textureReference, void* array, u32 flags);
  i32 (*texRefSetFlags)(void* textureReference, u32 flags);
  i32 (*texRefSetAddressMode)(void* textureReference, i32 dimension, i32 mode);
  i32 (*texRefSetFilterMode)(void* textureReference, i32 mode);
  i32 (*texRefSetFormat)(void* textureReference, u32 format, i32 channels);
  i32 (*deviceGetAttribute)(i32* value, i32 attribute, i32 device);
  i32 (*texRefSetAddress2D)(void* textureReference, const SMvFakeCudaArrayDescriptor* descriptor, u64 devicePointer,
                            size_t pitch);
};

// Null puts back the driver's own entry points (none without a driver).
void InstallFakeCudaDriver(const SMvFakeCudaDriver* driver);
