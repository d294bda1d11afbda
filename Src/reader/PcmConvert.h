// Little-endian PCM to float samples for the audio import.
#pragma once

#include <cstdint>

// Scale of a sample placed in the top bytes of an i32: +2^-31, so polarity is kept.
inline constexpr float kPcmToFloatFactor = 1.0f / 2147483648.0f;

float ConvertPcmSampleToFloat(int32_t sample);
// count samples of bytesPerSample (1 to 4) bytes each; returns how many were converted.
uint32_t ConvertPcmSamplesToFloat(uint32_t count, const uint8_t* source, uint32_t bytesPerSample,
                                  float* destination);
bool ConvertPcmToFloat(uint32_t count, const uint8_t* source, uint32_t bytesPerSample,
                       float* destination);
