// The third binding: an object that runs kernels many times picks them all
// once, when it is built, and keeps them for its lifetime.
#pragma once

#include "tinctor/kernels/byteorder.h"
#include "tinctor/kernels/cpu_features.h"
#include "tinctor/kernels/memory.h"

namespace Tinctor {

struct SMvMemoryKernelTable {
  CopyBlockFn copyBlock;
  CopyDoubling32Fn copyDoubling32;
  FillBlockFn fillBlock;
  SwapBytesFn swap16;
  SwapBytesFn swap16Aligned;
  SwapBytesFn swap32;
  SwapBytesFn swap32Aligned;

  // From the state's current effective sets (byte order from set 1).
  explicit SMvMemoryKernelTable(const SMvCpuState& state = GetCpuState());
};

}  // namespace Tinctor
