/*
 * Swaps the shared table of CUDA entry points for a test's fakes; the first call saves the table
 * as it stands, so that null can restore it.
 */
#include "tinctor/composition/testing/CudaDriverTesting.h"

#include <cstring>

#include "../src/CudaDriver.h"

// The fakes are copied over the table as raw bytes, so both must have the same size.
static_assert(sizeof(SMvFakeCudaDriver) == sizeof(composition_detail::SCudaDriver));
static_assert(sizeof(SMvFakeCudaArrayDescriptor) == sizeof(composition_detail::SCudaArrayDescriptor));

void InstallFakeCudaDriver(const SMvFakeCudaDriver* driver) {
  static composition_detail::SCudaDriver original = composition_detail::CudaDriver();
  composition_detail::SCudaDriver& live = composition_detail::CudaDriver();
  if (driver)
    std::memcpy(&live, driver, sizeof live);
  else
    live = original;
}
