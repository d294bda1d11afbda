// imAnalysis: the text summary of a clip that the host shows to the user.
#pragma once

#include <cstdint>
#include <string>

class F65AcquisitionMetadata;

// What the text is made of, gathered from the clip's header metadata, a development
// instance configured for the clip, and the clip's acquisition-metadata record.
struct AnalysisValues {
    // The creation date as the header metadata holds it.
    int16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string clientVersion;
    bool cpuDecoding = true;
    std::string deviceName;  // empty: the library's own device
    uint32_t cameraModel = 0;
    uint8_t recordingMode = 0;
    // The instance's values.
    uint16_t whiteBalance = 0;
    uint16_t exposureIndex = 0;
    uint16_t isoSensitivity = 0;
    uint16_t rawBlack = 0;
    uint16_t rawWhite = 0;
    // Presence flags, auto white balance mode and camera attributes; never null.
    const F65AcquisitionMetadata* metadata = nullptr;
};

// Writes the lines in order into buffer (size bytes, terminator included). A line that
// does not fit ends the text there, terminated after the last whole line. Returns the
// text's length.
uint32_t WriteAnalysisText(char* buffer, uint32_t size, const AnalysisValues& values);
