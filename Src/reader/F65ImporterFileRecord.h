// The importer's private record of one open file, handed to the host.
#pragma once

#include <cstdint>

#include "F65FileReader.h"

struct F65ImporterFileRecord {
    uint32_t streamIndex = 0;    // 0 the video stream, n audio stream n (channel n - 1)
    uint64_t audioPosition = 0;  // in samples
    uint32_t clipId = 0;
    F65FileReader reader;
};
