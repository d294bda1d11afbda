// The fields by which frame requests and finished frames are matched, and the record a
// development instance fills with the host frame it made.
#pragma once

#include <cstdint>

#include "hostapi/suites.h"

struct RequestKey {
    uint32_t frame = 0xFFFFFFFF;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelFormat = 0;
    uint32_t clipId = 0xFFFFFFFF;
    uint32_t colorSpace = 0;

    friend bool operator==(const RequestKey&, const RequestKey&) = default;
};

struct FinishedFrame {
    hostapi::FrameHandle hostFrame = 0;  // out of DecodeFrame
    RequestKey key;
};
