// Kept apart from the tests: a release seen together with the derived
// block's type draws a false free-nonheap-object warning.
#include "run_images.h"

namespace run_test {

void Drop(CMvSharedObject* block) { block->ReleaseReference(); }

}  // namespace run_test
