/*
 * Asks sysconf for the online processors and turns its -1 on failure into 1.
 */
#include "os_system.h"

#include <unistd.h>

namespace mvos {

std::uint32_t ProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1u : static_cast<std::uint32_t>(n);
}

}  // namespace mvos
