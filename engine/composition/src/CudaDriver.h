// The CUDA driver entry points used here, looked up by name in the driver on
// first use (all null without a driver).
#pragma once

#include <cstddef>

#include "tinctor/foundation/MvTypes.h"

namespace composition_detail {

struct SCudaArrayDescriptor {
  size_t width;
  size_t height;
  u32 format;
  u32 channels;
};

struct SCudaDriver {
  i32 (*moduleGetTexRef)(void** textureReference, void* module, const char* name);
  i32 (*texRefSetArray)(void* textureReference, void* array, u32 flags);
  i32 (*texRefSetFlags)(void* textureReference, u32 flags);
  i32 (*texRefSetAddressMode)(void* textureReference, i32 dimension, i32 mode);
  i32 (*texRefSetFilterMode)(void* textureReference, i32 mode);
  i32 (*texRefSetFormat)(void* textureReference, u32 format, i32 channels);
  i32 (*deviceGetAttribute)(i32* value, i32 attribute, i32 device);
  i32 (*texRefSetAddress2D)(void* textureReference, const SCudaArrayDescriptor* descriptor, u64 devicePointer,
                            size_t pitch);
};

// The table in use; loaded from the driver once.
SCudaDriver& CudaDriver();

}  // namespace composition_detail
