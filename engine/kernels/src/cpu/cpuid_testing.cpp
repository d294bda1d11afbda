// The replaceable register source of test programs. Defines
// ActiveCpuidSource, so the shipped object that defines it is never linked
// beside this one.
#include <atomic>

#include "cpu/cpu_testing.h"

namespace Tinctor {
namespace {
std::atomic<const SCpuidSource*> g_source{nullptr};
}  // namespace

void SetCpuidSourceForTesting(const SCpuidSource* source) { g_source.store(source); }

const SCpuidSource& ActiveCpuidSource() {
  const SCpuidSource* source = g_source.load();
  return source ? *source : HardwareCpuidSource();
}

}  // namespace Tinctor
