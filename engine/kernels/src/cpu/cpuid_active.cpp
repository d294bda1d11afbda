// The probe's register source in a shipped program: the processor's own.
// Alone in this object so that the testing library's definition can stand
// in for it at link time.
#include "cpu/cpuid_source.h"

namespace Tinctor {

const SCpuidSource& ActiveCpuidSource() { return HardwareCpuidSource(); }

}  // namespace Tinctor
