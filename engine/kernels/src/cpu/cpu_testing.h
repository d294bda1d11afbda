// What tests of the probe reach beyond the public headers: the register
// source it decodes, and a replacement for it. Only test programs include
// this, through the tinctor_kernels_testing library, whose definition of
// ActiveCpuidSource takes the place of the shipped one.
#pragma once

#include "cpu/cpuid_source.h"

namespace Tinctor {

// The registers that every later probe without a source reads (the
// process-wide state included, if it is not built yet); null restores the
// processor's own.
void SetCpuidSourceForTesting(const SCpuidSource* source);

}  // namespace Tinctor
