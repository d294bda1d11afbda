/*
 * Turns packed little-endian PCM of 1 to 4 bytes per sample into floats from -1 to 1 by widening
 * to 32 bits and scaling.
 */
#include "PcmConvert.h"

float ConvertPcmSampleToFloat(int32_t sample) { return static_cast<float>(sample) * kPcmToFloatFactor; }

uint32_t ConvertPcmSamplesToFloat(uint32_t count, const uint8_t* source, uint32_t bytesPerSample,
                                  float* destination) {
    if (bytesPerSample < 1 || bytesPerSample > 4) return 0;
    if (count != 0 && (source == nullptr || destination == nullptr)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        for (uint32_t b = 0; b < bytesPerSample; ++b) value |= static_cast<uint32_t>(source[b]) << (8 * b);
        // Moves the sample's sign bit to bit 31, so one factor fits all widths: 24-bit bytes 00 00
        // C0 become 0xC0000000, which scales to -0.5.
        value <<= 8 * (4 - bytesPerSample);
        destination[i] = ConvertPcmSampleToFloat(static_cast<int32_t>(value));
        source += bytesPerSample;
    }
    return count;
}

bool ConvertPcmToFloat(uint32_t count, const uint8_t* source, uint32_t bytesPerSample,
                       float* destination) {
    // An empty request counts as success, since 0 converted equals 0 asked.
    return ConvertPcmSamplesToFloat(count, source, bytesPerSample, destination) == count;
}
