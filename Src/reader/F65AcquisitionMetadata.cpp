#include "F65AcquisitionMetadata.h"

F65AcquisitionMetadata::F65AcquisitionMetadata() {
    // slope R G B, offset R G B, power R G B, saturation
    static const float kDefaults[10] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 1};
    ascCdl_.resize(10);
    for (int i = 0; i < 10; ++i) ascCdl_[i].FromFloat(kDefaults[i]);
}
