/*
 * Fills a table of memory kernel pointers once, at construction, from the given CPU state: the
 * copies and fills are chosen by feature set 0, the byte swaps by set 1.
 */
#include "tinctor/kernels/kernel_table.h"

namespace Tinctor {

SMvMemoryKernelTable::SMvMemoryKernelTable(const SMvCpuState& s)
    : copyBlock(SelectCopyBlock(s.effectiveFeatures[0])),
      copyDoubling32(SelectCopyDoubling32(s.effectiveFeatures[0])),
      fillBlock(SelectFillBlock(s.effectiveFeatures[0])),
      swap16(SelectSwapBytes16(s.effectiveFeatures[1])),
      swap16Aligned(SelectSwapBytes16Aligned(s.effectiveFeatures[1])),
      swap32(SelectSwapBytes32(s.effectiveFeatures[1])),
      swap32Aligned(SelectSwapBytes32Aligned(s.effectiveFeatures[1])) {}

}  // namespace Tinctor
