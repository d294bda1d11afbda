/*
 * Compares ULs while ignoring byte 7, the registry version.
 */
#include "smdk/types.h"

namespace smdk {

bool UlEqual(const UL& a, const UL& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (i != 7 && a[i] != b[i]) return false;
  return true;
}

}  // namespace smdk
